#pragma once
// The file-open dialog for pictures, owned by the main window and created once.
#include <string>

#include <QPointer>

class QFileDialog;

class TOpenDialog {
public:
    TOpenDialog();
    ~TOpenDialog();
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;

    std::string Title;
    std::string InitialDir;   // folder shown first; relative to the current folder
    std::string Filter;       // "description|pattern;pattern", as in "*.bmp, *.jpg|*.bmp;*.jpg"; any case
    std::string FileName;     // proposed name; after Execute the chosen file's full path

    // Shows the dialog modally. True when a file was chosen: FileName is then its full path
    // and the process's current folder is the file's folder. False when cancelled.
    bool Execute();

    QFileDialog* Dialog() const;

private:
    QPointer<QFileDialog> dialog_;   // the main window owns it and may delete it first
};

// The Qt name filter of a filter "description|patterns" ("*.bmp, *.jpg (*.bmp *.jpg)").
std::string QtNameFilter(const std::string& filter);
