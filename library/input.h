#pragma once
// File test, wait, and the prompts that read typed values (number text is library/numbertext).
#include <cstdint>
#include <string>

#include "library/numbertext.h"

// True when the file (UTF-8 path) can be opened for reading; folders count as not readable.
// Nothing is read or changed.
bool FileReadable(const std::string& name);

// Waits until more than the given number of milliseconds have passed, counted at millisecond
// resolution from the call. No key is handled and no tick acts meanwhile, but the window shows
// what was drawn before the wait for the whole wait. Negative values return at once.
void WaitMs(int milliseconds);

// Shows the line-entry dialog with the prompt and text as the proposed answer; text receives
// the answer. Cancelling ends the program instead, so it always returns with an answer.
void AskLine(const std::string& prompt, std::string& text);
// As AskLine, again and again until text is a number (a comma counts as the decimal point).
// Every rejection writes the bell character on the main window (WriteText).
void AskReal(const std::string& prompt, std::string& text, Real& value);
// As AskReal for a 32-bit integer; commas are not replaced.
void AskInteger(const std::string& prompt, std::string& text, int32_t& value);
