#include "harness/Window.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace {

void Nothing() {}

[[noreturn]] void EndInsideTest(int exitCode)
{
    std::fprintf(stderr, "FAIL: the program ended (exit code %d) in the middle of a test\n", exitCode);
    std::fflush(stderr);
    std::abort();
}

} // namespace

WindowRun::WindowRun(Hook start, Hook tick)
{
    StartProgram(start ? start : Nothing, tick ? tick : Nothing);
    ProgramExit = EndInsideTest;
    if (!QTest::qWaitForWindowActive(Grundfenster)) {
        std::fprintf(stderr, "FAIL: the main window did not become active\n");
        std::abort();
    }
}

WindowRun::~WindowRun() { StopProgram(); }

void Settle(int milliseconds) { QTest::qWait(milliseconds); }

QImage WindowShows()
{
    const QPixmap shown = Grundfenster->screen()->grabWindow(Grundfenster->winId());
    return shown.toImage().convertToFormat(QImage::Format_RGB32);
}
