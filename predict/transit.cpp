#include "predict/transit.h"

#include <cmath>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "predict/rootfinding.h"
#include "predict/vsop87.h"

namespace predict {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double SynodicPeriodDays = 115.88;
constexpr double MeanSynodicRadiansPerDay = 2 * Pi / SynodicPeriodDays;

// A transit lasts under 8 hours, and least separation falls within an hour of the conjunction
// in longitude: these windows (days) hold every contact with room to spare.
constexpr double GreatestSearchHalfWidthDays = 0.5;
constexpr double ContactSearchHalfWidthDays = 0.6;

constexpr double MinimumToleranceDays = 1e-7;    // 0.009 s
constexpr double ContactToleranceDays = 1e-8;    // 0.001 s

// Newton's iteration on Mercury's heliocentric longitude minus the Earth's; that difference
// grows steadily (Mercury's motion is always the faster), so a start within a few weeks
// converges to the one conjunction there.
double RefineConjunction(double jdTt)
{
    constexpr double StepDays = 0.01;
    for (int iteration = 0; iteration < 30; ++iteration) {
        const double longitudeDifference = MercuryMinusEarthLongitudeRadians(jdTt);
        const double ratePerDay =
            eraAnpm(MercuryMinusEarthLongitudeRadians(jdTt + StepDays) - longitudeDifference)
            / StepDays;
        const double correctionDays = -longitudeDifference / ratePerDay;
        jdTt += correctionDays;
        if (std::fabs(correctionDays) < 1e-8)
            break;
    }
    return jdTt;
}

double JdUtFromJdTt(double jdTt, const PredictionSettings& settings)
{
    return jdTt - settings.DeltaTAt(jdTt) / SecondsPerDay;
}

ContactPrediction ContactAt(double jdUt, const PredictionSettings& settings)
{
    ContactPrediction contact;
    contact.jdUt = jdUt;
    contact.positionAngleDegrees = MercuryOffsetFromSun(jdUt, settings).positionAngleDegrees;
    if (settings.site)
        contact.sunAltitudeDegrees =
            SunAltitudeDegrees(MakeInstant(jdUt, settings.DeltaTAt(jdUt)), *settings.site);
    return contact;
}

// The contact where separation - limbDistance(offset) changes sign between the two instants
// (days from the reference), or none when it does not.
std::optional<ContactPrediction> ContactBetween(double referenceJdUt, double fromDays,
                                                double toDays, bool outer,
                                                const PredictionSettings& settings)
{
    const auto distanceFromLimb = [&](double days) {
        const MercuryOffset offset = MercuryOffsetFromSun(referenceJdUt + days, settings);
        const double limbDistance = outer ? offset.sunSemidiameterArcsec + offset.mercuryRadiusArcsec
                                          : offset.sunSemidiameterArcsec - offset.mercuryRadiusArcsec;
        return offset.separationArcsec - limbDistance;
    };
    if ((distanceFromLimb(fromDays) > 0) == (distanceFromLimb(toDays) > 0))
        return std::nullopt;
    const double days = FindRoot(distanceFromLimb, fromDays, toDays, ContactToleranceDays);
    return ContactAt(referenceJdUt + days, settings);
}

// Every circumstance of the passage around a conjunction, whether or not Mercury touches the
// Sun's disc.
TransitPrediction PassageCircumstances(double conjunctionJdTt, const PredictionSettings& settings)
{
    const double referenceJdUt = JdUtFromJdTt(conjunctionJdTt, settings);
    const auto separation = [&](double days) {
        return MercuryOffsetFromSun(referenceJdUt + days, settings).separationArcsec;
    };
    const Minimum least = FindMinimum(separation, -GreatestSearchHalfWidthDays,
                                      GreatestSearchHalfWidthDays, MinimumToleranceDays);

    TransitPrediction prediction;
    prediction.greatestJdUt = referenceJdUt + least.x;
    const MercuryOffset atGreatest = MercuryOffsetFromSun(prediction.greatestJdUt, settings);
    prediction.leastSeparationArcsec = atGreatest.separationArcsec;
    prediction.greatestPositionAngleDegrees = atGreatest.positionAngleDegrees;
    prediction.sunSemidiameterArcsec = atGreatest.sunSemidiameterArcsec;
    prediction.mercuryRadiusArcsec = atGreatest.mercuryRadiusArcsec;
    prediction.deltaTSeconds = settings.DeltaTAt(prediction.greatestJdUt);
    if (settings.site)
        prediction.greatestSunAltitudeDegrees = SunAltitudeDegrees(
            MakeInstant(prediction.greatestJdUt, prediction.deltaTSeconds), *settings.site);

    const double before = least.x - ContactSearchHalfWidthDays;
    const double after = least.x + ContactSearchHalfWidthDays;
    prediction.contacts[ContactI] = ContactBetween(referenceJdUt, before, least.x, true, settings);
    prediction.contacts[ContactII] = ContactBetween(referenceJdUt, before, least.x, false, settings);
    prediction.contacts[ContactIII] = ContactBetween(referenceJdUt, least.x, after, false, settings);
    prediction.contacts[ContactIV] = ContactBetween(referenceJdUt, least.x, after, true, settings);
    return prediction;
}

// At conjunction Mercury is already within a few per cent of its least separation (the path is
// inclined by under 10 degrees to the line of the conjunction); twice the limb distance leaves
// out only passages that cannot touch the disc, with one evaluation.
bool MayTouchDisc(double conjunctionJdTt, const PredictionSettings& settings)
{
    const MercuryOffset offset =
        MercuryOffsetFromSun(JdUtFromJdTt(conjunctionJdTt, settings), settings);
    return offset.separationArcsec < 2 * (offset.sunSemidiameterArcsec + offset.mercuryRadiusArcsec);
}

PredictionSettings Geocentric(const PredictionSettings& settings)
{
    PredictionSettings geocentric = settings;
    geocentric.site.reset();
    return geocentric;
}

bool UnderWayOn(const TransitPrediction& transit, double midnightJdUt)
{
    const double start = transit.contacts[ContactI] ? transit.contacts[ContactI]->jdUt
                                                    : transit.greatestJdUt;
    const double end = transit.contacts[ContactIV] ? transit.contacts[ContactIV]->jdUt
                                                   : transit.greatestJdUt;
    return start < midnightJdUt + 1 && end >= midnightJdUt;
}

}  // namespace

double NextInferiorConjunctionJdTt(double jdTt)
{
    const double longitudeDifference = MercuryMinusEarthLongitudeRadians(jdTt);
    const double radiansAhead =
        longitudeDifference < 0 ? -longitudeDifference : 2 * Pi - longitudeDifference;
    double conjunction = RefineConjunction(jdTt + radiansAhead / MeanSynodicRadiansPerDay);
    if (conjunction <= jdTt)
        conjunction = RefineConjunction(conjunction + SynodicPeriodDays);
    return conjunction;
}

double PreviousInferiorConjunctionJdTt(double jdTt)
{
    const double longitudeDifference = MercuryMinusEarthLongitudeRadians(jdTt);
    const double radiansBehind =
        longitudeDifference > 0 ? longitudeDifference : 2 * Pi + longitudeDifference;
    double conjunction = RefineConjunction(jdTt - radiansBehind / MeanSynodicRadiansPerDay);
    if (conjunction >= jdTt)
        conjunction = RefineConjunction(conjunction - SynodicPeriodDays);
    return conjunction;
}

std::optional<TransitPrediction> TransitAtConjunction(double conjunctionJdTt,
                                                      const PredictionSettings& settings)
{
    if (!MayTouchDisc(conjunctionJdTt, settings))
        return std::nullopt;
    TransitPrediction prediction = PassageCircumstances(conjunctionJdTt, settings);
    if (!prediction.contacts[ContactI])
        return std::nullopt;
    return prediction;
}

TransitSearch FindTransitOnDate(const CalendarDate& date, const PredictionSettings& settings)
{
    const PredictionSettings geocentric = Geocentric(settings);
    const double midnightJdUt = JulianDateAtMidnight(date);
    const double midnightJdTt = JdTtFromJdUt(midnightJdUt, settings.DeltaTAt(midnightJdUt));

    TransitSearch search;
    // A transit under way on the date has its conjunction within a day of the date.
    const double candidate = NextInferiorConjunctionJdTt(midnightJdTt - 1);
    if (candidate < midnightJdTt + 2) {
        const std::optional<TransitPrediction> transit = TransitAtConjunction(candidate, geocentric);
        if (transit && UnderWayOn(*transit, midnightJdUt)) {
            search.transit = settings.site ? PassageCircumstances(candidate, settings) : *transit;
            return search;
        }
    }

    for (double conjunction = PreviousInferiorConjunctionJdTt(midnightJdTt + 1); !search.before;
         conjunction = PreviousInferiorConjunctionJdTt(conjunction - 1))
        search.before = TransitAtConjunction(conjunction, geocentric);
    for (double conjunction = NextInferiorConjunctionJdTt(midnightJdTt); !search.after;
         conjunction = NextInferiorConjunctionJdTt(conjunction + 1))
        search.after = TransitAtConjunction(conjunction, geocentric);
    return search;
}

}  // namespace predict
