#pragma once
// Automatic circle fits to the picture: the limb of an image of the Sun, and Mercury in front of
// it, to a small fraction of a pixel, each with its 1-sigma uncertainty. Plain computation on
// the full-size pixels; limbfit.cpp explains the method.
//
// Coordinates: full-size pixels, x to the right, y downwards, the centre of the top-left pixel
// at (0, 0). A circle placed at (X, Y, R) on a picture shown reduced by the factor f lies at
// (X f + (f - 1) / 2, Y f + (f - 1) / 2, R f) in full-size pixels.
//
// The functions never throw and return quickly on any input; what goes wrong is told by a
// FitFailure value, and a failed fit leaves its circle at the start values.
#include <array>
#include <cstddef>
#include <cstdint>

// A read-only view of a full-size picture: pixels 0xffRRGGBB, row after row from the top.
struct PixelView {
    const uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    std::ptrdiff_t Stride = 0;   // pixels from the start of one row to the start of the next
    // The picture's file says its levels are gamma-encoded (sRGB), as cameras and phones write
    // them: the fits then keep the encoded reading of the levels (see SunFit::ReadEncoded).
    bool LevelsEncoded = false;
    // How coarsely the picture's JPEG file quantized its light: its luminance table against the
    // standard one (JpegQuantizationScale: 1 at libjpeg's quality 50, 0.2 at 90, 0.6 at 70); 0
    // where the picture was not stored so. The limb's edge, sharp, moves with JPEG's loss.
    double JpegScale = 0;
};

struct FittedCircle {
    double X = 0;        // full-size pixels
    double Y = 0;
    double Radius = 0;
    // 1-sigma covariance of (X, Y, Radius), pixels squared: the measurement's scatter about the
    // truth, systematic effects included (see limbfit.cpp).
    std::array<std::array<double, 3>, 3> Covariance{};
    // Of a Sun's Covariance[2][2], the part that what the limb model misses of a real limb lays on
    // every Sun image of one photograph alike (pixels squared): the radii of a double exposure's
    // two Suns are off together by it. 0 for Mercury.
    double SharedRadiusVariance = 0;
};

enum class FitFailure {
    None,
    PictureTooSmall,        // no pixels, or fewer than 16 across or down
    InvalidStart,           // a start value (or the given Sun) is not a finite number, or the Sun's radius is not above 0
    CircleOutsidePicture,   // the start circle lies wholly outside the picture
    NoDisc,                 // no bright disc stands out from the sky anywhere in the picture
    LimbNotFound,           // a disc is there, but less than a quarter of its limb could be measured
    NothingMercuryLike,     // no dark round spot of Mercury's size on the Sun near the start circle
    // What was found is no fit, since a real one never looks like it:
    OffTheSun,              // Mercury's circle not on the Sun's disc (its centre beyond the limb by more than its radius)
    NotMercurysSize,        // Mercury's circle not of the size Mercury has on a Sun of this radius
    TooUncertain,           // a 1-sigma of the centre beyond what a real fit gives (MercuryGreatestSigma, SunGreatestSigma)
    // The Sun's light is clipped: around the start nothing Mercury-like (its shadow may be lost
    // in the light), or over so much of the limb that its radius is too uncertain.
    Overexposed,
};

// The largest 1-sigma (pixels) of a fitted centre, and of a Sun's radius, that a real fit
// gives; beyond it the fit is refused.
inline constexpr double MercuryGreatestSigma = 0.5;
inline constexpr double SunGreatestSigma = 2;

// Short English name of a failure kind, for logs and tests ("none", "picture too small", ...).
const char* FailureName(FitFailure failure);

// A Sun image squeezed by refraction near the horizon is an ellipse: the stretch
// S = I + [[P, Q], [Q, -P]] about its centre (full-size pixels, x right, y down) makes it round.
// With m = sqrt(P^2 + Q^2) its semi-axes are the circle's radius (the long one) and radius
// (1 - m) / (1 + m); the short one lies along (cos phi, sin phi) with 2 phi = atan2(Q, P).
// Mercury's offset from the centre stretched back to the round Sun is S d / (1 - m).
struct FittedSqueeze {
    double P = 0;
    double Q = 0;
    // 1-sigma covariance of (X, Y, Radius, P, Q) of the Sun, pixels and shares: the circle's
    // and the stretch's together, as they are correlated.
    std::array<std::array<double, 5>, 5> Covariance{};

    bool Squeezed() const { return P != 0 || Q != 0; }
};

struct SunFit {
    FitFailure Failure = FitFailure::None;
    FittedCircle Circle;     // of a squeezed Sun: the centre and the long semi-axis
    FittedSqueeze Squeeze;   // none (0, 0) where the limb is round within its uncertainty
    // The part of Circle.Covariance that the edges' own scatter shows (noise, JPEG, local
    // flaws), without what the limb model may miss alike all round (its shape, the window, the
    // pixel's square).
    std::array<std::array<double, 3>, 3> ScatterCovariance{};
    double BlurSigma = 0;    // pixels: standard deviation of the Gaussian blur at the limb (optics, air, pixels)
    double SkyLevel = 0;     // luminance (0 to 255) just outside the limb, the middle over the limb
    double LimbLevel = 0;    // luminance step at the very edge of the disc, above the sky
    double NoiseLevel = 0;   // luminance: scatter of single pixels near the limb
    // The limb darkening just inside the sharp edge, as shares of the step LimbLevel: at depth d
    // (pixels) the disc's light above the sky is LimbLevel (1 + LimbRoot sqrt(d) + LimbLinear d).
    double LimbRoot = 0;     // per pixel^(1/2)
    double LimbLinear = 0;   // per pixel
    // The chance, from how the limb fits, that the levels are gamma-encoded (as phones and
    // cameras store them) rather than linear in the light. The levels are read linear unless
    // ReadEncoded; the reading not kept moves the circle by what Circle.Covariance counts at its
    // chance (the encoded one's 0 where it was not tried).
    double EncodedChance = 0;
    // The circle is the encoded reading's, the linear one counted at 1 - EncodedChance: where
    // the picture's file says its levels are encoded (PixelView::LevelsEncoded).
    bool ReadEncoded = false;
    // Likewise the chance that the limb's light falls to nothing at the edge instead of stepping
    // down there, as the Sun's does (a limb darkening like mu^a).
    double RampChance = 0;
    // The disc's light is clipped at the top of the scale over much of the limb: only the foot of
    // the limb's step was measured (the circle's covariance counts what that leaves uncertain).
    bool Overexposed = false;
    int Sectors = 0;         // sectors of the limb with enough pixels in the picture
    int SectorsUsed = 0;     // of these, the ones that went into the circle
};

// Fits the limb of the Sun image nearest to the start circle. The start may be off by some tens
// of pixels and 10 % in radius; where no Sun lies near it, the bright disc whose centre is
// nearest to the start centre is taken. The radius may be 0 or negative (unknown). The limb is
// fitted as an ellipse where it is clearly one (refraction squeezes the Sun near the horizon).
SunFit FitSun(const PixelView& picture, double startX, double startY, double startRadius);

// How far from the start centre Mercury is searched, in solar radii.
inline constexpr double MercurySearchReach = 0.25;

struct MercuryFit {
    FitFailure Failure = FitFailure::None;
    FittedCircle Circle;
    // The part of Circle.Covariance that the pixels' own scatter shows, without a held radius's
    // uncertainty and what the blur taken from the limb may miss.
    std::array<std::array<double, 3>, 3> ScatterCovariance{};
    double BlurSigma = 0;    // pixels: the blur used (from the Sun fit, or estimated)
    // Share of the photosphere's light around it that the disc takes away: about 1 for Mercury
    // (less where the other image of a double exposure adds its light).
    double Darkness = 0;
    // How much the spot found looks like Mercury: dark (all the light behind it gone) and round
    // (its pixels close to the model); for choosing among spots that all pass.
    double Likeness = 0;
    // Fitted with a sunspot's pixels beside it left out: a spot found beside a penumbra.
    bool BesideSpot = false;
};

// Mercury's radius as a share of the Sun's (k, about 0.0051 to 0.0064 over all transits), where it
// is known beside the picture: from the transit's date, or from the Mercury circles fitted
// before. It is held where the picture cannot tell it: Mercury in the notch it makes in the limb
// (its centre beyond internal contact), and Mercury touching a sunspot's penumbra.
struct KnownMercuryShare {
    double Share = 0;   // 0: not known; the mean over all transits is held then, with its spread
    double Sigma = 0;   // its 1-sigma
};

// Mercury is searched near the start circle: first close to it (within its radius and a few
// pixels), then within a quarter of the Sun's radius of its centre, always on the given Sun, for
// the darkest round spot of Mercury's size, which follows from the Sun's radius (0.0051 to
// 0.0064 solar radii); the start radius only widens the close search. sun is the image of the
// Sun that this Mercury lies on; sunFit its fit when it has one (its blur and sky level are then
// used, and its limb shape, for a Mercury at the limb), else null: the blur is then measured at
// that Sun's limb first, which takes about as long as a Sun fit. Mercury is found up to internal
// contact (its disc touching the limb from inside) with its radius free, and beyond, in the notch
// it makes in the limb up to half its radius outside, with the radius held (known). On a Sun
// squeezed by refraction (sunFit's Squeeze) its limb is the ellipse. NothingMercuryLike when no
// spot there passes for Mercury (a sunspot's grey penumbra and ragged outline, or the wrong size
// or darkness, give it away); OffTheSun, NotMercurysSize or TooUncertain when the best candidate
// is still no real fit. searchReachRadii: how far from the start centre the wider search goes,
// solar radii (MercurySearchReach); at 0 only the close search is made.
MercuryFit FitMercury(const PixelView& picture, double startX, double startY, double startRadius,
                      const FittedCircle& sun, const SunFit* sunFit, const KnownMercuryShare& known = {},
                      double searchReachRadii = MercurySearchReach);

// Mercury's radius in solar radii, over all transits.
inline constexpr double MercuryLeastRadius = 0.0051;
inline constexpr double MercuryGreatestRadius = 0.0064;
