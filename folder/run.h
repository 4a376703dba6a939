#pragma once
// A whole folder of photographs measured without a key. Every photograph with a time is looked
// at without any start (folder/finding.h), its exposures put in order (folder/exposures.h),
// evaluated, checked against the path of the others and appended to the results files in the
// order of the capture times, as the interactive program appends them (core/photograph.h,
// core/resultfiles.h). Photographs are decoded and fitted side by side, a thread per core;
// they are written a batch at a time, each photograph's rows committed as a whole, so an
// interrupted run leaves only whole photographs in the files and a second run measures only
// what the first did not.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/capturetime.h"
#include "core/photograph.h"
#include "folder/photographs.h"

struct FolderSettings {
    std::string folder;
    std::string resultsName = "mercury.txt";    // in the folder, or a path from the root
    TimeSource times;
    std::optional<double> declinationDegrees;   // none: the Sun's, computed for each photograph
    std::optional<int> intervalSeconds;         // between the exposures of a double exposure
    std::optional<double> rotationDegrees;      // of single images: the direction of west
    bool review = true;                         // review pictures in FOLDER/review/
    int threads = 0;                            // 0: one per core
    int batch = 12;                             // photographs judged and written together
};

enum class PhotographStatus { Measured, Skipped, AlreadyMeasured };

struct PhotographOutcome {
    std::string name;
    std::string path;
    std::optional<CalendarTime> ut;   // of the (first) exposure
    bool offsetAssumed = false;       // its EXIF time had no UTC offset: the assumed one was used
    PhotographStatus status = PhotographStatus::Skipped;
    std::string reason;               // why it was skipped
    int sunImages = 0;
    bool researched = false;          // Mercury searched again where the path of the others puts it
    double declinationDegrees = 0;
    PhotographSetting setting;
    PhotographEvaluation evaluation;
    std::string reviewPath;           // empty without a review
};

struct FolderOutcome {
    std::string folder;               // absolute
    std::string resultsFile;
    std::vector<PhotographOutcome> photographs;   // by capture time, those without a time last
    bool interrupted = false;
    int Count(PhotographStatus status) const;
    int Researched() const;
    bool AnyOffsetAssumed() const;
};

// Told of the work as it goes.
class FolderProgress {
public:
    virtual ~FolderProgress() = default;
    // to measure: photographs with a time that are not in the results yet.
    virtual void Begin(int toMeasure) { (void)toMeasure; }
    // A photograph is being looked at; secondsLeft is an estimate, negative while unknown.
    virtual void Working(int done, int toMeasure, const std::string& name, double secondsLeft)
    {
        (void)done, (void)toMeasure, (void)name, (void)secondsLeft;
    }
    // A photograph's outcome is decided (measured and written, or skipped).
    virtual void Decided(const PhotographOutcome& outcome, int done, int toMeasure)
    {
        (void)outcome, (void)done, (void)toMeasure;
    }
};

// Throws std::runtime_error when the folder cannot be read, holds no photographs, or the
// results files cannot be opened or written. stop, once true, ends the run after the
// photographs already written; the rest are reported as not measured.
FolderOutcome MeasureFolder(const FolderSettings& settings, FolderProgress& progress, const std::atomic<bool>& stop);
