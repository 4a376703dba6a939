#pragma once
// The coarse search for bright discs in a whole picture, before the limb fit (limbfit.h).
#include <vector>

#include "fit/limbfit.h"

namespace limbfit {

struct DiscCandidate {
    double x = 0;          // centre, full-size pixels
    double y = 0;
    double radius = 0;     // pixels
    double support = 0;    // share of the circumference found as edge in the picture, 0 to 1
};

struct DiscSurvey {
    bool ok = false;               // a sky and something bright above it were found
    double skyLevel = 0;           // luminance of the sky, 0 to 255
    double discLevel = 0;          // typical luminance of the discs
    int step = 1;                  // full-size pixels between the samples looked at
    std::vector<DiscCandidate> discs;   // most supported first
};

// Looks at every step-th pixel of every step-th row (about 512 samples along the longer side),
// separates the bright discs from the sky by their brightness, and finds circles through the
// edge of the bright part by random sampling of three edge points at a time (a fixed seed, so
// the result is always the same): up to four circles, each seen along at least 15 % of its
// circumference. Two overlapping Sun images give two circles.
DiscSurvey SurveyDiscs(const PixelView& picture);

} // namespace limbfit
