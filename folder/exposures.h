#pragma once
// Which Sun image of a double exposure is the first exposure, and the circles in the order the
// evaluation takes them.
//
// With the drive stopped the Sun drifts west between the exposures, and Mercury moves west
// relative to the Sun too. Taken the wrong way round, the two Suns turn the measured position
// about the Sun's centre by half a turn, (x', y') into (-x', -y') nearly, while the drift
// and Mercury's small motion between the exposures still point the same way: one photograph
// alone cannot tell. What tells is where Mercury should stand at the photograph's time (the
// ephemeris gives x', which a mirrored picture does not change), or the drift's direction on
// the picture in the other photographs of the series, which the camera keeps, or, for a series
// with neither, that Mercury moves west across the Sun: x' grows with time.
#include <optional>

#include "core/photograph.h"
#include "folder/finding.h"

// The circles in slot order with suns[first] as the first exposure (Sun 1 and Mercury 1);
// a single image's Sun and Mercury in slots 1 and 2. Mercury's slots stay empty where it was not
// found on every Sun.
MarkedCircles CirclesInOrder(const PhotographFinding& finding, int first);

// The squeezes of the Suns in the same slots (none where a Sun is round).
SunSqueezes SqueezesInOrder(const PhotographFinding& finding, int first);

// Direction of the drift from Sun 1 to Sun 2, radians counter-clockwise from the picture's +x
// axis with y up.
double DriftDirection(const PhotographFinding& finding, int first);

// The first exposure judged from the predicted x' (solar radii, west) at the photograph's time:
// the order whose Mercury 1 lies nearer to it along x', when the two orders differ by more than
// `decisive` solar radii there; else nothing.
std::optional<int> FirstByPrediction(const PhotographFinding& finding, const PhotographSetting& setting,
                                     double predictedX, double decisive = 0.05);

// The first exposure whose drift lies nearer to the reference direction (radians).
int FirstByDrift(const PhotographFinding& finding, double referenceDriftRadians);
