#include "library/angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;

// One part of an angle text; an empty part, a lone sign or a leftover character fails.
bool ReadPart(const std::string& part, Real& value)
{
    int errorPos = 0;
    ParseReal(part, value, errorPos);
    return errorPos == 0;
}

// Moves the text before the first marker into before and removes it and the marker from
// text. False when the marker does not occur.
bool TakeBefore(std::string& text, const std::string& marker, std::string& before)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return false;
    before = text.substr(0, at);
    text.erase(0, at + marker.size());
    return true;
}

// After degrees the minutes end at "m", or at "'" when there is no "m".
std::string DegreeMinutesMarker(const std::string& rest)
{
    return rest.find('m') != std::string::npos ? "m" : "'";
}

// After hours the minutes end at "min", or at "m" when there is no "min".
std::string HourMinutesMarker(const std::string& rest)
{
    return rest.find("min") != std::string::npos ? "min" : "m";
}

// Adds the minutes and seconds in rest (the text after the degrees or hours) to value, in
// units of the degrees or hours. The minutes end at minutesMarker; the first secondsMarker
// is dropped from what follows. False when a part cannot be read; minutes without their
// marker count as an empty part.
bool AddMinutesAndSeconds(std::string rest, const std::string& minutesMarker,
                          char secondsMarker, Real& value)
{
    if (rest.empty())
        return true;
    std::string minutesText;
    Real minutes = 0;
    if (!TakeBefore(rest, minutesMarker, minutesText) || !ReadPart(minutesText, minutes))
        return false;
    value += minutes / 60;
    if (rest.empty())
        return true;
    const size_t marker = rest.find(secondsMarker);
    if (marker != std::string::npos)
        rest.erase(marker, 1);
    Real seconds = 0;
    if (!ReadPart(rest, seconds))
        return false;
    value += seconds / 3600;
    return true;
}

// Degrees, minutes and seconds after the degree marker at markerAt; value in degrees.
bool ReadDegreeText(std::string text, size_t markerAt, Real& value)
{
    if (!ReadPart(text.substr(0, markerAt), value))
        return false;
    text.erase(0, markerAt + 1);
    return AddMinutesAndSeconds(text, DegreeMinutesMarker(text), '"', value);
}

// Hours, minutes and seconds of time after the hour marker at markerAt; value in degrees.
bool ReadHourText(std::string text, size_t markerAt, Real& value)
{
    Real hours = 0;
    if (!ReadPart(text.substr(0, markerAt), hours))
        return false;
    text.erase(0, markerAt + 1);
    if (!AddMinutesAndSeconds(text, HourMinutesMarker(text), 's', hours))
        return false;
    value = hours * 15;
    return true;
}

} // namespace

Real ParseAngle(const std::string& text, bool& ok)
{
    ok = false;
    std::string rest = text;
    rest.erase(0, rest.find_first_not_of(' '));
    if (rest.empty())
        return 0;
    std::replace(rest.begin(), rest.end(), ',', '.');   // a decimal comma is accepted
    Real sign = 1;
    if (rest[0] == '-') {
        sign = -1;
        rest.erase(0, 1);
    }

    size_t degreeAt = rest.find('d');
    if (degreeAt == std::string::npos)
        degreeAt = rest.find('g');
    const size_t hourAt = rest.find('h');

    Real value = 0;   // degrees
    bool read = false;
    if (degreeAt != std::string::npos)
        read = ReadDegreeText(rest, degreeAt, value);
    else if (hourAt != std::string::npos)
        read = ReadHourText(rest, hourAt, value);
    else
        read = ReadPart(rest, value);
    if (!read)
        return 0;
    ok = true;
    return sign * value * Pi / 180;
}

Real DirectionAngle(Real y, Real x)
{
    if (x == 0 && y == 0)
        return 0;
    // The arc tangent is taken of the smaller magnitude over the larger, within [0, 1].
    const Real a = std::fabs(x);
    const Real b = std::fabs(y);
    Real f = b >= a ? Pi / 2 - std::atan(a / b) : std::atan(b / a);
    if (x < 0)
        f = Pi - f;
    if (y < 0)
        f = -f;
    return f;
}

Real DegreesInOneTurn(Real degrees)
{
    Real turned = std::fmod(degrees, Real(360));
    if (turned < 0) turned += 360;
    return turned;
}
