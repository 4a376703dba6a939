#include "folder/transitpath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "folder/exposures.h"
#include "predict/offset.h"
#include "predict/timescales.h"
#include "predict/transit.h"

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double PathStepDays = 5.0 / 1440;   // Mercury moves 0.02 solar radii in five minutes
constexpr double TurnStepDegrees = 0.05;

std::array<double, 2> Radii(const predict::MercuryOffset& offset)
{
    return {offset.westArcsec / offset.sunSemidiameterArcsec, offset.northArcsec / offset.sunSemidiameterArcsec};
}

TransitPath PathOf(const predict::TransitPrediction& transit)
{
    const double first = transit.contacts[predict::ContactI]->jdUt;
    const double last = transit.contacts[predict::ContactIV]->jdUt;
    TransitPath path;
    const int steps = std::max(1, int(std::ceil((last - first) / PathStepDays)));
    for (int i = 0; i <= steps; ++i)
        path.points.push_back(Radii(predict::MercuryOffsetFromSun(first + (last - first) * i / steps)));
    return path;
}

double DistanceToSegment(const std::array<double, 2>& p, const std::array<double, 2>& a, const std::array<double, 2>& b)
{
    const double ux = b[0] - a[0], uy = b[1] - a[1];
    const double length2 = ux * ux + uy * uy;
    const double t = length2 > 0 ? std::clamp(((p[0] - a[0]) * ux + (p[1] - a[1]) * uy) / length2, 0.0, 1.0) : 0;
    return std::hypot(p[0] - a[0] - t * ux, p[1] - a[1] - t * uy);
}

// On the line or its mirror image, within the place allowance.
bool OnPath(const TransitPath& path, double x, double y)
{
    for (const double north : {y, -y})
        for (size_t i = 0; i + 1 < path.points.size(); ++i)
            if (DistanceToSegment({x, north}, path.points[i], path.points[i + 1]) <= PathPlaceAllowance) return true;
    return false;
}

std::string OffPathReason(double turnDegrees)
{
    if (turnDegrees >= 180)
        return "what passed for Mercury lies nearer the Sun's centre than the transit's path comes: a sunspot, "
               "and Mercury itself not found";
    char text[256];
    std::snprintf(text, sizeof text,
                  "what passed for Mercury lies %.1f\u00b0 about the Sun's centre off the transit's path: a sunspot, "
                  "or the direction of west (--rotation) is at least that far off",
                  turnDegrees);
    return text;
}

} // namespace

std::optional<TransitPath> TransitPathAround(const CalendarTime& ut)
{
    for (const double days : {0, -1, 1}) {
        const CalendarTime day = CalendarTime::FromSecondsSinceEpoch(ut.SecondsSinceEpoch() + days * 86400);
        const predict::TransitSearch search = predict::FindTransitOnDate({day.year, day.month, day.day}, {});
        if (search.transit && search.transit->contacts[predict::ContactI] && search.transit->contacts[predict::ContactIV])
            return PathOf(*search.transit);
    }
    return std::nullopt;
}

double TurnOffPathDegrees(const TransitPath& path, double x, double y)
{
    const double rho = std::hypot(x, y), theta = std::atan2(y, x);
    for (double turn = 0; turn <= 180; turn += TurnStepDegrees)
        for (const double sign : {1, -1}) {
            const double angle = theta + sign * turn * RadiansPerDegree;
            if (OnPath(path, rho * std::cos(angle), rho * std::sin(angle))) return turn;
        }
    return 180;
}

void KeepOnTransitPath(PhotographFinding& finding, const PhotographSetting& setting, const TransitPath& path)
{
    if (finding.suns.size() != 1 || finding.mercury.size() != 1) return;
    double firstTurn = 0;
    std::vector<MercuryCircle> spots{finding.mercury.front()};
    spots.insert(spots.end(), finding.otherSpots.begin(), finding.otherSpots.end());
    for (size_t i = 0; i < spots.size(); ++i) {
        PhotographFinding trial = finding;
        trial.mercury = {spots[i]};
        const PhotographEvaluation e = EvaluatePhotograph(setting, CirclesInOrder(trial, 0), SqueezesInOrder(trial, 0));
        if (!e.single) return;
        const double turn = TurnOffPathDegrees(path, double(e.single->XPrime), double(e.single->YPrime));
        if (turn <= PathTurnAllowanceDegrees) {
            finding.mercury = {spots[i]};
            spots.erase(spots.begin() + std::ptrdiff_t(i));
            finding.otherSpots = spots;
            return;
        }
        if (i == 0) firstTurn = turn;
    }
    finding.mercury.clear();
    finding.failure = OffPathReason(firstTurn);
}
