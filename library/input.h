#pragma once
// Number text, file test and wait; the prompts that read typed values live here too.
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

// True when the file (UTF-8 path) can be opened for reading; folders count as not readable.
// Nothing is read or changed.
bool FileReadable(const std::string& name);

// Busy-waits until more than the given number of milliseconds have passed, counted at
// millisecond resolution from the call; runs no event loop. Negative values return at once.
void WaitMs(int milliseconds);

// Shows the line-entry dialog with the prompt and text as the proposed answer; text receives
// the answer. Cancelling ends the program instead, so it always returns with an answer.
void AskLine(const std::string& prompt, std::string& text);
// As AskLine, again and again until text is a number (a comma counts as the decimal point).
// Every rejection writes the bell character on the main window (WriteText).
void AskReal(const std::string& prompt, std::string& text, Real& value);
// As AskReal for a 32-bit integer; commas are not replaced.
void AskInteger(const std::string& prompt, std::string& text, int32_t& value);
