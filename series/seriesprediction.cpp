#include "series/seriesprediction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "predict/transit.h"
#include "predict/vsop87.h"

using namespace predict;

namespace {

constexpr double SecondsOfDay = predict::SecondsPerDay;

// ---------------------------------------------------------------- the series' day

std::vector<double> TimesOf(const SeriesInput& input)
{
    std::vector<int> timesOfDay;
    for (const SeriesPoint& p : input.points)
        timesOfDay.push_back(p.timeOfDay);
    return ContinuousTimes(timesOfDay);
}

// Midnight (UT1 Julian date) of the day on which the series' times fall within [first, last]
// (Julian dates) with margin seconds to spare: the day of the first instant or of the last.
std::optional<double> SeriesMidnight(const std::vector<double>& times, double firstJd, double lastJd, double margin)
{
    if (times.empty())
        return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(times.begin(), times.end());
    for (double jd : {firstJd, lastJd}) {
        const double midnight = JulianDateAtMidnight(CalendarInstantOf(jd).date);
        const double from = (firstJd - midnight) * SecondsOfDay - margin;
        const double to = (lastJd - midnight) * SecondsOfDay + margin;
        if (*earliest >= from && *latest <= to)
            return midnight;
    }
    return std::nullopt;
}

// Contacts I and IV, or greatest transit where Mercury misses the disc from the place.
std::pair<double, double> TransitInterval(const TransitPrediction& transit)
{
    const double first = transit.contacts[ContactI] ? transit.contacts[ContactI]->jdUt : transit.greatestJdUt;
    const double last = transit.contacts[ContactIV] ? transit.contacts[ContactIV]->jdUt : transit.greatestJdUt;
    return {first, last};
}

// ---------------------------------------------------------------- the predicted path

// The path is smooth over a day: a polynomial of this degree, fitted to the ephemeris at this
// many Chebyshev nodes, stays within 0.0001" of it over a transit and its margins.
constexpr int PathDegree = 8;
constexpr int PathNodes = 24;
constexpr double PathMarginSeconds = 1800;

// Mercury's place relative to the Sun's centre in the Sun's radius at that instant, from
// `from` to `to` (seconds of the day beginning at midnight).
PathPolynomial PredictedPath(const PredictionSettings& settings, double midnight, double from, double to)
{
    PathPolynomial path;
    path.centreTime = (from + to) / 2;
    path.halfSpan = std::max((to - from) / 2, 1.0);
    Eigen::MatrixXd powers(PathNodes, PathDegree + 1);
    Eigen::MatrixXd places(PathNodes, 2);
    for (int i = 0; i < PathNodes; ++i) {
        const double u = std::cos(std::numbers::pi * (i + 0.5) / PathNodes);
        const double seconds = path.centreTime + u * path.halfSpan;
        const MercuryOffset offset = MercuryOffsetFromSun(midnight + seconds / SecondsOfDay, settings);
        places(i, 0) = offset.westArcsec / offset.sunSemidiameterArcsec;
        places(i, 1) = offset.northArcsec / offset.sunSemidiameterArcsec;
        for (int j = 0; j <= PathDegree; ++j)
            powers(i, j) = std::pow(u, j);
    }
    const Eigen::MatrixXd coefficients = powers.colPivHouseholderQr().solve(places);
    for (int j = 0; j <= PathDegree; ++j)
        path.coefficients.emplace_back(coefficients(j, 0), coefficients(j, 1));
    return path;
}

PredictionSettings SettingsFor(const std::optional<ObserverPlace>& place)
{
    PredictionSettings settings;
    if (place)
        settings.site = Site{place->latitudeDegrees, place->longitudeDegrees, place->heightMeters};
    return settings;
}

std::string ClockOf(double jdUt)
{
    return ClockTimeText(CalendarInstantOf(jdUt).secondsOfDay);
}

SeriesPrediction PredictionOf(const TransitPrediction& transit, const PredictionSettings& settings,
                              const std::optional<ObserverPlace>& place, double midnight,
                              const std::vector<double>& times)
{
    const auto secondsOf = [midnight](double jdUt) { return (jdUt - midnight) * SecondsOfDay; };
    SeriesPrediction p;
    p.date = DateText(CalendarInstantOf(transit.greatestJdUt).date);
    p.place = place;
    for (int c = ContactI; c <= ContactIV; ++c)
        if (const auto& contact = transit.contacts[c]) {
            p.contacts[c] = secondsOf(contact->jdUt);
            p.contactPositionAngles[c] = contact->positionAngleDegrees;
        }
    p.greatestTransit = secondsOf(transit.greatestJdUt);
    p.leastSeparationArcsec = transit.leastSeparationArcsec;
    p.semidiameterArcsec = transit.sunSemidiameterArcsec;
    p.mercuryRadiusArcsec = transit.mercuryRadiusArcsec;
    p.deltaTSeconds = transit.deltaTSeconds;
    const auto [first, last] = TransitInterval(transit);
    const auto [earliest, latest] = std::minmax_element(times.begin(), times.end());
    const double from = std::min(secondsOf(first), *earliest) - PathMarginSeconds;
    const double to = std::max(secondsOf(last), *latest) + PathMarginSeconds;
    p.path = PredictedPath(settings, midnight, from, to);
    return p;
}

// ---------------------------------------------------------------- transits in outline

// Mercury's synodic period (days) and its ascending node on the ecliptic of J2000 (degrees,
// and degrees per Julian century from J2000; E. M. Standish, "Keplerian Elements for
// Approximate Positions of the Major Planets", JPL).
constexpr double SynodicPeriodDays = 115.8775;
constexpr double NodeDegrees = 48.33077;
constexpr double NodeDegreesPerCentury = -0.12534;
constexpr double J2000 = 2451545.0;
// A transit needs the Earth within 5 degrees of Mercury's line of nodes at conjunction (4.9 at
// most over 1700-2200); a conjunction lies within 11 days of its mean date. The screens leave
// room to spare.
constexpr double NodeReachAtConjunctionDegrees = 7;
constexpr double NodeReachAtMeanDateDegrees = 18;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

// Angle of the Earth's heliocentric longitude from Mercury's line of nodes, degrees in (-90, 90].
double FromNodeLine(double jdTt)
{
    const double longitude = EarthVsop87B(jdTt).longitudeRadians * DegreesPerRadian;
    const double node = NodeDegrees + NodeDegreesPerCentury * (jdTt - J2000) / 36525;
    double angle = std::fmod(longitude - node, 180.0);
    if (angle <= -90)
        angle += 180;
    else if (angle > 90)
        angle -= 180;
    return angle;
}

// The passage at an inferior conjunction in outline, where Mercury touches the Sun's disc.
std::optional<TransitOutline> OutlineAt(double conjunctionJdTt)
{
    const PredictionSettings geocentric;
    const double jdUt = conjunctionJdTt - DeltaTSeconds(conjunctionJdTt) / SecondsOfDay;
    const MercuryOffset at = MercuryOffsetFromSun(jdUt, geocentric);
    const double touching = at.sunSemidiameterArcsec + at.mercuryRadiusArcsec;
    if (at.separationArcsec > 2 * touching)
        return std::nullopt;
    constexpr double HalfStepDays = 0.05;
    const MercuryOffset before = MercuryOffsetFromSun(jdUt - HalfStepDays, geocentric);
    const MercuryOffset after = MercuryOffsetFromSun(jdUt + HalfStepDays, geocentric);
    const Eigen::Vector2d place(at.westArcsec, at.northArcsec);
    const Eigen::Vector2d motion =
        Eigen::Vector2d(after.westArcsec - before.westArcsec, after.northArcsec - before.northArcsec) / (2 * HalfStepDays);
    const double fromConjunctionDays = -place.dot(motion) / motion.squaredNorm();
    TransitOutline outline;
    outline.greatestJdUt = jdUt + fromConjunctionDays;
    outline.greatestArcsec = place + motion * fromConjunctionDays;
    outline.motionArcsecPerDay = motion;
    outline.leastSeparationArcsec = outline.greatestArcsec.norm();
    outline.semidiameterArcsec = at.sunSemidiameterArcsec;
    outline.mercuryRadiusArcsec = at.mercuryRadiusArcsec;
    // A little beyond the touching distance: the straight outline may miss a grazing transit.
    constexpr double GrazingSlackArcsec = 10;
    if (outline.leastSeparationArcsec > touching + GrazingSlackArcsec)
        return std::nullopt;
    const double reach = std::max(touching, outline.leastSeparationArcsec);
    const double halfDays = std::sqrt(reach * reach - outline.leastSeparationArcsec * outline.leastSeparationArcsec)
                            / motion.norm();
    outline.firstContactJdUt = outline.greatestJdUt - halfDays;
    outline.lastContactJdUt = outline.greatestJdUt + halfDays;
    return outline;
}

std::vector<TransitOutline> ComputeTransitOutlines()
{
    // The conjunctions step by the mean synodic period from one found exactly; only those near
    // Mercury's line of nodes are found exactly and looked at.
    const double anchor = NextInferiorConjunctionJdTt(J2000);
    const double start = JulianDateAtMidnight(FirstPredictedDate);
    const double end = JulianDateAtMidnight(LastPredictedDate) + 1;
    std::vector<TransitOutline> outlines;
    const int firstStep = int(std::floor((start - anchor) / SynodicPeriodDays)) - 1;
    const int lastStep = int(std::ceil((end - anchor) / SynodicPeriodDays)) + 1;
    for (int step = firstStep; step <= lastStep; ++step) {
        const double meanDate = anchor + step * SynodicPeriodDays;
        if (std::abs(FromNodeLine(meanDate)) > NodeReachAtMeanDateDegrees)
            continue;
        const double conjunction = NextInferiorConjunctionJdTt(meanDate - SynodicPeriodDays / 4);
        if (std::abs(FromNodeLine(conjunction)) > NodeReachAtConjunctionDegrees)
            continue;
        const std::optional<TransitOutline> outline = OutlineAt(conjunction);
        if (outline && outline->greatestJdUt >= start && outline->greatestJdUt < end)
            outlines.push_back(*outline);
    }
    return outlines;
}

// ---------------------------------------------------------------- recognising a series' transit

double MeanSunRadiusArcsec(const SeriesInput& input)
{
    double sum = 0;
    int count = 0;
    for (double rhoS : input.sunRadiiArcmin)
        if (std::isfinite(rhoS) && rhoS > 0) {
            sum += rhoS * 60;
            ++count;
        }
    return count > 0 ? sum / count : NotANumber;
}

double MedianOf(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The series' day when the series fits the outline, else nothing.
std::optional<double> FittingDay(const TransitOutline& outline, const SeriesInput& input, const std::vector<double>& times,
                                 double sunRadiusArcsec)
{
    // The outline's contacts may be off by a minute or two.
    constexpr double OutlineSlackSeconds = 180;
    const std::optional<double> midnight = SeriesMidnight(times, outline.firstContactJdUt, outline.lastContactJdUt,
                                                          PredictionTimeMargin + OutlineSlackSeconds);
    if (!midnight)
        return std::nullopt;
    if (std::isfinite(sunRadiusArcsec)
        && std::abs(sunRadiusArcsec / outline.semidiameterArcsec - 1) > PredictionSunRadiusShare)
        return std::nullopt;
    std::vector<double> distances;
    for (size_t i = 0; i < times.size(); ++i) {
        const Eigen::Vector2d predicted = outline.PlaceRadiiAt(*midnight + times[i] / SecondsOfDay);
        distances.push_back((Eigen::Vector2d(input.points[i].x, input.points[i].y) - predicted).norm());
    }
    if (MedianOf(distances) > RecognitionDistanceRadii)
        return std::nullopt;
    return midnight;
}

} // namespace

std::optional<CalendarDate> ParseDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const CalendarDate date{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
    if (!IsValidDate(date))
        return std::nullopt;
    return date;
}

SeriesPrediction PredictionForSeries(const SeriesInput& input, const CalendarDate& date,
                                     const std::optional<ObserverPlace>& place)
{
    const PredictionSettings settings = SettingsFor(place);
    const TransitSearch search = FindTransitOnDate(date, settings);
    if (!search.transit) {
        const auto dateOf = [](const std::optional<TransitPrediction>& t) {
            return t ? DateText(CalendarInstantOf(t->greatestJdUt).date) : std::string("?");
        };
        throw SeriesError(SeriesErrorKind::NoTransitOnDate, 0, DateText(date), 0,
                          dateOf(search.before) + "," + dateOf(search.after));
    }
    const TransitPrediction& transit = *search.transit;
    const std::vector<double> times = TimesOf(input);
    if (times.empty())
        throw SeriesError(SeriesErrorKind::TooFewPositions, 0, {}, 0);
    const auto [first, last] = TransitInterval(transit);
    const std::optional<double> midnight = SeriesMidnight(times, first, last, PredictionTimeMargin);
    if (!midnight)
        throw SeriesError(SeriesErrorKind::OutsideTransit, 0, DateText(CalendarInstantOf(transit.greatestJdUt).date), 0,
                          ClockOf(first) + "," + ClockOf(last));
    return PredictionOf(transit, settings, place, *midnight, times);
}

Eigen::Vector2d TransitOutline::PlaceRadiiAt(double jdUt) const
{
    return (greatestArcsec + motionArcsecPerDay * (jdUt - greatestJdUt)) / semidiameterArcsec;
}

const std::vector<TransitOutline>& TransitOutlines()
{
    static const std::vector<TransitOutline> outlines = ComputeTransitOutlines();
    return outlines;
}

std::optional<SeriesPrediction> RecognisedTransit(const SeriesInput& input)
{
    if (input.points.empty())
        return std::nullopt;
    const std::vector<double> times = TimesOf(input);
    const double sunRadiusArcsec = MeanSunRadiusArcsec(input);
    const TransitOutline* fitting = nullptr;
    for (const TransitOutline& outline : TransitOutlines()) {
        if (!FittingDay(outline, input, times, sunRadiusArcsec))
            continue;
        if (fitting)
            return std::nullopt;   // more than one: the series does not tell which
        fitting = &outline;
    }
    if (!fitting)
        return std::nullopt;
    try {
        return PredictionForSeries(input, CalendarInstantOf(fitting->greatestJdUt).date);
    } catch (const SeriesError&) {
        return std::nullopt;   // the exact contacts leave the series outside after all
    }
}
