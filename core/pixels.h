#pragma once
// Pixel units of a measurement, and the one place where they are converted.
//
// Full-size pixels are pixels of the picture file; a JPEG picture larger than the screen is
// shown reduced by ReductionFactor (1, 2, 4 or 8), so one displayed pixel stands for a square
// of factor x factor full-size pixels; screen pixels are displayed pixels plus the picture
// offset. Circles placed by keys are whole displayed pixels, and the program shows and writes
// them as displayed value x factor.
#include <array>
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

// A circle in full-size pixels, the centre of the top-left pixel at (0, 0), y downwards, with
// its 1-sigma uncertainty: a fitted circle has sub-pixel values and the fit's covariance; a
// circle placed by keys stands for the whole displayed pixels it was placed on.
struct PreciseCircle {
    Real X = 0;
    Real Y = 0;
    Real Radius = 0;
    std::array<std::array<Real, 3>, 3> Covariance{};   // of (X, Y, Radius), full-size pixels squared
    // Of a fitted Sun's radius variance, the part shared with the other Suns of the same
    // photograph (FittedCircle::SharedRadiusVariance); 0 for Mercury and circles placed by keys.
    Real SharedRadiusVariance = 0;
    bool Fitted = false;
    Circle Displayed;              // the whole displayed pixels the circle is drawn on
    int32_t ReductionFactor = 1;   // of the picture it was placed on

    Real SigmaX() const;
    Real SigmaY() const;
    Real SigmaRadius() const;
    // The values the program shows and writes, in full-size pixels: of a circle placed by keys its
    // displayed values times the factor, as it always has; of a fitted circle the fitted values.
    Real ShownX() const;
    Real ShownY() const;
    Real ShownRadius() const;
};

// A circle placed by keys at reduction factor f in full-size pixels: displayed pixel i is the
// block of full-size pixels i*f to i*f + f - 1, centred on i*f + (f-1)/2; the radius is R*f.
// Its uncertainty is that of rounding to whole displayed pixels: f / sqrt(12) in each value.
PreciseCircle FullSizeCircle(const Circle& circle, int32_t reductionFactor);
// The nearest whole displayed pixels of a full-size circle.
Circle DisplayedCircle(const PreciseCircle& circle, int32_t reductionFactor);
// A fitted circle (values and covariance in full-size pixels) on a picture shown at the factor.
PreciseCircle CircleFromFit(Real x, Real y, Real radius, const std::array<std::array<Real, 3>, 3>& covariance,
                           int32_t reductionFactor);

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
