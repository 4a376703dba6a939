#pragma once
// The worked double exposure: Sun 1 at (400, 300) and Sun 2 at (700, 300), radius 200; Mercury 1
// at (500, 200) and Mercury 2 at (800, 200), radius 2; 96 seconds apart, declination 0,
// 12:00:00, reduction factor 1. Its results screen, row by row (row 0 to 21), with the
// uncertainties that rounding to whole pixels leaves (1/sqrt(12) pixel in every circle value).
#include <QStringList>

QStringList WorkedExampleRows(bool german);
