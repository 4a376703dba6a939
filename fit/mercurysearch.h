#pragma once
// Where Mercury may stand anywhere on a Sun's disc, for a photograph measured without any start
// circle: the dark spots of about Mercury's size, darkest first. Each is only a place to start
// FitMercury (limbfit.h) from, which tells Mercury from a sunspot.
//
// The disc is looked at on a reduced copy, Mercury still two reduced pixels across: the light
// usual at each reduced pixel is the median of the pixels at the same distance from the centre
// in the same stretch of the disc (limb darkening depends on that distance alone), and a spot's
// contrast is the share of that light missing over a small square around it. So the search
// works the same in the middle of the disc and at the limb, down to where Mercury stands half
// outside it.
#include <vector>

#include "fit/limbfit.h"

struct MercuryCandidate {
    double X = 0;          // full-size pixels
    double Y = 0;
    double Contrast = 0;   // share of the usual light missing over the spot, on the reduced copy
};

// Up to `most` candidates on the disc of sun (a fitted Sun circle), darkest first; none when the
// picture is too small or the Sun too small for Mercury to show at all.
std::vector<MercuryCandidate> FindMercuryCandidates(const PixelView& picture, const FittedCircle& sun, int most = 8);
