#include "core/evaluation.h"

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
Real InSolarRadii(Real distance, Real sunRadius)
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

// Mercury k against Sun k; psi (degrees) is the reference direction. Values only.
MercuryEvaluation EvaluateMercury(const PreciseCircle& sun, const PreciseCircle& mercury, Real psi)
{
    const Real dx = mercury.X - sun.X;
    const Real dy = sun.Y - mercury.Y;
    MercuryEvaluation e{};
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(DirectionAngle(dy, dx)) - psi;
    e.XPrime = e.RhoPrime * std::cos(Radians(e.ThetaPrime));
    e.YPrime = e.RhoPrime * std::sin(Radians(e.ThetaPrime));
    return e;
}

MercuryEvaluation SingleImageValues(const PreciseCircle& sun, const PreciseCircle& mercury, Real beta)
{
    const Real dx = mercury.X - sun.X;
    const Real dy = sun.Y - mercury.Y;
    const Real alpha = DirectionAngle(dy, dx);                 // radians
    const Real theta = ReducedOnce(alpha - beta);              // radians
    MercuryEvaluation e{};
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(theta);
    e.XPrime = e.RhoPrime * std::cos(theta);
    e.YPrime = e.RhoPrime * std::sin(theta);
    return e;
}

// The Sun's drift in arc seconds over the exposures' interval, turned into arc minutes per
// pixel of the displacement, times the mean Sun radius.
Real AngularSunRadius(Real declination, int32_t timeDifference, Real d, Real radius1, Real radius2)
{
    const Real radiusSum = radius1 + radius2;
    if (d == 0 || radiusSum <= 0)
        return NotComputable;
    return std::cos(declination) * 15 * timeDifference / 60 / d * radiusSum / 2;
}

DoubleEvaluation DoubleExposureValues(const std::array<PreciseCircle, 5>& marked, int32_t timeDifference,
                                      Real declination)
{
    const Real shiftX = marked[2].X - marked[1].X;
    const Real shiftY = marked[2].Y - marked[1].Y;
    DoubleEvaluation e{};
    e.D = std::sqrt(shiftX * shiftX + shiftY * shiftY);
    e.Psi = Degrees(DirectionAngle(-shiftY, shiftX));
    e.Mercury[0] = EvaluateMercury(marked[1], marked[3], e.Psi);
    e.Mercury[1] = EvaluateMercury(marked[2], marked[4], e.Psi);
    e.RhoS = AngularSunRadius(declination, timeDifference, e.D, marked[1].Radius, marked[2].Radius);
    return e;
}

// ---- uncertainty --------------------------------------------------------------------------

// The quantities of an evaluation as one list, to be differentiated together.
constexpr int Quantities = 10;
using QuantityList = std::array<Real, Quantities>;
// Which of them are angles in degrees, whose differences are taken the short way round.
constexpr std::array<bool, Quantities> IsAngle{false, true, false, false, false, true, false, false, true, false};

QuantityList ListOf(const DoubleEvaluation& e)
{
    const MercuryEvaluation& m1 = e.Mercury[0];
    const MercuryEvaluation& m2 = e.Mercury[1];
    return {m1.RhoPrime, m1.ThetaPrime, m1.XPrime, m1.YPrime, m2.RhoPrime, m2.ThetaPrime, m2.XPrime, m2.YPrime,
            e.Psi, e.RhoS};
}

QuantityList ListOf(const MercuryEvaluation& e)
{
    return {e.RhoPrime, e.ThetaPrime, e.XPrime, e.YPrime, 0, 0, 0, 0, 0, 0};
}

Real Difference(Real plus, Real minus, bool angle)
{
    Real d = plus - minus;
    if (angle) d = std::remainder(d, Real(360));   // degrees: never the long way round
    return d;
}

// 1-sigma of each quantity: the circles' covariances carried through the quantities'
// derivatives by the circles' values (central differences; the circles are independent).
template <typename Compute>
QuantityList Sigmas(const std::array<PreciseCircle, 5>& circles, int firstSlot, int lastSlot, Compute compute)
{
    constexpr Real Step = 1e-3L;   // full-size pixels
    QuantityList variance{};
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        std::array<QuantityList, 3> derivative{};
        for (int p = 0; p < 3; ++p) {
            std::array<PreciseCircle, 5> plus = circles, minus = circles;
            Real* const plusValue[] = {&plus[slot].X, &plus[slot].Y, &plus[slot].Radius};
            Real* const minusValue[] = {&minus[slot].X, &minus[slot].Y, &minus[slot].Radius};
            *plusValue[p] += Step;
            *minusValue[p] -= Step;
            const QuantityList up = compute(plus), down = compute(minus);
            for (int q = 0; q < Quantities; ++q) derivative[p][q] = Difference(up[q], down[q], IsAngle[q]) / (2 * Step);
        }
        const auto& c = circles[slot].Covariance;
        for (int q = 0; q < Quantities; ++q)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) variance[q] += derivative[a][q] * c[a][b] * derivative[b][q];
    }
    QuantityList sigma{};
    for (int q = 0; q < Quantities; ++q) sigma[q] = std::sqrt(variance[q]);
    return sigma;
}

void SetSigmas(MercuryEvaluation& e, const QuantityList& sigma, int first)
{
    e.RhoPrimeSigma = sigma[first];
    e.ThetaPrimeSigma = sigma[first + 1];
    e.XPrimeSigma = sigma[first + 2];
    e.YPrimeSigma = sigma[first + 3];
}

} // namespace

SingleEvaluation EvaluateSingleImage(const PreciseCircle& sun, const PreciseCircle& mercury, Real beta)
{
    SingleEvaluation e = SingleImageValues(sun, mercury, beta);
    std::array<PreciseCircle, 5> circles{};
    circles[1] = sun;
    circles[2] = mercury;
    const QuantityList sigma = Sigmas(circles, 1, 2, [beta](const std::array<PreciseCircle, 5>& c) {
        return ListOf(SingleImageValues(c[1], c[2], beta));
    });
    SetSigmas(e, sigma, 0);
    return e;
}

DoubleEvaluation EvaluateDoubleExposure(const std::array<PreciseCircle, 5>& marked, int32_t timeDifference,
                                        Real declination)
{
    DoubleEvaluation e = DoubleExposureValues(marked, timeDifference, declination);
    const QuantityList sigma = Sigmas(marked, 1, 4, [=](const std::array<PreciseCircle, 5>& c) {
        return ListOf(DoubleExposureValues(c, timeDifference, declination));
    });
    SetSigmas(e.Mercury[0], sigma, 0);
    SetSigmas(e.Mercury[1], sigma, 4);
    e.PsiSigma = sigma[8];
    e.RhoSSigma = sigma[9];
    return e;
}

int32_t PredictedRadius(int32_t sunRadius)
{
    const Real mercuryRadius = sunRadius / SunToMercuryDivisor * SunToMercuryFactor;
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(mercuryRadius)) + PredictedRadiusMargin;
}
