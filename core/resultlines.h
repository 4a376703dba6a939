#pragma once
// The lines of the results files: the results text file with Mercury's relative positions, the
// pixel-positions file with the raw circles of double exposures, and the names derived from
// the results file's name. The functions below give the lines without line ends.
#include <array>
#include <cstdint>
#include <string>

#include "core/evaluation.h"
#include "core/pixels.h"
#include "core/records.h"

// Header of the results file.
std::string ResultsHeaderLine1();
std::string ResultsHeaderLine2();

// The record of a single image. pictureFolder ends with '/'.
std::string SingleResultsLine(const std::string& timeText, const SingleEvaluation& e, const std::string& pictureFolder,
                              const std::string& pictureName);

// The two records of a double exposure: Mercury 1 at timeText, Mercury 2 at the second
// exposure's time (timeDifference seconds later) with the Sun's angular radius and the picture.
std::array<std::string, 2> DoubleResultsLines(const std::string& timeText, int32_t timeDifference, const DoubleEvaluation& e,
                                              const std::string& pictureFolder, const std::string& pictureName);

// Header of the pixel-positions file; declinationText as entered.
std::array<std::string, 5> PixelHeaderLines(const std::string& declinationText);

// The 13 fields of a pixel-positions record (without tabs): the two texts as entered, the
// circles of marked slots 1 to 4 as the program shows them in full-size pixels, rounded to whole
// pixels (radius only for the Suns), and psi (degrees, the direction from Sun 1 to Sun 2) ending
// in "!!!".
std::array<std::string, 13> PixelRecordFields(const std::string& timeText, const std::string& timeDifferenceText,
                                              const std::array<PreciseCircle, 5>& marked, Real psi);
// The same fields joined by one tab each.
std::string PixelRecordLine(const std::string& timeText, const std::string& timeDifferenceText,
                            const std::array<PreciseCircle, 5>& marked, Real psi);

// The time of day hh:mm:ss of a number of seconds since midnight, rounded to the nearest
// second and brought into one day.
std::string ClockTimeText(double secondsOfDay);

// hh:mm:ss of the second exposure: timeText's hours, minutes and seconds plus timeDifference
// seconds, wrapping at midnight in either direction.
std::string SecondExposureTime(const std::string& timeText, int32_t timeDifference);

// A field of the exposure time read as an integer: blanks before the digits are allowed, the
// value is that of the leading digits, 0 when there are none.
int32_t LeadingNumber(const std::string& field);

// Names derived from the results file's full name (folder and name as entered); only the
// file's own name is changed, never the folder.
// "Pixel" goes before the first ".txt" of the name, else before its extension, else at its end.
std::string PixelFileNameOf(const std::string& resultsFullName);
// The name's extension replaced by ".bmp", or ".bmp" appended when it has none.
std::string ResultPictureFileNameOf(const std::string& resultsFullName);
// The record file beside the results file: the extension replaced by ".csv" (or appended).
std::string RecordFileNameOf(const std::string& resultsFullName);

// ---------------------------------------------------------------- the record file's rows

// What every row of an evaluation shares. Angles as entered: declination and rotation in
// degrees (the rotation of single images only).
struct RecordContext {
    std::string timeText;      // the exposure time, hh:mm:ss
    std::string picturePath;   // folder and name
    int32_t reductionFactor = 1;
    Real declinationDegrees = 0;
};

// The row of a single image; betaDegrees is the entered rotation angle.
RecordRow SingleRecordRow(const RecordContext& context, Real betaDegrees, const PreciseCircle& sun,
                          const PreciseCircle& mercury, const SingleEvaluation& e);
// The two rows of a double exposure: Mercury 1 at the exposure time, Mercury 2 timeDifference
// seconds later.
std::array<RecordRow, 2> DoubleRecordRows(const RecordContext& context, int32_t timeDifference,
                                          const std::array<PreciseCircle, 5>& marked, const DoubleEvaluation& e);
