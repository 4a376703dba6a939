#pragma once
// A value with its 1-sigma uncertainty as the program shows it: the 1-sigma to two significant
// digits and the value to the same decimals; no minus sign on a value that rounds to zero;
// angles within one turn. Plain computation.
#include <string>

#include "library/angles.h"
#include "library/numbertext.h"

inline constexpr int MostSigmaDecimals = 8;

// The decimals that show a 1-sigma with two significant digits (0 for a 1-sigma of 10 or more,
// at most MostSigmaDecimals); fallback when the 1-sigma is not a positive finite number.
int SigmaDecimals(Real sigma, int fallback);

// FormatNumber(value, code), with no minus sign on a value written as zero ("-0.0" is " 0.0").
std::string NumberText(Real value, Real code);

// The value in fixed point with the decimals, "-" only when what is written is not zero;
// "n/a" when it is not finite.
std::string DecimalText(Real value, int decimals);


// "0.820137 ± 0.000048", "16.000' ± 0.027'": value and 1-sigma with the 1-sigma's decimals
// (fallbackDecimals where the 1-sigma gives none), the unit behind each. An angle is written
// within [0°, 360°).
std::string ValueWithSigmaText(Real value, Real sigma, int fallbackDecimals, const std::string& unit = "");
std::string AngleWithSigmaText(Real degrees, Real sigma, int fallbackDecimals, const std::string& unit);
