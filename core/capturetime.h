#pragma once
// When a photograph was taken, from the EXIF data a camera writes into it (libexif): the date
// and time of the exposure (DateTimeOriginal), its fraction of a second (SubSecTimeOriginal)
// and the camera clock's offset from UTC (OffsetTimeOriginal) where the camera wrote them; and
// the calendar arithmetic that turns a camera's clock time into UT.
#include <optional>
#include <string>

#include "core/resultlines.h"   // ClockTimeText

struct CalendarTime {
    int year = 0;
    int month = 0;              // 1 to 12
    int day = 0;                // 1 to 31
    double secondsOfDay = 0;    // since 00:00:00 of the day

    // Seconds since 1970-01-01 00:00:00 of the same clock.
    double SecondsSinceEpoch() const;
    static CalendarTime FromSecondsSinceEpoch(double seconds);
    // "YYYY-MM-DD".
    std::string DateText() const;
};

struct CaptureTime {
    CalendarTime camera;                       // the camera's clock at the exposure
    std::optional<int> utcOffsetMinutes;       // east of Greenwich positive, when the camera wrote it
};

// The EXIF texts read: DateTimeOriginal "YYYY:MM:DD HH:MM:SS", SubSecTimeOriginal (digits of
// the fraction, may be empty), OffsetTimeOriginal "+HH:MM" or "-HH:MM" (may be empty). Nothing
// when the date and time are missing or not a real instant.
std::optional<CaptureTime> ParseCaptureTime(const std::string& dateTime, const std::string& subSeconds,
                                            const std::string& offset);

// An offset "+HH:MM" or "-HH:MM" (hours 0 to 14, minutes 0 to 59) in minutes east.
std::optional<int> ParseUtcOffset(const std::string& text);

// The capture time of a photograph file (name in UTF-8). Nothing, with the reason in reason,
// when the file cannot be read, has no EXIF data or no valid DateTimeOriginal.
std::optional<CaptureTime> ReadCaptureTime(const std::string& path, std::string& reason);

// True when the photograph file's EXIF data says its levels are sRGB (ColorSpace 1), as every
// camera's and phone's JPEG does: gamma-encoded, not linear in the light. False without EXIF
// data, without the tag, for another colour space and for a file that cannot be read.
bool SaysLevelsSrgb(const std::string& path);

// UT of a capture: the camera's clock less its UTC offset (the capture's own, else
// assumedOffsetMinutes), less clockAheadSeconds, by which the camera's clock was ahead of
// the true time.
CalendarTime UniversalTime(const CaptureTime& capture, int assumedOffsetMinutes, double clockAheadSeconds);
