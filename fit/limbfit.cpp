// How the circles are fitted
//
// The Sun. First the whole picture is looked at coarsely (about 512 points along its longer
// side): the bright discs are told from the sky by their brightness, and circles are found
// through the edges of the bright part; the disc whose centre is nearest to the start circle's
// centre is taken, so a rough start, or one far from any Sun, is enough. Around that circle the
// limb is divided into narrow sectors. In each sector every pixel near the limb is sorted by its
// exact distance from the centre (no interpolation between pixels), first to find the edge
// roughly where the brightness falls fastest, then precisely with a model of how a limb looks:
// the sky, the disc's edge as a sharp step, and the limb darkening behind it (the light rises
// inwards like the square root of the depth, then more slowly), all blurred by the optics, the
// air and the pixels with one Gaussian of width sigma. The blur and the shape of the limb
// darkening are shared by the whole limb and fitted once for all sectors together; each sector
// has its own sky (with a slope, for a sky that is not even and for the other Sun of a double
// exposure), its own brightness and its own edge. So the edge found is where a user would put
// it: the edge of the sharp disc, not the half-brightness point or the steepest slope of the
// blurred, darkened limb. Sectors that do not look like a clean limb (a sunspot on it, the other
// Sun's limb crossing, too few pixels inside the picture) are left out, and a circle is fitted
// through the sector edges by least squares with Tukey's weights, which pay no heed to the few
// edges that still lie far off. The sectors' edges are then measured again from the improved
// circle, and so on until the circle no longer moves.
//
// The model follows the Sun's limb closely, not exactly: on the Sun's own limb (its measured limb
// darkening, blurred and taken in by square pixels) it finds the edge some thousandths to
// hundredths of a pixel inside, by an amount that changes with the blur, the Sun's size and how
// the levels are read. That limb is rendered as this one was measured and fitted alike, and the
// edge found on it is taken off the radius (ReferenceEdgesOf).
//
// Its uncertainty comes from the measurement itself, in three parts. The fit is repeated with
// each group of neighbouring sectors left out in turn (the jackknife), which shows how much the
// edges really scatter, JPEG blocks and local flaws included. The radius also carries the
// uncertainty of the shared blur and limb shape, which move all edges alike, and what the model
// may still miss alike all round: the Sun's limb differs from colour to colour, and a real limb
// from the model by a share of the blur and, where the limb is sharp, of the pixel's square. And
// the whole fit is repeated with a window half as wide around the edge: what the limb model
// misses (JPEG's ringing at a sharp edge, a sky that bends near the limb) moves the circle
// between the two; that move is counted, the radius's only beyond the narrower fit's own noise
// and up to the misfit above. What the model misses lies alike on the two Suns of a double
// exposure, and their radii are off together by it (FittedCircle::SharedRadiusVariance).
//
// The levels are read as linear in the light. Cameras and phones encode them with a gamma, which
// bends the blurred limb and moves the edge found outwards by a good part of the blur; the limb
// is therefore fitted a second time with the model's light so encoded, unless that fits it far
// worse, and the second circle's move, weighed by that reading's chance from the two fits'
// chi-squares, is counted as a further uncertainty (LimbReadings). So is, in the same way, the
// move of a reading whose light falls to nothing at the edge (a limb darkening unlike the
// Sun's), with a ramp rising from the edge in place of the step. Where the picture's file says
// its levels are sRGB, the encoded reading is the one kept, and the linear one is counted so.
//
// An overexposed disc is clipped at the top of the scale: a bin of the limb holding a level
// within JPEG's rounding of the top counts only where the model lies below it, so that the edge
// is measured from the step's foot; what the model misses there moves the circle when the levels
// are taken as clipped from lower down, and that move is counted too (VariedClip). The limb
// darkening behind the foot, which the clipped levels hide, is taken as the Sun's within the
// spread of its colours (SolarShapePrior); where the limb alone could not tell the radius within
// SunGreatestSigma, the fit is still refused as overexposed. Where the levels are clipped below
// the height of the sharp step itself, only its foot is left to tell the edge by, and it trades
// off against the step's height: what the model misses there moves the edge the more, the less
// certain the clipping leaves it, and the misfit counted grows with that (ClippedMisfitGrowth).
// Mercury in clipped light is fitted as black on a background of one level
// (limbfit_mercury.cpp).
//
// Mercury. Near the start circle (within a quarter of the Sun's radius, and on the Sun) the
// picture is searched for dark round spots of Mercury's size, which follows from the Sun's
// radius (0.0051 to 0.0064 of it): each point is compared with a ring around it. The darkest
// spots are fitted with a model of Mercury: a black disc in front of the Sun's light, blurred
// with the blur measured at the limb and spread over each pixel's area, on a smooth background
// (limb darkening makes it slope and curve, so it is a quadratic surface); pixels far off the
// model (a sunspot at the window's side) are given up. The spot taken is the darkest one that
// is round, of Mercury's size and blocks (nearly) all the light behind it; a sunspot, with its
// grey penumbra and ragged outline, fits that model badly and is passed over. Near the limb
// (from internal contact to some pixels inside it) the light falls too steeply for a smooth
// background: there the dark spots are found against the light usual at the same depth along
// the limb, and the model is the limb itself, with its blur and limb darkening from the Sun's
// fit (its edge free to move a little), times a smooth brightness over a sky plane, less the
// light Mercury takes from the sharp limb, blurred. When no spot near the start passes, nothing
// is changed. Mercury's uncertainty is the fit's own, scaled by how far the pixels lie from the
// model and by how much neighbouring pixels' errors go together (JPEG compresses them in
// blocks); its centre's only by the misfit that differs between opposite sides of Mercury, as
// a misfit alike all round moves the centre nowhere.
#include "fit/limbfit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "fit/limbfit_detect.h"
#include "fit/limbfit_math.h"
#include "fit/solarlimb.h"

namespace {

using namespace limbfit;

constexpr double LeastUsedShare = 0.25;        // of the limb's sectors, for a fit
constexpr int JackknifeGroups = 24;
// What the limb model misses of a real limb beyond the Sun's own (taken off: ReferenceEdgesOf)
// moves the edge alike all round: its 1-sigma, as a share of the blur (JPEG and the light
// scattered around the limb move it by about so much on the generated photographs).
constexpr double ShapeMisfitShare = 0.01;
// And what is left where the pixel is most of the blur (the square is rendered in the Sun's own
// limb, but JPEG takes a sharp limb's finest detail away unlike any blur): its 1-sigma in pixels
// times the square's share of the blur's variance (1/12 of sigma^2).
constexpr double PixelMisfit = 0.02;
// JPEG's quantization takes the edge's finest detail away unevenly and moves it inwards, the
// more the coarser the quantization (PixelView::JpegScale) and the sharper the edge: by about
// this (pixels) times the square of the scale over the blur (pixels), as the quantization's own
// variance grows. On generated photographs the radius came out 0.060 pixels small unblurred at
// quality 70 (scale 0.6, the blur fitted 0.60 pixels), 0.040 at 80 (0.52), 0.016 at 90 (0.41)
// and none at 100; 0.025 at 70 under a blur of 1.1 pixels; about 0.001 at 90 under blurs of 1 to
// 2 pixels. (The scale over the blur alone, as before, made it 0.007 there.) That is libjpeg's
// move with its standard tables; tables of another shape that quantize as coarsely on the whole
// move the edge otherwise (unblurred, a flat one 0.6 times as far at quality 70 and 80 and 0.3
// times at 90, a steep one 1.1 and 2 times), so the move is counted in the radius's 1-sigma, not
// taken off.
constexpr double JpegEdgeBias = 0.06;
// The move depends on where the edge lies in JPEG's blocks of 8 x 8 pixels. Around the limb's
// left, right, top and bottom the edge keeps its place in the blocks over some sqrt(16 r)
// pixels, so there it differs from side to side and shifts the centre: by about this (pixels)
// times the scale over the blur times sqrt(8 / r) (r the radius, pixels), the jackknife seeing
// little of it.
constexpr double JpegEdgeShift = 0.05;
constexpr double JpegBlockSide = 8;   // pixels

// The shape of the limb beyond its sharp step: the blur and the limb darkening's terms in powers
// 1/2 and 1 of the depth relative to the step, fitted and shared by the whole limb; and the tone
// the levels are read with, held. (A term in the power 3/2 would follow the Sun's limb darkening
// still more closely, but it trades off against the edge's position so much that the radius
// comes out less certain, not more.)
//
// Cameras and phones store levels gamma-encoded, about 255 (linear / 255)^(1/2.2): the blurred
// limb, symmetric in linear light, comes out bent, its bright side wider than its dark one, and a
// model of linear light puts the edge a good part of the blur too far out. Read with the tone
// 1/2.2, the model's light is so encoded (a fitted tone would trade off against the limb
// darkening and the blur: see LimbReadings); each sector's sky and step are levels, its slope
// linear light on the scale of 0 to 255.
constexpr int ShapeTerms = 3;   // sigma, root, linear

//
// A limb whose light falls to nothing at the edge (the power law mu^a of limb darkening, which
// some stars follow and the Sun does not) has no step: its light rises like the depth to the
// power a/2. Read with the edge's ramp d^(1/4) (a = 1/2) in place of the step, the model follows
// such limbs well enough to show where their edge lies (see LimbReadings). (A ramp d^(1/8) fits
// the Sun's own limb, blurred, as well as the step does, 0.1 pixels further out: the Sun's limb
// is known to step, so that reading would only cost certainty.)
struct LimbShape {
    double sigma = 1.5;      // pixels
    double root = 0;         // per pixel^(1/2), relative to the edge's term
    double linear = 0;       // per pixel, relative to the edge's term
    double tone = LinearTone; // the power the levels are read as encoded with (limbfit_math.h)
    RampPower edge = StepPower; // the edge's own term: the step, or the ramp d^(1/4)
};


// ---- pixels sorted by distance and sector ------------------------------------------------------

// Sums over the pixels of one bin; single precision is ample for the few dozen pixels a bin
// holds, and keeps the bins of a whole limb in the processor's cache.
struct Bin {
    float count = 0;
    float sumR = 0;    // of the distances beyond the ring's inner edge
    float sumV = 0;
    float sumVV = 0;
    uint8_t top = 0;   // the highest channel level of its pixels
};

// The pixels within halfWidth of the outline, by sector and distance; of an ellipse in the
// frame that makes it round, where its sectors and distances are taken.
struct Annulus {
    Outline outline;
    double halfWidth = 10;    // pixels gathered within this distance of the outline
    double binWidth = 1;      // pixels
    int sectors = 32;
    int bins = 0;
    int stride = 1;           // every stride-th pixel of every stride-th row
    std::vector<Bin> cells;   // sector after sector
    std::vector<double> dirX;
    std::vector<double> dirY;
    std::vector<double> pixels;

    const Bin& At(int sector, int bin) const { return cells[size_t(sector) * bins + bin]; }

    // One pixel of light v at rel pixels beyond the inner edge, offset (dx, dy) from the centre.
    // Within the narrow ring all pixels lie at nearly the same distance, so the sum of their
    // offsets points along the sector's mean direction.
    void Add(int sector, double rel, uint32_t pixel, double dx, double dy)
    {
        Bin& cell = cells[size_t(sector) * bins + std::min(bins - 1, int(rel * (1 / binWidth)))];
        const float v = Luminance(pixel);
        cell.top = uint8_t(std::max(uint32_t(cell.top), TopChannel(pixel)));
        cell.count += 1;
        cell.sumR += float(rel);
        cell.sumV += v;
        cell.sumVV += v * v;
        dirX[sector] += dx;
        dirY[sector] += dy;
        pixels[sector] += 1;
    }
};

// Of an ellipse: each pixel's offset stretched, its sector from the stretched direction.
void GatherSqueezed(const PixelView& picture, Annulus& a)
{
    const Outline& o = a.outline;
    const double low = o.r - a.halfWidth;
    const double span = a.bins * a.binWidth;
    const double perSector = a.sectors / (2 * Pi);
    const int stride = a.stride;
    auto aligned = [stride](int from) { return from + (stride - from % stride) % stride; };
    // In the picture the ring lies between these distances from the centre.
    const double m = o.Stretch();
    const double high = (o.r + a.halfWidth) / (1 - m);
    const double inner = low > 0 ? low / (1 + m) : -1;
    const int yFrom = aligned(std::max(0, int(std::ceil(o.y - high))));
    const int yTo = std::min(picture.Height - 1, int(std::floor(o.y + high)));
    for (int y = yFrom; y <= yTo; y += stride) {
        const double dy = y - o.y;
        const double outer2 = high * high - dy * dy;
        if (outer2 < 0)
            continue;
        const double xo = std::sqrt(outer2);
        const double inner2 = inner > 0 ? inner * inner - dy * dy : -1;
        const double xi = inner2 > 0 ? std::sqrt(inner2) : -1;
        double ranges[2][2] = {{o.x - xo, o.x + xo}, {0, -1}};
        if (xi > 0) {
            ranges[0][1] = o.x - xi;
            ranges[1][0] = o.x + xi;
            ranges[1][1] = o.x + xo;
        }
        const uint32_t* row = RowOf(picture, y);
        for (const auto& range : ranges) {
            const int xFrom = aligned(std::max(0, int(std::ceil(range[0]))));
            const int xTo = std::min(picture.Width - 1, int(std::floor(range[1])));
            for (int x = xFrom; x <= xTo; x += stride) {
                double sx, sy;
                o.Stretched(x - o.x, dy, sx, sy);
                const double rel = std::sqrt(sx * sx + sy * sy) - low;
                if (rel < 0 || rel >= span)
                    continue;
                const int sector = std::clamp(int((FastAtan2(float(sy), float(sx)) + Pi) * perSector), 0, a.sectors - 1);
                a.Add(sector, rel, row[x], sx, sy);
            }
        }
    }
}

void Gather(const PixelView& picture, Annulus& a)
{
    a.bins = std::max(1, int(std::ceil(2 * a.halfWidth / a.binWidth)));
    a.cells.assign(size_t(a.sectors) * a.bins, Bin{});
    a.dirX.assign(a.sectors, 0.0);
    a.dirY.assign(a.sectors, 0.0);
    a.pixels.assign(a.sectors, 0.0);
    if (!a.outline.Round()) {
        GatherSqueezed(picture, a);
        return;
    }
    const double cx = a.outline.x;
    const double cy = a.outline.y;
    const double low = a.outline.r - a.halfWidth;
    const double high = a.outline.r + a.halfWidth;
    const double span = a.bins * a.binWidth;
    const double perSector = a.sectors / (2 * Pi);
    const int stride = a.stride;
    auto aligned = [stride](int from) { return from + (stride - from % stride) % stride; };

    // Sector k begins at the angle -pi + k 2 pi / sectors (atan2 of dy, dx): its boundary as a
    // unit vector, so that a pixel's side of it is the sign of a cross product.
    std::vector<double> boundaryX(a.sectors), boundaryY(a.sectors);
    for (int k = 0; k < a.sectors; ++k) {
        const double angle = -Pi + k / perSector;   // radians
        boundaryX[k] = std::cos(angle);
        boundaryY[k] = std::sin(angle);
    }
    auto beyond = [&](int k, double dx, double dy) { return boundaryX[k] * dy - boundaryY[k] * dx >= 0; };

    const int yFrom = aligned(std::max(0, int(std::ceil(cy - high))));
    const int yTo = std::min(picture.Height - 1, int(std::floor(cy + high)));
    for (int y = yFrom; y <= yTo; y += stride) {
        const double dy = y - cy;
        const double outer2 = high * high - dy * dy;
        if (outer2 < 0)
            continue;
        const double xo = std::sqrt(outer2);
        const double inner2 = low > 0 ? low * low - dy * dy : -1;
        const double xi = inner2 > 0 ? std::sqrt(inner2) : -1;
        double ranges[2][2] = {{cx - xo, cx + xo}, {0, -1}};
        if (xi > 0) {
            ranges[0][1] = cx - xi;
            ranges[1][0] = cx + xi;
            ranges[1][1] = cx + xo;
        }
        const uint32_t* row = RowOf(picture, y);
        for (const auto& range : ranges) {
            const int xFrom = aligned(std::max(0, int(std::ceil(range[0]))));
            const int xTo = std::min(picture.Width - 1, int(std::floor(range[1])));
            if (xFrom > xTo)
                continue;
            // The first pixel's sector from its angle; along the row the angle only falls (below
            // the centre) or only rises (above it), so the next sectors follow by crossings.
            int sector = std::clamp(int((FastAtan2(float(dy), float(xFrom - cx)) + Pi) * perSector), 0, a.sectors - 1);
            for (int x = xFrom; x <= xTo; x += stride) {
                const double dx = x - cx;
                if (dy > 0) {
                    for (int turns = 0; !beyond(sector, dx, dy) && turns < a.sectors; ++turns)
                        sector = sector == 0 ? a.sectors - 1 : sector - 1;
                } else if (dy < 0) {
                    for (int turns = 0; turns < a.sectors; ++turns) {
                        const int next = sector + 1 == a.sectors ? 0 : sector + 1;
                        if (!beyond(next, dx, dy))
                            break;
                        sector = next;
                    }
                }
                const double r = std::sqrt(dx * dx + dy * dy);
                const double rel = r - low;
                if (rel < 0 || rel >= span)
                    continue;
                a.Add(sector, rel, row[x], dx, dy);
            }
        }
    }
}

// Pixels a sector would have if the picture held all of it.
double FullSectorPixels(const Annulus& a)
{
    return 2 * a.halfWidth * 2 * Pi * a.outline.r / a.sectors / (a.stride * a.stride) / (1 + a.outline.Stretch());
}

// The point of the picture at the distance (pixels of the stretched frame) from the outline's
// centre in the stretched direction (ux, uy).
EdgePoint PointOf(const Outline& o, double ux, double uy, double distance, double variance, int group)
{
    EdgePoint p;
    if (o.Round()) {
        p.x = o.x + distance * ux;
        p.y = o.y + distance * uy;
    } else {
        double dx, dy;
        o.Unstretched(distance * ux, distance * uy, dx, dy);
        p.x = o.x + dx;
        p.y = o.y + dy;
    }
    p.variance = variance;
    p.group = group;
    return p;
}

// A sector's edge as a point of the limb.
EdgePoint SectorPoint(const Annulus& a, int sector, double distance, double variance)
{
    const double length = std::hypot(a.dirX[sector], a.dirY[sector]);
    return PointOf(a.outline, a.dirX[sector] / length, a.dirY[sector] / length, distance, variance,
                   sector * JackknifeGroups / a.sectors);
}

// ---- the rough edge: where the brightness falls fastest ------------------------------------------

struct RoughLimb {
    bool ok = false;
    Outline outline;
    double scatter = 0;       // pixels: of the sector edges about the outline
    double sigma = 1.5;       // pixels: a first guess of the blur
    std::vector<EdgePoint> points;
    std::vector<double> weights;
};

RoughLimb FindRoughLimb(const PixelView& picture, const Outline& start, double halfWidth, double contrast,
                        bool squeezed)
{
    RoughLimb result;
    Annulus a;
    a.outline = start;
    a.halfWidth = halfWidth;
    a.binWidth = 1;
    a.sectors = std::clamp(int(2 * Pi * start.r / 24), 24, 120);
    const double area = 2 * Pi * start.r * 2 * halfWidth;
    a.stride = std::max(1, int(std::ceil(std::sqrt(area / 250000))));
    Gather(picture, a);
    const double full = FullSectorPixels(a);

    std::vector<EdgePoint> points;
    std::vector<double> widths;
    std::vector<double> profile(a.bins);
    std::vector<double> smooth(a.bins);
    for (int s = 0; s < a.sectors; ++s) {
        if (a.pixels[s] < 0.5 * full)
            continue;
        int filled = 0;
        for (int b = 0; b < a.bins; ++b)
            filled += a.At(s, b).count > 0 ? 1 : 0;
        if (filled < 0.8 * a.bins || filled < 5)
            continue;
        // Mean brightness per pixel of distance, gaps bridged from the nearest filled bin.
        double last = std::nan("");
        for (int b = 0; b < a.bins; ++b) {
            const Bin& cell = a.At(s, b);
            profile[b] = cell.count > 0 ? cell.sumV / cell.count : last;
            last = profile[b];
        }
        for (int b = a.bins - 1; b >= 0; --b)
            if (std::isnan(profile[b]))
                profile[b] = b + 1 < a.bins ? profile[b + 1] : 0;
        for (int round = 0; round < 2; ++round) {
            for (int b = 0; b < a.bins; ++b)
                smooth[b] = 0.25 * profile[std::max(b - 1, 0)] + 0.5 * profile[b]
                            + 0.25 * profile[std::min(b + 1, a.bins - 1)];
            profile.swap(smooth);
        }
        int steepest = -1;
        double fall = 0;
        for (int b = 1; b + 1 < a.bins; ++b) {
            const double slope = profile[b + 1] - profile[b - 1];
            if (slope < fall) {
                fall = slope;
                steepest = b;
            }
        }
        if (steepest < 2 || steepest > a.bins - 3)
            continue;
        const double drop = profile[std::max(0, steepest - 4)] - profile[std::min(a.bins - 1, steepest + 4)];
        if (drop < 0.2 * contrast)
            continue;
        const double before = profile[steepest] - profile[steepest - 2];
        const double here = profile[steepest + 1] - profile[steepest - 1];
        const double after = profile[steepest + 2] - profile[steepest];
        const double curvature = before - 2 * here + after;
        const double shift = curvature > 0 ? std::clamp(0.5 * (before - after) / curvature, -1.0, 1.0) : 0;
        const double distance = start.r - halfWidth + steepest + 0.5 + shift;
        points.push_back(SectorPoint(a, s, distance, 1.0));
        // The width of the fall: where the slope has fallen to half on either side.
        int left = steepest, right = steepest;
        while (left > 1 && profile[left] - profile[left - 2] < 0.5 * here)
            --left;
        while (right + 2 < a.bins && profile[right + 2] - profile[right] < 0.5 * here)
            ++right;
        widths.push_back((right - left + 1) / 2.3548);   // full width at half the slope -> sigma
    }
    if (points.size() < std::max<size_t>(8, size_t(LeastUsedShare * a.sectors)))
        return result;
    const OutlineEstimate estimate = RobustOutline(points, start, squeezed);
    if (!estimate.ok || estimate.used < LeastUsedShare * a.sectors)
        return result;
    result.ok = true;
    result.outline = estimate.outline;
    result.scatter = estimate.scale;
    result.points = std::move(points);
    result.weights = estimate.weights;
    // The smoothing above widened the fall by one bin (variance 1).
    const double width = Median(widths);
    result.sigma = std::clamp(std::sqrt(std::max(0.0, width * width - 1.0)), 0.5, 12.0);
    return result;
}

// ---- the precise edge: a model of the blurred, darkened limb ----------------------------------------

// A bin whose pixels reach this level in any channel is taken as clipped, its mean only a least
// level: JPEG lowers a clipped area's levels by a few, at times whole blocks of it alike.
constexpr uint8_t BinClippedLevel = 250;

// One sector's pixels by distance from the circle, as bins of mean brightness.
struct SectorProfile {
    bool covered = false;                  // enough of it lies in the picture
    std::vector<double> offset;            // mean distance minus the circle's radius, pixels
    std::vector<double> mean;              // mean luminance
    std::vector<double> count;             // pixels
    std::vector<uint8_t> top;              // the highest channel level in the bin
    std::vector<char> bounded;             // the bin's mean only a least level (it holds clipped pixels)
    double within = 0;                     // sum of squares of the pixels about their bin means
    double pixels = 0;
    double ux = 1;                         // mean direction of its pixels from the centre
    double uy = 0;
};

// Whether any of the profile's bins holds clipped pixels.
bool HasClippedBins(const SectorProfile& p)
{
    return std::any_of(p.bounded.begin(), p.bounded.end(), [](char b) { return b != 0; });
}

struct SectorState {
    double edge = 0;      // pixels beyond the circle's radius
    double sky = 0;       // level outside, at the edge
    double slope = 0;     // linear light: change of the sky (and all) across the half-width
    double step = 0;      // level of the disc's edge above the sky's (the sharp step)
    bool usable = false;
    double scatter2 = 0;  // variance of one pixel about the model
    double edgeVariance = 0;
};

std::vector<SectorProfile> Profiles(const Annulus& a)
{
    std::vector<SectorProfile> profiles(a.sectors);
    const double full = FullSectorPixels(a);
    for (int s = 0; s < a.sectors; ++s) {
        SectorProfile& p = profiles[s];
        int filled = 0;
        int innerFilled = 0, outerFilled = 0;
        for (int b = 0; b < a.bins; ++b) {
            const Bin& cell = a.At(s, b);
            if (cell.count <= 0)
                continue;
            ++filled;
            const double mean = double(cell.sumV) / cell.count;
            p.offset.push_back(double(cell.sumR) / cell.count - a.halfWidth);
            p.mean.push_back(mean);
            p.count.push_back(cell.count);
            p.top.push_back(cell.top);
            p.bounded.push_back(cell.top >= BinClippedLevel);
            p.within += std::max(0.0, double(cell.sumVV) - cell.count * mean * mean);
            p.pixels += cell.count;
            if (b < a.bins / 6)
                ++innerFilled;
            if (b >= a.bins - a.bins / 6)
                ++outerFilled;
        }
        const double length = std::hypot(a.dirX[s], a.dirY[s]);
        if (length > 0) {
            p.ux = a.dirX[s] / length;
            p.uy = a.dirY[s] / length;
        }
        p.covered = p.pixels >= 0.5 * full && filled >= 0.85 * a.bins && innerFilled > 0 && outerFilled > 0;
    }
    return profiles;
}

// The sectors' distances taken from the circle to, instead of from: a small move of the circle
// shifts each sector's pixels along its direction (the spread of directions inside a sector
// changes this by far less than a thousandth of a pixel for the moves of the last passes).
// Of an ellipse, a pixel at the distance r from the centre in the stretched direction u moves
// by u . S' (c' - c) + r u . (S' S^-1 - 1) u for the new stretch S' and centre c'.
void Recentre(std::vector<SectorProfile>& profiles, std::vector<SectorState>& states, const Outline& from,
              const Outline& to)
{
    const bool round = from.Round() && to.Round();
    double cx = to.x - from.x, cy = to.y - from.y;
    if (!round)
        to.Stretched(to.x - from.x, to.y - from.y, cx, cy);
    for (size_t k = 0; k < profiles.size(); ++k) {
        SectorProfile& p = profiles[k];
        double shift = (to.r - from.r) + cx * p.ux + cy * p.uy;
        if (!round) {
            double ix, iy, mx, my;
            from.Unstretched(p.ux, p.uy, ix, iy);
            to.Stretched(ix, iy, mx, my);
            shift -= from.r * (p.ux * mx + p.uy * my - 1);
        }
        for (double& offset : p.offset)
            offset -= shift;
        states[k].edge -= shift;
    }
}

// The limb's profile for a fixed shape, tabulated over the depth, for the sectors' fits.
class ProfileTable {
public:
    void Build(const LimbShape& shape, double reach)
    {
        reach_ = reach;
        tone_ = shape.tone;
        const int count = int(std::ceil(2 * reach / Step)) + 2;
        values_.resize(count);
        slopes_.resize(count);
        for (int i = 0; i < count; ++i) {
            const BlurredRamps r = BlurredRampsAt(i * Step - reach, shape.sigma, shape.edge == QuarterPower);
            values_[i] = r.value[shape.edge] + shape.root * r.value[RootPower] + shape.linear * r.value[LinearPower];
            slopes_[i] = r.byDepth[shape.edge] + shape.root * r.byDepth[RootPower]
                         + shape.linear * r.byDepth[LinearPower];
        }
    }

    // The profile and its slope at the depth d inside the edge.
    void At(double depth, double& value, double& slope) const
    {
        const double position = std::clamp((depth + reach_) / Step, 0.0, double(values_.size() - 2));
        const int i = int(position);
        const double t = position - i;
        const double t2 = t * t;
        const double t3 = t2 * t;
        value = (2 * t3 - 3 * t2 + 1) * values_[i] + (t3 - 2 * t2 + t) * Step * slopes_[i]
                + (-2 * t3 + 3 * t2) * values_[i + 1] + (t3 - t2) * Step * slopes_[i + 1];
        slope = (1 - t) * slopes_[i] + t * slopes_[i + 1];
    }

    double Tone() const { return tone_; }

private:
    static constexpr double Step = 0.02;   // pixels
    double reach_ = 0;
    double tone_ = 1;
    std::vector<double> values_;
    std::vector<double> slopes_;
};

using Matrix4 = Eigen::Matrix4d;
using Vector4 = Eigen::Vector4d;
using MatrixG = Eigen::Matrix<double, ShapeTerms, ShapeTerms>;
using VectorG = Eigen::Matrix<double, ShapeTerms, 1>;
using MatrixLG = Eigen::Matrix<double, 4, ShapeTerms>;

// A sector's model level at the distance across the window (in half-widths) where the limb's
// profile (light above the sky, per unit step) is profile: the sky's and the step's levels
// decoded to light, the profile added in light, and encoded again. With its derivatives by the
// sector's edge (per unit of the profile's slope), sky, slope and step.
struct SectorModel {
    double level;
    double byProfile;                 // times the profile's own derivative
    Vector4 bySector;                 // by edge (times the profile's slope by depth), sky, slope, step
};

SectorModel ModelAt(const SectorState& s, double across, double profile, double tone)
{
    const Conversion sky = Decode(s.sky, tone);
    const Conversion top = Decode(s.sky + s.step, tone);
    const double rise = top.value - sky.value;
    const Conversion level = Encode(sky.value + s.slope * across + rise * profile, tone);
    SectorModel m;
    m.level = level.value;
    m.byProfile = level.byInput * rise;
    m.bySector = level.byInput
                 * Vector4(rise, sky.byInput + (top.byInput - sky.byInput) * profile, across, top.byInput * profile);
    return m;
}

// A sector's normal equations at its present parameters (edge, sky, slope, step, and the
// shape's terms when wanted), and its residual sum of squares.
struct SectorSystem {
    Matrix4 hll = Matrix4::Zero();
    MatrixLG hlg = MatrixLG::Zero();
    MatrixG hgg = MatrixG::Zero();
    Vector4 bl = Vector4::Zero();
    VectorG bg = VectorG::Zero();
    double rss = 0;
};

// With the shape's derivatives: computed directly.
SectorSystem ShapeEquations(const SectorProfile& p, const LimbShape& shape, const SectorState& s, double halfWidth)
{
    SectorSystem sys;
    sys.rss = p.within;
    for (size_t b = 0; b < p.offset.size(); ++b) {
        const BlurredRamps r = BlurredRampsAt(s.edge - p.offset[b], shape.sigma, shape.edge == QuarterPower);
        const double profile = r.value[shape.edge] + shape.root * r.value[RootPower]
                               + shape.linear * r.value[LinearPower];
        const double byDepth = r.byDepth[shape.edge] + shape.root * r.byDepth[RootPower]
                               + shape.linear * r.byDepth[LinearPower];
        const double bySigma = r.bySigma[shape.edge] + shape.root * r.bySigma[RootPower]
                               + shape.linear * r.bySigma[LinearPower];
        const double across = p.offset[b] / halfWidth;
        const double w = p.count[b];
        const SectorModel m = ModelAt(s, across, profile, shape.tone);
        const double e = p.mean[b] - m.level;
        if (p.bounded[b] && e <= 0)
            continue;
        Vector4 jl = m.bySector;
        jl(0) *= byDepth;
        const VectorG jg(m.byProfile * bySigma, m.byProfile * r.value[RootPower], m.byProfile * r.value[LinearPower]);
        sys.rss += w * e * e;
        sys.hll.noalias() += w * jl * jl.transpose();
        sys.bl += w * e * jl;
        sys.hlg.noalias() += w * jl * jg.transpose();
        sys.hgg.noalias() += w * jg * jg.transpose();
        sys.bg += w * e * jg;
    }
    return sys;
}

// The shape held: from the table.
SectorSystem LocalEquations(const SectorProfile& p, const ProfileTable& table, const SectorState& s, double halfWidth)
{
    SectorSystem sys;
    sys.rss = p.within;
    for (size_t b = 0; b < p.offset.size(); ++b) {
        double profile, byDepth;
        table.At(s.edge - p.offset[b], profile, byDepth);
        const double across = p.offset[b] / halfWidth;
        const double w = p.count[b];
        const SectorModel m = ModelAt(s, across, profile, table.Tone());
        const double e = p.mean[b] - m.level;
        if (p.bounded[b] && e <= 0)
            continue;
        Vector4 jl = m.bySector;
        jl(0) *= byDepth;
        sys.rss += w * e * e;
        sys.hll.noalias() += w * jl * jl.transpose();
        sys.bl += w * e * jl;
    }
    return sys;
}

Matrix4 Damped(Matrix4 h, double lambda)
{
    for (int i = 0; i < 4; ++i)
        h(i, i) *= 1 + lambda;
    return h;
}

void Apply(SectorState& s, const Vector4& step)
{
    s.edge += step(0);
    s.sky += step(1);
    s.slope += step(2);
    s.step += step(3);
}

bool Plausible(const LimbShape& shape)
{
    return std::isfinite(shape.sigma) && shape.sigma > 0.15 && shape.sigma < 30 && std::isfinite(shape.root)
           && std::isfinite(shape.linear);
}

// The sky, slope and step of a sector for its edge where it fits best among a few trial
// positions: a safe start for the iteration.
void StartSector(const SectorProfile& p, const ProfileTable& table, double halfWidth, SectorState& s)
{
    // On the levels decoded to linear light: near enough for a start.
    const double tone = table.Tone();
    std::vector<double> light(p.mean.size());
    for (size_t b = 0; b < p.mean.size(); ++b)
        light[b] = Decode(p.mean[b], tone).value;
    double sumVV = 0;
    for (size_t b = 0; b < p.offset.size(); ++b)
        sumVV += p.bounded[b] ? 0 : p.count[b] * light[b] * light[b];
    double bestRss = HUGE_VAL;
    for (double edge = -2; edge <= 2.001; edge += 1) {
        // Linear least squares for sky, slope and step at this edge; the residual sum of
        // squares follows from the normal equations.
        Eigen::Matrix3d h = Eigen::Matrix3d::Zero();
        Eigen::Vector3d g = Eigen::Vector3d::Zero();
        for (size_t b = 0; b < p.offset.size(); ++b) {
            if (p.bounded[b])
                continue;
            double profile, byDepth;
            table.At(edge - p.offset[b], profile, byDepth);
            const Eigen::Vector3d j(1, p.offset[b] / halfWidth, profile);
            h += p.count[b] * j * j.transpose();
            g += p.count[b] * light[b] * j;
        }
        const Eigen::Vector3d x = h.ldlt().solve(g);
        const double rss = sumVV - x.dot(g);
        if (std::isfinite(rss) && rss < bestRss) {
            bestRss = rss;
            s.edge = edge;
            s.sky = Encode(x(0), tone).value;
            s.slope = x(1);
            s.step = Encode(x(0) + x(2), tone).value - s.sky;
        }
    }
}

// Gauss-Newton with Levenberg's damping on each sector's edge, sky, slope and step, the
// limb's shape held.
void FitSectors(const std::vector<SectorProfile>& profiles, const ProfileTable& table, double halfWidth,
                std::vector<SectorState>& states, const std::vector<char>& active)
{
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!active[k])
            continue;
        SectorState& s = states[k];
        SectorSystem sys = LocalEquations(profiles[k], table, s, halfWidth);
        double lambda = 1e-3;
        for (int iteration = 0; iteration < 10; ++iteration) {
            const Vector4 step = Damped(sys.hll, lambda).ldlt().solve(sys.bl);
            SectorState trial = s;
            Apply(trial, step);
            const SectorSystem trialSys = LocalEquations(profiles[k], table, trial, halfWidth);
            if (std::isfinite(trialSys.rss) && trialSys.rss <= sys.rss) {
                const double gain = sys.rss - trialSys.rss;
                s = trial;
                sys = trialSys;
                lambda = std::max(lambda / 5, 1e-7);
                if (gain < 1e-8 * sys.rss + 1e-12 || std::fabs(step(0)) < 3e-4)
                    break;
            } else {
                lambda *= 10;
            }
        }
    }
}

// What is known of the limb darkening's terms (root, linear) before the limb is fitted: their
// values and the information on them in units of the pixels' sum of squares (the inverse of
// their covariance times the pixels' variance); none where information is zero.
struct ShapePrior {
    Eigen::Vector2d centre = Eigen::Vector2d::Zero();
    Eigen::Matrix2d information = Eigen::Matrix2d::Zero();
};

Eigen::Vector2d PriorOffset(const ShapePrior& prior, const LimbShape& shape)
{
    return prior.centre - Eigen::Vector2d(shape.root, shape.linear);
}

// The prior's share of the sum of squares at the shape.
double PriorRss(const ShapePrior& prior, const LimbShape& shape)
{
    const Eigen::Vector2d off = PriorOffset(prior, shape);
    return off.dot(prior.information * off);
}

// The prior's share of the shape's normal equations at the shape.
void AddPrior(const ShapePrior& prior, const LimbShape& shape, MatrixG& reduced, VectorG& right)
{
    reduced.bottomRightCorner<2, 2>() += prior.information;
    right.tail<2>() += prior.information * PriorOffset(prior, shape);
}

// The limb's shape and blur fitted together with every active sector's own parameters: Gauss-
// Newton on all of them, the sectors' parameters eliminated sector by sector (the normal
// equations have one small block per sector and one shared block), until all the shape's terms
// settle. Returns the covariance of the shape terms per unit pixel variance, or an empty matrix.
Eigen::MatrixXd FitShape(const std::vector<SectorProfile>& profiles, LimbShape& shape, double halfWidth,
                         std::vector<SectorState>& states, const std::vector<char>& active,
                         const ShapePrior& prior = {})
{
    auto systemsAt = [&](const LimbShape& sh, const std::vector<SectorState>& st, double& rss) {
        std::vector<SectorSystem> systems(profiles.size());
        rss = 0;
        for (size_t k = 0; k < profiles.size(); ++k)
            if (active[k]) {
                systems[k] = ShapeEquations(profiles[k], sh, st[k], halfWidth);
                rss += systems[k].rss;
            }
        rss += PriorRss(prior, sh);
        return systems;
    };
    double rss = 0;
    std::vector<SectorSystem> systems = systemsAt(shape, states, rss);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 30; ++iteration) {
        MatrixG reduced = MatrixG::Zero();
        VectorG right = VectorG::Zero();
        std::vector<Eigen::LDLT<Matrix4>> solvers(profiles.size());
        for (size_t k = 0; k < profiles.size(); ++k) {
            if (!active[k])
                continue;
            solvers[k].compute(Damped(systems[k].hll, lambda));
            reduced += systems[k].hgg - systems[k].hlg.transpose() * solvers[k].solve(systems[k].hlg);
            right += systems[k].bg - systems[k].hlg.transpose() * solvers[k].solve(systems[k].bl);
        }
        AddPrior(prior, shape, reduced, right);
        for (int i = 0; i < ShapeTerms; ++i)
            reduced(i, i) *= 1 + lambda;
        const VectorG dg = reduced.ldlt().solve(right);
        LimbShape trialShape = shape;
        trialShape.sigma += dg(0);
        trialShape.root += dg(1);
        trialShape.linear += dg(2);
        std::vector<SectorState> trial = states;
        for (size_t k = 0; k < profiles.size(); ++k)
            if (active[k])
                Apply(trial[k], solvers[k].solve(systems[k].bl - systems[k].hlg * dg));
        double trialRss = HUGE_VAL;
        std::vector<SectorSystem> trialSystems;
        if (Plausible(trialShape))
            trialSystems = systemsAt(trialShape, trial, trialRss);
        if (std::isfinite(trialRss) && trialRss <= rss) {
            const double gain = rss - trialRss;
            shape = trialShape;
            states = trial;
            systems = std::move(trialSystems);
            rss = trialRss;
            lambda = std::max(lambda / 5, 1e-7);
            if (gain < 1e-8 * rss || (std::fabs(dg(0)) < 1e-4 && std::fabs(dg(1)) < 1e-4 && std::fabs(dg(2)) < 1e-5))
                break;
        } else {
            lambda *= 10;
            if (lambda > 1e6)
                break;
        }
    }
    // The covariance of the shape terms, the sectors' own parameters eliminated.
    MatrixG reduced = MatrixG::Zero();
    for (size_t k = 0; k < profiles.size(); ++k)
        if (active[k])
            reduced += systems[k].hgg - systems[k].hlg.transpose() * systems[k].hll.ldlt().solve(systems[k].hlg);
    reduced.bottomRightCorner<2, 2>() += prior.information;
    const Eigen::FullPivLU<MatrixG> lu(reduced);
    if (!lu.isInvertible())
        return {};
    return Eigen::MatrixXd(lu.inverse());
}

// How much an error of the shape moves the mean of the sectors' edges: the sensitivity of the
// radius to the shape terms.
VectorG RadiusSensitivity(const std::vector<SectorProfile>& profiles, const LimbShape& shape, double halfWidth,
                          const std::vector<SectorState>& states, const std::vector<char>& active)
{
    VectorG sensitivity = VectorG::Zero();
    int count = 0;
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!active[k])
            continue;
        const SectorSystem sys = ShapeEquations(profiles[k], shape, states[k], halfWidth);
        const MatrixLG moves = sys.hll.ldlt().solve(sys.hlg);
        sensitivity -= moves.row(0).transpose();
        ++count;
    }
    return count > 0 ? VectorG(sensitivity / count) : sensitivity;
}

// Marks the sectors whose fit looks like a clean limb: an edge well inside the window, a step
// like the others', and no more scatter about the model than the others have (a sunspot or the
// other Sun's limb in the sector adds a lot).
void JudgeSectors(const std::vector<SectorProfile>& profiles, const ProfileTable& table, const LimbShape& shape,
                  double halfWidth, std::vector<SectorState>& states, const std::vector<char>& active)
{
    std::vector<double> steps, scatters;
    for (size_t k = 0; k < profiles.size(); ++k) {
        SectorState& s = states[k];
        s.usable = false;
        if (!active[k])
            continue;
        const SectorSystem sys = LocalEquations(profiles[k], table, s, halfWidth);
        s.scatter2 = sys.rss / std::max(1.0, profiles[k].pixels - 4);
        const Eigen::FullPivLU<Matrix4> lu(sys.hll);
        s.edgeVariance = lu.isInvertible() ? s.scatter2 * lu.inverse()(0, 0) : HUGE_VAL;
        const bool inside = std::fabs(s.edge) < halfWidth - 2 * shape.sigma - 1;
        if (inside && s.step > 0 && std::isfinite(s.edgeVariance) && s.edgeVariance > 0) {
            s.usable = true;
            steps.push_back(s.step);
            scatters.push_back(s.scatter2);
        }
    }
    if (steps.empty())
        return;
    const double step = Median(steps);
    const double scatter = Median(scatters);
    for (SectorState& s : states)
        if (s.usable && (s.step < 0.5 * step || s.step > 2 * step || s.scatter2 > 3 * scatter))
            s.usable = false;
}

// ---- where the model puts the Sun's own edge -------------------------------------------------
//
// The model's step and two terms of limb darkening under one Gaussian follow the Sun's limb
// closely, not exactly: on the Sun's own limb, blurred and taken in by square pixels, the edge
// it finds lies some hundredths of a pixel off, by an amount that changes with the blur, the
// Sun's size, the window and how the levels are read. That limb (solarlimb.h) is rendered as the
// photograph's was measured (the blur that gives the fitted one, the sky, the step, the tone),
// fitted as the photograph was, and the edge found on it is taken off the photograph's.

// Directions of the sectors against the pixels' grid (radians): the middles of two halves of
// 0 to 45 degrees, which stand for all others.
const std::vector<double> ReferenceAngles = {Pi / 16, 3 * Pi / 16};

// The share of the prior's terms by which the limb darkening may differ from the Sun's beyond
// its colours' spread (filters, the camera's colours).
constexpr double PriorFloor = 0.25;

// The Sun's colours at the ends of what a camera takes in, against which its luminance's limb is
// compared.
const LimbLaw OuterSolarBands[] = {[](double mu) { return SolarLimbDarkening(mu, SolarBand::Blue); },
                                   [](double mu) { return SolarLimbDarkening(mu, SolarBand::Red); }};

// The optics' blur that, with the pixel's square, gives the blur fitted (the square adds a
// twelfth of a pixel squared to the variance, near enough for a start).
constexpr double LeastOpticsSigma = 0.05;   // pixels

double OpticsSigmaOf(double fittedSigma)
{
    return std::sqrt(std::max(fittedSigma * fittedSigma - 1.0 / 12, LeastOpticsSigma * LeastOpticsSigma));
}

struct ReferenceFit {
    bool ok = false;
    double edge = 0;     // pixels beyond the true edge: the mean of the sectors'
    double sigma = 0;    // the blur the model found
    double root = 0, linear = 0;   // the limb darkening's terms it found
};

// The model fitted to the Sun's limb under the law, rendered with the optics' blur opticsSigma
// into bins binWidth wide within window of the edge (the levels as the shape reads them, from
// sky to sky + step at the edge, clipped at the top of the scale where the photograph's were).
ReferenceFit FitReferenceLimb(LimbShape shape, double sky, double step, double radius, double halfWidth,
                              double window, double binWidth, bool clipped, double opticsSigma, LimbLaw law)
{
    ReferenceFit fit;
    std::vector<double> offsets;
    for (double offset = -window + binWidth / 2; offset < window; offset += binWidth)
        offsets.push_back(offset);
    if (offsets.size() < 8)
        return fit;
    const double skyLight = Decode(sky, shape.tone).value;
    const double rise = Decode(sky + step, shape.tone).value - skyLight;
    std::vector<SectorProfile> profiles;
    for (const std::vector<double>& light : TakenInLimb(offsets, radius, opticsSigma, ReferenceAngles, law)) {
        SectorProfile p;
        p.covered = true;
        p.offset = offsets;
        for (double share : light) {
            const double level = Encode(skyLight + rise * share, shape.tone).value;
            const bool bounded = clipped && level >= BinClippedLevel;
            p.mean.push_back(bounded ? std::min(level, FullLevel) : level);
            p.count.push_back(1);
            p.top.push_back(uint8_t(std::clamp(level, 0.0, FullLevel)));
            p.bounded.push_back(bounded);
        }
        p.pixels = double(offsets.size());
        profiles.push_back(std::move(p));
    }
    ProfileTable table;
    table.Build(shape, 2 * halfWidth);
    std::vector<SectorState> states(profiles.size());
    const std::vector<char> active(profiles.size(), 1);
    for (size_t k = 0; k < profiles.size(); ++k)
        StartSector(profiles[k], table, halfWidth, states[k]);
    if (FitShape(profiles, shape, halfWidth, states, active).size() == 0 || !Plausible(shape))
        return fit;
    for (const SectorState& state : states)
        fit.edge += state.edge / double(states.size());
    fit.sigma = shape.sigma;
    fit.root = shape.root;
    fit.linear = shape.linear;
    fit.ok = std::isfinite(fit.edge);
    return fit;
}

// What the model makes of the Sun's own limb where it was fitted with shape: the edge found on
// it (in the window and in half of it, as the window's variant is fitted) and how far that
// differs between the Sun's colours.
struct ReferenceEdges {
    bool ok = false;
    double edge = 0;          // pixels: the whole window's
    double narrowEdge = 0;    // pixels: the half window's
    double bandSpread = 0;    // pixels: 1-sigma of the edge over the mix of colours a picture may take
};

ReferenceEdges ReferenceEdgesOf(const LimbShape& shape, double sky, double step, double radius, double halfWidth,
                                double binWidth, bool clipped)
{
    ReferenceEdges edges;
    if (shape.edge != StepPower || !(radius > 4 * halfWidth) || !(step > 0))
        return edges;
    double optics = OpticsSigmaOf(shape.sigma);
    ReferenceFit wide;
    for (int pass = 0; pass < 3; ++pass) {
        wide = FitReferenceLimb(shape, sky, step, radius, halfWidth, halfWidth, binWidth, clipped, optics,
                                SolarLimbLuminance);
        if (!wide.ok)
            return edges;
        const double gap = shape.sigma * shape.sigma - wide.sigma * wide.sigma;
        if (std::fabs(shape.sigma - wide.sigma) < 0.002)
            break;
        optics = std::sqrt(std::max(optics * optics + gap, LeastOpticsSigma * LeastOpticsSigma));
    }
    const ReferenceFit narrow = FitReferenceLimb(shape, sky, step, radius, halfWidth, halfWidth / 2, binWidth,
                                                 clipped, optics, SolarLimbLuminance);
    double spread = 0;
    for (LimbLaw band : OuterSolarBands) {
        const ReferenceFit other =
            FitReferenceLimb(shape, sky, step, radius, halfWidth, halfWidth, binWidth, clipped, optics, band);
        if (other.ok)
            spread = std::max(spread, std::fabs(other.edge - wide.edge));
    }
    edges.ok = narrow.ok;
    edges.edge = wide.edge;
    edges.narrowEdge = narrow.edge;
    edges.bandSpread = spread;
    return edges;
}

// Where the disc's light is clipped, only the foot of the limb's step is measured, and the limb
// darkening's terms trade off against each other and against the edge (the radius moving by
// tenths of a pixel with them). The Sun's own limb stands in for what is not measured: the terms
// the model finds on it (in luminance) are the prior's centre, and how far they lie in the Sun's
// blue and red its spread.
ShapePrior SolarShapePrior(LimbShape shape, double sky, double step, double radius, double halfWidth,
                           double binWidth, double scatter)
{
    ShapePrior prior;
    if (shape.edge != StepPower || !(radius > 4 * halfWidth) || !(step > 0) || !(scatter > 0))
        return prior;
    const double optics = OpticsSigmaOf(shape.sigma);
    shape.root = 3 * std::sqrt(2 / radius);
    shape.linear = 0;
    const ReferenceFit luminance =
        FitReferenceLimb(shape, sky, step, radius, halfWidth, halfWidth, binWidth, false, optics, SolarLimbLuminance);
    if (!luminance.ok)
        return prior;
    const Eigen::Vector2d centre(luminance.root, luminance.linear);
    Eigen::Matrix2d covariance = Eigen::Matrix2d::Zero();
    for (LimbLaw band : OuterSolarBands) {
        const ReferenceFit other =
            FitReferenceLimb(shape, sky, step, radius, halfWidth, halfWidth, binWidth, false, optics, band);
        if (!other.ok)
            return prior;
        const Eigen::Vector2d off = Eigen::Vector2d(other.root, other.linear) - centre;
        covariance += off * off.transpose();
    }
    covariance(0, 0) += std::pow(PriorFloor * centre(0), 2);
    covariance(1, 1) += std::pow(PriorFloor * centre(1), 2);
    const Eigen::FullPivLU<Eigen::Matrix2d> lu(covariance);
    if (!lu.isInvertible())
        return prior;
    prior.centre = centre;
    prior.information = scatter * lu.inverse();
    return prior;
}

// ---- the whole limb fit ------------------------------------------------------------------------

bool InsideLimits(double x, double y, double r)
{
    return std::fabs(x) < LargestCoordinate && std::fabs(y) < LargestCoordinate && std::fabs(r) < LargestCoordinate;
}

// True when the circle (a point for a radius not above 0) touches the picture.
bool TouchesPicture(const PixelView& picture, double x, double y, double r)
{
    const double reach = std::max(r, 0.0);
    const double nearestX = std::clamp(x, -0.5, picture.Width - 0.5);
    const double nearestY = std::clamp(y, -0.5, picture.Height - 0.5);
    return std::hypot(x - nearestX, y - nearestY) <= reach;
}

// The other ways a limb is read: its levels gamma-encoded; the edge's ramp in place of the step.
enum OtherWay { EncodedWay, RampWay, OtherWays };

struct PreciseLimb {
    PreciseLimb() { evidence.fill(-HUGE_VAL); }

    bool ok = false;
    bool squeezed = false;            // fitted as an ellipse
    bool overexposed = false;         // the disc's light clipped over much of the limb (LimbOverexposed)
    Outline outline;
    LimbShape shape;
    OutlineEstimate estimate;
    std::vector<EdgePoint> points;
    int sectors = 0;
    double sky = 0, step = 0, noise = 0;
    double radiusShapeVariance = 0;   // of the radius, from the shared shape's uncertainty
    // Chi-square by which the clean sectors fit better read each other way than as the model has
    // them (measured where the limb was fitted so).
    std::array<double, OtherWays> evidence;
    // How far the outline (x, y, r, p, q) moves when fitted with a window half as wide, the
    // shape fitted again: a measure of what the limb model misses (JPEG's ringing at the edge,
    // the limb darkening's finer terms) unevenly round the limb, which escapes the jackknife.
    // (Its radius is not counted: see OutlineUncertainty.)
    Eigen::Matrix<double, 5, 1> variant = Eigen::Matrix<double, 5, 1>::Zero();
    // Where the disc's light is clipped: how far it moves with the levels taken as clipped from
    // lower down (VariedClip).
    Eigen::Matrix<double, 5, 1> clipVariant = Eigen::Matrix<double, 5, 1>::Zero();
    // The edges the model finds on the Sun's own limb, fitted as this one was (taken off already).
    ReferenceEdges reference;
    double jpegScale = 0;   // the picture's (PixelView::JpegScale)
    ShapePrior prior;       // what was known of the shape before (SolarShapePrior)
    // The radius's variance from the shape as the limb alone tells it, the prior left out: where
    // even the Sun's darkening taken for the limb's cannot make up for what the clipping hides,
    // the fit is refused (FitSun).
    double freeRadiusShapeVariance = 0;
    // Where the disc's light is clipped: how many times the clipping makes the sectors' edges
    // less certain than they would be were the clipped levels measured (1 elsewhere;
    // ClippedEdgeGrowth).
    double clippedEdgeGrowth = 1;
};

// Every sector's edge point on the limb, with the sectors' typical sky, step and scatter.
void CollectPoints(const std::vector<SectorProfile>& profiles, const std::vector<SectorState>& states,
                   const Outline& outline, int sectors, PreciseLimb& limb)
{
    limb.points.clear();
    std::vector<double> skies, steps, scatters;
    for (size_t k = 0; k < profiles.size(); ++k) {
        const SectorState& s = states[k];
        if (!s.usable)
            continue;
        limb.points.push_back(PointOf(outline, profiles[k].ux, profiles[k].uy, outline.r + s.edge, s.edgeVariance,
                                      int(k) * JackknifeGroups / sectors));
        skies.push_back(s.sky);
        steps.push_back(s.step);
        scatters.push_back(s.scatter2);
    }
    limb.sky = Median(skies);
    limb.step = Median(steps);
    limb.noise = std::sqrt(Median(scatters));
}

// How far the outline through the chosen sectors' edges moves from the edges as fitted (states)
// to the edges as varied; zero when too few sectors are left.
Eigen::Matrix<double, 5, 1> OutlineMove(const std::vector<SectorProfile>& profiles,
                                        const std::vector<SectorState>& states, const std::vector<SectorState>& varied,
                                        const std::vector<char>& chosen, const Outline& outline, bool squeezed)
{
    Eigen::Matrix<double, 5, 1> move = Eigen::Matrix<double, 5, 1>::Zero();
    std::vector<EdgePoint> full, half;
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!chosen[k] || !states[k].usable)
            continue;
        const double variance = states[k].edgeVariance;
        full.push_back(PointOf(outline, profiles[k].ux, profiles[k].uy, outline.r + states[k].edge, variance, 0));
        half.push_back(PointOf(outline, profiles[k].ux, profiles[k].uy, outline.r + varied[k].edge, variance, 0));
    }
    if (full.size() < 8)
        return move;
    std::vector<double> weights(full.size());
    for (size_t i = 0; i < full.size(); ++i)
        weights[i] = 1 / full[i].variance;
    Outline fitted = outline, moved = outline;
    if (!WeightedOutline(full, weights, fitted, squeezed) || !WeightedOutline(half, weights, moved, squeezed))
        return move;
    move << moved.x - fitted.x, moved.y - fitted.y, moved.r - fitted.r, moved.p - fitted.p, moved.q - fitted.q;
    return move;
}

// A sector's edge variance with the shape held as given.
double EdgeVarianceUnder(const SectorProfile& p, const LimbShape& shape, const SectorState& s, double halfWidth)
{
    const Eigen::FullPivLU<Matrix4> lu(ShapeEquations(p, shape, s, halfWidth).hll);
    return lu.isInvertible() ? s.scatter2 * lu.inverse()(0, 0) : HUGE_VAL;
}

// Of each term of a move, what is left beyond its noise's variance (as a root of the difference
// of squares, its sign kept; nothing where the noise alone would give as much).
Eigen::Matrix<double, 5, 1> CountBeyondNoise(const Eigen::Matrix<double, 5, 1>& move, const OutlineCovariance& noise)
{
    Eigen::Matrix<double, 5, 1> beyond;
    for (int i = 0; i < 5; ++i)
        beyond(i) = std::copysign(std::sqrt(std::max(0.0, move(i) * move(i) - noise(i, i))), move(i));
    return beyond;
}

// The covariance of OutlineMove's move from noise alone: each chosen sector's edge as much more
// uncertain in the varied fit as its fewer pixels make it.
OutlineCovariance MoveNoise(const std::vector<SectorProfile>& profiles, const std::vector<SectorState>& states,
                            const LimbShape& shape, const std::vector<SectorProfile>& variedProfiles,
                            const std::vector<SectorState>& varied, const LimbShape& variedShape, double halfWidth,
                            const std::vector<char>& chosen, const Outline& outline, bool squeezed)
{
    std::vector<EdgePoint> points;
    std::vector<double> weights, added;
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!chosen[k] || !states[k].usable)
            continue;
        const double before = EdgeVarianceUnder(profiles[k], shape, states[k], halfWidth);
        const double after = EdgeVarianceUnder(variedProfiles[k], variedShape, varied[k], halfWidth);
        points.push_back(PointOf(outline, profiles[k].ux, profiles[k].uy, outline.r + states[k].edge,
                                 states[k].edgeVariance, 0));
        weights.push_back(1 / states[k].edgeVariance);
        added.push_back(std::isfinite(before) && std::isfinite(after) ? std::max(0.0, after - before) : 0.0);
    }
    return OutlineNoise(points, weights, outline, squeezed, added);
}

// The chosen sectors' typical pixel variance about the model: the unit of their chi-square.
double TypicalScatter(const std::vector<SectorState>& states, const std::vector<char>& chosen)
{
    std::vector<double> scatters;
    for (size_t k = 0; k < states.size(); ++k)
        if (chosen[k])
            scatters.push_back(states[k].scatter2);
    return Median(scatters);
}

// The fit repeated with only the pixels within half the window of each sector's edge, the
// shape fitted again, on the sectors the shape was fitted with; stores how far that moves the
// circle through those sectors in limb.variant.
void VariedWindow(const std::vector<SectorProfile>& profiles, const std::vector<SectorState>& states,
                  LimbShape shape, double halfWidth, const std::vector<char>& chosen, const Outline& outline,
                  PreciseLimb& limb)
{
    std::vector<SectorProfile> narrow(profiles.size());
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!chosen[k])
            continue;
        const SectorProfile& p = profiles[k];
        SectorProfile& q = narrow[k];
        q.ux = p.ux;
        q.uy = p.uy;
        for (size_t b = 0; b < p.offset.size(); ++b)
            if (std::fabs(p.offset[b] - states[k].edge) < halfWidth / 2) {
                q.offset.push_back(p.offset[b]);
                q.mean.push_back(p.mean[b]);
                q.count.push_back(p.count[b]);
                q.top.push_back(p.top[b]);
                q.bounded.push_back(p.bounded[b]);
            }
    }
    std::vector<SectorState> varied = states;
    FitShape(narrow, shape, halfWidth, varied, chosen, limb.prior);
    if (Plausible(shape))
        limb.variant = OutlineMove(profiles, states, varied, chosen, outline, limb.squeezed);
}

// Whether the disc's light is clipped over much of the limb: the chosen sectors' bins reach the
// top of the scale in at least half of them.
bool LimbOverexposed(const std::vector<SectorProfile>& profiles, const std::vector<char>& chosen)
{
    int clipped = 0, counted = 0;
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!chosen[k])
            continue;
        ++counted;
        clipped += HasClippedBins(profiles[k]);
    }
    return counted > 0 && clipped >= 0.5 * counted;
}

// Where the disc's light is clipped, only the foot of the limb's step is measured, and what the
// model misses there (the light scattered around the limb, the blur's wings) moves the edges
// more than a full step would let it. The fit is repeated with the levels taken as clipped from
// LoweredClipLevel, the shape fitted again on the chosen sectors; how far that moves the circle
// beyond the move its fewer pixels' noise alone would give (CountBeyondNoise) is stored in
// limb.clipVariant.
constexpr uint8_t LoweredClipLevel = 225;

void VariedClip(const std::vector<SectorProfile>& profiles, const std::vector<SectorState>& states, LimbShape shape,
                double halfWidth, const std::vector<char>& chosen, const Outline& outline, PreciseLimb& limb)
{
    const LimbShape fitted = shape;
    std::vector<SectorProfile> lowered = profiles;
    for (SectorProfile& p : lowered)
        for (size_t b = 0; b < p.top.size(); ++b)
            p.bounded[b] = p.bounded[b] || p.top[b] >= LoweredClipLevel;
    std::vector<SectorState> varied = states;
    FitShape(lowered, shape, halfWidth, varied, chosen, limb.prior);
    if (!Plausible(shape))
        return;
    // (The shape's own noise is not taken off: with the foot's brightest pixels gone its blur may
    // be hardly told, and that would take off the whole of a radius's move, which is what
    // clipping hides.)
    const Eigen::Matrix<double, 5, 1> move = OutlineMove(profiles, states, varied, chosen, outline, limb.squeezed);
    const OutlineCovariance noise = MoveNoise(profiles, states, fitted, lowered, varied, shape, halfWidth, chosen,
                                              outline, limb.squeezed);
    limb.clipVariant = CountBeyondNoise(move, noise);
}

// How many times less certain the clipping leaves the chosen sectors' edges: the median, over
// them, of an edge's 1-sigma as fitted (a clipped bin counting only where the model lies below
// it) over its 1-sigma were the clipped bins measured as the model has them; 1 for a sector
// without clipped bins. Where the levels are clipped near the edge, only the foot of the step is
// left to tell the edge by, and it trades off against the step's height.
double ClippedEdgeGrowth(const std::vector<SectorProfile>& profiles, const LimbShape& shape,
                         const std::vector<SectorState>& states, const std::vector<char>& chosen, double halfWidth)
{
    std::vector<double> growths;
    for (size_t k = 0; k < profiles.size(); ++k) {
        if (!chosen[k] || !states[k].usable)
            continue;
        const SectorProfile& clipped = profiles[k];
        if (!HasClippedBins(clipped)) {
            growths.push_back(1);
            continue;
        }
        // (The normal equations do not depend on the levels, only on which bins count.)
        SectorProfile measured = clipped;
        std::fill(measured.bounded.begin(), measured.bounded.end(), 0);
        const double asFitted = EdgeVarianceUnder(clipped, shape, states[k], halfWidth);
        const double asMeasured = EdgeVarianceUnder(measured, shape, states[k], halfWidth);
        if (std::isfinite(asFitted) && asMeasured > 0)
            growths.push_back(std::max(1.0, std::sqrt(asFitted / asMeasured)));
    }
    return growths.empty() ? 1 : Median(growths);
}

// The pixels near the circle gathered once, by sector and distance, for the given shape's blur.
struct LimbSectors {
    Annulus annulus;
    std::vector<SectorProfile> profiles;
    std::vector<char> active;   // sectors that lie in the picture enough to be measured
    int covered = 0;            // how many
    double halfWidth = 0;       // pixels: of the window around the circle
};

LimbSectors GatherSectors(const PixelView& picture, const Outline& outline, const LimbShape& shape)
{
    LimbSectors s;
    Annulus& a = s.annulus;
    a.outline = outline;
    a.halfWidth = std::clamp(4 * shape.sigma + 7, 8.0, 60.0);
    a.binWidth = std::clamp(shape.sigma / 4, 0.1, 0.4);
    a.sectors = std::clamp(int(std::lround(2 * Pi * outline.r / 14)), 24, 180);
    Gather(picture, a);
    s.profiles = Profiles(a);
    s.halfWidth = a.halfWidth;
    s.active.assign(s.profiles.size(), 0);
    for (size_t k = 0; k < s.profiles.size(); ++k) {
        s.active[k] = s.profiles[k].covered;
        s.covered += s.active[k];
    }
    return s;
}

// The sectors to fit the shape with: the clean ones among at most 48 spread around the limb
// (all of them when too few of those are clean). Fits the sectors it looks at.
std::vector<char> ChooseShapeSectors(const LimbSectors& s, const ProfileTable& table, const LimbShape& shape,
                                     std::vector<SectorState>& states, int& chosenCount)
{
    std::vector<char> chosen(s.profiles.size());
    chosenCount = 0;
    for (int spread : {std::max(1, (s.covered + 47) / 48), 1}) {
        std::vector<char> candidates(s.profiles.size());
        for (size_t k = 0, seen = 0; k < s.profiles.size(); ++k)
            candidates[k] = s.active[k] && seen++ % spread == 0;
        FitSectors(s.profiles, table, s.halfWidth, states, candidates);
        JudgeSectors(s.profiles, table, shape, s.halfWidth, states, candidates);
        chosenCount = 0;
        for (size_t k = 0; k < s.profiles.size(); ++k) {
            chosen[k] = candidates[k] && states[k].usable;
            chosenCount += chosen[k];
        }
        if (chosenCount >= 8 || spread == 1)
            break;
    }
    return chosen;
}

// The shared shape fitted on the chosen sectors, kept when it comes out plausible; returns its
// covariance per unit pixel variance, or an empty matrix when it was not fitted.
Eigen::MatrixXd FitSharedShape(const LimbSectors& s, const std::vector<char>& chosen, int chosenCount,
                               LimbShape& shape, std::vector<SectorState>& states, const ShapePrior& prior)
{
    if (chosenCount < 8)
        return {};
    LimbShape trial = shape;
    std::vector<SectorState> trialStates = states;
    const Eigen::MatrixXd covariance = FitShape(s.profiles, trial, s.halfWidth, trialStates, chosen, prior);
    if (!Plausible(trial))
        return {};
    shape = trial;
    states = trialStates;
    return covariance;
}

// How much better (in chi-square, the sectors' own scatter the unit) the chosen sectors fit read
// otherwise than as fitted: the shape fitted again from other, read as it says (its tone, its
// edge's term).
double ReadingEvidence(const LimbSectors& s, const std::vector<char>& chosen, const LimbShape& fitted,
                       const std::vector<SectorState>& states, LimbShape other)
{
    const double scatter = TypicalScatter(states, chosen);
    std::vector<SectorState> otherStates = states;
    FitShape(s.profiles, other, s.halfWidth, otherStates, chosen);
    if (!Plausible(other))
        return -HUGE_VAL;
    double fittedRss = 0, otherRss = 0;
    for (size_t k = 0; k < s.profiles.size(); ++k)
        if (chosen[k]) {
            fittedRss += ShapeEquations(s.profiles[k], fitted, states[k], s.halfWidth).rss;
            otherRss += ShapeEquations(s.profiles[k], other, otherStates[k], s.halfWidth).rss;
        }
    const double evidence = (fittedRss - otherRss) / scatter;
    return std::isfinite(evidence) && scatter > 0 ? evidence : -HUGE_VAL;
}

// The shape read the other way, from the model's: gamma-encoded; or with a ramp in the step's
// place, the darkening's terms then starting afresh.
LimbShape OtherShape(LimbShape shape, OtherWay way)
{
    if (way == EncodedWay) {
        shape.tone = EncodedTone;
        return shape;
    }
    shape.edge = QuarterPower;
    shape.root = 0;
    shape.linear = 0;
    return shape;
}

// The radius's variance from the shape's uncertainty: the shape's covariance scaled by the
// chosen sectors' typical pixel scatter, through the radius's sensitivity to the shape.
double RadiusShapeVariance(const LimbSectors& s, const LimbShape& shape, const std::vector<SectorState>& states,
                           const std::vector<char>& chosen, const Eigen::MatrixXd& shapeCovariance)
{
    if (shapeCovariance.size() != ShapeTerms * ShapeTerms)
        return 0;
    const VectorG sensitivity = RadiusSensitivity(s.profiles, shape, s.halfWidth, states, chosen);
    const double variance = TypicalScatter(states, chosen) * sensitivity.dot(shapeCovariance * sensitivity);
    return std::isfinite(variance) ? variance : 0;
}

// Where the chosen sectors are clipped, the prior on their limb darkening (SolarShapePrior) at
// their typical sky, step and scatter; none elsewhere.
ShapePrior ClippedLimbPrior(const LimbSectors& s, const LimbShape& shape, const std::vector<SectorState>& states,
                            const std::vector<char>& chosen)
{
    if (!LimbOverexposed(s.profiles, chosen))
        return {};
    std::vector<double> skies, steps;
    for (size_t k = 0; k < states.size(); ++k)
        if (chosen[k]) {
            skies.push_back(states[k].sky);
            steps.push_back(states[k].step);
        }
    return SolarShapePrior(shape, Median(skies), Median(steps), s.annulus.outline.r, s.halfWidth, s.annulus.binWidth,
                           TypicalScatter(states, chosen));
}

// The shape fitted without the prior (on copies of the sectors' states), with its covariance.
struct FreeShape {
    LimbShape shape;
    Eigen::MatrixXd covariance;
};

FreeShape FitFreeShape(const LimbSectors& s, const std::vector<char>& chosen, int chosenCount, LimbShape shape,
                       std::vector<SectorState> states)
{
    FreeShape free;
    free.covariance = FitSharedShape(s, chosen, chosenCount, shape, states, {});
    free.shape = shape;
    return free;
}

// The sectors' edges and the outline through them in turn until the outline stays; false when
// too few sectors are left for an outline. outline ends as the frame the sectors are measured
// in, limb.outline as the last fitted.
bool SettleOutline(LimbSectors& s, const ProfileTable& table, std::vector<SectorState>& states, Outline& outline,
                   PreciseLimb& limb)
{
    const int sectors = s.annulus.sectors;
    for (int pass = 0; pass < 8; ++pass) {
        CollectPoints(s.profiles, states, outline, sectors, limb);
        if (limb.points.size() < std::max<size_t>(8, size_t(LeastUsedShare * sectors)))
            return false;
        const OutlineEstimate estimate = RobustOutline(limb.points, outline, limb.squeezed);
        if (!estimate.ok || estimate.used < LeastUsedShare * sectors)
            return false;
        const Outline& next = estimate.outline;
        const double moved = std::hypot(next.x - outline.x, next.y - outline.y) + std::fabs(next.r - outline.r)
                             + next.r * (std::fabs(next.p - outline.p) + std::fabs(next.q - outline.q));
        limb.estimate = estimate;
        limb.outline = next;
        if (moved < 0.001 || pass == 7)
            break;
        Recentre(s.profiles, states, outline, next);
        outline = next;
        FitSectors(s.profiles, table, s.halfWidth, states, s.active);
        JudgeSectors(s.profiles, table, limb.shape, s.halfWidth, states, s.active);
    }
    return true;
}

// The edge the model finds on the Sun's own limb taken off the fitted outline's radius, and its
// half window's off the window's variant: what is left of them is what the model misses of this
// limb beyond what it misses of the Sun's.
void TakeOffReferenceEdge(const LimbShape& shape, const LimbSectors& s, PreciseLimb& limb)
{
    limb.reference = ReferenceEdgesOf(shape, limb.sky, limb.step, limb.outline.r, s.halfWidth, s.annulus.binWidth,
                                      limb.overexposed);
    if (!limb.reference.ok)
        return;
    limb.outline.r -= limb.reference.edge;
    limb.variant(2) -= limb.reference.narrowEdge - limb.reference.edge;
}

// The limb fitted from the rough outline: the pixels near it gathered once, the shape fitted
// with the clean sectors, then the sectors' edges and the circle through them in turn until the
// circle stays.
PreciseLimb FitPreciseLimb(const PixelView& picture, Outline outline, LimbShape shape, bool squeezed)
{
    PreciseLimb limb;
    limb.squeezed = squeezed;
    limb.jpegScale = picture.JpegScale;
    for (int attempt = 0; attempt < 2; ++attempt) {
        LimbSectors s = GatherSectors(picture, outline, shape);
        limb.sectors = s.covered;
        if (s.covered < LeastUsedShare * s.annulus.sectors)
            return limb;

        ProfileTable table;
        table.Build(shape, 2 * s.halfWidth);
        std::vector<SectorState> states(s.profiles.size());
        for (size_t k = 0; k < s.profiles.size(); ++k)
            if (s.active[k])
                StartSector(s.profiles[k], table, s.halfWidth, states[k]);
        int chosenCount = 0;
        const std::vector<char> chosen = ChooseShapeSectors(s, table, shape, states, chosenCount);
        limb.prior = ClippedLimbPrior(s, shape, states, chosen);
        const bool priorKnown = !limb.prior.information.isZero();
        const LimbShape startShape = shape;
        const std::vector<SectorState> startStates = priorKnown ? states : std::vector<SectorState>{};
        const Eigen::MatrixXd shapeCovariance = FitSharedShape(s, chosen, chosenCount, shape, states, limb.prior);
        // A much wider blur than guessed wants a wider window: once more with it.
        if (attempt == 0 && 4 * shape.sigma + 7 > 1.3 * s.halfWidth)
            continue;
        const FreeShape free = priorKnown ? FitFreeShape(s, chosen, chosenCount, startShape, startStates) : FreeShape{};
        if (shape.edge == StepPower && shapeCovariance.size() > 0)
            for (int way = 0; way < OtherWays; ++way)
                if (way != EncodedWay || shape.tone == LinearTone)
                    limb.evidence[way] = ReadingEvidence(s, chosen, shape, states, OtherShape(shape, OtherWay(way)));

        table.Build(shape, 2 * s.halfWidth);
        FitSectors(s.profiles, table, s.halfWidth, states, s.active);
        JudgeSectors(s.profiles, table, shape, s.halfWidth, states, s.active);
        limb.radiusShapeVariance = RadiusShapeVariance(s, shape, states, chosen, shapeCovariance);
        limb.freeRadiusShapeVariance =
            priorKnown ? RadiusShapeVariance(s, free.shape, states, chosen, free.covariance) : limb.radiusShapeVariance;
        limb.shape = shape;
        if (!SettleOutline(s, table, states, outline, limb))
            return limb;
        limb.ok = true;
        limb.clippedEdgeGrowth = ClippedEdgeGrowth(s.profiles, shape, states, chosen, s.halfWidth);
        VariedWindow(s.profiles, states, shape, s.halfWidth, chosen, outline, limb);
        limb.overexposed = LimbOverexposed(s.profiles, chosen);
        TakeOffReferenceEdge(shape, s, limb);
        if (limb.overexposed)
            VariedClip(s.profiles, states, shape, s.halfWidth, chosen, outline, limb);
        return limb;
    }
    return limb;
}

// Why the start cannot be fitted from, or None.
FitFailure CheckSunStart(const PixelView& picture, double startX, double startY, double startRadius)
{
    if (!PictureLargeEnough(picture))
        return FitFailure::PictureTooSmall;
    if (!std::isfinite(startX) || !std::isfinite(startY) || !std::isfinite(startRadius))
        return FitFailure::InvalidStart;
    if (!InsideLimits(startX, startY, startRadius) || !TouchesPicture(picture, startX, startY, startRadius))
        return FitFailure::CircleOutsidePicture;
    return FitFailure::None;
}

// The bright disc whose centre is nearest to the start's.
const DiscCandidate& NearestDisc(const DiscSurvey& survey, double startX, double startY)
{
    const DiscCandidate* nearest = &survey.discs.front();
    for (const DiscCandidate& disc : survey.discs)
        if (std::hypot(disc.x - startX, disc.y - startY) < std::hypot(nearest->x - startX, nearest->y - startY))
            nearest = &disc;
    return *nearest;
}

// How clearly the outline is an ellipse rather than a circle: chi-square (2 degrees of
// freedom) of its stretch (p, q) against their covariance.
double SqueezeSignificance(const Outline& o, const OutlineCovariance& covariance)
{
    const Eigen::Matrix2d block = covariance.bottomRightCorner<2, 2>();
    const Eigen::FullPivLU<Eigen::Matrix2d> lu(block);
    if (!lu.isInvertible())
        return 0;
    const Eigen::Vector2d stretch(o.p, o.q);
    return stretch.dot(lu.inverse() * stretch);
}

// Beyond this chi-square the limb is taken for an ellipse: a round limb comes out so far once
// in 3000 fits.
constexpr double SqueezeChiSquare = 16;

// The limb roughly, from the coarse circle, then again from the rough one when its edges still
// scatter by more than a pixel; then once more as an ellipse when the edges clearly lie on one.
RoughLimb RoughLimbOf(const PixelView& picture, const DiscSurvey& survey, const DiscCandidate& disc, bool& squeezed)
{
    const double contrast = survey.discLevel - survey.skyLevel;
    squeezed = false;
    RoughLimb rough = FindRoughLimb(picture, {disc.x, disc.y, disc.radius}, 3.0 * survey.step + 12, contrast, false);
    if (rough.ok && rough.scatter > 1)
        rough = FindRoughLimb(picture, rough.outline, std::clamp(4 * rough.scatter + 4 * rough.sigma + 4, 8.0, 60.0),
                              contrast, false);
    if (!rough.ok)
        return rough;
    const OutlineEstimate ellipse = RobustOutline(rough.points, rough.outline, true);
    if (!ellipse.ok || SqueezeSignificance(ellipse.outline, ellipse.covariance) <= SqueezeChiSquare)
        return rough;
    const RoughLimb squeezedLimb = FindRoughLimb(
        picture, ellipse.outline, std::clamp(4 * ellipse.scale + 4 * rough.sigma + 4, 8.0, 60.0), contrast, true);
    if (!squeezedLimb.ok)
        return rough;
    squeezed = true;
    return squeezedLimb;
}

OutlineCovariance EdgeScatter(const PreciseLimb& limb)
{
    return EdgeScatterCovariance(limb.points, limb.estimate, limb.squeezed);
}

// The radius's 1-sigma from what the model misses alike all round: of the Sun's own limb, the
// colours' spread (the reading with the ramp has none); of a real photograph's, a share of the
// blur, the pixel's square that JPEG leaves, and JPEG's move of the edge (JpegEdgeBias).
double JpegEdgeMove(const PreciseLimb& limb)
{
    const double coarseness = limb.jpegScale / limb.shape.sigma;
    return JpegEdgeBias * coarseness * coarseness;
}

// Where the disc's light is clipped, the same miss of the light moves an edge told by the step's
// foot alone the more, the less the clipping leaves to tell it by: the misfit grows by this much
// for each time the edges' 1-sigma grows (ClippedEdgeGrowth). On generated photographs whose disc
// was 1.8 to 4 times as bright as the levels hold, the edges' 1-sigma grew 2 to 5 times, and the
// radius's error was 2 to 4 times the misfit at the median, up to 13 times under the Sun's limb
// darkening and 49 under the linear law; with the growth so counted, no radius of 837 under the
// Sun's darkening lay beyond 3 sigma, where 27 of them had (up to 7.3 sigma), and 1 of 317 under
// the linear law (at 3.1), where 16 had (up to 9.6). Those under the Sun's darkening are then
// counted generously: 95 % fall within 1 sigma, where 86 % did.
constexpr double ClippedMisfitGrowth = 2;

double Misfit(const PreciseLimb& limb)
{
    const double sigma = limb.shape.sigma;
    const double unclipped = std::hypot(std::hypot(limb.reference.bandSpread, ShapeMisfitShare * sigma),
                                        std::hypot(PixelMisfit / (12 * sigma * sigma), JpegEdgeMove(limb)));
    return unclipped * (1 + ClippedMisfitGrowth * (limb.clippedEdgeGrowth - 1));
}

// The edges' scatter, the radius's share from the shared shape and from what the shape misses,
// the move with the narrower window, and JPEG's move of the centre.
//
// The narrower window's move of the radius is not counted: it tells nothing of the radius's
// error. On the generated photographs, beyond its own noise, it went with the error where JPEG
// moved an unblurred edge (some 1.2 times it), against it three times over where the limb's
// light fell to nothing at the edge, and neither way on the realistic ones; counted up to the
// misfit, it made the radius's 1-sigma 1.2 to 1.4 times what the misfit alone gives, so that 83
// to 100 % of the radius's errors fell within it, where the misfit alone holds 67 to 83 %.
OutlineCovariance OutlineUncertainty(const PreciseLimb& limb)
{
    OutlineCovariance covariance = EdgeScatter(limb);
    const double misfit = Misfit(limb);
    covariance(2, 2) += limb.radiusShapeVariance + misfit * misfit;
    const double blocks = JpegEdgeShift * limb.jpegScale / limb.shape.sigma
                          * std::sqrt(JpegBlockSide / std::max(limb.outline.r, JpegBlockSide));
    covariance(0, 0) += blocks * blocks;
    covariance(1, 1) += blocks * blocks;
    Eigen::Matrix<double, 5, 1> variant = limb.variant;
    variant(2) = 0;
    covariance += variant * variant.transpose() + limb.clipVariant * limb.clipVariant.transpose();
    return covariance;
}

// A round limb's edges tried as an ellipse: the limb fitted once more as one where they
// clearly lie on it (a squeeze the rough edges were too coarse to show).
PreciseLimb SqueezedWhereClear(const PixelView& picture, const PreciseLimb& round)
{
    PreciseLimb trial;
    trial.squeezed = true;
    trial.estimate = RobustOutline(round.points, round.outline, true);
    if (!trial.estimate.ok)
        return round;
    trial.outline = trial.estimate.outline;
    trial.points = round.points;
    if (SqueezeSignificance(trial.outline, OutlineUncertainty(trial)) <= SqueezeChiSquare)
        return round;
    const PreciseLimb squeezed = FitPreciseLimb(picture, trial.outline, round.shape, true);
    return squeezed.ok ? squeezed : round;
}

// The limb fitted read as the shape says, as an ellipse where its edges clearly lie on one.
PreciseLimb FitLimbAs(const PixelView& picture, const Outline& rough, const LimbShape& shape, bool squeezed)
{
    const PreciseLimb limb = FitPreciseLimb(picture, rough, shape, squeezed);
    return limb.ok && !limb.squeezed ? SqueezedWhereClear(picture, limb) : limb;
}

// The limb read as the model has it (levels linear, a step of light at the edge) and, unless
// that fits far better, the other ways: with the levels gamma-encoded, and with the edge's ramp
// in place of the step. The first reading is the one kept: the limb tells them apart only
// weakly, and a limb unlike the model's (no blur, a limb darkening of another law) fits the
// encoded reading better as often as a picture that is encoded. But each other reading's
// chance, by its chi-square against the first, times its move of the outline is counted in the
// uncertainty, so that a picture that may be read otherwise claims no more than the readings
// together allow.
struct OtherReading {
    PreciseLimb limb;
    double chance = 0;
};

struct LimbReadings {
    PreciseLimb kept;
    std::array<OtherReading, OtherWays> others;   // others[EncodedWay] the linear one where readEncoded
    bool readEncoded = false;

    static Eigen::Matrix<double, 5, 1> Vector(const Outline& o)
    {
        Eigen::Matrix<double, 5, 1> v;
        v << o.x, o.y, o.r, o.p, o.q;
        return v;
    }

    OutlineCovariance Covariance() const
    {
        OutlineCovariance covariance = OutlineUncertainty(kept);
        for (const OtherReading& other : others)
            if (other.chance > 0) {
                const Eigen::Matrix<double, 5, 1> move = Vector(other.limb.outline) - Vector(kept.outline);
                covariance += other.chance * move * move.transpose();
            }
        return covariance;
    }

    // Of the radius's variance, the part that what the model misses lays on every limb of the
    // photograph alike: the misfit, the clipped levels' move and the other readings' moves.
    double SharedRadiusVariance() const
    {
        const double misfit = Misfit(kept);
        double shared = misfit * misfit + kept.clipVariant(2) * kept.clipVariant(2);
        for (const OtherReading& other : others)
            if (other.chance > 0) {
                const double move = other.limb.outline.r - kept.outline.r;
                shared += other.chance * move * move;
            }
        return shared;
    }
};

// Beyond this chi-square against it, another reading is not tried: its chance would be below
// 5e-5.
constexpr double ReadingChiSquare = 20;

// A reading's chance against the one its evidence (chi-square) was measured from, neither
// preferred beforehand.
double ReadingChance(double evidence)
{
    return 1 / (1 + std::exp(-evidence / 2));
}

// The other reading fitted where its evidence allows, with its chance.
OtherReading ReadOtherwise(const PixelView& picture, const Outline& rough, const LimbShape& shape, bool squeezed,
                           double evidence)
{
    OtherReading other;
    if (evidence < -ReadingChiSquare)
        return other;
    other.limb = FitLimbAs(picture, rough, shape, squeezed);
    // (A limb that one reading finds squeezed and the other round moves by the squeeze too.)
    if (other.limb.ok)
        other.chance = ReadingChance(evidence);
    return other;
}

// Where the file says the levels are encoded, that reading is kept, whatever the limb's
// evidence, and the linear one takes its place among the others at the chance the evidence
// leaves it (all of it where the limb reads plainly linear: a file may say more than is so);
// the ramp's reading is then the encoded ramp's, against the encoded step.
void KeepEncoded(const PixelView& picture, const Outline& rough, const LimbShape& shape, bool squeezed,
                 LimbReadings& r)
{
    OtherReading& encoded = r.others[EncodedWay];
    const LimbShape encodedShape = OtherShape(shape, EncodedWay);
    if (!encoded.limb.ok) {
        encoded.limb = FitLimbAs(picture, rough, encodedShape, squeezed);
        if (!encoded.limb.ok)
            return;
        encoded.chance = ReadingChance(r.kept.evidence[EncodedWay]);
    }
    std::swap(r.kept, encoded.limb);
    encoded.chance = 1 - encoded.chance;
    r.others[RampWay] =
        ReadOtherwise(picture, rough, OtherShape(encodedShape, RampWay), squeezed, r.kept.evidence[RampWay]);
    r.readEncoded = true;
}

LimbReadings ReadLimb(const PixelView& picture, const Outline& rough, const LimbShape& shape, bool squeezed)
{
    LimbReadings r;
    r.kept = FitLimbAs(picture, rough, shape, squeezed);
    if (!r.kept.ok)
        return r;
    for (int way = 0; way < OtherWays; ++way)
        r.others[way] = ReadOtherwise(picture, rough, OtherShape(shape, OtherWay(way)), squeezed, r.kept.evidence[way]);
    if (picture.LevelsEncoded)
        KeepEncoded(picture, rough, shape, squeezed, r);
    return r;
}

// The circle (centre and long semi-axis) and the squeeze with their covariance, from the
// outline's: the long semi-axis is r / (1 - m).
void StoreOutline(const PreciseLimb& limb, const OutlineCovariance& covariance, const OutlineCovariance& scatter,
                  SunFit& fit)
{
    const Outline& o = limb.outline;
    Eigen::Matrix<double, 5, 5> change = Eigen::Matrix<double, 5, 5>::Identity();
    const double m = o.Stretch();
    if (limb.squeezed && m > 0) {
        change(2, 2) = 1 / (1 - m);
        change(2, 3) = o.r * o.p / (m * (1 - m) * (1 - m));
        change(2, 4) = o.r * o.q / (m * (1 - m) * (1 - m));
    }
    const Eigen::Matrix<double, 5, 5> reported = change * covariance * change.transpose();
    const Eigen::Matrix<double, 5, 5> scattered = change * scatter * change.transpose();
    fit.Circle.X = o.x;
    fit.Circle.Y = o.y;
    fit.Circle.Radius = limb.squeezed ? o.LongAxis() : o.r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            fit.Circle.Covariance[i][j] = reported(i, j);
            fit.ScatterCovariance[i][j] = scattered(i, j);
        }
    fit.Squeeze = FittedSqueeze{};
    if (limb.squeezed) {
        fit.Squeeze.P = o.p;
        fit.Squeeze.Q = o.q;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                fit.Squeeze.Covariance[i][j] = reported(i, j);
    }
}

// No 1-sigma of the centre or the radius beyond what a real fit of a limb gives.
bool CertainEnough(const FittedCircle& circle)
{
    for (int i = 0; i < 3; ++i)
        if (!(circle.Covariance[i][i] <= SunGreatestSigma * SunGreatestSigma))
            return false;
    return true;
}

void StoreShape(const PreciseLimb& limb, SunFit& fit)
{
    fit.BlurSigma = limb.shape.sigma;
    fit.SkyLevel = limb.sky;
    fit.LimbLevel = limb.step;
    fit.NoiseLevel = limb.noise;
    fit.LimbRoot = limb.shape.root;
    fit.LimbLinear = limb.shape.linear;
    fit.Overexposed = limb.overexposed;
    fit.Sectors = limb.sectors;
    fit.SectorsUsed = limb.estimate.used;
}

} // namespace

const char* FailureName(FitFailure failure)
{
    switch (failure) {
    case FitFailure::None: return "none";
    case FitFailure::PictureTooSmall: return "picture too small";
    case FitFailure::InvalidStart: return "invalid start";
    case FitFailure::CircleOutsidePicture: return "circle outside the picture";
    case FitFailure::NoDisc: return "no disc";
    case FitFailure::LimbNotFound: return "limb not found";
    case FitFailure::NothingMercuryLike: return "nothing Mercury-like";
    case FitFailure::OffTheSun: return "off the Sun";
    case FitFailure::NotMercurysSize: return "not Mercury's size";
    case FitFailure::TooUncertain: return "too uncertain";
    case FitFailure::Overexposed: return "overexposed";
    }
    return "unknown";
}

SunFit FitSun(const PixelView& picture, double startX, double startY, double startRadius)
{
    SunFit fit;
    fit.Circle.X = startX;
    fit.Circle.Y = startY;
    fit.Circle.Radius = startRadius;
    fit.Failure = CheckSunStart(picture, startX, startY, startRadius);
    if (fit.Failure != FitFailure::None)
        return fit;

    const DiscSurvey survey = SurveyDiscs(picture);
    if (!survey.ok || survey.discs.empty()) {
        fit.Failure = FitFailure::NoDisc;
        return fit;
    }
    bool squeezed = false;
    const RoughLimb rough = RoughLimbOf(picture, survey, NearestDisc(survey, startX, startY), squeezed);
    if (!rough.ok) {
        fit.Failure = FitFailure::LimbNotFound;
        return fit;
    }
    LimbShape shape;
    shape.sigma = rough.sigma;
    shape.root = 3 * std::sqrt(2 / rough.outline.r);
    const LimbReadings readings = ReadLimb(picture, rough.outline, shape, squeezed);
    const PreciseLimb& limb = readings.kept;
    if (!limb.ok) {
        fit.Failure = FitFailure::LimbNotFound;
        return fit;
    }
    SunFit fitted = fit;
    StoreOutline(limb, readings.Covariance(), EdgeScatter(limb), fitted);
    const double longAxisScale = limb.squeezed ? 1 / (1 - limb.outline.Stretch()) : 1;
    fitted.Circle.SharedRadiusVariance = readings.SharedRadiusVariance() * longAxisScale * longAxisScale;
    fitted.ReadEncoded = readings.readEncoded;
    fitted.EncodedChance =
        readings.readEncoded ? 1 - readings.others[EncodedWay].chance : readings.others[EncodedWay].chance;
    fitted.RampChance = readings.others[RampWay].chance;
    FittedCircle asToldByTheLimb = fitted.Circle;
    asToldByTheLimb.Covariance[2][2] +=
        std::max(0.0, limb.freeRadiusShapeVariance - limb.radiusShapeVariance) * longAxisScale * longAxisScale;
    if (!CertainEnough(fitted.Circle) || !CertainEnough(asToldByTheLimb)) {
        fit.Failure = limb.overexposed ? FitFailure::Overexposed : FitFailure::TooUncertain;
        return fit;
    }
    fit = fitted;
    StoreShape(limb, fit);
    return fit;
}
