#pragma once
// The results files of a run: created on first use in the picture's folder, appended to by
// every evaluation, committed after each (the lines themselves are app/resultlines).
#include "app/resultlines.h"

// The last step of every data entry: opens the results file (and, for a double exposure, the
// pixel-positions file) on first use with their headers, derives the file names, draws the
// picture with its name, the status line and the first circle, and resets the counters of the
// measurement. Throws std::runtime_error when a file cannot be created.
void OpenResultFiles();
