#include "harness/User.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "library/Eingabe.h"
#include "library/FensterGraf.h"

namespace {

QWidget* ActiveModal() { return QApplication::activeModalWidget(); }

bool LineDialogUp()
{
    return EingabeDialog && EingabeDialog->isVisible() && ActiveModal() == EingabeDialog &&
           QGuiApplication::focusWindow() == EingabeDialog->windowHandle() && EingabeDialog->Edit->hasFocus();
}

QFileDialog* FileDialogUp()
{
    auto* dialog = qobject_cast<QFileDialog*>(ActiveModal());
    return dialog && dialog->isVisible() && QGuiApplication::focusWindow() == dialog->windowHandle() ? dialog
                                                                                                    : nullptr;
}

QMessageBox* MessageBoxUp()
{
    auto* box = qobject_cast<QMessageBox*>(ActiveModal());
    return box && box->isVisible() && QGuiApplication::focusWindow() == box->windowHandle() ? box : nullptr;
}

bool MainWindowUp() { return MainWindowActive() && QGuiApplication::focusWindow() == MainWindowHandle(); }

Qt::Key KeyOfCharacter(QChar c)
{
    char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') return Qt::Key(Qt::Key_A + (u - 'a'));
    if (u >= 'A' && u <= 'Z') return Qt::Key(Qt::Key_A + (u - 'A'));
    if (u < 128) return Qt::Key(u);
    return Qt::Key_unknown;
}

void TypeInto(QWindow* window, const QString& text)
{
    for (QChar c : text) {
        Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        SendKey(window, KeyOfCharacter(c), modifiers, QString(c));
    }
}

} // namespace

// Delivered at once through the platform's input path, without running the event loop: a step
// must never wait inside the program's nested dialog loops, or the next step could not run.
void SendKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    struct Modifier {
        Qt::KeyboardModifier flag;
        Qt::Key key;
    };
    const Modifier held[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                             {Qt::ControlModifier, Qt::Key_Control},
                             {Qt::AltModifier, Qt::Key_Alt}};
    Qt::KeyboardModifiers down;
    for (const Modifier& m : held) {
        if (!modifiers.testFlag(m.flag)) continue;
        qt_handleKeyEvent(window, QEvent::KeyPress, m.key, down);
        down |= m.flag;
    }
    QPointer<QWindow> target(window);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    if (target) qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    for (int i = 2; i >= 0 && target; --i) {
        if (!modifiers.testFlag(held[i].flag)) continue;
        down &= ~Qt::KeyboardModifiers(held[i].flag);
        qt_handleKeyEvent(window, QEvent::KeyRelease, held[i].key, down);
    }
}

QWindow* MainWindowHandle() { return Grundfenster ? Grundfenster->windowHandle() : nullptr; }

User::User() : timer_(new QTimer)
{
    timer_->setInterval(2);
    QObject::connect(timer_, &QTimer::timeout, [this] { Poll(); });
}

User::~User() { delete timer_; }

User& User::Add(QString what, std::function<bool()> ready, std::function<void()> act)
{
    steps_.append(Step{std::move(what), std::move(ready), std::move(act)});
    return *this;
}

User& User::Answer(const QString& text)
{
    return Add("answer \"" + text + "\" in the line-entry dialog", LineDialogUp, [this, text] {
        Prompts.append({EingabeDialog->Label1->text(), EingabeDialog->Edit->text()});
        QWindow* window = EingabeDialog->windowHandle();
        if (text.isEmpty())
            SendKey(window, Qt::Key_Delete, Qt::NoModifier);
        else
            TypeInto(window, text);
        SendKey(window, Qt::Key_Return, Qt::NoModifier, "\r");
    });
}

User& User::Accept()
{
    return Add("accept the proposal in the line-entry dialog", LineDialogUp, [this] {
        Prompts.append({EingabeDialog->Label1->text(), EingabeDialog->Edit->text()});
        SendKey(EingabeDialog->windowHandle(), Qt::Key_Return, Qt::NoModifier, "\r");
    });
}

User& User::EscapeDialog()
{
    return Add("press Escape in the line-entry dialog", LineDialogUp, [this] {
        Prompts.append({EingabeDialog->Label1->text(), EingabeDialog->Edit->text()});
        SendKey(EingabeDialog->windowHandle(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    });
}

User& User::Choose(const QString& path)
{
    return Add("choose " + path + " in the file-open dialog", [] { return FileDialogUp() != nullptr; },
               [path] {
                   QFileDialog* dialog = FileDialogUp();
                   auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                   if (!edit) edit = dialog->findChild<QLineEdit*>("fileNameEdit");
                   edit->setText(path);
                   SendKey(dialog->windowHandle(), Qt::Key_Return, Qt::NoModifier, "\r");
               });
}

User& User::CancelFileDialog()
{
    return Add("cancel the file-open dialog", [] { return FileDialogUp() != nullptr; },
               [] { SendKey(FileDialogUp()->windowHandle(), Qt::Key_Escape, Qt::NoModifier, "\x1b"); });
}

User& User::AcknowledgeMessage()
{
    return Add("acknowledge a message box", [] { return MessageBoxUp() != nullptr; }, [this] {
        QMessageBox* box = MessageBoxUp();
        Messages.append(box->text());
        SendKey(box->windowHandle(), Qt::Key_Return, Qt::NoModifier, "\r");
    });
}

User& User::Press(int key, Qt::KeyboardModifiers modifiers, int count)
{
    for (int i = 0; i < count; ++i)
        Add(QString("press key %1 in the main window").arg(key, 0, 16), MainWindowUp,
            [key, modifiers] { SendKey(MainWindowHandle(), key, modifiers); });
    return *this;
}

User& User::Type(const QString& text)
{
    return Add("type \"" + text + "\" in the main window", MainWindowUp,
               [text] { TypeInto(MainWindowHandle(), text); });
}

User& User::WaitIdle()
{
    return Add("wait until the program has taken every key", [] { return MainWindowUp() && !KeyWaiting(); },
               [] {});
}

User& User::WaitUntil(std::function<bool()> condition, const QString& what)
{
    return Add("wait until " + what, std::move(condition), [] {});
}

User& User::Do(std::function<void()> action) { return Add("run a check", [] { return true; }, std::move(action)); }

void User::Poll()
{
    if (steps_.isEmpty()) {
        timer_->stop();
        finished_ = true;
        if (loop_) loop_->quit();
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() > deadline_) {
        std::fprintf(stderr, "FAIL: the simulated user waited in vain to %s\n", qPrintable(steps_.first().What));
        QWidget* modal = ActiveModal();
        std::fprintf(stderr, "  active modal window: %s, focus window: %s\n",
                     modal ? modal->metaObject()->className() : "none",
                     QGuiApplication::focusWindow() ? qPrintable(QGuiApplication::focusWindow()->objectName())
                                                    : "none");
        std::fflush(stderr);
        std::abort();
    }
    if (!steps_.first().Ready()) return;
    Step step = steps_.takeFirst();
    deadline_ = QDateTime::currentMSecsSinceEpoch() + timeLimit_;
    step.Act();
}

void User::Start(int timeLimitMs)
{
    finished_ = false;
    timeLimit_ = timeLimitMs;
    deadline_ = QDateTime::currentMSecsSinceEpoch() + timeLimitMs;
    timer_->start();
}

void User::Run(int timeLimitMs)
{
    Start(timeLimitMs);
    QEventLoop loop;
    loop_ = &loop;
    if (!finished_) loop.exec();
    loop_ = nullptr;
}
