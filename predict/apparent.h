#pragma once
// Apparent places of the Sun and Mercury, geocentric or for a place on the Earth.
//
// The steps, each after the IAU 2006/2000A conventions as ERFA implements them:
//  1. Heliocentric positions of Mercury and the Earth at TT from VSOP87 (vsop87.h), ICRS axes.
//  2. Light time: Mercury is taken where it was at t - tau, tau iterated from its distance to the
//     observer; the Sun likewise at its own tau. The Sun's motion about the barycentre during tau
//     (from eraEpv00, about 3 km for the Sun-Mercury difference, 0.01") is included.
//  3. Annual aberration (eraAb) with the Earth's barycentric velocity from eraEpv00.
//  4. Bias-precession-nutation to the true equator and equinox of date (eraPnm06a).
// For a place, the observer's geocentric position comes from its WGS84 coordinates (eraGd2gc)
// turned with Greenwich apparent sidereal time (eraGst06a); polar motion (under 0.5", that is
// under 15 m on the ground) is ignored. Diurnal aberration (up to 0.32" at the equator) is
// neglected: it moves the Sun and Mercury alike and changes their separation by under 0.002".
// The Sun's light deflection is neglected too: Mercury stands between the Sun and the observer,
// where it is far below 0.001".
//
// Against the Swiss Ephemeris (DE431, its own full reduction) Mercury's offset from the Sun
// differs by under 0.005" during the transits of 1957-1973, which bounds the error of these
// steps; the parallax of a site agrees to 0.001". The error left is VSOP87's own (vsop87.h):
// 0.02" from 1900 to 2060, at most 0.15" over 1700-2200.
#include <optional>

#include "predict/vector3.h"
#include "predict/vsop87.h"

namespace predict {

// A place on the Earth: WGS84 geodetic latitude (degrees, north positive), longitude (degrees,
// east positive) and height above the ellipsoid (metres).
struct Site {
    double latitudeDegrees = 0;
    double longitudeDegrees = 0;
    double heightMeters = 0;
};

// One instant in the two time scales the computation needs.
struct Instant {
    double jdUt = 0;   // UT1, for the Earth's rotation
    double jdTt = 0;   // TT, for the ephemeris
};
Instant MakeInstant(double jdUt, double deltaTSeconds);

// An apparent place: the direction in the true equator and equinox of date, and the light-time
// distance from the observer.
struct ApparentPlace {
    Vector3 direction{};   // unit vector
    double distanceAu = 0;
};

struct SunAndMercury {
    ApparentPlace sun;
    ApparentPlace mercury;
};

// Apparent places of the Sun and Mercury at an instant, from the Earth's centre or from a site.
SunAndMercury ApparentSunAndMercury(const Instant& instant, const std::optional<Site>& site,
                                    EarthEphemeris earth = EarthEphemeris::Vsop87);

// Right ascension (radians, [0, 2 pi)) and declination (degrees) of an apparent direction.
double RightAscensionRadians(const Vector3& direction);
double DeclinationDegrees(const Vector3& direction);

// The Sun's apparent geocentric declination (true equator and equinox of date), degrees, at a
// UT instant; Delta T from the model of timescales.h unless given.
double SunApparentDeclinationDegrees(double jdUt);
double SunApparentDeclinationDegrees(double jdUt, double deltaTSeconds);

// Geometric altitude (no refraction) of the centre of the Sun's apparent topocentric disc above
// the site's horizon (the plane normal to the ellipsoid), degrees. Near the horizon standard
// refraction would lift the Sun by about 0.57 degrees.
double SunAltitudeDegrees(const Instant& instant, const Site& site);

}  // namespace predict
