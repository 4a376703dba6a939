#include "library/FensterGraf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTranslator>
#include <climits>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "library/Eingabe.h"
#include "library/ansi.h"
#include "library/drawing.h"

namespace {

void EmptyRoutine() {}

std::string KeyQueue;   // at most KeyQueueCapacity codes, first in first out
bool TicksHeld = false;
std::string PlatformLanguage = "en";
QTranslator* QtTranslator = nullptr;   // Qt's own texts in PlatformLanguage; none for English
int ScreenW = 0;
int ScreenH = 0;

// Start-up values, before any window exists.
void SetStartupValues()
{
    ProgramTitle = ProgramTitleFromPath(ProgramFilePath());
    StartHook = EmptyRoutine;
    TickHook = EmptyRoutine;
    ProgramStarted = false;
    KeyQueue.clear();
    TicksHeld = false;
    ResetDrawingState();
}

void Enqueue(int code)
{
    if (static_cast<int>(KeyQueue.size()) < KeyQueueCapacity)
        KeyQueue.push_back(static_cast<char>(code));
}

// The drawing surface asks the main window to show a changed rectangle.
void RequestRepaint(int x, int y, int width, int height)
{
    if (Grundfenster) Grundfenster->update(x, y, width, height);
}

KeyModifiers ModifiersOf(Qt::KeyboardModifiers m)
{
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
}

} // namespace

std::string ProgramTitle;
Hook StartHook = EmptyRoutine;
Hook TickHook = EmptyRoutine;
bool ProgramStarted = false;
TGrundfenster* Grundfenster = nullptr;

// ---------------------------------------------------------------- key queue and translation

int NextKey()
{
    if (KeyQueue.empty()) return 0;
    int code = static_cast<unsigned char>(KeyQueue.front());
    KeyQueue.erase(0, 1);
    return code;
}

bool KeyWaiting() { return !KeyQueue.empty(); }

bool IsProgramEndKey(int key, KeyModifiers m)
{
    return m.Ctrl && !m.Shift && !m.Alt && key == Qt::Key_C;
}

int KeyDownCode(int key, KeyModifiers m)
{
    switch (key) {
    case Qt::Key_PageUp: return KeyPageUp;
    case Qt::Key_PageDown: return KeyPageDown;
    case Qt::Key_End: return KeyEnd;
    case Qt::Key_Home: return KeyHome;
    case Qt::Key_Left: return KeyLeft;
    case Qt::Key_Up: return KeyUp;
    case Qt::Key_Right: return KeyRight;
    case Qt::Key_Down: return KeyDown;
    case Qt::Key_Insert: return KeyInsert;
    case Qt::Key_Delete: return KeyDelete;
    case Qt::Key_Backspace: return KeyBackspace;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        int n = key - Qt::Key_F1 + 1;
        if (!m.Shift && !m.Ctrl && !m.Alt) return n;
        if (m.Shift && !m.Ctrl && !m.Alt) return n + 27;
    }
    return 0;
}

int TypedCharacterCode(int key, KeyModifiers m, const std::string& text)
{
    // Keys outside the character block type only these few characters.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return (m.Ctrl && !m.Alt) ? 10 : 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return (m.Ctrl || m.Alt) ? -1 : 9;
    case Qt::Key_Backspace: return (m.Ctrl && !m.Alt) ? 127 : 8;
    default: break;
    }
    if (key >= Qt::Key_Escape) return -1;
    // Alt alone types nothing (it selects menus); Ctrl alone makes the control characters.
    if (m.Alt && !m.Ctrl) return -1;
    if (m.Ctrl && !m.Alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
        switch (key) {
        case Qt::Key_At: return 0;
        case Qt::Key_BracketLeft: return 27;
        case Qt::Key_Backslash: return 28;
        case Qt::Key_BracketRight: return 29;
        case Qt::Key_AsciiCircum: return 30;
        case Qt::Key_Underscore: return 31;
        case Qt::Key_Space: return 32;
        default: return -1;
        }
    }
    // Plain keys, Shift, and AltGr (Ctrl+Alt) type the character the layout gives.
    if (text.empty()) return -1;
    if (CharCount(text) != 1) return -1;
    std::string ansi = ToAnsi(text);
    if (ansi.size() != 1 || (ansi[0] == '?' && text != "?")) return -1;
    int code = static_cast<unsigned char>(ansi[0]);
    if (m.Ctrl && code < 32) return -1;
    return code;
}

void OnKeyDown(int key, KeyModifiers modifiers)
{
    if (IsProgramEndKey(key, modifiers)) EndProgram();
    int code = KeyDownCode(key, modifiers);
    if (code != 0) Enqueue(code);
}

void OnKeyPressed(int character)
{
    if (character == 13) character = KeyReturn;
    Enqueue(character);
}

// ---------------------------------------------------------------- program title

std::string ProgramTitleFromPath(const std::string& path)
{
    // Only the file name's own point counts: a folder such as ~/.local must not cut the title.
    std::string name = path.substr(path.find_last_of('/') + 1);
    size_t point = name.find_last_of('.');
    if (point != std::string::npos) name.erase(point);
    return name;
}

std::string ProgramFilePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, n);
}

// ---------------------------------------------------------------- main window

TGrundfenster::TGrundfenster()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_KeyCompression, false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    OnCreate();
    Timer.setInterval(1);
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, &TGrundfenster::OnTimer);
    Timer.start();
}

void TGrundfenster::OnCreate()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ScreenW = screen->geometry().width();
    ScreenH = screen->geometry().height();
    // Cover the whole screen also where no window manager maximises the window.
    setGeometry(screen->geometry());
    setWindowState(Qt::WindowMaximized);
    CreateSurface(ScreenW, ScreenH, RequestRepaint);
    SetDefaultFont(font());
    setWindowTitle(QString::fromStdString(ProgramTitle));
    SetTextCursor(CharWidth, LineHeight);
}

void TGrundfenster::OnTimer()
{
    if (TicksHeld) return;
    try {
        TickHook();
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
}

bool TGrundfenster::event(QEvent* event)
{
    // Every key reaches the program's own handlers, Tab included.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        KeyModifiers modifiers = ModifiersOf(key->modifiers());
        OnKeyDown(key->key(), modifiers);
        int character = TypedCharacterCode(key->key(), modifiers, key->text().toStdString());
        if (character >= 0) OnKeyPressed(character);
        return true;
    }
    return QWidget::event(event);
}

void TGrundfenster::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), SurfaceImage(), event->rect());
}

void TGrundfenster::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SetClientSize(width(), height());
}

void TGrundfenster::closeEvent(QCloseEvent* event)
{
    event->accept();
    EndProgram();
}

// ---------------------------------------------------------------- program entry and end

void StartGraphics(const std::string& fontName, int fontSize, int bold)
{
    SetFont(fontName, fontSize, bold);
    ClearScreen();
}

void HoldTicks(bool held) { TicksHeld = held; }
bool TicksAreHeld() { return TicksHeld; }

namespace {

void InstallQtTranslations()
{
    if (!QCoreApplication::instance()) return;
    if (QtTranslator) {
        QCoreApplication::removeTranslator(QtTranslator);
        delete QtTranslator;
        QtTranslator = nullptr;
    }
    if (PlatformLanguage == "en") return;
    auto* translator = new QTranslator;
    // Debian's qt6-translations-l10n; without it Qt's texts stay English.
    if (translator->load(QLocale(QString::fromStdString(PlatformLanguage)), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        QtTranslator = translator;
    } else {
        delete translator;
    }
}

} // namespace

void SetPlatformLanguage(const std::string& language)
{
    PlatformLanguage = language;
    InstallQtTranslations();
}

void StartProgram(Hook start, Hook tick)
{
    SetStartupValues();
    InstallQtTranslations();
    // The faces that stand in for the Windows fonts the program names.
    QFont::insertSubstitution("Courier", "Liberation Mono");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    Grundfenster = new TGrundfenster;
    EingabeDialog = new TEingabeDialog(Grundfenster);
    StartGraphics("Courier", 10, 0);
    StartHook = start;
    TickHook = tick;
    Grundfenster->show();
    Grundfenster->activateWindow();
}

void StopProgram()
{
    delete Grundfenster;   // owns the line-entry dialog
    Grundfenster = nullptr;
    EingabeDialog = nullptr;
    StartHook = EmptyRoutine;
    TickHook = EmptyRoutine;
    KeyQueue.clear();
}

int RunProgram(int argc, char** argv, Hook start, Hook tick)
{
    QApplication application(argc, argv);
    StartProgram(start, tick);
    application.exec();
    EndProgram();
}

bool MainWindowActive()
{
    return Grundfenster && QApplication::activeWindow() == Grundfenster &&
           !QApplication::activeModalWidget();
}

void ShowErrorMessage(const std::string& text)
{
    QMessageBox::critical(Grundfenster, QString::fromStdString(ProgramTitle), QString::fromStdString(text));
    if (Grundfenster) Grundfenster->activateWindow();
}

int ScreenWidth() { return ScreenW; }
int ScreenHeight() { return ScreenH; }
