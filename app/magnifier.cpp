#include "app/magnifier.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

constexpr int CircleSamples = 720;
// A place over a reserved area or another inset counts like hiding this much of the circle.
constexpr long OverlapPenalty = 4 * CircleSamples;
constexpr double HalfSide = InsetSide / 2.0;

// The circle's line as CircleSamples points on the screen.
using CirclePoints = std::array<std::array<double, 2>, CircleSamples>;

CirclePoints PointsOf(const MagnifiedCircle& circle)
{
    // Directions of the samples, computed once.
    static const auto unit = [] {
        CirclePoints u{};
        for (int i = 0; i < CircleSamples; ++i) {
            const double angle = 2 * std::numbers::pi * i / CircleSamples;   // radians
            u[i] = {std::cos(angle), std::sin(angle)};
        }
        return u;
    }();
    CirclePoints points;
    for (int i = 0; i < CircleSamples; ++i)
        points[i] = {circle.ScreenX + circle.ScreenRadius * unit[i][0], circle.ScreenY + circle.ScreenRadius * unit[i][1]};
    return points;
}

int Hidden(const CirclePoints& points, const ScreenRect& rect)
{
    // The circle's bounding box, from its leftmost, rightmost, top and bottom samples.
    const auto& right = points[0];
    const auto& bottom = points[CircleSamples / 4];
    const auto& left = points[CircleSamples / 2];
    const auto& top = points[3 * CircleSamples / 4];
    if (std::min(left[0], right[0]) >= rect.X + rect.Width || std::max(left[0], right[0]) < rect.X ||
        std::min(top[1], bottom[1]) >= rect.Y + rect.Height || std::max(top[1], bottom[1]) < rect.Y)
        return 0;
    int hidden = 0;
    for (const auto& [x, y] : points)
        hidden += x >= rect.X && x < rect.X + rect.Width && y >= rect.Y && y < rect.Y + rect.Height;
    return hidden;
}


struct Point {
    double X;
    double Y;
};

// The inset centred at a point, moved into the usable part of the screen.
ScreenRect PlacedAt(Point centre, const ScreenRect& usable)
{
    const int x = int(std::lround(centre.X - HalfSide));
    const int y = int(std::lround(centre.Y - HalfSide));
    return {std::clamp(x, usable.X, std::max(usable.X, usable.X + usable.Width - InsetSide)),
            std::clamp(y, usable.Y, std::max(usable.Y, usable.Y + usable.Height - InsetSide)), InsetSide, InsetSide};
}

// How bad a place is: the circle it hides, far worse any overlap with what must stay visible,
// and a little for every step away from what the inset shows.
long Penalty(const ScreenRect& rect, const CirclePoints& circle, const std::vector<ScreenRect>& taken, int steps)
{
    long overlap = 0;
    for (const ScreenRect& other : taken) overlap += other.OverlapArea(rect);
    const long area = long(InsetSide) * InsetSide;
    return long(Hidden(circle, rect)) * 4 + OverlapPenalty * overlap / area * 4 + (overlap > 0 ? 4 : 0) + steps;
}

struct Candidate {
    Point Centre;
    int Steps;   // how far from the first choice
};

ScreenRect BestPlace(const std::vector<Candidate>& candidates, const CirclePoints& circle, const ScreenRect& usable,
                     const std::vector<ScreenRect>& taken)
{
    ScreenRect best;
    long bestPenalty = LONG_MAX;
    for (const Candidate& candidate : candidates) {
        const ScreenRect rect = PlacedAt(candidate.Centre, usable);
        const long penalty = Penalty(rect, circle, taken, candidate.Steps);
        if (penalty < bestPenalty) {
            best = rect;
            bestPenalty = penalty;
        }
        // Candidates come in order of their steps: a place that hides nothing is the best.
        if (penalty == candidate.Steps) break;
    }
    return best;
}

// Candidate centres around a point of the screen: beside it in eight directions, far enough
// that the point and the given clearance around it stay visible, then further out.
std::vector<Candidate> AroundPoint(Point p, double clearance)
{
    std::vector<Candidate> candidates;
    for (int ring = 0; ring < 4; ++ring) {
        const double d = clearance + HalfSide + InsetGap + ring * HalfSide;
        int direction = 0;
        for (const auto& [dx, dy] : std::array<std::array<double, 2>, 8>{
                 {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}}})
            candidates.push_back({{p.X + dx * d, p.Y + dy * d}, ring * 8 + direction++});
    }
    return candidates;
}

// Candidate centres for the inset of the edge point in direction (ux, uy) from the centre:
// inside and outside the circle next to the point (inside far enough that the curving circle
// stays clear of the inset's corners), shifted along the edge and further away.
std::vector<Candidate> AroundEdge(const MagnifiedCircle& circle, double ux, double uy)
{
    const double r = std::abs(circle.ScreenRadius);
    const Point edge{circle.ScreenX + ux * r, circle.ScreenY + uy * r};
    // How far the circle falls away from its tangent over half an inset's width.
    const double sagitta = r > HalfSide ? r - std::sqrt(r * r - HalfSide * HalfSide) : r;
    std::vector<Candidate> candidates;
    int steps = 0;
    for (double away : {0.0, 1.0, 2.0}) {
        for (double shift : {0.0, 1.0, -1.0, 2.0, -2.0}) {
            for (double side : {-1.0, 1.0}) {   // inside, then outside
                const double d = HalfSide + InsetGap + (side < 0 ? sagitta : 0) + away * HalfSide;
                candidates.push_back({{edge.X + side * ux * d - shift * uy * HalfSide,
                                       edge.Y + side * uy * d + shift * ux * HalfSide},
                                      steps++});
            }
        }
    }
    return candidates;
}

} // namespace

bool ScreenRect::Intersects(const ScreenRect& other) const { return OverlapArea(other) > 0; }

int ScreenRect::OverlapArea(const ScreenRect& other) const
{
    const int left = std::max(X, other.X), right = std::min(X + Width, other.X + other.Width);
    const int top = std::max(Y, other.Y), bottom = std::min(Y + Height, other.Y + other.Height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}


int HiddenCircleSamples(const MagnifiedCircle& circle, const ScreenRect& rect) { return Hidden(PointsOf(circle), rect); }

std::vector<Inset> MagnifierInsets(const MagnifiedCircle& circle, const ScreenRect& usable,
                                   const std::vector<ScreenRect>& reserved)
{
    std::vector<ScreenRect> taken = reserved;
    std::vector<Inset> insets;
    const CirclePoints points = PointsOf(circle);
    if (circle.Mercury) {
        const ScreenRect place = BestPlace(AroundPoint({circle.ScreenX, circle.ScreenY}, std::abs(circle.ScreenRadius)),
                                           points, usable, taken);
        insets.push_back({place, circle.X, circle.Y});
        return insets;
    }
    // Top, bottom, left, right: directions on the screen, y downwards.
    for (const auto& [ux, uy] : std::array<std::array<double, 2>, 4>{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}}) {
        const ScreenRect place = BestPlace(AroundEdge(circle, ux, uy), points, usable, taken);
        taken.push_back(place);
        insets.push_back({place, circle.X + ux * circle.Radius, circle.Y + uy * circle.Radius});
    }
    return insets;
}

void RenderInset(const uint32_t* picture, int width, int height, long stride, const Inset& inset,
                 const MagnifiedCircle& circle, uint32_t circleColour, uint32_t frameColour, uint32_t* out,
                 long outStride)
{
    constexpr uint32_t Black = 0xff000000u;
    const double left = inset.CentreX - HalfSide / MagnifierZoom;   // full-size, the inset's left edge
    const double top = inset.CentreY - HalfSide / MagnifierZoom;
    // The picture column of every inset column (pixel i covers [i - 0.5, i + 0.5)); -1 outside.
    std::array<long, InsetSide> column{};
    for (int u = 0; u < InsetSide; ++u) {
        const double px = std::floor(left + (u + 0.5) / MagnifierZoom + 0.5);
        column[u] = px >= 0 && px < width ? long(px) : -1;
    }
    const double radius = std::abs(circle.Radius);
    const double halfLine = 0.5 / MagnifierZoom;   // half a screen pixel, in full-size pixels
    const double inner = std::max(0.0, radius - halfLine), outer = radius + halfLine;
    // Eight inset rows show the same picture row: it is enlarged once and copied.
    std::array<uint32_t, InsetSide> enlarged{};
    double enlargedRow = -2;
    for (int v = 0; v < InsetSide; ++v) {
        uint32_t* row = out + long(v) * outStride;
        const double y = top + (v + 0.5) / MagnifierZoom;
        const double py = std::floor(y + 0.5);
        if (py != enlargedRow) {
            const uint32_t* source = py >= 0 && py < height ? picture + long(py) * stride : nullptr;
            for (int u = 0; u < InsetSide; ++u) enlarged[u] = source && column[u] >= 0 ? source[column[u]] : Black;
            enlargedRow = py;
        }
        std::copy(enlarged.begin(), enlarged.end(), row);
        // The circle's line: the columns whose centres lie within half a screen pixel of it.
        const double dy = y - circle.Y;
        const double far = outer * outer - dy * dy;
        if (far >= 0) {
            const double near = std::max(0.0, inner * inner - dy * dy);
            for (double side : {-1.0, 1.0}) {
                const double a = circle.X + side * std::sqrt(near), b = circle.X + side * std::sqrt(far);
                const double from = (std::min(a, b) - left) * MagnifierZoom - 0.5;
                const double to = (std::max(a, b) - left) * MagnifierZoom - 0.5;
                const int first = std::max(0, int(std::ceil(from))), last = std::min(InsetSide - 1, int(std::floor(to)));
                for (int u = first; u <= last; ++u) row[u] = circleColour;
            }
        }
        row[0] = row[InsetSide - 1] = frameColour;
        if (v == 0 || v == InsetSide - 1) std::fill(row, row + InsetSide, frameColour);
    }
}
