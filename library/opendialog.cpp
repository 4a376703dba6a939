#include "library/opendialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "library/FensterGraf.h"

std::string QtNameFilter(const std::string& filter)
{
    size_t bar = filter.find('|');
    if (bar == std::string::npos) return filter;
    std::string patterns = filter.substr(bar + 1);
    for (char& c : patterns)
        if (c == ';') c = ' ';
    return filter.substr(0, bar) + " (" + patterns + ")";
}

TOpenDialog::TOpenDialog() : dialog_(new QFileDialog(Grundfenster))
{
    // The program's own dialog everywhere, so it behaves the same on every desktop.
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setObjectName("OpenPictureDialog");
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setFileMode(QFileDialog::AnyFile);
}

TOpenDialog::~TOpenDialog() { delete dialog_.data(); }

QFileDialog* TOpenDialog::Dialog() const { return dialog_.data(); }

bool TOpenDialog::Execute()
{
    dialog_->setWindowTitle(QString::fromStdString(Title));
    dialog_->setNameFilter(QString::fromStdString(QtNameFilter(Filter)));
    // Cameras write IMG_0042.JPG: the patterns match names in any case.
    dialog_->setFilter(dialog_->filter() & ~QDir::CaseSensitive);
    QFileInfo proposed(QDir(QString::fromStdString(InitialDir)), QString::fromStdString(FileName));
    dialog_->setDirectory(proposed.absolutePath());
    dialog_->selectFile(proposed.fileName());
    bool chosen = dialog_->exec() == QDialog::Accepted && !dialog_->selectedFiles().isEmpty();
    if (Grundfenster) Grundfenster->activateWindow();
    if (!chosen) return false;
    QFileInfo file(dialog_->selectedFiles().first());
    FileName = file.absoluteFilePath().toStdString();
    QDir::setCurrent(file.absolutePath());
    return true;
}
