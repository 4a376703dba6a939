#pragma once
// The Sun's own limb as a photograph takes it in: the measured limb darkening, blurred by the
// optics and the air (a round Gaussian) and spread over each square pixel. The limb fit's model
// is simpler (a step and two terms of limb darkening under one Gaussian, limbfit.cpp); this is
// what that model is held against, to know where it puts the Sun's edge.
#include <vector>

namespace limbfit {

// The colours a camera takes the Sun in: its blue, green and red channels, about 457, 542 and
// 611 nm in the middle.
enum class SolarBand { Blue, Green, Red };

// The Sun's limb darkening I(mu) / I(1) in a band, mu the cosine of the angle between the line of
// sight and the surface's normal (0 at the limb, 1 at the disc's centre), clamped to [0, 1].
// Neckel, H. & Labs, D. (1994), "Solar limb darkening 1986-1990 (303 to 1099 nm)", Solar
// Physics 153, 91-114: their fifth-order polynomials in mu (coefficients A0 to A5, adding up to
// 1) at 457.345, 541.760 and 610.975 nm, fitted to their scans of the disc; at the very edge
// (mu below about 0.1, the outermost few thousandths of the radius) the polynomial carries the
// measurements on.
double SolarLimbDarkening(double mu, SolarBand band);

// The luminance (0.299 R + 0.587 G + 0.114 B, as a JPEG file stores it) of a white-balanced
// picture of the Sun, relative to the disc's centre: the three bands so weighted.
double SolarLimbLuminance(double mu);

// The light of the Sun's limb, as a share of the light just inside its sharp edge, at each of
// the offsets (pixels outward from the sharp edge; negative inside), for a Sun of the radius
// (pixels): the sharp limb darkened by law, blurred by a round Gaussian of standard deviation
// opticsSigma (pixels) and taken in by square pixels whose sides lie at each of the angles
// (radians) to the limb's normal (the light at a pixel's centre is its mean over the pixel),
// one profile an angle; to first order in the blur's width over the radius, the disc's round edge
// blurred in two dimensions. The sky is 0. law(mu) is the darkening relative to the disc's centre.
// Accuracy: a few 1e-5 of the edge's light (the limb rendered on a grid of at most 0.05 pixels).
using LimbLaw = double (*)(double mu);
std::vector<std::vector<double>> TakenInLimb(const std::vector<double>& offsets, double radius, double opticsSigma,
                                             const std::vector<double>& angles, LimbLaw law);

} // namespace limbfit
