#include "library/ending.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "library/textfile.h"

namespace {

// No static destructors run: Qt objects are still alive and the files are closed already.
[[noreturn]] void ExitProcess(int exitCode)
{
    std::fflush(nullptr);
    _exit(exitCode);
}

} // namespace

void (*ProgramExit)(int) = ExitProcess;

void EndProgram()
{
    CloseAllTextFiles();
    ProgramExit(0);
    std::abort();   // ProgramExit must not return
}
