#include "fit/limbfit_math.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Dense>

namespace limbfit {

namespace {

// ---- tables of G_a ---------------------------------------------------------------------------

constexpr double TableLow = -10;         // G_a is 0 below (to 1e-23)
constexpr double TableHigh = 12;         // above, the asymptotic series holds to 1e-9
constexpr int TableStepsPerUnit = 32;
constexpr int TableSize = int((TableHigh - TableLow) * TableStepsPerUnit) + 1;
constexpr double TableStep = 1.0 / TableStepsPerUnit;

double NormalDensity(double u)
{
    return 0.3989422804014327 * std::exp(-0.5 * u * u);
}

double NormalIntegral(double u)
{
    return 0.5 * std::erfc(-u / std::sqrt(2.0));
}

// G_a(u) for a = 1/n - 1 and 1/n, and dG_{1/n - 1}/du, by the substitution v = t^n, which
// leaves smooth even integrands n phi(u - t^n) and n t^n phi(u - t^n): the trapezoid rule
// converges fast on them, given steps fine enough for phi's width in t (steeper for larger n).
struct PowerIntegrals {
    double inverse = 0;        // G_{1/n - 1}
    double inverseSlope = 0;   // dG_{1/n - 1}/du
    double value = 0;          // G_{1/n}
};

PowerIntegrals IntegratePower(double u, int n, double step)
{
    const double end = std::pow(std::max(u, 0.0) + 14, 1.0 / n);
    PowerIntegrals sums;
    for (int i = 0; i * step <= end; ++i) {
        const double t = i * step;
        double tn = 1;
        for (int k = 0; k < n; ++k)
            tn *= t;
        const double w = (i == 0 ? 0.5 : 1.0) * n * step;
        const double density = NormalDensity(u - tn);
        sums.inverse += w * density;
        sums.inverseSlope += w * -(u - tn) * density;
        sums.value += w * tn * density;
    }
    return sums;
}

// The ramps of fractional power, each with its n and the trapezoid's step in t: phi's width in t
// is 1 / (n t^(n-1)) at t^n = u, some three steps or more out to u = 12, the table's end.
struct FractionalRamp {
    int n;
    double step;
};
constexpr FractionalRamp RootRamp{2, 0.02};
constexpr FractionalRamp QuarterRamp{4, 0.008};

// The functions phi, Phi, and G_a for a = -1/2, 1/2, -3/4 and 1/4 tabulated with their slopes
// side by side, read by cubic Hermite interpolation.
enum TableColumn {
    DensityColumn,
    IntegralColumn,
    InverseRootColumn,
    RootColumn,
    InverseQuarterColumn,
    QuarterColumn,
    Columns
};

struct TableRow {
    double value[Columns];
    double slope[Columns];
};

struct RampTables {
    std::vector<TableRow> rows;

    // G_{1/n - 1} and G_{1/n} with their slopes (dG_a/du = a G_{a-1}).
    static void Fill(TableRow& row, int inverseColumn, int column, const PowerIntegrals& g, int n)
    {
        row.value[inverseColumn] = g.inverse;
        row.slope[inverseColumn] = g.inverseSlope;
        row.value[column] = g.value;
        row.slope[column] = g.inverse / n;
    }

    RampTables() : rows(TableSize)
    {
        for (int i = 0; i < TableSize; ++i) {
            const double u = TableLow + i * TableStep;
            TableRow& row = rows[i];
            row.value[DensityColumn] = NormalDensity(u);
            row.slope[DensityColumn] = -u * NormalDensity(u);
            row.value[IntegralColumn] = NormalIntegral(u);
            row.slope[IntegralColumn] = NormalDensity(u);
            Fill(row, InverseRootColumn, RootColumn, IntegratePower(u, RootRamp.n, RootRamp.step), RootRamp.n);
            Fill(row, InverseQuarterColumn, QuarterColumn, IntegratePower(u, QuarterRamp.n, QuarterRamp.step),
                 QuarterRamp.n);
        }
    }
};

const RampTables& Tables()
{
    static const RampTables tables;
    return tables;
}

// G_a(u) = E[(u - Z)^a] for large u, Z standard normal: u^a times a series in 1 / u^2.
double AsymptoticG(double a, double u)
{
    const double inverse2 = 1 / (u * u);
    const double c2 = a * (a - 1) / 2;
    const double c4 = a * (a - 1) * (a - 2) * (a - 3) / 8;
    const double c6 = a * (a - 1) * (a - 2) * (a - 3) * (a - 4) * (a - 5) / 48;
    return std::pow(u, a) * (1 + inverse2 * (c2 + inverse2 * (c4 + inverse2 * c6)));
}

struct GValues {
    double phi = 0;          // normal density
    double big = 0;          // Phi
    double inverseRoot = 0;  // G_{-1/2}
    double root = 0;         // G_{1/2}
    double inverseQuarter = 0; // G_{-3/4}
    double quarter = 0;      // G_{1/4}
};

// With the quarter's columns only when asked: most fits need the others alone.
GValues Evaluate(double u, bool quarter)
{
    GValues g;
    if (u <= TableLow)
        return g;
    if (u >= TableHigh) {
        g.big = 1;
        g.inverseRoot = AsymptoticG(-0.5, u);
        g.root = AsymptoticG(0.5, u);
        if (quarter) {
            g.inverseQuarter = AsymptoticG(-0.75, u);
            g.quarter = AsymptoticG(0.25, u);
        }
        return g;
    }
    const double position = (u - TableLow) * TableStepsPerUnit;
    const int i = std::clamp(int(position), 0, TableSize - 2);
    const double t = position - i;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1;
    const double h10 = (t3 - 2 * t2 + t) * TableStep;
    const double h01 = -2 * t3 + 3 * t2;
    const double h11 = (t3 - t2) * TableStep;
    const TableRow& a = Tables().rows[i];
    const TableRow& b = Tables().rows[i + 1];
    auto at = [&](int c) { return h00 * a.value[c] + h10 * a.slope[c] + h01 * b.value[c] + h11 * b.slope[c]; };
    g.phi = at(DensityColumn);
    g.big = at(IntegralColumn);
    g.inverseRoot = at(InverseRootColumn);
    g.root = at(RootColumn);
    if (quarter) {
        g.inverseQuarter = at(InverseQuarterColumn);
        g.quarter = at(QuarterColumn);
    }
    return g;
}

// ---- Gauss-Legendre nodes on [-1, 1] ---------------------------------------------------------

constexpr int LegendreNodes = 6;
constexpr double LegendreX[LegendreNodes] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                              0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
constexpr double LegendreW[LegendreNodes] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                              0.4679139345726910, 0.3607615730481386, 0.1713244923791704};

} // namespace

BlurredRamps BlurredRampsAt(double depth, double sigma, bool withQuarter)
{
    const double u = depth / sigma;
    const GValues g = Evaluate(u, withQuarter);
    const double root = std::sqrt(sigma);
    BlurredRamps r;
    r.value[StepPower] = g.big;
    r.byDepth[StepPower] = g.phi / sigma;
    r.bySigma[StepPower] = -u * g.phi / sigma;

    r.value[RootPower] = root * g.root;
    r.byDepth[RootPower] = 0.5 * g.inverseRoot / root;
    r.bySigma[RootPower] = (0.5 * g.root - u * 0.5 * g.inverseRoot) / root;

    const double g1 = u * g.big + g.phi;   // G_1
    r.value[LinearPower] = sigma * g1;
    r.byDepth[LinearPower] = g.big;
    r.bySigma[LinearPower] = g.phi;

    if (!withQuarter)
        return r;
    const double quarter = std::sqrt(root);
    r.value[QuarterPower] = quarter * g.quarter;
    r.byDepth[QuarterPower] = 0.25 * g.inverseQuarter * quarter / sigma;
    r.bySigma[QuarterPower] = 0.25 * (g.quarter - u * g.inverseQuarter) * quarter / sigma;

    return r;
}

// ---- a dark disc on the blurred limb ---------------------------------------------------------

void ShadowOnLimb::Compute(const LimbCircle& sun, double edge, double x, double y, double radius, double sigma,
                           int left, int top, int side)
{
    // Cells on a grid fixed to the pixels, so that the disc moves smoothly across them; a third
    // of the blur keeps the sums as good as the integrals.
    const double h = std::clamp(sigma / 3, 0.1, 0.5);   // pixels
    const int firstColumn = int(std::floor((x - radius - h - left) / h));
    const int lastColumn = int(std::ceil((x + radius + h - left) / h));
    const int firstRow = int(std::floor((y - radius - h - top) / h));
    const int lastRow = int(std::ceil((y + radius + h - top) / h));
    const int columns = lastColumn - firstColumn + 1;
    const int rows = lastRow - firstRow + 1;
    const double limbRadius = sun.radius + edge;

    Eigen::MatrixXd light = Eigen::MatrixXd::Zero(rows, columns);
    Eigen::MatrixXd byX = Eigen::MatrixXd::Zero(rows, columns);
    Eigen::MatrixXd byY = Eigen::MatrixXd::Zero(rows, columns);
    Eigen::MatrixXd byRadius = Eigen::MatrixXd::Zero(rows, columns);
    Eigen::MatrixXd byEdge = Eigen::MatrixXd::Zero(rows, columns);
    for (int j = 0; j < rows; ++j) {
        const double py = top + (firstRow + j) * h;
        for (int i = 0; i < columns; ++i) {
            const double px = left + (firstColumn + i) * h;
            const double dx = px - x;
            const double dy = py - y;
            const double rho = std::sqrt(dx * dx + dy * dy);
            // Share of the cell the disc covers, and of the cell inside the limb, as ramps one
            // cell wide.
            const double cover = (radius - rho) / h + 0.5;
            if (cover <= 0)
                continue;
            const double depth = limbRadius - std::hypot(px - sun.x, py - sun.y);
            const double inside = depth / h + 0.5;
            if (inside <= 0)
                continue;
            const double disc = std::min(cover, 1.0);
            const double limb = std::min(inside, 1.0);
            const double d = std::max(depth, 0.0);
            const double profile = 1 + sun.root * std::sqrt(d) + sun.linear * d;
            const double profileSlope = sun.root / (2 * std::sqrt(std::max(d, h / 2))) + sun.linear;
            const double sharp = limb * profile;
            light(j, i) = disc * sharp;
            byEdge(j, i) = disc * ((inside < 1 ? profile / h : 0) + limb * profileSlope);
            if (cover < 1) {
                byRadius(j, i) = sharp / h;
                if (rho > 1e-9) {
                    byX(j, i) = sharp * dx / (rho * h);
                    byY(j, i) = sharp * dy / (rho * h);
                }
            }
        }
    }
    // The blur along rows and columns (pixel p of the square against cell c), each with the
    // cell's width.
    const double norm = h / (std::sqrt(2 * Pi) * sigma);
    auto blur = [&](int first, int count) {
        Eigen::MatrixXd g(side, count);
        for (int p = 0; p < side; ++p)
            for (int c = 0; c < count; ++c) {
                const double t = (p - (first + c) * h) / sigma;
                g(p, c) = t * t < 50 ? norm * std::exp(-0.5 * t * t) : 0;
            }
        return g;
    };
    const Eigen::MatrixXd across = blur(firstColumn, columns);
    const Eigen::MatrixXd down = blur(firstRow, rows);
    value_ = down * light * across.transpose();
    byX_ = down * byX * across.transpose();
    byY_ = down * byY * across.transpose();
    byRadius_ = down * byRadius * across.transpose();
    byEdge_ = down * byEdge * across.transpose();
}

// ---- Bessel functions (Abramowitz & Stegun 9.8.1 to 9.8.4) -----------------------------------

double ScaledBesselI0(double x)
{
    x = std::fabs(x);
    if (x < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        const double i0 = 1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732
                          + t * (0.0360768 + t * 0.0045813)))));
        return i0 * std::exp(-x);
    }
    const double t = 3.75 / x;
    return (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281
            + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))))
           / std::sqrt(x);
}

double ScaledBesselI1(double x)
{
    const double ax = std::fabs(x);
    double value;
    if (ax < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        value = ax * (0.5 + t * (0.87890594 + t * (0.51498869 + t * (0.15084934 + t * (0.02658733
                + t * (0.00301532 + t * 0.00032411)))))) * std::exp(-ax);
    } else {
        const double t = 3.75 / ax;
        value = (0.39894228 + t * (-0.03988024 + t * (-0.00362018 + t * (0.00163801 + t * (-0.01031555
                + t * (0.02282967 + t * (-0.02895312 + t * (0.01787654 - t * 0.00420059))))))))
                / std::sqrt(ax);
    }
    return x < 0 ? -value : value;
}

// ---- the blurred disc ------------------------------------------------------------------------

void BlurredDisc::Build(double radius, double sigma, double reach)
{
    radius_ = std::max(radius, 1e-3);
    sigma_ = std::max(sigma, 0.05);
    step_ = sigma_ / 5;
    // Beyond 6 sigma outside the disc nothing is left of it (a part in 10^8).
    const double end = std::min(std::max(reach, 0.0), radius_ + 6 * sigma_);
    const int count = std::min(20000, int(std::ceil(end / step_)) + 3);
    values_.assign(count, 0.0);
    slopes_.assign(count, 0.0);
    byRadius_.assign(count, 0.0);
    const double s2 = sigma_ * sigma_;
    for (int i = 0; i < count; ++i) {
        const double rho = i * step_;
        byRadius_[i] = radius_ / s2 * std::exp(-(radius_ - rho) * (radius_ - rho) / (2 * s2))
                       * ScaledBesselI0(radius_ * rho / s2);
        // Only radii within 8 sigma of rho add anything.
        const double from = std::max(0.0, rho - 8 * sigma_);
        const double to = std::min(radius_, rho + 8 * sigma_);
        if (to <= from)
            continue;
        const int pieces = std::max(1, int(std::ceil((to - from) / (1.5 * sigma_))));
        const double width = (to - from) / pieces;
        double value = 0;
        double slope = 0;
        for (int p = 0; p < pieces; ++p) {
            const double middle = from + (p + 0.5) * width;
            for (int n = 0; n < LegendreNodes; ++n) {
                const double t = middle + 0.5 * width * LegendreX[n];
                const double w = 0.5 * width * LegendreW[n];
                const double z = t * rho / s2;
                const double gauss = std::exp(-(t - rho) * (t - rho) / (2 * s2)) * t / s2;
                const double i0 = ScaledBesselI0(z);
                const double i1 = ScaledBesselI1(z);
                value += w * gauss * i0;
                slope += w * gauss * (t * i1 - rho * i0) / s2;
            }
        }
        values_[i] = value;
        slopes_[i] = slope;
    }
}

double BlurredDisc::Value(double rho) const
{
    const double position = rho / step_;
    if (!(position >= 0))
        return values_.empty() ? 0 : values_[0];
    int i = int(position);
    if (i >= int(values_.size()) - 1)
        return 0;
    const double t = position - i;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * values_[i] + (t3 - 2 * t2 + t) * step_ * slopes_[i]
           + (-2 * t3 + 3 * t2) * values_[i + 1] + (t3 - t2) * step_ * slopes_[i + 1];
}

double BlurredDisc::Slope(double rho) const
{
    const double position = rho / step_;
    if (!(position >= 0))
        return 0;
    int i = int(position);
    if (i >= int(slopes_.size()) - 1)
        return 0;
    const double t = position - i;
    return (1 - t) * slopes_[i] + t * slopes_[i + 1];
}

double BlurredDisc::ByRadius(double rho) const
{
    const double position = rho / step_;
    if (!(position >= 0))
        return byRadius_.empty() ? 0 : byRadius_[0];
    int i = int(position);
    if (i >= int(byRadius_.size()) - 1)
        return 0;
    const double t = position - i;
    return (1 - t) * byRadius_[i] + t * byRadius_[i + 1];
}

// ---- statistics ------------------------------------------------------------------------------

double Median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    const double upper = values[half];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + half);
    return 0.5 * (lower + upper);
}

double MedianAbsoluteDeviation(const std::vector<double>& values, double centre)
{
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values)
        deviations.push_back(std::fabs(v - centre));
    return Median(deviations);
}

std::vector<MapPeak> SeparatePeaks(const std::vector<float>& map, int width, int height, int apart, double least,
                                   int most)
{
    std::vector<MapPeak> maxima;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float value = map[size_t(y) * width + x];
            if (!(value >= least))
                continue;
            bool highest = true;
            for (int qy = std::max(0, y - 1); qy <= std::min(height - 1, y + 1) && highest; ++qy)
                for (int qx = std::max(0, x - 1); qx <= std::min(width - 1, x + 1); ++qx) {
                    const float other = map[size_t(qy) * width + qx];
                    // Of equal neighbours the first in reading order counts.
                    if (other > value || (other == value && (qy < y || (qy == y && qx < x)))) {
                        highest = false;
                        break;
                    }
                }
            if (highest)
                maxima.push_back({x, y, value});
        }
    std::stable_sort(maxima.begin(), maxima.end(), [](const MapPeak& a, const MapPeak& b) { return a.value > b.value; });
    std::vector<MapPeak> peaks;
    for (const MapPeak& m : maxima) {
        if (peaks.size() >= size_t(std::max(0, most)))
            break;
        if (std::none_of(peaks.begin(), peaks.end(), [&](const MapPeak& p) {
                return std::abs(p.x - m.x) <= apart && std::abs(p.y - m.y) <= apart;
            }))
            peaks.push_back(m);
    }
    return peaks;
}

// ---- outlines ---------------------------------------------------------------------------------

namespace {

using Vector5 = Eigen::Matrix<double, 5, 1>;

// A point's distance from the outline along its radius (pixels, positive outside) and that
// distance's gradient in (x, y, r, p, q); false for a point at the centre. Of an ellipse the
// distance is the stretched frame's, brought back to pixels along the radius.
bool PointResidual(const EdgePoint& point, const Outline& o, bool squeezed, double& residual, Vector5& gradient)
{
    const double dx = point.x - o.x;
    const double dy = point.y - o.y;
    if (!squeezed) {
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= 0)
            return false;
        residual = d - o.r;
        gradient << -dx / d, -dy / d, -1, 0, 0;
        return true;
    }
    double sx, sy;
    o.Stretched(dx, dy, sx, sy);
    const double stretched = std::sqrt(sx * sx + sy * sy);
    if (stretched <= 0)
        return false;
    const double scale = std::sqrt(dx * dx + dy * dy) / stretched;   // pixels per stretched pixel along the radius
    const double nx = sx / stretched;
    const double ny = sy / stretched;
    residual = (stretched - o.r) * scale;
    gradient << -scale * (nx * (1 + o.p) + ny * o.q), -scale * (nx * o.q + ny * (1 - o.p)), -scale,
        scale * (nx * dx - ny * dy), scale * (nx * dy + ny * dx);
    return true;
}

// Gauss-Newton on the N = 3 (circle) or 5 (ellipse) terms of the outline, weights fixed.
template <int N>
bool FitOutline(const std::vector<EdgePoint>& points, const std::vector<double>& weights, Outline& o,
                OutlineCovariance* covariance)
{
    using MatrixN = Eigen::Matrix<double, N, N>;
    using VectorN = Eigen::Matrix<double, N, 1>;
    constexpr bool Squeezed = N == 5;
    MatrixN h;
    VectorN g;
    auto normalEquations = [&] {
        h.setZero();
        g.setZero();
        for (size_t k = 0; k < points.size(); ++k) {
            const double w = weights[k];
            if (w <= 0)
                continue;
            double residual;
            Vector5 gradient;
            if (!PointResidual(points[k], o, Squeezed, residual, gradient))
                continue;
            const VectorN j = gradient.template head<N>();
            h += w * j * j.transpose();
            g += w * residual * j;
        }
    };
    for (int iteration = 0; iteration < 6; ++iteration) {
        normalEquations();
        Eigen::LDLT<MatrixN> solver(h);
        if (solver.info() != Eigen::Success || !(h.determinant() > 0))
            return false;
        const VectorN step = solver.solve(-g);
        if (!step.allFinite())
            return false;
        o.x += step(0);
        o.y += step(1);
        o.r += step(2);
        if constexpr (Squeezed) {
            o.p += step(3);
            o.q += step(4);
        }
        if (step.norm() < 1e-7)
            break;
    }
    if (Squeezed && !(o.Stretch() < 0.5))
        return false;
    if (covariance) {
        normalEquations();
        covariance->setZero();
        covariance->template topLeftCorner<N, N>() = h.inverse();
    }
    return true;
}

} // namespace

bool WeightedOutline(const std::vector<EdgePoint>& points, const std::vector<double>& weights, Outline& outline,
                     bool squeezed, OutlineCovariance* covariance)
{
    if (squeezed)
        return FitOutline<5>(points, weights, outline, covariance);
    outline.p = 0;
    outline.q = 0;
    return FitOutline<3>(points, weights, outline, covariance);
}

OutlineCovariance OutlineNoise(const std::vector<EdgePoint>& points, const std::vector<double>& weights,
                               const Outline& outline, bool squeezed, const std::vector<double>& noiseVariances)
{
    const int terms = squeezed ? 5 : 3;
    Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(terms, terms), spread = Eigen::MatrixXd::Zero(terms, terms);
    for (size_t k = 0; k < points.size(); ++k) {
        double residual = 0;
        Vector5 gradient;
        if (weights[k] <= 0 || !PointResidual(points[k], outline, squeezed, residual, gradient))
            continue;
        const Eigen::VectorXd j = gradient.head(terms);
        normal += weights[k] * j * j.transpose();
        spread += weights[k] * weights[k] * noiseVariances[k] * j * j.transpose();
    }
    OutlineCovariance covariance = OutlineCovariance::Zero();
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(normal);
    if (!lu.isInvertible())
        return covariance;
    const Eigen::MatrixXd inverse = lu.inverse();
    covariance.topLeftCorner(terms, terms) = inverse * spread * inverse;
    return covariance;
}

bool WeightedCircle(const std::vector<EdgePoint>& points, const std::vector<double>& weights, double& x, double& y,
                    double& radius)
{
    Outline outline{x, y, radius, 0, 0};
    if (!WeightedOutline(points, weights, outline, false))
        return false;
    x = outline.x;
    y = outline.y;
    radius = outline.r;
    return true;
}

OutlineEstimate RobustOutline(const std::vector<EdgePoint>& points, const Outline& start, bool squeezed, int iterations)
{
    constexpr double Tukey = 4.685;   // in units of the robust scatter
    constexpr double Huber = 1.5;
    const int terms = squeezed ? 5 : 3;
    OutlineEstimate estimate;
    const size_t n = points.size();
    if (n < 4 || int(n) < terms + 1)
        return estimate;
    Outline o = start;
    if (!squeezed)
        o.p = o.q = 0;
    std::vector<double> weights(n, 0.0);
    std::vector<double> robust(n, 1.0);   // the weight factor without 1 / variance
    std::vector<double> z(n);
    auto residualOf = [&](size_t k) {
        double residual = 0;
        Vector5 gradient;
        return PointResidual(points[k], o, squeezed, residual, gradient) ? residual : 0.0;
    };
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (size_t k = 0; k < n; ++k)
            z[k] = residualOf(k) / std::sqrt(points[k].variance);
        const double centre = Median(z);
        const double scale = std::max(1.4826 * MedianAbsoluteDeviation(z, centre), 1e-9);
        for (size_t k = 0; k < n; ++k) {
            const double standardized = z[k] / scale;
            // Huber's gentle weights first, while the outline may still be far off; Tukey's after.
            robust[k] = iteration < 3 ? std::min(1.0, Huber / std::max(std::fabs(standardized), 1e-12))
                                      : TukeyWeight(standardized / Tukey);
            weights[k] = robust[k] / points[k].variance;
        }
        Outline next = o;
        if (!WeightedOutline(points, weights, next, squeezed))
            return estimate;
        const double change = std::hypot(next.x - o.x, next.y - o.y) + std::fabs(next.r - o.r)
                              + next.r * (std::fabs(next.p - o.p) + std::fabs(next.q - o.q));
        o = next;
        if (iteration >= 4 && change < 1e-6)
            break;
    }
    OutlineCovariance covariance;
    if (!WeightedOutline(points, weights, o, squeezed, &covariance) || !(o.r > 0))
        return estimate;
    // The scatter of the standardized residuals of the points kept.
    double chi2 = 0;
    double kept = 0;
    int used = 0;
    for (size_t k = 0; k < n; ++k) {
        if (weights[k] <= 0)
            continue;
        const double residual = residualOf(k);
        chi2 += weights[k] * residual * residual;
        kept += robust[k];
        ++used;
    }
    if (used < terms + 1)
        return estimate;
    const double variance = chi2 / std::max(kept - terms, 1.0);
    estimate.ok = true;
    estimate.outline = o;
    estimate.scale = std::sqrt(variance);
    estimate.covariance = covariance * variance;
    estimate.weights = weights;
    estimate.used = used;
    return estimate;
}

OutlineCovariance EdgeScatterCovariance(const std::vector<EdgePoint>& points, const OutlineEstimate& estimate,
                                        bool squeezed)
{
    const OutlineCovariance jackknife = JackknifeOutline(points, estimate.weights, estimate.outline, squeezed);
    return jackknife.trace() >= estimate.covariance.trace() ? jackknife : estimate.covariance;
}

OutlineCovariance JackknifeOutline(const std::vector<EdgePoint>& points, const std::vector<double>& weights,
                                   const Outline& outline, bool squeezed)
{
    OutlineCovariance covariance = OutlineCovariance::Zero();
    std::vector<int> groups;
    for (size_t k = 0; k < points.size(); ++k)
        if (weights[k] > 0 && std::find(groups.begin(), groups.end(), points[k].group) == groups.end())
            groups.push_back(points[k].group);
    if (groups.size() < 3)
        return covariance;
    std::vector<Vector5> estimates;
    std::vector<double> leftOut(weights.size());
    for (int group : groups) {
        for (size_t k = 0; k < points.size(); ++k)
            leftOut[k] = points[k].group == group ? 0.0 : weights[k];
        Outline o = outline;
        if (WeightedOutline(points, leftOut, o, squeezed))
            estimates.push_back((Vector5() << o.x, o.y, o.r, o.p, o.q).finished());
    }
    if (estimates.size() < 3)
        return covariance;
    Vector5 mean = Vector5::Zero();
    for (const Vector5& e : estimates)
        mean += e;
    mean /= double(estimates.size());
    for (const Vector5& e : estimates)
        covariance += (e - mean) * (e - mean).transpose();
    return covariance * (double(estimates.size() - 1) / double(estimates.size()));
}

// ---- how the picture's levels encode the light ------------------------------------------------

// At tone 1 the light passes unchanged (below 0 too, as noise leaves it in the sky).
Conversion Encode(double light, double tone)
{
    if (tone == LinearTone)
        return {light, 1};
    const double share = std::max(light, 1e-6) / FullLevel;
    const double level = FullLevel * std::pow(share, tone);
    return {level, tone * level / (share * FullLevel)};
}

Conversion Decode(double level, double tone)
{
    if (tone == LinearTone)
        return {level, 1};
    const double share = std::max(level, 1e-6) / FullLevel;
    const double light = FullLevel * std::pow(share, 1 / tone);
    return {light, light / (tone * share * FullLevel)};
}

} // namespace limbfit
