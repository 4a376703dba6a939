#pragma once
// Mercury's position relative to the Sun's centre, computed from the marked circles, with the
// 1-sigma uncertainty of every quantity propagated from the circles' own.
//
// Circles are in full-size pixels (app/pixels.h); the results do not depend on the reduction
// factor. Directions are measured with y pointing up, counter-clockwise from the picture's +x
// axis. A quantity that cannot be computed (a Sun radius of 0 or below, a displacement of 0) is
// NaN, which FormatNumber shows as "n/a"; so is its uncertainty.
#include <array>
#include <cstdint>

#include "core/pixels.h"
#include "library/numbertext.h"

// A Sun image squeezed by refraction near the horizon, as its fit measured it: the stretch
// S = I + [[P, Q], [Q, -P]] about the centre (full-size pixels, x right, y down) makes its limb
// round; the circle's Radius is then the long semi-axis. Mercury's position is taken on the
// round Sun: its offset from the centre stretched back, S d / (1 - m) with m = sqrt(P^2 + Q^2).
// Zero for a round Sun (and one placed by keys).
struct SunSqueeze {
    Real P = 0;
    Real Q = 0;
    // 1-sigma covariance of the Sun's (X, Y, Radius, P, Q); in place of the circle's own where
    // the Sun is squeezed.
    std::array<std::array<Real, 5>, 5> Covariance{};

    bool Squeezed() const { return P != 0 || Q != 0; }
    // 1 - short axis / long axis, and its 1-sigma.
    Real Share() const;
    Real ShareSigma() const;
    // Direction of the short axis, degrees counter-clockwise from +x with y up, in [0, 180), and
    // its 1-sigma; NaN for a round Sun.
    Real DirectionDegrees() const;
    Real DirectionSigmaDegrees() const;
};

// The squeeze of the Sun in each slot of the marked circles (slots 1 and 2; the others unused).
using SunSqueezes = std::array<SunSqueeze, 5>;

// Mercury against its Sun, with 1-sigma uncertainties in the same units.
struct MercuryEvaluation {
    Real RhoPrime;          // solar radii
    Real ThetaPrime;        // degrees from the reference direction
    Real XPrime;            // solar radii
    Real YPrime;            // solar radii
    Real RhoPrimeSigma;
    Real ThetaPrimeSigma;   // degrees
    Real XPrimeSigma;
    Real YPrimeSigma;
};

// Single image: one Sun, one Mercury, the reference direction is the entered rotation angle;
// theta' is reduced by one turn at most into [0, 360].
using SingleEvaluation = MercuryEvaluation;

// beta: the entered rotation angle in radians (not negated), taken as exact.
SingleEvaluation EvaluateSingleImage(const PreciseCircle& sun, const PreciseCircle& mercury, Real beta,
                                     const SunSqueeze& squeeze = {});

struct DoubleEvaluation {
    Real Psi;                     // degrees: direction from Sun 1's centre to Sun 2's centre
    Real D;                       // full-size pixels: length of that displacement
    MercuryEvaluation Mercury[2]; // [0] Mercury 1 on Sun 1, [1] Mercury 2 on Sun 2; theta' not reduced
    Real RhoS;                    // arc minutes: the Sun's angular radius
    Real PsiSigma;                // degrees
    Real RhoSSigma;               // arc minutes
};

// marked: slots 1 to 4 are Sun 1, Sun 2, Mercury 1, Mercury 2 (slot 0 unused); timeDifference
// in seconds and declination in radians, both taken as exact. The shift between the Suns is
// taken as the picture shows it; rhoS from the long semi-axes.
DoubleEvaluation EvaluateDoubleExposure(const std::array<PreciseCircle, 5>& marked, int32_t timeDifference,
                                        Real declination, const SunSqueezes& squeezes = {});

// The start radius proposed for a Mercury circle on a Sun of radius sunRadius (displayed
// pixels): Mercury's apparent size relative to the Sun's, nearest integer (halves to even),
// plus 2 so that the circle starts a little larger than the planet.
int32_t PredictedRadius(int32_t sunRadius);
