// Mercury's circle fit (limbfit.h); the method is described at the top of limbfit.cpp.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <Eigen/Dense>

#include "fit/limbfit.h"
#include "fit/limbfit_math.h"

namespace {

using namespace limbfit;

constexpr double ExpectedRadius = 0.5 * (MercuryLeastRadius + MercuryGreatestRadius);   // solar radii
constexpr int MostCandidates = 5;              // dark spots fitted per search
// Model evaluations a whole Mercury fit may spend (a few hundred at most in photographs; half
// as many when it must measure the blur too, which costs twice as much each): so that no
// picture, however strange, keeps it long.
constexpr int MostEvaluations = 240;

// What a candidate must show to pass for Mercury.
// A black disc in front of the Sun takes away all the light behind it, where the other image of
// a double exposure overlaps about half; a blur wider than it makes the darkness uncertain, and
// a picture whose levels are not linear in the light (gamma-encoded, as phones and cameras
// store it) shows it up to twice as dark.
// The limb darkening of the Sun's visible light, I(mu) = 1 - u (1 - mu): u about 0.6 (0.5 in
// red light to 0.75 in blue; Allen's Astrophysical Quantities, 4th ed., section 14.7). Only the
// slope of the light around a Mercury in overexposed light is taken from it, and a share of that
// slope is counted as uncertain.
constexpr double SolarDarkening = 0.6;
constexpr double DarkeningSlopeShare = 0.3;

// The photosphere's relative change of light per pixel at (x, y), in x and in y, by that law.
std::array<double, 2> DarkeningSlope(double sunX, double sunY, double sunRadius, double x, double y)
{
    const double distance = std::hypot(x - sunX, y - sunY);
    if (!(sunRadius > 0) || !(distance > 0))
        return {0, 0};
    const double rho = std::min(distance / sunRadius, 0.995);
    const double mu = std::sqrt(1 - rho * rho);
    const double light = 1 - SolarDarkening * (1 - mu);
    const double outwards = -SolarDarkening * rho / (mu * sunRadius) / light;   // per pixel
    return {outwards * (x - sunX) / distance, outwards * (y - sunY) / distance};
}

// The share of a square's pixels clipped beyond which the light around Mercury is taken as
// overexposed (DarkSpots, ShadowOnBackground).
constexpr double OverexposedShare = 0.5;
constexpr double LeastDarkness = 0.35;
constexpr double GreatestDarkness = 2.2;
constexpr double LeastRadiusShare = 0.6;       // of Mercury's least radius, for the light taken away
constexpr double GreatestRadiusShare = 1.5;    // of its greatest radius
// At the limb Mercury is fitted as black, so its radius comes out as it is: a sunspot there, its
// light taken for a smaller black disc, gives itself away by that.
constexpr double LeastLimbRadiusShare = 0.8;
constexpr double GreatestLimbRadiusShare = 1.25;
// Over the disc, the pixels may stray from the model by this share of the blocked light (or
// three times the noise), and this share of them may be given up; a sunspot's penumbra and
// ragged umbra do not fit a black disc so well.
constexpr double GreatestMisfit = 0.065;   // a sharp Mercury's edge rings in JPEG by some 5 %; a sunspot 11 % and more
constexpr double GreatestLoss = 0.15;
// The pixels tell a disc's radius where its 1-sigma is within this share of it: under a blur
// wider than Mercury its radius trades off against its darkness (1-sigma some 20 % of it, the
// darkness's 30 %), while a Mercury of 2 pixels' radius under a blur of 1.5 is told to 2 %, also
// where a second Sun's light makes it grey.
constexpr double RadiusToldShare = 0.1;
// JPEG's ringing grows as the shadow's edge sharpens: under a blur below this (pixels; the
// pixel's square alone is 0.29) the misfit allowed grows as the blur's inverse. Unblurred, at
// JPEG quality 70 to 85, a Mercury strays by up to 8 %.
constexpr double SharpEdgeBlur = 0.75;
// At the limb, Mercury must fit the pixels far better than the limb alone does (NotchSignificance,
// a chi-square): a notch in the limb's unevenness barely on the Sun reaches some 10, Mercury
// from internal contact to half its radius beyond the limb many hundreds.
constexpr double LeastNotchSignificance = 100;
// Nor is a notch Mercury that fits only as much better than a notch elsewhere along the limb at
// its depth does: it must reach this many times that. Where the model follows the limb, those
// reach 0 to 35 and Mercury from internal contact outwards 740 and more; on a clipped limb that
// falls to nothing at the edge (mu^0.68 at 3.6 times the top) the limb's own unevenness gave
// notches of 27, and one of 202 was taken for Mercury.
constexpr double NotchOverLimb = 10;

// The blur at Mercury may differ from the blur the limb's fit measured by this share of it; and
// where the pixel's square is most of the blur a Gaussian misses of it this (1-sigma, pixels,
// times the square's share of the blur's variance). (At 0.007 the blur's share alone was twice
// the radius's own scatter on generated photographs, blurred alike all over, and their radii
// were off by 0.4 of the 1-sigma in root mean square; where the blur varies across the picture,
// what a phone's processing does to Mercury's edge outweighs it.)
constexpr double BlurMismatch = 0.004;
// At an overexposed limb the blur is measured from the foot of its step alone: to this share.
constexpr double OverexposedBlurShare = 0.02;
constexpr double PixelMismatch = 0.03;
// Beside a sunspot: the pixels clearly darker than the photosphere around (by this share of its
// light, or four times the noise) are left out, and 2.5 blur widths around them (so far the
// blurred edge of a penumbra still darkens by more than the noise); Mercury is then fitted with
// its radius held where at least this share of its edge is left.
constexpr double SpotDarkening = 0.08;
constexpr double LeastEdgeLeft = 0.4;
constexpr double LeastMaskedDarkness = 0.8;
// There the pixels left must lie close to the model: a spot's umbra, its penumbra taken away,
// still strays from a black disc of Mercury's size.
constexpr double GreatestMaskedMisfit = 0.025;

// ---- the Sun that Mercury lies on ----------------------------------------------------------------

// Its limb a circle, or the ellipse of a Sun squeezed by refraction; Radius the circle's radius
// (of an ellipse its long semi-axis).
struct SunDisc {
    double X = 0;
    double Y = 0;
    double Radius = 0;
    Outline outline;
    double tone = LinearTone;   // how the picture's levels are read (limbfit_math.h)

    // The light a pixel's level was encoded from: what Mercury's models are of.
    double Light(double level) const { return Decode(level, tone).value; }

    // How far (pixels) the point lies inside the limb, along its direction from the centre.
    double Depth(double px, double py) const
    {
        return outline.Round() ? Radius - std::hypot(px - X, py - Y) : outline.Depth(px, py);
    }
    // The limb near the point as a circle: of an ellipse the circle through its point in the
    // point's direction, with the ellipse's normal there (its curvature differs from the
    // ellipse's by the squeeze, nothing across a window around Mercury).
    LimbCircle LimbNear(double px, double py, double root, double linear) const
    {
        if (outline.Round())
            return LimbCircle{X, Y, Radius, root, linear};
        const double distance = outline.RadiusToward(px, py);
        const double length = std::hypot(px - X, py - Y);
        const double ux = length > 0 ? (px - X) / length : 1, uy = length > 0 ? (py - Y) / length : 0;
        // The normal: S^T S d for the point d on the ellipse.
        double sx, sy, nx, ny;
        outline.Stretched(ux, uy, sx, sy);
        outline.Stretched(sx, sy, nx, ny);   // S is symmetric
        const double normal = std::hypot(nx, ny);
        nx /= normal;
        ny /= normal;
        const double edgeX = X + distance * ux, edgeY = Y + distance * uy;
        return LimbCircle{edgeX - distance * nx, edgeY - distance * ny, distance, root, linear};
    }
};

SunDisc DiscOf(const FittedCircle& sun, const SunFit* sunFit)
{
    SunDisc disc;
    disc.X = sun.X;
    disc.Y = sun.Y;
    disc.Radius = sun.Radius;
    disc.outline = Outline{sun.X, sun.Y, sun.Radius, 0, 0};
    // The squeeze of the Sun's fit, while the circle is still the fitted one.
    if (sunFit && sunFit->Failure == FitFailure::None && sunFit->Squeeze.Squeezed()
        && std::hypot(sunFit->Circle.X - sun.X, sunFit->Circle.Y - sun.Y) < 1) {
        const double p = sunFit->Squeeze.P, q = sunFit->Squeeze.Q;
        disc.outline = Outline{sun.X, sun.Y, sun.Radius * (1 - std::hypot(p, q)), p, q};
    }
    return disc;
}

// ---- the picture around Mercury ----------------------------------------------------------------

// Sums of luminance over a rectangle of the picture, for box means in constant time.
class SummedArea {
public:
    SummedArea(const PixelView& picture, int left, int top, int right, int bottom)
        : left_(left), top_(top), width_(right - left + 1), height_(bottom - top + 1),
          sums_(size_t(width_ + 1) * (height_ + 1), 0.0), clipped_(sums_.size(), 0)
    {
        for (int y = 0; y < height_; ++y) {
            const uint32_t* row = RowOf(picture, top + y) + left;
            double line = 0;
            int clippedLine = 0;
            for (int x = 0; x < width_; ++x) {
                line += Luminance(row[x]);
                clippedLine += Clipped(row[x]);
                const size_t at = size_t(y + 1) * (width_ + 1) + x + 1, above = at - (width_ + 1);
                sums_[at] = sums_[above] + line;
                clipped_[at] = clipped_[above] + clippedLine;
            }
        }
    }

    // The share of clipped pixels (Clipped) in the square of half-size h around (x, y).
    double ClippedShare(int x, int y, int h) const
    {
        const int x0 = std::clamp(x - h - left_, 0, width_);
        const int x1 = std::clamp(x + h + 1 - left_, 0, width_);
        const int y0 = std::clamp(y - h - top_, 0, height_);
        const int y1 = std::clamp(y + h + 1 - top_, 0, height_);
        const int count = std::max(0, x1 - x0) * std::max(0, y1 - y0);
        auto at = [&](int cx, int cy) { return clipped_[size_t(cy) * (width_ + 1) + cx]; };
        return count > 0 ? double(at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0)) / count : 0;
    }

    // Sum over the square of half-size h around (x, y), clipped to the rectangle; count is set
    // to the pixels summed.
    double Square(int x, int y, int h, int& count) const { return Rectangle(x - h, y - h, x + h, y + h, count); }

    // Sum over the pixels from (fromX, fromY) to (toX, toY), inclusive, clipped to the rectangle.
    double Rectangle(int fromX, int fromY, int toX, int toY, int& count) const
    {
        const int x0 = std::clamp(fromX - left_, 0, width_);
        const int x1 = std::clamp(toX + 1 - left_, 0, width_);
        const int y0 = std::clamp(fromY - top_, 0, height_);
        const int y1 = std::clamp(toY + 1 - top_, 0, height_);
        count = std::max(0, x1 - x0) * std::max(0, y1 - y0);
        return count > 0 ? At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0) : 0;
    }

private:
    double At(int x, int y) const { return sums_[size_t(y) * (width_ + 1) + x]; }

    int left_, top_, width_, height_;
    std::vector<double> sums_;
    std::vector<int> clipped_;   // summed like sums_
};

// Noise of single pixels in the square of half-size half around (x, y), on the Sun (margin or
// more inside its limb) and outside the core around (x, y): from the differences of horizontal
// neighbours, their mean square with the largest tenth left out (so that an edge in the square
// adds little), corrected for what the trimming takes from a normal distribution.
double PixelNoise(const PixelView& picture, const SunDisc& sun, double margin, double x, double y, int half,
                  double core)
{
    std::vector<double> squares;
    const int left = std::max(0, int(x) - half);
    const int right = std::min(picture.Width - 2, int(x) + half);
    const int top = std::max(0, int(y) - half);
    const int bottom = std::min(picture.Height - 1, int(y) + half);
    const int step = std::max(1, (right - left) * (bottom - top) / 40000);
    for (int py = top; py <= bottom; py += step) {
        const uint32_t* row = RowOf(picture, py);
        for (int px = left; px <= right; px += 2) {
            if (sun.Depth(px, py) < margin || std::hypot(px - x, py - y) < core)
                continue;
            const double d = sun.Light(Luminance(row[px + 1])) - sun.Light(Luminance(row[px]));
            squares.push_back(d * d);
        }
    }
    if (squares.size() < 10)
        return 1;
    const size_t kept = squares.size() * 9 / 10;
    std::nth_element(squares.begin(), squares.begin() + kept, squares.end());
    double sum = 0;
    for (size_t i = 0; i < kept; ++i)
        sum += squares[i];
    constexpr double TrimmedShare = 0.623;   // of a normal variance left in its central 90 %
    return std::max(0.05, std::sqrt(sum / kept / TrimmedShare / 2));
}

// The sky's luminance near the Sun: the median of a ring just outside its limb, where it lies in
// the picture; else the picture's darkest tenth.
double SkyNear(const PixelView& picture, const SunDisc& sun)
{
    std::vector<double> levels;
    for (int i = 0; i < 720; ++i) {
        const double angle = 2 * Pi * i / 720;   // radians
        const double limb = sun.outline.RadiusToward(sun.X + std::cos(angle), sun.Y + std::sin(angle));
        for (double reach : {1.04, 1.07, 1.10}) {
            const int x = int(std::lround(sun.X + reach * limb * std::cos(angle)));
            const int y = int(std::lround(sun.Y + reach * limb * std::sin(angle)));
            if (x >= 0 && y >= 0 && x < picture.Width && y < picture.Height)
                levels.push_back(LuminanceAt(picture, x, y));
        }
    }
    if (levels.size() >= 100)
        return Median(levels);
    levels.clear();
    const int step = std::max(1, std::max(picture.Width, picture.Height) / 200);
    for (int y = 0; y < picture.Height; y += step)
        for (int x = 0; x < picture.Width; x += step)
            levels.push_back(LuminanceAt(picture, x, y));
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 10, levels.end());
    return levels[levels.size() / 10];
}

// ---- dark spots: where Mercury may be ------------------------------------------------------------

struct Spot {
    int x = 0;
    int y = 0;
    double contrast = 0;   // share of the light around it missing in its middle
};

struct SearchSetting {
    double expectedRadius = 2;   // pixels
    double sigma = 1.5;          // pixels
    double sky = 0;
    double noise = 1;
    int inner = 1;               // half-size of the middle square
    int ringFrom = 3;            // half-sizes of the square ring around it
    int ringTo = 5;
    double leastContrast = 0.1;
};

// The separate peaks of a contrast map over the rectangle from (left, top), at least leastContrast
// and apart by more than apart pixels, darkest first.
std::vector<Spot> Peaks(const std::vector<float>& contrast, int left, int top, int width, int height, int apart,
                        double leastContrast)
{
    std::vector<Spot> spots;
    for (const MapPeak& p : SeparatePeaks(contrast, width, height, apart, leastContrast, MostCandidates))
        spots.push_back({left + p.x, top + p.y, p.value});
    return spots;
}

// The light around (x, y) in the square ring from half-size from + 1 to to: the middle two of its
// four sides' means, so that a sunspot's penumbra on one side darkens it little.
double RingLight(const SummedArea& sums, int x, int y, int from, int to)
{
    int counts[4];
    double means[4] = {sums.Rectangle(x - to, y - to, x + to, y - from - 1, counts[0]),
                       sums.Rectangle(x - to, y + from + 1, x + to, y + to, counts[1]),
                       sums.Rectangle(x - to, y - from, x - from - 1, y + from, counts[2]),
                       sums.Rectangle(x + from + 1, y - from, x + to, y + from, counts[3])};
    for (int i = 0; i < 4; ++i)
        means[i] /= std::max(1, counts[i]);
    std::sort(means, means + 4);
    return 0.5 * (means[1] + means[2]);
}

// The dark spots within reach of (x, y) on the Sun, darkest first: the mean of a small square
// against the light in a square ring around it, local minima only.
std::vector<Spot> DarkSpots(const PixelView& picture, const SunDisc& sun, double x, double y, double reach,
                            const SearchSetting& setting)
{
    std::vector<Spot> spots;
    const double margin = setting.expectedRadius + 1.5 * setting.sigma;   // pixels inside the limb
    const double onSun = sun.Radius - margin;
    if (onSun <= 0)
        return spots;
    const int left = std::max(0, int(std::floor(std::max(x - reach, sun.X - onSun))) - setting.ringTo);
    const int right = std::min(picture.Width - 1, int(std::ceil(std::min(x + reach, sun.X + onSun))) + setting.ringTo);
    const int top = std::max(0, int(std::floor(std::max(y - reach, sun.Y - onSun))) - setting.ringTo);
    const int bottom = std::min(picture.Height - 1, int(std::ceil(std::min(y + reach, sun.Y + onSun))) + setting.ringTo);
    if (right - left < 2 * setting.ringTo + 1 || bottom - top < 2 * setting.ringTo + 1)
        return spots;
    const SummedArea sums(picture, left, top, right, bottom);
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    std::vector<float> contrast(size_t(width) * height, 0.0f);
    for (int py = top + setting.ringTo; py <= bottom - setting.ringTo; ++py)
        for (int px = left + setting.ringTo; px <= right - setting.ringTo; ++px) {
            if (std::hypot(px - x, py - y) > reach || sun.Depth(px, py) < margin)
                continue;
            int innerCount;
            const double inner = sums.Square(px, py, setting.inner, innerCount);
            const double ring = RingLight(sums, px, py, setting.ringFrom, setting.ringTo);
            const double middle = inner / std::max(1, innerCount);
            const double light = ring - setting.sky;
            if (light <= 5 * setting.noise)
                continue;
            const double missing = ring - middle;
            if (missing < 4 * setting.noise / std::sqrt(double(innerCount)))
                continue;
            // Where the light around is overexposed, the ring shows less light than there is,
            // and the spot only the bottom of its shadow: its contrast counts four times.
            const double clipped = sums.ClippedShare(px, py, setting.ringTo) > OverexposedShare ? 4 : 1;
            contrast[size_t(py - top) * width + (px - left)] = float(clipped * missing / light);
        }
    // Peaks apart by Mercury's diameter, so that Mercury beside a larger spot stands on its own.
    const int apart = std::max(2, int(std::ceil(2 * setting.expectedRadius)));
    return Peaks(contrast, left, top, width, height, apart, setting.leastContrast);
}

// Sums over a rectangle of a map, for box sums in constant time.
class SummedMap {
public:
    SummedMap(const std::vector<float>& map, int width, int height)
        : width_(width), height_(height), sums_(size_t(width + 1) * (height + 1), 0.0)
    {
        for (int y = 0; y < height; ++y) {
            double line = 0;
            for (int x = 0; x < width; ++x) {
                line += map[size_t(y) * width + x];
                sums_[size_t(y + 1) * (width + 1) + x + 1] = sums_[size_t(y) * (width + 1) + x + 1] + line;
            }
        }
    }

    // Sum over the square of half-size h around (x, y) of the map, clipped to it.
    double Square(int x, int y, int h) const
    {
        const int x0 = std::clamp(x - h, 0, width_);
        const int x1 = std::clamp(x + h + 1, 0, width_);
        const int y0 = std::clamp(y - h, 0, height_);
        const int y1 = std::clamp(y + h + 1, 0, height_);
        return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0);
    }

private:
    double At(int x, int y) const { return sums_[size_t(y) * (width_ + 1) + x]; }

    int width_, height_;
    std::vector<double> sums_;
};

// The dark spots within reach of (x, y) at the limb, where a ring around a point would take in
// the limb's steep fall: each pixel against the light usual at its depth there (the median of
// the pixels at that depth along a stretch of the limb many times Mercury's size), the light
// missing summed over a small square; centres from most of Mercury's radius beyond the limb to
// the depth deepest (pixels) inside it. Darkest first.
std::vector<Spot> LimbSpots(const PixelView& picture, const SunDisc& sun, double x, double y, double reach,
                            const SearchSetting& setting, double deepest)
{
    const double beyond = setting.expectedRadius + 2 * setting.sigma + 2;   // pixels outside the limb
    const double lowest = -beyond;
    const double highest = deepest + setting.inner + 1;
    const double around = reach + setting.inner + 1;
    const int left = std::max(0, int(std::floor(std::max(x - around, sun.X - sun.Radius - beyond))));
    const int right = std::min(picture.Width - 1, int(std::ceil(std::min(x + around, sun.X + sun.Radius + beyond))));
    const int top = std::max(0, int(std::floor(std::max(y - around, sun.Y - sun.Radius - beyond))));
    const int bottom = std::min(picture.Height - 1, int(std::ceil(std::min(y + around, sun.Y + sun.Radius + beyond))));
    if (right - left < 2 * setting.inner + 1 || bottom - top < 2 * setting.inner + 1)
        return {};
    const int width = right - left + 1;
    const int height = bottom - top + 1;

    // The pixels of the ring by stretch of the limb and depth.
    constexpr double BinWidth = 0.5;   // pixels of depth
    const double stretch = std::max(40.0, 10 * setting.expectedRadius);   // pixels along the limb
    const int bins = int(std::ceil((highest - lowest) / BinWidth));
    const int stretches = std::max(1, int(std::ceil(2 * Pi * sun.Radius / stretch)));
    std::vector<int> cellOf(size_t(width) * height, -1);
    std::vector<float> value(size_t(width) * height, 0.0f);
    std::vector<std::vector<double>> cells(size_t(bins) * stretches);
    bool any = false;
    for (int py = top; py <= bottom; ++py) {
        const uint32_t* row = RowOf(picture, py);
        for (int px = left; px <= right; ++px) {
            const double depth = sun.Depth(px, py);
            if (depth < lowest || depth >= highest || std::hypot(px - x, py - y) > around)
                continue;
            const double along = (std::atan2(py - sun.Y, px - sun.X) + Pi) / (2 * Pi);   // turns, 0 to 1
            const int k = std::min(stretches - 1, int(along * stretches));
            const int b = std::min(bins - 1, int((depth - lowest) / BinWidth));
            const size_t at = size_t(py - top) * width + (px - left);
            cellOf[at] = k * bins + b;
            value[at] = Luminance(row[px]);
            cells[size_t(k) * bins + b].push_back(value[at]);
            any = true;
        }
    }
    if (!any)
        return {};
    std::vector<float> usual(cells.size(), 0.0f);
    for (size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].empty())
            usual[c] = float(Median(std::move(cells[c])));
    std::vector<float> missing(size_t(width) * height, 0.0f), light(size_t(width) * height, 0.0f),
        counted(size_t(width) * height, 0.0f);
    for (size_t at = 0; at < cellOf.size(); ++at)
        if (cellOf[at] >= 0) {
            missing[at] = usual[cellOf[at]] - value[at];
            light[at] = std::max(0.0f, float(usual[cellOf[at]] - setting.sky));
            counted[at] = 1;
        }
    const SummedMap missingSums(missing, width, height);
    const SummedMap lightSums(light, width, height);
    const SummedMap counts(counted, width, height);

    std::vector<float> contrast(size_t(width) * height, 0.0f);
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px) {
            const double depth = sun.Depth(px, py);
            if (depth < -0.8 * setting.expectedRadius || depth > deepest || std::hypot(px - x, py - y) > reach)
                continue;
            const int cx = px - left, cy = py - top;
            const double count = counts.Square(cx, cy, setting.inner);
            const double lightSum = lightSums.Square(cx, cy, setting.inner);
            if (count < 1 || lightSum <= 2 * setting.noise * count)
                continue;
            const double missingSum = missingSums.Square(cx, cy, setting.inner);
            if (missingSum / count < 4 * setting.noise / std::sqrt(count))
                continue;
            contrast[size_t(cy) * width + cx] = float(missingSum / lightSum);
        }
    return Peaks(contrast, left, top, width, height, setting.ringFrom, setting.leastContrast);
}

// ---- the model of Mercury ----------------------------------------------------------------------

struct WindowPixel {
    double x, y, v;
    int column, row;   // in the window's square
    bool clipped;      // v is only the least the light was (Clipped)
};

// The square of pixels around a candidate, wide enough for Mercury and its blur.
struct MercuryWindow {
    int x0 = 0;        // the square's middle pixel
    int y0 = 0;
    int half = 0;      // pixels from the middle to the square's side
    std::vector<WindowPixel> pixels;

    int Side() const { return 2 * half + 1; }

    // The quadratic surface's terms at (x, y): 1, u, v, u^2, u v, v^2 in units of the half-size.
    void Terms(double x, double y, double terms[6]) const
    {
        const double u = (x - x0) / half;
        const double v = (y - y0) / half;
        terms[0] = 1;
        terms[1] = u;
        terms[2] = v;
        terms[3] = u * u;
        terms[4] = u * v;
        terms[5] = v * v;
    }

    // Their slopes in x and in y.
    void TermsSlope(double x, double y, double byX[6], double byY[6]) const
    {
        const double u = (x - x0) / half;
        const double v = (y - y0) / half;
        const double h = half;
        const double sx[6] = {0, 1 / h, 0, 2 * u / h, v / h, 0};
        const double sy[6] = {0, 0, 1 / h, 0, u / h, 2 * v / h};
        for (int j = 0; j < 6; ++j) {
            byX[j] = sx[j];
            byY[j] = sy[j];
        }
    }
};

// Half the side (pixels) of the square fitted around a Mercury of the expected radius under the
// blur sigma (pixels): its disc, its blur and some background.
int WindowHalf(double expected, double sigma)
{
    return int(std::ceil(1.3 * expected + 3.5 * sigma + 4));
}

// The square around (x, y) for a Mercury of the expected radius and the blur sigma (pixels);
// pixels near the limb are left out unless the limb is modelled. False when too little of it
// lies in the picture.
bool GatherWindow(const PixelView& picture, const SunDisc& sun, double x, double y, double sigma,
                  double expected, bool withLimb, MercuryWindow& window)
{
    const int half = WindowHalf(expected, sigma);
    const int x0 = int(std::lround(x));
    const int y0 = int(std::lround(y));
    window.half = half;
    window.x0 = x0;
    window.y0 = y0;
    window.pixels.clear();
    const double margin = withLimb ? -HUGE_VAL : 2.5 * sigma;   // pixels inside the limb
    for (int py = std::max(0, y0 - half); py <= std::min(picture.Height - 1, y0 + half); ++py) {
        const uint32_t* row = RowOf(picture, py);
        for (int px = std::max(0, x0 - half); px <= std::min(picture.Width - 1, x0 + half); ++px)
            if (sun.Depth(px, py) > margin)
                window.pixels.push_back({double(px), double(py), sun.Light(Luminance(row[px])), px - (x0 - half),
                                         py - (y0 - half), ClippedAt(picture, px, py)});
    }
    return window.pixels.size() >= 0.5 * window.Side() * window.Side() && window.pixels.size() >= 25;
}

struct MercuryModel {
    // Nonlinear: centre, radius and (when estimated here) blur, or at the limb the limb edge's
    // offset; linear: 6 background terms (at the limb: the brightness), at the limb 3 sky terms,
    // and p0.
    double x = 0, y = 0, radius = 1, sigma = 1.5;
    double edge = 0;   // pixels outwards from the Sun's circle
    double background[6] = {};
    double sky[3] = {};
    double blocked = 0;
};

// The quadratic surface of the model at (x, y).
double BackgroundAt(const MercuryWindow& window, const MercuryModel& m, double x, double y)
{
    double terms[6];
    window.Terms(x, y, terms);
    double b = 0;
    for (int j = 0; j < 6; ++j)
        b += m.background[j] * terms[j];
    return b;
}

struct Evaluation {
    Eigen::VectorXd residual;
    Eigen::MatrixXd jacobian;   // columns: x, y, radius, [sigma] or [limb edge], then the linear terms
    double rss = 0;
    std::vector<char> silent;   // clipped pixels the model lies above: they tell nothing

    // Whether pixel i counts with weight w.
    bool Counts(size_t i, double w) const { return w > 0 && !silent[i]; }
};

// A clipped pixel tells only that the light was at least its level: where the model lies above
// that, its residual and its row are emptied; below it, it counts as any pixel does.
void HonourClipping(const std::vector<WindowPixel>& pixels, Evaluation& e)
{
    e.silent.assign(pixels.size(), 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i].clipped && e.residual(i) <= 0) {
            e.residual(i) = 0;
            e.jacobian.row(Eigen::Index(i)).setZero();
            e.silent[i] = 1;
        }
    e.rss = e.residual.squaredNorm();
}

// Model evaluations a whole Mercury fit has spent, against what it may spend.
struct EvaluationBudget {
    int spent = 0;

    static int Most(bool fitSigma) { return fitSigma ? MostEvaluations / 2 : MostEvaluations; }
};

// A model of the pixels around Mercury (off the limb, or at it): it starts its linear terms
// from the pixels, evaluates the residuals and their Jacobian, and takes a step of its terms.
class ShadowModel {
public:
    virtual ~ShadowModel() = default;
    virtual bool Start(MercuryModel& m) = 0;
    virtual Evaluation Evaluate(const MercuryModel& m) = 0;
    virtual void Step(MercuryModel& m, const Eigen::VectorXd& d) const = 0;
    // The photosphere's light where Mercury stands, above the sky.
    virtual double LightAt(const MercuryModel& m) const = 0;
};

// Whether the light around Mercury is overexposed: more than OverexposedShare of the window's
// pixels clipped.
bool Overexposed(const MercuryWindow& window)
{
    size_t clipped = 0;
    for (const WindowPixel& p : window.pixels)
        clipped += p.clipped;
    return clipped > OverexposedShare * double(window.pixels.size());
}

// Off the limb: a smooth background (quadratic in x and y), less the photosphere's light p0,
// sloping like the background, times the blurred black disc m(rho). With the slope g of the
// blocked light (relative, per pixel), the blur moves a little light across the disc too: the
// term sigma^2 g . grad m.
//
// Where the light around Mercury is overexposed, the clipped pixels tell only that the
// background is above their level: p0, free, would trade off against the radius without end (a
// disc ever smaller and ever darker), and the background's slope and curvature against Mercury's
// place. There Mercury is black (p0 is the background's light less the sky's at its centre), and
// the photosphere's light slopes as the limb darkening has it there (darkening: its relative
// change per pixel in x and y), its level alone fitted.
class ShadowOnBackground : public ShadowModel {
public:
    // black: the light around Mercury overexposed (Overexposed), Mercury then black on a level
    // background sloping as darkening has it.
    ShadowOnBackground(const MercuryWindow& window, double sky, double noise, bool fitSigma, EvaluationBudget& budget,
                       bool black = false, const std::array<double, 2>& darkening = {0, 0})
        : window_(window), sky_(sky), noise_(noise), fitSigma_(fitSigma), black_(black),
          surface_(black_ ? 1 : 6), darkening_(darkening), budget_(budget)
    {
    }

    // The background from the pixels clear of Mercury, and from it the slope of the light that
    // Mercury blocks (the photosphere's, the background less the sky).
    bool Start(MercuryModel& m) override
    {
        const double clear = m.radius + 3 * m.sigma + 1;
        Eigen::Matrix<double, 6, 6> h = Eigen::Matrix<double, 6, 6>::Zero();
        Eigen::Matrix<double, 6, 1> g = Eigen::Matrix<double, 6, 1>::Zero();
        int used = 0;
        for (const WindowPixel& p : window_.pixels) {
            if (std::hypot(p.x - m.x, p.y - m.y) < clear)
                continue;
            double terms[6];
            window_.Terms(p.x, p.y, terms);
            const Eigen::Map<const Eigen::Matrix<double, 6, 1>> t(terms);
            h += t * t.transpose();
            g += p.v * t;
            ++used;
        }
        if (used < 12)
            return false;
        const Eigen::Matrix<double, 6, 1> b = h.ldlt().solve(g);
        for (int j = 0; j < 6; ++j)
            m.background[j] = j < surface_ ? b(j) : 0;
        if (black_)
            SlopeAsDarkening(m);
        const double light = LightAt(m);
        if (!(light > 5 * noise_))
            return false;
        const int x0 = window_.x0, y0 = window_.y0, half = window_.half;
        slopeX_ = (m.background[1] + 2 * m.background[3] * (m.x - x0) / half + m.background[4] * (m.y - y0) / half)
                  / half / light;
        slopeY_ = (m.background[2] + 2 * m.background[5] * (m.y - y0) / half + m.background[4] * (m.x - x0) / half)
                  / half / light;
        referenceX_ = m.x;
        referenceY_ = m.y;
        m.blocked = light;
        return true;
    }

    // Each pixel is the mean over its area of the blurred shadow: a pixel takes in all the light
    // that falls on it. The blur measured at the limb already holds the pixel's own width
    // (variance 1/12), which is taken out of the Gaussian here. Where the blur is a good deal
    // wider than a pixel, the shadow is smooth across it and its value at the pixel's centre,
    // with the pixel's width left in the blur, does as well at a ninth of the cost.
    Evaluation Evaluate(const MercuryModel& m) override
    {
        const bool sharp = m.sigma * m.sigma - 1.0 / 12 < 1.2 * 1.2;
        const int points = sharp ? (m.sigma < 0.6 ? 7 : 3) : 1;
        ++budget_.spent;
        const int nonlinear = fitSigma_ ? 4 : 3;
        const std::vector<WindowPixel>& pixels = window_.pixels;
        Evaluation e;
        e.residual.resize(pixels.size());
        e.jacobian.resize(pixels.size(), nonlinear + surface_ + (black_ ? 0 : 1));
        double centreTerms[6], centreByX[6], centreByY[6];
        window_.Terms(m.x, m.y, centreTerms);
        window_.TermsSlope(m.x, m.y, centreByX, centreByY);
        // Where black_, the background's level moves its slope with it: d background / d level.
        const double half = window_.half;
        const double byLevel[3] = {1, darkening_[0] * half, darkening_[1] * half};
        const double reach = std::sqrt(2.0) * (window_.half + 1) + 2;
        const double pixelVariance = sharp ? 1.0 / 12 : 0;
        const double optical = std::sqrt(std::max(m.sigma * m.sigma - pixelVariance, 0.04));
        disc_.Build(m.radius, optical, reach);
        if (fitSigma_)
            wider_.Build(m.radius, std::sqrt(std::max(1.0201 * m.sigma * m.sigma - pixelVariance, 0.04)), reach);
        const double s2 = optical * optical;
        // Beyond this distance the shadow has faded to nothing (its table ends there).
        const double shadowReach = m.radius + 6 * m.sigma + 1;
        const double share = 1.0 / (points * points);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const WindowPixel& p = pixels[i];
            const double weight = 1 + slopeX_ * (p.x - referenceX_) + slopeY_ * (p.y - referenceY_);
            double shadow = 0, byX = 0, byY = 0, byRadius = 0, bySigma = 0;
            const bool shaded = std::hypot(p.x - m.x, p.y - m.y) < shadowReach;
            for (int a = 0; a < points && shaded; ++a)
                for (int b = 0; b < points; ++b) {
                    const double dx = p.x + (a + 0.5) / points - 0.5 - m.x;
                    const double dy = p.y + (b + 0.5) / points - 0.5 - m.y;
                    const double rho = std::sqrt(dx * dx + dy * dy);
                    const double value = disc_.Value(rho);
                    const double slope = disc_.Slope(rho);
                    const double across = rho > 1e-9 ? s2 * slope * (slopeX_ * dx + slopeY_ * dy) / rho : 0;
                    shadow += weight * value + across;
                    if (rho > 1e-9) {
                        byX += weight * slope * dx / rho;   // d value / d x = -slope dx / rho, sign below
                        byY += weight * slope * dy / rho;
                    }
                    byRadius += weight * disc_.ByRadius(rho);
                    if (fitSigma_)
                        bySigma += weight * (wider_.Value(rho) - value) / (0.01 * m.sigma);
                }
            shadow *= share;
            double terms[6];
            window_.Terms(p.x, p.y, terms);
            double model = -m.blocked * shadow;
            for (int j = 0; j < 6; ++j)
                model += m.background[j] * terms[j];
            e.residual(i) = p.v - model;
            e.jacobian(i, 0) = m.blocked * byX * share;
            e.jacobian(i, 1) = m.blocked * byY * share;
            e.jacobian(i, 2) = -m.blocked * byRadius * share;
            if (fitSigma_)
                e.jacobian(i, 3) = -m.blocked * bySigma * share;
            if (!black_) {
                for (int j = 0; j < surface_; ++j)
                    e.jacobian(i, nonlinear + j) = terms[j];
                e.jacobian(i, nonlinear + surface_) = -shadow;
                continue;
            }
            // p0 follows the background at Mercury's centre.
            e.jacobian(i, nonlinear) = 0;
            for (int j = 0; j < 3; ++j)
                e.jacobian(i, nonlinear) += byLevel[j] * (terms[j] - shadow * centreTerms[j]);
            for (int j = 0; j < 6; ++j) {
                e.jacobian(i, 0) -= shadow * m.background[j] * centreByX[j];
                e.jacobian(i, 1) -= shadow * m.background[j] * centreByY[j];
            }
        }
        HonourClipping(pixels, e);
        return e;
    }

    void Step(MercuryModel& m, const Eigen::VectorXd& d) const override
    {
        const int nonlinear = fitSigma_ ? 4 : 3;
        m.x += d(0);
        m.y += d(1);
        m.radius += d(2);
        if (fitSigma_)
            m.sigma += d(3);
        for (int j = 0; j < surface_; ++j)
            m.background[j] += d(nonlinear + j);
        if (black_) {
            SlopeAsDarkening(m);
            m.blocked = LightAt(m);
        } else {
            m.blocked += d(nonlinear + surface_);
        }
    }

    double LightAt(const MercuryModel& m) const override { return BackgroundAt(window_, m, m.x, m.y) - sky_; }

private:
    // The background's slope from its level at the window's middle, as the limb darkening has it.
    void SlopeAsDarkening(MercuryModel& m) const
    {
        const double photosphere = m.background[0] - sky_;
        m.background[1] = photosphere * darkening_[0] * window_.half;
        m.background[2] = photosphere * darkening_[1] * window_.half;
    }

    const MercuryWindow& window_;
    double sky_;
    double noise_;
    bool fitSigma_;
    bool black_;   // p0 tied to the background (overexposed light around Mercury)
    int surface_;  // the background's terms fitted: the quadratic's, or its level alone where black_
    std::array<double, 2> darkening_;   // relative slope of the photosphere's light, per pixel, where black_
    EvaluationBudget& budget_;
    double slopeX_ = 0, slopeY_ = 0;          // relative slope of the blocked light, per pixel
    double referenceX_ = 0, referenceY_ = 0;
    BlurredDisc disc_;
    BlurredDisc wider_;
};

// At the limb the light changes too fast for a smooth background: there the pixels are the sky
// (a plane), plus the photosphere's brightness (a quadratic surface, which takes up what the
// limb's shape misses deeper inside) times the limb's blurred light (its shape from the Sun's
// fit) less the light Mercury takes from the sharp limb, blurred (ShadowOnLimb). Mercury is
// black there: with a free share of the light taken, its radius and that share would trade off
// against each other so much, on the limb's steep slope, that the centre would be less certain.
// The limb's edge may move a little from the Sun's circle. So Mercury is measured up to
// internal contact and, as a notch in the limb, partly beyond it.
class ShadowAtLimb : public ShadowModel {
public:
    ShadowAtLimb(const MercuryWindow& window, const LimbCircle& limb, double noise, EvaluationBudget& budget)
        : window_(window), limb_(limb), noise_(noise), budget_(budget)
    {
    }

    // The linear terms by least squares with Mercury where it starts, the blocked light among
    // them.
    bool Start(MercuryModel& m) override
    {
        const Evaluation e = Evaluate(m);   // all linear terms 0: the residuals are the pixels
        const Eigen::MatrixXd design = e.jacobian.rightCols(Linear);
        const Eigen::VectorXd linear = (design.transpose() * design).ldlt().solve(design.transpose() * e.residual);
        if (!linear.allFinite())
            return false;
        for (int j = 0; j < 6; ++j)
            m.background[j] = linear(j);
        for (int j = 0; j < 3; ++j)
            m.sky[j] = linear(6 + j);
        m.blocked = BackgroundAt(window_, m, m.x, m.y);
        return m.blocked > 5 * noise_;
    }

    // Columns x, y, radius, limb edge, then the brightness, sky and blocked light.
    Evaluation Evaluate(const MercuryModel& m) override
    {
        ++budget_.spent;
        const std::vector<WindowPixel>& pixels = window_.pixels;
        Evaluation e;
        e.residual.resize(pixels.size());
        e.jacobian.resize(pixels.size(), 4 + Linear);
        shadow_.Compute(limb_, m.edge, m.x, m.y, m.radius, m.sigma, window_.x0 - window_.half,
                        window_.y0 - window_.half, window_.Side());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const WindowPixel& p = pixels[i];
            const double depth = limb_.radius + m.edge - std::hypot(p.x - limb_.x, p.y - limb_.y);
            const BlurredRamps r = BlurredRampsAt(depth, m.sigma);
            const double limbLight = r.value[StepPower] + limb_.root * r.value[RootPower]
                                     + limb_.linear * r.value[LinearPower];
            const double limbSlope = r.byDepth[StepPower] + limb_.root * r.byDepth[RootPower]
                                     + limb_.linear * r.byDepth[LinearPower];
            double terms[6];
            window_.Terms(p.x, p.y, terms);
            double brightness = 0;
            for (int j = 0; j < 6; ++j)
                brightness += m.background[j] * terms[j];
            const double sky = m.sky[0] + m.sky[1] * terms[1] + m.sky[2] * terms[2];
            // Mercury is black: it takes all the light of the limb behind it.
            const double seen = limbLight - shadow_.Value(p.column, p.row);
            e.residual(i) = p.v - (sky + brightness * seen);
            e.jacobian(i, 0) = -brightness * shadow_.ByX(p.column, p.row);
            e.jacobian(i, 1) = -brightness * shadow_.ByY(p.column, p.row);
            e.jacobian(i, 2) = -brightness * shadow_.ByRadius(p.column, p.row);
            e.jacobian(i, 3) = brightness * (limbSlope - shadow_.ByEdge(p.column, p.row));
            for (int j = 0; j < 6; ++j)
                e.jacobian(i, 4 + j) = terms[j] * seen;
            for (int j = 0; j < 3; ++j)
                e.jacobian(i, 10 + j) = terms[j];
        }
        HonourClipping(pixels, e);
        return e;
    }

    void Step(MercuryModel& m, const Eigen::VectorXd& d) const override
    {
        m.x += d(0);
        m.y += d(1);
        m.radius += d(2);
        m.edge += d(3);
        for (int j = 0; j < 6; ++j)
            m.background[j] += d(4 + j);
        for (int j = 0; j < 3; ++j)
            m.sky[j] += d(10 + j);
        m.blocked = BackgroundAt(window_, m, m.x, m.y);
    }

    // At the limb the brightness is that above the sky already.
    double LightAt(const MercuryModel& m) const override { return BackgroundAt(window_, m, m.x, m.y); }

private:
    static constexpr int Linear = 9;   // brightness and sky

    const MercuryWindow& window_;
    LimbCircle limb_;
    double noise_;
    EvaluationBudget& budget_;
    ShadowOnLimb shadow_;
};

// ---- the fit of the model ------------------------------------------------------------------------

struct MercuryResult {
    bool ok = false;
    MercuryModel model;
    double covariance[3][3] = {};   // of x, y, radius
    double scatter[3][3] = {};      // its part from the pixels' scatter alone
    double darkness = 0;            // blocked light over the photosphere's light at the centre
    double lightRadius = 0;         // radius of a black disc taking the same light away, pixels
    bool radiusTold = true;         // the radius fitted to RadiusToldShare, or held
    // Over the disc and its blur: the pixels' scatter about the model, and the noise of single
    // pixels, both as shares of the blocked light; and the share of pixels given up as strays.
    double coreMisfit = 0;
    double noiseShare = 0;
    double coreLost = 0;
    bool atLimb = false;            // measured with the limb in the model
    bool radiusHeld = false;        // with the radius held at a known value
    bool masked = false;            // with a sunspot's pixels beside it left out
    bool overexposed = false;       // in clipped light (ShadowOnBackground's black Mercury)
    double significance = HUGE_VAL; // at the limb: how much better it fits than the limb alone
    double limbSignificance = 0;    // ... and the most a notch elsewhere along the limb reaches (JudgeAgainstLimb)
};

// Mercury's radius held at a value known beside the picture, with its 1-sigma (pixels), where the
// pixels cannot tell it; else fitted.
struct RadiusHold {
    bool held = false;
    double radius = 0;
    double sigma = 0;
    bool fromTransit = false;   // the transit's own share of the Sun's radius, not the mean over all
};

// The model's parameters kept within what a Mercury in the window can be.
bool Reasonable(const MercuryModel& m, const MercuryWindow& window, double expected)
{
    return std::isfinite(m.x) && std::isfinite(m.y) && std::hypot(m.x - window.x0, m.y - window.y0) < 0.6 * window.half
           && m.radius > 0.1 && m.radius < 4 * expected + 2 && m.sigma > 0.25 && m.sigma < 6
           && std::isfinite(m.blocked) && std::fabs(m.edge) < 3;
}

// Levenberg-Marquardt on all terms of the model at once, each pixel with its weight, within
// the budget of evaluations. False when the model leaves what is reasonable.
// A held radius takes no step: its row and column of the normal equations are left empty.
bool Iterate(ShadowModel& model, MercuryModel& m, const std::vector<double>& weights, const MercuryWindow& window,
             double expected, int most, const EvaluationBudget& budget, bool radiusHeld, Evaluation& e)
{
    const Eigen::Map<const Eigen::VectorXd> w(weights.data(), Eigen::Index(weights.size()));
    auto weighted = [&](const Evaluation& ev) { return (ev.residual.array().square() * w.array()).sum(); };
    e = model.Evaluate(m);
    double rss = weighted(e);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 30 && budget.spent < most; ++iteration) {
        Eigen::MatrixXd h = e.jacobian.transpose() * w.asDiagonal() * e.jacobian;
        Eigen::VectorXd g = e.jacobian.transpose() * (w.array() * e.residual.array()).matrix();
        if (radiusHeld) {
            h.row(2).setZero();
            h.col(2).setZero();
            g(2) = 0;
        }
        Eigen::MatrixXd damped = h;
        for (int i = 0; i < h.rows(); ++i)
            damped(i, i) += lambda * h(i, i) + 1e-12;
        const Eigen::VectorXd d = damped.ldlt().solve(g);
        MercuryModel trial = m;
        model.Step(trial, d);
        if (Reasonable(trial, window, expected)) {
            const Evaluation next = model.Evaluate(trial);
            const double nextRss = weighted(next);
            if (nextRss <= rss) {
                const bool small = std::fabs(d(0)) + std::fabs(d(1)) + std::fabs(d(2)) < 1e-5;
                m = trial;
                e = next;
                rss = nextRss;
                lambda = std::max(lambda / 5, 1e-9);
                if (small)
                    break;
                continue;
            }
        }
        lambda *= 10;
        if (lambda > 1e8)
            break;
    }
    return Reasonable(m, window, expected);
}

// The covariance of the pixels' residuals as the fit leaves them: neighbouring pixels' errors go
// together (JPEG compresses blocks of them at once, and a picture's processing smooths them),
// and the pixels over Mercury's disc and its blur scatter more than the background. Each pixel's
// scatter is its part's (core or background) root mean square residual; the correlation of
// pixels up to Lag apart across and down is measured on the residuals so scaled, tapered
// linearly to nothing beyond (so that the whole stays a covariance).
class ResidualCovariance {
public:
    static constexpr int Lag = 3;

    // With oddOnly, the disc's pixels are taken by the part of their residuals that is odd about
    // Mercury's centre (OddResiduals): the only part the centre moves with.
    ResidualCovariance(const MercuryWindow& window, const Evaluation& e, const std::vector<double>& weights,
                       const MercuryModel& m, bool oddOnly = false)
        : side_(window.Side()), scale_(window.pixels.size(), 0.0), grid_(size_t(side_) * side_, -1)
    {
        for (size_t i = 0; i < window.pixels.size(); ++i)
            if (e.Counts(i, weights[i]))
                grid_[size_t(window.pixels[i].row) * side_ + window.pixels[i].column] = int(i);
        const double core = m.radius + 2 * m.sigma + 1;
        std::vector<double> residuals(window.pixels.size());
        for (size_t i = 0; i < window.pixels.size(); ++i)
            residuals[i] = e.residual(i);
        std::vector<int> part(window.pixels.size());
        for (size_t i = 0; i < window.pixels.size(); ++i)
            part[i] = std::hypot(window.pixels[i].x - m.x, window.pixels[i].y - m.y) < core ? 1 : 0;
        if (oddOnly && !OddResiduals(window, m, part, residuals))
            return;
        double sums[2] = {0, 0};
        int counts[2] = {0, 0};
        for (size_t i = 0; i < window.pixels.size(); ++i)
            if (e.Counts(i, weights[i]) && std::isfinite(residuals[i])) {
                sums[part[i]] += residuals[i] * residuals[i];
                ++counts[part[i]];
            }
        const double background = counts[0] > 0 ? std::sqrt(sums[0] / counts[0]) : 0;
        const double disc = counts[1] > 0 ? std::max(background, std::sqrt(sums[1] / counts[1])) : background;
        for (size_t i = 0; i < window.pixels.size(); ++i)
            scale_[i] = part[i] ? disc : background;
        // The correlation at each lag, from the standardized residuals.
        for (int dy = -Lag; dy <= Lag; ++dy)
            for (int dx = -Lag; dx <= Lag; ++dx) {
                double products = 0, squares = 0;
                for (int r = 0; r < side_; ++r)
                    for (int c = 0; c < side_; ++c) {
                        const int r2 = r + dy, c2 = c + dx;
                        if (r2 < 0 || c2 < 0 || r2 >= side_ || c2 >= side_)
                            continue;
                        const int i = grid_[size_t(r) * side_ + c], j = grid_[size_t(r2) * side_ + c2];
                        if (i < 0 || j < 0 || !(scale_[i] > 0) || !(scale_[j] > 0) || !std::isfinite(residuals[i])
                            || !std::isfinite(residuals[j]))
                            continue;
                        const double zi = residuals[i] / scale_[i], zj = residuals[j] / scale_[j];
                        products += zi * zj;
                        squares += 0.5 * (zi * zi + zj * zj);
                    }
                const double taper = (1 - std::abs(dx) / (Lag + 1.0)) * (1 - std::abs(dy) / (Lag + 1.0));
                correlation_[dy + Lag][dx + Lag] = squares > 0 ? taper * products / squares : 0;
            }
        correlation_[Lag][Lag] = 1;
    }

    // Cov(r) times the matrix (one row per pixel).
    Eigen::MatrixXd Times(const MercuryWindow& window, const Eigen::MatrixXd& matrix) const
    {
        Eigen::MatrixXd product = Eigen::MatrixXd::Zero(matrix.rows(), matrix.cols());
        for (size_t i = 0; i < window.pixels.size(); ++i) {
            const int row = window.pixels[i].row, column = window.pixels[i].column;
            for (int dy = -Lag; dy <= Lag; ++dy)
                for (int dx = -Lag; dx <= Lag; ++dx) {
                    const int r2 = row + dy, c2 = column + dx;
                    if (r2 < 0 || c2 < 0 || r2 >= side_ || c2 >= side_)
                        continue;
                    const int j = grid_[size_t(r2) * side_ + c2];
                    if (j < 0)
                        continue;
                    const double c = correlation_[dy + Lag][dx + Lag] * scale_[i] * scale_[j];
                    if (c != 0)
                        product.row(Eigen::Index(i)) += c * matrix.row(j);
                }
        }
        return product;
    }

    bool Valid() const { return valid_; }

private:
    // The disc's residuals replaced by their odd part about Mercury's centre, (r(p) - r(p')) / 2
    // with p' the point opposite p, read between the pixels around it, and scaled so that
    // independent noise keeps its variance: the residual left where the model misses
    // Mercury's shadow alike all round (its profile, the pixel's square, the blur's shape)
    // moves its centre nowhere. A disc's pixel whose opposite is not all in the window, or so
    // near that their errors go together (within Lag), is left out (NaN). False when too few
    // are left.
    bool OddResiduals(const MercuryWindow& window, const MercuryModel& m, const std::vector<int>& part,
                      std::vector<double>& residuals)
    {
        const double left = window.x0 - window.half, top = window.y0 - window.half;
        // The opposite point's place in the square lies the same fraction between columns and
        // rows for every pixel.
        const double oppositeX = 2 * (m.x - left), oppositeY = 2 * (m.y - top);   // column + opposite's column
        const double a = oppositeX - std::floor(oppositeX), b = oppositeY - std::floor(oppositeY);
        // The variance of the interpolated value against a pixel's, for independent noise.
        const double smoothing = ((1 - a) * (1 - a) + a * a) * ((1 - b) * (1 - b) + b * b);
        const double restore = 2 / std::sqrt(1 + smoothing);
        const std::vector<double> full = residuals;
        int disc = 0, kept = 0;
        for (size_t i = 0; i < window.pixels.size(); ++i) {
            if (!part[i])
                continue;
            ++disc;
            const double column = oppositeX - window.pixels[i].column, row = oppositeY - window.pixels[i].row;
            const int c0 = int(std::floor(column)), r0 = int(std::floor(row));
            int corner[4];
            bool all = c0 >= 0 && r0 >= 0 && c0 + 1 < side_ && r0 + 1 < side_;
            for (int k = 0; all && k < 4; ++k) {
                corner[k] = grid_[size_t(r0 + k / 2) * side_ + c0 + k % 2];
                all = corner[k] >= 0;
            }
            const double apart = 2 * std::hypot(window.pixels[i].x - m.x, window.pixels[i].y - m.y);
            if (!all || apart <= Lag + 1 || grid_[size_t(window.pixels[i].row) * side_ + window.pixels[i].column] < 0) {
                residuals[i] = NAN;
                continue;
            }
            const double opposite = (1 - b) * ((1 - a) * full[corner[0]] + a * full[corner[1]])
                                    + b * ((1 - a) * full[corner[2]] + a * full[corner[3]]);
            residuals[i] = restore * 0.5 * (full[i] - opposite);
            ++kept;
        }
        valid_ = kept >= 0.5 * disc && kept >= 12;
        return valid_;
    }

    bool valid_ = true;
    int side_;
    std::vector<double> scale_;   // per pixel
    std::vector<int> grid_;       // pixel number at each place of the square, -1 for none or given up
    double correlation_[2 * Lag + 1][2 * Lag + 1] = {};
};

// Tukey's weights on the pixels' residuals, so that a sunspot's pixels at the window's side count
// for nothing, each pixel weighed by the scatter of its part of the window: the pixels over
// Mercury's disc and its blur scatter more than the background where its edge is sharp (JPEG
// rings there). A scale is never below the noise, nor below half a percent of Mercury's depth
// (what the model itself may miss in a noiseless picture).
void WeighResiduals(const MercuryWindow& window, const Evaluation& e, const MercuryModel& m, double noise,
                    std::vector<double>& weights)
{
    constexpr double Tukey = 4.685;
    const double core = m.radius + 2 * m.sigma + 1;
    std::vector<double> inside, outside;
    std::vector<char> isCore(weights.size());
    for (size_t i = 0; i < weights.size(); ++i) {
        isCore[i] = std::hypot(window.pixels[i].x - m.x, window.pixels[i].y - m.y) < core;
        if (!e.silent[i])
            (isCore[i] ? inside : outside).push_back(e.residual(i));
    }
    const double least = std::max(noise, 0.005 * std::fabs(m.blocked));
    auto scaleOf = [&](const std::vector<double>& residuals) {
        return residuals.size() < 5 ? least
                                    : std::max(least, 1.4826 * MedianAbsoluteDeviation(residuals, Median(residuals)));
    };
    const double outsideScale = scaleOf(outside);
    const double coreScale = std::max(outsideScale, scaleOf(inside));
    for (size_t i = 0; i < weights.size(); ++i) {
        const double scale = isCore[i] ? coreScale : outsideScale;
        const double relative = outsideScale / scale;
        weights[i] = TukeyWeight(e.residual(i) / (Tukey * scale)) * relative * relative;
    }
}

// The centre's variance from the residuals' odd part alone (ResidualCovariance's oddOnly), where
// the model is symmetric about Mercury's centre: its rows and columns scaled so that the whole
// stays a covariance, never grown.
void ShrinkCentreToOddPart(const MercuryWindow& window, const Evaluation& e, const std::vector<double>& weights,
                           const MercuryModel& m, const Eigen::MatrixXd& weighted, const Eigen::MatrixXd& inverse,
                           double dof, Eigen::MatrixXd& covariance)
{
    const ResidualCovariance odd(window, e, weights, m, true);
    if (!odd.Valid())
        return;
    const Eigen::MatrixXd centre =
        inverse.topRows(2) * weighted.transpose() * odd.Times(window, weighted * inverse.leftCols(2)) * dof;
    Eigen::VectorXd scale = Eigen::VectorXd::Ones(covariance.rows());
    for (int a = 0; a < 2; ++a)
        if (covariance(a, a) > 0)
            scale(a) = std::sqrt(std::clamp(centre(a, a) / covariance(a, a), 0.0, 1.0));
    covariance = scale.asDiagonal() * covariance * scale.asDiagonal();
}

// The covariance of all the model's terms: the fit's estimate moves with the residuals r as
// H^-1 J^T W r (H = J^T W J), so its covariance is H^-1 J^T W Cov(r) W J H^-1 with the residuals'
// covariance as the fit leaves them (ResidualCovariance). With the radius held, the other terms'
// covariance with it fixed, plus what the held radius's own uncertainty moves them by (their
// sensitivity to it, from the normal equations). Where the model is symmetric about Mercury's
// centre, the centre's part from the residuals' odd part alone. Empty when it cannot be had.
Eigen::MatrixXd ParameterCovariance(const MercuryWindow& window, const Evaluation& e,
                                    const std::vector<double>& weights, const MercuryModel& m, const RadiusHold& hold,
                                    bool symmetric, Eigen::MatrixXd& scatter)
{
    const Eigen::Map<const Eigen::VectorXd> w(weights.data(), Eigen::Index(weights.size()));
    const int parameters = int(e.jacobian.cols());
    const int fitted = hold.held ? parameters - 1 : parameters;
    double used = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        used += e.Counts(i, weights[i]);
    if (used - fitted < 5)
        return {};
    // The terms fitted (all but a held radius, column 2), in order.
    std::vector<int> columns;
    for (int i = 0; i < parameters; ++i)
        if (!hold.held || i != 2)
            columns.push_back(i);
    Eigen::MatrixXd jacobian(e.jacobian.rows(), fitted);
    for (int a = 0; a < fitted; ++a)
        jacobian.col(a) = e.jacobian.col(columns[a]);
    const Eigen::MatrixXd weighted = w.asDiagonal() * jacobian;
    const Eigen::MatrixXd h = jacobian.transpose() * weighted;
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(h);
    if (!lu.isInvertible())
        return {};
    const Eigen::MatrixXd inverse = lu.inverse();
    const ResidualCovariance residuals(window, e, weights, m);
    const Eigen::MatrixXd meat = weighted.transpose() * residuals.Times(window, weighted);
    // The residuals scatter less than the errors by the terms they fitted.
    Eigen::MatrixXd fittedCovariance = inverse * meat * inverse * (used / (used - fitted));
    if (symmetric)
        ShrinkCentreToOddPart(window, e, weights, m, weighted, inverse, used / (used - fitted), fittedCovariance);
    Eigen::MatrixXd covariance = Eigen::MatrixXd::Zero(parameters, parameters);
    for (int a = 0; a < fitted; ++a)
        for (int b = 0; b < fitted; ++b)
            covariance(columns[a], columns[b]) = fittedCovariance(a, b);
    scatter = covariance;
    if (!hold.held)
        return covariance;
    Eigen::VectorXd byRadius(fitted);
    for (int a = 0; a < fitted; ++a)
        byRadius(a) = h.rows() > 0 ? (e.jacobian.col(2).transpose() * w.asDiagonal() * jacobian.col(a))(0) : 0;
    const Eigen::VectorXd sensitivity = -inverse * byRadius;   // of the others to the radius
    const double radiusVariance = hold.sigma * hold.sigma;
    for (int a = 0; a < fitted; ++a) {
        covariance(columns[a], 2) = covariance(2, columns[a]) = sensitivity(a) * radiusVariance;
        for (int b = 0; b < fitted; ++b)
            covariance(columns[a], columns[b]) += sensitivity(a) * sensitivity(b) * radiusVariance;
    }
    covariance(2, 2) = radiusVariance;
    return covariance;
}

// Over the disc and its blur: how far the pixels lie from the model, as a share of the blocked
// light, and how many had to be given up.
void JudgeCore(const MercuryWindow& window, const Evaluation& e, const std::vector<double>& weights,
               const MercuryModel& m, MercuryResult& result)
{
    double sum = 0;
    int core = 0, kept = 0;
    for (size_t i = 0; i < window.pixels.size(); ++i) {
        if (std::hypot(window.pixels[i].x - m.x, window.pixels[i].y - m.y) >= m.radius + 2 * m.sigma + 1
            || e.silent[i])
            continue;
        ++core;
        if (weights[i] > 0) {
            sum += e.residual(i) * e.residual(i);
            ++kept;
        }
    }
    result.coreMisfit = kept > 0 ? std::sqrt(sum / kept) / m.blocked : HUGE_VAL;
    result.coreLost = core > 0 ? 1 - double(kept) / core : 1;
}

// The circle and its covariance from the model's. A disc blacker than black is a smaller disc's
// blur mistaken for size, and a grey one whose radius the pixels do not tell (radiusTold) may be
// a black one's blur mistaken for size: its fitted radius is then taken as that of a black disc
// taking the same light (the light taken is what the pixels measure well). Its variance follows
// from those of radius and blocked light. A held radius stays.
void StoreCircle(const MercuryModel& m, const Eigen::MatrixXd& covariance, const Eigen::MatrixXd& scatter, double light,
                 bool radiusHeld, MercuryResult& result)
{
    const int parameters = int(covariance.cols());
    const int blocked = parameters - 1;
    Eigen::MatrixXd change = Eigen::MatrixXd::Zero(3, parameters);
    change(0, 0) = 1;
    change(1, 1) = 1;
    result.radiusTold = radiusHeld || std::sqrt(covariance(2, 2)) <= RadiusToldShare * m.radius;
    if ((result.darkness > 1 || !result.radiusTold) && !radiusHeld) {
        result.model.radius = result.lightRadius;
        change(2, 2) = std::sqrt(result.darkness);
        change(2, blocked) = m.radius / (2 * std::sqrt(m.blocked * light));
    } else {
        change(2, 2) = 1;
    }
    const Eigen::MatrixXd circle = change * covariance * change.transpose();
    const Eigen::MatrixXd scattered = change * scatter * change.transpose();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            result.covariance[i][j] = circle(i, j);
            result.scatter[i][j] = scattered(i, j);
        }
}

// How much better the pixels fit with Mercury than without it, the model's linear terms fitted
// again without it: the drop of the weighted sum of squares over the residuals' variance. A
// notch in the limb barely on the Sun takes so little of its light that the limb alone fits
// about as well: what is then found there is the limb's own unevenness (its pixels' staircase,
// JPEG's ringing), not Mercury.
double NotchSignificance(ShadowModel& model, const MercuryModel& m, const Evaluation& with,
                         const std::vector<double>& weights)
{
    MercuryModel without = m;
    without.radius = 1e-3;
    const Evaluation e = model.Evaluate(without);
    const Eigen::Map<const Eigen::VectorXd> w(weights.data(), Eigen::Index(weights.size()));
    const Eigen::Index linear = e.jacobian.cols() - 4;   // after x, y, radius and the limb's edge (ShadowAtLimb)
    const Eigen::MatrixXd design = e.jacobian.rightCols(linear);
    const Eigen::MatrixXd weighted = w.asDiagonal() * design;
    const Eigen::VectorXd step = (design.transpose() * weighted).ldlt().solve(weighted.transpose() * e.residual);
    double withSum = 0, withoutSum = 0, used = 0;
    for (Eigen::Index i = 0; i < e.residual.size(); ++i) {
        if (!with.Counts(size_t(i), weights[size_t(i)]) || !e.Counts(size_t(i), weights[size_t(i)]))
            continue;
        const double left = e.residual(i) - design.row(i).dot(step);
        withSum += weights[size_t(i)] * with.residual(i) * with.residual(i);
        withoutSum += weights[size_t(i)] * left * left;
        ++used;
    }
    const double variance = withSum / std::max(1.0, used - double(with.jacobian.cols()));
    return variance > 0 ? (withoutSum - withSum) / variance : 0;
}

// The fit of the model from its start, then twice again with Tukey's weights; and what the
// result shows of the candidate.
MercuryResult SolveModel(ShadowModel& model, MercuryModel m, const MercuryWindow& window, double expected,
                         double noise, int most, const EvaluationBudget& budget, bool atLimb, const RadiusHold& hold)
{
    MercuryResult result;
    std::vector<double> weights(window.pixels.size(), 1.0);
    Evaluation e;
    if (!Iterate(model, m, weights, window, expected, most, budget, hold.held, e))
        return result;
    for (int round = 0; round < 2; ++round) {
        WeighResiduals(window, e, m, noise, weights);
        if (!Iterate(model, m, weights, window, expected, most, budget, hold.held, e))
            return result;
    }
    Eigen::MatrixXd scatter;
    const Eigen::MatrixXd covariance = ParameterCovariance(window, e, weights, m, hold, !atLimb, scatter);
    if (covariance.size() == 0)
        return result;
    const double light = model.LightAt(m);
    if (!(light > 0) || !(m.blocked > 0))
        return result;
    result.ok = true;
    result.atLimb = atLimb;
    result.model = m;
    result.darkness = m.blocked / light;
    result.lightRadius = m.radius * std::sqrt(result.darkness);
    JudgeCore(window, e, weights, m, result);
    result.noiseShare = noise / m.blocked;
    result.radiusHeld = hold.held;
    if (atLimb)
        result.significance = NotchSignificance(model, m, e, weights);
    StoreCircle(m, covariance, scatter, light, hold.held, result);
    return result;
}

// A disc smaller than the blur shows only the light it takes, not its radius and darkness apart:
// a darkness beyond black is then no sign against it; nor is a grey one where the pixels do not
// tell its radius.
bool MercuryLike(const MercuryResult& r, double sunRadius)
{
    const double least = r.atLimb ? LeastLimbRadiusShare : LeastRadiusShare;
    const double greatest = r.atLimb ? GreatestLimbRadiusShare : GreatestRadiusShare;
    const bool resolved = r.lightRadius > 1.5 * r.model.sigma;
    // Beside a sunspot, whose pixels were left out, Mercury must be black: an umbra is not.
    const double leastDarkness = r.masked ? LeastMaskedDarkness : LeastDarkness;
    const double greatestMisfit = r.masked || r.overexposed
                                      ? GreatestMaskedMisfit
                                      : GreatestMisfit * std::max(1.0, SharpEdgeBlur / r.model.sigma);
    return r.ok && (r.darkness >= leastDarkness || !r.radiusTold)
           && (r.darkness <= GreatestDarkness || !resolved)
           && r.lightRadius >= least * MercuryLeastRadius * sunRadius
           && r.lightRadius <= greatest * MercuryGreatestRadius * sunRadius
           && r.coreMisfit <= std::max(greatestMisfit, 3 * r.noiseShare) && r.coreLost <= GreatestLoss
           && r.significance >= std::max(LeastNotchSignificance, NotchOverLimb * r.limbSignificance);
}

// How much a candidate looks like Mercury: dark (all the light behind it gone) and round (the
// pixels close to the model).
double Likeness(const MercuryResult& r)
{
    return std::min(r.darkness, 1.2) - 5 * r.coreMisfit;
}

bool Finite(const FittedCircle& c)
{
    return std::isfinite(c.X) && std::isfinite(c.Y) && std::isfinite(c.Radius);
}

// Why a Mercury-like candidate is still no fit, or None: a real Mercury stands on the Sun's
// disc (its centre at most its radius beyond the limb), has Mercury's size and is measured to
// better than MercuryGreatestSigma.
FitFailure Refusal(const MercuryResult& r, const SunDisc& sun)
{
    const double least = LeastRadiusShare * MercuryLeastRadius * sun.Radius;
    const double greatest = GreatestRadiusShare * MercuryGreatestRadius * sun.Radius;
    const double radius = r.model.radius;
    if (!(sun.Depth(r.model.x, r.model.y) >= -std::min(radius, greatest)))
        return FitFailure::OffTheSun;
    if (!(radius >= least && radius <= greatest))
        return FitFailure::NotMercurysSize;
    constexpr double Greatest = MercuryGreatestSigma * MercuryGreatestSigma;
    if (!(r.covariance[0][0] <= Greatest && r.covariance[1][1] <= Greatest))
        return FitFailure::TooUncertain;
    return FitFailure::None;
}

// What the Sun tells of the picture around Mercury: the blur and the sky, and the limb's shape
// for a Mercury at the limb; from the Sun's fit, else measured at the limb now, else guessed
// (the blur is then fitted with Mercury).
struct SunSurroundings {
    double sigma = 1.5;         // pixels
    double sky = 0;             // light (the level as the disc's tone reads it)
    double skyLevel = 0;
    double encodedChance = 0;   // SunFit::EncodedChance
    bool readEncoded = false;   // SunFit::ReadEncoded
    bool fitSigma = false;
    bool limbKnown = false;
    double root = 0;            // limb darkening just inside the edge (as LimbCircle)
    double linear = 0;
    SunDisc disc;
};

// Fits candidates for Mercury on one Sun, sharing the budget of model evaluations.
class MercuryFitter {
public:
    // known: Mercury's radius as known beside the picture, held where the pixels cannot tell it.
    MercuryFitter(const PixelView& picture, const SunSurroundings& around, double expectedRadius,
                  const RadiusHold& known)
        : picture_(picture), around_(around), expected_(expectedRadius), known_(known)
    {
    }

    // Whether a Mercury at (x, y) comes so near the limb that the limb must be modelled: its
    // shadow would reach the pixels the window leaves out otherwise.
    bool AtLimb(double x, double y) const { return around_.disc.Depth(x, y) < LimbDepth(); }

    // The depth (pixels) inside the limb within which a Mercury is measured with the limb.
    double LimbDepth() const { return around_.limbKnown ? expected_ + 5.5 * around_.sigma + 2 : 0; }

    // The candidate at (startX, startY) fitted. At the limb its radius is fitted while it stands
    // inside the limb (up to a pixel beyond internal contact), and held in the notch it makes in
    // the limb further out. Off the limb, where it does not look like Mercury or its radius is
    // not the one known (a penumbra touching it widens it and pulls it aside), once more with the
    // pixels of a sunspot beside it left out and its radius held.
    MercuryResult Fit(double startX, double startY)
    {
        constexpr double Beyond = 1;   // pixels beyond internal contact, for a fitted radius
        const bool atLimb = !around_.fitSigma && around_.limbKnown && AtLimb(startX, startY);
        if (!atLimb) {
            const MercuryResult free = FitOnce(startX, startY, false, {});
            if ((Accepted(free) && OfKnownSize(free)) || around_.fitSigma)
                return free;
            const MercuryResult masked =
                FitBesideSpot(free.ok ? free.model.x : startX, free.ok ? free.model.y : startY);
            return masked.ok ? masked : free;
        }
        const SunDisc& sun = around_.disc;
        MercuryResult free;
        // The dark spot found at the limb may lie a little outside it.
        if (sun.Depth(startX, startY) >= -known_.radius) {
            free = FitOnce(startX, startY, true, {});
            if (MercuryLike(free, sun.Radius) && sun.Depth(free.model.x, free.model.y) >= free.model.radius - Beyond) {
                JudgeAgainstLimb(free, {});
                if (MercuryLike(free, sun.Radius))
                    return free;
            }
        }
        // Held only in the notch: a dark spot further inside is a sunspot at the limb.
        MercuryResult held = FitOnce(startX, startY, true, known_);
        if (held.ok && sun.Depth(held.model.x, held.model.y) <= held.model.radius + Beyond) {
            if (MercuryLike(held, sun.Radius))
                JudgeAgainstLimb(held, known_);
            return held;
        }
        return free;
    }

    // The spot found, fitted once more beside a sunspot where that is the more certain: a
    // penumbra touching Mercury may leave it round and of its size, and so found by the free
    // fit, but uncertain. Only where the transit tells Mercury's size (the fit beside the spot
    // holds its radius at it), and only as the same spot: within 3 sigma of the free fit.
    MercuryResult BesideSpotWhereMoreCertain(const MercuryResult& found)
    {
        if (!known_.fromTransit || around_.fitSigma || !found.ok || found.atLimb || found.masked
            || found.radiusHeld || CentreVariance(found) <= DisturbedSigma * DisturbedSigma)
            return found;
        const MercuryResult masked = FitBesideSpot(found.model.x, found.model.y);
        const double moved = std::hypot(masked.model.x - found.model.x, masked.model.y - found.model.y);
        return masked.ok && CentreVariance(masked) < CentreVariance(found)
                       && moved * moved <= 9 * CentreVariance(found)
                   ? masked
                   : found;
    }

private:
    // The limb's own unevenness where Mercury was found at it: the largest significance that a
    // notch fitted as found (its radius held or not) reaches at Mercury's depth elsewhere along
    // the limb, two and three windows away on either side (where the picture holds them). These
    // fits have a budget of their own.
    void JudgeAgainstLimb(MercuryResult& found, const RadiusHold& hold)
    {
        EvaluationBudget budget;
        const SunDisc& sun = around_.disc;
        const double depth = sun.Depth(found.model.x, found.model.y);
        const double angle = std::atan2(found.model.y - sun.Y, found.model.x - sun.X);   // radians
        const double side = 2 * WindowHalf(expected_, around_.sigma);                     // pixels
        for (const int windows : {-3, -2, 2, 3}) {
            const double direction = angle + windows * side / sun.Radius;   // radians
            const double ux = std::cos(direction), uy = std::sin(direction);
            const double limb = sun.outline.Round() ? sun.Radius : sun.outline.RadiusToward(sun.X + ux, sun.Y + uy);
            const MercuryResult elsewhere =
                FitOnce(sun.X + (limb - depth) * ux, sun.Y + (limb - depth) * uy, true, hold, budget);
            if (elsewhere.ok)
                found.limbSignificance = std::max(found.limbSignificance, elsewhere.significance);
        }
    }

    // Beyond this 1-sigma (pixels) of its centre, a fit may be disturbed by a sunspot beside it.
    static constexpr double DisturbedSigma = 0.1;

    static double CentreVariance(const MercuryResult& r) { return r.covariance[0][0] + r.covariance[1][1]; }

    // Mercury fitted with a sunspot's pixels beside it left out and its radius held, the move
    // with the mask drawn otherwise counted; not ok where no such fit passes for Mercury. Under
    // a wide blur the usual mask may leave too little of a small Mercury: then a closer one.
    MercuryResult FitBesideSpot(double x, double y)
    {
        for (const Mask& mask : MainMasks) {
            MercuryResult masked = FitMasked(x, y, mask, budget_);
            if (!Accepted(masked))
                continue;
            CountMaskMove(masked, x, y, mask);
            return masked;
        }
        return {};
    }

    bool Accepted(const MercuryResult& r) const
    {
        return MercuryLike(r, around_.disc.Radius) && Refusal(r, around_.disc) == FitFailure::None;
    }

    // A fitted radius within three of the known radius's 1-sigmas of it, and 0.15 pixels for what
    // the model may miss of the blur and the levels. (Not the fit's own 1-sigma: a penumbra in
    // the fit widens that too.)
    bool OfKnownSize(const MercuryResult& r) const
    {
        return std::fabs(r.model.radius - known_.radius) <= 3 * known_.sigma + 0.15;
    }

    // The photosphere's smooth light in the window, fitted to the pixels at least clear pixels
    // from (x, y) with Tukey's weights (so that a sunspot covering part of them counts little):
    // the six terms of the quadratic surface.
    static bool Photosphere(const MercuryWindow& window, double x, double y, double clear, double noise,
                            Eigen::Matrix<double, 6, 1>& terms)
    {
        std::vector<const WindowPixel*> around;
        for (const WindowPixel& p : window.pixels)
            if (std::hypot(p.x - x, p.y - y) >= clear)
                around.push_back(&p);
        if (around.size() < 20)
            return false;
        std::vector<double> weights(around.size(), 1.0);
        for (int round = 0; round < 6; ++round) {
            Eigen::Matrix<double, 6, 6> h = Eigen::Matrix<double, 6, 6>::Zero();
            Eigen::Matrix<double, 6, 1> g = Eigen::Matrix<double, 6, 1>::Zero();
            for (size_t i = 0; i < around.size(); ++i) {
                double t[6];
                window.Terms(around[i]->x, around[i]->y, t);
                const Eigen::Map<const Eigen::Matrix<double, 6, 1>> v(t);
                h += weights[i] * v * v.transpose();
                g += weights[i] * around[i]->v * v;
            }
            terms = h.ldlt().solve(g);
            if (!terms.allFinite())
                return false;
            std::vector<double> residuals(around.size());
            for (size_t i = 0; i < around.size(); ++i) {
                double t[6];
                window.Terms(around[i]->x, around[i]->y, t);
                residuals[i] = around[i]->v - Eigen::Map<const Eigen::Matrix<double, 6, 1>>(t).dot(terms);
            }
            const double scale = std::max(noise, 1.4826 * MedianAbsoluteDeviation(residuals, Median(residuals)));
            for (size_t i = 0; i < around.size(); ++i)
                weights[i] = TukeyWeight(residuals[i] / (4.685 * scale));
        }
        return true;
    }

    // How much of a sunspot beside Mercury is left out: the pixels darker than the photosphere
    // around by a share of its light (or four times the noise), and so many blur widths around
    // them.
    struct Mask {
        double darkening;
        double reach;
    };
    static constexpr Mask MainMasks[] = {{SpotDarkening, 2.5}, {SpotDarkening, 1.5}};

    // The penumbra's blurred edge and its faintest parts beyond the mask still pull Mercury
    // aside: the largest move of the centre when the mask is drawn otherwise (at half the
    // darkening, 1.6 times as far around or 0.6 times as close) counts as a further uncertainty
    // of the masked fit (a mask that leaves too little of Mercury to be fitted counts nothing).
    // These fits have a budget of their own, so that the search before never leaves the
    // uncertainty uncounted.
    void CountMaskMove(MercuryResult& masked, double x, double y, const Mask& used)
    {
        EvaluationBudget budget;
        const Mask others[] = {{used.darkening / 2, used.reach},
                               {used.darkening, 1.6 * used.reach},
                               {used.darkening, 0.6 * used.reach}};
        double largest[2] = {0, 0};
        for (const Mask& mask : others) {
            const MercuryResult other = FitMasked(x, y, mask, budget);
            if (!Accepted(other))
                continue;
            const double move[2] = {other.model.x - masked.model.x, other.model.y - masked.model.y};
            if (std::hypot(move[0], move[1]) > std::hypot(largest[0], largest[1])) {
                largest[0] = move[0];
                largest[1] = move[1];
            }
        }
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                masked.covariance[i][j] += largest[i] * largest[j];
    }

    // Mercury beside a sunspot: the window without the spot's pixels (those clearly darker than
    // the photosphere around, beyond Mercury's disc and blur, and the mask's reach in blur widths
    // around them), Mercury's radius held; its model's evaluations spent from budget.
    MercuryResult FitMasked(double x, double y, const Mask& mask, EvaluationBudget& budget)
    {
        const double sigma = around_.sigma;
        const int most = EvaluationBudget::Most(false);
        if (budget.spent >= most)
            return {};
        MercuryWindow window;
        if (!GatherWindow(picture_, around_.disc, x, y, sigma, expected_, false, window))
            return {};
        const double noise = PixelNoise(picture_, around_.disc, 2.5 * sigma, x, y, window.half,
                                        expected_ + 3 * sigma + 1);
        const double clear = known_.radius + 2 * sigma + 1;
        Eigen::Matrix<double, 6, 1> terms;
        if (!Photosphere(window, x, y, clear, noise, terms))
            return {};
        auto photosphere = [&](double px, double py) {
            double t[6];
            window.Terms(px, py, t);
            return Eigen::Map<const Eigen::Matrix<double, 6, 1>>(t).dot(terms);
        };
        const double light = photosphere(x, y) - around_.sky;
        if (!(light > 5 * noise))
            return {};
        const double darker = std::max(4 * noise, mask.darkening * light);
        const int side = window.Side();
        std::vector<char> spot(size_t(side) * side, 0);
        for (const WindowPixel& p : window.pixels)
            if (std::hypot(p.x - x, p.y - y) >= clear && p.v < photosphere(p.x, p.y) - darker)
                spot[size_t(p.row) * side + p.column] = 1;
        // Blur widths around the spot's pixels go too; of Mercury's edge (its radius, a blur
        // either way) enough must be left.
        const int reach = int(std::ceil(mask.reach * sigma));
        auto nearSpot = [&](const WindowPixel& p) {
            for (int r = std::max(0, p.row - reach); r <= std::min(side - 1, p.row + reach); ++r)
                for (int c = std::max(0, p.column - reach); c <= std::min(side - 1, p.column + reach); ++c)
                    if (spot[size_t(r) * side + c])
                        return true;
            return false;
        };
        MercuryWindow kept = window;
        kept.pixels.clear();
        int edge = 0, edgeKept = 0;
        for (const WindowPixel& p : window.pixels) {
            const bool left = nearSpot(p);
            const bool onEdge = std::fabs(std::hypot(p.x - x, p.y - y) - known_.radius) < sigma + 0.5;
            edge += onEdge;
            edgeKept += onEdge && !left;
            if (!left)
                kept.pixels.push_back(p);
        }
        if (kept.pixels.size() == window.pixels.size() || edge == 0 || edgeKept < LeastEdgeLeft * edge
            || kept.pixels.size() < 0.4 * window.pixels.size())
            return {};
        MercuryModel m;
        m.x = x;
        m.y = y;
        m.radius = known_.radius;
        m.sigma = sigma;
        ShadowOnBackground model(kept, around_.sky, noise, false, budget, Overexposed(kept));
        if (!model.Start(m))
            return {};
        MercuryResult result = SolveModel(model, m, kept, expected_, noise, most, budget, false, known_);
        result.masked = true;
        return result;
    }

    // One fit of the candidate: the window gathered, the model started and solved.
    MercuryResult FitOnce(double startX, double startY, bool atLimb, const RadiusHold& hold)
    {
        return FitOnce(startX, startY, atLimb, hold, budget_);
    }

    // The same, its model's evaluations spent from budget.
    MercuryResult FitOnce(double startX, double startY, bool atLimb, const RadiusHold& hold, EvaluationBudget& budget)
    {
        const double sigma = around_.sigma;
        const int most = EvaluationBudget::Most(around_.fitSigma);
        if (budget.spent >= most)
            return {};
        MercuryWindow window;
        if (!GatherWindow(picture_, around_.disc, startX, startY, sigma, expected_, atLimb, window))
            return {};
        const double noise = PixelNoise(picture_, around_.disc, 2.5 * sigma, startX, startY, window.half,
                                        expected_ + 3 * sigma + 1);
        // In overexposed light only the bottom of Mercury's shadow shows: the radius is held
        // where the transit tells it (the mean over all transits would be too far off for the
        // model to fit).
        const bool overexposed = !atLimb && Overexposed(window);
        const RadiusHold& radius = !hold.held && overexposed && known_.fromTransit ? known_ : hold;
        const std::array<double, 2> slope =
            DarkeningSlope(around_.disc.X, around_.disc.Y, around_.disc.Radius, startX, startY);
        auto solve = [&](double x, double y, double blur, double slopeShare) {
            MercuryModel m;
            m.x = x;
            m.y = y;
            m.radius = radius.held ? radius.radius : expected_;
            m.sigma = blur;
            std::unique_ptr<ShadowModel> model;
            if (atLimb)
                model = std::make_unique<ShadowAtLimb>(
                    window, around_.disc.LimbNear(startX, startY, around_.root, around_.linear), noise, budget);
            else
                model = std::make_unique<ShadowOnBackground>(
                    window, around_.sky, noise, around_.fitSigma, budget, overexposed,
                    std::array<double, 2>{slopeShare * slope[0], slopeShare * slope[1]});
            if (!model->Start(m))
                return MercuryResult{};
            return SolveModel(*model, m, window, expected_, noise, most, budget, atLimb, radius);
        };
        MercuryResult result = solve(startX, startY, sigma, 1);
        if (!result.ok || !overexposed)
            return result;
        result.overexposed = true;
        // There the radius fitted trades off against the blur as the shadow's full depth would
        // not let it, and the place against the light's slope: the moves with the blur a
        // little wider and with the slope a share steeper count as further uncertainties.
        auto countMove = [&](const MercuryResult& other) {
            if (!other.ok)
                return;
            const double move[3] = {other.model.x - result.model.x, other.model.y - result.model.y,
                                    other.model.radius - result.model.radius};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    result.covariance[i][j] += move[i] * move[j];
        };
        if (!radius.held && !around_.fitSigma)
            countMove(solve(result.model.x, result.model.y, (1 + OverexposedBlurShare) * sigma, 1));
        countMove(solve(result.model.x, result.model.y, sigma, 1 + DarkeningSlopeShare));
        return result;
    }

    const PixelView& picture_;
    const SunSurroundings& around_;
    double expected_;
    RadiusHold known_;
    EvaluationBudget budget_;
};

// ---- the steps of the whole fit ------------------------------------------------------------------

// Why the start cannot be fitted from, or None.
FitFailure CheckMercuryStart(const PixelView& picture, double startX, double startY, double startRadius,
                             const FittedCircle& sun)
{
    if (!PictureLargeEnough(picture))
        return FitFailure::PictureTooSmall;
    if (!std::isfinite(startX) || !std::isfinite(startY) || !std::isfinite(startRadius) || !Finite(sun)
        || !(sun.Radius > 0))
        return FitFailure::InvalidStart;
    const double reachOut = std::max(startRadius, 0.0);
    if (std::fabs(startX) > LargestCoordinate || std::fabs(startY) > LargestCoordinate
        || std::fabs(sun.X) > LargestCoordinate || std::fabs(sun.Y) > LargestCoordinate
        || sun.Radius > LargestCoordinate || reachOut > LargestCoordinate
        || std::hypot(startX - std::clamp(startX, -0.5, picture.Width - 0.5),
                      startY - std::clamp(startY, -0.5, picture.Height - 0.5)) > reachOut)
        return FitFailure::CircleOutsidePicture;
    if (ExpectedRadius * sun.Radius < 0.5)
        return FitFailure::NothingMercuryLike;
    return FitFailure::None;
}


SunSurroundings LearnFromSun(const PixelView& picture, const FittedCircle& sun, const SunFit* sunFit)
{
    SunSurroundings s;
    auto learn = [&](const SunFit& fit) {
        s.sigma = fit.BlurSigma;
        s.disc = DiscOf(sun, &fit);
        s.skyLevel = fit.SkyLevel;
        s.sky = s.disc.Light(fit.SkyLevel);
        s.encodedChance = fit.EncodedChance;
        s.readEncoded = fit.ReadEncoded;
        s.root = fit.LimbRoot;
        s.linear = fit.LimbLinear;
        s.limbKnown = true;
    };
    if (sunFit && sunFit->Failure == FitFailure::None && sunFit->BlurSigma > 0) {
        learn(*sunFit);
        return s;
    }
    const SunFit measured = FitSun(picture, sun.X, sun.Y, sun.Radius);
    if (measured.Failure == FitFailure::None
        && std::hypot(measured.Circle.X - sun.X, measured.Circle.Y - sun.Y) < 0.2 * sun.Radius) {
        learn(measured);
        return s;
    }
    s.disc = DiscOf(sun, nullptr);
    s.sigma = 1.5;
    s.sky = s.skyLevel = SkyNear(picture, s.disc);
    s.fitSigma = true;
    return s;
}

// Mercury's radius held where the pixels cannot tell it: the known share of the Sun's radius,
// else the mean over all transits with their spread.
RadiusHold HeldRadius(const KnownMercuryShare& known, double sunRadius)
{
    constexpr double Spread = (MercuryGreatestRadius - MercuryLeastRadius) / 3.4641016151377544;   // uniform: / sqrt 12
    const bool given = known.Share > 0 && std::isfinite(known.Share) && std::isfinite(known.Sigma);
    const double share = given ? known.Share : ExpectedRadius;
    const double sigma = given ? std::max(known.Sigma, 0.0) : Spread;
    return RadiusHold{true, share * sunRadius, sigma * sunRadius, given};
}

// The search's squares for a Mercury of the expected radius under the blur, and the contrast
// an opaque Mercury of that size shows in it.
SearchSetting SearchSettingFor(double expected, double sigma, double sky)
{
    SearchSetting setting;
    setting.expectedRadius = expected;
    setting.sigma = sigma;
    setting.sky = sky;
    setting.inner = std::max(1, int(std::lround(0.7 * expected)));
    setting.ringFrom = int(std::ceil(expected + 1.5 * sigma)) + 1;
    setting.ringTo = setting.ringFrom + std::max(2, int(std::ceil(expected)));
    BlurredDisc disc;
    disc.Build(expected, sigma, setting.ringTo * 1.5 + 2);
    double middle = 0;
    int count = 0;
    for (int y = -setting.inner; y <= setting.inner; ++y)
        for (int x = -setting.inner; x <= setting.inner; ++x, ++count)
            middle += disc.Value(std::hypot(x, y));
    setting.leastContrast = 0.35 * middle / count;
    return setting;
}

// The best candidate of a search, and why the most Mercury-like one refused was no fit.
struct SpotChoice {
    MercuryResult best;
    FitFailure refused = FitFailure::None;
    double refusedLikeness = -HUGE_VAL;
};

// The most Mercury-like of the dark spots within reach of the start, each fitted once though
// several searches find it (tried holds the spots fitted before).
SpotChoice BestSpot(const PixelView& picture, double startX, double startY, double reach,
                    const SearchSetting& setting, const SunSurroundings& around, MercuryFitter& fitter,
                    std::vector<Spot>& tried)
{
    const SunDisc& sun = around.disc;
    std::vector<Spot> spots = DarkSpots(picture, sun, startX, startY, reach, setting);
    if (around.limbKnown && !around.fitSigma) {
        const std::vector<Spot> atLimb =
            LimbSpots(picture, sun, startX, startY, reach, setting, fitter.LimbDepth() + 2);
        spots.insert(spots.end(), atLimb.begin(), atLimb.end());
    }
    // A Mercury with its radius fitted is taken before one in the notch, whose radius is held.
    SpotChoice choice;
    double bestLikeness = -HUGE_VAL;
    for (const Spot& spot : spots) {
        if (std::any_of(tried.begin(), tried.end(),
                        [&](const Spot& t) { return std::abs(t.x - spot.x) + std::abs(t.y - spot.y) <= 2; }))
            continue;
        tried.push_back(spot);
        const MercuryResult r = fitter.Fit(spot.x, spot.y);
        if (!MercuryLike(r, sun.Radius))
            continue;
        const double likeness = Likeness(r);
        if (const FitFailure refused = Refusal(r, sun); refused != FitFailure::None) {
            if (likeness > choice.refusedLikeness) {
                choice.refusedLikeness = likeness;
                choice.refused = refused;
            }
            continue;
        }
        const bool better = choice.best.ok && choice.best.radiusHeld != r.radiusHeld ? choice.best.radiusHeld
                                                                                       : likeness > bestLikeness;
        if (!choice.best.ok || better) {
            bestLikeness = likeness;
            choice.best = r;
        }
    }
    return choice;
}

// The circle found; on a Sun squeezed by refraction Mercury's image is squeezed alike, and its
// fitted radius, the mean of its semi-axes, is stretched back to the round Sun's. A fitted
// radius carries besides what the blur taken from the limb misses of the blur at Mercury: the
// shadow's spread is the disc's and the blur's together, so a blur off by a share of itself
// moves the radius by about four times that share times sigma^2 / r; and where the blur is
// little more than the pixel's square, what a Gaussian misses of the square.
void StoreMercury(const MercuryResult& best, const SunDisc& sun, MercuryFit& fit)
{
    const double stretch = best.radiusHeld ? 1 : 1 + sun.outline.Stretch();
    fit.Circle.X = best.model.x;
    fit.Circle.Y = best.model.y;
    fit.Circle.Radius = best.model.radius * stretch;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double scale = (i == 2 ? stretch : 1) * (j == 2 ? stretch : 1);
            fit.Circle.Covariance[i][j] = best.covariance[i][j] * scale;
            fit.ScatterCovariance[i][j] = best.scatter[i][j] * scale;
        }
    if (!best.radiusHeld && best.model.radius > 0) {
        const double s2 = best.model.sigma * best.model.sigma;
        const double blurred = 4 * BlurMismatch * s2 / best.model.radius;
        const double square = PixelMismatch / (12 * s2);
        fit.Circle.Covariance[2][2] += blurred * blurred + square * square;
    }
    fit.BlurSigma = best.model.sigma;
    fit.Darkness = best.darkness;
    fit.Likeness = Likeness(best);
    fit.BesideSpot = best.masked;
    fit.Failure = FitFailure::None;
}

// The surroundings with the levels read gamma-encoded.
SunSurroundings EncodedSurroundings(const SunSurroundings& around)
{
    SunSurroundings encoded = around;
    encoded.disc.tone = EncodedTone;
    encoded.sky = encoded.disc.Light(around.skyLevel);
    return encoded;
}

// Mercury fitted once more from where it was found, read the other way (as other takes the
// levels), and its move counted in the uncertainty at that reading's chance, as the Sun's
// (LimbReadings).
void AddOtherReading(const PixelView& picture, const SunSurroundings& other, double expected, const RadiusHold& hold,
                     double chance, const MercuryResult& found, MercuryFit& fit)
{
    constexpr double LeastChance = 1e-3;
    if (chance < LeastChance)
        return;
    MercuryFitter fitter(picture, other, expected, hold);
    const MercuryResult r = fitter.BesideSpotWhereMoreCertain(fitter.Fit(found.model.x, found.model.y));
    if (!r.ok || r.radiusHeld != found.radiusHeld)
        return;
    const double stretch = r.radiusHeld ? 1 : 1 + other.disc.outline.Stretch();
    const double move[3] = {r.model.x - found.model.x, r.model.y - found.model.y,
                            (r.model.radius - found.model.radius) * stretch};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            fit.Circle.Covariance[i][j] += chance * move[i] * move[j];
}

// Whether most of the picture's pixels within reach of (x, y) (a square) are clipped.
bool MostlyClippedAround(const PixelView& picture, double x, double y, double reach)
{
    const int left = std::max(0, int(std::floor(x - reach))), right = std::min(picture.Width - 1, int(std::ceil(x + reach)));
    const int top = std::max(0, int(std::floor(y - reach))), bottom = std::min(picture.Height - 1, int(std::ceil(y + reach)));
    long clipped = 0, all = 0;
    for (int py = top; py <= bottom; ++py) {
        const uint32_t* row = RowOf(picture, py);
        for (int px = left; px <= right; ++px, ++all)
            clipped += Clipped(row[px]);
    }
    return all > 0 && clipped > all / 2;
}

// The most Mercury-like spot within the reaches from the start, nearest reach first: true when
// one passed, which is then found; else refused (where still None) tells why the nearest search
// refused its best.
bool SearchReaches(const PixelView& picture, double startX, double startY, const std::vector<double>& reaches,
                   const SearchSetting& setting, const SunSurroundings& around, MercuryFitter& fitter,
                   FitFailure& refused, MercuryResult& found)
{
    std::vector<Spot> tried;
    for (double reach : reaches) {
        const SpotChoice choice = BestSpot(picture, startX, startY, reach, setting, around, fitter, tried);
        if (choice.best.ok) {
            found = fitter.BesideSpotWhereMoreCertain(choice.best);
            return true;
        }
        if (refused == FitFailure::None)
            refused = choice.refused;
    }
    return false;
}

} // namespace

MercuryFit FitMercury(const PixelView& picture, double startX, double startY, double startRadius,
                      const FittedCircle& sun, const SunFit* sunFit, const KnownMercuryShare& known,
                      double searchReachRadii)
{
    MercuryFit fit;
    fit.Circle.X = startX;
    fit.Circle.Y = startY;
    fit.Circle.Radius = startRadius;
    fit.Failure = CheckMercuryStart(picture, startX, startY, startRadius, sun);
    if (fit.Failure != FitFailure::None)
        return fit;

    const double expected = ExpectedRadius * sun.Radius;
    const SunSurroundings around = LearnFromSun(picture, sun, sunFit);
    fit.BlurSigma = around.sigma;
    SearchSetting setting = SearchSettingFor(expected, around.sigma, around.sky);
    // First close to the start circle, then within the whole reach (where it reaches further).
    const double nearReach = std::max(std::max(startRadius, 0.0), expected) + 2 * expected + 2 * around.sigma + 4;
    const double wideReach = std::max(0.0, searchReachRadii) * sun.Radius;
    const double closeReach = wideReach > 0 ? std::min(nearReach, wideReach) : nearReach;
    std::vector<double> reaches{closeReach};
    if (wideReach > closeReach) reaches.push_back(wideReach);
    setting.noise = PixelNoise(picture, around.disc, 3 * around.sigma, startX, startY,
                               int(std::min(reaches.back(), 60.0)), 0);

    // Read as the Sun's limb was kept: as the levels are taken, linear, unless the file says they
    // are encoded. Where the other reading is the more likely and nothing passed the first, once
    // more read so (a processed photograph's Mercury, read linear, may stray from the model by
    // more than a sunspot's share). Either reading's circle carries the other's move at that
    // one's chance.
    const RadiusHold hold = HeldRadius(known, sun.Radius);
    const SunSurroundings encoded = EncodedSurroundings(around);
    const SunSurroundings& first = around.readEncoded ? encoded : around;
    const SunSurroundings& second = around.readEncoded ? around : encoded;
    const double secondChance = around.readEncoded ? 1 - around.encodedChance : around.encodedChance;
    FitFailure refused = FitFailure::None;
    MercuryResult found;
    MercuryFitter firstFitter(picture, first, expected, hold);
    if (SearchReaches(picture, startX, startY, reaches, setting, first, firstFitter, refused, found)) {
        StoreMercury(found, first.disc, fit);
        AddOtherReading(picture, second, expected, hold, secondChance, found, fit);
        return fit;
    }
    constexpr double Likely = 0.5;
    MercuryFitter secondFitter(picture, second, expected, hold);
    // (Nothing passing either way, the first reading's reason is told.)
    FitFailure refusedSecond = FitFailure::None;
    if (secondChance > Likely
        && SearchReaches(picture, startX, startY, reaches, setting, second, secondFitter, refusedSecond, found)) {
        StoreMercury(found, second.disc, fit);
        AddOtherReading(picture, first, expected, hold, 1 - secondChance, found, fit);
        return fit;
    }
    // Nothing passed: the reason the nearest search refused its best candidate, if it had one.
    fit.Failure = refused != FitFailure::None                      ? refused
                  : MostlyClippedAround(picture, startX, startY, closeReach) ? FitFailure::Overexposed
                                                                            : FitFailure::NothingMercuryLike;
    return fit;
}
