#pragma once
// Mercury's position relative to the Sun's centre, computed from the marked circles.
//
// Directions are measured with y pointing up, counter-clockwise from the picture's +x axis.
// A quantity that cannot be computed (a Sun radius of 0 or below, a displacement of 0) is NaN,
// which FormatNumber shows as "n/a".
#include <array>
#include <cstdint>

#include "app/pixels.h"
#include "library/numbertext.h"

// Single image: one Sun, one Mercury, the reference direction is the entered rotation angle.
struct SingleEvaluation {
    Real RhoPrime;     // solar radii
    Real ThetaPrime;   // degrees, reduced by one turn at most into [0, 360]
    Real XPrime;       // solar radii
    Real YPrime;       // solar radii
};

// beta: the entered rotation angle in radians (not negated).
SingleEvaluation EvaluateSingleImage(const Circle& sun, const Circle& mercury, Real beta);

// Mercury k measured against Sun k of a double exposure.
struct MercuryEvaluation {
    Real RhoPrime;     // solar radii
    Real ThetaPrime;   // degrees, counted from the displacement direction, not reduced
    Real XPrime;       // solar radii
    Real YPrime;       // solar radii
};

struct DoubleEvaluation {
    Real Psi;                     // degrees: direction from Sun 1's centre to Sun 2's centre
    Real D;                       // displayed pixels: length of that displacement
    MercuryEvaluation Mercury[2]; // [0] Mercury 1 on Sun 1, [1] Mercury 2 on Sun 2
    Real RhoS;                    // arc minutes: the Sun's angular radius
};

// marked: slots 1 to 4 are Sun 1, Sun 2, Mercury 1, Mercury 2 (slot 0 unused).
// sunShiftX, sunShiftY: Sun 2's centre minus Sun 1's (displayed pixels); timeDifference in
// seconds; declination in radians.
DoubleEvaluation EvaluateDoubleExposure(const std::array<Circle, 5>& marked, int32_t sunShiftX, int32_t sunShiftY,
                                        int32_t timeDifference, Real declination);

// The start radius proposed for a Mercury circle on a Sun of radius sunRadius (displayed
// pixels): Mercury's apparent size relative to the Sun's, nearest integer (halves to even),
// plus 2 so that the circle starts a little larger than the planet.
int32_t PredictedRadius(int32_t sunRadius);
