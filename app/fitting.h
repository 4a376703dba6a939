#pragma once
// Key f: the current circle fitted to the picture's full-size pixels, the Sun's limb or Mercury,
// to a fraction of a pixel, with its uncertainty.
#include <string>

#include "fit/limbfit.h"

// Fits the circle being adjusted: a Sun circle to the nearest solar limb, a Mercury circle to
// Mercury on its Sun. On success the circle takes the fitted values (CurrentFit) and is drawn
// there; otherwise the status line says why and the circle stays as it was.
void FitCurrentCircle();

// The status-line text of a failed fit in the language (1 German, 2 English).
std::string FitFailureText(FitFailure failure, int language);
