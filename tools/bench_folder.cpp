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
//  5. Photographs of every kind (RandomPhotograph: single and double, small and large, sharp
//     and blurred, noisy, JPEG quality 60 to 100, dim and overexposed, three limb darkening
//     laws, grey, cut, Mercury anywhere inside the limb), each looked at as the folder looks at
//     it, Mercury's size known as from the date: how many show Mercury where it is, how many
//     are refused and why, and how many take something else for it (the goal: none); the
//     honesty of Mercury's centre and of the Suns' radius where found. With --bright, the same
//     photographs with the disc's light 1.8 to 4 times what the levels hold instead of 0.4 to
//     1.8: how far harder clipping reaches.
//
// Run: ./tessaro.sh bench (with the others), or build/tools/bench_folder [--photographs N]
// [--folder PATH] [--random N] [--bright]. The exit code is 1 when a goal is missed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "core/picturefile.h"
#include "folder/finding.h"
#include "folder/run.h"
#include "folder/transitpath.h"
#include "library/bitmap.h"
#include "library/commandline.h"
#include "library/offscreen.h"
#include "tools/exif.h"
#include "tools/samples.h"
#include "tools/seriessamples.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultPhotographs = 20;
constexpr double WallGoalShare = 0.6;
constexpr double PositionGoal = 0.001;   // solar radii
constexpr double RhoSGoal = 0.02;        // arc minutes
constexpr int CameraAheadMinutes = 120;
constexpr double RadiansPerDegree = 0.017453292519943295;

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

// ---- 5. photographs of every kind, looked at without a start ------------------------------------

constexpr int DefaultRandomPhotographs = 400;

// The disc's light over what the levels hold: from, to.
struct LightRange {
    double from = 0.4;
    double to = 1.8;
};
constexpr LightRange BrightLight{1.8, 4};
// A Mercury found farther than this from the true one, and this many times its 1-sigma, is
// something else taken for it.
constexpr double WrongPixels = 1;
constexpr double WrongSigmas = 10;

// A number from 0 to 1, the same on every machine (the standard fixes mt19937_64's numbers, not
// those of its distributions).
double UnitNumber(std::mt19937_64& random) { return double(random() >> 11) * 0x1.0p-53; }

// The transits a single image of the random set shows, and how far the west direction given
// for it may be off (degrees).
constexpr predict::CalendarDate RandomTransits[] = {{2016, 5, 9}, {2019, 11, 11}, {2032, 11, 13}, {2039, 11, 7},
                                                    {2049, 5, 7}};
constexpr double GivenRotationError = 2;

struct RandomCase {
    SampleSpec spec;
    // A single image's: the UT of its transit and the west direction given for it.
    std::optional<CalendarTime> ut;
    double givenRotationDegrees = 0;
};

// Mercury where one of the transits puts it as seen from a place anywhere on the Earth
// (latitude within 60 degrees), at a time between the inner contacts and from 0.05 to 0.95
// solar radii from the centre, on a double exposure's second Sun where it stands the interval
// later; the picture mirrored on 1 in 4. A single image is turned at random and its west
// direction given up to GivenRotationError off. Its own random numbers, so that the rest of the
// photograph stays as it was.
void PutOnTransit(int i, RandomCase& c)
{
    std::mt19937_64 random(uint64_t(5000 + i));
    auto uniform = [&](double from, double to) { return from + (to - from) * UnitNumber(random); };
    const predict::CalendarDate date = RandomTransits[random() % std::size(RandomTransits)];
    const predict::Site site{std::asin(uniform(-0.866, 0.866)) / RadiansPerDegree, uniform(-180, 180), 0};
    SeriesSampleSettings settings = SeriesSettingsFor(date, site);
    settings.mirrored = UnitNumber(random) < 0.25;
    const bool twice = c.spec.exposure == SampleExposure::Double;
    const double interval = twice ? c.spec.timeDifferenceSeconds : 0;
    double time = 0;
    std::array<double, 2> at{};
    do {
        time = std::round(uniform(settings.firstTime, settings.lastTime - interval));
        at = SeriesPositionAt(settings, time);
    } while (std::hypot(at[0], at[1]) < 0.05 || std::hypot(at[0], at[1]) > 0.95);
    c.spec.rho = std::hypot(at[0], at[1]);
    c.spec.thetaDegrees = std::atan2(at[1], at[0]) / RadiansPerDegree;
    if (twice) {
        // The drift along +x: west.
        const std::array<double, 2> later = SeriesPositionAt(settings, time + interval);
        c.spec.rho2 = std::hypot(later[0], later[1]);
        c.spec.theta2Degrees = std::atan2(later[1], later[0]) / RadiansPerDegree;
        return;
    }
    c.spec.psiDegrees = uniform(0, 360);
    c.ut = CalendarTime{date.year, date.month, date.day, time};
    c.givenRotationDegrees = c.spec.psiDegrees + uniform(-GivenRotationError, GivenRotationError);
}

// Photograph i of the random set: single image or double exposure (150 s apart, the drift along
// +x), Sun radius 150 to 1000 pixels, blur 0.6 to 2.5 pixels, noise 0.5 to 4 levels, JPEG
// quality 60 to 100, the disc's light in the range given (0.4 to 1.8 times what the levels
// hold), the Sun's limb darkening on 6 of 10, the linear law (u 0.3 to 0.8) on 1 in 4 and mu^a
// (a 0.4 to 0.7) on the rest, grey on 1 in 5, cut by the picture's left edge on 1 in 4;
// Mercury on a transit's path (PutOnTransit); two sunspots on each Sun. Not thread-safe:
// the transits' skies are kept for the run.
RandomCase RandomPhotograph(int i, LightRange light)
{
    std::mt19937_64 random(uint64_t(1000 + i));
    auto uniform = [&](double from, double to) { return from + (to - from) * UnitNumber(random); };
    SampleSpec s = RealisticSampleSpec();
    s.seed = uint64_t(1000 + i);
    s.exposure = UnitNumber(random) < 0.5 ? SampleExposure::Double : SampleExposure::Single;
    s.sunRadius = uniform(150, 1000);
    const double drift = 2.258 * s.sunRadius;   // 150 s of the Sun's drift at 15.84'
    s.width = int((s.exposure == SampleExposure::Double ? 2 * s.sunRadius + drift : 2 * s.sunRadius) + uniform(60, 300));
    s.height = int(2 * s.sunRadius + uniform(60, 300));
    (void)uniform(0.05, 0.95), (void)uniform(0, 360);   // where Mercury once stood: the rest stays as it was
    s.seeingPixels = uniform(0.6, 2.5);
    s.noise = uniform(0.5, 4);
    s.quality = int(uniform(60, 101));
    s.discLevel = uniform(light.from, light.to);
    const double law = UnitNumber(random);
    if (law < 0.25) {
        s.limbLaw = SampleLimbLaw::Linear;
        s.limbDarkening = uniform(0.3, 0.8);
    } else if (law < 0.4) {
        s.limbLaw = SampleLimbLaw::Power;
        s.limbDarkening = uniform(0.4, 0.7);
    }
    if (UnitNumber(random) < 0.2) s.colour = SampleColour::Grey;
    if (UnitNumber(random) < 0.25) s.sunX = 0.8 * s.sunRadius;
    RandomCase c{s, std::nullopt, 0};
    PutOnTransit(i, c);
    return c;
}

struct RandomLook {
    bool found = false;
    bool overexposed = false;   // not found, the light clipped
    bool offPath = false;       // a single image refused: what passed for Mercury lies off the path
    bool mercuryOffPath = false;   // ... and that was Mercury
    bool mercuryOutside = false;   // a Mercury's centre outside the picture (a Sun cut by its edge)
    bool oneSunOfTwo = false;   // a double exposure of which one Sun alone was measured
    int wrong = 0;              // Mercuries found that are not Mercury
    std::vector<double> sigmas; // Mercury's centre errors in units of their 1-sigma, where right
    std::vector<double> sunRadii;   // the Suns' radius errors in units of their 1-sigma
};

// Whether a Mercury found lies where the truth puts one: the nearest true centre (pixels).
SamplePoint NearestTrue(const MercuryCircle& m, const SampleTruth& truth, double& distance)
{
    distance = HUGE_VAL;
    SamplePoint nearest;
    for (const SamplePoint& p : truth.mercuryCentres)
        if (std::hypot(double(m.circle.X) - p.x, double(m.circle.Y) - p.y) < distance) {
            distance = std::hypot(double(m.circle.X) - p.x, double(m.circle.Y) - p.y);
            nearest = p;
        }
    return nearest;
}

bool Wrong(const MercuryCircle& m, const SampleTruth& truth)
{
    double distance = 0;
    NearestTrue(m, truth, distance);
    const double sigma = std::hypot(double(m.circle.SigmaX()), double(m.circle.SigmaY()));
    return distance > WrongPixels && distance > WrongSigmas * sigma;
}

// Photograph i found as the folder finds it, Mercury's size known as from the date; a single
// image then judged against its transit's path, as one that too few others judge is.
RandomLook LookAtRandom(const RandomCase& c, const TransitPath* path)
{
    const SampleSpec& spec = c.spec;
    TBitmap picture;
    std::vector<unsigned char> file;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture, file);
    // Its quantization read from the file, as the program reads it.
    PixelView view = ViewOf(picture);
    view.JpegScale = JpegQuantizationScale(file);
    const double k = truth.mercuryRadius / truth.sunRadius;
    const KnownMercuryShare known{k, 0.03 * k};
    PhotographFinding finding = FindInPhotograph(view, 0.4 * MercuryMoveRadii(150), known);
    RandomLook look;
    for (const SunCircle& sun : finding.suns)
        look.sunRadii.push_back((double(sun.circle.Radius) - truth.sunRadius)
                                / std::sqrt(double(sun.circle.Covariance[2][2])));
    // A double exposure of which one Sun alone was measured is a single image to tessaro-measure,
    // which refuses it without the direction of west on the picture: a folder of double exposures
    // is given none.
    look.oneSunOfTwo = spec.exposure == SampleExposure::Double && finding.suns.size() == 1;
    if (look.oneSunOfTwo) return look;
    if (path && finding.failure.empty()) {
        PhotographSetting setting;
        setting.sunImages = 1;
        setting.rotationRadians = Real(c.givenRotationDegrees * RadiansPerDegree);
        std::vector<MercuryCircle> passed = finding.otherSpots;
        passed.push_back(finding.mercury.front());
        KeepOnTransitPath(finding, setting, *path);
        look.offPath = !finding.failure.empty();
        look.mercuryOffPath = look.offPath && std::any_of(passed.begin(), passed.end(), [&](const MercuryCircle& m) {
            return !Wrong(m, truth);
        });
    }
    look.found = finding.failure.empty() && !finding.mercury.empty();
    look.overexposed = !look.found && !look.offPath && finding.failure.find("overexposed") != std::string::npos;
    look.mercuryOutside = std::any_of(truth.mercuryCentres.begin(), truth.mercuryCentres.end(), [&](const SamplePoint& p) {
        return p.x < 0 || p.y < 0 || p.x > spec.width || p.y > spec.height;
    });
    for (const MercuryCircle& m : finding.mercury) {
        if (Wrong(m, truth)) {
            ++look.wrong;
            continue;
        }
        double distance = 0;
        const SamplePoint truePlace = NearestTrue(m, truth, distance);
        look.sigmas.push_back((double(m.circle.X) - truePlace.x) / double(m.circle.SigmaX()));
        look.sigmas.push_back((double(m.circle.Y) - truePlace.y) / double(m.circle.SigmaY()));
    }
    return look;
}

struct RandomSet {
    int photographs = 0, found = 0, overexposed = 0, offPath = 0, mercuryOffPath = 0, outside = 0, oneSun = 0, nothing = 0,
        wrong = 0;
    std::vector<int> wrongOnes;   // the photographs' numbers
    int errors = 0, within = 0, beyond = 0;
    int radii = 0, radiiWithin = 0, radiiBeyond = 0;
    double largestRadius = 0;   // in sigmas
};

RandomSet LookAtRandomSet(int photographs, LightRange light)
{
    // The photographs and the transits' paths made on this thread, the ephemeris's skies kept.
    std::vector<RandomCase> cases;
    std::map<std::string, std::optional<TransitPath>> paths;
    for (int i = 0; i < photographs; ++i) {
        cases.push_back(RandomPhotograph(i, light));
        if (const std::optional<CalendarTime>& ut = cases.back().ut; ut && !paths.count(ut->DateText()))
            paths[ut->DateText()] = TransitPathAround(*ut);
    }
    std::vector<RandomLook> looks(static_cast<size_t>(photographs));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < photographs; i = next++) {
                const RandomCase& c = cases[size_t(i)];
                const std::optional<TransitPath>* path = c.ut ? &paths.at(c.ut->DateText()) : nullptr;
                looks[size_t(i)] = LookAtRandom(c, path && *path ? &**path : nullptr);
            }
        });
    for (std::thread& worker : workers) worker.join();
    RandomSet set;
    set.photographs = photographs;
    for (int i = 0; i < photographs; ++i) {
        const RandomLook& look = looks[size_t(i)];
        set.found += look.found;
        set.oneSun += look.oneSunOfTwo;
        set.overexposed += look.overexposed && !look.mercuryOutside;
        set.offPath += look.offPath;
        set.mercuryOffPath += look.mercuryOffPath;
        const bool missed = !look.found && !look.offPath && !look.oneSunOfTwo;
        set.outside += missed && look.mercuryOutside;
        set.nothing += missed && !look.mercuryOutside && !look.overexposed;
        set.wrong += look.wrong;
        if (look.wrong > 0) set.wrongOnes.push_back(i);
        for (double s : look.sigmas) {
            ++set.errors;
            set.within += std::fabs(s) <= 1;
            set.beyond += std::fabs(s) > 3;
        }
        for (double s : look.sunRadii) {
            ++set.radii;
            set.radiiWithin += std::fabs(s) <= 1;
            set.radiiBeyond += std::fabs(s) > 3;
            set.largestRadius = std::max(set.largestRadius, std::fabs(s));
        }
    }
    return set;
}

} // namespace

int main(int argc, char** argv)
{
    const auto application = OffscreenApplication(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Speed and accuracy of measuring a folder of 24-megapixel double exposures.");
    const QCommandLineOption photographsOption("photographs", "Photographs in the series (default 20).", "N");
    const QCommandLineOption folderOption("folder", "Where the photographs are kept (default bench-folder here).", "PATH");
    const QCommandLineOption randomOption("random", "Photographs of every kind looked at without a start (default 400; 0: none).", "N");
    const QCommandLineOption brightOption("bright", "Those photographs with the disc's light 1.8 to 4 times what the levels hold.");
    parser.addOptions({photographsOption, folderOption, randomOption, brightOption});
    if (const std::optional<int> done = ParseCommandLine(parser, QCoreApplication::arguments(), {"bench_folder", "1.0", "Usage: bench_folder [--photographs N] [--folder PATH] [--random N] [--bright]"}, std::cout, std::cerr))
        return *done;
    int photographs = DefaultPhotographs;
    int randomPhotographs = DefaultRandomPhotographs;
    try {
        if (parser.isSet(photographsOption)) photographs = IntegerArgument(parser.value(photographsOption), "--photographs");
        if (photographs < 4 || photographs > 99) throw CommandLineError{"--photographs wants 4 to 99"};
        if (parser.isSet(randomOption)) randomPhotographs = IntegerArgument(parser.value(randomOption), "--random");
        if (randomPhotographs < 0) throw CommandLineError{"--random wants 0 or more"};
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
        bool met = share <= WallGoalShare && allMeasured && accuracy.position <= PositionGoal && accuracy.rhoS <= RhoSGoal;
        RemoveResults(folder);

        // 5. Photographs of every kind.
        if (randomPhotographs > 0) {
            const LightRange light = parser.isSet(brightOption) ? BrightLight : LightRange{};
            const RandomSet set = LookAtRandomSet(randomPhotographs, light);
            std::printf("\n%d photographs of every kind, the disc's light %.1f to %.1f times what the levels hold, looked "
                        "at without a start, Mercury's size known:\n\n",
                        set.photographs, light.from, light.to);
            std::printf("| Figure | Count | Goal |\n|---|---|---|\n");
            std::printf("| Mercury found | %d | |\n", set.found);
            std::printf("| Not found, the light clipped | %d | |\n", set.overexposed);
            std::printf("| Single images refused: what passed for Mercury lies off the transit's path | %d | |\n",
                        set.offPath);
            std::printf("| ... of them Mercury itself | %d | none %s|\n", set.mercuryOffPath,
                        set.mercuryOffPath == 0 ? "" : "(missed) ");
            std::printf("| Not found, Mercury outside the picture | %d | |\n", set.outside);
            std::printf("| Double exposures with one Sun measured: refused as a single image without west | %d | |\n",
                        set.oneSun);
            std::printf("| Not found otherwise | %d | |\n", set.nothing);
            std::string wrongOnes;
            for (int i : set.wrongOnes) wrongOnes += (wrongOnes.empty() ? " (" : ", ") + std::to_string(i);
            if (!wrongOnes.empty()) wrongOnes += ")";
            std::printf("| Something else taken for Mercury | %d%s | none %s|\n", set.wrong, wrongOnes.c_str(),
                        set.wrong == 0 ? "" : "(missed) ");
            const double within = set.errors > 0 ? double(set.within) / set.errors : 0;
            std::printf("| Mercury's centre where found: within 1 sigma, beyond 3 sigma | %.1f %% of %d, %d | |\n",
                        100 * within, set.errors, set.beyond);
            std::printf("| The Suns' radius: within 1 sigma, beyond 3 sigma, largest | %.1f %% of %d, %d, %.1f | |\n",
                        set.radii > 0 ? 100.0 * set.radiiWithin / set.radii : 0.0, set.radii, set.radiiBeyond,
                        set.largestRadius);
            met &= set.wrong == 0 && set.mercuryOffPath == 0;
        }
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "bench_folder: " << error.what() << "\n";
        return 1;
    }
}
