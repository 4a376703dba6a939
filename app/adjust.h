#pragma once
// Circle adjustment and key dispatch: the application's tick routine.
#include <string>

#include "core/pixels.h"

// The tick routine: starts the first data entry, then takes at most one key per tick and acts
// on it (arrow keys move the circle, Page Up/Down change its radius, Return confirms it, a, d,
// w, s pan the picture, F1 help, p pause, F9 screenshot, Esc next measurement).
void HandleKeys();

// Draws the marks list of the confirmed circles again at the right edge.
void RedrawMarksList();
// Key handling waits for the next key, which ends the pause and is discarded.
void Pause();
// Ends the pause; after the help page the picture and circles come back.
void Resume();

// File name of screenshot number n: "Ergebnis01.bmp" .. "Ergebnis99.bmp", then "Ergebnis100.bmp".
std::string ScreenshotName(int number);
// The first screenshot number from `from` on whose file does not exist in the current folder.
int FreeScreenshotNumber(int from);

// The circle being adjusted moves to a new place: erased where it was (the redraw follows).
void MoveCurrentCircle(const Circle& to);
// The measurement screen after the circle being adjusted has changed: picture, status line,
// circles, readout and magnifier.
void RedrawAfterCircleChange();
// A message in the status line in place of the key hint, until the next key redraws it.
void ShowStatusMessage(const std::string& message);
