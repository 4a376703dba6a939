#pragma once
// The prediction a series is compared with, computed from the ephemeris (predict/) for the
// series' own day and times: for a date the observer names, geocentric or for the observer's
// place, or found from the series alone among the transits of 1700 to 2200.
//
// A series' times are clock times of one day, hh:mm:ss, and the files hold no date. With a
// transit's date the series' day is the UT day on which the series falls within the transit
// (the date itself, or the day after it for a transit that runs past midnight). Clock times are
// taken as UT1, the time of the predictions; UTC differs from it by under 0.9 s.
#include <optional>
#include <string>
#include <vector>

#include "predict/timescales.h"
#include "series/series.h"

// The earliest and latest dates whose transits the ephemeris is trusted for.
inline constexpr predict::CalendarDate FirstPredictedDate{1700, 1, 1};
inline constexpr predict::CalendarDate LastPredictedDate{2200, 12, 31};

// "YYYY-MM-DD" as a date that exists, or nothing.
std::optional<predict::CalendarDate> ParseDate(const std::string& text);

// The prediction of the transit under way on the date (UT), geocentric or for the place, with
// the predicted path over the transit and over every position of the series. Throws SeriesError
// NoTransitOnDate when no transit is under way on that date, TooFewPositions for a series
// without positions, OutsideTransit when the series' times do not lie within its contacts I to
// IV with PredictionTimeMargin to spare.
SeriesPrediction PredictionForSeries(const SeriesInput& input, const predict::CalendarDate& date,
                                     const std::optional<ObserverPlace>& place = std::nullopt);

// A transit of Mercury in outline, geocentric: its path near greatest transit taken as straight.
// Good to a minute in its times and some arc seconds in its path: enough to tell which transit
// a series belongs to, not to compare with.
struct TransitOutline {
    double greatestJdUt = 0;
    double leastSeparationArcsec = 0;
    double semidiameterArcsec = 0;
    double mercuryRadiusArcsec = 0;
    double firstContactJdUt = 0;         // contact I
    double lastContactJdUt = 0;          // contact IV
    Eigen::Vector2d greatestArcsec;      // (west, north) at greatest transit
    Eigen::Vector2d motionArcsecPerDay;

    // Mercury's place in solar radii (west, north) at a UT instant.
    Eigen::Vector2d PlaceRadiiAt(double jdUt) const;
};

// Every transit from 1700 to 2200 in outline, in time order. The first call computes them (a
// fraction of a second to a few seconds, as the machine goes), later calls return them at once.
// Not for several threads at once (the ephemeris is not).
const std::vector<TransitOutline>& TransitOutlines();

// How far a series' positions may lie from a transit's outline (their median distance, solar
// radii) and still belong to it: the observer's parallax (up to 0.008), the outline's own error
// and the measurement's, with room to spare.
inline constexpr double RecognitionDistanceRadii = 0.025;

// The transit of 1700 to 2200 the series belongs to, geocentric, or nothing where none or more
// than one fits. A transit fits when every position lies between its contacts I and IV with
// PredictionTimeMargin to spare, the measured Sun (where the series has rhoS) lies within
// PredictionSunRadiusShare of its semidiameter, and the positions lie where its path is at their
// times (median distance within RecognitionDistanceRadii; a mirrored series fits none).
std::optional<SeriesPrediction> RecognisedTransit(const SeriesInput& input);
