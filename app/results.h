#pragma once
// The results files of a run: created on first use in the picture's folder, appended to by
// every evaluation, committed after each (the lines themselves are app/resultlines).
#include <stdexcept>

#include "core/resultlines.h"

// The results file of the run cannot be created under the name entered.
struct ResultsFileNotCreated : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The last step of every data entry: opens the results file (and, for a double exposure, the
// pixel-positions file) on first use with their headers, derives the file names, draws the
// picture with its name, the status line and the first circle, and resets the counters of the
// measurement. Throws ResultsFileNotCreated when the results file cannot be created (nothing is
// changed then), std::runtime_error when the pixel-positions file cannot.
void OpenResultFiles();

// The results file's full name: the picture's folder (with its '/') followed by the name as
// entered, or the name itself when it starts at the root.
std::string ResultsFullName(const std::string& pictureFolder, const std::string& name);
