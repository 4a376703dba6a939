#pragma once
// The tessaro-predict command: the contacts and greatest transit of Mercury's transit on a date,
// geocentric or for a place, as readable text or as one JSON object.
//
//   tessaro-predict DATE [--site LAT,LON[,HEIGHT_M]] [--semidiameter ARCSEC]
//                        [--delta-t SECONDS] [--json]
//
// DATE is YYYY-MM-DD (UT) from 1700-01-01 to 2200-12-31; the transit under way on that date is
// reported. A date without one, an impossible date, a latitude beyond +-90 or a longitude beyond
// +-180 degrees, a bad number or option print a message on the error stream and give exit
// code 1.
#include <iosfwd>

#include <QStringList>

// Runs the command with its arguments (the first is the program's name, as in
// QCoreApplication::arguments()); returns the exit code.
int RunPredictCommand(const QStringList& arguments, std::ostream& out, std::ostream& err);

inline constexpr const char* PredictCommandVersion = "1.0";
