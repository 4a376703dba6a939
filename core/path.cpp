#include "core/path.h"

#include <algorithm>
#include <cmath>
#include <set>

std::array<double, 2> StraightPath::At(double timeSeconds) const
{
    const double tau = timeSeconds - referenceTimeSeconds;
    return {position[0] + velocity[0] * tau, position[1] + velocity[1] * tau};
}

std::optional<StraightPath> FitStraightPath(const std::vector<TimedPosition>& positions)
{
    if (positions.size() < 2) return std::nullopt;
    StraightPath path;
    double sumT = 0;
    for (const TimedPosition& p : positions) sumT += p.timeSeconds;
    path.referenceTimeSeconds = sumT / double(positions.size());
    // x and y apart: each a line in the time from the mean time, where slope and offset do not
    // depend on each other.
    double sumTau2 = 0, sumX = 0, sumY = 0, sumTauX = 0, sumTauY = 0;
    for (const TimedPosition& p : positions) {
        const double tau = p.timeSeconds - path.referenceTimeSeconds;
        sumTau2 += tau * tau;
        sumX += p.x;
        sumY += p.y;
        sumTauX += tau * p.x;
        sumTauY += tau * p.y;
    }
    if (!(sumTau2 > 0)) return std::nullopt;
    const double n = double(positions.size());
    path.position = {sumX / n, sumY / n};
    path.velocity = {sumTauX / sumTau2, sumTauY / sumTau2};
    double sumSquares = 0;
    for (const TimedPosition& p : positions) {
        const std::array<double, 2> at = path.At(p.timeSeconds);
        sumSquares += (p.x - at[0]) * (p.x - at[0]) + (p.y - at[1]) * (p.y - at[1]);
    }
    path.positions = int(positions.size());
    path.rmsResidual = std::sqrt(sumSquares / n);
    return path;
}

namespace {

// The largest distance of a photograph's positions from a path.
double DistanceFrom(const StraightPath& path, const std::vector<TimedPosition>& positions, int photograph)
{
    double largest = 0;
    for (const TimedPosition& p : positions)
        if (p.photograph == photograph) {
            const std::array<double, 2> at = path.At(p.timeSeconds);
            largest = std::max(largest, std::hypot(p.x - at[0], p.y - at[1]));
        }
    return largest;
}

std::vector<TimedPosition> OfPhotographs(const std::vector<TimedPosition>& positions, const std::set<int>& photographs)
{
    std::vector<TimedPosition> kept;
    for (const TimedPosition& p : positions)
        if (photographs.count(p.photograph)) kept.push_back(p);
    return kept;
}

// The photographs within reach of a path.
std::set<int> Supporters(const StraightPath& path, const std::vector<TimedPosition>& positions,
                         const std::set<int>& photographs, double reach)
{
    std::set<int> near;
    for (int photograph : photographs)
        if (DistanceFrom(path, positions, photograph) <= reach) near.insert(photograph);
    return near;
}

} // namespace

std::vector<int> PhotographsOffPath(const std::vector<TimedPosition>& positions, double leastDistance, double scatters)
{
    std::set<int> photographs;
    for (const TimedPosition& p : positions) photographs.insert(p.photograph);
    if (photographs.size() < 4) return {};
    // The path most photographs agree with: through the positions of every two photographs in
    // turn, the one that the most lie near (so that even many stray ones cannot pull it aside).
    std::set<int> best;
    const std::vector<int> all(photographs.begin(), photographs.end());
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b) {
            const std::optional<StraightPath> through = FitStraightPath(OfPhotographs(positions, {all[a], all[b]}));
            if (!through) continue;
            const std::set<int> near = Supporters(*through, positions, photographs, leastDistance);
            if (near.size() > best.size()) best = near;
        }
    if (best.size() < 3) return {};
    // Its least-squares path, and the photographs off it, each judged by the path of the others
    // that agree.
    std::vector<int> off;
    for (int photograph : all) {
        std::set<int> others = best;
        others.erase(photograph);
        const std::optional<StraightPath> path = FitStraightPath(OfPhotographs(positions, others));
        if (!path) continue;
        if (DistanceFrom(*path, positions, photograph) > std::max(leastDistance, scatters * path->rmsResidual))
            off.push_back(photograph);
    }
    return off;
}

std::array<double, 2> PicturePointOf(const PreciseCircle& sun, double psiRadians, double x, double y)
{
    const double r = double(sun.Radius);
    const double upX = r * (x * std::cos(psiRadians) - y * std::sin(psiRadians));
    const double upY = r * (x * std::sin(psiRadians) + y * std::cos(psiRadians));
    return {double(sun.X) + upX, double(sun.Y) - upY};
}
