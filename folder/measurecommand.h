#pragma once
// The command tessaro-measure: every photograph of a folder measured without a key.
//
//   tessaro-measure FOLDER [--interval SECONDS] [--rotation DEG] [--results FILE]
//                   [--utc-offset +HH:MM] [--clock-offset SECONDS] [--times FILE --date YYYY-MM-DD]
//                   [--declination DEG] [--no-review] [--json] [--series] [--threads N]
//
// Progress goes to the error stream (a line kept up to date on a terminal, else a line per
// photograph), the summary or the JSON object to the output. Exit code 0 when a photograph was
// measured or there was nothing new to measure, 1 for bad options, a folder that is missing or
// holds no photographs, files that cannot be written, or when none of the new photographs
// could be measured; 130 when the run was stopped.
#include <atomic>
#include <iosfwd>

#include <QStringList>

// arguments as QCoreApplication::arguments() gives them (the first is the program's name);
// stop ends the run after the photographs already written; errTerminal: the error stream is a
// terminal, where the progress is one line kept up to date.
int RunMeasureCommand(const QStringList& arguments, std::ostream& out, std::ostream& err,
                      const std::atomic<bool>& stop, bool errTerminal = false);
