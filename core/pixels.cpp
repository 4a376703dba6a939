#include "core/pixels.h"

#include <algorithm>
#include <cmath>

Real FullSize(int32_t displayed, int32_t reductionFactor)
{
    return static_cast<Real>(displayed) * reductionFactor;
}

std::string FullSizeText(int32_t displayed, int32_t reductionFactor, Real code)
{
    return FormatNumber(FullSize(displayed, reductionFactor), code);
}

namespace {

// Nearest integer, halves to the even neighbour; held far inside the integer range.
int32_t Nearest(Real value)
{
    constexpr Real Limit = 1 << 30;
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(value, -Limit, Limit)));
}

Real CentreInFullSize(int32_t displayed, int32_t factor) { return FullSize(displayed, factor) + (factor - 1) / Real(2); }

int32_t CentreInDisplayed(Real fullSize, int32_t factor) { return Nearest((fullSize - (factor - 1) / Real(2)) / factor); }

} // namespace

Circle RescaledCircle(const Circle& circle, int32_t from, int32_t to)
{
    return {CentreInDisplayed(CentreInFullSize(circle.X, from), to), CentreInDisplayed(CentreInFullSize(circle.Y, from), to),
            RescaledLength(circle.Radius, from, to)};
}

int32_t RescaledLength(int32_t length, int32_t from, int32_t to) { return Nearest(FullSize(length, from) / to); }

Real PreciseCircle::SigmaX() const { return std::sqrt(Covariance[0][0]); }
Real PreciseCircle::SigmaY() const { return std::sqrt(Covariance[1][1]); }
Real PreciseCircle::SigmaRadius() const { return std::sqrt(Covariance[2][2]); }

Real PreciseCircle::ShownX() const { return Fitted ? X : FullSize(Displayed.X, ReductionFactor); }
Real PreciseCircle::ShownY() const { return Fitted ? Y : FullSize(Displayed.Y, ReductionFactor); }
Real PreciseCircle::ShownRadius() const { return Fitted ? Radius : FullSize(Displayed.Radius, ReductionFactor); }

PreciseCircle FullSizeCircle(const Circle& circle, int32_t reductionFactor)
{
    PreciseCircle precise;
    precise.Displayed = circle;
    precise.ReductionFactor = reductionFactor;
    precise.X = CentreInFullSize(circle.X, reductionFactor);
    precise.Y = CentreInFullSize(circle.Y, reductionFactor);
    precise.Radius = FullSize(circle.Radius, reductionFactor);
    // A whole displayed pixel is a uniform error of one pixel's width: variance width^2 / 12.
    const Real variance = Real(reductionFactor) * reductionFactor / 12;
    for (int i = 0; i < 3; ++i) precise.Covariance[i][i] = variance;
    return precise;
}

Circle DisplayedCircle(const PreciseCircle& circle, int32_t reductionFactor)
{
    return {CentreInDisplayed(circle.X, reductionFactor), CentreInDisplayed(circle.Y, reductionFactor),
            Nearest(circle.Radius / reductionFactor)};
}

PreciseCircle CircleFromFit(Real x, Real y, Real radius, const std::array<std::array<Real, 3>, 3>& covariance,
                           int32_t reductionFactor)
{
    PreciseCircle fitted;
    fitted.X = x;
    fitted.Y = y;
    fitted.Radius = radius;
    fitted.Covariance = covariance;
    fitted.Fitted = true;
    fitted.ReductionFactor = reductionFactor;
    fitted.Displayed = DisplayedCircle(fitted, reductionFactor);
    return fitted;
}
