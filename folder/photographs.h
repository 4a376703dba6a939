#pragma once
// The photographs of a folder and when each was taken, in UT: from its EXIF data, or from a
// times file the user wrote. What cannot be timed is kept with the reason.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/capturetime.h"
#include "core/picturefile.h"   // PhotographNames

// How the times are found.
struct TimeSource {
    // EXIF: the camera clock's offset from UTC where the photograph does not state it, and by
    // how much the camera's clock was ahead of the true time.
    int assumedUtcOffsetMinutes = 0;
    double clockAheadSeconds = 0;
    // A times file, NAME hh:mm:ss[.s] UT per line, with the date they belong to: used in place
    // of EXIF when given.
    std::optional<std::map<std::string, double>> timesOfDay;   // name -> seconds since midnight UT
    CalendarTime date;                                          // the times file's date
};

struct TimedPhotograph {
    std::string name;
    std::string path;                  // folder and name
    std::optional<CalendarTime> ut;    // nothing when it has no time
    bool offsetAssumed = false;        // EXIF without OffsetTimeOriginal: the assumed offset used
    std::string reason;                // why there is no time
};

// Every photograph with its time (or the reason there is none), those with a time in the order
// of their times (equal times by name), then those without.
std::vector<TimedPhotograph> TimePhotographs(const std::string& folder, const std::vector<std::string>& names,
                                             const TimeSource& source);

// A times file's text: lines "NAME hh:mm:ss" or "NAME hh:mm:ss.s" (any number of decimals),
// names without blanks; blank lines and lines starting with '#' are left out. Throws
// std::runtime_error naming the line for anything else.
std::map<std::string, double> ParseTimesFile(const std::string& text);

// "hh:mm:ss" or "hh:mm:ss.s...", a time of day; nothing for anything else.
std::optional<double> ParseTimeOfDay(const std::string& text);

// "YYYY-MM-DD", a real date; nothing for anything else.
std::optional<CalendarTime> ParseCalendarDate(const std::string& text);
