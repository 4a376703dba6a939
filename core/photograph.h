#pragma once
// One photograph from its pixels to its rows in the results files, as plain steps. The
// interactive program calls them one at a time as the user's keys choose and confirm; the
// folder measurement calls them for every photograph of a folder.
//
//   1. the full-size pixels of the picture (core/picturefile.h: ReadFullSizePicture, ViewOf)
//   2. each Sun fitted (FitSunCircle)
//   3. Mercury found and fitted on its Sun (FitMercuryCircle)
//   4. the evaluation (EvaluatePhotograph)
//   5. the rows of the three files (PhotographRowsOf), appended and committed
//      (core/resultfiles.h: AppendPhotographRows)
//
// Circles are PreciseCircles in full-size pixels (core/pixels.h); slots 1 to 4 are Sun 1,
// Sun 2, Mercury 1, Mercury 2 of a double exposure, slots 1 and 2 the Sun and Mercury of a
// single image; slot 0 is unused.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/evaluation.h"
#include "core/pixels.h"
#include "fit/limbfit.h"
#include "library/numbertext.h"

using MarkedCircles = std::array<PreciseCircle, 5>;

// Conversions between the fits' circles and the program's.
FittedCircle FittedOf(const PreciseCircle& circle);
PreciseCircle PreciseOf(const FittedCircle& fitted, int32_t reductionFactor);

// ---------------------------------------------------------------- step 2: the Suns

// A fitted Sun: the circle and what the fit learnt of the picture (blur, sky, limb shape, the
// squeeze of a Sun near the horizon), which the fit of the Mercury on it and the evaluation use.
struct SunCircle {
    PreciseCircle circle;
    SunFit fit;
};

// The squeeze a Sun's fit measured, as the evaluation takes it; none for a Sun placed by keys.
SunSqueeze SqueezeOf(const std::optional<SunFit>& fit);

// The fit of a Sun started from the circle `start`. sun1, when given, is Sun 1 of a double
// exposure and this fit is of Sun 2: a start that would find Sun 1 again is moved to the bright
// disc nearest to it other than Sun 1. The failure is fit.Failure; on failure circle is start.
SunCircle FitSunCircle(const PixelView& picture, const PreciseCircle& start, int32_t reductionFactor,
                       const PreciseCircle* sun1 = nullptr);

// ---------------------------------------------------------------- step 3: Mercury

struct MercuryCircle {
    PreciseCircle circle;
    FitFailure failure = FitFailure::None;
    double darkness = 0;   // share of the light behind it that the disc takes away
    double likeness = 0;   // how much it looks like Mercury (MercuryFit::Likeness)
    bool besideSpot = false;   // found beside a sunspot's penumbra (MercuryFit::BesideSpot)
};

// Mercury on the given Sun searched from the circle `start` (see FitMercury in fit/limbfit.h),
// out to searchReachRadii solar radii (0: close to the start only); sunFit is that Sun's fit
// where it has one; known, Mercury's size relative to the Sun's where it is known beside the
// picture (held where the picture cannot tell it).
MercuryCircle FitMercuryCircle(const PixelView& picture, const PreciseCircle& start, const PreciseCircle& sun,
                               const SunFit* sunFit, int32_t reductionFactor, const KnownMercuryShare& known = {},
                               double searchReachRadii = MercurySearchReach);

// What a fit of a few pixels' radius may take for Mercury's edge, as a share of its radius.
inline constexpr double MercuryEdgeShare = 0.03;

// Mercury's size relative to the Sun's from the shares (Mercury's radius over its Sun's) of
// Mercury circles fitted before: their mean, with the mean's uncertainty and MercuryEdgeShare
// besides; shares more than three times their scatter from the median are left out. Not known
// without shares.
KnownMercuryShare MercuryShareOf(std::vector<double> shares);

// Mercury's size relative to the Sun's as a prediction gives it (apparent radii), with
// MercuryEdgeShare as its uncertainty.
KnownMercuryShare PredictedMercuryShare(double mercuryRadiusArcsec, double sunSemidiameterArcsec);

// The shares of the Mercury circles a record file holds whose Mercury and Sun were both fitted.
std::vector<double> FittedMercuryShares(const std::string& recordFileText);

// ---------------------------------------------------------------- step 4: the evaluation

// What a photograph's evaluation and rows need besides its circles: the answers to the prompts.
struct PhotographSetting {
    std::string timeText = "12:00:00";       // exposure time (of the first exposure), hh:mm:ss UT
    std::string declinationText = "17.5";    // as entered, for the pixel file's header
    Real declinationRadians = 0;
    int sunImages = 2;                       // 2 double exposure, 1 single image
    int32_t timeDifferenceSeconds = 150;     // double exposure: between the exposures
    std::string timeDifferenceText = "150";  // as entered, for the pixel file
    Real rotationRadians = 0;                // single image: the entered rotation angle (not negated)
    std::string pictureFolder;               // ends with '/'
    std::string pictureName;                 // bare name
    int32_t reductionFactor = 1;
};

struct PhotographEvaluation {
    MarkedCircles circles{};
    SunSqueezes squeezes{};                   // of the Suns in slots 1 and 2
    std::optional<SingleEvaluation> single;   // a single image
    std::optional<DoubleEvaluation> twin;     // a double exposure
};

// squeezes: of the Suns (slots 1 and 2) where their fits found them squeezed.
PhotographEvaluation EvaluatePhotograph(const PhotographSetting& setting, const MarkedCircles& circles,
                                        const SunSqueezes& squeezes = {});

// ---------------------------------------------------------------- step 5: the rows

// The lines one evaluation appends, without line ends: to the results file (one for a single
// image, two for a double exposure), to the pixel-positions file (double exposures only) and to
// the record file (one per Mercury position).
struct PhotographRows {
    std::vector<std::string> results;
    std::optional<std::string> pixels;
    std::vector<std::string> records;
};

PhotographRows PhotographRowsOf(const PhotographSetting& setting, const PhotographEvaluation& evaluation);
