#pragma once
// Numerical pieces of the circle fits (limbfit.h): pixel access, the blurred profiles of a limb
// and of a small dark disc, robust statistics and the robust circle fit through edge points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

#include "fit/limbfit.h"

namespace limbfit {

constexpr double Pi = 3.14159265358979323846;
constexpr int LeastSide = 16;                  // pixels across and down of a picture to fit in
constexpr double LargestCoordinate = 1e7;      // pixels: start values beyond are outside any picture

// True when the view holds pixels, at least LeastSide across and down, rows not overlapping.
inline bool PictureLargeEnough(const PixelView& picture)
{
    return picture.Pixels && picture.Width >= LeastSide && picture.Height >= LeastSide && picture.Stride >= picture.Width;
}

// Luminance 0.299 R + 0.587 G + 0.114 B of a pixel 0xffRRGGBB, 0 to 255: what a JPEG file
// stores at full resolution.
inline float Luminance(uint32_t pixel)
{
    return 0.299f * float((pixel >> 16) & 0xff) + 0.587f * float((pixel >> 8) & 0xff) + 0.114f * float(pixel & 0xff);
}

// A pixel one of whose channels is at the top of the scale: the light there may have been more
// than it shows, its luminance only a least value. An overexposed disc is so all over, and the
// light around Mercury with it.
inline constexpr uint32_t ClippedLevel = 254;
inline uint32_t TopChannel(uint32_t pixel)
{
    return std::max({(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff});
}
inline bool Clipped(uint32_t pixel)
{
    return TopChannel(pixel) >= ClippedLevel;
}

inline const uint32_t* RowOf(const PixelView& picture, int y)
{
    return picture.Pixels + std::ptrdiff_t(y) * picture.Stride;
}

// A pixel's luminance is only a least value where it is clipped, and where it lies among clipped
// pixels with its own levels near the top: JPEG rounds blocks of levels together and stores
// colours at half the resolution, so that inside a clipped area a pixel may show a little less
// light than the top though it had more. (Noise alone seldom clips three neighbours of a pixel.)
inline constexpr uint32_t NearClippedLevel = 230;
inline constexpr int ClippedNeighbours = 3;

inline bool ClippedAt(const PixelView& picture, int x, int y)
{
    const uint32_t top = TopChannel(RowOf(picture, y)[x]);
    if (top >= ClippedLevel)
        return true;
    if (top < NearClippedLevel)
        return false;
    int clipped = 0;
    for (int row = std::max(0, y - 1); row <= std::min(picture.Height - 1, y + 1); ++row) {
        const uint32_t* pixels = RowOf(picture, row);
        for (int column = std::max(0, x - 1); column <= std::min(picture.Width - 1, x + 1); ++column)
            clipped += Clipped(pixels[column]);
    }
    return clipped >= ClippedNeighbours;
}

inline float LuminanceAt(const PixelView& picture, int x, int y)
{
    return Luminance(RowOf(picture, y)[x]);
}

// atan2(y, x) in radians, within about 1e-5 rad: enough to sort pixels into sectors.
inline float FastAtan2(float y, float x)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float big = ax > ay ? ax : ay;
    const float small = ax > ay ? ay : ax;
    const float a = big > 0 ? small / big : 0.0f;
    const float s = a * a;
    float angle = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax)
        angle = 1.57079637f - angle;
    if (x < 0)
        angle = 3.14159274f - angle;
    return y < 0 ? -angle : angle;
}

// ---- the blurred limb ------------------------------------------------------------------------
//
// Near the edge, at depth d inside it (pixels; negative outside), the disc's light is a sum of
// powers d^a for d > 0 (a = 0: the step at the edge; a = 1/2: limb darkening's steep rise,
// mu ~ sqrt(2 d / R); a = 1: its slower part; a = 1/4: the rise of a limb whose light falls to
// nothing at the edge, as mu^(1/2) does). Each blurred by a Gaussian of standard deviation
// sigma is S_a(d) = sigma^a G_a(d / sigma) with G_a(u) = integral over v > 0 of v^a phi(u - v) dv,
// phi the normal density.
enum RampPower { StepPower, RootPower, LinearPower, QuarterPower, RampPowers };

struct BlurredRamps {
    double value[RampPowers] = {};     // S_a(d) for each power
    double byDepth[RampPowers] = {};   // dS_a / dd
    double bySigma[RampPowers] = {};   // dS_a / dsigma
};

// The blurred ramps at depth d (pixels) for the blur sigma (pixels); the quarter power's only
// when asked for (else 0).
BlurredRamps BlurredRampsAt(double depth, double sigma, bool withQuarter = false);

// ---- how the picture's levels encode the light ------------------------------------------------
//
// Cameras and phones store levels gamma-encoded: level = 255 (light / 255)^tone with the light on
// the scale of 0 to 255, tone about 1/2.2 (sRGB is close to it); a picture made from linear
// measurements keeps tone 1. Every model of the limb and of Mercury is one of light, so the
// levels are decoded before they are compared with it (or the model encoded).
inline constexpr double FullLevel = 255;
inline constexpr double LinearTone = 1;
inline constexpr double EncodedTone = 1 / 2.2;

// A level (or a light) with its derivative by what it follows from.
struct Conversion {
    double value, byInput;
};

// The level a light is encoded to; light not above 0 counts as a trace of it.
Conversion Encode(double light, double tone);
// The light a level was encoded from.
Conversion Decode(double level, double tone);

// ---- the blurred dark disc -------------------------------------------------------------------
//
// A disc of radius r (value 1 inside, 0 outside) blurred by a round Gaussian of standard
// deviation sigma, as a function of the distance rho from its centre; with its slope in rho, and
// its change with r (in closed form).
class BlurredDisc {
public:
    // Tabulates the profile out to rho = reach.
    void Build(double radius, double sigma, double reach);
    double Radius() const { return radius_; }
    double Sigma() const { return sigma_; }
    double Value(double rho) const;
    double Slope(double rho) const;          // d value / d rho
    double ByRadius(double rho) const;       // d value / d radius

private:
    double radius_ = 0;
    double sigma_ = 1;
    double step_ = 0.1;                      // pixels between table points
    std::vector<double> values_;
    std::vector<double> slopes_;
    std::vector<double> byRadius_;
};

// ---- a dark disc on the blurred limb ---------------------------------------------------------
//
// The light a black disc takes away where it stands on or at the limb: the sharp limb's light
// P(d) = 1 + root sqrt(d) + linear d at depth d inside the edge (0 beyond it), over the disc,
// blurred by a round Gaussian of standard deviation sigma, at the centres of a square of pixels;
// with its changes with the disc's centre and radius and with the limb edge's offset. The disc
// and the edge are anti-aliased on a grid of cells a third of the blur wide, and the blur is
// applied along rows and columns apart, so that the cost stays that of a few small matrix
// products.
struct LimbCircle {
    double x = 0;          // pixels: the Sun's centre
    double y = 0;
    double radius = 0;     // pixels
    double root = 0;       // limb darkening just inside the edge, per pixel^(1/2) (as LimbShape)
    double linear = 0;     // per pixel
};

class ShadowOnLimb {
public:
    // For the pixels (left + column, top + row), column and row 0 to side - 1; edge moves the
    // limb outwards (pixels).
    void Compute(const LimbCircle& sun, double edge, double x, double y, double radius, double sigma, int left,
                 int top, int side);
    double Value(int column, int row) const { return value_(row, column); }
    double ByX(int column, int row) const { return byX_(row, column); }
    double ByY(int column, int row) const { return byY_(row, column); }
    double ByRadius(int column, int row) const { return byRadius_(row, column); }
    double ByEdge(int column, int row) const { return byEdge_(row, column); }

private:
    Eigen::MatrixXd value_, byX_, byY_, byRadius_, byEdge_;
};

// Exponentially scaled modified Bessel functions: exp(-x) I0(x) and exp(-x) I1(x), x >= 0.
double ScaledBesselI0(double x);
double ScaledBesselI1(double x);

// ---- statistics ------------------------------------------------------------------------------

double Median(std::vector<double> values);            // NaN for none
double MedianAbsoluteDeviation(const std::vector<double>& values, double centre);

// Tukey's biweight: the weight of a residual z standardized by the scale times the tuning
// constant (1 inside 0, falling to 0 at |z| = 1).
inline double TukeyWeight(double z)
{
    if (std::fabs(z) >= 1)
        return 0;
    const double t = 1 - z * z;
    return t * t;
}

// ---- dark spots on a map ------------------------------------------------------------------------

struct MapPeak {
    int x = 0;   // column and row of the map
    int y = 0;
    float value = 0;
};

// The highest points of a map (width x height values, row after row) that reach least: its
// local maxima (none of the eight neighbours higher), highest first, each kept only more than
// apart cells across or down from every higher one kept; at most most of them. (A maximum on the
// flank of a larger, higher hill nearby stands on its own, where a maximum over a whole square
// of the map would not: Mercury beside a sunspot's darker umbra.)
std::vector<MapPeak> SeparatePeaks(const std::vector<float>& map, int width, int height, int apart, double least,
                                   int most);

// ---- the outline through edge points: a circle or an ellipse ---------------------------------
//
// An outline is a circle of radius r about (x, y) in the frame stretched by S = I + [[p, q],
// [q, -p]] about that centre (pixels, x right, y down): a circle for p = q = 0, else the ellipse
// that S makes round. With m = sqrt(p^2 + q^2) its long semi-axis is r / (1 - m), its short one
// r / (1 + m), and the short one lies along (cos phi, sin phi) with 2 phi = atan2(q, p).
struct Outline {
    double x = 0;
    double y = 0;
    double r = 0;        // pixels, in the stretched frame
    double p = 0;
    double q = 0;

    bool Round() const { return p == 0 && q == 0; }
    double Stretch() const { return std::hypot(p, q); }             // m
    double LongAxis() const { return r / (1 - Stretch()); }         // pixels
    // The stretched offset S d of the picture offset d from the centre, and back.
    void Stretched(double dx, double dy, double& sx, double& sy) const
    {
        sx = (1 + p) * dx + q * dy;
        sy = q * dx + (1 - p) * dy;
    }
    void Unstretched(double sx, double sy, double& dx, double& dy) const
    {
        const double determinant = 1 - p * p - q * q;
        dx = ((1 - p) * sx - q * sy) / determinant;
        dy = (-q * sx + (1 + p) * sy) / determinant;
    }
    // Distance (pixels) from the centre to the outline in the direction of the point (px, py).
    double RadiusToward(double px, double py) const
    {
        if (Round())
            return r;
        double sx, sy;
        Stretched(px - x, py - y, sx, sy);
        const double stretched = std::hypot(sx, sy);
        return stretched > 0 ? r * std::hypot(px - x, py - y) / stretched : r;
    }
    // How far (pixels) the point lies inside the outline, along its direction from the centre;
    // negative outside.
    double Depth(double px, double py) const { return RadiusToward(px, py) - std::hypot(px - x, py - y); }
};

struct EdgePoint {
    double x = 0;          // pixels
    double y = 0;
    double variance = 1;   // of its distance from the outline along the radius, pixels^2
    int group = 0;         // neighbouring points share a group for the jackknife
};

// Covariance of (x, y, r, p, q) of an outline; the last two rows and columns zero for a circle.
using OutlineCovariance = Eigen::Matrix<double, 5, 5>;

struct OutlineEstimate {
    bool ok = false;
    Outline outline;
    OutlineCovariance covariance = OutlineCovariance::Zero();   // formal, scaled by the residuals' scatter
    double scale = 1;               // scatter of the standardized residuals (1 when as expected)
    std::vector<double> weights;    // final weight of each point (0 for rejected ones)
    int used = 0;                   // points with a weight above 0
};

// Least-squares outline through the points by Gauss-Newton on their distances from it (along
// the radius), iterated with Tukey weights (residuals standardized by each point's variance and
// the robust scatter of all) so that stray points drop out. Starts from start; squeezed fits an
// ellipse, else a circle (start's p and q then stay 0).
OutlineEstimate RobustOutline(const std::vector<EdgePoint>& points, const Outline& start, bool squeezed,
                              int iterations = 12);

// The weighted outline through the points with fixed weights, from the given start; with the
// inverse normal matrix (the covariance per unit weight) when asked.
bool WeightedOutline(const std::vector<EdgePoint>& points, const std::vector<double>& weights, Outline& outline,
                     bool squeezed, OutlineCovariance* covariance = nullptr);

// The covariance of the weighted outline (fixed weights) from independent noise of the given
// variance in each point's distance along its radius.
OutlineCovariance OutlineNoise(const std::vector<EdgePoint>& points, const std::vector<double>& weights,
                               const Outline& outline, bool squeezed, const std::vector<double>& noiseVariances);

// Jackknife covariance of (x, y, r, p, q): the outline refitted with each group of points left
// out in turn, weights held at the given ones; (n - 1) / n times the sum of squared deviations
// from the groups' mean. Zero when fewer than three groups can be left out.
OutlineCovariance JackknifeOutline(const std::vector<EdgePoint>& points, const std::vector<double>& weights,
                                   const Outline& outline, bool squeezed);

// How much the outline through the edge points scatters: the larger (by its trace) of the
// jackknife's covariance over the points' groups, which shows errors that neighbouring points
// share (JPEG blocks, local flaws), and the formal one of the estimate.
OutlineCovariance EdgeScatterCovariance(const std::vector<EdgePoint>& points, const OutlineEstimate& estimate,
                                        bool squeezed);

// The circle through the points with fixed weights (WeightedOutline for a circle).
bool WeightedCircle(const std::vector<EdgePoint>& points, const std::vector<double>& weights, double& x, double& y,
                    double& radius);

} // namespace limbfit
