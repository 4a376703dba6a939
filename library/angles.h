#pragma once
// Angles typed by the user, and the direction of a plane vector.
#include <string>

#include "library/input.h"

// Reads an angle in degrees ("17.5", "17,5", "-23d26'", "23g26m21\"", "12d30'15") or in hours
// of time ("2h30m", "2h30min", "1h2m3s"). Markers are lower case only; a leading '-' negates
// the whole angle, and each part may carry its own sign. Returns radians; ok is false, and the
// result 0, when any part cannot be read.
Real ParseAngle(const std::string& text, bool& ok);

// Direction of the vector (x, y) in radians in (-pi, pi], counter-clockwise from +x with y
// pointing up; the vertical component comes first. (0, 0) gives 0, y = 0 with x < 0 gives +pi.
Real DirectionAngle(Real y, Real x);

// Degrees brought into [0, 360).
Real DegreesInOneTurn(Real degrees);
