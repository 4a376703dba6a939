#include "core/photograph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/records.h"
#include "core/resultlines.h"
#include "fit/limbfit_detect.h"

FittedCircle FittedOf(const PreciseCircle& circle)
{
    FittedCircle fitted;
    fitted.X = double(circle.X);
    fitted.Y = double(circle.Y);
    fitted.Radius = double(circle.Radius);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) fitted.Covariance[i][j] = double(circle.Covariance[i][j]);
    return fitted;
}

PreciseCircle PreciseOf(const FittedCircle& fitted, int32_t reductionFactor)
{
    std::array<std::array<Real, 3>, 3> covariance{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) covariance[i][j] = fitted.Covariance[i][j];
    return CircleFromFit(fitted.X, fitted.Y, fitted.Radius, covariance, reductionFactor);
}

// ---------------------------------------------------------------- step 2: the Suns

namespace {

double Distance(double x, double y, Real toX, Real toY) { return std::hypot(x - double(toX), y - double(toY)); }

// Sun 2 of a double exposure is often first proposed where Sun 1 was found: the fit then
// starts from the bright disc nearest to the proposal other than Sun 1, so that it finds the
// other Sun. The start stays when the proposal lies nearer another disc anyway, or when the
// picture holds no other disc.
PreciseCircle StartOfSun2(const PixelView& picture, const PreciseCircle& start, const PreciseCircle& sun1)
{
    const limbfit::DiscSurvey survey = limbfit::SurveyDiscs(picture);
    if (!survey.ok) return start;
    const double sameSun = 0.25 * std::max(1.0, double(sun1.Radius));   // pixels
    const limbfit::DiscCandidate* nearest = nullptr;
    const limbfit::DiscCandidate* nearestOther = nullptr;
    const auto fromStart = [&](const limbfit::DiscCandidate* disc) { return Distance(disc->x, disc->y, start.X, start.Y); };
    for (const limbfit::DiscCandidate& disc : survey.discs) {
        if (!nearest || fromStart(&disc) < fromStart(nearest)) nearest = &disc;
        const bool isSun1 = Distance(disc.x, disc.y, sun1.X, sun1.Y) < sameSun;
        if (!isSun1 && (!nearestOther || fromStart(&disc) < fromStart(nearestOther))) nearestOther = &disc;
    }
    const bool wouldFindSun1 = nearest && Distance(nearest->x, nearest->y, sun1.X, sun1.Y) < sameSun;
    if (!wouldFindSun1 || !nearestOther) return start;
    PreciseCircle other = start;
    other.X = nearestOther->x;
    other.Y = nearestOther->y;
    other.Radius = nearestOther->radius;
    return other;
}

} // namespace

SunCircle FitSunCircle(const PixelView& picture, const PreciseCircle& start, int32_t reductionFactor,
                       const PreciseCircle* sun1)
{
    const PreciseCircle from = sun1 ? StartOfSun2(picture, start, *sun1) : start;
    SunCircle sun;
    sun.fit = FitSun(picture, double(from.X), double(from.Y), double(from.Radius));
    sun.circle = sun.fit.Failure == FitFailure::None ? PreciseOf(sun.fit.Circle, reductionFactor) : start;
    return sun;
}

// ---------------------------------------------------------------- step 3: Mercury

MercuryCircle FitMercuryCircle(const PixelView& picture, const PreciseCircle& start, const PreciseCircle& sun,
                               const SunFit* sunFit, int32_t reductionFactor, double searchReachRadii)
{
    const MercuryFit fit = FitMercury(picture, double(start.X), double(start.Y), double(start.Radius), FittedOf(sun),
                                      sunFit, searchReachRadii);
    MercuryCircle mercury;
    mercury.failure = fit.Failure;
    mercury.darkness = fit.Darkness;
    mercury.circle = fit.Failure == FitFailure::None ? PreciseOf(fit.Circle, reductionFactor) : start;
    return mercury;
}

// ---------------------------------------------------------------- step 4: the evaluation

namespace {

constexpr Real RadiansPerDegree = std::numbers::pi_v<Real> / 180;

} // namespace

PhotographEvaluation EvaluatePhotograph(const PhotographSetting& setting, const MarkedCircles& circles)
{
    PhotographEvaluation evaluation;
    evaluation.circles = circles;
    if (setting.sunImages == 2)
        evaluation.twin = EvaluateDoubleExposure(circles, setting.timeDifferenceSeconds, setting.declinationRadians);
    else
        evaluation.single = EvaluateSingleImage(circles[1], circles[2], setting.rotationRadians);
    return evaluation;
}

// ---------------------------------------------------------------- step 5: the rows

PhotographRows PhotographRowsOf(const PhotographSetting& setting, const PhotographEvaluation& evaluation)
{
    const MarkedCircles& m = evaluation.circles;
    const RecordContext context{setting.timeText, setting.pictureFolder + setting.pictureName, setting.reductionFactor,
                                setting.declinationRadians / RadiansPerDegree};
    PhotographRows rows;
    if (evaluation.twin) {
        const DoubleEvaluation& e = *evaluation.twin;
        for (const std::string& line : DoubleResultsLines(setting.timeText, setting.timeDifferenceSeconds, e,
                                                          setting.pictureFolder, setting.pictureName))
            rows.results.push_back(line);
        rows.pixels = PixelRecordLine(setting.timeText, setting.timeDifferenceText, m, e.Psi);
        for (const RecordRow& row : DoubleRecordRows(context, setting.timeDifferenceSeconds, m, e))
            rows.records.push_back(RecordLine(row));
    } else if (evaluation.single) {
        const SingleEvaluation& e = *evaluation.single;
        rows.results.push_back(SingleResultsLine(setting.timeText, e, setting.pictureFolder, setting.pictureName));
        rows.records.push_back(RecordLine(SingleRecordRow(context, setting.rotationRadians / RadiansPerDegree, m[1], m[2], e)));
    }
    return rows;
}
