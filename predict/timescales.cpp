#include "predict/timescales.h"

#include <cmath>
#include <cstdio>

#include <erfa.h>

namespace predict {

bool IsValidDate(const CalendarDate& date)
{
    if (date.month < 1 || date.month > 12 || date.day < 1)
        return false;
    double djm0 = 0, djm = 0;
    if (eraCal2jd(date.year, date.month, date.day, &djm0, &djm) != 0)
        return false;
    // eraCal2jd accepts day 31 of any month; the round trip shows whether the day exists.
    int year = 0, month = 0, day = 0;
    double fraction = 0;
    eraJd2cal(djm0, djm, &year, &month, &day, &fraction);
    return year == date.year && month == date.month && day == date.day;
}

double JulianDateAtMidnight(const CalendarDate& date)
{
    double djm0 = 0, djm = 0;
    eraCal2jd(date.year, date.month, date.day, &djm0, &djm);
    return djm0 + djm;
}

CalendarInstant CalendarInstantOf(double julianDate)
{
    CalendarInstant instant;
    double fraction = 0;
    eraJd2cal(julianDate, 0.0, &instant.date.year, &instant.date.month, &instant.date.day,
              &fraction);
    instant.secondsOfDay = fraction * SecondsPerDay;
    return instant;
}

std::string DateText(const CalendarDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string TimeOfDayText(double secondsOfDay)
{
    const long tenths = std::lround(secondsOfDay * 10);
    const long hours = tenths / 36000;
    const long minutes = tenths / 600 % 60;
    const long wholeSeconds = tenths / 10 % 60;
    const long tenth = tenths % 10;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%ld", hours, minutes, wholeSeconds, tenth);
    return text;
}

double DecimalYear(double julianDate)
{
    constexpr double JulianDate2000 = 2451544.5;  // 2000-01-01 00:00
    constexpr double DaysPerYear = 365.2425;      // the mean Gregorian year
    return 2000.0 + (julianDate - JulianDate2000) / DaysPerYear;
}

double DeltaTSeconds(double jdUt)
{
    const double y = DecimalYear(jdUt);
    if (y < 1700) {
        const double t = y - 1600;
        return 120 - 0.9808 * t - 0.01532 * t * t + t * t * t / 7129;
    }
    if (y < 1800) {
        const double t = y - 1700;
        return 8.83 + 0.1603 * t - 0.0059285 * t * t + 0.00013336 * std::pow(t, 3)
               - std::pow(t, 4) / 1174000;
    }
    if (y < 1860) {
        const double t = y - 1800;
        return 13.72 - 0.332447 * t + 0.0068612 * t * t + 0.0041116 * std::pow(t, 3)
               - 0.00037436 * std::pow(t, 4) + 0.0000121272 * std::pow(t, 5)
               - 0.0000001699 * std::pow(t, 6) + 0.000000000875 * std::pow(t, 7);
    }
    if (y < 1900) {
        const double t = y - 1860;
        return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * std::pow(t, 3)
               - 0.0004473624 * std::pow(t, 4) + std::pow(t, 5) / 233174;
    }
    if (y < 1920) {
        const double t = y - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * std::pow(t, 3)
               - 0.000197 * std::pow(t, 4);
    }
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * std::pow(t, 3);
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + std::pow(t, 3) / 2547;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - std::pow(t, 3) / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * std::pow(t, 3)
               + 0.000651814 * std::pow(t, 4) + 0.00002373599 * std::pow(t, 5);
    }
    if (y < 2050) {
        const double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    if (y < 2150)
        return -20 + 32 * u * u - 0.5628 * (2150 - y);
    return -20 + 32 * u * u;
}

double JdUtOfUtcClock(const CalendarDate& date, double utcSecondsOfDay)
{
    const double jdUtc = JulianDateAtMidnight(date) + utcSecondsOfDay / SecondsPerDay;
    return JdUtFromJdUtc(jdUtc, DeltaTSeconds(jdUtc));
}

double JdUtFromJdUtc(double jdUtc, double deltaTSeconds)
{
    // The two-part dates keep eraUtctai's day boundaries exact.
    if (DecimalYear(jdUtc) < 1960)
        return jdUtc;   // no UTC yet: the clock times are UT
    const double whole = std::floor(jdUtc - 0.5) + 0.5;
    double tai1 = 0, tai2 = 0, tt1 = 0, tt2 = 0;
    // A status of +1 only warns that leap seconds after ERFA's release are unknown; the last
    // known offset is kept.
    if (eraUtctai(whole, jdUtc - whole, &tai1, &tai2) < 0)
        return jdUtc;
    eraTaitt(tai1, tai2, &tt1, &tt2);
    return tt1 + tt2 - deltaTSeconds / SecondsPerDay;
}

}  // namespace predict
