#include "folder/photographs.h"

#include "core/picturefile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {

bool TwoDigits(const std::string& text, size_t at, int largest, int& value)
{
    if (at + 2 > text.size() || !std::isdigit((unsigned char)text[at]) || !std::isdigit((unsigned char)text[at + 1]))
        return false;
    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value <= largest;
}

} // namespace

std::optional<double> ParseTimeOfDay(const std::string& text)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (text.size() < 8 || text[2] != ':' || text[5] != ':' || !TwoDigits(text, 0, 23, hours)
        || !TwoDigits(text, 3, 59, minutes) || !TwoDigits(text, 6, 59, seconds))
        return std::nullopt;
    double fraction = 0;
    if (text.size() > 8) {
        if (text[8] != '.' || text.size() == 9) return std::nullopt;
        double scale = 0.1;
        for (size_t i = 9; i < text.size(); ++i) {
            if (!std::isdigit((unsigned char)text[i])) return std::nullopt;
            fraction += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return hours * 3600.0 + minutes * 60.0 + seconds + fraction;
}

std::optional<CalendarTime> ParseCalendarDate(const std::string& text)
{
    // The EXIF reader knows real dates: "YYYY-MM-DD" read as "YYYY:MM:DD 00:00:00".
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    std::string exif = text + " 00:00:00";
    exif[4] = ':';
    exif[7] = ':';
    const std::optional<CaptureTime> midnight = ParseCaptureTime(exif, "", "");
    if (!midnight) return std::nullopt;
    return midnight->camera;
}

std::map<std::string, double> ParseTimesFile(const std::string& text)
{
    std::map<std::string, double> times;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string name, time, more;
        if (!(fields >> name) || name[0] == '#') continue;
        const std::optional<double> seconds = (fields >> time) ? ParseTimeOfDay(time) : std::nullopt;
        if (!seconds || (fields >> more))
            throw std::runtime_error("line " + std::to_string(number) + " of the times file is not \"NAME hh:mm:ss[.s]\": "
                                     + line);
        times[name] = *seconds;
    }
    return times;
}

std::vector<TimedPhotograph> TimePhotographs(const std::string& folder, const std::vector<std::string>& names,
                                             const TimeSource& source)
{
    std::vector<TimedPhotograph> photographs;
    for (const std::string& name : names) {
        TimedPhotograph photograph;
        photograph.name = name;
        photograph.path = (std::filesystem::path(folder) / name).string();
        if (source.timesOfDay) {
            const auto time = source.timesOfDay->find(name);
            if (time == source.timesOfDay->end())
                photograph.reason = "not in the times file";
            else
                photograph.ut = CalendarTime{source.date.year, source.date.month, source.date.day, time->second};
        } else if (const std::optional<CaptureTime> capture = ReadCaptureTime(photograph.path, photograph.reason)) {
            photograph.ut = UniversalTime(*capture, source.assumedUtcOffsetMinutes, source.clockAheadSeconds);
            photograph.offsetAssumed = !capture->utcOffsetMinutes;
        }
        photographs.push_back(photograph);
    }
    std::stable_sort(photographs.begin(), photographs.end(), [](const TimedPhotograph& a, const TimedPhotograph& b) {
        if (a.ut.has_value() != b.ut.has_value()) return a.ut.has_value();
        return a.ut && a.ut->SecondsSinceEpoch() < b.ut->SecondsSinceEpoch();
    });
    return photographs;
}
