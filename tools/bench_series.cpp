// Accuracy of the series analysis against the truth of generated series.
//
// A series of 20 double exposures along the 2016-05-09 transit's geocentric path as the ephemeris
// gives it, from the second contact to the third, is "measured" by a method that gives the four
// circles of each photograph; the program's own evaluation turns them into x', y' and rhoS, and
// the series analysis into the path, with the transit's prediction as tessaro-series --transit
// 2016-05-09 takes it (its path's bends, and k for a results file). The truth is the generated
// path's, solved on the ephemeris. The first method is a careful hand measurement at reduction 1/2:
// every circle at the best whole displayed pixel (displayed pixel i is centred on full-size
// i*2 + 0.5), every radius the nearest whole displayed pixel. A further method, such as an
// automatic circle fit, becomes another row by adding one entry to Methods().
//
// Printed for each method: the errors of the default series against the goals (and those of the
// straight path the analysis fits without a prediction), and over many series (the telescope
// pointing differently each time) the root mean square error and how the reported 1-sigma
// matches the actual errors: the root mean square of error/sigma (1 when the sigma is right) and
// the share of errors within 1 sigma (68 % when it is).
//
//   bench_series [--series N]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/evaluate.h"
#include "app/picture.h"
#include "fit/limbfit.h"
#include "library/bitmap.h"
#include "library/commandline.h"
#include "series/series.h"
#include "series/seriesprediction.h"
#include "tools/seriessamples.h"

namespace {

constexpr int Photographs = 20;
constexpr int ReductionFactor = 2;
constexpr int DefaultSeries = 200;

// A measuring method: the circles of slots 1 to 4 (Sun 1, Sun 2, Mercury 1, Mercury 2) in
// full-size pixels with their uncertainties, from a photograph of the series.
struct Method {
    std::string name;
    std::function<std::array<PreciseCircle, 5>(const SeriesPhotograph&)> circles;
    // The positions as the record file states them, with their sigmas and the fitted circles'
    // sizes (k from them); otherwise as the results file does (k from the prediction).
    bool recordFile = false;
    int series = 0;   // how many series to measure; 0: as many as asked for on the command line
};

// Displayed pixel i is centred on full-size i * factor + (factor - 1) / 2.
int32_t DisplayedPixel(double fullSize)
{
    return int32_t(std::lround((fullSize - (ReductionFactor - 1) / 2.0) / ReductionFactor));
}

int32_t DisplayedRadius(double fullSize)
{
    return std::max<int32_t>(1, int32_t(std::lround(fullSize / ReductionFactor)));
}

Circle WholePixelCircle(const SamplePoint& centre, double radius)
{
    return {DisplayedPixel(centre.x), DisplayedPixel(centre.y), DisplayedRadius(radius)};
}

std::array<PreciseCircle, 5> WholePixelCircles(const SeriesPhotograph& photograph)
{
    const SampleTruth& t = photograph.truth;
    const auto placed = [](const SamplePoint& centre, double radius) {
        return FullSizeCircle(WholePixelCircle(centre, radius), ReductionFactor);
    };
    return {PreciseCircle{}, placed(t.sunCentres[0], t.sunRadius), placed(t.sunCentres[1], t.sunRadius),
            placed(t.mercuryCentres[0], t.mercuryRadius), placed(t.mercuryCentres[1], t.mercuryRadius)};
}

// Key f as a user presses it: the photograph rendered, saved as JPEG of quality 90 and decoded
// at full size; each Sun circle started where a user puts it roughly at 1/2 (7 and 5 displayed
// pixels off, the radius 6 % too large), each Mercury circle within a few pixels.
std::array<PreciseCircle, 5> FittedCircles(const SeriesPhotograph& photograph)
{
    static QTemporaryDir folder;
    const std::string file = folder.filePath("photograph.jpg").toStdString();
    SampleSpec spec = photograph.sample;
    MakeRealistic(spec);   // the same geometry as a telescope shows it
    WriteSample(spec, file);
    TJpegPicture picture;
    picture.LoadFromFile(file);
    const TBitmap& pixels = picture.Picture();
    const PixelView view{pixels.ScanLine(0), pixels.Width(), pixels.Height(),
                         pixels.ScanLine(1) - pixels.ScanLine(0)};
    const SampleTruth& t = photograph.truth;
    std::array<PreciseCircle, 5> marked{};
    const auto precise = [](const FittedCircle& f) {
        std::array<std::array<Real, 3>, 3> covariance{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) covariance[i][j] = f.Covariance[i][j];
        return CircleFromFit(f.X, f.Y, f.Radius, covariance, ReductionFactor);
    };
    std::array<SunFit, 2> suns;
    for (int k = 0; k < 2; ++k) {
        suns[k] = FitSun(view, t.sunCentres[k].x + 14, t.sunCentres[k].y - 10, t.sunRadius * 1.06);
        if (suns[k].Failure != FitFailure::None)
            throw std::runtime_error(std::string("Sun fit failed: ") + FailureName(suns[k].Failure));
        marked[1 + k] = precise(suns[k].Circle);
    }
    for (int k = 0; k < 2; ++k) {
        const MercuryFit fit = FitMercury(view, t.mercuryCentres[k].x + 4, t.mercuryCentres[k].y - 2,
                                          2 * PredictedRadius(int32_t(t.sunRadius / 2)), suns[k].Circle, &suns[k]);
        if (fit.Failure != FitFailure::None)
            throw std::runtime_error(std::string("Mercury fit failed: ") + FailureName(fit.Failure));
        marked[3 + k] = precise(fit.Circle);
    }
    return marked;
}

const std::vector<Method>& Methods()
{
    static const std::vector<Method> methods{
        {"whole pixels at 1/2", WholePixelCircles},
        {"key f, realistic photographs", FittedCircles, true, 6},
    };
    return methods;
}

int FailedPhotographs = 0;

// The positions as the results file states them, from the method's circles.
SeriesInput Measured(const SeriesSample& sample, const Method& method)
{
    SeriesInput input;
    for (const SeriesPhotograph& p : sample.photographs) {
        std::array<PreciseCircle, 5> marked;
        try {
            marked = method.circles(p);
        } catch (const std::runtime_error& error) {
            ++FailedPhotographs;   // left out, as a user would leave out a photograph that cannot be measured
            std::printf("  photograph at %s: %s\n", ClockTimeText(p.time).c_str(), error.what());
            continue;
        }
        const DoubleEvaluation e = EvaluateDoubleExposure(marked, p.sample.timeDifferenceSeconds,
                                                          Real(p.sample.declinationDegrees) * 3.14159265358979323846L / 180);
        for (int k = 0; k < 2; ++k) {
            SeriesPoint point;
            point.timeOfDay = int(std::lround(p.time)) + k * p.sample.timeDifferenceSeconds;
            point.x = double(e.Mercury[k].XPrime);
            point.y = double(e.Mercury[k].YPrime);
            if (method.recordFile) {
                point.sigmaX = double(e.Mercury[k].XPrimeSigma);
                point.sigmaY = double(e.Mercury[k].YPrimeSigma);
                point.radiusRatio = double(marked[3 + k].Radius / marked[1 + k].Radius);
                input.sunRadiusRelativeSigmas.push_back(double(marked[1 + k].SigmaRadius() / marked[1 + k].Radius));
            }
            point.sunImages = 2;
            point.mercury = k + 1;
            point.photograph = int(&p - sample.photographs.data());
            input.points.push_back(point);
        }
        input.sunRadiiArcmin.push_back(double(e.RhoS));
    }
    return input;
}

SeriesSampleSettings BenchSpec(uint64_t seed)
{
    SeriesSampleSettings settings = DefaultSeriesSettings();
    settings.count = Photographs;
    settings.seed = seed;
    return settings;
}

// The figures compared: error = analysed - true.
enum Figure { MinSeparation, TimeOfMinimum, ContactII, ContactIII, PathAngle, FigureCount };
const char* const FigureNames[FigureCount] = {"least distance", "time of least distance", "contact II", "contact III",
                                              "path position angle"};
const char* const FigureUnits[FigureCount] = {"\"", "s", "s", "s", "deg"};
constexpr double Goals[FigureCount] = {1, 30, 20, 20, 0.1};

struct Errors {
    std::array<double, FigureCount> error{};
    std::array<double, FigureCount> sigma{};
};

double AngleDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d <= -180)
        d += 360;
    else if (d > 180)
        d -= 360;
    return d;
}

Errors Compare(const SeriesAnalysis& a, const SeriesTruth& truth)
{
    Errors e;
    const auto contact = [&](int c, Figure f) {
        if (a.contacts[c] && truth.contacts[c]) {
            e.error[f] = a.contacts[c]->time.value - *truth.contacts[c];
            e.sigma[f] = a.contacts[c]->time.sigma;
        } else {
            e.error[f] = e.sigma[f] = NAN;
        }
    };
    e.error[MinSeparation] = a.minSeparationArcsec.value - truth.minSeparationArcsec;
    e.sigma[MinSeparation] = a.minSeparationArcsec.sigma;
    e.error[TimeOfMinimum] = a.timeOfMinimum.value - truth.timeOfMinimum;
    e.sigma[TimeOfMinimum] = a.timeOfMinimum.sigma;
    contact(1, ContactII);
    contact(2, ContactIII);
    e.error[PathAngle] = AngleDifference(a.pathPositionAngle.value, truth.pathPositionAngleDegrees);
    e.sigma[PathAngle] = a.pathPositionAngle.sigma;
    return e;
}

// The prediction of the series' transit for its times, computed once: every series of the
// benchmark has the same times.
const SeriesPrediction& PredictionOf(const SeriesInput& input)
{
    static const SeriesPrediction prediction = PredictionForSeries(input, DefaultSeriesSettings().transit);
    return prediction;
}

// A results file holds no circles: k comes from the prediction, as tessaro-series --transit does;
// a record file's fitted circles give it. Straight: the prediction without its path's bends, as
// the analysis fits a path without a prediction.
SeriesAnalysis Analyse(const SeriesInput& input, bool straight = false)
{
    SeriesPrediction prediction = PredictionOf(input);
    if (straight)
        prediction.path.coefficients.clear();
    return AnalyseSeries(input, {&prediction, false});
}

void PrintDefaultSeries(const Method& method)
{
    const SeriesSample sample = MakeSeriesSample(BenchSpec(DefaultSeriesSettings().seed));
    const SeriesInput input = Measured(sample, method);
    const SeriesAnalysis a = Analyse(input);
    const Errors e = Compare(a, sample.truth);
    const Errors straight = Compare(Analyse(input, true), sample.truth);
    std::printf("\n%s, default series (%d double exposures, seed %llu):\n", method.name.c_str(), Photographs,
                (unsigned long long)DefaultSeriesSettings().seed);
    std::printf("  %-24s %12s %12s %10s %8s  %s %16s\n", "figure", "error", "1-sigma", "goal", "", "", "straight path");
    for (int f = 0; f < FigureCount; ++f)
        std::printf("  %-24s %+12.3f %12.3f %10.2f %-3s %-6s %+16.3f\n", FigureNames[f], e.error[f], e.sigma[f], Goals[f],
                    FigureUnits[f], std::abs(e.error[f]) <= Goals[f] ? "within" : "OVER", straight.error[f]);
    std::printf("  (k %.5f from the %s, true %.5f; semidiameter %.2f\" measured, true %.2f\")\n", a.radiusRatio,
                method.recordFile ? "circles" : "prediction", sample.truth.radiusRatio, a.semidiameterArcsec,
                sample.truth.semidiameterArcsec);
}

void PrintManySeries(const Method& method, int count)
{
    std::array<double, FigureCount> sum{}, sumSquares{}, sumZ{}, within{};
    std::array<int, FigureCount> counted{};
    std::array<double, FigureCount> worst{};
    QElapsedTimer timer;
    qint64 analysisNs = 0;
    for (int i = 0; i < count; ++i) {
        const SeriesSample sample = MakeSeriesSample(BenchSpec(1000 + uint64_t(i)));
        const SeriesInput input = Measured(sample, method);
        const SeriesPrediction& prediction = PredictionOf(input);
        timer.start();
        const SeriesAnalysis a = AnalyseSeries(input, {&prediction, false});
        analysisNs += timer.nsecsElapsed();
        const Errors e = Compare(a, sample.truth);
        for (int f = 0; f < FigureCount; ++f) {
            if (std::isnan(e.error[f]))
                continue;
            const double z = e.error[f] / e.sigma[f];
            sum[f] += e.error[f];
            sumSquares[f] += e.error[f] * e.error[f];
            sumZ[f] += z * z;
            within[f] += std::abs(z) <= 1 ? 1 : 0;
            worst[f] = std::max(worst[f], std::abs(e.error[f]));
            ++counted[f];
        }
    }
    std::printf("\n%s, %d series with the pointing varied:\n", method.name.c_str(), count);
    std::printf("  %-24s %10s %10s %10s %8s %14s %12s\n", "figure", "mean error", "rms error", "worst", "goal",
                "rms(err/sigma)", "within 1 sig");
    for (int f = 0; f < FigureCount; ++f) {
        const double n = std::max(counted[f], 1);
        std::printf("  %-24s %+10.3f %10.3f %10.3f %8.2f %14.2f %11.0f%%\n", FigureNames[f], sum[f] / n,
                    std::sqrt(sumSquares[f] / n), worst[f], Goals[f], std::sqrt(sumZ[f] / n), 100 * within[f] / n);
    }
    std::printf("  analysis of one series: %.1f us\n", double(analysisNs) / count / 1000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Accuracy of the series analysis on generated series with known truth.");
    const QCommandLineOption seriesOption("series", "Series with the pointing varied (default " + QString::number(DefaultSeries) + ").",
                                          "N");
    parser.addOption(seriesOption);
    if (const std::optional<int> done = ParseCommandLine(parser, QCoreApplication::arguments(),
                                                         {"bench_series", "1.0", "Usage: bench_series [--series N]"}, std::cout,
                                                         std::cerr))
        return *done;
    int count = DefaultSeries;
    try {
        if (parser.isSet(seriesOption)) count = IntegerArgument(parser.value(seriesOption), "--series");
        if (count < 1) throw CommandLineError{"--series wants 1 or more"};
    } catch (const CommandLineError& error) {
        std::cerr << "bench_series: " << error.message << "\n";
        return 1;
    }
    try {
        for (const Method& method : Methods()) {
            PrintDefaultSeries(method);
            PrintManySeries(method, method.series > 0 ? std::min(method.series, count) : count);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_series: %s\n", e.what());
        return 1;
    }
    return 0;
}
