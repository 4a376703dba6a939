#pragma once
// Heliocentric positions of Mercury and the Earth.
//
// Both come from the full VSOP87 series (Bretagnon & Francou 1988, A&A 202, 309) as libnova
// 0.16 holds them: version VSOP87B, heliocentric spherical coordinates in the dynamical ecliptic
// and equinox of J2000 (not VSOP87D, as libnova's documentation suggests). Its Mercury tables
// hold 7123 terms (L 3149, B 1603, R 2371), as many as the published file's series compared,
// and reproduce the check values of the file vsop87.chk to the 1e-10 rad they are printed with. Its authors give the full series' precision against the
// integration DE200 it was fitted to as better than 1" over 4000 years around J2000, and far
// better within a few centuries of it.
//
// libnova adds a correction meant for VSOP87D "to the FK5 system" (-0.09033" in longitude and
// a term of 0.03916") after the series; it is taken off again here, so the raw series is used.
//
// The vectors are turned to ICRS axes with the rotation VSOP87's authors give from their J2000
// ecliptic to the FK5 equator (file vsop87.doc), then FK5 to ICRS (eraFk5hip). Mercury and the
// Earth share that rotation, so an error in it moves the Sun and Mercury together and leaves
// their separation alone; it matters only when the Earth comes from eraEpv00 instead.
//
// Measured against the Swiss Ephemeris (DE431) for every transit from 1707 to 2190, Mercury's
// apparent offset from the Sun's centre is within 0.02" from 1900 to 2060, within 0.06" up to
// 2200 and within 0.15" in the 18th century (VSOP87's Earth there). With the Earth from
// eraEpv00 instead: 0.02-0.04" after 1800, up to 0.11" before; VSOP87 for both is the default.
//
// libnova keeps a one-entry cache per planet in static variables: not for use from several
// threads at once.
#include "predict/vector3.h"

namespace predict {

// Where the Earth's heliocentric position comes from.
enum class EarthEphemeris {
    Vsop87,   // VSOP87B, as for Mercury (used for the predictions)
    Epv00,    // ERFA's eraEpv00 (a fit to DE405), for comparing the two
};

// Mercury's heliocentric position at TT (Julian date), AU, ICRS axes.
Vector3 MercuryHeliocentricAu(double jdTt);

// The Earth's heliocentric position at TT, AU, ICRS axes.
Vector3 EarthHeliocentricAu(double jdTt, EarthEphemeris source = EarthEphemeris::Vsop87);

// Heliocentric ecliptic longitude of Mercury minus that of the Earth (VSOP87, J2000 ecliptic),
// radians in (-pi, pi]: zero at inferior conjunction in longitude.
double MercuryMinusEarthLongitudeRadians(double jdTt);

// The raw VSOP87B spherical coordinates (radians, radians, AU), without libnova's correction:
// for checking the series against the published check values.
struct Vsop87Spherical {
    double longitudeRadians = 0;
    double latitudeRadians = 0;
    double radiusAu = 0;
};
Vsop87Spherical MercuryVsop87B(double jdTt);
Vsop87Spherical EarthVsop87B(double jdTt);

}  // namespace predict
