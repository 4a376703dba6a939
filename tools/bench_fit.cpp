// Accuracy, honesty and speed of the automatic circle fits (app/limbfit.h), printed as one table
// at the end of one run:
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
//  2. Honesty: the share of the errors within the reported 1 sigma (about 2/3 is honest).
//  3. Speed: one Sun fit and one Mercury fit on a 6000 x 4000 photograph with a Sun of radius
//     1900 pixels, best and median of several runs.
//
// The evaluation here (rho', theta', x', y', rhoS from the circles) is kept small and local.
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
#include <numbers>
#include <string>
#include <vector>

#include "fit/limbfit.h"
#include "library/bitmap.h"
#include "tools/samples.h"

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
constexpr double RhoSGoal = 0.02;          // arc minutes, every photograph
constexpr double SunTimeGoal = 50;         // ms
constexpr double MercuryTimeGoal = 50;     // ms: one fit, like the Sun's

using Clock = std::chrono::steady_clock;

PixelView ViewOf(const TBitmap& picture)
{
    const std::ptrdiff_t stride = picture.Height() > 1 ? picture.ScanLine(1) - picture.ScanLine(0) : picture.Width();
    return {picture.ScanLine(0), picture.Width(), picture.Height(), stride};
}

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

// ---- the photographs ---------------------------------------------------------------------------

struct Photograph {
    SampleSpec spec;
    int factor = 2;           // reduction at which its circles are started
    bool cut = false;         // a fifth of a limb outside the picture
    bool overlap = false;     // the two Suns overlap
    bool limb = false;        // Mercury at the limb
};

Photograph MakePhotograph(int i)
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
    // Spots away from Mercury: one well inside, one near the limb.
    const double mercuryDirection = s.psiDegrees + s.thetaDegrees;   // degrees
    s.spots = {SampleSpot{0.3 + 0.3 * Spread(i, 11), mercuryDirection + 100 + 60 * Spread(i, 12),
                          0.008 + 0.006 * Spread(i, 13), 0.02 + 0.01 * Spread(i, 14), 0.22, 0.72, i},
               SampleSpot{0.92 + 0.05 * Spread(i, 15), mercuryDirection + 200 + 60 * Spread(i, 16),
                          0.006 + 0.004 * Spread(i, 17), 0.016 + 0.006 * Spread(i, 18), 0.28, 0.78, i + 100}};
    const double margin = 0.15 * s.sunRadius + 20;
    double shift = 0;
    if (s.exposure == SampleExposure::Double) {
        // The shift 1.6 to 2.6 solar radii: the Suns overlap in some photographs.
        const double shiftRadii = 1.6 + 1.0 * Spread(i, 19);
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

// Photograph i with Mercury at the limb: at internal contact, a diameter inside it or at rho'
// 0.99 in turn (Mercury 2 of a double exposure a little further inside).
Photograph MakeLimbPhotograph(int i)
{
    Photograph p = MakePhotograph(100 + i);
    SampleSpec& s = p.spec;
    const SampleTruth truth = SampleGeometry(s);
    const double k = truth.mercuryRadius / truth.sunRadius;
    s.rho = i % 3 == 0 ? 1 - k : i % 3 == 1 ? 1 - 2 * k : 0.99;
    if (s.rho2)
        s.rho2 = s.rho - 0.002;
    p.limb = true;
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

// rho', x', y' of Mercury against its Sun, and theta' (degrees), measured from psi (degrees).
struct Position {
    double rho = 0, x = 0, y = 0;
};

Position Evaluate(Circle sun, Circle mercury, double psiDegrees)
{
    const double right = mercury.x - sun.x;
    const double up = sun.y - mercury.y;
    const double theta = std::atan2(up, right) - psiDegrees * RadiansPerDegree;   // radians
    const double rho = std::hypot(right, up) / sun.r;
    return {rho, rho * std::cos(theta), rho * std::sin(theta)};
}

double DirectionDegrees(Circle from, Circle to)
{
    return std::atan2(from.y - to.y, to.x - from.x) / RadiansPerDegree;
}

// The Sun's angular radius, arc minutes, from the two Suns of a double exposure.
double RhoS(Circle sun1, Circle sun2, double declinationDegrees, int seconds)
{
    const double shift = std::hypot(sun2.x - sun1.x, sun2.y - sun1.y);
    return std::cos(declinationDegrees * RadiansPerDegree) * 15 * seconds / 60 / shift * (sun1.r + sun2.r) / 2;
}

// The measured quantities of a photograph from its circles: per Mercury rho', x', y', then rhoS
// for a double exposure.
std::vector<double> Quantities(const std::vector<Circle>& suns, const std::vector<Circle>& mercuries,
                               const SampleSpec& spec)
{
    const bool two = suns.size() == 2;
    const double psi = two ? DirectionDegrees(suns[0], suns[1]) : 0;
    std::vector<double> q;
    for (size_t k = 0; k < suns.size(); ++k) {
        const Position p = Evaluate(suns[k], mercuries[k], psi);
        q.insert(q.end(), {p.rho, p.x, p.y});
    }
    if (two)
        q.push_back(RhoS(suns[0], suns[1], spec.declinationDegrees, spec.timeDifferenceSeconds));
    return q;
}

// Standard deviations of the quantities, from the circles' covariances by numerical derivatives.
std::vector<double> QuantitySigmas(const std::vector<Circle>& suns, const std::vector<FittedCircle>& sunFits,
                                   const std::vector<Circle>& mercuries, const std::vector<FittedCircle>& mercuryFits,
                                   const SampleSpec& spec)
{
    const std::vector<double> base = Quantities(suns, mercuries, spec);
    std::vector<double> variance(base.size(), 0.0);
    auto add = [&](const FittedCircle& fitted, const std::function<std::vector<double>(int, double)>& moved) {
        constexpr double H = 1e-4;   // pixels
        std::array<std::vector<double>, 3> derivative;
        for (int a = 0; a < 3; ++a) {
            const std::vector<double> q = moved(a, H);
            for (size_t i = 0; i < q.size(); ++i)
                derivative[a].push_back((q[i] - base[i]) / H);
        }
        for (size_t i = 0; i < base.size(); ++i)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    variance[i] += derivative[a][i] * fitted.Covariance[a][b] * derivative[b][i];
    };
    auto shifted = [](Circle c, int a, double h) {
        (a == 0 ? c.x : a == 1 ? c.y : c.r) += h;
        return c;
    };
    for (size_t k = 0; k < suns.size(); ++k) {
        add(sunFits[k], [&](int a, double h) {
            std::vector<Circle> s = suns;
            s[k] = shifted(s[k], a, h);
            return Quantities(s, mercuries, spec);
        });
        add(mercuryFits[k], [&](int a, double h) {
            std::vector<Circle> m = mercuries;
            m[k] = shifted(m[k], a, h);
            return Quantities(suns, m, spec);
        });
    }
    for (double& v : variance)
        v = std::sqrt(std::max(v, 0.0));
    return variance;
}

// ---- gathering the figures -------------------------------------------------------------------------

struct Tally {
    double sumSquares = 0;
    double largest = 0;
    int count = 0;
    int covered = 0;   // errors within their sigma

    void Add(double error, double sigma = -1)
    {
        sumSquares += error * error;
        largest = std::max(largest, std::fabs(error));
        ++count;
        if (sigma >= 0 && std::fabs(error) <= sigma)
            ++covered;
    }
    double Rms() const { return count ? std::sqrt(sumSquares / count) : 0; }
    double Coverage() const { return count ? double(covered) / count : 0; }
};

struct Figures {
    Tally sunCentre, sunRadius, mercury, mercuryFar;
    Tally wholeSunCentre, wholeSunRadius, wholeMercury;   // whole pixels at 1/2
    Tally position, rhoS;                       // per photograph, fitted
    Tally wholePosition, wholeRhoS;             // whole pixels at 1/2
    Tally sunX, sunY, sunR, mercuryX, mercuryY;   // coverage per coordinate
    Tally positionSigma, rhoSSigma;
    Tally limbMercury, limbMercuryX, limbMercuryY;   // Mercury at the limb
    int failures = 0;
    int farMismatches = 0;                      // far starts that found another spot
    int photographs = 0;
};

void PrintFailure(const char* what, int photo, size_t k, FitFailure failure)
{
    std::printf("   FAILED: %s %zu of photograph %d: %s\n", what, k + 1, photo, FailureName(failure));
}

void MeasurePhotograph(int i, Figures& figures, bool limb)
{
    const Photograph photo = limb ? MakeLimbPhotograph(i) : MakePhotograph(i);
    const SampleSpec& spec = photo.spec;
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const PixelView view = ViewOf(picture);
    const int f = photo.factor;
    ++figures.photographs;

    std::vector<Circle> trueSuns, trueMercuries, fittedSuns, fittedMercuries, wholeSuns, wholeMercuries;
    std::vector<FittedCircle> sunCircles, mercuryCircles;
    double largestLimbOutside = 0;
    for (size_t k = 0; k < truth.sunCentres.size(); ++k) {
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
        if (sunFit.Failure != FitFailure::None) {
            PrintFailure("Sun", i, k, sunFit.Failure);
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
        fittedSuns.push_back({s.X, s.Y, s.Radius});
        sunCircles.push_back(s);

        // Near: the displayed circle within two displayed pixels, with the predicted radius
        // (Mercury's relative size plus 2 displayed pixels).
        const double predicted = (std::round(sunStart.r / f * 0.0058) + 2) * f;
        const Circle near = Moved(Displayed(mercury, f), f, 4 * Spread(i, 60 + k) - 2, 4 * Spread(i, 70 + k) - 2, 1);
        const MercuryFit mercuryFit = FitMercury(view, near.x, near.y, predicted, s, &sunFit);
        if (mercuryFit.Failure != FitFailure::None) {
            PrintFailure("Mercury", i, k, mercuryFit.Failure);
            ++figures.failures;
            return;
        }
        const FittedCircle& m = mercuryFit.Circle;
        const double mx = m.X - mercury.x, my = m.Y - mercury.y;
        (limb ? figures.limbMercury : figures.mercury).Add(mx);
        (limb ? figures.limbMercury : figures.mercury).Add(my);
        (limb ? figures.limbMercuryX : figures.mercuryX).Add(mx, std::sqrt(m.Covariance[0][0]));
        (limb ? figures.limbMercuryY : figures.mercuryY).Add(my, std::sqrt(m.Covariance[1][1]));
        fittedMercuries.push_back({m.X, m.Y, m.Radius});
        mercuryCircles.push_back(m);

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
        const MercuryFit farFit = FitMercury(view, far.x, far.y, predicted, s, &sunFit);
        if (farFit.Failure != FitFailure::None || std::hypot(farFit.Circle.X - mercury.x, farFit.Circle.Y - mercury.y) > 1) {
            std::printf("   far start of Mercury %zu of photograph %d: %s\n", k + 1, i,
                        farFit.Failure != FitFailure::None ? FailureName(farFit.Failure) : "found another spot");
            ++figures.farMismatches;
        } else {
            figures.mercuryFar.Add(farFit.Circle.X - mercury.x);
            figures.mercuryFar.Add(farFit.Circle.Y - mercury.y);
        }
    }

    const std::vector<double> truthQ = Quantities(trueSuns, trueMercuries, spec);
    const std::vector<double> fitQ = Quantities(fittedSuns, fittedMercuries, spec);
    const std::vector<double> wholeQ = Quantities(wholeSuns, wholeMercuries, spec);
    const std::vector<double> sigmaQ = QuantitySigmas(fittedSuns, sunCircles, fittedMercuries, mercuryCircles, spec);
    double worstPosition = 0, worstWhole = 0;
    for (size_t q = 0; q < truthQ.size(); ++q) {
        const bool rhoS = spec.exposure == SampleExposure::Double && q + 1 == truthQ.size();
        Tally& fitted = rhoS ? figures.rhoS : figures.position;
        Tally& whole = rhoS ? figures.wholeRhoS : figures.wholePosition;
        Tally& honesty = rhoS ? figures.rhoSSigma : figures.positionSigma;
        fitted.Add(fitQ[q] - truthQ[q]);
        whole.Add(wholeQ[q] - truthQ[q]);
        honesty.Add(fitQ[q] - truthQ[q], sigmaQ[q]);
        if (!rhoS) {
            worstPosition = std::max(worstPosition, std::fabs(fitQ[q] - truthQ[q]));
            worstWhole = std::max(worstWhole, std::fabs(wholeQ[q] - truthQ[q]));
        }
    }
    std::printf("%2d%s %-6s R %6.1f  seeing %.2f  f %d%s%s  Sun %+.4f %+.4f %+.4f  Mercury %+.4f %+.4f"
                "  position %.5f (whole pixels %.5f)",
                i, limb ? "L" : " ", spec.exposure == SampleExposure::Double ? "double" : "single", spec.sunRadius, spec.seeingPixels, f,
                largestLimbOutside > 0 ? "  cut" : "", photo.overlap ? "  overlap" : "",
                fittedSuns[0].x - trueSuns[0].x, fittedSuns[0].y - trueSuns[0].y, fittedSuns[0].r - trueSuns[0].r,
                fittedMercuries[0].x - trueMercuries[0].x, fittedMercuries[0].y - trueMercuries[0].y, worstPosition,
                worstWhole);
    if (spec.exposure == SampleExposure::Double)
        std::printf("  rhoS %+.4f' (%+.4f')", fitQ.back() - truthQ.back(), wholeQ.back() - truthQ.back());
    std::printf("\n");
    std::fflush(stdout);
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

// ---- the table -----------------------------------------------------------------------------------------

struct Row {
    std::string figure, fitted, reference, goal;
    bool met = true;
};

std::string Format(const char* format, double a, double b = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void PrintTable(const std::vector<Row>& rows)
{
    size_t w[4] = {6, 3, 9, 4};
    for (const Row& r : rows) {
        w[0] = std::max(w[0], r.figure.size());
        w[1] = std::max(w[1], r.fitted.size());
        w[2] = std::max(w[2], r.reference.size());
        w[3] = std::max(w[3], r.goal.size() + (r.met ? 0 : 7));
    }
    auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        std::printf("| %-*s | %-*s | %-*s | %-*s |\n", int(w[0]), a.c_str(), int(w[1]), b.c_str(), int(w[2]), c.c_str(),
                    int(w[3]), d.c_str());
    };
    line("Figure", "Fit", "Whole pixels at 1/2", "Goal");
    std::printf("|%s|%s|%s|%s|\n", std::string(w[0] + 2, '-').c_str(), std::string(w[1] + 2, '-').c_str(),
                std::string(w[2] + 2, '-').c_str(), std::string(w[3] + 2, '-').c_str());
    for (const Row& r : rows)
        line(r.figure, r.fitted, r.reference, r.goal + (r.met ? "" : " (over)"));
}

} // namespace

int main(int argc, char** argv)
{
    const int photographs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultPhotographs;
    try {
        Figures fig;
        std::printf("%d photographs; errors fitted minus true (pixels), position = largest error of rho', x', y'"
                    " (solar radii)\n", photographs);
        std::fflush(stdout);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < photographs; ++i)
            MeasurePhotograph(i, fig, false);
        // Mercury at the limb (marked L): counted on their own, but for failures.
        Figures limb;
        for (int i = 0; i < LimbPhotographs; ++i)
            MeasurePhotograph(i, limb, true);
        fig.failures += limb.failures;
        fig.farMismatches += limb.farMismatches;
        Times sunTime, mercuryTime;
        double speedRadius = 0;
        const bool speedOk = MeasureSpeed(sunTime, mercuryTime, speedRadius);

        std::vector<Row> rows;
        rows.push_back({"Sun centre, RMS", Format("%.4f px", fig.sunCentre.Rms()),
                        Format("%.2f px", fig.wholeSunCentre.Rms()), Format("<= %.2f px", SunCentreGoal),
                        fig.sunCentre.Rms() <= SunCentreGoal});
        rows.push_back({"Sun radius, RMS", Format("%.4f px", fig.sunRadius.Rms()),
                        Format("%.2f px", fig.wholeSunRadius.Rms()), Format("<= %.2f px", SunRadiusGoal),
                        fig.sunRadius.Rms() <= SunRadiusGoal});
        rows.push_back({"Mercury centre, RMS", Format("%.4f px", fig.mercury.Rms()),
                        Format("%.2f px", fig.wholeMercury.Rms()), Format("<= %.2f px", MercuryGoal),
                        fig.mercury.Rms() <= MercuryGoal});
        rows.push_back({"Mercury at the limb, RMS", Format("%.4f px", limb.limbMercury.Rms()), "",
                        Format("<= %.2f px", MercuryGoal), limb.limbMercury.Rms() <= MercuryGoal});
        rows.push_back({"Mercury from a far start, RMS", Format("%.4f px", fig.mercuryFar.Rms()), "",
                        Format("<= %.2f px", MercuryGoal), fig.mercuryFar.Rms() <= MercuryGoal});
        rows.push_back({"rho', x', y', largest", Format("%.5f", fig.position.largest),
                        Format("%.5f (RMS %.5f)", fig.wholePosition.largest, fig.wholePosition.Rms()),
                        Format("<= %.3f", PositionGoal), fig.position.largest <= PositionGoal});
        rows.push_back({"rho', x', y' at the limb, largest", Format("%.5f", limb.position.largest), "",
                        Format("<= %.3f", PositionGoal), limb.position.largest <= PositionGoal});
        rows.push_back({"rhoS, largest", Format("%.4f'", fig.rhoS.largest),
                        Format("%.4f' (RMS %.4f')", fig.wholeRhoS.largest, fig.wholeRhoS.Rms()),
                        Format("<= %.2f'", RhoSGoal), fig.rhoS.largest <= RhoSGoal});
        rows.push_back({"Within 1 sigma: Sun x, y, radius",
                        Format("%.0f %%, ", 100 * fig.sunX.Coverage(), 0) + Format("%.0f %%, ", 100 * fig.sunY.Coverage())
                            + Format("%.0f %%", 100 * fig.sunR.Coverage()),
                        "", "about 68 %"});
        rows.push_back({"Within 1 sigma: Mercury x, y",
                        Format("%.0f %%, ", 100 * fig.mercuryX.Coverage()) + Format("%.0f %%", 100 * fig.mercuryY.Coverage()),
                        "", "about 68 %"});
        rows.push_back({"Within 1 sigma: Mercury at the limb x, y",
                        Format("%.0f %%, ", 100 * limb.limbMercuryX.Coverage())
                            + Format("%.0f %%", 100 * limb.limbMercuryY.Coverage()),
                        "", "about 68 %"});
        rows.push_back({"Within 1 sigma: rho', x', y'; rhoS",
                        Format("%.0f %%; ", 100 * fig.positionSigma.Coverage()) + Format("%.0f %%", 100 * fig.rhoSSigma.Coverage()),
                        "", "about 68 %"});
        rows.push_back({Format("Sun fit, R %.0f px in 6000 x 4000", speedRadius),
                        Format("%.1f ms (median %.1f)", sunTime.best, sunTime.median), "", Format("<= %.0f ms", SunTimeGoal),
                        speedOk && sunTime.best <= SunTimeGoal});
        rows.push_back({"Mercury fit, same photograph", Format("%.1f ms (median %.1f)", mercuryTime.best, mercuryTime.median),
                        "", Format("<= %.0f ms", MercuryTimeGoal), speedOk && mercuryTime.best <= MercuryTimeGoal});
        std::printf("\n");
        PrintTable(rows);
        std::printf("\n%d photographs and %d at the limb in %.0f s; %d failed fits; %d far Mercury starts that did not find Mercury.\n"
                    "Whole pixels: the true circles rounded to the grid of the picture reduced by 2 and mapped back.\n"
                    "Times are the best of %d runs, medians in brackets.\n",
                    fig.photographs, limb.photographs, MillisecondsSince(start) / 1000, fig.failures, fig.farMismatches, SpeedRuns);
        bool missed = fig.failures > 0 || !speedOk;
        for (const Row& r : rows)
            missed |= !r.met;
        return missed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BROKEN: %s\n", error.what());
        return 1;
    }
}
