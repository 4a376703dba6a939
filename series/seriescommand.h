#pragma once
// The command tessaro-series: the path of a measured series from a results or record file,
// as a readable summary or one JSON object, with a plot on request, compared with the
// prediction of its transit when one is named.
//
//   tessaro-series FILE [--json] [--plot FILE.png|FILE.svg] [--transit DATE [--site LAT,LON[,H]]]
//                  [--prediction 2016|2019] [--mirrored] [--language de|en]
#include <iosfwd>
#include <string>

#include <QJsonObject>
#include <QStringList>

#include "series/series.h"
#include "series/seriesfile.h"

inline constexpr const char* SeriesCommandVersion = "1.0";

// arguments: the program's name first, as QCoreApplication::arguments() has them. The summary
// or JSON goes to out, messages to err. Returns the exit code: 0 done, 1 for bad arguments or a
// file that gives no path.
int RunSeriesCommand(const QStringList& arguments, std::ostream& out, std::ostream& err);

// True when the arguments ask for a PNG plot, which needs a QGuiApplication.
bool SeriesCommandDrawsPng(const QStringList& arguments);

// The readable summary of an analysis of the file (name as given) in the language (1 German,
// 2 English), and the JSON object (its keys in English).
std::string SeriesSummaryText(const SeriesAnalysis& analysis, const SeriesFile& file, const std::string& name,
                              int language = 2);
QJsonObject SeriesJson(const SeriesAnalysis& analysis, const SeriesFile& file, const std::string& name);
