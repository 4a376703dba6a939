#include "app/pixels.h"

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

// Nearest integer, halves to the even neighbour.
int32_t Nearest(Real value) { return static_cast<int32_t>(std::nearbyint(value)); }

Real CentreInFullSize(int32_t displayed, int32_t factor) { return FullSize(displayed, factor) + (factor - 1) / Real(2); }

int32_t CentreInDisplayed(Real fullSize, int32_t factor) { return Nearest((fullSize - (factor - 1) / Real(2)) / factor); }

} // namespace

Circle RescaledCircle(const Circle& circle, int32_t from, int32_t to)
{
    return {CentreInDisplayed(CentreInFullSize(circle.X, from), to), CentreInDisplayed(CentreInFullSize(circle.Y, from), to),
            RescaledLength(circle.Radius, from, to)};
}

int32_t RescaledLength(int32_t length, int32_t from, int32_t to) { return Nearest(FullSize(length, from) / to); }
