#pragma once
// The end of a measurement: the closing drawing on the picture, the evaluation picture, the
// results screen and the results lines.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/evaluation.h"
#include "app/state.h"

// The results screen rows, index = row number; an empty string for an empty row.
// texts: the TextTable row of the current language (slots 14, 19, 20, 21 and 22 are used).
// Circles in full-size pixels as the program shows them, fitted ones with one decimal; behind
// every result, in brackets, the value with its 1-sigma uncertainty, rounded alike (angles
// within [0°, 360°)).
std::vector<std::string> SingleImageRows(const std::array<std::string, TextSlots>& texts, const PreciseCircle& sun,
                                         const PreciseCircle& mercury, const SingleEvaluation& e);
std::vector<std::string> DoubleExposureRows(const std::array<std::string, TextSlots>& texts,
                                            const std::array<PreciseCircle, 5>& marked, const DoubleEvaluation& e);

// ---------------------------------------------------------------- closing drawing and results

// Runs when the last circle of a measurement is confirmed: marks the geometry on the picture,
// saves the screen as the evaluation picture, waits two seconds and calls Evaluate.
void ClosingDrawing();

// Computes the results from the marked circles, draws the results screen and appends the
// results lines (and the pixel-positions line of a double exposure), then commits the files.
void Evaluate();

// Draws the results screen of the last evaluation (State.ResultsRows) in the font in force, and
// sets State.ResultsShown.
void ShowResultsScreen();
