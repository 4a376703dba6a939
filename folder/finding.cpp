#include "folder/finding.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "fit/limbfit_detect.h"
#include "fit/limbfit_math.h"
#include "fit/mercurysearch.h"

namespace {

constexpr double SameSunShare = 0.25;      // of the radius: two fits this close are one Sun
constexpr double SunRadiusTolerance = 0.1; // Sun images of one picture have the same radius
constexpr double ExpectedMercury = 0.5 * (MercuryLeastRadius + MercuryGreatestRadius);   // solar radii
// Mercury 2 stands where Mercury 1 does on its Sun, moved by what Mercury moves relative to the
// Sun between the exposures (a few thousandths of a radius): this far off it is not Mercury 2.
constexpr double LargestShiftMismatch = 0.03;   // solar radii

double CentreDistance(const SunCircle& a, const SunCircle& b)
{
    return std::hypot(double(a.circle.X - b.circle.X), double(a.circle.Y - b.circle.Y));
}

PreciseCircle StartAt(double x, double y, double radius)
{
    PreciseCircle start;
    start.X = x;
    start.Y = y;
    start.Radius = radius;
    return start;
}

double ExpectedMercuryRadius(const SunCircle& sun) { return ExpectedMercury * double(sun.circle.Radius); }

// Mercury's offset from its Sun's centre, full-size pixels.
std::array<double, 2> OffsetOf(const MercuryCircle& mercury, const SunCircle& sun)
{
    return {double(mercury.circle.X - sun.circle.X), double(mercury.circle.Y - sun.circle.Y)};
}

// Whether a is more like Mercury than b: one found clear of any sunspot before one found beside a
// penumbra (which a sunspot's umbra, its penumbra left out, may pass for), then the darker and
// rounder, whether their radii were fitted or held. (Near its circle `f` takes a fitted radius
// before a held one, for the notch at the limb; on the whole disc that would take a grey spot,
// its radius fitted, before Mercury in clipped light, its radius held at the transit's.)
bool MoreMercuryLike(const MercuryCircle& a, const MercuryCircle& b)
{
    if (a.besideSpot != b.besideSpot) return !a.besideSpot;
    return a.likeness > b.likeness;
}

// Two fits closer than this (full-size pixels) found the same spot.
constexpr double SameSpotPixels = 1;

} // namespace

// Of two reasons why discs were not fitted, the one that tells the user more.
FitFailure MoreTelling(FitFailure a, FitFailure b)
{
    for (const FitFailure telling : {FitFailure::Overexposed, FitFailure::TooUncertain})
        if (a == telling || b == telling) return telling;
    return a != FitFailure::None ? a : b;
}

std::vector<SunCircle> FindSuns(const PixelView& picture, FitFailure* unfitted)
{
    std::vector<SunCircle> suns;
    if (unfitted) *unfitted = FitFailure::None;
    const limbfit::DiscSurvey survey = limbfit::SurveyDiscs(picture);
    if (!survey.ok) return suns;
    for (const limbfit::DiscCandidate& disc : survey.discs) {
        const SunCircle sun = FitSunCircle(picture, StartAt(disc.x, disc.y, disc.radius), 1);
        if (unfitted) *unfitted = MoreTelling(*unfitted, sun.fit.Failure);
        if (sun.fit.Failure != FitFailure::None) continue;
        const auto same = std::find_if(suns.begin(), suns.end(), [&](const SunCircle& other) {
            return CentreDistance(sun, other) < SameSunShare * double(other.circle.Radius);
        });
        if (same == suns.end())
            suns.push_back(sun);
        else if (sun.fit.SectorsUsed > same->fit.SectorsUsed)
            *same = sun;
    }
    if (suns.empty()) return suns;
    // The Sun images are the largest discs; anything much smaller or larger is something else.
    std::stable_sort(suns.begin(), suns.end(),
                     [](const SunCircle& a, const SunCircle& b) { return a.fit.SectorsUsed > b.fit.SectorsUsed; });
    const double radius = double(suns.front().circle.Radius);
    std::erase_if(suns, [&](const SunCircle& sun) {
        return std::fabs(double(sun.circle.Radius) / radius - 1) > SunRadiusTolerance;
    });
    if (suns.size() > 2) suns.resize(2);
    return suns;
}

std::vector<MercuryCircle> SpotsLikeMercury(const PixelView& picture, const SunCircle& sun,
                                            const KnownMercuryShare& known)
{
    const double radius = ExpectedMercuryRadius(sun);
    std::vector<MercuryCircle> passed;
    std::vector<MercuryCircle> fitted;
    for (const MercuryCandidate& candidate : FindMercuryCandidates(picture, sun.fit.Circle)) {
        // The candidate is where the spot is: the fit looks close to it only.
        const MercuryCircle mercury =
            FitMercuryCircle(picture, StartAt(candidate.X, candidate.Y, radius), sun.circle, &sun.fit, 1, known, 0);
        if (mercury.failure != FitFailure::None) continue;
        const bool again = std::any_of(fitted.begin(), fitted.end(), [&](const MercuryCircle& other) {
            return std::hypot(double(other.circle.X - mercury.circle.X), double(other.circle.Y - mercury.circle.Y))
                   < SameSpotPixels;
        });
        fitted.push_back(mercury);
        if (!again) passed.push_back(mercury);
    }
    std::stable_sort(passed.begin(), passed.end(), MoreMercuryLike);
    return passed;
}

std::optional<MercuryOnDisc> BestMercuryOnDisc(
    const PixelView& picture, const SunCircle& sun,
    const std::function<std::optional<MercuryCircle>(const MercuryCircle&)>& confirm, const KnownMercuryShare& known)
{
    for (const MercuryCircle& mercury : SpotsLikeMercury(picture, sun, known))
        if (const std::optional<MercuryCircle> confirmed = confirm(mercury)) return MercuryOnDisc{mercury, *confirmed};
    return std::nullopt;
}

std::optional<MercuryCircle> FindMercuryNear(const PixelView& picture, const SunCircle& sun, double x, double y,
                                             const KnownMercuryShare& known)
{
    const MercuryCircle mercury =
        FitMercuryCircle(picture, StartAt(x, y, ExpectedMercuryRadius(sun)), sun.circle, &sun.fit, 1, known);
    if (mercury.failure != FitFailure::None) return std::nullopt;
    return mercury;
}

namespace {

// Mercury on the other Sun of a double exposure, where Mercury on the first puts it: the same
// offset from its Sun's centre, moved by what Mercury moves against the Sun between the
// exposures. Mercury moves west, as the Sun drifts, so its offset grows along the drift from
// the first exposure to the second, whichever of the two Suns is the first: from sun `from` to
// sun `to` the move along the line from `from` to `to` is the same either way round. A sunspot
// does not move; leastMove (solar radii, 0 for no check) tells them apart.
std::optional<MercuryCircle> MercuryLikeOn(const PixelView& picture, const SunCircle& to, const SunCircle& from,
                                           const MercuryCircle& mercury, double leastMove,
                                           const KnownMercuryShare& known)
{
    const std::array<double, 2> offset = OffsetOf(mercury, from);
    const double x = double(to.circle.X) + offset[0], y = double(to.circle.Y) + offset[1];
    std::optional<MercuryCircle> found = FindMercuryNear(picture, to, x, y, known);
    if (!found) return std::nullopt;
    const std::array<double, 2> offsetHere = OffsetOf(*found, to);
    const double radius = double(to.circle.Radius);
    const std::array<double, 2> move{offsetHere[0] - offset[0], offsetHere[1] - offset[1]};
    if (std::hypot(move[0], move[1]) > LargestShiftMismatch * radius) return std::nullopt;
    const double drift = CentreDistance(from, to);
    const double alongDrift = (move[0] * double(to.circle.X - from.circle.X) + move[1] * double(to.circle.Y - from.circle.Y)) / drift;
    if (leastMove > 0 && alongDrift < leastMove * radius) return std::nullopt;
    return found;
}

// A disc whose light is clipped over this share of it may have swallowed Mercury's shadow there
// (a disc 1.5 times as bright as the levels hold, its limb darkened as the Sun's, is clipped
// out to some nine tenths of its radius, while its limb is not).
constexpr double LeastClippedShare = 0.05;

// A disc this share of which lies beyond the picture's edges may have Mercury there.
constexpr double LeastCutShare = 0.01;

// Of the Sun's disc within 0.95 of its radius, from some 3000 of its pixels: the share beyond the
// picture's edges, and of the rest the share clipped at the top of the scale.
struct DiscShares {
    double cut = 0;
    double clipped = 0;
};

DiscShares SharesOf(const PixelView& picture, const SunCircle& sun)
{
    const double radius = 0.95 * double(sun.circle.Radius);
    const double step = std::max(1.0, radius / 30);
    int inside = 0, outside = 0, clipped = 0;
    for (double dy = -radius; dy <= radius; dy += step)
        for (double dx = -radius; dx <= radius; dx += step) {
            if (dx * dx + dy * dy > radius * radius) continue;
            const long x = std::lround(double(sun.circle.X) + dx), y = std::lround(double(sun.circle.Y) + dy);
            if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height) {
                ++outside;
                continue;
            }
            ++inside;
            clipped += limbfit::Clipped(limbfit::RowOf(picture, int(y))[x]);
        }
    DiscShares shares;
    if (inside + outside > 0) shares.cut = double(outside) / (inside + outside);
    if (inside > 0) shares.clipped = double(clipped) / inside;
    return shares;
}

// Why nothing like Mercury was found, with what the Suns tell of it: an overexposed Sun's light
// may have swallowed Mercury's shadow, whether its limb is clipped too or not; else on a Sun cut
// by the picture's edge Mercury may stand beyond it.
std::string NothingFound(const PixelView& picture, const std::vector<SunCircle>& suns, const std::string& reason)
{
    bool overexposed = false, cut = false;
    for (const SunCircle& sun : suns) {
        const DiscShares shares = SharesOf(picture, sun);
        overexposed = overexposed || sun.fit.Overexposed || shares.clipped >= LeastClippedShare;
        cut = cut || shares.cut >= LeastCutShare;
    }
    if (overexposed) return reason + " (the Sun's light is clipped: overexposed)";
    if (cut) return reason + " (a Sun is cut by the picture's edge: Mercury may stand beyond it)";
    return reason;
}

} // namespace

PhotographFinding FindInPhotograph(const PixelView& picture, double leastMoveRadii, const KnownMercuryShare& known)
{
    PhotographFinding finding;
    FitFailure unfitted = FitFailure::None;
    finding.suns = FindSuns(picture, &unfitted);
    if (finding.suns.empty()) {
        finding.failure = unfitted == FitFailure::Overexposed
                              ? "no Sun measured: its light is clipped (overexposed) down to its limb's foot"
                          : unfitted == FitFailure::TooUncertain
                              ? "no Sun measured: its limb leaves the circle uncertain by more than "
                                    + std::to_string(int(SunGreatestSigma)) + " pixels"
                              : "no Sun found";
        return finding;
    }
    if (finding.suns.size() == 1) {
        std::vector<MercuryCircle> spots = SpotsLikeMercury(picture, finding.suns[0], known);
        if (spots.empty()) {
            finding.failure = NothingFound(picture, finding.suns, "nothing like Mercury on the Sun");
            return finding;
        }
        finding.mercury = {spots.front()};
        finding.otherSpots.assign(spots.begin() + 1, spots.end());
        return finding;
    }
    // Two Suns: Mercury searched on the whole of one, and confirmed on the other where the
    // first puts it; where the first shows none that the other confirms (a cloud, the other
    // Sun's glow), the other way round.
    for (int first : {0, 1}) {
        const SunCircle& sun = finding.suns[size_t(first)];
        const SunCircle& otherSun = finding.suns[size_t(1 - first)];
        const std::optional<MercuryOnDisc> found = BestMercuryOnDisc(picture, sun, [&](const MercuryCircle& mercury) {
            return MercuryLikeOn(picture, otherSun, sun, mercury, leastMoveRadii, known);
        }, known);
        if (!found) continue;
        finding.mercury.assign(2, MercuryCircle{});
        finding.mercury[size_t(first)] = found->mercury;
        finding.mercury[size_t(1 - first)] = found->confirmation;
        return finding;
    }
    finding.failure = NothingFound(picture, finding.suns, leastMoveRadii > 0 ? "nothing like Mercury on both Suns that moves as "
                                                                      "Mercury does between the exposures"
                                                                    : "nothing like Mercury on both Suns");
    return finding;
}

PhotographFinding FindAgainNear(const PixelView& picture, const PhotographFinding& earlier,
                                const std::vector<std::array<double, 2>>& near, const KnownMercuryShare& known)
{
    PhotographFinding finding;
    finding.suns = earlier.suns;
    for (size_t i = 0; i < finding.suns.size() && i < near.size(); ++i) {
        const std::optional<MercuryCircle> mercury = FindMercuryNear(picture, finding.suns[i], near[i][0], near[i][1], known);
        if (!mercury) {
            finding.mercury.clear();
            finding.failure =
                NothingFound(picture, finding.suns, "nothing like Mercury where the path of the other photographs puts it");
            return finding;
        }
        finding.mercury.push_back(*mercury);
    }
    return finding;
}
