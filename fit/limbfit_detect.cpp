#include "fit/limbfit_detect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "fit/limbfit_math.h"

namespace limbfit {

namespace {

constexpr int SamplesAlongLongerSide = 512;
constexpr int LeastRadius = 6;             // samples: smaller circles are not looked for
constexpr double InlierDistance = 1.5;     // samples between an edge point and its circle
constexpr double LeastSupport = 0.15;      // share of the circumference
constexpr int Trials = 400;                // random circles tried per circle found
constexpr int MostCircles = 4;
constexpr int ScoringPoints = 600;         // edge points a tried circle is scored on
// Edge points a digital disc has per unit of circumference (with a 4-neighbour outside it):
// the mean of |cos| + |sin| around the circle, 4 / pi.
constexpr double EdgePointsPerLength = 4 / Pi;

struct EdgeSample {
    float x;    // samples
    float y;
    float nx;   // unit normal pointing from bright to dark
    float ny;
};

// A small fixed-seed generator, so that the same picture always gives the same circles.
class Random {
public:
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return uint32_t(state_ >> 32);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : size_t(Next()) % n; }

private:
    uint64_t state_ = 0x9e3779b97f4a7c15ull;
};

// Otsu's threshold of a 256-bin histogram: the level that best splits it into two classes.
int OtsuThreshold(const std::array<double, 256>& histogram)
{
    double total = 0;
    double sumAll = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[i];
        sumAll += i * histogram[i];
    }
    double weightBelow = 0;
    double sumBelow = 0;
    double best = -1;
    int threshold = 0;
    for (int t = 0; t < 255; ++t) {
        weightBelow += histogram[t];
        sumBelow += t * histogram[t];
        const double weightAbove = total - weightBelow;
        if (weightBelow <= 0 || weightAbove <= 0)
            continue;
        const double meanBelow = sumBelow / weightBelow;
        const double meanAbove = (sumAll - sumBelow) / weightAbove;
        const double between = weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

// The level below which the given share of the histogram's counts in [from, to] lies.
double HistogramQuantile(const std::array<double, 256>& histogram, int from, int to, double share)
{
    double count = 0;
    for (int i = from; i <= to; ++i)
        count += histogram[i];
    double seen = 0;
    for (int i = from; i <= to; ++i) {
        seen += histogram[i];
        if (seen >= share * count)
            return i;
    }
    return to;
}

struct SampledPicture {
    int width = 0;       // samples
    int height = 0;
    int step = 1;        // full-size pixels between samples
    int offset = 0;      // full-size position of sample 0
    std::vector<float> luminance;

    float At(int i, int j) const { return luminance[size_t(j) * width + i]; }
};

SampledPicture Sample(const PixelView& picture)
{
    SampledPicture s;
    const int longer = std::max(picture.Width, picture.Height);
    s.step = std::max(1, (longer + SamplesAlongLongerSide - 1) / SamplesAlongLongerSide);
    s.offset = s.step / 2;
    s.width = (picture.Width - 1 - s.offset) / s.step + 1;
    s.height = (picture.Height - 1 - s.offset) / s.step + 1;
    s.luminance.resize(size_t(s.width) * s.height);
    for (int j = 0; j < s.height; ++j) {
        const uint32_t* row = RowOf(picture, j * s.step + s.offset);
        for (int i = 0; i < s.width; ++i)
            s.luminance[size_t(j) * s.width + i] = Luminance(row[i * s.step + s.offset]);
    }
    return s;
}

std::vector<EdgeSample> EdgeSamples(const SampledPicture& s, float threshold, float leastGradient)
{
    std::vector<EdgeSample> edges;
    auto bright = [&](int i, int j) { return s.At(i, j) > threshold; };
    for (int j = 1; j + 1 < s.height; ++j)
        for (int i = 1; i + 1 < s.width; ++i) {
            if (!bright(i, j))
                continue;
            if (bright(i - 1, j) && bright(i + 1, j) && bright(i, j - 1) && bright(i, j + 1))
                continue;
            const float gx = (s.At(i + 1, j - 1) + 2 * s.At(i + 1, j) + s.At(i + 1, j + 1))
                             - (s.At(i - 1, j - 1) + 2 * s.At(i - 1, j) + s.At(i - 1, j + 1));
            const float gy = (s.At(i - 1, j + 1) + 2 * s.At(i, j + 1) + s.At(i + 1, j + 1))
                             - (s.At(i - 1, j - 1) + 2 * s.At(i, j - 1) + s.At(i + 1, j - 1));
            const float length = std::sqrt(gx * gx + gy * gy);
            if (length < leastGradient)
                continue;
            const float nx = -gx / length;
            const float ny = -gy / length;
            // The edge lies about half a sample beyond the last bright sample.
            edges.push_back({i + 0.5f * nx, j + 0.5f * ny, nx, ny});
        }
    return edges;
}

struct Circle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

bool CircleThrough(const EdgeSample& a, const EdgeSample& b, const EdgeSample& c, Circle& circle)
{
    const double bx = b.x - a.x, by = b.y - a.y;
    const double cx = c.x - a.x, cy = c.y - a.y;
    const double d = 2 * (bx * cy - by * cx);
    if (std::fabs(d) < 1e-9)
        return false;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    circle = {a.x + ux, a.y + uy, std::sqrt(ux * ux + uy * uy)};
    return true;
}

// An edge point lies on the circle with its normal pointing away from the centre.
bool OnCircle(const EdgeSample& p, const Circle& circle, double distance, double alignment)
{
    const double dx = p.x - circle.x;
    const double dy = p.y - circle.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(d - circle.radius) > distance || d <= 0)
        return false;
    return (dx * p.nx + dy * p.ny) / d >= alignment;
}

int CountOnCircle(const std::vector<EdgeSample>& edges, const std::vector<size_t>& which, const Circle& circle)
{
    int count = 0;
    for (size_t k : which)
        count += OnCircle(edges[k], circle, InlierDistance, 0.7) ? 1 : 0;
    return count;
}

// The best circle through the remaining edge points by random sampling; false when none is
// seen along enough of its circumference.
bool FindCircle(const std::vector<EdgeSample>& edges, const std::vector<size_t>& remaining, double largest,
                Random& random, Circle& found)
{
    std::vector<size_t> scoring;
    const size_t every = std::max<size_t>(1, remaining.size() / ScoringPoints);
    for (size_t k = 0; k < remaining.size(); k += every)
        scoring.push_back(remaining[k]);
    double bestScore = 0;
    Circle best;
    for (int trial = 0; trial < Trials; ++trial) {
        const EdgeSample& a = edges[remaining[random.Below(remaining.size())]];
        const EdgeSample& b = edges[remaining[random.Below(remaining.size())]];
        const EdgeSample& c = edges[remaining[random.Below(remaining.size())]];
        if (std::hypot(a.x - b.x, a.y - b.y) < 8 || std::hypot(a.x - c.x, a.y - c.y) < 8
            || std::hypot(b.x - c.x, b.y - c.y) < 8)
            continue;
        Circle circle;
        if (!CircleThrough(a, b, c, circle) || circle.radius < LeastRadius || circle.radius > largest)
            continue;
        if (!OnCircle(a, circle, 0.01, 0.85) || !OnCircle(b, circle, 0.01, 0.85) || !OnCircle(c, circle, 0.01, 0.85))
            continue;
        // Score by the share of the circumference seen, so that small circles through a few
        // points of a big one do not win.
        const double score = CountOnCircle(edges, scoring, circle) * double(every) / circle.radius;
        if (score > bestScore) {
            bestScore = score;
            best = circle;
        }
    }
    if (bestScore <= 0)
        return false;
    // Least squares through the points on it, twice, as the set of points settles.
    for (int round = 0; round < 3; ++round) {
        std::vector<EdgePoint> points;
        for (size_t k : remaining)
            if (OnCircle(edges[k], best, round == 0 ? 2 * InlierDistance : InlierDistance, 0.7))
                points.push_back({edges[k].x, edges[k].y, 1.0, 0});
        if (points.size() < 8)
            return false;
        std::vector<double> weights(points.size(), 1.0);
        double x = best.x, y = best.y, r = best.radius;
        if (!WeightedCircle(points, weights, x, y, r) || !(r >= LeastRadius))
            return false;
        best = {x, y, r};
    }
    found = best;
    return true;
}

} // namespace

DiscSurvey SurveyDiscs(const PixelView& picture)
{
    DiscSurvey survey;
    const SampledPicture s = Sample(picture);
    survey.step = s.step;
    if (s.width < 8 || s.height < 8)
        return survey;

    std::array<double, 256> histogram{};
    for (float v : s.luminance)
        histogram[std::clamp(int(v + 0.5f), 0, 255)] += 1;
    const int split = OtsuThreshold(histogram);
    double bright = 0;
    for (int i = split + 1; i < 256; ++i)
        bright += histogram[i];
    survey.skyLevel = HistogramQuantile(histogram, 0, split, 0.5);
    survey.discLevel = HistogramQuantile(histogram, split + 1, 255, 0.5);
    if (bright < std::max(20.0, 0.002 * s.luminance.size()) || survey.discLevel - survey.skyLevel < 12)
        return survey;
    survey.ok = true;

    // Below the limb's light (a quarter or more of the disc's) and above the sky's unevenness.
    const float threshold = float(survey.skyLevel + 0.2 * (survey.discLevel - survey.skyLevel));
    const float leastGradient = float(0.3 * (survey.discLevel - survey.skyLevel));
    const std::vector<EdgeSample> edges = EdgeSamples(s, threshold, leastGradient);

    std::vector<size_t> remaining(edges.size());
    for (size_t k = 0; k < edges.size(); ++k)
        remaining[k] = k;
    Random random;
    const double largest = 2.0 * std::max(s.width, s.height);
    for (int n = 0; n < MostCircles && remaining.size() >= 20; ++n) {
        Circle circle;
        if (!FindCircle(edges, remaining, largest, random, circle))
            break;
        const int on = CountOnCircle(edges, remaining, circle);
        const double support = on / (EdgePointsPerLength * 2 * Pi * circle.radius);
        if (support >= LeastSupport)
            survey.discs.push_back({circle.x * s.step + s.offset, circle.y * s.step + s.offset,
                                    circle.radius * s.step, std::min(1.0, support)});
        std::vector<size_t> left;
        for (size_t k : remaining)
            if (!OnCircle(edges[k], circle, 2.5, -1))
                left.push_back(k);
        if (left.size() == remaining.size())
            break;
        remaining.swap(left);
    }
    std::sort(survey.discs.begin(), survey.discs.end(),
              [](const DiscCandidate& a, const DiscCandidate& b) { return a.support > b.support; });
    return survey;
}

} // namespace limbfit
