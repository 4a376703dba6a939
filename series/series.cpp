#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <map>
#include <numeric>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double RadiansPerDegree = Pi / 180;
constexpr double HalfDay = SecondsPerDay / 2;

// Robust weights to find the outliers: Huber's first (a convex start that one wild point cannot
// capture), then Tukey's biweight, which gives a point far from the path no weight at all. Both
// act on a point's distance from the path in units of its sigma times the robust scale.
constexpr double HuberCut = 1.345;
constexpr double TukeyCut = 4.685;
constexpr int MostIterations = 100;
constexpr double ConvergedChange = 1e-10;
// Median of the distance of a two-dimensional unit Gaussian from its centre: sqrt(2 ln 2).
constexpr double RayleighMedian = 1.1774100225154747;
// Least robust scale for positions without stated sigmas, solar radii: about a thousandth of
// an arc second, far below what a photograph measures, so that exact positions stay usable.
constexpr double LeastScatter = 1e-6;

constexpr int LeastPositions = 3;
constexpr int Parameters = 4;   // x0, vx, y0, vy

double Wrapped(double degrees)   // into [0, 360)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0)
        wrapped += 360;
    return wrapped >= 360 ? 0 : wrapped;
}

double AngleDifference(double a, double b)   // a - b in (-180, 180], degrees
{
    double d = std::fmod(a - b, 360.0);
    if (d <= -180)
        d += 360;
    else if (d > 180)
        d -= 360;
    return d;
}

double TimeDifference(double a, double b)   // a - b brought within half a day, seconds
{
    double d = std::fmod(a - b, SecondsPerDay);
    if (d < -HalfDay)
        d += SecondsPerDay;
    else if (d >= HalfDay)
        d -= SecondsPerDay;
    return d;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return NotANumber;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + middle) + upper) / 2;
}

double Mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// Standard error of the mean of the values; 0 for fewer than two.
double StandardError(const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0;
    const double mean = Mean(values);
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(values.size() - 1) / double(values.size()));
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The two parts of an error's "first,second" detail.
std::pair<std::string, std::string> DetailPair(const std::string& detail)
{
    const size_t comma = detail.find(',');
    if (comma == std::string::npos)
        return {detail, {}};
    return {detail.substr(0, comma), detail.substr(comma + 1)};
}

// ---------------------------------------------------------------- the path's geometry

// The path's parameters p = (x0, vx, y0, vy): (west, north) = (x0 + vx tau, y0 + vy tau) +
// bend(time), with tau = time - referenceTime and the bend fixed (the prediction's, or none).
// Every derived quantity is a function of p alone, so that its uncertainty follows from the
// parameters' covariance through the Jacobian.
using Parameters4 = Eigen::Vector4d;

Eigen::Vector2d Start(const Parameters4& p) { return {p[0], p[2]}; }
Eigen::Vector2d Motion(const Parameters4& p) { return {p[1], p[3]}; }

// What the path has besides its parameters.
struct PathFrame {
    double referenceTime = 0;
    const PathPolynomial* bend = nullptr;

    bool Straight() const { return bend->coefficients.empty(); }
};

// Where the path stands tau seconds from the reference time, how it moves and how its motion
// changes there.
Eigen::Vector2d PlaceAt(const Parameters4& p, const PathFrame& frame, double tau)
{
    return Start(p) + Motion(p) * tau + frame.bend->At(frame.referenceTime + tau);
}

Eigen::Vector2d MotionAt(const Parameters4& p, const PathFrame& frame, double tau)
{
    return Motion(p) + frame.bend->Velocity(frame.referenceTime + tau);
}

Eigen::Vector2d TurnAt(const PathFrame& frame, double tau)
{
    return frame.bend->Acceleration(frame.referenceTime + tau);
}

constexpr int MostNewtonSteps = 40;
constexpr double SettledSeconds = 1e-9;

// Time of least distance, relative to the reference time: where the motion stands at right
// angles to the position. Exact for a straight path; along a bent one Newton's steps from the
// straight path's answer, which lies within a few seconds.
double MinimumTau(const Parameters4& p, const PathFrame& frame)
{
    double tau = -Start(p).dot(Motion(p)) / Motion(p).squaredNorm();
    if (frame.Straight())
        return tau;
    for (int step = 0; step < MostNewtonSteps; ++step) {
        const Eigen::Vector2d at = PlaceAt(p, frame, tau), motion = MotionAt(p, frame, tau);
        const double slope = motion.squaredNorm() + at.dot(TurnAt(frame, tau));
        const double change = at.dot(motion) / slope;
        tau -= change;
        if (!(std::abs(change) > SettledSeconds))
            break;
    }
    return tau;
}

double MinimumDistance(const Parameters4& p, const PathFrame& frame)
{
    if (frame.Straight()) {
        const Eigen::Vector2d s = Start(p), v = Motion(p);
        return std::abs(s.x() * v.y() - s.y() * v.x()) / v.norm();
    }
    return PlaceAt(p, frame, MinimumTau(p, frame)).norm();
}

// Contacts I and II enter, III and IV leave; I and IV with the outer edge of Mercury's disc
// touching the limb (centres 1 + k apart), II and III with the inner (1 - k).
double ContactRadius(int contact, double k)
{
    return contact == 0 || contact == 3 ? 1 + k : 1 - k;
}

// Where the distance from the centre is radius, on the side of the least distance the contact
// lies (before it for I and II), from a first guess: Newton's steps on distance^2 - radius^2,
// kept between the least distance and a time where the path is surely farther out.
double TauAtDistance(const Parameters4& p, const PathFrame& frame, double radius, double minimumTau, double guess)
{
    const auto excess = [&](double tau) { return PlaceAt(p, frame, tau).squaredNorm() - radius * radius; };
    const double side = guess < minimumTau ? -1 : 1;
    double inside = minimumTau, outside = guess;
    for (double reach = std::abs(guess - minimumTau) + 60; excess(outside) <= 0 && reach < 10 * SecondsPerDay; reach *= 2)
        outside = minimumTau + side * reach;
    double tau = guess;
    for (int step = 0; step < MostNewtonSteps; ++step) {
        const double value = excess(tau);
        (value > 0 ? outside : inside) = tau;
        const double slope = 2 * PlaceAt(p, frame, tau).dot(MotionAt(p, frame, tau));
        double next = tau - value / slope;
        if (!std::isfinite(next) || (next - inside) * (next - outside) > 0)
            next = (inside + outside) / 2;   // a step out of the bracket: halve it instead
        const double change = next - tau;
        tau = next;
        if (!(std::abs(change) > SettledSeconds))
            break;
    }
    return tau;
}

// Time of a contact relative to the reference time; NaN where the path never comes that close.
double ContactTau(const Parameters4& p, const PathFrame& frame, int contact, double k)
{
    const double radius = ContactRadius(contact, k);
    const double minimumTau = MinimumTau(p, frame);
    const double d = MinimumDistance(p, frame);
    if (!(d < radius))
        return NotANumber;
    const double half = std::sqrt(radius * radius - d * d) / MotionAt(p, frame, minimumTau).norm();
    const double guess = minimumTau + (contact < 2 ? -half : half);
    return frame.Straight() ? guess : TauAtDistance(p, frame, radius, minimumTau, guess);
}

// How uncertain a contact's time is from the contact distance alone: k's uncertainty and that of
// the solar radius every position is measured in (seconds).
double ContactSigmaOfRadius(const Parameters4& p, const PathFrame& frame, int contact, const SeriesAnalysis& a)
{
    const double tau = ContactTau(p, frame, contact, a.radiusRatio);
    if (std::isnan(tau))
        return 0;
    // d tau / d radius, from |place(tau)|^2 = radius^2.
    const double radius = ContactRadius(contact, a.radiusRatio);
    const double perRadius = radius / std::abs(PlaceAt(p, frame, tau).dot(MotionAt(p, frame, tau)));
    const double radiusSigma = std::hypot(a.radiusRatioSigma, radius * a.scaleSigma);
    return perRadius * radiusSigma;
}

// The quantities reported, in this order.
enum Derived { MinDistance, MinTau, PathAngle, ContactTau0, ContactAngle0 = ContactTau0 + 4, DerivedCount = ContactAngle0 + 4 };

Eigen::Matrix<double, DerivedCount, 1> DerivedQuantities(const Parameters4& p, const PathFrame& frame, double k)
{
    Eigen::Matrix<double, DerivedCount, 1> q;
    const double minimumTau = MinimumTau(p, frame);
    q[MinDistance] = MinimumDistance(p, frame);
    q[MinTau] = minimumTau;
    const Eigen::Vector2d motion = MotionAt(p, frame, minimumTau);
    q[PathAngle] = PositionAngleDegrees(motion.x(), motion.y());
    for (int c = 0; c < 4; ++c) {
        const double tau = ContactTau(p, frame, c, k);
        q[ContactTau0 + c] = tau;
        const Eigen::Vector2d at = PlaceAt(p, frame, tau);
        q[ContactAngle0 + c] = std::isnan(tau) ? NotANumber : PositionAngleDegrees(at.x(), at.y());
    }
    return q;
}

bool IsAngle(int quantity)
{
    return quantity == PathAngle || (quantity >= ContactAngle0 && quantity < ContactAngle0 + 4);
}

// 1-sigma of every derived quantity: J C J^T with the Jacobian J by central differences (one
// side where the other leaves the quantity's domain, as near a grazing contact).
Eigen::Matrix<double, DerivedCount, 1> DerivedSigmas(const Parameters4& p, const PathFrame& frame,
                                                     const Eigen::Matrix4d& covariance, double k)
{
    const auto centre = DerivedQuantities(p, frame, k);
    Eigen::Matrix<double, DerivedCount, Parameters> jacobian;
    for (int j = 0; j < Parameters; ++j) {
        const double spread = std::sqrt(std::max(covariance(j, j), 0.0));
        const double step = std::max({1e-4 * spread, 1e-9 * std::abs(p[j]), 1e-15});
        Parameters4 up = p, down = p;
        up[j] += step;
        down[j] -= step;
        const auto high = DerivedQuantities(up, frame, k);
        const auto low = DerivedQuantities(down, frame, k);
        for (int i = 0; i < DerivedCount; ++i) {
            const auto difference = [i](double a, double b) { return IsAngle(i) ? AngleDifference(a, b) : a - b; };
            if (!std::isnan(high[i]) && !std::isnan(low[i]))
                jacobian(i, j) = difference(high[i], low[i]) / (2 * step);
            else if (!std::isnan(high[i]))
                jacobian(i, j) = difference(high[i], centre[i]) / step;
            else if (!std::isnan(low[i]))
                jacobian(i, j) = difference(centre[i], low[i]) / step;
            else
                jacobian(i, j) = NotANumber;
        }
    }
    const Eigen::Matrix<double, DerivedCount, DerivedCount> propagated = jacobian * covariance * jacobian.transpose();
    Eigen::Matrix<double, DerivedCount, 1> sigmas;
    for (int i = 0; i < DerivedCount; ++i)
        sigmas[i] = std::sqrt(std::max(propagated(i, i), 0.0));
    return sigmas;
}

// ---------------------------------------------------------------- the robust fit

struct FitPoint {
    double tau = 0;          // seconds from the reference time
    double west = 0, north = 0;
    double sigmaWest = 1, sigmaNorth = 1;
    double weight = 1;       // robust weight
};

struct Normal {
    Eigen::Matrix4d matrix = Eigen::Matrix4d::Zero();
    Eigen::Vector4d right = Eigen::Vector4d::Zero();
};

// Weighted least squares of both coordinates at once; west and north are independent, so the
// normal matrix is block-diagonal.
Normal NormalEquations(const std::vector<FitPoint>& points)
{
    Normal n;
    for (const FitPoint& f : points) {
        const double ww = f.weight / (f.sigmaWest * f.sigmaWest);
        const double wn = f.weight / (f.sigmaNorth * f.sigmaNorth);
        const Eigen::Vector2d row(1, f.tau);
        n.matrix.block<2, 2>(0, 0) += ww * row * row.transpose();
        n.matrix.block<2, 2>(2, 2) += wn * row * row.transpose();
        n.right.segment<2>(0) += ww * f.west * row;
        n.right.segment<2>(2) += wn * f.north * row;
    }
    return n;
}

Parameters4 Solve(const std::vector<FitPoint>& points)
{
    const Normal n = NormalEquations(points);
    return n.matrix.ldlt().solve(n.right);
}

Eigen::Vector2d Residual(const FitPoint& f, const Parameters4& p)
{
    return {f.west - (p[0] + p[1] * f.tau), f.north - (p[2] + p[3] * f.tau)};
}

// Distance from the path in units of the point's own sigma.
double NormalisedDistance(const FitPoint& f, const Parameters4& p)
{
    const Eigen::Vector2d r = Residual(f, p);
    return std::hypot(r.x() / f.sigmaWest, r.y() / f.sigmaNorth);
}

// The scatter of the normalised distances, from their median so that a few wild points do not
// widen it; corrected for the four parameters the fit takes from the 2n coordinates.
double RobustScale(const std::vector<FitPoint>& points, const Parameters4& p, double least)
{
    std::vector<double> distances;
    for (const FitPoint& f : points)
        distances.push_back(NormalisedDistance(f, p));
    const double coordinates = 2.0 * double(points.size());
    const double scale = Median(distances) / RayleighMedian * std::sqrt(coordinates / (coordinates - Parameters));
    return std::max(scale, least);
}

double HuberWeight(double u) { return u <= HuberCut ? 1 : HuberCut / u; }

double TukeyWeight(double u)
{
    if (u >= TukeyCut)
        return 0;
    const double ratio = u / TukeyCut;
    return (1 - ratio * ratio) * (1 - ratio * ratio);
}

int WeightedCount(const std::vector<FitPoint>& points)
{
    return int(std::count_if(points.begin(), points.end(), [](const FitPoint& f) { return f.weight > 0; }));
}

// Iterates weights and fit until the parameters settle.
Parameters4 Reweighted(std::vector<FitPoint>& points, Parameters4 p, double least, double (*weightOf)(double))
{
    for (int iteration = 0; iteration < MostIterations; ++iteration) {
        const double scale = RobustScale(points, p, least);
        for (FitPoint& f : points)
            f.weight = weightOf(NormalisedDistance(f, p) / scale);
        if (WeightedCount(points) < LeastPositions)
            break;
        const Parameters4 next = Solve(points);
        const double change = (next - p).norm();
        p = next;
        if (change <= ConvergedChange * std::max(1.0, p.norm()))
            break;
    }
    return p;
}

// The covariance from the residuals, photograph by photograph: errors the positions of one
// photograph share (its Sun centres, its reference direction) add up within it instead of
// averaging out. B^-1 M B^-1 with M the sum over photographs of the outer products of their
// score vectors, with the usual small-sample factor. Nothing for too few photographs, where
// such an estimate would scatter more than it tells.
std::optional<Eigen::Matrix4d> PhotographCovariance(const std::vector<FitPoint>& points, const std::vector<int>& photographs,
                                                    const Parameters4& p)
{
    std::map<int, Eigen::Vector4d> scores;
    int observations = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const FitPoint& f = points[i];
        if (f.weight == 0)
            continue;
        const Eigen::Vector2d r = Residual(f, p);
        const double ww = f.weight / (f.sigmaWest * f.sigmaWest);
        const double wn = f.weight / (f.sigmaNorth * f.sigmaNorth);
        const int key = photographs[i] >= 0 ? photographs[i] : -1 - int(i);
        auto [entry, added] = scores.try_emplace(key, Eigen::Vector4d::Zero());
        entry->second += Eigen::Vector4d(ww * r.x(), ww * r.x() * f.tau, wn * r.y(), wn * r.y() * f.tau);
        observations += 2;
    }
    const double groups = double(scores.size());
    if (groups <= 2 * Parameters)
        return std::nullopt;
    Eigen::Matrix4d meat = Eigen::Matrix4d::Zero();
    for (const auto& [key, score] : scores)
        meat += score * score.transpose();
    const Eigen::Matrix4d bread = NormalEquations(points).matrix.inverse();
    const double smallSample = groups / (groups - 1) * (observations - 1) / double(observations - Parameters);
    return bread * meat * bread * smallSample;
}

struct RobustFit {
    Parameters4 parameters;
    std::vector<double> weights;
};

RobustFit FitRobustly(std::vector<FitPoint> points, double least)
{
    Parameters4 p = Solve(points);
    p = Reweighted(points, p, least, HuberWeight);
    std::vector<FitPoint> biweighted = points;
    Reweighted(biweighted, p, least, TukeyWeight);
    // The points the biweight leaves without weight are the outliers; the path is the plain
    // least-squares fit of the others. Its covariance then is the textbook one: the biweight's
    // gentle down-weighting of the good points would make their scatter look smaller than it
    // is. A line needs positions to stand on: when the biweight would leave fewer than three,
    // the points do not tell the path from the outliers, and none is rejected.
    const bool rejecting = WeightedCount(biweighted) >= LeastPositions;
    for (size_t i = 0; i < points.size(); ++i)
        points[i].weight = rejecting && biweighted[i].weight == 0 ? 0 : 1;
    RobustFit fit{Solve(points), {}};
    for (const FitPoint& f : points)
        fit.weights.push_back(f.weight);
    return fit;
}

// ---------------------------------------------------------------- the analysis' steps

void CheckPositions(const SeriesInput& input)
{
    const int count = int(input.points.size());
    if (count < LeastPositions)
        throw SeriesError(SeriesErrorKind::TooFewPositions, 0, {}, count);
    const int first = input.points.front().timeOfDay;
    const bool oneTime = std::all_of(input.points.begin(), input.points.end(),
                                     [first](const SeriesPoint& p) { return p.timeOfDay == first; });
    if (oneTime)
        throw SeriesError(SeriesErrorKind::AllAtOneTime);
}

std::vector<double> SeriesTimes(const SeriesInput& input)
{
    std::vector<int> timesOfDay;
    for (const SeriesPoint& p : input.points)
        timesOfDay.push_back(p.timeOfDay);
    return ContinuousTimes(timesOfDay);
}

bool Stated(double sigma) { return std::isfinite(sigma) && sigma > 0; }

// Stated sigmas where every position has them; a position without one takes the median of
// the others. None stated: unit weights, and the scatter alone gives the uncertainties.
bool UseStatedSigmas(const std::vector<SeriesPoint>& points, double& fillWest, double& fillNorth)
{
    std::vector<double> west, north;
    for (const SeriesPoint& p : points) {
        if (Stated(p.sigmaX))
            west.push_back(p.sigmaX);
        if (Stated(p.sigmaY))
            north.push_back(p.sigmaY);
    }
    if (west.empty() || north.empty())
        return false;
    fillWest = Median(west);
    fillNorth = Median(north);
    return true;
}

// What the prediction's path has beyond its straight tangent at the reference time: the same
// polynomial less its value and slope there.
PathPolynomial BendOf(const PathPolynomial& path, double referenceTime)
{
    PathPolynomial bend = path;
    if (bend.coefficients.size() < 2) {
        bend.coefficients.clear();
        return bend;
    }
    const double u = (referenceTime - path.centreTime) / path.halfSpan;
    const Eigen::Vector2d value = path.At(referenceTime);
    const Eigen::Vector2d slopePerU = path.Velocity(referenceTime) * path.halfSpan;
    // value + slope (u' - u) in powers of u'.
    bend.coefficients[0] -= value - slopePerU * u;
    bend.coefficients[1] -= slopePerU;
    return bend;
}

// Each position on the sky (north is -y' in mirrored pictures), less the path's bend at its time,
// with the sigma it is weighted by.
std::vector<FitPoint> FitPointsOf(const SeriesInput& input, const std::vector<double>& times, SeriesAnalysis& a)
{
    double fillWest = 1, fillNorth = 1;
    a.sigmasFromFile = UseStatedSigmas(input.points, fillWest, fillNorth);
    std::vector<FitPoint> fitPoints;
    for (size_t i = 0; i < input.points.size(); ++i) {
        const SeriesPoint& p = input.points[i];
        const Eigen::Vector2d bend = a.bend.At(times[i]);
        FitPoint f;
        f.tau = times[i] - a.referenceTime;
        f.west = p.x - bend.x();
        f.north = (a.mirrored ? -p.y : p.y) - bend.y();
        if (a.sigmasFromFile) {
            f.sigmaWest = Stated(p.sigmaX) ? p.sigmaX : fillWest;
            f.sigmaNorth = Stated(p.sigmaY) ? p.sigmaY : fillNorth;
        }
        fitPoints.push_back(f);
    }
    return fitPoints;
}

// The robust fit: the path's parameters, and every point's weight (0 for an outlier).
// What is left once the outliers are out must still give a path: three positions at two
// times at least.
void CheckKeptPositions(const std::vector<FitPoint>& fitPoints)
{
    std::vector<double> times;
    for (const FitPoint& f : fitPoints)
        if (f.weight > 0)
            times.push_back(f.tau);
    if (int(times.size()) < LeastPositions)
        throw SeriesError(SeriesErrorKind::TooFewPositions, 0, {}, int(times.size()));
    if (std::all_of(times.begin(), times.end(), [&](double t) { return t == times.front(); }))
        throw SeriesError(SeriesErrorKind::AllAtOneTime);
}

Parameters4 FitPath(std::vector<FitPoint>& fitPoints, SeriesAnalysis& a)
{
    // Stated sigmas are trusted as the least scatter; without them any scatter is the data's.
    const RobustFit fit = FitRobustly(fitPoints, a.sigmasFromFile ? 1.0 : LeastScatter);
    const Parameters4& p = fit.parameters;
    for (size_t i = 0; i < fitPoints.size(); ++i)
        fitPoints[i].weight = fit.weights[i];
    CheckKeptPositions(fitPoints);
    a.position = Start(p);
    a.velocity = Motion(p);
    if (!p.allFinite() || a.velocity.norm() == 0 || !std::isfinite(MinimumTau(p, {a.referenceTime, &a.bend})))
        throw SeriesError(SeriesErrorKind::NoMotion);
    return p;
}

// The parameters' covariance, scaled by the scatter: by the reduced chi-square where it exceeds
// 1 with stated sigmas (they are believed where the positions agree better), by the scatter
// itself without them. The photographs' own estimate beside it.
void EstimateCovariance(const std::vector<FitPoint>& fitPoints, const SeriesInput& input, const Parameters4& p,
                        SeriesAnalysis& a)
{
    // Chi-square over the weighted points; their count less the parameters is what is left to
    // judge the scatter by.
    double chiSquare = 0;
    for (const FitPoint& f : fitPoints) {
        const Eigen::Vector2d r = Residual(f, p);
        chiSquare += f.weight * (std::pow(r.x() / f.sigmaWest, 2) + std::pow(r.y() / f.sigmaNorth, 2));
    }
    a.degreesOfFreedom = 2 * WeightedCount(fitPoints) - Parameters;
    const double perDegree = a.degreesOfFreedom > 0 ? chiSquare / a.degreesOfFreedom : NotANumber;
    double factor = a.degreesOfFreedom > 0 ? perDegree : 1;
    if (a.sigmasFromFile) {
        a.reducedChiSquare = perDegree;
        factor = std::max(factor, 1.0);
    } else {
        a.scatterRadii = std::sqrt(perDegree);
    }
    a.covariance = NormalEquations(fitPoints).matrix.inverse() * factor;

    std::vector<int> photographs;
    for (const SeriesPoint& point : input.points)
        photographs.push_back(point.photograph);
    a.photographCovariance = PhotographCovariance(fitPoints, photographs, p);
}

// Every position with its residuals along and across the motion at its time, and the sigma it
// carries in the plot: the stated one, or the scatter.
void ListPoints(const SeriesInput& input, const std::vector<double>& times, const std::vector<FitPoint>& fitPoints,
                const Parameters4& p, SeriesAnalysis& a)
{
    const double scatter = a.degreesOfFreedom > 0 ? a.scatterRadii : 1;
    double sumSquares = 0;
    int kept = 0;
    for (size_t i = 0; i < fitPoints.size(); ++i) {
        const FitPoint& f = fitPoints[i];
        AnalysedPoint point;
        point.source = input.points[i];
        point.time = times[i];
        point.west = input.points[i].x;
        point.north = a.mirrored ? -input.points[i].y : input.points[i].y;
        point.sigmaWest = a.sigmasFromFile ? f.sigmaWest : scatter;
        point.sigmaNorth = a.sigmasFromFile ? f.sigmaNorth : scatter;
        const Eigen::Vector2d along = a.VelocityAt(times[i]).normalized();
        const Eigen::Vector2d left(-along.y(), along.x());
        const Eigen::Vector2d r = Residual(f, p);
        point.along = r.dot(along);
        point.across = r.dot(left);
        point.weight = f.weight;
        point.outlier = f.weight == 0;
        if (point.outlier)
            ++a.outliers;
        else {
            sumSquares += r.squaredNorm();
            ++kept;
        }
        a.points.push_back(point);
    }
    a.residualRmsRadii = std::sqrt(sumSquares / std::max(kept, 1));
}

// k from the Mercury circles the fit placed, of the positions kept on the path; else the
// prediction's; else the default.
void ChooseRadiusRatio(SeriesAnalysis& a, const SeriesPrediction* prediction)
{
    std::vector<double> ratios;
    for (const AnalysedPoint& point : a.points) {
        const double k = point.source.radiusRatio;
        if (!point.outlier && std::isfinite(k) && k > 0 && k < 1)
            ratios.push_back(k);
    }
    a.radiusRatioCircles = int(ratios.size());
    if (!ratios.empty()) {
        a.radiusRatio = Mean(ratios);
        a.radiusRatioSigma = ratios.size() > 1 ? StandardError(ratios) : 0;
        a.radiusRatioSource = RadiusRatioSource::Circles;
    } else if (prediction) {
        a.radiusRatio = prediction->RadiusRatio();
        a.radiusRatioSource = RadiusRatioSource::Prediction;
    }
}

// The Sun's semidiameter from the measured rhoS, else the prediction's. The mean of rhoS values
// written to 0.01' is no better than that rounding allows: all of a series' values round alike
// when they are alike, so it does not average out (a uniform error of one step has the
// 1-sigma step / sqrt(12)).
void ChooseScale(SeriesAnalysis& a, const SeriesInput& input, const SeriesPrediction* prediction)
{
    std::vector<double> radii;   // arc seconds
    for (double rhoS : input.sunRadiiArcmin)
        if (std::isfinite(rhoS) && rhoS > 0)
            radii.push_back(rhoS * 60);
    if (!radii.empty()) {
        a.semidiameterArcsec = Mean(radii);
        a.semidiameterSigmaArcsec = std::max(StandardError(radii), input.sunRadiusResolutionArcmin * 60 / std::sqrt(12.0));
        a.scaleSource = ScaleSource::Measured;
    } else if (prediction) {
        a.semidiameterArcsec = prediction->semidiameterArcsec;
        a.scaleSource = ScaleSource::Prediction;
    }
}

void ChooseScaleSigma(SeriesAnalysis& a, const SeriesInput& input)
{
    std::vector<double> shares;
    for (double share : input.sunRadiusRelativeSigmas)
        if (std::isfinite(share) && share >= 0) shares.push_back(share);
    a.scaleSigma = shares.empty() ? 0 : Mean(shares);
}

// The least distance, its time, the direction and the contacts, each with the larger of its
// two 1-sigmas; a contact's also with the uncertainty of the limb it lies on.
void DeriveResults(const Parameters4& p, SeriesAnalysis& a)
{
    const PathFrame frame{a.referenceTime, &a.bend};
    const auto values = DerivedQuantities(p, frame, a.radiusRatio);
    auto sigmas = DerivedSigmas(p, frame, a.covariance, a.radiusRatio);
    if (a.photographCovariance)
        sigmas = sigmas.cwiseMax(DerivedSigmas(p, frame, *a.photographCovariance, a.radiusRatio));
    a.minSeparationRadii = {values[MinDistance], sigmas[MinDistance]};
    a.timeOfMinimum = {a.referenceTime + values[MinTau], sigmas[MinTau]};
    a.pathPositionAngle = {values[PathAngle], sigmas[PathAngle]};
    for (int c = 0; c < 4; ++c)
        if (!std::isnan(values[ContactTau0 + c]))
            a.contacts[c] = Contact{{a.referenceTime + values[ContactTau0 + c],
                                     std::hypot(sigmas[ContactTau0 + c], ContactSigmaOfRadius(p, frame, c, a))},
                                    {values[ContactAngle0 + c], sigmas[ContactAngle0 + c]}};
}

Estimate Scaled(const Estimate& e, double factor, double factorSigma = 0)
{
    return {e.value * factor, std::hypot(e.sigma * factor, e.value * factorSigma)};
}

// The least distance, the residuals and the speed at the least distance in arc seconds, where
// there is an angular scale.
void ScaleToArcseconds(SeriesAnalysis& a)
{
    if (a.scaleSource == ScaleSource::None)
        return;
    const double s = a.semidiameterArcsec;
    a.minSeparationArcsec = Scaled(a.minSeparationRadii, s, a.semidiameterSigmaArcsec);
    a.residualRmsArcsec = a.residualRmsRadii * s;
    // Speed in solar radii per second, its sigma from the velocity's covariance (the bend is fixed).
    const Eigen::Vector2d motion = a.VelocityAt(a.timeOfMinimum.value);
    const double speed = motion.norm();
    const Eigen::Vector4d gradient(0, motion.x() / speed, 0, motion.y() / speed);
    double speedVariance = gradient.dot(a.covariance * gradient);
    if (a.photographCovariance)
        speedVariance = std::max(speedVariance, gradient.dot(*a.photographCovariance * gradient));
    const double speedSigma = std::sqrt(std::max(speedVariance, 0.0));
    a.speedArcsecPerMinute = Scaled({speed, speedSigma}, s * 60, a.semidiameterSigmaArcsec * 60);
}

void CompareWithPrediction(SeriesAnalysis& a, const SeriesPrediction& prediction)
{
    PredictionComparison c;
    c.prediction = prediction;
    for (int i = 0; i < 4; ++i) {
        if (!a.contacts[i] || !prediction.contacts[i])
            continue;
        const Contact& observed = *a.contacts[i];
        c.contactSeconds[i] = Estimate{observed.time.value - *prediction.contacts[i], observed.time.sigma};
        c.contactPositionAngleDegrees[i] =
            Estimate{AngleDifference(observed.positionAngle.value, *prediction.contactPositionAngles[i]),
                     observed.positionAngle.sigma};
    }
    c.timeOfMinimumSeconds = {a.timeOfMinimum.value - prediction.greatestTransit, a.timeOfMinimum.sigma};
    const double s = prediction.semidiameterArcsec;
    c.minSeparationArcsec = {a.minSeparationRadii.value * s - prediction.leastSeparationArcsec, a.minSeparationRadii.sigma * s};
    c.pathPositionAngleDegrees = {AngleDifference(a.pathPositionAngle.value, prediction.PathPositionAngleDegrees()),
                                  a.pathPositionAngle.sigma};
    if (a.scaleSource == ScaleSource::Measured)
        c.semidiameterArcsec = {a.semidiameterArcsec - s, a.semidiameterSigmaArcsec};
    a.comparison = c;
}

} // namespace

// ---------------------------------------------------------------- errors

SeriesError::SeriesError(SeriesErrorKind kind, int line, std::string text, int count, std::string detail)
    : std::runtime_error(""), kind(kind), line(line), text(std::move(text)), count(count), detail(std::move(detail))
{
    static_cast<std::runtime_error&>(*this) = std::runtime_error(SeriesErrorText(*this, {}, 2));
}

std::string SeriesErrorText(const SeriesError& e, const std::string& file, int language)
{
    const bool german = language == 1;
    std::string where = file;
    if (e.line > 0)
        where += (where.empty() ? "" : ", ") + std::string(german ? "Zeile " : "line ") + std::to_string(e.line);
    const std::string prefix = where.empty() ? "" : where + ": ";
    const std::string name = file.empty() ? (german ? "die Datei" : "the file") : file;
    switch (e.kind) {
    case SeriesErrorKind::CannotRead:
        return german ? name + " kann nicht gelesen werden" : "cannot read " + name;
    case SeriesErrorKind::NotASeriesFile:
        return german ? name + " ist weder eine Ergebnisdatei (.txt) noch eine Protokolldatei (.csv) von Tessaro"
                      : name + " is neither a results file (.txt) nor a record file (.csv) of Tessaro";
    case SeriesErrorKind::BadTime:
        return prefix + (german ? "die Zeit " + Quoted(e.text) + " ist nicht hh:mm:ss (Stunden 0 bis 23, Minuten und Sekunden 0 bis 59)"
                                : "the time " + Quoted(e.text) + " is not hh:mm:ss (hours 0 to 23, minutes and seconds 0 to 59)");
    case SeriesErrorKind::BadNumber:
        return prefix + (german ? Quoted(e.text) + " ist keine Zahl" : Quoted(e.text) + " is not a number");
    case SeriesErrorKind::BadFieldCount:
        return prefix + (german ? "die Zeile hat " + std::to_string(e.count) + " Felder, die Kopfzeile " + e.text
                                : "the row has " + std::to_string(e.count) + " fields, the header " + e.text);
    case SeriesErrorKind::MissingColumn:
        return prefix + (german ? "die Spalte " + Quoted(e.text) + " fehlt" : "the column " + Quoted(e.text) + " is missing");
    case SeriesErrorKind::UnclosedQuote:
        return prefix + (german ? "ein Feld in Anführungszeichen endet nicht" : "a quoted field is not closed");
    case SeriesErrorKind::TooFewPositions:
        return prefix + (german ? "nur " + std::to_string(e.count) + " auswertbare Positionen; die Bahn braucht mindestens 3"
                                : "only " + std::to_string(e.count) + " usable positions; the path needs at least 3");
    case SeriesErrorKind::AllAtOneTime:
        return prefix + (german ? "alle Positionen haben dieselbe Zeit; die Bahn braucht verschiedene Zeiten"
                                : "all positions have the same time; the path needs different times");
    case SeriesErrorKind::NoMotion:
        return prefix + (german ? "die Positionen zeigen keine Bewegung" : "the positions show no motion");
    case SeriesErrorKind::NoTransitOnDate: {
        const auto [before, after] = DetailPair(e.detail);
        return german ? "kein Merkurdurchgang am " + e.text + "; der nächste davor am " + before + ", danach am " + after
                      : "no transit of Mercury on " + e.text + "; the nearest are on " + before + " (before) and on " + after
                            + " (after)";
    }
    case SeriesErrorKind::NotOnTheSun: {
        const auto [x, y] = DetailPair(e.text);
        return prefix + (german ? "die Position x' = " + x + ", y' = " + y + " liegt weit abseits der Sonne (über "
                                      + std::to_string(int(FarthestPositionRadii)) + " Sonnenradien von ihrer Mitte)"
                                : "the position x' = " + x + ", y' = " + y + " lies far off the Sun (over "
                                      + std::to_string(int(FarthestPositionRadii)) + " solar radii from its centre)");
    }
    case SeriesErrorKind::OutsideTransit: {
        const auto [first, last] = DetailPair(e.detail);
        return prefix + (german ? "die Zeiten der Reihe liegen außerhalb des Durchgangs vom " + e.text + " (Kontakt I " + first
                                      + " bis IV " + last + " UT)"
                                : "the series' times lie outside the transit of " + e.text + " (contact I " + first + " to IV "
                                      + last + " UT)");
    }
    }
    return prefix;
}

// ---------------------------------------------------------------- times

std::optional<int> ParseClockTime(const std::string& text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    for (size_t i : {0, 1, 3, 4, 6, 7})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const auto two = [&text](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int hours = two(0), minutes = two(3), seconds = two(6);
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return (hours * 60 + minutes) * 60 + seconds;
}

std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A small negative value rounds to "-0.0"; it is written as zero.
    if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1))
        return text + 1;
    return text;
}

std::string SignedText(double value, int decimals)
{
    const std::string text = FixedText(value, decimals);
    return std::isfinite(value) && text[0] != '-' ? "+" + text : text;
}

// Decimals enough for a sigma's two significant digits, at least the given ones and at most
// three more.
static int DecimalsForSigma(double sigma, int decimals)
{
    if (sigma > 0 && std::isfinite(sigma))
        return std::clamp(1 - int(std::floor(std::log10(sigma))), decimals, decimals + 3);
    return decimals;
}

std::string ValueAndSigmaText(double value, double sigma, int decimals, const std::string& unit)
{
    decimals = DecimalsForSigma(sigma, decimals);
    return FixedText(value, decimals) + unit + " \u00B1 " + FixedText(sigma, decimals) + unit;
}

std::string SignedValueAndSigmaText(double value, double sigma, int decimals, const std::string& unit)
{
    decimals = DecimalsForSigma(sigma, decimals);
    return SignedText(value, decimals) + unit + " \u00B1 " + FixedText(sigma, decimals) + unit;
}

std::vector<double> ContinuousTimes(const std::vector<int>& timesOfDay)
{
    std::vector<double> times;
    for (int t : timesOfDay) {
        if (times.empty()) {
            times.push_back(t);
            continue;
        }
        const double previous = times.back();
        times.push_back(previous + TimeDifference(t, previous));
    }
    return times;
}

// ---------------------------------------------------------------- paths

Eigen::Vector2d PathPolynomial::At(double time) const
{
    if (coefficients.empty())
        return Eigen::Vector2d::Zero();
    // Beyond the interval, along the tangent at its nearer end.
    const double end = std::clamp(time, FirstTime(), LastTime());
    const double u = (end - centreTime) / halfSpan;
    Eigen::Vector2d value = Eigen::Vector2d::Zero();
    for (size_t j = coefficients.size(); j-- > 0;)
        value = value * u + coefficients[j];
    return value + Velocity(end) * (time - end);
}

Eigen::Vector2d PathPolynomial::Velocity(double time) const
{
    if (coefficients.size() < 2)
        return Eigen::Vector2d::Zero();
    const double u = (std::clamp(time, FirstTime(), LastTime()) - centreTime) / halfSpan;
    Eigen::Vector2d value = Eigen::Vector2d::Zero();
    for (size_t j = coefficients.size(); j-- > 1;)
        value = value * u + coefficients[j] * double(j);
    return value / halfSpan;
}

Eigen::Vector2d PathPolynomial::Acceleration(double time) const
{
    if (coefficients.size() < 3 || time < FirstTime() || time > LastTime())
        return Eigen::Vector2d::Zero();
    const double u = (time - centreTime) / halfSpan;
    Eigen::Vector2d value = Eigen::Vector2d::Zero();
    for (size_t j = coefficients.size(); j-- > 2;)
        value = value * u + coefficients[j] * double(j * (j - 1));
    return value / (halfSpan * halfSpan);
}

double SeriesPrediction::PathPositionAngleDegrees() const
{
    const Eigen::Vector2d motion = path.Velocity(greatestTransit);
    return PositionAngleDegrees(motion.x(), motion.y());
}

double SeriesPrediction::SpeedArcsecPerMinute() const
{
    return path.Velocity(greatestTransit).norm() * semidiameterArcsec * 60;
}

Eigen::Vector2d SeriesAnalysis::At(double time) const
{
    return position + velocity * (time - referenceTime) + bend.At(time);
}

Eigen::Vector2d SeriesAnalysis::VelocityAt(double time) const
{
    return velocity + bend.Velocity(time);
}

double PositionAngleDegrees(double west, double north)
{
    return Wrapped(std::atan2(-west, north) / RadiansPerDegree);
}

// ---------------------------------------------------------------- the series

SeriesAnalysis AnalyseSeries(const SeriesInput& input, const SeriesOptions& options)
{
    CheckPositions(input);
    SeriesAnalysis a;
    a.mirrored = options.mirrored;
    const std::vector<double> times = SeriesTimes(input);
    a.referenceTime = Mean(times);
    if (options.prediction)
        a.bend = BendOf(options.prediction->path, a.referenceTime);

    std::vector<FitPoint> fitPoints = FitPointsOf(input, times, a);
    const Parameters4 p = FitPath(fitPoints, a);
    EstimateCovariance(fitPoints, input, p, a);
    ListPoints(input, times, fitPoints, p, a);

    ChooseRadiusRatio(a, options.prediction);
    ChooseScale(a, input, options.prediction);
    ChooseScaleSigma(a, input);
    DeriveResults(p, a);
    ScaleToArcseconds(a);
    if (options.prediction)
        CompareWithPrediction(a, *options.prediction);
    return a;
}
