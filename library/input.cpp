#include "library/input.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "library/Eingabe.h"
#include "library/FensterGraf.h"
#include "library/busy.h"
#include "library/drawing.h"

bool FileReadable(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    // Non-blocking, so that a pipe without a writer cannot hang the program.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool readable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return readable;
}

void WaitMs(int milliseconds)
{
    using Millis = std::chrono::milliseconds;
    using Clock = std::chrono::steady_clock;
    if (milliseconds < 0)
        return;
    const auto start = std::chrono::floor<Millis>(Clock::now());
    const Millis wait(milliseconds);
    // What was drawn before the wait is what the wait is for: it is shown first, and the window
    // keeps showing it (also when uncovered meanwhile). Keys wait in the platform's queue and the
    // timer's ticks do nothing until the wait is over.
    HoldTicks(true);
    ShowDrawingNow();
    while (std::chrono::floor<Millis>(Clock::now()) - start <= wait) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    HoldTicks(false);
}

// ---------------------------------------------------------------- prompts

void AskLine(const std::string& prompt, std::string& text) { text = EingabeDialog->Ask(prompt, text); }

void AskReal(const std::string& prompt, std::string& text, Real& value)
{
    for (;;) {
        AskLine(prompt, text);
        std::string copy = text;
        std::replace(copy.begin(), copy.end(), ',', '.');
        int errorPos = 0;
        ParseReal(copy, value, errorPos);
        if (errorPos == 0) return;
        WriteText("\a");
    }
}

void AskInteger(const std::string& prompt, std::string& text, int32_t& value)
{
    for (;;) {
        AskLine(prompt, text);
        int errorPos = 0;
        ParseInteger(text, value, errorPos);
        if (errorPos == 0) return;
        WriteText("\a");
    }
}
