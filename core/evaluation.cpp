#include "core/evaluation.h"

#include <algorithm>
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

// Mercury's offset from its Sun's centre on the round Sun, full-size pixels to the right (dx)
// and up (dy): of a squeezed Sun stretched back along the short axis.
void RoundOffset(const PreciseCircle& sun, const PreciseCircle& mercury, const SunSqueeze& squeeze, Real& dx, Real& dy)
{
    dx = mercury.X - sun.X;
    dy = sun.Y - mercury.Y;
    if (!squeeze.Squeezed()) return;
    const Real down = -dy;
    const Real m = std::hypot(squeeze.P, squeeze.Q);
    const Real right = ((1 + squeeze.P) * dx + squeeze.Q * down) / (1 - m);
    const Real stretchedDown = (squeeze.Q * dx + (1 - squeeze.P) * down) / (1 - m);
    dx = right;
    dy = -stretchedDown;
}

// Mercury k against Sun k; psi (degrees) is the reference direction. Values only.
MercuryEvaluation EvaluateMercury(const PreciseCircle& sun, const PreciseCircle& mercury, Real psi,
                                  const SunSqueeze& squeeze)
{
    Real dx, dy;
    RoundOffset(sun, mercury, squeeze, dx, dy);
    MercuryEvaluation e{};
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(DirectionAngle(dy, dx)) - psi;
    e.XPrime = e.RhoPrime * std::cos(Radians(e.ThetaPrime));
    e.YPrime = e.RhoPrime * std::sin(Radians(e.ThetaPrime));
    return e;
}

MercuryEvaluation SingleImageValues(const PreciseCircle& sun, const PreciseCircle& mercury, Real beta,
                                    const SunSqueeze& squeeze)
{
    Real dx, dy;
    RoundOffset(sun, mercury, squeeze, dx, dy);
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
                                      Real declination, const SunSqueezes& squeezes)
{
    const Real shiftX = marked[2].X - marked[1].X;
    const Real shiftY = marked[2].Y - marked[1].Y;
    DoubleEvaluation e{};
    e.D = std::sqrt(shiftX * shiftX + shiftY * shiftY);
    e.Psi = Degrees(DirectionAngle(-shiftY, shiftX));
    e.Mercury[0] = EvaluateMercury(marked[1], marked[3], e.Psi, squeezes[1]);
    e.Mercury[1] = EvaluateMercury(marked[2], marked[4], e.Psi, squeezes[2]);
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

// What the evaluation is computed from: the circles and the Suns' squeezes.
struct Measured {
    std::array<PreciseCircle, 5> circles{};
    SunSqueezes squeezes{};
};

// The measured values of a slot: X, Y, Radius, and of a squeezed Sun P and Q.
int ParameterCount(const Measured& m, int slot) { return m.squeezes[slot].Squeezed() ? 5 : 3; }

Real& Parameter(Measured& m, int slot, int p)
{
    switch (p) {
    case 0: return m.circles[slot].X;
    case 1: return m.circles[slot].Y;
    case 2: return m.circles[slot].Radius;
    case 3: return m.squeezes[slot].P;
    default: return m.squeezes[slot].Q;
    }
}

Real CovarianceOf(const Measured& m, int slot, int a, int b)
{
    return m.squeezes[slot].Squeezed() ? m.squeezes[slot].Covariance[a][b] : m.circles[slot].Covariance[a][b];
}

// 1-sigma of each quantity: the circles' (and squeezes') covariances carried through the
// quantities' derivatives by the measured values (central differences). The slots are
// independent but for the Suns' radii, which share what the limb model misses of a real limb
// (PreciseCircle::SharedRadiusVariance): a quantity of both, as rhoS, carries it whole.
template <typename Compute>
QuantityList Sigmas(const Measured& measured, int firstSlot, int lastSlot, Compute compute)
{
    constexpr Real Step = 1e-3L;          // full-size pixels
    constexpr Real StretchStep = 1e-7L;   // of P and Q
    QuantityList variance{};
    std::array<QuantityList, 5> byRadius{};   // of each slot
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        const int count = ParameterCount(measured, slot);
        std::array<QuantityList, 5> derivative{};
        for (int p = 0; p < count; ++p) {
            const Real step = p < 3 ? Step : StretchStep;
            Measured plus = measured, minus = measured;
            Parameter(plus, slot, p) += step;
            Parameter(minus, slot, p) -= step;
            const QuantityList up = compute(plus), down = compute(minus);
            for (int q = 0; q < Quantities; ++q) derivative[p][q] = Difference(up[q], down[q], IsAngle[q]) / (2 * step);
        }
        for (int q = 0; q < Quantities; ++q)
            for (int a = 0; a < count; ++a)
                for (int b = 0; b < count; ++b)
                    variance[q] += derivative[a][q] * CovarianceOf(measured, slot, a, b) * derivative[b][q];
        byRadius[slot] = derivative[2];
    }
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
        for (int other = slot + 1; other <= lastSlot; ++other) {
            const Real shared = std::sqrt(measured.circles[slot].SharedRadiusVariance
                                          * measured.circles[other].SharedRadiusVariance);
            for (int q = 0; q < Quantities; ++q) variance[q] += 2 * byRadius[slot][q] * shared * byRadius[other][q];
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

SingleEvaluation EvaluateSingleImage(const PreciseCircle& sun, const PreciseCircle& mercury, Real beta,
                                     const SunSqueeze& squeeze)
{
    SingleEvaluation e = SingleImageValues(sun, mercury, beta, squeeze);
    Measured measured;
    measured.circles[1] = sun;
    measured.circles[2] = mercury;
    measured.squeezes[1] = squeeze;
    const QuantityList sigma = Sigmas(measured, 1, 2, [beta](const Measured& m) {
        return ListOf(SingleImageValues(m.circles[1], m.circles[2], beta, m.squeezes[1]));
    });
    SetSigmas(e, sigma, 0);
    return e;
}

DoubleEvaluation EvaluateDoubleExposure(const std::array<PreciseCircle, 5>& marked, int32_t timeDifference,
                                        Real declination, const SunSqueezes& squeezes)
{
    DoubleEvaluation e = DoubleExposureValues(marked, timeDifference, declination, squeezes);
    const QuantityList sigma = Sigmas(Measured{marked, squeezes}, 1, 4, [=](const Measured& m) {
        return ListOf(DoubleExposureValues(m.circles, timeDifference, declination, m.squeezes));
    });
    SetSigmas(e.Mercury[0], sigma, 0);
    SetSigmas(e.Mercury[1], sigma, 4);
    e.PsiSigma = sigma[8];
    e.RhoSSigma = sigma[9];
    return e;
}

Real SunSqueeze::Share() const
{
    const Real m = std::hypot(P, Q);
    return 2 * m / (1 + m);
}

namespace {

// The gradient of a function of (P, Q) carried through their covariance (rows 3 and 4).
Real StretchSigma(const SunSqueeze& s, Real byP, Real byQ)
{
    const auto& c = s.Covariance;
    const Real variance = byP * byP * c[3][3] + 2 * byP * byQ * c[3][4] + byQ * byQ * c[4][4];
    return std::sqrt(std::max(variance, Real(0)));
}

} // namespace

Real SunSqueeze::ShareSigma() const
{
    if (!Squeezed()) return 0;
    const Real m = std::hypot(P, Q);
    const Real byM = 2 / ((1 + m) * (1 + m));
    return StretchSigma(*this, byM * P / m, byM * Q / m);
}

Real SunSqueeze::DirectionDegrees() const
{
    if (!Squeezed()) return NotComputable;
    // 2 phi = atan2(Q, P) with y down; counter-clockwise with y up is -phi.
    Real degrees = -Degrees(std::atan2(Q, P)) / 2;
    if (degrees < 0) degrees += 180;
    return degrees >= 180 ? degrees - 180 : degrees;
}

Real SunSqueeze::DirectionSigmaDegrees() const
{
    if (!Squeezed()) return NotComputable;
    const Real m2 = P * P + Q * Q;
    // d atan2(Q, P) = (P dQ - Q dP) / m^2; phi is half of it.
    return Degrees(StretchSigma(*this, -Q / m2, P / m2)) / 2;
}

int32_t PredictedRadius(int32_t sunRadius)
{
    const Real mercuryRadius = sunRadius / SunToMercuryDivisor * SunToMercuryFactor;
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(mercuryRadius)) + PredictedRadiusMargin;
}
