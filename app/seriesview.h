#pragma once
// The series on the program's own screen: the plot of the path (series/seriesplot.h) scaled to
// the screen's height on black, its summary beside it. Where the series' times, measured Sun
// and positions tell which transit of 1700 to 2200 it belongs to, it is compared with that
// transit's geocentric prediction (series/seriesprediction.h: RecognisedTransit; the first time
// takes a moment to outline the transits). A file that gives no path shows why, in the
// program's language, instead.
#include <string>

// recordOrResultsFile: the record file (.csv) or results file (.txt), UTF-8 path.
// language: 1 German, 2 English. Draws the whole screen and returns; the caller waits for a key.
void ShowSeriesView(const std::string& recordOrResultsFile, int language);
