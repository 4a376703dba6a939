#pragma once
#include <string>

// The fixed texts of the measurement screen: the status line at the bottom, the readout of the
// current circle at the top left, and the help page that F1 shows.

// Names the circle being adjusted and the keys; leaves "Courier" 10 bold and anchoring (0, 0).
void StatusLine();
// Position and radius of CurrentCircle in full-size pixels.
void CircleReadout();
// Covers the picture with the key hints and sets HelpShown.
void HelpPage();
// The name of the circle the user adjusts after MarkedCount confirmations ("" when complete).
std::string CircleName();
// Width in pixels of a saved screen (screenshots, the evaluation picture): the window width cut
// down to a multiple of 32.
int SavedScreenWidth();
