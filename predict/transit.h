#pragma once
// Transits of Mercury: finding them, their contacts and greatest transit.
//
// Contacts I and IV are the outer ones (separation of the centres = S + m), II and III the inner
// ones (separation = S - m), with S the Sun's apparent semidiameter and m Mercury's apparent
// radius at that instant; each is the root of the continuous separation function (Brent,
// rootfinding.h) solved to 0.001 s. Greatest transit is the least separation (Brent's
// minimisation). A grazing transit whose least separation exceeds S - m has no II and III; with a
// site Mercury may even miss the disc (no contact at all).
//
// Transits are found from Mercury's inferior conjunctions in heliocentric longitude (every
// 116 days or so); a conjunction gives a transit when the least geocentric separation is below
// S + m.
#include <array>
#include <optional>

#include "predict/offset.h"
#include "predict/timescales.h"

namespace predict {

enum ContactIndex { ContactI = 0, ContactII = 1, ContactIII = 2, ContactIV = 3 };

struct ContactPrediction {
    double jdUt = 0;
    double positionAngleDegrees = 0;             // of Mercury's centre from the Sun's centre
    std::optional<double> sunAltitudeDegrees;    // with a site: geometric, the Sun's centre
};

struct TransitPrediction {
    std::array<std::optional<ContactPrediction>, 4> contacts;   // I, II, III, IV
    double greatestJdUt = 0;
    double leastSeparationArcsec = 0;
    double greatestPositionAngleDegrees = 0;
    std::optional<double> greatestSunAltitudeDegrees;
    double sunSemidiameterArcsec = 0;   // at greatest transit
    double mercuryRadiusArcsec = 0;     // at greatest transit
    double deltaTSeconds = 0;           // at greatest transit
};

// Inferior conjunctions of Mercury in heliocentric ecliptic longitude (TT Julian dates): the
// first after, the last before, a given instant.
double NextInferiorConjunctionJdTt(double jdTt);
double PreviousInferiorConjunctionJdTt(double jdTt);

// The transit around an inferior conjunction for the settings (geocentric or for a site), or
// none when Mercury passes outside the Sun's disc there.
std::optional<TransitPrediction> TransitAtConjunction(double conjunctionJdTt,
                                                      const PredictionSettings& settings);

// The transit that is under way (geocentric contact I to IV) on a UT date, for the settings;
// when there is none, the nearest transits before and after it (geocentric, with the
// settings' Delta T and conventions).
struct TransitSearch {
    std::optional<TransitPrediction> transit;
    std::optional<TransitPrediction> before;
    std::optional<TransitPrediction> after;
};
TransitSearch FindTransitOnDate(const CalendarDate& date, const PredictionSettings& settings);

}  // namespace predict
