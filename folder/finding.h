#pragma once
// One photograph looked at without any start circle: its images of the Sun, and Mercury on
// them. The steps are the fits of the measurement core (core/photograph.h); what is added here
// is where they start.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/photograph.h"

// The Sun images of a picture: every bright disc the coarse survey finds, fitted; the same
// Sun found twice counts once, and a disc whose radius is not the Sun's (some other bright
// thing) is left out. One or two, largest support first; none when no Sun can be fitted.
// unfitted, where given, tells why a disc was not fitted: Overexposed (its clipped light) before
// TooUncertain (a circle no real fit gives) before any other failure; None when none failed.
std::vector<SunCircle> FindSuns(const PixelView& picture, FitFailure* unfitted = nullptr);

// Every dark spot on the Sun's disc that the fit takes for Mercury (black, round, of its size,
// not a sunspot), each once, the most like Mercury first (clear of sunspots before beside one,
// then the darkest and roundest, MercuryFit::Likeness). Every spot is fitted: the darkest may
// be a sunspot that passes, where Mercury passes better.
std::vector<MercuryCircle> SpotsLikeMercury(const PixelView& picture, const SunCircle& sun,
                                            const KnownMercuryShare& known = {});

// Mercury anywhere on the Sun's disc: the first of those spots that confirm confirms, with what
// confirm returned for it (the other Sun's Mercury).
struct MercuryOnDisc {
    MercuryCircle mercury;
    MercuryCircle confirmation;
};
std::optional<MercuryOnDisc> BestMercuryOnDisc(
    const PixelView& picture, const SunCircle& sun,
    const std::function<std::optional<MercuryCircle>(const MercuryCircle&)>& confirm,
    const KnownMercuryShare& known = {});

// Mercury near a point (full-size pixels) on the Sun, where another image or the path puts it;
// at the limb also in the notch it makes there.
std::optional<MercuryCircle> FindMercuryNear(const PixelView& picture, const SunCircle& sun, double x, double y,
                                             const KnownMercuryShare& known = {});

// What one photograph shows: one or two Suns (in the order found, not yet that of the
// exposures) and Mercury on each of them. On a double exposure Mercury must have moved west
// against the Sun between the exposures by at least leastMoveRadii (solar radii; 0: no check),
// which a sunspot does not. known: Mercury's size relative to the Sun's where the date tells it
// (held where the picture cannot tell it, as in the notch at the limb).
struct PhotographFinding {
    std::vector<SunCircle> suns;
    std::vector<MercuryCircle> mercury;   // mercury[i] on suns[i], when found on every Sun
    std::string failure;                  // why it cannot be measured; empty when it can
    // A single image's other spots that passed for Mercury, the most like it first: one of them
    // may be Mercury where the one taken is a sunspot.
    std::vector<MercuryCircle> otherSpots;
};

PhotographFinding FindInPhotograph(const PixelView& picture, double leastMoveRadii = 0,
                                   const KnownMercuryShare& known = {});

// What Mercury moves against the Sun in seconds of time, solar radii: about 4.2" a minute in
// every transit (3.9" to 4.5"), on a Sun of about 960" radius.
inline double MercuryMoveRadii(double seconds) { return 0.07 * seconds / 960; }

// Mercury on each Sun again, searched near the given points only (full-size pixels, one per
// Sun in the finding's order): the path of the other photographs predicts them.
PhotographFinding FindAgainNear(const PixelView& picture, const PhotographFinding& earlier,
                                const std::vector<std::array<double, 2>>& near, const KnownMercuryShare& known = {});
