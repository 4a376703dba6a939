#pragma once
// Calendar dates, Julian dates and the time scales of the predictions.
//
// Instants are Julian dates (days) held in one double: its resolution near the present is about
// 50 microseconds, far below the 0.01 s the contacts are solved to. UT is UT1, the time of the
// Earth's rotation, in which published transit predictions are given; TT = UT1 + Delta T.
// TDB is taken equal to TT (they differ by under 2 ms).
#include <string>

namespace predict {

inline constexpr double SecondsPerDay = 86400.0;

struct CalendarDate {
    int year = 0;
    int month = 0;   // 1 to 12
    int day = 0;     // 1 to 31
};

// Whether the date exists in the Gregorian calendar (2021-02-30 does not).
bool IsValidDate(const CalendarDate& date);

// Julian date of 00:00 of the date.
double JulianDateAtMidnight(const CalendarDate& date);

// The calendar date in which a Julian date falls, and the seconds since that date's midnight.
struct CalendarInstant {
    CalendarDate date;
    double secondsOfDay = 0;
};
CalendarInstant CalendarInstantOf(double julianDate);

// "YYYY-MM-DD".
std::string DateText(const CalendarDate& date);

// "hh:mm:ss.s", the seconds rounded to a tenth; a time that rounds up to 24:00:00.0 is shown as
// such rather than as the next day's 00:00:00.0 so that it stays on its own date.
std::string TimeOfDayText(double secondsOfDay);

// Decimal year of a Julian date, 2000.0 at 2000-01-01 00:00.
double DecimalYear(double julianDate);

// Delta T = TT - UT1 in seconds, from the polynomial expressions of Espenak & Meeus (2006),
// "Five Millennium Canon of Solar Eclipses" (NASA TP-2006-214141), as given on NASA's eclipse
// web site ("Polynomial Expressions for Delta T"), with the decimal year taken continuously
// rather than at mid-month. The pieces used here cover 1600 onward; they reproduce the
// observed values of 1700-2005 to about 1 s, and the further future is an extrapolation whose
// uncertainty grows to about a minute by 2200.
double DeltaTSeconds(double jdUt);

// The name of that model, for output.
inline constexpr const char* DeltaTModelName = "Espenak & Meeus (2006) polynomials";

// UT1 of an instant given in UTC (Julian date): TT from UTC with the leap seconds of ERFA's
// eraDat (UTC exists from 1960; an earlier instant is returned unchanged, as there the clock
// times are UT), then UT1 = TT - Delta T.
double JdUtFromJdUtc(double jdUtc, double deltaTSeconds);

// UT1 (Julian date) of a clock time in UTC on a calendar date, Delta T from the model above.
double JdUtOfUtcClock(const CalendarDate& date, double utcSecondsOfDay);

// TT of an instant given in UT1.
inline double JdTtFromJdUt(double jdUt, double deltaTSeconds)
{
    return jdUt + deltaTSeconds / SecondsPerDay;
}

}  // namespace predict
