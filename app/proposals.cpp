#include "app/proposals.h"

#include <cmath>
#include <set>

#include "app/state.h"
#include "core/capturetime.h"
#include "core/path.h"
#include "core/picturefile.h"
#include "core/resultlines.h"
#include "library/opendialog.h"
#include "predict/offset.h"
#include "predict/timescales.h"

namespace {

// Seconds of the day of an exposure time hh:mm:ss as the results read it.
double SecondsOfDay(const std::string& timeText)
{
    return LeadingNumber(timeText.substr(0, 2)) * 3600.0 + LeadingNumber(timeText.substr(3, 2)) * 60.0
           + LeadingNumber(timeText.substr(6, 2));
}

} // namespace

void ProposeNextPhotograph()
{
    if (State.PictureName.empty() || !State.OpenPictureDialog) return;
    const std::string next = NextPhotographName(State.PictureFolder.empty() ? "." : State.PictureFolder, State.PictureName);
    State.OpenPictureDialog->FileName = next;
}

void ProposeCaptureTime(const std::string& pictureFileName)
{
    State.CaptureDate.reset();
    std::string reason;
    if (const std::optional<CaptureTime> capture = ReadCaptureTime(pictureFileName, reason)) {
        const CalendarTime ut = UniversalTime(*capture, 0, 0);
        State.TimeText = ClockTimeText(ut.secondsOfDay);
        State.CaptureDate = std::array<int, 3>{ut.year, ut.month, ut.day};
    }
}

KnownMercuryShare PredictedMercuryShareNow()
{
    if (!State.CaptureDate) return {};
    const auto [year, month, day] = *State.CaptureDate;
    const double jdUt = predict::JdUtOfUtcClock({year, month, day}, SecondsOfDay(State.TimeText));
    const predict::MercuryOffset offset = predict::MercuryOffsetFromSun(jdUt);
    if (!(offset.separationArcsec < offset.sunSemidiameterArcsec + offset.mercuryRadiusArcsec)) return {};
    return PredictedMercuryShare(offset.mercuryRadiusArcsec, offset.sunSemidiameterArcsec);
}

void RememberMercuryPositions(const PhotographSetting& setting, const PhotographEvaluation& evaluation)
{
    const double time = SecondsOfDay(setting.timeText);
    const int photograph = State.EvaluatedPhotographs++;
    const auto remember = [&](double seconds, const MercuryEvaluation& m) {
        if (std::isfinite(double(m.XPrime)) && std::isfinite(double(m.YPrime)))
            State.MercuryPositions.push_back({seconds, double(m.XPrime), double(m.YPrime), photograph});
    };
    if (evaluation.twin) {
        remember(time, evaluation.twin->Mercury[0]);
        remember(time + setting.timeDifferenceSeconds, evaluation.twin->Mercury[1]);
    } else if (evaluation.single) {
        remember(time, *evaluation.single);
    }
}

std::optional<Circle> MercuryOnPath()
{
    std::set<int> photographs;
    for (const TimedPosition& p : State.MercuryPositions) photographs.insert(p.photograph);
    if (photographs.size() < 2) return std::nullopt;
    const std::optional<StraightPath> path = FitStraightPath(State.MercuryPositions);
    if (!path) return std::nullopt;
    const PreciseCircle sun = MarkedPrecise(1);
    double psi = double(-State.RotationAngle);   // radians: a single image's entered direction
    if (State.SunImageCount == 2) {
        const PreciseCircle sun2 = MarkedPrecise(2);
        psi = std::atan2(double(sun.Y - sun2.Y), double(sun2.X - sun.X));
    }
    const std::array<double, 2> at = path->At(SecondsOfDay(State.TimeText));
    const std::array<double, 2> point = PicturePointOf(sun, psi, at[0], at[1]);
    PreciseCircle mercury;
    mercury.X = point[0];
    mercury.Y = point[1];
    if (!std::isfinite(point[0]) || !std::isfinite(point[1])) return std::nullopt;
    return DisplayedCircle(mercury, State.ReductionFactor);
}
