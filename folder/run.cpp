#include "folder/run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <numbers>
#include <set>

#include "core/path.h"
#include "core/picturefile.h"
#include "core/resultfiles.h"
#include "core/resultlines.h"
#include "folder/exposures.h"
#include "folder/finding.h"
#include "folder/review.h"
#include "folder/transitpath.h"
#include "folder/workers.h"
#include "library/angles.h"
#include "library/ansi.h"
#include "library/bitmap.h"
#include "library/textfile.h"
#include "predict/apparent.h"
#include "predict/offset.h"
#include "predict/timescales.h"
#include "series/series.h"
#include "series/seriesfile.h"

namespace {

constexpr Real RadiansPerDegree = 0.017453292519943295L;   // as the program's prompts convert
// A photograph's Mercury this far from the path of the others (solar radii) is not where the
// others put it: more than an observer's parallax can bend the path over a day, far less than
// a sunspot stands apart.
constexpr double PathTolerance = 0.02;
constexpr double PathScatters = 6;   // ... or this many times the others' scatter about their path
// The path of the others judges a photograph when this many other photographs lie on it.
constexpr int PathJudges = 3;
// A prediction decides which Sun is the first exposure when the two orders' x' differ from it by
// more than this (solar radii); x' near 0 leaves it to the other photographs.
constexpr double DecisivePrediction = 0.05;
// Mercury moves 3.9" to 4.5" a minute against the Sun: a pair of spots on a double exposure
// that moved less than this share of the usual is not Mercury.
constexpr double LeastMoveShare = 0.4;

// ---------------------------------------------------------------- one photograph at a worker

// What a worker finds in a photograph.
struct Look {
    PhotographFinding finding;
    ReviewBase review;
    std::string failure;   // the file could not be read or decoded
};

// The picture memory of this worker thread: the photographs of a folder mostly have one size,
// and decoding into memory used before spares the system handing out a photograph's worth of
// fresh pages each time.
TBitmap& WorkerPicture()
{
    thread_local TBitmap picture;
    return picture;
}

Look LookAt(const std::string& path, double leastMoveRadii, const KnownMercuryShare& known, bool review)
{
    Look look;
    try {
        TBitmap& picture = WorkerPicture();
        ReadFullSizePicture(path, picture);
        look.finding = FindInPhotograph(ViewOfPhotograph(picture, path), leastMoveRadii, known);
        if (review) look.review = MakeReviewBase(picture, look.finding);
    } catch (const std::exception& error) {
        look.failure = error.what();
    }
    return look;
}

Look LookAgainNear(const std::string& path, const PhotographFinding& earlier,
                   const std::vector<std::array<double, 2>>& near, const KnownMercuryShare& known, bool review)
{
    Look look;
    try {
        TBitmap& picture = WorkerPicture();
        ReadFullSizePicture(path, picture);
        look.finding = FindAgainNear(ViewOfPhotograph(picture, path), earlier, near, known);
        if (review) look.review = MakeReviewBase(picture, look.finding);
    } catch (const std::exception& error) {
        look.failure = error.what();
    }
    return look;
}

// ---------------------------------------------------------------- the photograph's setting

std::string ShortText(const std::string& text) { return LeftChars(text, 255); }

std::string DegreesText(double degrees)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", degrees);
    return text;
}

double JulianDateUt(const CalendarTime& ut)
{
    return predict::JdUtOfUtcClock({ut.year, ut.month, ut.day}, ut.secondsOfDay);
}

// What a photograph's time tells before it is looked at: the Sun's declination, and where
// Mercury should stand (x' in solar radii, west) and its size relative to the Sun's when a
// transit is under way then.
struct Foresight {
    double declinationDegrees = 0;
    std::optional<double> predictedX;
    KnownMercuryShare mercuryShare;   // not known (0) without a transit
};

Foresight ForeseeAt(const CalendarTime& ut, const FolderSettings& settings)
{
    const double jdUt = JulianDateUt(ut);
    Foresight foresight;
    foresight.declinationDegrees = settings.declinationDegrees.value_or(predict::SunApparentDeclinationDegrees(jdUt));
    const predict::MercuryOffset offset = predict::MercuryOffsetFromSun(jdUt);
    if (offset.separationArcsec < offset.sunSemidiameterArcsec + offset.mercuryRadiusArcsec) {
        foresight.predictedX = offset.westArcsec / offset.sunSemidiameterArcsec;
        foresight.mercuryShare = PredictedMercuryShare(offset.mercuryRadiusArcsec, offset.sunSemidiameterArcsec);
    }
    return foresight;
}

PhotographSetting SettingOf(const PhotographOutcome& photograph, const std::string& folder, int sunImages,
                            const FolderSettings& settings)
{
    PhotographSetting setting;
    setting.timeText = ClockTimeText(photograph.ut->secondsOfDay);
    setting.declinationText = DegreesText(photograph.declinationDegrees);
    setting.declinationRadians = Real(photograph.declinationDegrees) * RadiansPerDegree;
    setting.sunImages = sunImages;
    setting.timeDifferenceSeconds = settings.intervalSeconds.value_or(0);
    setting.timeDifferenceText = std::to_string(setting.timeDifferenceSeconds);
    setting.rotationRadians = Real(settings.rotationDegrees.value_or(0)) * RadiansPerDegree;
    setting.pictureFolder = ShortText(folder + "/");
    setting.pictureName = ShortText(photograph.name);
    setting.reductionFactor = 1;
    return setting;
}

// What a photograph of this kind needs and was not given.
std::string MissingForKind(int sunImages, const FolderSettings& settings)
{
    if (sunImages == 2 && !settings.intervalSeconds)
        return "a double exposure: the time between the exposures is needed (--interval SECONDS)";
    if (sunImages == 1 && !settings.rotationDegrees)
        return "a single image of the Sun: the direction of west on the picture is needed (--rotation DEG)";
    return "";
}

// ---------------------------------------------------------------- the folder's photographs

// The pictures the results already hold (the record file has every photograph's path on each
// of its rows; a results file without one has it on its last row of each photograph).
std::set<std::string> PicturesMeasuredBefore(const std::string& resultsFile)
{
    std::set<std::string> pictures;
    for (const std::string& file : {RecordFileNameOf(resultsFile), resultsFile}) {
        if (!FileExists(file) || FileSize(file) <= 0) continue;
        try {
            for (const SeriesPoint& point : ReadSeriesFile(file).input.points) pictures.insert(point.picture);
        } catch (const SeriesError& error) {
            if (error.kind != SeriesErrorKind::NotASeriesFile)
                throw std::runtime_error("cannot tell which photographs \"" + file + "\" holds already: " + error.what());
        }
    }
    return pictures;
}

std::string AbsoluteFolder(const std::string& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error("there is no folder \"" + folder + "\"");
    std::string absolute = std::filesystem::absolute(folder).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return absolute;
}

std::string ResultsFileOf(const std::string& folder, const std::string& name)
{
    return !name.empty() && name.front() == '/' ? name : folder + "/" + name;
}

// ---------------------------------------------------------------- the run

struct Pending {
    int index = 0;                 // in the outcome's photographs
    std::future<Look> look;
};

class FolderRun {
public:
    FolderRun(const FolderSettings& settings, FolderProgress& progress, const std::atomic<bool>& stop)
        : settings_(settings), progress_(progress), stop_(stop), workers_(settings.threads)
    {
    }

    FolderOutcome Run();

private:
    void ListPhotographs();
    void Submit();
    bool LookAtBatch(std::vector<std::pair<int, Look>>& batch);
    void JudgeBatch(std::vector<std::pair<int, Look>>& batch);
    void DecideKindAndOrder(int index, const Look& look, std::vector<int>& undecided);
    void OrderByMotion(const std::vector<int>& undecided);
    void Evaluate(int index);
    void CheckPath(std::vector<std::pair<int, Look>>& batch);
    void CheckTransitPath(int index);
    const std::optional<TransitPath>& TransitPathOf(const CalendarTime& ut);
    bool TryOtherOrder(int index, const std::vector<TimedPosition>& others);
    bool SearchOnPath(int index, Look& look, const std::vector<TimedPosition>& others);
    void SearchUnfoundOnPath(std::vector<std::pair<int, Look>>& batch);
    void Commit(const std::vector<std::pair<int, Look>>& batch);
    void Skip(int index, const std::string& reason);
    void WriteReview(int index, const Look& look);
    void OpenFiles(const PhotographOutcome& first);

    std::vector<TimedPosition> PositionsOf(int index) const;
    std::vector<TimedPosition> KnownPositions(const std::set<int>& leaving) const;
    double Limit(const StraightPath& path) const;

    const FolderSettings& settings_;
    FolderProgress& progress_;
    const std::atomic<bool>& stop_;
    Workers workers_;
    FolderOutcome outcome_;
    std::vector<int> toMeasure_;            // indices of the photographs to measure, by time
    size_t submitted_ = 0;
    std::deque<Pending> pending_;
    std::vector<std::optional<double>> predictedX_;
    std::vector<KnownMercuryShare> mercuryShare_;   // Mercury's size against the Sun's, where predicted
    std::vector<int> first_;                // which found Sun is the first exposure, per photograph
    std::vector<PhotographFinding> findings_;
    std::set<int> unfound_;                 // photographs with Suns but no Mercury found, to search on the path
    std::map<std::string, std::optional<TransitPath>> transitPaths_;   // by UT date
    std::optional<double> referenceDrift_;  // radians: the drift on the pictures of this series
    std::vector<int> written_;              // photographs in the files, by time
    std::vector<std::future<void>> reviews_;
    double epoch_ = 0;                      // seconds: the times of the path count from here
    int done_ = 0;
    std::chrono::steady_clock::time_point started_;
    // The files, opened when the first photograph is written.
    std::unique_ptr<TTextFile> results_, pixels_, record_;
};

FolderOutcome FolderRun::Run()
{
    ListPhotographs();
    started_ = std::chrono::steady_clock::now();
    progress_.Begin(int(toMeasure_.size()));
    for (;;) {
        std::vector<std::pair<int, Look>> batch;
        const bool complete = LookAtBatch(batch);
        if (!complete) {
            outcome_.interrupted = true;
            break;
        }
        if (batch.empty()) break;
        JudgeBatch(batch);
        Commit(batch);
    }
    for (std::future<void>& review : reviews_) review.get();
    for (int index : toMeasure_)
        if (outcome_.photographs[size_t(index)].reason.empty()
            && outcome_.photographs[size_t(index)].status == PhotographStatus::Skipped)
            outcome_.photographs[size_t(index)].reason = "not measured: the run was interrupted";
    return outcome_;
}

void FolderRun::ListPhotographs()
{
    outcome_.folder = AbsoluteFolder(settings_.folder);
    const std::vector<std::string> names = PhotographNames(outcome_.folder);
    if (names.empty()) throw std::runtime_error("there are no BMP or JPEG photographs in \"" + outcome_.folder + "\"");
    outcome_.resultsFile = ResultsFileOf(outcome_.folder, settings_.resultsName);
    const std::set<std::string> measured = PicturesMeasuredBefore(outcome_.resultsFile);
    for (const TimedPhotograph& timed : TimePhotographs(outcome_.folder, names, settings_.times)) {
        PhotographOutcome photograph;
        photograph.name = timed.name;
        photograph.path = timed.path;
        photograph.ut = timed.ut;
        photograph.offsetAssumed = timed.offsetAssumed;
        if (!timed.ut)
            photograph.reason = "no time: " + timed.reason;
        else if (measured.count(ShortText(outcome_.folder + "/") + ShortText(timed.name)))
            photograph.status = PhotographStatus::AlreadyMeasured;
        else
            toMeasure_.push_back(int(outcome_.photographs.size()));
        outcome_.photographs.push_back(photograph);
    }
    predictedX_.assign(outcome_.photographs.size(), std::nullopt);
    mercuryShare_.assign(outcome_.photographs.size(), KnownMercuryShare{});
    first_.assign(outcome_.photographs.size(), 0);
    findings_.assign(outcome_.photographs.size(), PhotographFinding{});
    // The ephemeris is computed here, on one thread.
    for (int index : toMeasure_) {
        PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
        const Foresight foresight = ForeseeAt(*photograph.ut, settings_);
        photograph.declinationDegrees = foresight.declinationDegrees;
        predictedX_[size_t(index)] = foresight.predictedX;
        mercuryShare_[size_t(index)] = foresight.mercuryShare;
    }
    if (!toMeasure_.empty()) epoch_ = outcome_.photographs[size_t(toMeasure_.front())].ut->SecondsSinceEpoch();
}

// Keeps the workers busy a batch and a photograph per worker ahead, no further: each photograph
// waiting to be judged holds its review's pixels.
void FolderRun::Submit()
{
    const size_t ahead = size_t(settings_.batch + workers_.Count());
    while (submitted_ < toMeasure_.size() && pending_.size() < ahead && !stop_) {
        const int index = toMeasure_[submitted_++];
        const std::string path = outcome_.photographs[size_t(index)].path;
        const bool review = settings_.review;
        const double leastMove = LeastMoveShare * MercuryMoveRadii(settings_.intervalSeconds.value_or(0));
        const KnownMercuryShare known = mercuryShare_[size_t(index)];
        pending_.push_back(
            {index, workers_.Run([path, leastMove, known, review] { return LookAt(path, leastMove, known, review); })});
    }
}

// The next batch of photographs looked at, in time order. false when the run was stopped.
bool FolderRun::LookAtBatch(std::vector<std::pair<int, Look>>& batch)
{
    while (batch.size() < size_t(settings_.batch)) {
        Submit();
        if (pending_.empty()) break;
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        const int looked = done_ + int(batch.size());
        const double secondsLeft = looked > 0 ? elapsed / looked * double(int(toMeasure_.size()) - looked) : -1;
        progress_.Working(looked, int(toMeasure_.size()), outcome_.photographs[size_t(next.index)].name, secondsLeft);
        Look look = next.look.get();
        if (stop_) {
            for (Pending& rest : pending_) rest.look.wait();
            pending_.clear();
            return false;
        }
        batch.emplace_back(next.index, std::move(look));
    }
    return !stop_;
}

void FolderRun::JudgeBatch(std::vector<std::pair<int, Look>>& batch)
{
    std::vector<int> undecided;
    for (auto& [index, look] : batch) DecideKindAndOrder(index, look, undecided);
    if (!undecided.empty()) OrderByMotion(undecided);
    for (auto& [index, look] : batch)
        if (!findings_[size_t(index)].suns.empty() && outcome_.photographs[size_t(index)].reason.empty()) Evaluate(index);
    for (auto& [index, look] : batch) CheckTransitPath(index);
    CheckPath(batch);
    SearchUnfoundOnPath(batch);
}

const std::optional<TransitPath>& FolderRun::TransitPathOf(const CalendarTime& ut)
{
    const std::string date = ut.DateText();
    auto found = transitPaths_.find(date);
    if (found == transitPaths_.end()) found = transitPaths_.emplace(date, TransitPathAround(ut)).first;
    return found->second;
}

// A single image that too few other photographs judge is judged against the line of the day's
// transit across the Sun instead: a sunspot elsewhere on the disc is not taken for Mercury.
void FolderRun::CheckTransitPath(int index)
{
    PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    if (photograph.sunImages != 1 || !photograph.reason.empty() || !photograph.evaluation.single) return;
    std::set<int> others;
    for (const TimedPosition& p : KnownPositions({index})) others.insert(p.photograph);
    if (int(others.size()) >= PathJudges) return;
    const std::optional<TransitPath>& path = TransitPathOf(*photograph.ut);
    if (!path) return;
    PhotographFinding& finding = findings_[size_t(index)];
    KeepOnTransitPath(finding, photograph.setting, *path);
    if (!finding.failure.empty()) {
        photograph.evaluation = PhotographEvaluation{};
        return Skip(index, finding.failure);
    }
    Evaluate(index);
}

// The photographs of the batch that showed Suns but nothing like Mercury on them (a notch at
// the limb, Mercury beside a sunspot, a faint one): searched again where the path of all the
// others puts Mercury; what fits there and lies on the path is taken, the rest stays listed.
void FolderRun::SearchUnfoundOnPath(std::vector<std::pair<int, Look>>& batch)
{
    for (auto& [index, look] : batch) {
        if (!unfound_.erase(index)) continue;
        PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
        if (SearchOnPath(index, look, KnownPositions({index})))
            photograph.reason.clear();
    }
}

void FolderRun::Skip(int index, const std::string& reason)
{
    PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    photograph.status = PhotographStatus::Skipped;
    photograph.reason = reason;
}

void FolderRun::DecideKindAndOrder(int index, const Look& look, std::vector<int>& undecided)
{
    PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    findings_[size_t(index)] = look.finding;
    if (!look.failure.empty()) return Skip(index, look.failure);
    const PhotographFinding& finding = look.finding;
    photograph.sunImages = int(finding.suns.size());
    if (finding.suns.empty()) return Skip(index, finding.failure);
    if (const std::string missing = MissingForKind(photograph.sunImages, settings_); !missing.empty())
        return Skip(index, missing);
    photograph.setting = SettingOf(photograph, outcome_.folder, photograph.sunImages, settings_);
    if (!finding.failure.empty()) {
        // Suns but no Mercury: searched again where the path of the others puts it, once known.
        if (photograph.sunImages == 1 || referenceDrift_) {
            first_[size_t(index)] = photograph.sunImages == 1 ? 0 : FirstByDrift(finding, *referenceDrift_);
            unfound_.insert(index);
        }
        return Skip(index, finding.failure);
    }
    if (photograph.sunImages == 1) return;
    // Which Sun is the first exposure: from the prediction, else from the drift of the series.
    if (const std::optional<double> predicted = predictedX_[size_t(index)]) {
        if (const std::optional<int> first =
                FirstByPrediction(finding, photograph.setting, *predicted, DecisivePrediction)) {
            first_[size_t(index)] = *first;
            if (!referenceDrift_) referenceDrift_ = DriftDirection(finding, *first);
            return;
        }
    }
    if (referenceDrift_)
        first_[size_t(index)] = FirstByDrift(finding, *referenceDrift_);
    else
        undecided.push_back(index);
}

// Photographs that neither a prediction nor an earlier photograph put in order: all taken with
// the drift of the first of them, then all turned round when that makes Mercury move east,
// which it never does across the Sun.
void FolderRun::OrderByMotion(const std::vector<int>& undecided)
{
    const double drift = referenceDrift_.value_or(DriftDirection(findings_[size_t(undecided.front())], 0));
    std::vector<TimedPosition> positions;
    for (int index : undecided) {
        first_[size_t(index)] = FirstByDrift(findings_[size_t(index)], drift);
        Evaluate(index);
        for (const TimedPosition& p : PositionsOf(index)) positions.push_back(p);
    }
    const std::optional<StraightPath> path = FitStraightPath(positions);
    double span = 0;
    if (path)
        for (const TimedPosition& p : positions)
            span = std::max(span, std::fabs(p.timeSeconds - path->referenceTimeSeconds));
    const bool told = path && std::fabs(path->velocity[0]) * 2 * span > std::max(0.002, 6 * path->rmsResidual);
    if (!told) {
        for (int index : undecided)
            Skip(index, "which Sun is the first exposure cannot be told: no transit of Mercury at that time to "
                        "compare with, and too few other photographs");
        return;
    }
    const bool turn = path->velocity[0] < 0;
    for (int index : undecided)
        if (turn) first_[size_t(index)] = 1 - first_[size_t(index)];
    referenceDrift_ = turn ? drift + std::numbers::pi : drift;
}

void FolderRun::Evaluate(int index)
{
    PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    const PhotographFinding& finding = findings_[size_t(index)];
    const int first = first_[size_t(index)];
    photograph.evaluation =
        EvaluatePhotograph(photograph.setting, CirclesInOrder(finding, first), SqueezesInOrder(finding, first));
}

std::vector<TimedPosition> FolderRun::PositionsOf(int index) const
{
    const PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    const double time = photograph.ut->SecondsSinceEpoch() - epoch_;
    std::vector<TimedPosition> positions;
    if (photograph.evaluation.twin) {
        const DoubleEvaluation& e = *photograph.evaluation.twin;
        positions.push_back({time, double(e.Mercury[0].XPrime), double(e.Mercury[0].YPrime), index});
        positions.push_back({time + photograph.setting.timeDifferenceSeconds, double(e.Mercury[1].XPrime),
                             double(e.Mercury[1].YPrime), index});
    } else if (photograph.evaluation.single) {
        const SingleEvaluation& e = *photograph.evaluation.single;
        positions.push_back({time, double(e.XPrime), double(e.YPrime), index});
    }
    return positions;
}

// The positions of the photographs written and of this batch's measured ones, but those leaving.
std::vector<TimedPosition> FolderRun::KnownPositions(const std::set<int>& leaving) const
{
    std::vector<TimedPosition> positions;
    const auto add = [&](int index) {
        if (leaving.count(index)) return;
        for (const TimedPosition& p : PositionsOf(index))
            if (std::isfinite(p.x) && std::isfinite(p.y)) positions.push_back(p);
    };
    for (int index : written_) add(index);
    for (int index : toMeasure_) {
        const PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
        if (photograph.status == PhotographStatus::Skipped && photograph.reason.empty()
            && (photograph.evaluation.twin || photograph.evaluation.single))
            add(index);
    }
    return positions;
}

double FolderRun::Limit(const StraightPath& path) const
{
    return std::max(PathTolerance, PathScatters * path.rmsResidual);
}

namespace {

double DistanceFromPath(const StraightPath& path, const std::vector<TimedPosition>& positions)
{
    double largest = 0;
    for (const TimedPosition& p : positions) {
        const std::array<double, 2> at = path.At(p.timeSeconds);
        largest = std::max(largest, std::hypot(p.x - at[0], p.y - at[1]));
    }
    return largest;
}

} // namespace

// Photographs of this batch whose Mercury lies off the path of the others: the other order of
// the exposures first, then Mercury searched again where the path puts it; what still lies off
// is not taken.
void FolderRun::CheckPath(std::vector<std::pair<int, Look>>& batch)
{
    std::set<int> inBatch;
    for (const auto& [index, look] : batch) inBatch.insert(index);
    const std::vector<int> off = PhotographsOffPath(KnownPositions({}), PathTolerance, PathScatters);
    std::set<int> leaving(off.begin(), off.end());
    for (int index : off) {
        if (!inBatch.count(index)) continue;   // written already: it stays
        const std::vector<TimedPosition> others = KnownPositions(leaving);
        Look* look = nullptr;
        for (auto& [i, l] : batch)
            if (i == index) look = &l;
        if (TryOtherOrder(index, others) || SearchOnPath(index, *look, others))
            leaving.erase(index);
        else
            Skip(index, "Mercury found off the path of the other photographs, and nothing like Mercury where "
                        "the path puts it");
    }
}

bool FolderRun::TryOtherOrder(int index, const std::vector<TimedPosition>& others)
{
    if (outcome_.photographs[size_t(index)].sunImages != 2) return false;
    const std::optional<StraightPath> path = FitStraightPath(others);
    if (!path) return false;
    first_[size_t(index)] = 1 - first_[size_t(index)];
    Evaluate(index);
    if (DistanceFromPath(*path, PositionsOf(index)) <= Limit(*path)) return true;
    first_[size_t(index)] = 1 - first_[size_t(index)];
    Evaluate(index);
    return false;
}

bool FolderRun::SearchOnPath(int index, Look& look, const std::vector<TimedPosition>& others)
{
    const std::optional<StraightPath> path = FitStraightPath(others);
    if (!path) return false;
    PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    const PhotographFinding& finding = findings_[size_t(index)];
    const int first = first_[size_t(index)];
    const MarkedCircles circles = CirclesInOrder(finding, first);
    // Where the path puts Mercury on each Sun, in the finding's order.
    std::vector<std::array<double, 2>> near(finding.suns.size());
    const double time = photograph.ut->SecondsSinceEpoch() - epoch_;
    if (photograph.sunImages == 2) {
        const double psi = DriftDirection(finding, first);
        const std::array<double, 2> at1 = path->At(time);
        const std::array<double, 2> at2 = path->At(time + photograph.setting.timeDifferenceSeconds);
        near[size_t(first)] = PicturePointOf(circles[1], psi, at1[0], at1[1]);
        near[size_t(1 - first)] = PicturePointOf(circles[2], psi, at2[0], at2[1]);
    } else {
        const std::array<double, 2> at = path->At(time);
        near[0] = PicturePointOf(circles[1], double(photograph.setting.rotationRadians), at[0], at[1]);
    }
    const std::string picturePath = photograph.path;
    const bool review = settings_.review;
    const KnownMercuryShare known = mercuryShare_[size_t(index)];
    Look again = workers_.Run([picturePath, finding, near, known, review] {
        return LookAgainNear(picturePath, finding, near, known, review);
    }).get();
    if (!again.failure.empty() || !again.finding.failure.empty()) return false;
    const PhotographFinding before = findings_[size_t(index)];
    findings_[size_t(index)] = again.finding;
    Evaluate(index);
    if (DistanceFromPath(*path, PositionsOf(index)) > Limit(*path)) {
        findings_[size_t(index)] = before;
        if (before.mercury.size() == before.suns.size())
            Evaluate(index);
        else
            photograph.evaluation = PhotographEvaluation{};
        return false;
    }
    photograph.researched = true;
    look = std::move(again);
    return true;
}

void FolderRun::OpenFiles(const PhotographOutcome& first)
{
    ResultsAndRecord files = OpenResultsAndRecordFiles(outcome_.resultsFile);
    results_ = std::move(files.results);
    record_ = std::move(files.record);
    WriteResultsHeader(*results_);
    (void)first;
}

// The batch's measured photographs written, by time, each committed as a whole.
void FolderRun::Commit(const std::vector<std::pair<int, Look>>& batch)
{
    for (const auto& [index, look] : batch) {
        PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
        const bool measured = photograph.reason.empty();
        if (measured) {
            if (!results_) OpenFiles(photograph);
            if (photograph.sunImages == 2 && !pixels_)
                pixels_ = OpenPixelFile(PixelFileNameOf(outcome_.resultsFile), photograph.setting.declinationText);
            AppendPhotographRows(*results_, photograph.sunImages == 2 ? pixels_.get() : nullptr, *record_,
                                 PhotographRowsOf(photograph.setting, photograph.evaluation));
            photograph.status = PhotographStatus::Measured;
            written_.push_back(index);
        }
        if (settings_.review && look.failure.empty()) WriteReview(index, look);
        ++done_;
        progress_.Decided(photograph, done_, int(toMeasure_.size()));
    }
}

// ---------------------------------------------------------------- the review

std::vector<std::string> ReviewLines(const PhotographOutcome& photograph)
{
    std::vector<std::string> lines{photograph.name,
                                   "UT " + photograph.ut->DateText() + " " + ClockTimeText(photograph.ut->secondsOfDay)};
    if (photograph.status != PhotographStatus::Measured) {
        lines.push_back("not measured: " + photograph.reason);
        return lines;
    }
    const PhotographSetting& s = photograph.setting;
    const auto position = [](const std::string& label, const MercuryEvaluation& m) {
        return label + " rho' " + ValueAndSigmaText(double(m.RhoPrime), double(m.RhoPrimeSigma), 5) + "  theta' "
               + ValueAndSigmaText(double(DegreesInOneTurn(m.ThetaPrime)), double(m.ThetaPrimeSigma), 3, "\u00b0") + "  x' "
               + ValueAndSigmaText(double(m.XPrime), double(m.XPrimeSigma), 5) + "  y' "
               + ValueAndSigmaText(double(m.YPrime), double(m.YPrimeSigma), 5);
    };
    if (photograph.evaluation.twin) {
        const DoubleEvaluation& e = *photograph.evaluation.twin;
        lines.push_back("double exposure, " + s.timeDifferenceText + " s apart; declination " + s.declinationText + "\u00b0");
        lines.push_back(position("Mercury 1", e.Mercury[0]));
        lines.push_back(position("Mercury 2", e.Mercury[1]));
        lines.push_back("rhoS " + ValueAndSigmaText(double(e.RhoS), double(e.RhoSSigma), 3, "'"));
    } else {
        lines.push_back("single image");
        lines.push_back(position("Mercury", *photograph.evaluation.single));
    }
    if (photograph.researched) lines.push_back("Mercury searched again where the other photographs' path puts it");
    return lines;
}

void FolderRun::WriteReview(int index, const Look& look)
{
    PhotographOutcome& photograph = outcome_.photographs[size_t(index)];
    ReviewDrawing drawing;
    drawing.lines = ReviewLines(photograph);
    drawing.failed = photograph.status != PhotographStatus::Measured;
    if (!drawing.failed) {
        drawing.circles = photograph.evaluation.circles;
        drawing.sunImages = photograph.sunImages;
        drawing.referenceRadians = photograph.sunImages == 2 ? DriftDirection(findings_[size_t(index)], first_[size_t(index)])
                                                            : double(photograph.setting.rotationRadians);
    }
    const std::string folder = outcome_.folder + "/review";
    std::filesystem::create_directories(folder);
    photograph.reviewPath = folder + "/" + photograph.name + ".png";
    const std::string path = photograph.reviewPath;
    auto base = std::make_shared<ReviewBase>(look.review);
    reviews_.push_back(workers_.Run([base, drawing, path] { SaveReview(*base, drawing, path); }));
}

} // namespace

int FolderOutcome::Count(PhotographStatus status) const
{
    int count = 0;
    for (const PhotographOutcome& photograph : photographs) count += photograph.status == status;
    return count;
}

int FolderOutcome::Researched() const
{
    int count = 0;
    for (const PhotographOutcome& photograph : photographs)
        count += photograph.researched && photograph.status == PhotographStatus::Measured;
    return count;
}

bool FolderOutcome::AnyOffsetAssumed() const
{
    for (const PhotographOutcome& photograph : photographs)
        if (photograph.offsetAssumed && photograph.status != PhotographStatus::AlreadyMeasured) return true;
    return false;
}

FolderOutcome MeasureFolder(const FolderSettings& settings, FolderProgress& progress, const std::atomic<bool>& stop)
{
    FolderRun run(settings, progress, stop);
    return run.Run();
}
