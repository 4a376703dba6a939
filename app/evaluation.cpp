#include "app/evaluation.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "library/angles.h"

namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;
constexpr Real FullTurn = 2 * Pi;             // radians
constexpr Real NotComputable = std::numeric_limits<Real>::quiet_NaN();

// Mercury's apparent diameter relative to the Sun's, as the start-radius prediction uses it:
// the Sun's radius divided by 15.84, times 1207 / 12000.
constexpr Real SunToMercuryDivisor = 15.84L;
constexpr Real SunToMercuryFactor = 0.1005833333333333333L;
constexpr int32_t PredictedRadiusMargin = 2;  // displayed pixels

Real Degrees(Real radians)
{
    return radians / (Pi / 180);
}

Real Radians(Real degrees)
{
    return degrees * (Pi / 180);
}

// Distance in solar radii; a Sun without a positive radius has no scale to measure in.
Real InSolarRadii(Real distance, int32_t sunRadius)
{
    return sunRadius > 0 ? distance / sunRadius : NotComputable;
}

// Brings a position angle (radians) into [0, 2 pi] by one turn at most, as the results have
// always been reported; 2 pi itself stays.
Real ReducedOnce(Real theta)
{
    if (theta > FullTurn)
        return theta - FullTurn;
    if (theta < 0)
        return theta + FullTurn;
    return theta;
}

// Mercury k against Sun k; psi (degrees) is the reference direction.
MercuryEvaluation EvaluateMercury(const Circle& sun, const Circle& mercury, Real psi)
{
    const Real dx = static_cast<Real>(mercury.X) - sun.X;
    const Real dy = static_cast<Real>(sun.Y) - mercury.Y;
    MercuryEvaluation e;
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(DirectionAngle(dy, dx)) - psi;
    e.XPrime = e.RhoPrime * std::cos(Radians(e.ThetaPrime));
    e.YPrime = e.RhoPrime * std::sin(Radians(e.ThetaPrime));
    return e;
}

// The Sun's drift in arc seconds over the exposures' interval, turned into arc minutes per
// displayed pixel of the displacement, times the mean Sun radius.
Real AngularSunRadius(Real declination, int32_t timeDifference, Real d, int32_t radius1, int32_t radius2)
{
    const Real radiusSum = static_cast<Real>(radius1) + radius2;
    if (d == 0 || radiusSum <= 0)
        return NotComputable;
    return std::cos(declination) * 15 * timeDifference / 60 / d * radiusSum / 2;
}

} // namespace

SingleEvaluation EvaluateSingleImage(const Circle& sun, const Circle& mercury, Real beta)
{
    const Real dx = static_cast<Real>(mercury.X) - sun.X;
    const Real dy = static_cast<Real>(sun.Y) - mercury.Y;
    const Real alpha = DirectionAngle(dy, dx);                 // radians
    const Real theta = ReducedOnce(alpha - beta);              // radians
    SingleEvaluation e;
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(theta);
    e.XPrime = e.RhoPrime * std::cos(theta);
    e.YPrime = e.RhoPrime * std::sin(theta);
    return e;
}

DoubleEvaluation EvaluateDoubleExposure(const std::array<Circle, 5>& marked, int32_t sunShiftX, int32_t sunShiftY,
                                        int32_t timeDifference, Real declination)
{
    const Real shiftX = sunShiftX;
    const Real shiftY = sunShiftY;
    DoubleEvaluation e;
    e.D = std::sqrt(shiftX * shiftX + shiftY * shiftY);
    e.Psi = Degrees(DirectionAngle(-shiftY, shiftX));
    e.Mercury[0] = EvaluateMercury(marked[1], marked[3], e.Psi);
    e.Mercury[1] = EvaluateMercury(marked[2], marked[4], e.Psi);
    e.RhoS = AngularSunRadius(declination, timeDifference, e.D, marked[1].Radius, marked[2].Radius);
    return e;
}

int32_t PredictedRadius(int32_t sunRadius)
{
    const Real mercuryRadius = sunRadius / SunToMercuryDivisor * SunToMercuryFactor;
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(mercuryRadius)) + PredictedRadiusMargin;
}
