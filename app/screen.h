#pragma once
#include <string>

#include "core/pixels.h"

// The fixed texts of the measurement screen: the status line at the bottom, the readout of the
// current circle at the top left, and the help page that F1 shows.

// Names the circle being adjusted and the keys (or shows State.StatusMessage in place of the
// keys); what a longer status line before it left to its right is painted black. Leaves
// "Courier" 10 bold and anchoring (0, 0).
void StatusLine();
// Position and radius of CurrentCircle in full-size pixels; of a fitted circle to the decimals
// its 1-sigma's two significant digits need, the 1-sigma and the mark that it was fitted.
void CircleReadout();
// After a fitted circle: its longer readout painted black before the next redraw.
void EraseFittedReadout();
// Covers the picture with the key hints, the program's own keys below the others, and sets
// HelpShown.
void HelpPage();
// The name of the circle the user adjusts after MarkedCount confirmations ("" when complete).
std::string CircleName();
// Width in pixels of a saved screen (screenshots, the evaluation picture): the window width cut
// down to a multiple of 32.
int SavedScreenWidth();

// True while a circle of the measurement is being adjusted (not once all are confirmed).
bool CircleBeingAdjusted();
// The magnifier's insets for the circle being adjusted, while the magnifier is on and a circle
// is being adjusted (the full-size picture is decoded for it when first needed).
void ShowMagnifier();
// Paints the places of the insets shown black; the picture drawn next covers what lies on it.
void EraseMagnifier();
// The insets have been painted over (help page, results screen, a cleared screen).
void ForgetMagnifier();
// The precise circle being adjusted: its fit, or the whole displayed pixels placed by keys.
PreciseCircle CurrentPrecise();
