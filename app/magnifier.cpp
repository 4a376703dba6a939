#include "app/magnifier.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

namespace {

constexpr int CircleSamples = 720;
// A place over a reserved area or another inset counts like hiding this much of the circle.
constexpr long OverlapPenalty = 4 * CircleSamples;
// Hiding a cell of a dark spot counts like hiding ten samples of the circle.
constexpr long DarkCellPenalty = 4 * 10;
// A top or bottom inset outside the disc counts like hiding a hundred samples of the circle.
constexpr int OutsideSteps = 4 * 100;
constexpr double HalfSide = InsetSide / 2.0;
constexpr int AroundPointRings = 4;
// Dark: less light than this share of the disc's usual light at the same distance from its centre.
constexpr double DarkShare = 0.8;
constexpr int DarkSampleStep = 3;   // screen pixels between the samples looked at: 3 x 3 in a cell
constexpr int DarkRings = 128;      // rings of the disc whose usual light is measured apart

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

// What an inset should not hide besides the circle.
struct Keep {
    const std::vector<ScreenRect>& taken;       // reserved areas and insets placed before
    const std::vector<ScreenRect>& darkSpots;   // cells of dark spots
};

// What covering part of an area that must stay visible costs.
long OverlapCost(long overlap)
{
    const long area = long(InsetSide) * InsetSide;
    return OverlapPenalty * overlap / area * 4 + (overlap > 0 ? 4 : 0);
}

// How bad a place is: the circle and the dark spots it hides, far worse any overlap with what
// must stay visible, and a little for every step away from what the inset shows.
long Penalty(const ScreenRect& rect, const CirclePoints& circle, const Keep& keep, int steps)
{
    long overlap = 0;
    for (const ScreenRect& other : keep.taken) overlap += other.OverlapArea(rect);
    long darkCells = 0;
    for (const ScreenRect& cell : keep.darkSpots) darkCells += cell.Intersects(rect);
    return long(Hidden(circle, rect)) * 4 + OverlapCost(overlap) + DarkCellPenalty * darkCells + steps;
}

struct Candidate {
    Point Centre;
    int Steps;   // how far from the first choice
};

ScreenRect BestPlace(const std::vector<Candidate>& candidates, const CirclePoints& circle, const ScreenRect& usable,
                     const Keep& keep)
{
    ScreenRect best;
    long bestPenalty = LONG_MAX;
    for (const Candidate& candidate : candidates) {
        const ScreenRect rect = PlacedAt(candidate.Centre, usable);
        const long penalty = Penalty(rect, circle, keep, candidate.Steps);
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
    for (int ring = 0; ring < AroundPointRings; ++ring) {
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
// stays clear of the inset's corners), shifted along the edge and further away. With
// insideFirst every place inside comes before those outside, which count OutsideSteps more.
std::vector<Candidate> AroundEdge(const MagnifiedCircle& circle, double ux, double uy, bool insideFirst)
{
    const double r = std::abs(circle.ScreenRadius);
    const Point edge{circle.ScreenX + ux * r, circle.ScreenY + uy * r};
    // How far the circle falls away from its tangent over half an inset's width.
    const double sagitta = r > HalfSide ? r - std::sqrt(r * r - HalfSide * HalfSide) : r;
    const auto place = [&](double side, double away, double shift) {
        const double d = HalfSide + InsetGap + (side < 0 ? sagitta : 0) + away * HalfSide;
        return Point{edge.X + side * ux * d - shift * uy * HalfSide, edge.Y + side * uy * d + shift * ux * HalfSide};
    };
    std::vector<Candidate> candidates;
    int steps = 0;
    const auto add = [&](std::initializer_list<double> sides, int extraSteps) {
        for (double away : {0.0, 1.0, 2.0})
            for (double shift : {0.0, 1.0, -1.0, 2.0, -2.0})
                for (double side : sides) candidates.push_back({place(side, away, shift), extraSteps + steps++});
    };
    if (insideFirst) {
        add({-1.0}, 0);
        add({1.0}, OutsideSteps);
    } else {
        add({-1.0, 1.0}, 0);   // inside, then outside
    }
    return candidates;
}

// The top and bottom insets of a Sun circle, chosen together: the two places that together are
// the least bad, so that the first does not take the room the second needs inside the disc.
// Candidates come in order of their steps, and a penalty is never below its steps: the search
// ends as soon as no later pair can be better.
std::array<ScreenRect, 2> TopAndBottomPlaces(const MagnifiedCircle& circle, const CirclePoints& points,
                                             const ScreenRect& usable, const Keep& keep)
{
    struct Place {
        Candidate candidate;
        ScreenRect rect;
        std::optional<long> penalty;   // worked out when first needed
    };
    std::array<std::vector<Place>, 2> places;
    for (int k = 0; k < 2; ++k)
        for (const Candidate& candidate : AroundEdge(circle, 0, k == 0 ? -1 : 1, true))
            places[k].push_back({candidate, PlacedAt(candidate.Centre, usable), std::nullopt});
    const auto penaltyOf = [&](Place& place) {
        if (!place.penalty) place.penalty = Penalty(place.rect, points, keep, place.candidate.Steps);
        return *place.penalty;
    };
    std::array<ScreenRect, 2> best{};
    long bestPenalty = LONG_MAX;
    for (Place& top : places[0]) {
        if (top.candidate.Steps >= bestPenalty) break;
        const long topPenalty = penaltyOf(top);
        for (Place& bottom : places[1]) {
            if (topPenalty + bottom.candidate.Steps >= bestPenalty) break;
            const long penalty = topPenalty + penaltyOf(bottom) + OverlapCost(top.rect.OverlapArea(bottom.rect));
            if (penalty < bestPenalty) {
                bestPenalty = penalty;
                best = {top.rect, bottom.rect};
            }
        }
    }
    return best;
}

// The dark cells that matter for an inset beside Mercury: not Mercury's own, which the places
// tried keep clear of anyway.
std::vector<ScreenRect> SpotsBesideMercury(const MagnifiedCircle& circle, const std::vector<ScreenRect>& darkSpots)
{
    const double reach = std::abs(circle.ScreenRadius) + InsetGap;
    const ScreenRect own{int(std::floor(circle.ScreenX - reach)), int(std::floor(circle.ScreenY - reach)),
                         int(std::ceil(2 * reach)) + 1, int(std::ceil(2 * reach)) + 1};
    std::vector<ScreenRect> beside;
    for (const ScreenRect& cell : darkSpots)
        if (!cell.Intersects(own)) beside.push_back(cell);
    return beside;
}

// The brightness of a pixel 0xffRRGGBB, 0 to 255.
int Luma(uint32_t pixel)
{
    return int((((pixel >> 16) & 0xff) * 77 + ((pixel >> 8) & 0xff) * 150 + (pixel & 0xff) * 29) >> 8);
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
                                   const std::vector<ScreenRect>& reserved, const std::vector<ScreenRect>& darkSpots)
{
    std::vector<ScreenRect> taken = reserved;
    std::vector<Inset> insets;
    const CirclePoints points = PointsOf(circle);
    if (circle.Mercury) {
        const std::vector<ScreenRect> spots = SpotsBesideMercury(circle, darkSpots);
        const ScreenRect place = BestPlace(AroundPoint({circle.ScreenX, circle.ScreenY}, std::abs(circle.ScreenRadius)),
                                           points, usable, Keep{taken, spots});
        insets.push_back({place, circle.X, circle.Y});
        return insets;
    }
    // Top and bottom first, together, inside the disc where it leaves them room; then left and
    // right. Directions on the screen, y downwards.
    const std::array<ScreenRect, 2> topAndBottom = TopAndBottomPlaces(circle, points, usable, Keep{taken, darkSpots});
    for (int k = 0; k < 2; ++k) {
        const double uy = k == 0 ? -1 : 1;
        taken.push_back(topAndBottom[k]);
        insets.push_back({topAndBottom[k], circle.X, circle.Y + uy * circle.Radius});
    }
    for (const double ux : {-1.0, 1.0}) {
        const ScreenRect place = BestPlace(AroundEdge(circle, ux, 0, false), points, usable, Keep{taken, darkSpots});
        taken.push_back(place);
        insets.push_back({place, circle.X + ux * circle.Radius, circle.Y});
    }
    return insets;
}

std::vector<ScreenRect> DarkSpots(const uint32_t* picture, int width, int height, long stride, int offsetX,
                                  int offsetY, const ScreenDisc& disc, const ScreenRect& area)
{
    std::vector<ScreenRect> cells;
    // The disc's inside, less a few pixels of the limb, within the area and the picture.
    const double inner = std::abs(disc.Radius) - 3;
    if (inner <= 0) return cells;
    // Bounds in 64 bits: the picture may lie far off the screen.
    const int64_t left = std::max({int64_t(area.X), int64_t(offsetX), int64_t(std::floor(disc.X - inner))});
    const int64_t top = std::max({int64_t(area.Y), int64_t(offsetY), int64_t(std::floor(disc.Y - inner))});
    const int64_t right = std::min({int64_t(area.X) + area.Width, int64_t(offsetX) + width, int64_t(std::ceil(disc.X + inner)) + 1});
    const int64_t bottom =
        std::min({int64_t(area.Y) + area.Height, int64_t(offsetY) + height, int64_t(std::ceil(disc.Y + inner)) + 1});
    if (right <= left || bottom <= top) return cells;
    // Every sample on the disc, row by row, with its ring and its light.
    const double ringsPerPixel = DarkRings / inner;
    const auto forEachSample = [&](auto&& use) {
        for (int64_t y = top; y < bottom; y += DarkSampleStep) {
            const double dy2 = (y - disc.Y) * (y - disc.Y);
            const uint32_t* row = picture + (y - offsetY) * stride;
            for (int64_t x = left; x < right; x += DarkSampleStep) {
                const double d2 = (x - disc.X) * (x - disc.X) + dy2;
                if (d2 < inner * inner)
                    use(int(x - left), int(y - top), std::min(DarkRings - 1, int(std::sqrt(d2) * ringsPerPixel)),
                        Luma(row[x - offsetX]));
            }
        }
    };
    // The usual light of every ring: the median of its samples (a spot is a small part of a ring).
    std::vector<std::array<int, 256>> histograms(DarkRings);
    for (auto& h : histograms) h.fill(0);
    std::vector<int> counts(DarkRings, 0);
    forEachSample([&](int, int, int ring, int luma) {
        ++histograms[ring][luma];
        ++counts[ring];
    });
    std::vector<double> darkBelow(DarkRings, 0);
    for (int ring = 0; ring < DarkRings; ++ring) {
        if (counts[ring] < 16) continue;
        int below = 0, level = 0;
        while (level < 255 && (below += histograms[ring][level]) * 2 < counts[ring]) ++level;
        darkBelow[ring] = DarkShare * level;
    }
    // Cells with at least two dark samples.
    const int columns = int((right - left + DarkCellSide - 1) / DarkCellSide);
    const int rows = int((bottom - top + DarkCellSide - 1) / DarkCellSide);
    std::vector<int> dark(size_t(columns) * rows, 0);
    forEachSample([&](int x, int y, int ring, int luma) {
        if (luma < darkBelow[ring]) ++dark[size_t(y / DarkCellSide) * columns + x / DarkCellSide];
    });
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (dark[size_t(row) * columns + column] >= 2)
                cells.push_back({int(left) + column * DarkCellSide, int(top) + row * DarkCellSide, DarkCellSide,
                                 DarkCellSide});
    return cells;
}

void RenderInset(const uint32_t* picture, int width, int height, long stride, const Inset& inset,
                 const std::vector<MagnifiedCircle>& circles, uint32_t circleColour, uint32_t frameColour,
                 uint32_t* out, long outStride)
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
    const double halfLine = 0.5 / MagnifierZoom;   // half a screen pixel, in full-size pixels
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
        // Each circle's line: the columns whose centres lie within half a screen pixel of it.
        for (const MagnifiedCircle& circle : circles) {
            const double radius = std::abs(circle.Radius);
            const double inner = std::max(0.0, radius - halfLine), outer = radius + halfLine;
            const double dy = y - circle.Y;
            const double far = outer * outer - dy * dy;
            if (far < 0) continue;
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
