#pragma once
// Mercury's apparent place relative to the Sun's centre at one instant: the predicted path that
// a measured series is compared with.
//
// Conventions: the Sun's radius is 959.63" at 1 AU (Auwers' value, used by the Astronomical
// Almanac and NASA's transit predictions), Mercury's radius 2439.7 km (IAU WGCCRE); the
// apparent semidiameters follow from the light-time distances, the AU from ERFA (IAU 2012).
// Positions are apparent (light time, aberration, precession-nutation; see apparent.h).
#include <optional>

#include "predict/apparent.h"

namespace predict {

struct TransitConventions {
    double solarRadiusArcsecAt1Au = 959.63;
    double mercuryRadiusKm = 2439.7;
};

// What every prediction needs besides the instant.
struct PredictionSettings {
    TransitConventions conventions;
    std::optional<Site> site;                  // none: from the Earth's centre
    std::optional<double> deltaTSeconds;       // none: the Espenak & Meeus model
    EarthEphemeris earth = EarthEphemeris::Vsop87;

    double DeltaTAt(double jdUt) const;
};

// Mercury's centre as seen from the Sun's centre. Separation is the angle between the two
// centres; the position angle is counted from the north point of the Sun's disc (true equator
// of date) through east, degrees in [0, 360). (west, north) are the same offset in the polar
// form: north = separation cos(PA), west = -separation sin(PA), arc seconds.
struct MercuryOffset {
    double westArcsec = 0;
    double northArcsec = 0;
    double separationArcsec = 0;
    double positionAngleDegrees = 0;
    double sunSemidiameterArcsec = 0;   // apparent, at this instant
    double mercuryRadiusArcsec = 0;     // apparent, at this instant
};

// The offset at a UT instant (UT1 Julian date), geocentric or for settings.site.
MercuryOffset MercuryOffsetFromSun(double jdUt, const PredictionSettings& settings = {});

// The offset from apparent places already computed.
MercuryOffset MercuryOffsetFrom(const SunAndMercury& places, const TransitConventions& conventions);

}  // namespace predict
