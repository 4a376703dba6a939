// Accuracy, honesty and speed of the automatic circle fits (fit/limbfit.h), printed as tables at
// the end of one run:
//
//  1. Accuracy on 24 generated transit photographs (tools/samples.h, made realistic: the Sun's
//     measured limb darkening, two sunspots per Sun, a sky gradient and scattered light, seeing
//     of 1 to 2 pixels, 1 % noise, JPEG quality 90, Mercury at its true size; Sun radii 300 to
//     1000 pixels; single and double exposures, some with the two Suns overlapping, some with a
//     fifth of a limb outside the picture). Each is rendered once, JPEG-compressed and decoded
//     again in memory. Every Sun is fitted from a circle placed as by keys on the reduced
//     picture (factor 2 mostly, some 4 and 8), then moved by up to 15 displayed pixels and its
//     radius changed by up to 10 %; every Mercury from a start within a few pixels and again
//     from a start far off (up to a fifth of the Sun's radius) with the predicted radius.
//     Beside the fits: what perfectly placed whole-pixel circles at reduction 1/2 give.
//     Besides, 9 more photographs of the same kind with Mercury at the limb: at internal contact
//     (rho' 1 - k), a diameter inside it (1 - 2k) and at rho' 0.99, counted on their own.
//  2. Photographs made otherwise, each kind on its own: Suns squeezed by refraction (0.4, 1
//     and 3 %, in any direction), Mercury in the notch at the limb (centre from 1 - k to
//     1 + k/2, k known from the transit), a sunspot's penumbra touching Mercury, other laws of
//     limb darkening than the Sun's (linear, power), no blur at all, other noise, JPEG quality,
//     colours and Sun sizes, phones' processed photographs of a projection, and overexposed
//     photographs (the disc's light clipped).
//  3. Honesty: for each kind the share of the errors within the reported 1 sigma (about 2/3 is
//     honest) and the largest error in units of its sigma, each column judged by what an exact
//     1-sigma gives at its count (LeastChance); all kinds together, 55 to 80 % within it too.
//  4. Speed: one Sun fit and one Mercury fit on a 6000 x 4000 photograph with a Sun of radius
//     1900 pixels, best and median of several runs.
//
// rho', theta', x', y' and rhoS come from the fitted circles through the program's own
// evaluation (core/evaluation.h), on the round Sun where the fit found it squeezed.
// Run with a RelWithDebInfo build: ./tessaro.sh bench-fit [photographs], or build/tools/bench_fit
// [photographs] after building.
// The exit code is 1 when a fit fails or a goal is missed; "over" marks a missed goal.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "core/evaluation.h"
#include "core/photograph.h"
#include "core/picturefile.h"
#include "fit/limbfit.h"
#include "library/bitmap.h"
#include "tools/honesty.h"
#include "tools/samples.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "library/commandline.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = Pi / 180;
constexpr int DefaultPhotographs = 24;
constexpr int LimbPhotographs = 9;
constexpr int SpeedRuns = 9;

// Goals.
constexpr double SunCentreGoal = 0.05;     // pixels RMS
constexpr double SunRadiusGoal = 0.1;      // pixels RMS
constexpr double MercuryGoal = 0.1;        // pixels RMS
constexpr double PositionGoal = 0.001;     // solar radii, every photograph
constexpr double NotchPositionGoal = 0.003;
constexpr double RhoSGoal = 0.02;          // arc minutes, every photograph
constexpr double LeastCoverage = 0.55;     // share of the errors within 1 sigma, all kinds together
constexpr double GreatestCoverage = 0.80;
constexpr double GreatestSigmas = 3;       // errors beyond this many sigmas are counted
// Each kind's column, of 6 to 75 errors, is judged against what an exact normal 1-sigma gives at
// its count: it misses when such a 1-sigma would give a share within 1 sigma as far from 68.3 %,
// as many errors beyond 3 sigma, or an error as large in sigmas, with less than this chance. (A
// fixed band of 55 to 80 % and no error beyond 3 sigma, asked of every one of the 39 columns,
// is met by an exact 1-sigma in 4 runs of a million: a share of 6 rhoS values lies in the band
// only at 4 of 6, a third of the time, and a column of 66 errors has one beyond 3 sigma in 16 %
// of runs; judged by this chance, an exact 1-sigma passes every column in 93 % of runs.) The
// errors of one photograph go together, which makes the test stricter, not laxer.
constexpr double LeastChance = 0.001;
constexpr double SunTimeGoal = 50;         // ms
constexpr double MercuryTimeGoal = 50;     // ms: one fit, like the Sun's

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A number in [0, 1) from a photograph's number and a salt: the same on every run.
double Spread(int i, double salt)
{
    const double v = std::sin(i * 12.9898 + salt * 78.233) * 43758.5453;
    return v - std::floor(v);
}

// A standard normal number from a photograph's number and a salt (Box and Muller).
double NormalSpread(int i, double salt)
{
    const double u = std::max(Spread(i, salt), 1e-12), v = Spread(i, salt + 0.5);
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * Pi * v);
}

// ---- the photographs ---------------------------------------------------------------------------

struct Photograph {
    SampleSpec spec;
    int factor = 2;           // reduction at which its circles are started
    bool cut = false;         // a fifth of a limb outside the picture
    bool overlap = false;     // the two Suns overlap
    bool farStart = true;     // Mercury fitted from a far start too
    bool knownShare = false;  // Mercury's size relative to the Sun's known, as from the transit's date
};

// Spots away from Mercury (its direction from the Sun's centre in degrees): one well inside,
// one near the limb.
std::vector<SampleSpot> SpotsAwayFrom(int i, double mercuryDirection)
{
    return {SampleSpot{0.3 + 0.3 * Spread(i, 11), mercuryDirection + 100 + 60 * Spread(i, 12),
                       0.008 + 0.006 * Spread(i, 13), 0.02 + 0.01 * Spread(i, 14), 0.22, 0.72, i},
            SampleSpot{0.92 + 0.05 * Spread(i, 15), mercuryDirection + 200 + 60 * Spread(i, 16),
                       0.006 + 0.004 * Spread(i, 17), 0.016 + 0.006 * Spread(i, 18), 0.28, 0.78, i + 100}};
}

// Photograph i; apart keeps the two Suns of a double exposure from overlapping.
Photograph MakePhotograph(int i, bool apart = false)
{
    Photograph p;
    SampleSpec& s = p.spec;
    MakeRealistic(s);
    s.seed = 7000 + i;
    s.exposure = i % 2 == 0 ? SampleExposure::Double : SampleExposure::Single;
    s.sunRadius = 300 + 700 * Spread(i, 1);
    s.seeingPixels = 1.0 + 0.25 * (i % 5);
    s.sunAngularRadiusArcmin = 15.76 + 0.5 * Spread(i, 2);
    s.mercuryAngularRadiusArcsec = 4.9 + 1.2 * Spread(i, 3);
    s.declinationDegrees = -20 + 40 * Spread(i, 4);
    s.psiDegrees = s.exposure == SampleExposure::Double ? -25 + 50 * Spread(i, 5) : 0;
    s.rho = 0.12 + 0.83 * Spread(i, 6);
    s.thetaDegrees = 360 * Spread(i, 7);
    s.skyGradient = 0.02 + 0.02 * Spread(i, 8);
    s.skyGradientDegrees = 360 * Spread(i, 9);
    s.scatteredLight = 0.015 + 0.015 * Spread(i, 10);
    const double mercuryDirection = s.psiDegrees + s.thetaDegrees;   // degrees
    s.spots = SpotsAwayFrom(i, mercuryDirection);
    const double margin = 0.15 * s.sunRadius + 20;
    double shift = 0;
    if (s.exposure == SampleExposure::Double) {
        // The shift 1.6 to 2.6 solar radii: the Suns overlap in some photographs.
        const double shiftRadii = apart ? 2.1 + 0.5 * Spread(i, 19) : 1.6 + 1.0 * Spread(i, 19);
        p.overlap = shiftRadii < 2;
        s.timeDifferenceSeconds =
            int(std::lround(shiftRadii * s.sunAngularRadiusArcmin * 4 / std::cos(s.declinationDegrees * RadiansPerDegree)));
        s.rho2 = s.rho + 0.004;
        s.theta2Degrees = s.thetaDegrees - 0.3;
        shift = SampleGeometry(s).shiftPixels;
    }
    const double psi = s.psiDegrees * RadiansPerDegree;   // radians
    s.width = int(std::ceil(2 * s.sunRadius + 2 * margin + shift * std::fabs(std::cos(psi))));
    s.height = int(std::ceil(2 * s.sunRadius + 2 * margin + shift * std::fabs(std::sin(psi))));
    p.cut = i % 3 == 1;
    if (p.cut) {
        // A fifth of the (first) Sun's limb beyond the left side: its centre cos(36 deg) R inside.
        const double inside = s.sunRadius * std::cos(0.2 * Pi) - 0.5;
        s.sunX = inside;
        s.width = int(std::ceil(inside + shift * std::cos(psi) + s.sunRadius + margin));
        // Mercury on the part of the Sun inside the picture.
        if (std::cos(mercuryDirection * RadiansPerDegree) < -0.3) {
            s.thetaDegrees += 180;
            if (s.theta2Degrees)
                *s.theta2Degrees += 180;
        }
    }
    p.factor = i % 6 == 3 ? 4 : i % 6 == 5 ? 8 : 2;
    return p;
}

// Mercury's radius over the Sun's.
double ShareOf(const SampleSpec& spec)
{
    const SampleTruth truth = SampleGeometry(spec);
    return truth.mercuryRadius / truth.sunRadius;
}

// Photograph i with Mercury at the limb: at internal contact, a diameter inside it or at rho'
// 0.99 in turn (Mercury 2 of a double exposure a little further inside).
Photograph MakeLimbPhotograph(int i)
{
    Photograph p = MakePhotograph(100 + i);
    SampleSpec& s = p.spec;
    const double k = ShareOf(s);
    s.rho = i % 3 == 0 ? 1 - k : i % 3 == 1 ? 1 - 2 * k : 0.99;
    if (s.rho2)
        s.rho2 = s.rho - 0.002;
    return p;
}

// Squeezed by refraction: 0.4, 1 and 3 % in turn, in any direction.
Photograph MakeSqueezedPhotograph(int i)
{
    Photograph p = MakePhotograph(200 + i);
    p.spec.squeeze = i % 3 == 0 ? 0.004 : i % 3 == 1 ? 0.01 : 0.03;
    p.spec.squeezeDegrees = 180 * Spread(i, 20);
    return p;
}

// Mercury in the notch at the limb: its centre from 1 - k to 1 + k / 2 solar radii, Mercury's size
// known from the transit (Mercury 2 of a double exposure a little further out); the Suns apart.
Photograph MakeNotchPhotograph(int i)
{
    Photograph p = MakePhotograph(300 + i, true);
    SampleSpec& s = p.spec;
    const double k = ShareOf(s);
    s.rho = 1 + k * (-1 + 1.5 * (i % 7) / 6.0);
    if (s.rho2)
        s.rho2 = s.rho + 0.1 * k;
    p.farStart = false;
    p.knownShare = true;
    return p;
}

// A sunspot whose penumbra touches Mercury (on both Suns of a double exposure): its centre the
// penumbra's mean radius and Mercury's beyond Mercury's, on the side of the Sun's centre, across
// or on the limb's side; the Suns apart.
Photograph MakePenumbraPhotograph(int i)
{
    Photograph p = MakePhotograph(400 + i, true);
    SampleSpec& s = p.spec;
    s.rho = std::min(s.rho, 0.85);
    const double k = ShareOf(s);
    const double penumbra = 0.018 + 0.01 * Spread(i, 21);
    const double umbra = 0.4 * penumbra;
    const double mercuryDirection = (s.psiDegrees + s.thetaDegrees) * RadiansPerDegree;   // radians
    const double mx = s.rho * std::cos(mercuryDirection), my = s.rho * std::sin(mercuryDirection);
    // Towards the Sun's centre, across or towards the limb in turn, turned by up to 30 degrees
    // either way.
    const double side = i % 3 == 0 ? Pi : i % 3 == 1 ? Pi / 2 : 0;
    const double away = mercuryDirection + side + (Spread(i, 22) - 0.5) * Pi / 3;   // radians
    const double distance = k + penumbra * (0.95 + 0.1 * Spread(i, 23));
    const double sx = mx + distance * std::cos(away), sy = my + distance * std::sin(away);
    s.spots = {SampleSpot{std::hypot(sx, sy), std::atan2(sy, sx) / RadiansPerDegree, umbra, penumbra, 0.22, 0.75, i}};
    p.farStart = false;
    p.knownShare = true;
    return p;
}

// Limb darkening by other laws than the Sun's: every other one linear, the edge's light from 0.7
// to 0.15 of the centre's (u from 0.3 to 0.85), the others the power law mu^a (a from 0.3 to 0.7,
// no step at the edge at all).
Photograph MakeLawPhotograph(int i)
{
    Photograph p = MakePhotograph(500 + i);
    SampleSpec& s = p.spec;
    if (i % 2 == 0) {
        s.limbLaw = SampleLimbLaw::Linear;
        s.limbDarkening = 0.3 + 0.55 * (i / 2 % 5) / 4;
    } else {
        s.limbLaw = SampleLimbLaw::Power;
        s.limbDarkening = 0.3 + 0.4 * (i / 2 % 3) / 2;
    }
    return p;
}

// No blur at all: the pixels' own width alone; JPEG quality 70 to 100, where JPEG rings most,
// with libjpeg's standard luminance table and, as other encoders have them, a flat and a steep
// one that quantize as coarsely on the whole.
Photograph MakeSharpPhotograph(int i)
{
    Photograph p = MakePhotograph(600 + i);
    p.spec.seeingPixels = 0;
    p.spec.quality = 70 + 10 * (i % 4);
    constexpr SampleTables Tables[] = {SampleTables::Standard, SampleTables::Flat, SampleTables::Steep};
    p.spec.processing.tables = Tables[i / 4 % 3];
    return p;
}

// Other noise (0.3 to 3 %), JPEG quality (70 to 100), colours (grey, 4:4:4) and Sun sizes (150
// to 1200 pixels).
Photograph MakeVariedPhotograph(int i)
{
    Photograph p = MakePhotograph(700 + i);
    SampleSpec& s = p.spec;
    const double scale = (150 + 1050 * Spread(i, 24)) / s.sunRadius;
    s.sunRadius *= scale;
    s.width = int(std::ceil(s.width * scale));
    s.height = int(std::ceil(s.height * scale));
    if (s.sunX)
        *s.sunX *= scale;
    s.noise *= 0.3 + 2.7 * Spread(i, 25);
    s.quality = 70 + 10 * (i % 4);
    s.colour = i % 3 == 0 ? SampleColour::Grey : SampleColour::Warm;
    s.processing.chroma = i % 3 == 1 ? SampleChroma::Full : SampleChroma::Default;
    return p;
}

// Overexposed: the disc centre's light 1.3 to 4 times what the levels hold, clipped at the top of
// the scale (in the colour pictures the red channel first, the blue last); Mercury's size known
// from the transit on every other one. Every third limb darkened by the linear law instead of
// the Sun's, u from 0.3 to 0.85: the clipped limb shows little of its darkening, and what the fit
// assumes of it must not decide the result.
Photograph MakeOverexposedPhotograph(int i)
{
    Photograph p = MakePhotograph(900 + i);
    p.spec.discLevel = 1.3 + 2.7 * Spread(i, 31);
    if (i % 3 == 2) {
        p.spec.limbLaw = SampleLimbLaw::Linear;
        p.spec.limbDarkening = 0.3 + 0.55 * Spread(i, 32);
    }
    p.knownShare = i % 2 == 0;
    return p;
}

// A phone's photograph of a projection (resized, blur growing to the corners, gamma 2.2,
// sharpened), Mercury anywhere on the disc.
Photograph MakePhonePhotographOf(int i)
{
    Photograph p;
    SampleSpec& s = p.spec;
    MakePhonePhotograph(s);
    s.seed = 8000 + i;
    s.rho = 0.1 + 0.8 * Spread(i, 26);
    s.thetaDegrees = 360 * Spread(i, 27);
    s.seeingPixels = 1.1 + 0.4 * Spread(i, 28);
    s.processing.cornerSeeingPixels = s.seeingPixels + 0.8 * Spread(i, 29);
    s.processing.unsharpAmount = 0.3 + 0.6 * Spread(i, 30);
    s.spots = SpotsAwayFrom(i, s.thetaDegrees);
    p.factor = 1;
    return p;
}

// ---- circles as the keys place them ---------------------------------------------------------------

struct Circle {
    double x = 0, y = 0, r = 0;   // full-size pixels
};

// The circle nearest to c that can be placed on the picture reduced by f, in full-size pixels.
Circle Displayed(Circle c, int f)
{
    const double half = (f - 1) / 2.0;
    return {std::round((c.x - half) / f) * f + half, std::round((c.y - half) / f) * f + half,
            std::max(1.0, std::round(c.r / f)) * f};
}

// The displayed circle moved by whole displayed pixels and its radius changed, as a rough start.
Circle Moved(Circle c, int f, double dx, double dy, double radiusShare)
{
    return {c.x + std::round(dx) * f, c.y + std::round(dy) * f, std::max(1.0, std::round(c.r * radiusShare / f)) * f};
}

// ---- the evaluation ------------------------------------------------------------------------------

// The measured quantities of a photograph: per Mercury rho', x', y', then rhoS for a double
// exposure; and their 1-sigma.
struct Quantities {
    std::vector<double> values;
    std::vector<double> sigmas;
};

Quantities Evaluated(const MarkedCircles& circles, const SunSqueezes& squeezes, const SampleSpec& spec)
{
    Quantities q;
    if (spec.exposure == SampleExposure::Double) {
        const DoubleEvaluation e = EvaluateDoubleExposure(circles, spec.timeDifferenceSeconds,
                                                          spec.declinationDegrees * RadiansPerDegree, squeezes);
        for (const MercuryEvaluation& m : e.Mercury) {
            q.values.insert(q.values.end(), {double(m.RhoPrime), double(m.XPrime), double(m.YPrime)});
            q.sigmas.insert(q.sigmas.end(), {double(m.RhoPrimeSigma), double(m.XPrimeSigma), double(m.YPrimeSigma)});
        }
        q.values.push_back(double(e.RhoS));
        q.sigmas.push_back(double(e.RhoSSigma));
    } else {
        const SingleEvaluation e =
            EvaluateSingleImage(circles[1], circles[2], spec.psiDegrees * RadiansPerDegree, squeezes[1]);
        q.values = {double(e.RhoPrime), double(e.XPrime), double(e.YPrime)};
        q.sigmas = {double(e.RhoPrimeSigma), double(e.XPrimeSigma), double(e.YPrimeSigma)};
    }
    return q;
}

std::vector<double> TrueQuantities(const SampleTruth& truth)
{
    std::vector<double> q{truth.rho, truth.xPrime, truth.yPrime};
    if (truth.exposure == SampleExposure::Double)
        q.insert(q.end(), {truth.rho2, truth.xPrime2, truth.yPrime2, truth.sunAngularRadiusArcmin});
    return q;
}

// The slots of the marked circles: Suns first, then Mercuries.
MarkedCircles Marked(const std::vector<Circle>& suns, const std::vector<Circle>& mercuries)
{
    MarkedCircles marked{};
    const size_t n = suns.size();
    for (size_t k = 0; k < n; ++k) {
        marked[1 + k] = PreciseOf(FittedCircle{suns[k].x, suns[k].y, suns[k].r, {}}, 1);
        marked[1 + n + k] = PreciseOf(FittedCircle{mercuries[k].x, mercuries[k].y, mercuries[k].r, {}}, 1);
    }
    return marked;
}

// ---- gathering the figures -------------------------------------------------------------------------

struct Tally {
    double sumSquares = 0;
    double largest = 0;
    int count = 0;
    int sigmas = 0;               // errors with a sigma
    int covered = 0;              // errors within their sigma
    int beyond = 0;               // errors beyond GreatestSigmas of their sigma
    double largestInSigmas = 0;   // largest error in units of its sigma

    void Add(double error, double sigma = -1)
    {
        sumSquares += error * error;
        largest = std::max(largest, std::fabs(error));
        ++count;
        if (sigma < 0)
            return;
        ++sigmas;
        if (std::fabs(error) <= sigma)
            ++covered;
        if (!(std::fabs(error) <= GreatestSigmas * sigma))
            ++beyond;
        largestInSigmas = std::max(largestInSigmas, sigma > 0 ? std::fabs(error) / sigma : HUGE_VAL);
    }
    void Add(const Tally& other)
    {
        sumSquares += other.sumSquares;
        largest = std::max(largest, other.largest);
        count += other.count;
        sigmas += other.sigmas;
        covered += other.covered;
        beyond += other.beyond;
        largestInSigmas = std::max(largestInSigmas, other.largestInSigmas);
    }
    double Rms() const { return count ? std::sqrt(sumSquares / count) : 0; }
    double Coverage() const { return sigmas ? double(covered) / sigmas : 0; }
};

struct Figures {
    Tally sunCentre, sunRadius, mercury, mercuryFar;
    Tally wholeSunCentre, wholeSunRadius, wholeMercury;   // whole pixels at 1/2
    Tally position, rhoS;                       // per photograph, fitted
    Tally wholePosition, wholeRhoS;             // whole pixels at 1/2
    Tally sunX, sunY, sunR, mercuryX, mercuryY, mercuryR;   // coverage per coordinate
    Tally positionSigma, rhoSSigma;
    int failures = 0;
    int refused = 0;                            // Suns and Mercuries washed out by overexposure, rightly refused
    int farMismatches = 0;                      // far starts that found another spot
    int photographs = 0;
};

// A Mercury whose darkest pixel is this light (of 255) or lighter has lost most of its shadow to
// the clipped light around it: a fit refused as overexposed is then no failure.
constexpr double WashedOutLevel = 128;

// The light of the Sun's sharp limb at its very edge, in units of the disc's unclipped level
// (about what the levels hold): at 1 or more the limb's whole step is clipped and only its
// blurred foot lies within the scale, and a Sun's fit refused as overexposed is no failure.
double EdgeLight(const SampleSpec& spec)
{
    const double law = spec.limbLaw == SampleLimbLaw::Solar    ? SolarLimbLight(0)
                       : spec.limbLaw == SampleLimbLaw::Linear ? 1 - spec.limbDarkening
                                                               : 0;
    return law * spec.discLevel;
}

// The darkest luminance within Mercury's disc (and a pixel beyond) around its true centre.
double DarkestLevelNear(const PixelView& view, double x, double y, double radius)
{
    double darkest = 255;
    const int reach = int(std::ceil(radius)) + 1;
    for (int py = std::max(0, int(std::lround(y)) - reach); py <= std::min(view.Height - 1, int(std::lround(y)) + reach); ++py)
        for (int px = std::max(0, int(std::lround(x)) - reach); px <= std::min(view.Width - 1, int(std::lround(x)) + reach); ++px) {
            const uint32_t pixel = view.Pixels[py * view.Stride + px];
            darkest = std::min(darkest, 0.299 * ((pixel >> 16) & 0xff) + 0.587 * ((pixel >> 8) & 0xff) + 0.114 * (pixel & 0xff));
        }
    return darkest;
}

void PrintFailure(const char* what, const char* label, size_t k, FitFailure failure)
{
    std::printf("   FAILED: %s %zu of photograph %s: %s\n", what, k + 1, label, FailureName(failure));
}

void MeasurePhotograph(const Photograph& photo, int i, const char* kind, Figures& figures)
{
    const SampleSpec& spec = photo.spec;
    char label[32];
    std::snprintf(label, sizeof label, "%s%d", kind, i);
    TBitmap picture;
    std::vector<unsigned char> file;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture, file);
    // A gamma-encoded picture's file says so, as a camera's or a phone's does (samplegen writes
    // it so too); and its quantization is read from the file, as the program reads it.
    PixelView view = ViewOf(picture);
    view.LevelsEncoded = spec.processing.gamma != 1;
    view.JpegScale = JpegQuantizationScale(file);
    const int f = photo.factor;
    ++figures.photographs;

    std::vector<Circle> trueSuns, trueMercuries, fittedSuns, fittedMercuries, wholeSuns, wholeMercuries;
    MarkedCircles fitted{};
    SunSqueezes squeezes{};
    // The error furthest out in units of its sigma, and which it is.
    double worstSigmas = 0;
    std::string worstWhat;
    auto watch = [&](const std::string& what, double error, double sigma) {
        const double ratio = sigma > 0 ? std::fabs(error) / sigma : HUGE_VAL;
        if (ratio > worstSigmas) {
            worstSigmas = ratio;
            worstWhat = what;
        }
    };
    const size_t n = truth.sunCentres.size();
    double largestLimbOutside = 0;
    for (size_t k = 0; k < n; ++k) {
        const Circle sun{truth.sunCentres[k].x, truth.sunCentres[k].y, truth.sunRadius};
        const Circle mercury{truth.mercuryCentres[k].x, truth.mercuryCentres[k].y, truth.mercuryRadius};
        largestLimbOutside = std::max(largestLimbOutside, truth.limbOutside[k]);
        trueSuns.push_back(sun);
        trueMercuries.push_back(mercury);
        wholeSuns.push_back(Displayed(sun, 2));
        wholeMercuries.push_back(Displayed(mercury, 2));
        figures.wholeSunCentre.Add(wholeSuns.back().x - sun.x);
        figures.wholeSunCentre.Add(wholeSuns.back().y - sun.y);
        figures.wholeSunRadius.Add(wholeSuns.back().r - sun.r);
        figures.wholeMercury.Add(wholeMercuries.back().x - mercury.x);
        figures.wholeMercury.Add(wholeMercuries.back().y - mercury.y);

        const Circle sunStart = Moved(Displayed(sun, f), f, 30 * Spread(i, 30 + k) - 15, 30 * Spread(i, 40 + k) - 15,
                                      0.9 + 0.2 * Spread(i, 50 + k));
        const SunFit sunFit = FitSun(view, sunStart.x, sunStart.y, sunStart.r);
        if (sunFit.Failure == FitFailure::Overexposed && EdgeLight(spec) >= 1) {
            // Refused rightly where the limb's light is clipped down to its blurred foot.
            std::printf("   refused: Sun %zu of photograph %s: overexposed, the sharp limb's light %.2f times the top\n",
                        k + 1, label, EdgeLight(spec));
            ++figures.refused;
            return;
        }
        if (sunFit.Failure != FitFailure::None) {
            PrintFailure("Sun", label, k, sunFit.Failure);
            ++figures.failures;
            return;
        }
        const FittedCircle& s = sunFit.Circle;
        const double ex = s.X - sun.x, ey = s.Y - sun.y, er = s.Radius - sun.r;
        figures.sunCentre.Add(ex);
        figures.sunCentre.Add(ey);
        figures.sunRadius.Add(er);
        figures.sunX.Add(ex, std::sqrt(s.Covariance[0][0]));
        figures.sunY.Add(ey, std::sqrt(s.Covariance[1][1]));
        figures.sunR.Add(er, std::sqrt(s.Covariance[2][2]));
        watch("Sun x", ex, std::sqrt(s.Covariance[0][0]));
        watch("Sun y", ey, std::sqrt(s.Covariance[1][1]));
        watch("Sun r", er, std::sqrt(s.Covariance[2][2]));
        fittedSuns.push_back({s.X, s.Y, s.Radius});
        fitted[1 + k] = PreciseOf(s, 1);
        squeezes[1 + k] = SqueezeOf(sunFit);

        // Near: the displayed circle within two displayed pixels, with the predicted radius
        // (Mercury's relative size plus 2 displayed pixels).
        const double predicted = (std::round(sunStart.r / f * 0.0058) + 2) * f;
        const Circle near = Moved(Displayed(mercury, f), f, 4 * Spread(i, 60 + k) - 2, 4 * Spread(i, 70 + k) - 2, 1);
        KnownMercuryShare known;
        // Known as from the transit's date: off by as much as its 1-sigma says, not exact.
        if (photo.knownShare) {
            const double share = truth.mercuryRadius / truth.sunRadius, sigma = 0.01 * share;
            known = {share + sigma * NormalSpread(i, 95 + k), sigma};
        }
        const MercuryFit mercuryFit = FitMercury(view, near.x, near.y, predicted, s, &sunFit, known);
        if (mercuryFit.Failure == FitFailure::Overexposed) {
            // Refused rightly where the overexposed light left little of Mercury's shadow.
            const double darkest = DarkestLevelNear(view, mercury.x, mercury.y, mercury.r);
            std::printf("   %s: Mercury %zu of photograph %s: overexposed, its darkest pixel at %.0f of 255\n",
                        darkest >= WashedOutLevel ? "refused" : "FAILED", k + 1, label, darkest);
            ++(darkest >= WashedOutLevel ? figures.refused : figures.failures);
            return;
        }
        if (mercuryFit.Failure != FitFailure::None) {
            PrintFailure("Mercury", label, k, mercuryFit.Failure);
            ++figures.failures;
            return;
        }
        const FittedCircle& m = mercuryFit.Circle;
        const double mx = m.X - mercury.x, my = m.Y - mercury.y;
        figures.mercury.Add(mx);
        figures.mercury.Add(my);
        figures.mercuryX.Add(mx, std::sqrt(m.Covariance[0][0]));
        figures.mercuryY.Add(my, std::sqrt(m.Covariance[1][1]));
        figures.mercuryR.Add(m.Radius - mercury.r, std::sqrt(m.Covariance[2][2]));
        watch("Mercury x", mx, std::sqrt(m.Covariance[0][0]));
        watch("Mercury y", my, std::sqrt(m.Covariance[1][1]));
        watch("Mercury r", m.Radius - mercury.r, std::sqrt(m.Covariance[2][2]));
        fittedMercuries.push_back({m.X, m.Y, m.Radius});
        fitted[1 + n + k] = PreciseOf(m, 1);

        if (!photo.farStart)
            continue;
        // Far: up to a fifth of the Sun's radius off, towards the Sun's centre where Mercury is
        // near the limb.
        const double angle = 2 * Pi * Spread(i, 80 + k);   // radians
        const double distance = sun.r * (0.08 + 0.12 * Spread(i, 90 + k));
        double fx = mercury.x + distance * std::cos(angle), fy = mercury.y + distance * std::sin(angle);
        if (std::hypot(fx - sun.x, fy - sun.y) > 0.9 * sun.r) {
            fx = mercury.x + (sun.x - mercury.x) * distance / std::hypot(sun.x - mercury.x, sun.y - mercury.y);
            fy = mercury.y + (sun.y - mercury.y) * distance / std::hypot(sun.x - mercury.x, sun.y - mercury.y);
        }
        const Circle far = Displayed({fx, fy, predicted}, f);
        const MercuryFit farFit = FitMercury(view, far.x, far.y, predicted, s, &sunFit, known);
        if (farFit.Failure != FitFailure::None || std::hypot(farFit.Circle.X - mercury.x, farFit.Circle.Y - mercury.y) > 1) {
            std::printf("   far start of Mercury %zu of photograph %s: %s\n", k + 1, label,
                        farFit.Failure != FitFailure::None ? FailureName(farFit.Failure) : "found another spot");
            ++figures.farMismatches;
        } else {
            figures.mercuryFar.Add(farFit.Circle.X - mercury.x);
            figures.mercuryFar.Add(farFit.Circle.Y - mercury.y);
        }
    }

    const std::vector<double> truthQ = TrueQuantities(truth);
    const Quantities fitQ = Evaluated(fitted, squeezes, spec);
    const Quantities wholeQ = Evaluated(Marked(wholeSuns, wholeMercuries), SunSqueezes{}, spec);
    double worstPosition = 0, worstWhole = 0;
    for (size_t q = 0; q < truthQ.size(); ++q) {
        const bool rhoS = spec.exposure == SampleExposure::Double && q + 1 == truthQ.size();
        (rhoS ? figures.rhoS : figures.position).Add(fitQ.values[q] - truthQ[q]);
        (rhoS ? figures.wholeRhoS : figures.wholePosition).Add(wholeQ.values[q] - truthQ[q]);
        (rhoS ? figures.rhoSSigma : figures.positionSigma).Add(fitQ.values[q] - truthQ[q], fitQ.sigmas[q]);
        watch(rhoS ? "rhoS" : "position", fitQ.values[q] - truthQ[q], fitQ.sigmas[q]);
        if (!rhoS) {
            worstPosition = std::max(worstPosition, std::fabs(fitQ.values[q] - truthQ[q]));
            worstWhole = std::max(worstWhole, std::fabs(wholeQ.values[q] - truthQ[q]));
        }
    }
    std::printf("%-5s %-6s R %6.1f  seeing %.2f  f %d%s%s  Sun %+.4f %+.4f %+.4f  Mercury %+.4f %+.4f"
                "  position %.5f (whole pixels %.5f)",
                label, spec.exposure == SampleExposure::Double ? "double" : "single", spec.sunRadius,
                spec.seeingPixels, f, largestLimbOutside > 0 ? "  cut" : "", photo.overlap ? "  overlap" : "",
                fittedSuns[0].x - trueSuns[0].x, fittedSuns[0].y - trueSuns[0].y, fittedSuns[0].r - trueSuns[0].r,
                fittedMercuries[0].x - trueMercuries[0].x, fittedMercuries[0].y - trueMercuries[0].y, worstPosition,
                worstWhole);
    if (spec.exposure == SampleExposure::Double)
        std::printf("  rhoS %+.4f' (%+.4f')", fitQ.values.back() - truthQ.back(), wholeQ.values.back() - truthQ.back());
    std::printf("  worst %.1f sigma (%s)\n", worstSigmas, worstWhat.c_str());
    std::fflush(stdout);
}

// ---- the kinds of photographs -----------------------------------------------------------------------

struct Kind {
    const char* name;       // in the tables
    const char* label;      // before each photograph's number in the list
    int count;
    std::function<Photograph(int)> make;
    double positionGoal;
    Figures figures;
};

std::vector<Kind> OtherKinds()
{
    return {
        {"Squeezed Suns (0.4, 1, 3 %)", "Q", 15, MakeSqueezedPhotograph, PositionGoal, {}},
        {"Mercury in the notch (1 - k to 1 + k/2)", "N", 14, MakeNotchPhotograph, NotchPositionGoal, {}},
        {"Penumbra touching Mercury", "P", 12, MakePenumbraPhotograph, PositionGoal, {}},
        {"Other limb darkening laws", "D", 15, MakeLawPhotograph, PositionGoal, {}},
        {"No blur (JPEG quality 70 to 100)", "S", 12, MakeSharpPhotograph, PositionGoal, {}},
        {"Other noise, JPEG, colours, sizes", "V", 15, MakeVariedPhotograph, PositionGoal, {}},
        {"Phones' processed photographs", "F", 10, MakePhonePhotographOf, PositionGoal, {}},
        {"Overexposed (1.3 to 4 times)", "O", 24, MakeOverexposedPhotograph, PositionGoal, {}},
    };
}

// ---- speed -------------------------------------------------------------------------------------------

struct Times {
    double best = 0;
    double median = 0;
};

Times Summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

bool MeasureSpeed(Times& sun, Times& mercury, double& radius)
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = 6000;
    spec.height = 4000;
    spec.sunRadius = 1900;
    spec.rho = 0.6;
    spec.thetaDegrees = 140;
    spec.seed = 6000;
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const PixelView view = ViewOf(picture);
    radius = truth.sunRadius;
    const Circle start = Moved(Displayed({truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius}, 4), 4, 7, -5,
                               1.04);
    std::vector<double> sunTimes, mercuryTimes;
    SunFit fit;
    for (int run = 0; run < SpeedRuns; ++run) {
        const Clock::time_point begin = Clock::now();
        fit = FitSun(view, start.x, start.y, start.r);
        sunTimes.push_back(MillisecondsSince(begin));
    }
    if (fit.Failure != FitFailure::None)
        return false;
    const Circle near = Displayed({truth.mercuryCentres[0].x + 3, truth.mercuryCentres[0].y - 2, 16}, 4);
    MercuryFit mercuryFit;
    for (int run = 0; run < SpeedRuns; ++run) {
        const Clock::time_point begin = Clock::now();
        mercuryFit = FitMercury(view, near.x, near.y, near.r, fit.Circle, &fit);
        mercuryTimes.push_back(MillisecondsSince(begin));
    }
    sun = Summary(sunTimes);
    mercury = Summary(mercuryTimes);
    return mercuryFit.Failure == FitFailure::None;
}

// ---- the tables -----------------------------------------------------------------------------------------

struct Row {
    std::vector<std::string> cells;
    bool met = true;
};

std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A Markdown table; the last column of a row whose goal is missed is marked "(over)".
void PrintTable(const std::vector<std::string>& heads, const std::vector<Row>& rows)
{
    std::vector<size_t> w(heads.size());
    for (size_t c = 0; c < heads.size(); ++c)
        w[c] = heads[c].size();
    auto cell = [&](const Row& r, size_t c) { return r.cells[c] + (c + 1 == heads.size() && !r.met ? " (over)" : ""); };
    for (const Row& r : rows)
        for (size_t c = 0; c < heads.size(); ++c)
            w[c] = std::max(w[c], cell(r, c).size());
    auto line = [&](auto text) {
        std::printf("|");
        for (size_t c = 0; c < heads.size(); ++c)
            std::printf(" %-*s |", int(w[c]), text(c).c_str());
        std::printf("\n");
    };
    line([&](size_t c) { return heads[c]; });
    line([&](size_t c) { return std::string(w[c], '-'); });
    for (const Row& r : rows)
        line([&](size_t c) { return cell(r, c); });
}

using honesty::NormalBeyond;
using honesty::NormalWithin;

// Of an exact normal 1-sigma at the tally's count: the chance of a share within 1 sigma as far
// from the normal's, of as many errors beyond 3 sigma, and of an error as large in sigmas.
double ShareChance(const Tally& t) { return honesty::ShareChance(t.sigmas, t.covered); }
double BeyondChance(const Tally& t) { return honesty::BeyondChance(t.sigmas, t.beyond); }
double LargestChance(const Tally& t) { return honesty::LargestChance(t.sigmas, t.largestInSigmas); }

// A kind's column: as an exact 1-sigma might give it.
bool Honest(const Tally& t)
{
    return t.sigmas == 0
           || (ShareChance(t) >= LeastChance && BeyondChance(t) >= LeastChance && LargestChance(t) >= LeastChance);
}

// All kinds' errors of one column together: within the band, with no more errors beyond 3 sigma
// and none larger than an exact 1-sigma might give. (The share within is held to the band, not
// to its chance: on 600 errors that would ask for 68.3 % to within 5 points.)
bool HonestTogether(const Tally& t)
{
    return t.sigmas == 0
           || (t.Coverage() >= LeastCoverage && t.Coverage() <= GreatestCoverage && BeyondChance(t) >= LeastChance
               && LargestChance(t) >= LeastChance);
}

// "62 %; 2.1" for a tally ("62 % of 45; 2.1" counted): the share within 1 sigma and the largest
// error in sigmas; "!" after it where an exact 1-sigma would hardly give it.
std::string Honesty(const Tally& t, bool counted = false)
{
    if (t.sigmas == 0)
        return "-";
    return Format("%.0f %%", 100 * t.Coverage()) + (counted ? Format(" of %.0f", t.sigmas) : std::string())
           + Format("; %.1f", t.largestInSigmas) + (Honest(t) ? "" : " !");
}

// All kinds' errors together, column by column, against what an exact normal 1-sigma gives:
// the share within 1 sigma with its scatter by chance, the count beyond 3 sigma with its
// expectation and chance, the largest error in sigmas; as a table, each column's goal the band
// besides the chances. Whether every column met it.
bool PrintPooledHonesty(const std::vector<std::pair<std::string, Tally>>& columns)
{
    std::vector<Row> rows;
    bool met = true;
    for (const auto& [name, t] : columns) {
        if (t.sigmas == 0)
            continue;
        const double expected = NormalBeyond * t.sigmas;
        rows.push_back({{name, std::to_string(t.sigmas),
                         Format("%.1f %% (+-%.1f %%)", 100 * t.Coverage(),
                                100 * std::sqrt(NormalWithin * (1 - NormalWithin) / t.sigmas)),
                         Format("%.0f (%.1f expected; chance %.0f %%)", t.beyond, expected, 100 * BeyondChance(t)),
                         Format("%.1f (chance %.0f %%)", t.largestInSigmas, 100 * LargestChance(t)),
                         Format("55-80 %%; chances >= %.1f %%", 100 * LeastChance)},
                        HonestTogether(t)});
        met &= rows.back().met;
    }
    std::printf("\nAll kinds together (an exact normal 1-sigma has %.1f %% within it):\n\n", 100 * NormalWithin);
    PrintTable({"Errors", "Count", "Within 1 sigma", "Beyond 3 sigma", "Largest in sigmas", "Goal"}, rows);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Accuracy, honesty and speed of the circle fits on generated photographs with "
                                     "known truth.");
    parser.addPositionalArgument("photographs",
                                 "Realistic photographs of the main set (default " + QString::number(DefaultPhotographs)
                                     + ").",
                                 "[photographs]");
    const QCommandLineOption kindsOption(
        "kinds", "Only these kinds of photographs, by their labels: R (realistic), L (Mercury at the limb) and the "
                 "labels of the others (Q, N, P, D, S, V, F, O); the tables cover those measured.",
        "labels");
    parser.addOption(kindsOption);
    if (const std::optional<int> done = ParseCommandLine(parser, QCoreApplication::arguments(),
                                                         {"bench_fit", "1.0", "Usage: bench_fit [photographs]"},
                                                         std::cout, std::cerr))
        return *done;
    int photographs = DefaultPhotographs;
    std::string wanted = "RLQNPDSVFO";
    try {
        const QStringList positional = parser.positionalArguments();
        if (positional.size() > 1) throw CommandLineError{"takes one number of photographs at most"};
        if (!positional.isEmpty()) photographs = IntegerArgument(positional.first(), "photographs");
        if (photographs < 1) throw CommandLineError{"photographs wants 1 or more"};
        if (parser.isSet(kindsOption)) {
            wanted = parser.value(kindsOption).toUpper().toStdString();
            for (char label : wanted)
                if (std::string("RLQNPDSVFO,").find(label) == std::string::npos)
                    throw CommandLineError{std::string("--kinds knows no kind ") + label};
        }
    } catch (const CommandLineError& error) {
        std::cerr << "bench_fit: " << error.message << "\n";
        return 1;
    }
    try {
        Figures fig;
        std::printf("%d photographs; errors fitted minus true (pixels), position = largest error of rho', x', y'"
                    " (solar radii)\n", photographs);
        std::fflush(stdout);
        const Clock::time_point start = Clock::now();
        auto isWanted = [&](const char* label) { return wanted.find(label[0]) != std::string::npos; };
        if (isWanted("R"))
            for (int i = 0; i < photographs; ++i)
                MeasurePhotograph(MakePhotograph(i), i, "", fig);
        // Mercury at the limb (marked L): counted on their own, but for failures.
        Figures limb;
        if (isWanted("L"))
            for (int i = 0; i < LimbPhotographs; ++i)
                MeasurePhotograph(MakeLimbPhotograph(i), i, "L", limb);
        std::vector<Kind> kinds = OtherKinds();
        std::erase_if(kinds, [&](const Kind& kind) { return !isWanted(kind.label); });
        for (Kind& kind : kinds)
            for (int i = 0; i < kind.count; ++i)
                MeasurePhotograph(kind.make(i), i, kind.label, kind.figures);
        int failures = fig.failures + limb.failures, farMismatches = fig.farMismatches + limb.farMismatches;
        for (const Kind& kind : kinds)
            failures += kind.figures.failures;
        Times sunTime, mercuryTime;
        double speedRadius = 0;
        const bool speedOk = !isWanted("R") || MeasureSpeed(sunTime, mercuryTime, speedRadius);

        std::vector<Row> rows;
        auto add = [&](std::string figure, std::string fitted, std::string whole, std::string goal, bool met) {
            rows.push_back({{figure, fitted, whole, goal}, met});
        };
        add("Sun centre, RMS", Format("%.4f px", fig.sunCentre.Rms()), Format("%.2f px", fig.wholeSunCentre.Rms()),
            Format("<= %.2f px", SunCentreGoal), fig.sunCentre.Rms() <= SunCentreGoal);
        add("Sun radius, RMS", Format("%.4f px", fig.sunRadius.Rms()), Format("%.2f px", fig.wholeSunRadius.Rms()),
            Format("<= %.2f px", SunRadiusGoal), fig.sunRadius.Rms() <= SunRadiusGoal);
        add("Mercury centre, RMS", Format("%.4f px", fig.mercury.Rms()), Format("%.2f px", fig.wholeMercury.Rms()),
            Format("<= %.2f px", MercuryGoal), fig.mercury.Rms() <= MercuryGoal);
        add("Mercury at the limb, RMS", Format("%.4f px", limb.mercury.Rms()), "", Format("<= %.2f px", MercuryGoal),
            limb.mercury.Rms() <= MercuryGoal);
        add("Mercury from a far start, RMS", Format("%.4f px", fig.mercuryFar.Rms()), "",
            Format("<= %.2f px", MercuryGoal), fig.mercuryFar.Rms() <= MercuryGoal);
        add("rho', x', y', largest", Format("%.5f", fig.position.largest),
            Format("%.5f (RMS %.5f)", fig.wholePosition.largest, fig.wholePosition.Rms()),
            Format("<= %.3f", PositionGoal), fig.position.largest <= PositionGoal);
        add("rho', x', y' at the limb, largest", Format("%.5f", limb.position.largest), "",
            Format("<= %.3f", PositionGoal), limb.position.largest <= PositionGoal);
        add("rhoS, largest", Format("%.4f'", fig.rhoS.largest),
            Format("%.4f' (RMS %.4f')", fig.wholeRhoS.largest, fig.wholeRhoS.Rms()), Format("<= %.2f'", RhoSGoal),
            fig.rhoS.largest <= RhoSGoal);
        add(Format("Sun fit, R %.0f px in 6000 x 4000", speedRadius),
            Format("%.1f ms (median %.1f)", sunTime.best, sunTime.median), "", Format("<= %.0f ms", SunTimeGoal),
            speedOk && sunTime.best <= SunTimeGoal);
        add("Mercury fit, same photograph", Format("%.1f ms (median %.1f)", mercuryTime.best, mercuryTime.median), "",
            Format("<= %.0f ms", MercuryTimeGoal), speedOk && mercuryTime.best <= MercuryTimeGoal);
        if (isWanted("R")) {
            std::printf("\n");
            PrintTable({"Figure", "Fit", "Whole pixels at 1/2", "Goal"}, rows);
        } else {
            rows.clear();
        }

        // Accuracy of every kind: the realistic photographs, at the limb, and the others.
        std::vector<Row> accuracy, honesty;
        Tally pooledSuns, pooledMercuries, pooledPositions, pooledRhoS, pooled;   // every kind's, by column; all
        auto addKind = [&](const char* name, int count, const Figures& f, double positionGoal) {
            if (count == 0)
                return;
            const bool positionsMet = f.position.largest <= positionGoal && f.rhoS.largest <= RhoSGoal && f.failures == 0;
            const std::string refused = f.refused > 0 ? " (" + std::to_string(f.refused) + " washed out)" : "";
            accuracy.push_back({{name, std::to_string(count - f.failures - f.refused) + " of " + std::to_string(count) + refused,
                                 Format("%.4f px", f.sunCentre.Rms()), Format("%.4f px", f.sunRadius.Rms()),
                                 Format("%.4f px", f.mercury.Rms()), Format("%.5f", f.position.largest),
                                 f.rhoS.count ? Format("%.4f'", f.rhoS.largest) : std::string("-"),
                                 Format("<= %.3f; ", positionGoal) + Format("%.2f'", RhoSGoal)},
                                positionsMet});
            Tally suns, mercuries;
            for (const Tally* t : {&f.sunX, &f.sunY, &f.sunR})
                suns.Add(*t);
            for (const Tally* t : {&f.mercuryX, &f.mercuryY, &f.mercuryR})
                mercuries.Add(*t);
            pooledSuns.Add(suns);
            pooledMercuries.Add(mercuries);
            pooledPositions.Add(f.positionSigma);
            pooledRhoS.Add(f.rhoSSigma);
            for (const Tally* t : std::initializer_list<const Tally*>{&suns, &mercuries, &f.positionSigma, &f.rhoSSigma})
                pooled.Add(*t);
            const bool honest = Honest(suns) && Honest(mercuries) && Honest(f.positionSigma) && Honest(f.rhoSSigma);
            honesty.push_back({{name, Honesty(suns, true), Honesty(mercuries, true), Honesty(f.positionSigma, true),
                                Honesty(f.rhoSSigma, true),
                                Honesty(f.sunX) + ", " + Honesty(f.sunY) + ", " + Honesty(f.sunR),
                                Honesty(f.mercuryX) + ", " + Honesty(f.mercuryY) + ", " + Honesty(f.mercuryR),
                                Format("as an exact 1-sigma (%.1f %%)", 100 * LeastChance)},
                               honest});
        };
        addKind("Realistic", fig.photographs, fig, PositionGoal);
        addKind("Mercury at the limb (1 - k, 1 - 2k, 0.99)", limb.photographs, limb, PositionGoal);
        for (const Kind& kind : kinds)
            addKind(kind.name, kind.figures.photographs, kind.figures, kind.positionGoal);
        std::printf("\n");
        PrintTable({"Photographs", "Fitted", "Sun centre RMS", "Sun radius RMS", "Mercury RMS", "rho', x', y' largest",
                    "rhoS largest", "Goal"},
                   accuracy);
        std::printf("\nWithin 1 sigma; the largest error in sigmas:\n\n");
        PrintTable({"Photographs", "Suns", "Mercuries", "rho', x', y'", "rhoS", "Sun x, y, radius",
                    "Mercury x, y, radius", "Goal"},
                   honesty);
        const bool pooledHonest = PrintPooledHonesty({{"Suns (x, y, radius)", pooledSuns},
                                                      {"Mercuries (x, y, radius)", pooledMercuries},
                                                      {"rho', x', y'", pooledPositions},
                                                      {"rhoS", pooledRhoS},
                                                      {"All", pooled}});
        std::printf("\n%d photographs in %.0f s; %d failed fits; %d far Mercury starts that did not find Mercury.\n"
                    "Whole pixels: the true circles rounded to the grid of the picture reduced by 2 and mapped back.\n"
                    "Times are the best of %d runs, medians in brackets.\n",
                    fig.photographs + limb.photographs + [&] {
                        int n = 0;
                        for (const Kind& kind : kinds)
                            n += kind.figures.photographs;
                        return n;
                    }(),
                    MillisecondsSince(start) / 1000, failures, farMismatches, SpeedRuns);
        bool missed = failures > 0 || !speedOk || !pooledHonest;
        for (const std::vector<Row>* table : {&rows, &accuracy, &honesty})
            for (const Row& r : *table)
                missed |= !r.met;
        return missed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BROKEN: %s\n", error.what());
        return 1;
    }
}
