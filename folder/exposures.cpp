#include "folder/exposures.h"

#include <cmath>
#include <numbers>

MarkedCircles CirclesInOrder(const PhotographFinding& finding, int first)
{
    MarkedCircles circles{};
    const bool mercuryFound = finding.mercury.size() == finding.suns.size();
    if (finding.suns.size() == 1) {
        circles[1] = finding.suns[0].circle;
        if (mercuryFound) circles[2] = finding.mercury[0].circle;
        return circles;
    }
    const size_t a = size_t(first), b = size_t(1 - first);
    circles[1] = finding.suns.at(a).circle;
    circles[2] = finding.suns.at(b).circle;
    if (mercuryFound) {
        circles[3] = finding.mercury[a].circle;
        circles[4] = finding.mercury[b].circle;
    }
    return circles;
}

SunSqueezes SqueezesInOrder(const PhotographFinding& finding, int first)
{
    SunSqueezes squeezes{};
    if (finding.suns.size() == 1) {
        squeezes[1] = SqueezeOf(finding.suns[0].fit);
        return squeezes;
    }
    squeezes[1] = SqueezeOf(finding.suns.at(size_t(first)).fit);
    squeezes[2] = SqueezeOf(finding.suns.at(size_t(1 - first)).fit);
    return squeezes;
}

double DriftDirection(const PhotographFinding& finding, int first)
{
    const PreciseCircle& from = finding.suns.at(size_t(first)).circle;
    const PreciseCircle& to = finding.suns.at(size_t(1 - first)).circle;
    return std::atan2(double(from.Y - to.Y), double(to.X - from.X));
}

std::optional<int> FirstByPrediction(const PhotographFinding& finding, const PhotographSetting& setting,
                                     double predictedX, double decisive)
{
    double miss[2] = {};
    for (int first : {0, 1}) {
        const PhotographEvaluation e = EvaluatePhotograph(setting, CirclesInOrder(finding, first), SqueezesInOrder(finding, first));
        miss[first] = std::fabs(double(e.twin->Mercury[0].XPrime) - predictedX);
    }
    if (!(std::fabs(miss[0] - miss[1]) > decisive)) return std::nullopt;   // NaN decides nothing either
    return miss[0] < miss[1] ? 0 : 1;
}

int FirstByDrift(const PhotographFinding& finding, double referenceDriftRadians)
{
    const double turn = 2 * std::numbers::pi;
    const double apart = std::remainder(DriftDirection(finding, 0) - referenceDriftRadians, turn);
    return std::fabs(apart) <= std::numbers::pi / 2 ? 0 : 1;
}
