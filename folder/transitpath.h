#pragma once
// Where the day's transit of Mercury crosses the Sun's disc, as a check on what a single image
// shows.
//
// A single image has no second exposure, on which Mercury must have moved as Mercury does, and
// a folder may hold too few other photographs for a path of its own; a sunspot may then pass
// for Mercury. The photograph's date still tells the line Mercury draws across the disc that
// day. The check is against that line and not against Mercury's place at the photograph's time,
// so it needs the date only: camera clocks are often off by hours (a time without its UTC
// offset), and along the line Mercury moves 0.25 solar radii an hour. It allows for
//  - the observer's place: the line is the one seen from the Earth's centre, and from the
//    Earth's surface Mercury stands up to 7" (0.008 solar radii) elsewhere against the Sun;
//  - the west direction given for the picture (--rotation) off by a few degrees;
//  - a mirrored picture (a star diagonal, a projection seen from behind), whose y' is south.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/capturetime.h"
#include "core/photograph.h"
#include "folder/finding.h"

// The transit's line as seen from the Earth's centre: Mercury's centre every few minutes from
// contact I to contact IV, x' west and y' north in solar radii of each instant.
struct TransitPath {
    std::vector<std::array<double, 2>> points;
};

// The path of the transit under way on the UT date of the instant, or on the day before or
// after it (a camera's clock taken as UT may have passed midnight); none without a transit.
std::optional<TransitPath> TransitPathAround(const CalendarTime& ut);

// Solar radii: how near the line a position counts as on it, for the observer's place.
inline constexpr double PathPlaceAllowance = 0.012;
// Degrees: how far the picture's west direction may be off.
inline constexpr double PathTurnAllowanceDegrees = 3;

// The least turn about the Sun's centre, in degrees, that brings a position (x', y', solar
// radii) within PathPlaceAllowance of the line or of its mirror image; 180 when no turn does,
// the position lying nearer the Sun's centre than the line comes.
double TurnOffPathDegrees(const TransitPath& path, double x, double y);

// A single image's Mercury kept where it lies on the line, within the allowances: the
// finding's Mercury, else the first of its other spots that does, taken in its place; where
// none does, the finding fails, saying why. A double exposure's finding is left as it is.
void KeepOnTransitPath(PhotographFinding& finding, const PhotographSetting& setting, const TransitPath& path);
