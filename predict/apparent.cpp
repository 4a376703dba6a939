#include "predict/apparent.h"

#include <cmath>
#include <numbers>

#include <erfa.h>
#include <erfam.h>

#include "predict/timescales.h"

namespace predict {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = Pi / 180;

// Everything about the observer at one instant that both bodies share.
struct ObserverState {
    Matrix3 gcrsToTrueOfDate{};          // eraPnm06a
    Vector3 heliocentricAu{};            // the observer's heliocentric position, ICRS axes
    Vector3 velocityInC{};               // barycentric velocity in units of c (Earth's centre)
    Vector3 sunBarycentricVelocityAuPerDay{};
};

Matrix3 BiasPrecessionNutation(double jdTt)
{
    double matrix[3][3];
    eraPnm06a(jdTt, 0.0, matrix);
    return FromErfa(matrix);
}

double ApparentSiderealTimeRadians(const Instant& instant)
{
    return eraGst06a(instant.jdUt, 0.0, instant.jdTt, 0.0);
}

// The site's geocentric position, AU, ICRS axes (polar motion ignored).
Vector3 SiteGeocentricAu(const Site& site, const Instant& instant, const Matrix3& gcrsToTrue)
{
    double terrestrialMeters[3];
    eraGd2gc(ERFA_WGS84, site.longitudeDegrees * RadiansPerDegree,
             site.latitudeDegrees * RadiansPerDegree, site.heightMeters, terrestrialMeters);
    const double gast = ApparentSiderealTimeRadians(instant);
    const Vector3 trueOfDateMeters{
        terrestrialMeters[0] * std::cos(gast) - terrestrialMeters[1] * std::sin(gast),
        terrestrialMeters[0] * std::sin(gast) + terrestrialMeters[1] * std::cos(gast),
        terrestrialMeters[2]};
    return (1.0 / ERFA_DAU) * (Transposed(gcrsToTrue) * trueOfDateMeters);
}

ObserverState StateOfObserver(const Instant& instant, const std::optional<Site>& site,
                              EarthEphemeris earth)
{
    ObserverState state;
    state.gcrsToTrueOfDate = BiasPrecessionNutation(instant.jdTt);

    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(instant.jdTt, 0.0, heliocentric, barycentric);
    for (int axis = 0; axis < 3; ++axis) {
        state.velocityInC[axis] = barycentric[1][axis] / ERFA_DC;
        state.sunBarycentricVelocityAuPerDay[axis] = barycentric[1][axis] - heliocentric[1][axis];
    }

    state.heliocentricAu = EarthHeliocentricAu(instant.jdTt, earth);
    if (site)
        state.heliocentricAu =
            state.heliocentricAu + SiteGeocentricAu(*site, instant, state.gcrsToTrueOfDate);
    return state;
}

// Light time, aberration and precession-nutation for a body whose heliocentric position at TT
// the function gives.
template <typename HeliocentricPosition>
ApparentPlace ApparentPlaceOf(HeliocentricPosition heliocentricAu, const Instant& instant,
                              const ObserverState& observer)
{
    // The body was at its heliocentric place at t - tau, and the Sun has moved since then by
    // its barycentric velocity times tau.
    double lightTimeDays = 0;
    Vector3 fromObserver{};
    for (int iteration = 0; iteration < 3; ++iteration) {
        fromObserver = heliocentricAu(instant.jdTt - lightTimeDays) - observer.heliocentricAu
                       - lightTimeDays * observer.sunBarycentricVelocityAuPerDay;
        lightTimeDays = Norm(fromObserver) / ERFA_DC;
    }
    const double distanceAu = Norm(fromObserver);

    double natural[3], aberrated[3], velocity[3];
    for (int axis = 0; axis < 3; ++axis) {
        natural[axis] = fromObserver[axis] / distanceAu;
        velocity[axis] = observer.velocityInC[axis];
    }
    const double inverseLorentz = std::sqrt(1 - Dot(observer.velocityInC, observer.velocityInC));
    eraAb(natural, velocity, Norm(observer.heliocentricAu), inverseLorentz, aberrated);

    ApparentPlace place;
    place.direction = observer.gcrsToTrueOfDate * Vector3{aberrated[0], aberrated[1], aberrated[2]};
    place.distanceAu = distanceAu;
    return place;
}

ApparentPlace ApparentSun(const Instant& instant, const ObserverState& observer)
{
    return ApparentPlaceOf([](double) { return Vector3{0, 0, 0}; }, instant, observer);
}

}  // namespace

Instant MakeInstant(double jdUt, double deltaTSeconds)
{
    return {jdUt, JdTtFromJdUt(jdUt, deltaTSeconds)};
}

SunAndMercury ApparentSunAndMercury(const Instant& instant, const std::optional<Site>& site,
                                    EarthEphemeris earth)
{
    const ObserverState observer = StateOfObserver(instant, site, earth);
    SunAndMercury places;
    places.sun = ApparentSun(instant, observer);
    places.mercury = ApparentPlaceOf(MercuryHeliocentricAu, instant, observer);
    return places;
}

double RightAscensionRadians(const Vector3& direction)
{
    double rightAscension = 0, declination = 0;
    double p[3] = {direction[0], direction[1], direction[2]};
    eraC2s(p, &rightAscension, &declination);
    return eraAnp(rightAscension);
}

double DeclinationDegrees(const Vector3& direction)
{
    double rightAscension = 0, declination = 0;
    double p[3] = {direction[0], direction[1], direction[2]};
    eraC2s(p, &rightAscension, &declination);
    return declination / RadiansPerDegree;
}

double SunApparentDeclinationDegrees(double jdUt, double deltaTSeconds)
{
    const Instant instant = MakeInstant(jdUt, deltaTSeconds);
    const ObserverState observer = StateOfObserver(instant, std::nullopt, EarthEphemeris::Vsop87);
    return DeclinationDegrees(ApparentSun(instant, observer).direction);
}

double SunApparentDeclinationDegrees(double jdUt)
{
    return SunApparentDeclinationDegrees(jdUt, DeltaTSeconds(jdUt));
}

double SunAltitudeDegrees(const Instant& instant, const Site& site)
{
    const ObserverState observer = StateOfObserver(instant, site, EarthEphemeris::Vsop87);
    const Vector3 sun = ApparentSun(instant, observer).direction;
    const double hourAngle = ApparentSiderealTimeRadians(instant)
                             + site.longitudeDegrees * RadiansPerDegree
                             - RightAscensionRadians(sun);
    const double declination = DeclinationDegrees(sun) * RadiansPerDegree;
    const double latitude = site.latitudeDegrees * RadiansPerDegree;
    const double sinAltitude = std::sin(latitude) * std::sin(declination)
                               + std::cos(latitude) * std::cos(declination) * std::cos(hourAngle);
    return std::asin(sinAltitude) / RadiansPerDegree;
}

}  // namespace predict
