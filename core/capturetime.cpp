#include "core/capturetime.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <libexif/exif-data.h>

namespace {

constexpr double SecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil).
long long DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = int(year - era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const int dayOfEra = int(days - era * 146097);
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp + (mp < 10 ? 3 : -9);
    year = int(yearOfEra + era * 400) + (month <= 2);
}

bool IsRealDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || year < 1) return false;
    int y = 0, m = 0, d = 0;
    CivilFromDays(DaysFromCivil(year, month, day), y, m, d);
    return y == year && m == month && d == day;
}

bool Digits(const std::string& text, size_t from, size_t count, int& value)
{
    if (from + count > text.size()) return false;
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// An ASCII entry's text, without its closing zero and trailing blanks; empty when absent.
std::string AsciiEntry(ExifData* data, ExifTag tag)
{
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data) return "";
    std::string text(reinterpret_cast<const char*>(entry->data), entry->size);
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    return text;
}

} // namespace

double CalendarTime::SecondsSinceEpoch() const
{
    return double(DaysFromCivil(year, month, day)) * SecondsPerDay + secondsOfDay;
}

CalendarTime CalendarTime::FromSecondsSinceEpoch(double seconds)
{
    const double days = std::floor(seconds / SecondsPerDay);
    CalendarTime time;
    CivilFromDays((long long)days, time.year, time.month, time.day);
    time.secondsOfDay = seconds - days * SecondsPerDay;
    return time;
}

std::string CalendarTime::DateText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::optional<int> ParseUtcOffset(const std::string& text)
{
    int hours = 0, minutes = 0;
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' || !Digits(text, 1, 2, hours)
        || !Digits(text, 4, 2, minutes) || hours > 14 || minutes > 59)
        return std::nullopt;
    const int east = hours * 60 + minutes;
    return text[0] == '-' ? -east : east;
}

std::optional<CaptureTime> ParseCaptureTime(const std::string& dateTime, const std::string& subSeconds,
                                            const std::string& offset)
{
    // "YYYY:MM:DD HH:MM:SS"
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (dateTime.size() < 19 || dateTime[4] != ':' || dateTime[7] != ':' || dateTime[10] != ' '
        || dateTime[13] != ':' || dateTime[16] != ':' || !Digits(dateTime, 0, 4, year) || !Digits(dateTime, 5, 2, month)
        || !Digits(dateTime, 8, 2, day) || !Digits(dateTime, 11, 2, hour) || !Digits(dateTime, 14, 2, minute)
        || !Digits(dateTime, 17, 2, second))
        return std::nullopt;
    if (!IsRealDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    CaptureTime capture;
    capture.camera = {year, month, day, hour * 3600.0 + minute * 60.0 + second};
    // The fraction's digits; anything else there (blanks, nothing) adds nothing.
    double scale = 0.1;
    for (char c : subSeconds) {
        if (c < '0' || c > '9') break;
        capture.camera.secondsOfDay += (c - '0') * scale;
        scale /= 10;
    }
    capture.utcOffsetMinutes = ParseUtcOffset(offset);
    return capture;
}

std::optional<CaptureTime> ReadCaptureTime(const std::string& path, std::string& reason)
{
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new_from_file(path.c_str()), exif_data_unref);
    if (!data) {
        reason = "no EXIF data";
        return std::nullopt;
    }
    const std::string dateTime = AsciiEntry(data.get(), EXIF_TAG_DATE_TIME_ORIGINAL);
    if (dateTime.empty()) {
        reason = "no time of exposure in its EXIF data";
        return std::nullopt;
    }
    std::optional<CaptureTime> capture =
        ParseCaptureTime(dateTime, AsciiEntry(data.get(), EXIF_TAG_SUB_SEC_TIME_ORIGINAL),
                         AsciiEntry(data.get(), EXIF_TAG_OFFSET_TIME_ORIGINAL));
    if (!capture) reason = "its EXIF time of exposure \"" + dateTime + "\" is no valid time";
    return capture;
}

bool SaysLevelsSrgb(const std::string& path)
{
    constexpr int Srgb = 1;   // EXIF ColorSpace's value for sRGB
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new_from_file(path.c_str()), exif_data_unref);
    if (!data) return false;
    ExifEntry* entry = exif_data_get_entry(data.get(), EXIF_TAG_COLOR_SPACE);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data) return false;
    return exif_get_short(entry->data, exif_data_get_byte_order(data.get())) == Srgb;
}

CalendarTime UniversalTime(const CaptureTime& capture, int assumedOffsetMinutes, double clockAheadSeconds)
{
    const int offsetMinutes = capture.utcOffsetMinutes.value_or(assumedOffsetMinutes);
    return CalendarTime::FromSecondsSinceEpoch(capture.camera.SecondsSinceEpoch() - offsetMinutes * 60.0
                                               - clockAheadSeconds);
}
