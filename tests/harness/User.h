#pragma once
// A simulated user for whole-program tests. Steps are queued first and then carried out in
// order while the program runs, each as soon as the program gets to it: answering the
// line-entry dialog, choosing a file in the file-open dialog, pressing keys in the main
// window. Steps run from a timer, so they are carried out inside the program's nested dialog
// loops just as a real user's typing is.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QEventLoop;
class QTimer;
class QWindow;

struct SeenPrompt {
    QString Prompt;     // the prompt label's text
    QString Proposal;   // the edit field's text when the dialog came up
    bool operator==(const SeenPrompt&) const = default;
};

class User {
public:
    User();
    ~User();

    // Line-entry dialog: waits for it, types text over the selected proposal, presses Return.
    User& Answer(const QString& text);
    // Line-entry dialog: presses Return, accepting the proposal.
    User& Accept();
    // Line-entry dialog: presses Escape (which ends the program).
    User& EscapeDialog();
    // File-open dialog: enters the path in the file name field and presses Return.
    User& Choose(const QString& path);
    // File-open dialog: cancels it.
    User& CancelFileDialog();
    // Message box: records its text in Messages and presses Return.
    User& AcknowledgeMessage();
    // Main window: presses a key (Qt::Key) with modifiers, count times.
    User& Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int count = 1);
    // Main window: types the characters of text.
    User& Type(const QString& text);
    // Waits until the main window is active and the program has taken every waiting key.
    User& WaitIdle();
    // Waits until the condition holds.
    User& WaitUntil(std::function<bool()> condition, const QString& what);
    // Runs code at this point of the script.
    User& Do(std::function<void()> action);

    // Carries out the queued steps, running the event loop; returns when all are done.
    // A step not reached within the time limit aborts the process with a description.
    void Run(int timeLimitMs = 30000);
    // Starts carrying out the steps without waiting (for a host that runs its own loop).
    void Start(int timeLimitMs = 30000);

    QList<SeenPrompt> Prompts;   // every line-entry dialog answered, in order
    QStringList Messages;        // texts of acknowledged message boxes

private:
    struct Step {
        QString What;
        std::function<bool()> Ready;
        std::function<void()> Act;
    };
    User& Add(QString what, std::function<bool()> ready, std::function<void()> act);
    void Poll();

    QList<Step> steps_;
    QTimer* timer_;
    qint64 deadline_ = 0;
    int timeLimit_ = 30000;
    QEventLoop* loop_ = nullptr;
    bool finished_ = false;
};

// Sends a key press and release to a window through the platform's input path.
void SendKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text = {});
// The main window's platform window.
QWindow* MainWindowHandle();
