#include "app/pixels.h"

Real FullSize(int32_t displayed, int32_t reductionFactor)
{
    return static_cast<Real>(displayed) * reductionFactor;
}

std::string FullSizeText(int32_t displayed, int32_t reductionFactor, Real code)
{
    return FormatNumber(FullSize(displayed, reductionFactor), code);
}
