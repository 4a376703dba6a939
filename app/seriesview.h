#pragma once
// The series on the program's own screen: the plot of the path (app/seriesplot.h) scaled to
// the screen's height on black, its summary beside it. A file that gives no path shows why,
// in the program's language, instead.
#include <string>

// recordOrResultsFile: the record file (.csv) or results file (.txt), UTF-8 path.
// language: 1 German, 2 English. Draws the whole screen and returns; the caller waits for a key.
void ShowSeriesView(const std::string& recordOrResultsFile, int language);
