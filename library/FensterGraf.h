#pragma once
// The main window and program driver: one frameless maximised window that shows the drawing
// surface, receives every key and drives the application from a 1 ms timer through two hook
// cells. Also the key queue the application reads its key codes from.
#include <string>

#include <QTimer>
#include <QWidget>

#include "library/ending.h"

using Hook = void (*)();

// Library state (one instance for the whole run).
extern std::string ProgramTitle;   // the program file's name without folder and extension
extern Hook StartHook;             // the application's start routine
extern Hook TickHook;              // called on every timer tick
extern bool ProgramStarted;        // owned by the application; false at start

// The main window. It shows the drawing surface (library/drawing), hands its key events to
// OnKeyDown/OnKeyPressed and calls TickHook from its timer.
class TGrundfenster : public QWidget {
    Q_OBJECT
public:
    TGrundfenster();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCreate();
    void OnTimer();

    QTimer Timer;
};
extern TGrundfenster* Grundfenster;

// Key codes delivered by NextKey. Every other code is a typed character (Windows-1252).
enum : int {
    KeyF1 = 1, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10, KeyF11, KeyF12,
    KeyLeft = 13, KeyRight = 14, KeyUp = 15, KeyDown = 16, KeyHome = 17, KeyEnd = 18,
    KeyPageUp = 19, KeyPageDown = 20, KeyInsert = 21, KeyDelete = 22, KeyReturn = 23,
    KeyBackspace = 26,   // given by the key itself, beside the typed character 8; Ctrl+Z types 26 too
    KeyEscape = 27,
    KeyShiftF1 = 28, KeyShiftF12 = 39,
};
constexpr int KeyQueueCapacity = 255;

// Takes the first waiting key code; 0 when none waits.
int NextKey();
// True when at least one key code waits.
bool KeyWaiting();

// Key translation, free of widgets. key is a Qt::Key value; text is the UTF-8 text the
// platform made of the key. Modifiers are the state of Shift, Ctrl and Alt.
struct KeyModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};
// Ctrl alone with the letter key C: the program ends, nothing is queued.
bool IsProgramEndKey(int key, KeyModifiers modifiers);
// The code of a function, cursor, page or backspace key, or 0 when the key gives none.
int KeyDownCode(int key, KeyModifiers modifiers);
// The character the key types as a Windows-1252 code (13 for Return), or -1 when it types none.
int TypedCharacterCode(int key, KeyModifiers modifiers, const std::string& text);

// The two handlers the main window calls for one key press, in this order.
void OnKeyDown(int key, KeyModifiers modifiers);
void OnKeyPressed(int character);

// ProgramTitle of a program file path: its file name without the last extension.
std::string ProgramTitleFromPath(const std::string& path);
// Full path of the running program file.
std::string ProgramFilePath();

// SetFont with the three values, then ClearScreen.
void StartGraphics(const std::string& fontName, int fontSize, int bold);

// Program entry: start-up values, main window, line-entry dialog, StartGraphics("Courier",
// 10, 0), hooks, message loop. Returns only through EndProgram.
int RunProgram(int argc, char** argv, Hook start, Hook tick);

// The entry's steps before the message loop, for a host that already has its application
// object and runs the loop itself; StopProgram destroys the windows again.
void StartProgram(Hook start, Hook tick);
void StopProgram();


// While held, the timer's ticks do nothing (a wait that lets the window repaint must not let the
// application act).
void HoldTicks(bool held);
bool TicksAreHeld();

// Qt's own texts (file dialog, message boxes) in the build's language: "de" or "en". Takes
// effect when the program starts, or at once when it runs already.
void SetPlatformLanguage(const std::string& language);

// True while the main window is the active window (no dialog of the program is open).
bool MainWindowActive();

// Shows a platform error in a message box over the main window and waits for OK.
void ShowErrorMessage(const std::string& text);

// Screen size recorded at window creation (pixels).
int ScreenWidth();
int ScreenHeight();
