// tessaro-measure: a whole folder of transit photographs measured without a key (see
// folder/measurecommand.h).
#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

#include "folder/measurecommand.h"
#include "library/offscreen.h"

namespace {

std::atomic<bool> Stop{false};

// The first Ctrl+C (or a polite kill) stops after the photographs being written; a second one
// ends the program at once, which still leaves only whole photographs in the files.
extern "C" void StopSoon(int signal)
{
    Stop = true;
    std::signal(signal, SIG_DFL);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, StopSoon);
    std::signal(SIGTERM, StopSoon);
    // The review pictures are drawn with text, which needs an application, not a display.
    const auto application = OffscreenApplication(argc, argv);
    return RunMeasureCommand(QCoreApplication::arguments(), std::cout, std::cerr, Stop, isatty(STDERR_FILENO));
}
