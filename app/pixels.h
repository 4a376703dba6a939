#pragma once
// Pixel units of a measurement, and the one place where they are converted.
//
// Full-size pixels are pixels of the picture file; a JPEG picture larger than the screen is
// shown reduced by ReductionFactor (1, 2, 4 or 8), so one displayed pixel stands for a square
// of factor x factor full-size pixels; screen pixels are displayed pixels plus the picture
// offset. Circles placed by keys are whole displayed pixels, and the program shows and writes
// them as displayed value x factor.
#include <cstdint>
#include <string>

#include "library/numbertext.h"

// A circle in displayed pixels relative to the picture's top-left corner, y downwards.
struct Circle {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Radius = 0;
    bool operator==(const Circle&) const = default;
};

// A displayed value in full-size pixels, as the program shows and writes it: value x factor.
Real FullSize(int32_t displayed, int32_t reductionFactor);

// That value as FormatNumber writes it with the width code.
std::string FullSizeText(int32_t displayed, int32_t reductionFactor, Real code);

// A proposal kept from a photograph shown at reduction factor `from` for one shown at `to`: the
// same place of the picture (a displayed pixel's centre lies on full-size i*f + (f-1)/2), rounded
// to the nearest displayed pixel.
Circle RescaledCircle(const Circle& circle, int32_t from, int32_t to);
// A length (radius, shift) in displayed pixels of `from` as displayed pixels of `to`.
int32_t RescaledLength(int32_t length, int32_t from, int32_t to);
