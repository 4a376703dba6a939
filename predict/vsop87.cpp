#include "predict/vsop87.h"

#include <cmath>
#include <numbers>

#include <erfa.h>
#include <erfam.h>
#include <libnova/earth.h>
#include <libnova/mercury.h>

namespace predict {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = Pi / 180;
constexpr double DegreesPerArcsec = 1.0 / 3600;

// Undoes libnova's ln_vsop87_to_fk5 (Meeus, Astronomical Algorithms, eq. 32.3), which it adds
// to every heliocentric position: dL = -0.09033" + 0.03916" (cos L' + sin L') tan B,
// dB = 0.03916" (cos L' - sin L'), L' = L - 1.397 T - 0.00031 T^2 (degrees, T in Julian
// centuries). The terms depend on L and B so weakly that evaluating them at the corrected
// position leaves an error below 1e-9".
Vsop87Spherical WithoutFk5Correction(const ln_helio_posn& position, double jdTt)
{
    const double centuries = (jdTt - ERFA_DJ00) / 36525;
    const double shiftedLongitude =
        (position.L - 1.397 * centuries - 0.00031 * centuries * centuries) * RadiansPerDegree;
    const double latitude = position.B * RadiansPerDegree;
    const double longitudeCorrectionDegrees =
        -0.09033 * DegreesPerArcsec
        + 0.03916 * DegreesPerArcsec * (std::cos(shiftedLongitude) + std::sin(shiftedLongitude))
              * std::tan(latitude);
    const double latitudeCorrectionDegrees =
        0.03916 * DegreesPerArcsec * (std::cos(shiftedLongitude) - std::sin(shiftedLongitude));
    Vsop87Spherical raw;
    raw.longitudeRadians = (position.L - longitudeCorrectionDegrees) * RadiansPerDegree;
    raw.latitudeRadians = (position.B - latitudeCorrectionDegrees) * RadiansPerDegree;
    raw.radiusAu = position.R;
    return raw;
}

Vector3 Rectangular(const Vsop87Spherical& spherical)
{
    const double cosLatitude = std::cos(spherical.latitudeRadians);
    return {spherical.radiusAu * cosLatitude * std::cos(spherical.longitudeRadians),
            spherical.radiusAu * cosLatitude * std::sin(spherical.longitudeRadians),
            spherical.radiusAu * std::sin(spherical.latitudeRadians)};
}

// The rotation from the VSOP87 ecliptic of J2000 to ICRS axes: first to the FK5 equator with
// the matrix VSOP87's authors give in their file vsop87.doc (the DE200 dynamical frame, with
// its 0.09" equinox offset from FK5), then FK5 to ICRS with eraFk5hip (about 0.02"). Used for
// Mercury alone, the common rotation would not matter; with the Earth from eraEpv00 (ICRS) the
// two must agree, and an error of 0.1" there moves Mercury against the Sun by up to 0.08".
Vector3 EclipticJ2000ToIcrs(const Vector3& ecliptic)
{
    static const Matrix3 rotation = [] {
        const Matrix3 vsop87ToFk5{Vector3{1.000000000000, 0.000000440360, -0.000000190919},
                                  Vector3{-0.000000479966, 0.917482137087, -0.397776982902},
                                  Vector3{0.000000000000, 0.397776982902, 0.917482137087}};
        double fk5ToIcrs[3][3], spin[3];
        eraFk5hip(fk5ToIcrs, spin);
        const Matrix3 fk5 = FromErfa(fk5ToIcrs);
        Matrix3 product{};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                product[row][column] = fk5[row][0] * vsop87ToFk5[0][column]
                                       + fk5[row][1] * vsop87ToFk5[1][column]
                                       + fk5[row][2] * vsop87ToFk5[2][column];
        return product;
    }();
    return rotation * ecliptic;
}

}  // namespace

Vsop87Spherical MercuryVsop87B(double jdTt)
{
    ln_helio_posn position{};
    ln_get_mercury_helio_coords(jdTt, &position);
    return WithoutFk5Correction(position, jdTt);
}

Vsop87Spherical EarthVsop87B(double jdTt)
{
    ln_helio_posn position{};
    ln_get_earth_helio_coords(jdTt, &position);
    return WithoutFk5Correction(position, jdTt);
}

Vector3 MercuryHeliocentricAu(double jdTt)
{
    return EclipticJ2000ToIcrs(Rectangular(MercuryVsop87B(jdTt)));
}

Vector3 EarthHeliocentricAu(double jdTt, EarthEphemeris source)
{
    if (source == EarthEphemeris::Epv00) {
        double heliocentric[2][3], barycentric[2][3];
        eraEpv00(jdTt, 0.0, heliocentric, barycentric);
        return {heliocentric[0][0], heliocentric[0][1], heliocentric[0][2]};
    }
    return EclipticJ2000ToIcrs(Rectangular(EarthVsop87B(jdTt)));
}

double MercuryMinusEarthLongitudeRadians(double jdTt)
{
    return eraAnpm(MercuryVsop87B(jdTt).longitudeRadians - EarthVsop87B(jdTt).longitudeRadians);
}

}  // namespace predict
