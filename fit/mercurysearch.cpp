#include "fit/mercurysearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fit/limbfit_math.h"

namespace {

using namespace limbfit;

constexpr double ExpectedRadius = 0.5 * (MercuryLeastRadius + MercuryGreatestRadius);   // solar radii
constexpr double ReducedMercuryRadius = 2;   // reduced pixels Mercury keeps at least
// Of the usual light, over the spot's square: a Mercury of the least size on a Sun of 150 pixels'
// radius (0.77 pixels) under a blur of 2.5 takes 0.042 of it.
constexpr double LeastContrast = 0.04;
constexpr int LeastCellPixels = 48;          // reduced pixels behind each usual light

// The disc's part of the picture, averaged over squares of factor x factor full-size pixels.
struct ReducedDisc {
    int factor = 1;
    int left = 0;      // full-size pixels of the reduced pixel (0, 0)'s top-left corner
    int top = 0;
    int width = 0;     // reduced pixels
    int height = 0;
    std::vector<float> light;   // luminance, row after row

    float At(int x, int y) const { return light[size_t(y) * width + x]; }
    // Centre of a reduced pixel in full-size pixels.
    double FullX(double x) const { return left + (x + 0.5) * factor - 0.5; }
    double FullY(double y) const { return top + (y + 0.5) * factor - 0.5; }
};

ReducedDisc ReduceDisc(const PixelView& picture, const FittedCircle& sun, double reach, int factor)
{
    ReducedDisc disc;
    disc.factor = factor;
    disc.left = std::max(0, int(std::floor(sun.X - reach)));
    disc.top = std::max(0, int(std::floor(sun.Y - reach)));
    const int right = std::min(picture.Width, int(std::ceil(sun.X + reach)) + 1);    // exclusive
    const int bottom = std::min(picture.Height, int(std::ceil(sun.Y + reach)) + 1);
    disc.width = std::max(0, (right - disc.left) / factor);
    disc.height = std::max(0, (bottom - disc.top) / factor);
    disc.light.assign(size_t(disc.width) * disc.height, 0.0f);
    std::vector<float> rowSums(size_t(disc.width));
    for (int ry = 0; ry < disc.height; ++ry) {
        std::fill(rowSums.begin(), rowSums.end(), 0.0f);
        for (int dy = 0; dy < factor; ++dy) {
            const uint32_t* row = RowOf(picture, disc.top + ry * factor + dy) + disc.left;
            for (int rx = 0; rx < disc.width; ++rx)
                for (int dx = 0; dx < factor; ++dx) rowSums[size_t(rx)] += Luminance(row[rx * factor + dx]);
        }
        const float area = float(factor * factor);
        for (int rx = 0; rx < disc.width; ++rx) disc.light[size_t(ry) * disc.width + rx] = rowSums[size_t(rx)] / area;
    }
    return disc;
}

// The cells of the disc: rings one reduced pixel wide, each cut into stretches of at least
// LeastCellPixels pixels (a single cell in the middle).
class DiscCells {
public:
    DiscCells(double radius) : rings_(int(std::ceil(radius)) + 1)
    {
        first_.push_back(0);
        for (int ring = 0; ring < rings_; ++ring) {
            const double pixels = 2 * Pi * (ring + 0.5);
            stretches_.push_back(std::max(1, int(pixels / LeastCellPixels)));
            first_.push_back(first_.back() + stretches_.back());
        }
    }
    int Count() const { return first_.back(); }
    int Rings() const { return rings_; }
    // The cell at distance rho (reduced pixels) and direction angle (radians), or -1 beyond.
    int Of(double rho, double angle) const
    {
        const int ring = int(rho);
        if (ring >= rings_) return -1;
        const int stretch = std::min(stretches_[ring] - 1, int((angle + Pi) / (2 * Pi) * stretches_[ring]));
        return first_[ring] + stretch;
    }

private:
    int rings_;
    std::vector<int> stretches_;
    std::vector<int> first_;
};

// The light missing at each reduced pixel against the usual light of its cell, and that usual
// light above the sky; pixels outside the rings have neither.
struct MissingLight {
    std::vector<float> missing;
    std::vector<float> light;
    double noise = 1;   // scatter of single reduced pixels about their usual light
};

MissingLight MeasureMissingLight(const ReducedDisc& disc, double cx, double cy, double radius, double sky)
{
    const DiscCells cells(radius);
    const size_t count = disc.light.size();
    // Every reduced pixel's cell, and the pixels sorted by cell into one array (a counting
    // sort: no list per cell), for the cells' medians.
    std::vector<int> cellOf(count, -1);
    std::vector<int> first(size_t(cells.Count()) + 1, 0);
    for (int y = 0; y < disc.height; ++y)
        for (int x = 0; x < disc.width; ++x) {
            const float dx = float(x - cx), dy = float(y - cy);
            const int cell = cells.Of(std::sqrt(dx * dx + dy * dy), FastAtan2(dy, dx));
            cellOf[size_t(y) * disc.width + x] = cell;
            if (cell >= 0) ++first[size_t(cell) + 1];
        }
    for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
    std::vector<float> sorted(size_t(first.back()));
    std::vector<int> next(first.begin(), first.end() - 1);
    for (size_t at = 0; at < count; ++at)
        if (cellOf[at] >= 0) sorted[size_t(next[size_t(cellOf[at])]++)] = disc.light[at];
    std::vector<float> usual(size_t(cells.Count()), 0.0f);
    for (size_t c = 0; c + 1 < first.size(); ++c) {
        const auto from = sorted.begin() + first[c], to = sorted.begin() + first[c + 1];
        if (from == to) continue;
        const auto middle = from + (to - from) / 2;
        std::nth_element(from, middle, to);
        usual[c] = *middle;
    }
    // The usual light at a pixel's own distance: between the medians of the two rings whose
    // middles lie either side of it, in its direction. At the limb the light falls by much of
    // the disc's within a ring, and a ring's median alone makes its outer pixels look dark.
    const auto expectedAt = [&](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        const double rho = std::sqrt(dx * dx + dy * dy), angle = FastAtan2(float(dy), float(dx));
        const double inner = std::clamp(std::floor(rho - 0.5), 0.0, double(cells.Rings() - 1));
        const double outer = std::min(inner + 1, double(cells.Rings() - 1));
        const double t = std::clamp(rho - 0.5 - inner, 0.0, 1.0);
        return float((1 - t) * usual[size_t(cells.Of(inner + 0.5, angle))] + t * usual[size_t(cells.Of(outer + 0.5, angle))]);
    };
    MissingLight result;
    result.missing.assign(count, 0.0f);
    result.light.assign(count, 0.0f);
    std::vector<double> deviations;
    deviations.reserve(sorted.size());
    for (size_t at = 0; at < count; ++at) {
        if (cellOf[at] < 0) continue;
        const float expected = expectedAt(int(at % size_t(disc.width)), int(at / size_t(disc.width)));
        result.missing[at] = expected - disc.light[at];
        result.light[at] = std::max(0.0f, float(expected - sky));
        deviations.push_back(result.missing[at]);
    }
    if (deviations.size() >= 10) result.noise = std::max(0.05, 1.4826 * MedianAbsoluteDeviation(deviations, 0));
    return result;
}

// Sums of a map over squares, in constant time each.
class SquareSums {
public:
    SquareSums(const std::vector<float>& map, int width, int height)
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
    double Square(int x, int y, int half) const
    {
        const int x0 = std::clamp(x - half, 0, width_), x1 = std::clamp(x + half + 1, 0, width_);
        const int y0 = std::clamp(y - half, 0, height_), y1 = std::clamp(y + half + 1, 0, height_);
        return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0);
    }

private:
    double At(int x, int y) const { return sums_[size_t(y) * (width_ + 1) + x]; }
    int width_, height_;
    std::vector<double> sums_;
};

// The sky's luminance just outside the limb where the picture shows it, else 0.
double SkyAround(const ReducedDisc& disc, double cx, double cy, double radius)
{
    std::vector<double> levels;
    for (int i = 0; i < 360; ++i) {
        const double angle = 2 * Pi * i / 360;   // radians
        const int x = int(std::lround(cx + 1.06 * radius * std::cos(angle)));
        const int y = int(std::lround(cy + 1.06 * radius * std::sin(angle)));
        if (x >= 0 && y >= 0 && x < disc.width && y < disc.height) levels.push_back(disc.At(x, y));
    }
    return levels.size() >= 20 ? Median(levels) : 0;
}

} // namespace

std::vector<MercuryCandidate> FindMercuryCandidates(const PixelView& picture, const FittedCircle& sun, int most)
{
    std::vector<MercuryCandidate> found;
    if (!PictureLargeEnough(picture) || !(sun.Radius > 0) || !std::isfinite(sun.X) || !std::isfinite(sun.Y)
        || std::fabs(sun.X) > LargestCoordinate || std::fabs(sun.Y) > LargestCoordinate
        || sun.Radius > LargestCoordinate)
        return found;
    const double mercury = ExpectedRadius * sun.Radius;   // full-size pixels
    if (mercury < 0.5) return found;

    // 1. The disc reduced so that Mercury keeps about two reduced pixels of radius.
    const int factor = std::max(1, int(mercury / ReducedMercuryRadius));
    const ReducedDisc disc = ReduceDisc(picture, sun, 1.1 * sun.Radius + 2 * factor, factor);
    if (disc.width < 8 || disc.height < 8) return found;
    const double cx = (sun.X + 0.5 - disc.left) / factor - 0.5;   // the centre in reduced pixels
    const double cy = (sun.Y + 0.5 - disc.top) / factor - 0.5;
    const double radius = sun.Radius / factor;

    // 2. The light missing everywhere on the disc against what is usual at its distance.
    const double sky = SkyAround(disc, cx, cy, radius);
    const MissingLight missing = MeasureMissingLight(disc, cx, cy, radius + 1, sky);

    // 3. The contrast of a square of Mercury's size around each reduced pixel on the disc, up to
    //    where Mercury's centre stands on the limb.
    const double reducedMercury = mercury / factor;
    const int half = std::max(1, int(std::lround(0.7 * reducedMercury)));
    const SquareSums missingSums(missing.missing, disc.width, disc.height);
    const SquareSums lightSums(missing.light, disc.width, disc.height);
    const double squarePixels = (2.0 * half + 1) * (2.0 * half + 1);
    std::vector<float> contrast(disc.light.size(), 0.0f);
    for (int y = 0; y < disc.height; ++y)
        for (int x = 0; x < disc.width; ++x) {
            if (std::hypot(x - cx, y - cy) > radius) continue;
            const double light = lightSums.Square(x, y, half);
            const double lost = missingSums.Square(x, y, half);
            if (light <= 5 * missing.noise * std::sqrt(squarePixels)) continue;
            if (lost < 4 * missing.noise * std::sqrt(squarePixels)) continue;
            contrast[size_t(y) * disc.width + x] = float(lost / light);
        }

    // 4. Its peaks, apart by more than Mercury's diameter and a little, darkest first.
    const int apart = int(std::ceil(2 * reducedMercury)) + 1;
    for (const MapPeak& p : SeparatePeaks(contrast, disc.width, disc.height, apart, LeastContrast, most))
        found.push_back({disc.FullX(p.x), disc.FullY(p.y), double(p.value)});
    return found;
}
