#pragma once
// How the program ends: at once, without asking, after closing the open text files so that
// their text reaches the disk.

// Ends the program at once: open text files are closed, then the process ends with exit code
// 0 through ProgramExit.
[[noreturn]] void EndProgram();

// How the process ends (replaceable by test hosts); must not return.
extern void (*ProgramExit)(int exitCode);
