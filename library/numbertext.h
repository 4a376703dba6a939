#pragma once
// Number text: reals and integers as the user types them and as the program writes them.
#include <cstdint>
#include <string>

using Real = long double;   // the program's widest floating-point type (80-bit extended on x86-64)

// value written by the width code w.d: d = 0 gives the value rounded to an integer (halves to
// the even neighbour) in at least w characters; d > 0 gives fixed point with exactly d decimals
// in at least w + d + 2 characters. Never cut. A value that is not finite gives "n/a" in the
// field. The decimal separator is always '.'.
std::string FormatNumber(Real value, Real code);

// Reads a 32-bit signed integer: leading blanks, one sign, then decimal digits or, after "$",
// "x", "X", "0x" or "0X", up to eight hexadecimal digits taken as a 32-bit pattern. errorPos is
// 0 on success, otherwise the position (from 1) of the first character that cannot be used;
// value is then 0.
void ParseInteger(const std::string& text, int32_t& value, int& errorPos);

// Reads a real: leading blanks, optional sign, digits with at most one '.', optional exponent
// (E or e, optional sign, digits). Nothing may follow. errorPos as for ParseInteger; a number
// too large for Real is an error at its exponent (or at the end when it has none).
void ParseReal(const std::string& text, Real& value, int& errorPos);
