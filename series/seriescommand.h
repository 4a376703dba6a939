#pragma once
// The command tessaro-series: the path of a measured series from a results or record file,
// as a readable summary or one JSON object, with a plot on request.
//
//   tessaro-series FILE [--json] [--plot FILE.png|FILE.svg] [--prediction 2016|2019]
//                  [--mirrored] [--language de|en]
#include <iosfwd>
#include <string>
#include <vector>

#include "series/series.h"
#include "series/seriesfile.h"

// args without the program's name. The summary or JSON goes to out, messages to err. Returns
// the exit code: 0 done, 1 for bad arguments or a file that gives no path.
int RunSeriesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// True when the arguments ask for a PNG plot, which needs a QGuiApplication.
bool SeriesCommandDrawsPng(const std::vector<std::string>& args);

// The readable summary and the JSON object of an analysis of the file (name as given).
std::string SeriesSummaryText(const SeriesAnalysis& analysis, const SeriesFile& file, const std::string& name);
std::string SeriesJson(const SeriesAnalysis& analysis, const SeriesFile& file, const std::string& name);

// A JSON string literal of UTF-8 text, with quotes.
std::string JsonString(const std::string& text);
// A JSON number in shortest round-trip form; null when not finite.
std::string JsonNumber(double value);
