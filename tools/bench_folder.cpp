// Speed and accuracy of measuring a whole folder without a key (folder/run.h), on generated
// 24-megapixel double exposures with known truth:
//
//  1. The series: 20 realistic double exposures (6000 x 4000 pixels, Suns of radius 1300
//     pixels, the Sun's limb darkening, spots, sky gradient, scattered light, 1 % noise, JPEG
//     quality 90) along the 2016 transit's path from ten minutes after the second contact to
//     ten minutes before the third, each with its EXIF time (the camera's clock two hours
//     ahead of UT, as it states). They are written once into the bench folder and kept.
//  2. One photograph alone: the full-size decode and the fits of the folder measurement (the
//     Suns found and fitted, Mercury searched on the whole disc and on the other Sun), on one
//     thread, for every photograph; the mean.
//  3. The folder measured as tessaro-measure measures it, a thread per core, with and without
//     its review pictures: wall time per photograph against the mean of 2. The goal, 0.6 of
//     it, is met only with both cores busy.
//  4. Accuracy: every photograph measured, rho', x', y' of both Mercuries against the truth
//     (within 0.001 solar radii) and rhoS (within 0.02'); the Sun's declination taken as the
//     pictures were made with.
//
// Run: ./tessaro.sh bench (with the others), or build/tools/bench_folder [--photographs N]
// [--folder PATH]. The exit code is 1 when a goal is missed.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "core/picturefile.h"
#include "folder/finding.h"
#include "folder/run.h"
#include "library/bitmap.h"
#include "library/commandline.h"
#include "library/offscreen.h"
#include "tools/exif.h"
#include "tools/seriessamples.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultPhotographs = 20;
constexpr double WallGoalShare = 0.6;
constexpr double PositionGoal = 0.001;   // solar radii
constexpr double RhoSGoal = 0.02;        // arc minutes
constexpr int CameraAheadMinutes = 120;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

SeriesSampleSettings BenchSeries(int photographs)
{
    SeriesSampleSettings settings = DefaultSeriesSettings();
    settings.firstTime += 600;
    settings.lastTime -= 600;
    settings.count = photographs;
    settings.picture = RealisticSampleSpec();
    settings.picture.width = 6000;
    settings.picture.height = 4000;
    settings.picture.sunRadius = 1300;
    settings.pointingJitterPixels = 60;
    return settings;
}

std::string CameraClock(double utSecondsOfDay)
{
    const long long s = std::llround(std::floor(utSecondsOfDay)) + CameraAheadMinutes * 60;
    char text[64];
    std::snprintf(text, sizeof text, "2016:05:%02lld %02lld:%02lld:%02lld", 9 + s / 86400, s % 86400 / 3600,
                  s % 3600 / 60, s % 60);
    return text;
}

// What the photographs in the folder were made to show: the path's truth and every photograph's.
std::string TruthStamp(const SeriesSample& sample)
{
    std::string stamp = SeriesTruthText(sample.truth);
    for (const SeriesPhotograph& photograph : sample.photographs) stamp += TruthText(photograph.truth);
    return stamp;
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The series' photographs in the folder, written when missing or when what they should show
// has changed since they were written (the generator or the ephemeris changed).
SeriesSample PrepareSeries(const std::string& folder, int photographs)
{
    const SeriesSample sample = MakeSeriesSample(BenchSeries(photographs));
    const std::string stampPath = folder + "/bench.truth.txt";
    const std::string stamp = TruthStamp(sample);
    if (std::filesystem::exists(stampPath) && FileText(stampPath) == stamp) return sample;
    std::filesystem::remove_all(folder);
    std::printf("Writing %d photographs of 6000 x 4000 pixels into %s (once; about 10 s each) ...\n", photographs,
                folder.c_str());
    std::fflush(stdout);
    const std::vector<std::string> paths = WriteSeriesSample(sample, folder);
    for (size_t i = 0; i < paths.size(); ++i) {
        char offset[8];
        std::snprintf(offset, sizeof offset, "+%02d:%02d", CameraAheadMinutes / 60, CameraAheadMinutes % 60);
        AddExifToJpegFile(paths[i], {CameraClock(sample.photographs[i].time), "00", offset});
    }
    std::ofstream(stampPath, std::ios::binary) << stamp;
    return sample;
}

void RemoveResults(const std::string& folder)
{
    for (const char* name : {"mercury.txt", "mercuryPixel.txt", "mercury.csv"}) std::filesystem::remove(folder + "/" + name);
    std::filesystem::remove_all(folder + "/review");
}

// One photograph alone, on this thread: its decode and its fits, seconds.
double AloneSeconds(const std::string& path, double leastMove)
{
    const Clock::time_point start = Clock::now();
    const std::unique_ptr<TBitmap> picture = ReadFullSizePicture(path);
    const PhotographFinding finding = FindInPhotograph(ViewOfPhotograph(*picture, path), leastMove);
    if (!finding.failure.empty()) std::printf("  %s: %s\n", path.c_str(), finding.failure.c_str());
    return Seconds(start);
}

struct Run {
    double secondsPerPhotograph = 0;
    FolderOutcome outcome;
};

Run MeasureAll(const std::string& folder, double declination, bool review)
{
    RemoveResults(folder);
    FolderSettings settings;
    settings.folder = folder;
    settings.intervalSeconds = 150;
    settings.declinationDegrees = declination;
    settings.review = review;
    FolderProgress quiet;
    const std::atomic<bool> stop{false};
    const Clock::time_point start = Clock::now();
    Run run;
    run.outcome = MeasureFolder(settings, quiet, stop);
    run.secondsPerPhotograph = Seconds(start) / double(std::max<size_t>(1, run.outcome.photographs.size()));
    return run;
}

struct Accuracy {
    int measured = 0;
    double position = 0;   // largest error of rho', x', y', solar radii
    double rhoS = 0;       // largest error, arc minutes
};

Accuracy Compare(const FolderOutcome& outcome, const SeriesSample& sample)
{
    Accuracy accuracy;
    for (size_t i = 0; i < outcome.photographs.size() && i < sample.photographs.size(); ++i) {
        const PhotographOutcome& p = outcome.photographs[i];
        if (p.status != PhotographStatus::Measured || !p.evaluation.twin) continue;
        ++accuracy.measured;
        const SampleTruth& t = sample.photographs[i].truth;
        const DoubleEvaluation& e = *p.evaluation.twin;
        const double errors[] = {double(e.Mercury[0].RhoPrime) - t.rho, double(e.Mercury[0].XPrime) - t.xPrime,
                                 double(e.Mercury[0].YPrime) - t.yPrime, double(e.Mercury[1].RhoPrime) - t.rho2,
                                 double(e.Mercury[1].XPrime) - t.xPrime2, double(e.Mercury[1].YPrime) - t.yPrime2};
        for (double error : errors) accuracy.position = std::max(accuracy.position, std::fabs(error));
        accuracy.rhoS = std::max(accuracy.rhoS, std::fabs(double(e.RhoS) - t.sunAngularRadiusArcmin));
    }
    return accuracy;
}

} // namespace

int main(int argc, char** argv)
{
    const auto application = OffscreenApplication(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Speed and accuracy of measuring a folder of 24-megapixel double exposures.");
    const QCommandLineOption photographsOption("photographs", "Photographs in the series (default 20).", "N");
    const QCommandLineOption folderOption("folder", "Where the photographs are kept (default bench-folder here).", "PATH");
    parser.addOptions({photographsOption, folderOption});
    if (const std::optional<int> done = ParseCommandLine(parser, QCoreApplication::arguments(), {"bench_folder", "1.0", "Usage: bench_folder [--photographs N] [--folder PATH]"}, std::cout, std::cerr))
        return *done;
    int photographs = DefaultPhotographs;
    try {
        if (parser.isSet(photographsOption)) photographs = IntegerArgument(parser.value(photographsOption), "--photographs");
        if (photographs < 4 || photographs > 99) throw CommandLineError{"--photographs wants 4 to 99"};
    } catch (const CommandLineError& error) {
        std::cerr << "bench_folder: " << error.message << "\n";
        return 1;
    }
    const std::string folder = std::filesystem::absolute(parser.isSet(folderOption) ? parser.value(folderOption).toStdString()
                                                                                     : "bench-folder").string();
    try {
        const SeriesSample sample = PrepareSeries(folder, photographs);
        const double declination = sample.photographs.front().truth.declinationDegrees;

        // 2. One photograph alone.
        double alone = 0;
        const double leastMove = 0.4 * MercuryMoveRadii(150);
        for (int i = 1; i <= photographs; ++i)
            alone += AloneSeconds(folder + "/series" + (i < 10 ? "0" : "") + std::to_string(i) + ".jpg", leastMove);
        alone /= photographs;

        // 3. The folder.
        const Run withReview = MeasureAll(folder, declination, true);
        const Run withoutReview = MeasureAll(folder, declination, false);

        // 4. Accuracy.
        const Accuracy accuracy = Compare(withReview.outcome, sample);
        const double share = withReview.secondsPerPhotograph / alone;
        const double shareWithout = withoutReview.secondsPerPhotograph / alone;
        const bool allMeasured = accuracy.measured == photographs
                                 && withoutReview.outcome.Count(PhotographStatus::Measured) == photographs;
        std::printf("\n| Figure | Measured | Goal |\n|---|---|---|\n");
        std::printf("| One photograph alone: full-size decode + fits, one thread | %.0f ms | |\n", alone * 1000);
        std::printf("| tessaro-measure, wall time per photograph, review pictures on | %.0f ms (%.2f of alone) | <= %.1f %s|\n",
                    withReview.secondsPerPhotograph * 1000, share, WallGoalShare, share <= WallGoalShare ? "" : "(over) ");
        std::printf("| The same without review pictures | %.0f ms (%.2f of alone) | <= %.1f %s|\n",
                    withoutReview.secondsPerPhotograph * 1000, shareWithout, WallGoalShare,
                    shareWithout <= WallGoalShare ? "" : "(over) ");
        std::printf("| Photographs measured | %d of %d | all %s|\n", accuracy.measured, photographs, allMeasured ? "" : "(missed) ");
        std::printf("| rho', x', y' of both Mercuries: largest error | %.5f | <= %.3f %s|\n", accuracy.position, PositionGoal,
                    accuracy.position <= PositionGoal ? "" : "(over) ");
        std::printf("| rhoS: largest error | %.4f' | <= %.2f' %s|\n", accuracy.rhoS, RhoSGoal,
                    accuracy.rhoS <= RhoSGoal ? "" : "(over) ");
        const bool met = share <= WallGoalShare && allMeasured && accuracy.position <= PositionGoal && accuracy.rhoS <= RhoSGoal;
        RemoveResults(folder);
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "bench_folder: " << error.what() << "\n";
        return 1;
    }
}
