#include "core/photograph.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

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
    fitted.SharedRadiusVariance = double(circle.SharedRadiusVariance);
    return fitted;
}

PreciseCircle PreciseOf(const FittedCircle& fitted, int32_t reductionFactor)
{
    std::array<std::array<Real, 3>, 3> covariance{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) covariance[i][j] = fitted.Covariance[i][j];
    PreciseCircle circle = CircleFromFit(fitted.X, fitted.Y, fitted.Radius, covariance, reductionFactor);
    circle.SharedRadiusVariance = fitted.SharedRadiusVariance;
    return circle;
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

SunSqueeze SqueezeOf(const std::optional<SunFit>& fit)
{
    SunSqueeze squeeze;
    if (!fit || fit->Failure != FitFailure::None || !fit->Squeeze.Squeezed()) return squeeze;
    squeeze.P = fit->Squeeze.P;
    squeeze.Q = fit->Squeeze.Q;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) squeeze.Covariance[i][j] = fit->Squeeze.Covariance[i][j];
    return squeeze;
}

// ---------------------------------------------------------------- step 3: Mercury

MercuryCircle FitMercuryCircle(const PixelView& picture, const PreciseCircle& start, const PreciseCircle& sun,
                               const SunFit* sunFit, int32_t reductionFactor, const KnownMercuryShare& known,
                               double searchReachRadii)
{
    const MercuryFit fit = FitMercury(picture, double(start.X), double(start.Y), double(start.Radius), FittedOf(sun),
                                      sunFit, known, searchReachRadii);
    MercuryCircle mercury;
    mercury.failure = fit.Failure;
    mercury.darkness = fit.Darkness;
    mercury.likeness = fit.Likeness;
    mercury.besideSpot = fit.BesideSpot;
    mercury.circle = fit.Failure == FitFailure::None ? PreciseOf(fit.Circle, reductionFactor) : start;
    return mercury;
}

KnownMercuryShare MercuryShareOf(std::vector<double> shares)
{
    std::erase_if(shares, [](double share) { return !(share > 0 && share < 0.05); });
    if (shares.empty()) return {};
    std::vector<double> sorted = shares;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> deviations;
    for (double share : shares) deviations.push_back(std::fabs(share - median));
    std::sort(deviations.begin(), deviations.end());
    const double scatter = 1.4826 * deviations[deviations.size() / 2];
    double sum = 0, sumSquares = 0;
    int count = 0;
    for (double share : shares)
        if (std::fabs(share - median) <= 3 * scatter) {
            sum += share;
            sumSquares += share * share;
            ++count;
        }
    const double mean = sum / count;
    const double variance = count > 1 ? std::max(0.0, (sumSquares - count * mean * mean) / (count - 1)) : 0;
    return KnownMercuryShare{mean, std::sqrt(variance / count + MercuryEdgeShare * MercuryEdgeShare * mean * mean)};
}

KnownMercuryShare PredictedMercuryShare(double mercuryRadiusArcsec, double sunSemidiameterArcsec)
{
    if (!(mercuryRadiusArcsec > 0 && sunSemidiameterArcsec > 0)) return {};
    const double share = mercuryRadiusArcsec / sunSemidiameterArcsec;
    return KnownMercuryShare{share, MercuryEdgeShare * share};
}

std::vector<double> FittedMercuryShares(const std::string& recordFileText)
{
    std::vector<double> shares;
    std::vector<std::string> header;
    size_t at = 0;
    while (at < recordFileText.size()) {
        const size_t end = std::min(recordFileText.find('\n', at), recordFileText.size());
        const std::string_view line(recordFileText.data() + at, end - at);
        at = end + 1;
        if (line.rfind(std::string(RecordColumns[0]) + "," + std::string(RecordColumns[1]) + ",", 0) == 0) {
            header = RecordFields(line);
            continue;
        }
        if (header.empty() || line.empty() || line == "\r") continue;
        try {
            const RecordRow row = ParseRecordLine(header, line);
            const RecordCircle& sun = row.mercury == 2 && row.sun2 ? *row.sun2 : row.sun1;
            const RecordCircle& mercury = row.mercury == 2 && row.mercury2 ? *row.mercury2 : row.mercury1;
            if (sun.fitted && mercury.fitted && sun.r > 0) shares.push_back(mercury.r / sun.r);
        } catch (const std::invalid_argument&) {
            // a row this program did not write: not counted
        }
    }
    return shares;
}

// ---------------------------------------------------------------- step 4: the evaluation

namespace {

constexpr Real RadiansPerDegree = std::numbers::pi_v<Real> / 180;

} // namespace

PhotographEvaluation EvaluatePhotograph(const PhotographSetting& setting, const MarkedCircles& circles,
                                        const SunSqueezes& squeezes)
{
    PhotographEvaluation evaluation;
    evaluation.circles = circles;
    evaluation.squeezes = squeezes;
    if (setting.sunImages == 2)
        evaluation.twin =
            EvaluateDoubleExposure(circles, setting.timeDifferenceSeconds, setting.declinationRadians, squeezes);
    else
        evaluation.single = EvaluateSingleImage(circles[1], circles[2], setting.rotationRadians, squeezes[1]);
    return evaluation;
}

// ---------------------------------------------------------------- step 5: the rows

namespace {

RecordSqueeze RecordSqueezeOf(const SunSqueeze& squeeze)
{
    RecordSqueeze record;
    if (!squeeze.Squeezed()) return record;
    record.share = double(squeeze.Share());
    record.shareSigma = double(squeeze.ShareSigma());
    record.directionDegrees = double(squeeze.DirectionDegrees());
    record.directionSigmaDegrees = double(squeeze.DirectionSigmaDegrees());
    return record;
}

} // namespace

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
        for (RecordRow row : DoubleRecordRows(context, setting.timeDifferenceSeconds, m, e)) {
            row.sun1Squeeze = RecordSqueezeOf(evaluation.squeezes[1]);
            row.sun2Squeeze = RecordSqueezeOf(evaluation.squeezes[2]);
            rows.records.push_back(RecordLine(row));
        }
    } else if (evaluation.single) {
        const SingleEvaluation& e = *evaluation.single;
        rows.results.push_back(SingleResultsLine(setting.timeText, e, setting.pictureFolder, setting.pictureName));
        RecordRow row = SingleRecordRow(context, setting.rotationRadians / RadiansPerDegree, m[1], m[2], e);
        row.sun1Squeeze = RecordSqueezeOf(evaluation.squeezes[1]);
        rows.records.push_back(RecordLine(row));
    }
    return rows;
}
