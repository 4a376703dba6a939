#pragma once
// The circle fits on arbitrary small pictures and start circles: FitSun and FitMercury, the
// search for Mercury on a whole disc and the look at a photograph without any start. What must
// hold: they return (never throw, never hang), every failure is a FitFailure, and a fit that
// succeeds gives finite circles with an honest-looking covariance. Shared by the fuzz target
// and the tests that replay what it found.
//
// The input describes the picture rather than being it, so that the fuzzer meets Suns: its first
// bytes set the picture's size (16 to 96 pixels each way), the sky, a limb-darkened disc, a dark
// spot like Mercury and the start circles (some of them NaN, infinite or huge), and the rest is
// added to the pixels, so the fuzzer can also draw what it likes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fit/limbfit.h"
#include "fit/mercurysearch.h"
#include "folder/finding.h"

namespace fuzzing {

class FitInput {
public:
    FitInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    double Share() { return Byte() / 255.0; }
    // A start value near a place, or now and then one no picture has.
    double Start(double near, double spread)
    {
        switch (Byte() % 16) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -1e300;
        case 3: return 0;
        default: return near + (Share() - 0.5) * 2 * spread;
        }
    }
    const uint8_t* Rest(size_t& size) const
    {
        size = at_ < size_ ? size_ - at_ : 0;
        return data_ + std::min(at_, size_);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct FitPicture {
    int width = 16;
    int height = 16;
    std::vector<uint32_t> pixels;
    double sunX = 0, sunY = 0, sunRadius = 0;
    double mercuryX = 0, mercuryY = 0, mercuryRadius = 0;

    PixelView View() const { return {pixels.data(), width, height, width}; }
};

inline uint32_t Grey(double level)
{
    const uint32_t v = uint32_t(std::lround(std::fmin(255, std::fmax(0, level))));
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

inline FitPicture MakeFitPicture(FitInput& in)
{
    FitPicture p;
    p.width = 16 + in.Byte() % 81;
    p.height = 16 + in.Byte() % 81;
    const double sky = in.Share() * 80;
    const double disc = sky + in.Share() * (255 - sky);
    const double darkening = in.Share();
    p.sunX = in.Share() * p.width;
    p.sunY = in.Share() * p.height;
    p.sunRadius = 4 + in.Share() * 60;
    p.mercuryX = p.sunX + (in.Share() - 0.5) * 2 * p.sunRadius;
    p.mercuryY = p.sunY + (in.Share() - 0.5) * 2 * p.sunRadius;
    p.mercuryRadius = 0.5 + in.Share() * 3;
    size_t restSize = 0;
    const uint8_t* rest = in.Rest(restSize);
    p.pixels.resize(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double r = std::hypot(x - p.sunX, y - p.sunY) / p.sunRadius;
            double level = sky;
            if (r < 1) level = sky + (disc - sky) * (1 - darkening * (1 - std::sqrt(1 - r * r)));
            if (std::hypot(x - p.mercuryX, y - p.mercuryY) < p.mercuryRadius) level = sky;
            const size_t at = size_t(y) * p.width + x;
            if (restSize > 0) level += int(rest[at % restSize]) - 128;
            p.pixels[at] = Grey(level);
        }
    return p;
}

inline bool CircleSound(const FittedCircle& c)
{
    if (!std::isfinite(c.X) || !std::isfinite(c.Y) || !std::isfinite(c.Radius) || !(c.Radius > 0)) return false;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(c.Covariance[i][i]) || c.Covariance[i][i] < 0) return false;
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(c.Covariance[i][j])) return false;
    }
    return true;
}

inline bool IsFailure(FitFailure failure)
{
    switch (failure) {
    case FitFailure::None:
    case FitFailure::PictureTooSmall:
    case FitFailure::InvalidStart:
    case FitFailure::CircleOutsidePicture:
    case FitFailure::NoDisc:
    case FitFailure::LimbNotFound:
    case FitFailure::NothingMercuryLike:
    case FitFailure::OffTheSun:
    case FitFailure::NotMercurysSize:
    case FitFailure::TooUncertain:
    case FitFailure::Overexposed: return true;
    }
    return std::strlen(FailureName(failure)) > 0;   // a kind added since: it has a name
}

// The broken property, or empty when every one holds.
inline std::string CheckFits(const uint8_t* data, size_t size)
{
    FitInput in(data, size);
    const double sunStartX = in.Start(0, 1), sunStartY = in.Start(0, 1), sunStartRadius = in.Start(0, 1);
    const double mercuryStartX = in.Start(0, 1), mercuryStartY = in.Start(0, 1), mercuryStartRadius = in.Start(2, 2);
    const double reach = in.Share() * 0.5;
    const FitPicture picture = MakeFitPicture(in);
    const PixelView view = picture.View();
    try {
        const SunFit sun = FitSun(view, picture.sunX + sunStartX * picture.sunRadius * 0.3,
                                  picture.sunY + sunStartY * picture.sunRadius * 0.3,
                                  picture.sunRadius * (1 + 0.2 * sunStartRadius));
        if (!IsFailure(sun.Failure)) return "FitSun's failure is a FitFailure";
        if (sun.Failure == FitFailure::None && (!CircleSound(sun.Circle) || sun.SectorsUsed > sun.Sectors))
            return "a fitted Sun is a finite circle with a covariance";
        FittedCircle onSun;
        onSun.X = picture.sunX;
        onSun.Y = picture.sunY;
        onSun.Radius = picture.sunRadius;
        const FittedCircle& sunCircle = sun.Failure == FitFailure::None ? sun.Circle : onSun;
        const MercuryFit mercury =
            FitMercury(view, picture.mercuryX + mercuryStartX * 3, picture.mercuryY + mercuryStartY * 3, mercuryStartRadius,
                       sunCircle, sun.Failure == FitFailure::None ? &sun : nullptr, {}, reach);
        if (!IsFailure(mercury.Failure)) return "FitMercury's failure is a FitFailure";
        if (mercury.Failure == FitFailure::None && !CircleSound(mercury.Circle))
            return "a fitted Mercury is a finite circle with a covariance";
        for (const MercuryCandidate& candidate : FindMercuryCandidates(view, sunCircle, 4))
            if (!std::isfinite(candidate.X) || !std::isfinite(candidate.Y) || candidate.X < -1 || candidate.Y < -1
                || candidate.X > picture.width || candidate.Y > picture.height)
                return "a candidate for Mercury lies in the picture";
        const PhotographFinding finding = FindInPhotograph(view, 0.001);
        if (finding.suns.size() > 2) return "a photograph shows one or two Suns";
        if (!finding.mercury.empty() && finding.mercury.size() != finding.suns.size())
            return "Mercury is found on every Sun or on none";
        if (finding.failure.empty() == finding.mercury.empty()) return "a photograph without Mercury says why";
    } catch (...) {
        return "the fits never throw";
    }
    return "";
}

} // namespace fuzzing
