#pragma once
// The line-entry dialog: a prompt, one edit field with a proposed text, an OK button and a
// cancel button that ends the program. Created once at start-up, hidden between uses.
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Where AskLine puts the dialog's parts, computed from the prompt's pixel width, the number of
// characters of the proposed text and the edit field's width left by the previous use.
// Widths and lefts in pixels; DialogWidth includes the frame, lefts are client coordinates.
struct EingabeLayout {
    int DialogWidth;
    int OkLeft;
    int EscLeft;
    int EditWidth;
    int EditLeft;
    int LabelWidth;
    int LabelLeft;
};
constexpr int EingabeClientWidth = 336;
constexpr int EingabeClientHeight = 167;
constexpr int EingabeFirstEditWidth = 121;
constexpr int OKBtnWidth = 81;
constexpr int EscBtnWidth = 89;

EingabeLayout ComputeEingabeLayout(int promptWidth, int textLength, int editWidth);

// Left (or top) that centres an outer extent on a client area.
int CentredPosition(int clientStart, int clientExtent, int outerExtent);

class TEingabeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEingabeDialog(QWidget* owner);

    // Shows the dialog modally with the prompt and the proposed text; returns the edit
    // field's contents when it closes. Cancelling ends the program instead.
    std::string Ask(const std::string& prompt, const std::string& text);

    // The prompt's pixel width in the prompt label's font.
    int PromptWidth(const std::string& prompt) const;

    QLabel* Label1;
    QLineEdit* Edit;
    QPushButton* OKBtn;
    QPushButton* EscBtn;

    void Naechster();     // on every activation: focus the edit field, select its whole text
    void EscBtnClick();   // ends the program at once

protected:
    bool event(QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
};

extern TEingabeDialog* EingabeDialog;
