#include "predict/offset.h"

#include <cmath>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "predict/timescales.h"

namespace predict {

namespace {

constexpr double ArcsecPerRadian = 180 * 3600 / std::numbers::pi;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

}  // namespace

double PredictionSettings::DeltaTAt(double jdUt) const
{
    return deltaTSeconds ? *deltaTSeconds : DeltaTSeconds(jdUt);
}

MercuryOffset MercuryOffsetFrom(const SunAndMercury& places, const TransitConventions& conventions)
{
    double sun[3] = {places.sun.direction[0], places.sun.direction[1], places.sun.direction[2]};
    double mercury[3] = {places.mercury.direction[0], places.mercury.direction[1],
                         places.mercury.direction[2]};
    MercuryOffset offset;
    offset.separationArcsec = eraSepp(sun, mercury) * ArcsecPerRadian;
    offset.positionAngleDegrees = eraAnp(eraPap(sun, mercury)) * DegreesPerRadian;
    if (offset.positionAngleDegrees >= 360)
        offset.positionAngleDegrees -= 360;
    const double positionAngle = offset.positionAngleDegrees / DegreesPerRadian;
    offset.northArcsec = offset.separationArcsec * std::cos(positionAngle);
    offset.westArcsec = -offset.separationArcsec * std::sin(positionAngle);
    offset.sunSemidiameterArcsec = conventions.solarRadiusArcsecAt1Au / places.sun.distanceAu;
    const double mercuryDistanceKm = places.mercury.distanceAu * ERFA_DAU / 1000;
    offset.mercuryRadiusArcsec =
        std::asin(conventions.mercuryRadiusKm / mercuryDistanceKm) * ArcsecPerRadian;
    return offset;
}

MercuryOffset MercuryOffsetFromSun(double jdUt, const PredictionSettings& settings)
{
    const Instant instant = MakeInstant(jdUt, settings.DeltaTAt(jdUt));
    return MercuryOffsetFrom(ApparentSunAndMercury(instant, settings.site, settings.earth),
                             settings.conventions);
}

}  // namespace predict
