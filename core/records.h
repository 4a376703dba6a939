#pragma once
// The record file (mercury.csv): one comma-separated row per Mercury position, two per double
// exposure, with the circles, their 1-sigma uncertainties and the derived position. The
// writer and the series reader share the column names and the row format defined here.
//
// Text is UTF-8. Numbers are written in their shortest round-trip decimal form ("0.8205",
// "1e-05"), a number that cannot be computed as "nan", a field that does not apply to the
// photograph (Sun 2 of a single image) empty. A field holding a comma, a double quote or a line
// break is quoted as RFC 4180 says.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns in file order.
inline constexpr std::array<std::string_view, 56> RecordColumns{
    "ut", "picture", "sun_images", "mercury", "reduction_factor", "time_difference_s", "declination_deg",
    "rotation_deg",
    "sun1_x", "sun1_y", "sun1_r", "sun1_sigma_x", "sun1_sigma_y", "sun1_sigma_r", "sun1_fitted",
    "sun2_x", "sun2_y", "sun2_r", "sun2_sigma_x", "sun2_sigma_y", "sun2_sigma_r", "sun2_fitted",
    "mercury1_x", "mercury1_y", "mercury1_r", "mercury1_sigma_x", "mercury1_sigma_y", "mercury1_sigma_r",
    "mercury1_fitted",
    "mercury2_x", "mercury2_y", "mercury2_r", "mercury2_sigma_x", "mercury2_sigma_y", "mercury2_sigma_r",
    "mercury2_fitted",
    "psi_deg", "psi_sigma_deg", "rho", "rho_sigma", "theta_deg", "theta_sigma_deg", "x", "x_sigma", "y", "y_sigma",
    "rhos_arcmin", "rhos_sigma_arcmin",
    "sun1_squeeze", "sun1_squeeze_sigma", "sun1_squeeze_deg", "sun1_squeeze_sigma_deg",
    "sun2_squeeze", "sun2_squeeze_sigma", "sun2_squeeze_deg", "sun2_squeeze_sigma_deg",
};

// A circle in full-size pixels of the picture (x to the right, y downwards) with its 1-sigma
// uncertainties; fitted is true when the automatic fit placed it, false when it was set by
// hand.
struct RecordCircle {
    double x = 0;
    double y = 0;
    double r = 0;
    double sigmaX = 0;
    double sigmaY = 0;
    double sigmaR = 0;
    bool fitted = false;
};

// A Sun's squeeze by refraction: 1 - short axis / long axis, and the direction of the short axis,
// degrees counter-clockwise on the picture with y up, in [0, 180); each with its 1-sigma. A round
// Sun (and one placed by keys) has the squeeze 0 and no direction.
struct RecordSqueeze {
    double share = 0;
    double shareSigma = 0;
    std::optional<double> directionDegrees;
    std::optional<double> directionSigmaDegrees;
};

// One row. A value NaN is written "nan"; an empty optional leaves the field empty.
struct RecordRow {
    std::string ut;                                // hh:mm:ss of this row's Mercury
    std::string picture;                           // the picture's full path
    int sunImages = 1;                             // 1 single image, 2 double exposure
    int mercury = 1;                               // which Mercury rho..y belong to (on its own Sun)
    int reductionFactor = 1;
    std::optional<double> timeDifferenceSeconds;   // double exposure only
    double declinationDegrees = 0;
    std::optional<double> rotationDegrees;         // single image only: the entered rotation angle
    RecordCircle sun1;
    std::optional<RecordCircle> sun2;              // double exposure only
    RecordCircle mercury1;
    std::optional<RecordCircle> mercury2;          // double exposure only
    // The reference direction: the shift from Sun 1 to Sun 2, or the rotation angle; degrees
    // counter-clockwise on the picture with y up.
    double psiDegrees = 0;
    double psiSigmaDegrees = 0;
    double rho = 0;                                // solar radii
    double rhoSigma = 0;
    double thetaDegrees = 0;                       // degrees from psi, counter-clockwise
    double thetaSigmaDegrees = 0;
    double x = 0;                                  // x' = rho cos theta, solar radii
    double xSigma = 0;
    double y = 0;                                  // y' = rho sin theta, solar radii
    double ySigma = 0;
    std::optional<double> rhosArcmin;              // double exposure only: the Sun's angular radius
    std::optional<double> rhosSigmaArcmin;
    RecordSqueeze sun1Squeeze;
    std::optional<RecordSqueeze> sun2Squeeze;      // double exposure only
};

// The header row, without a line end.
std::string RecordHeader();

// The row's fields joined by commas, quoted where needed, without a line end.
std::string RecordLine(const RecordRow& row);

// The fields of a line of the record file, unquoted as RFC 4180 says (the inverse of the quoting
// RecordLine does); a line without a field gives one empty field.
std::vector<std::string> RecordFields(std::string_view line);

// The row a line of the record file holds, read by the header's column names (so that a file
// with columns added at the end, or missing ones, still reads): what RecordLine wrote, numbers
// back to the same doubles. Throws std::invalid_argument for a line with another count of
// fields than the header, or a number that does not read.
RecordRow ParseRecordLine(const std::vector<std::string>& header, std::string_view line);

// True when the last header row of a record file's text is this program's header (else rows
// appended to it need a header row of their own first).
bool EndsUnderCurrentHeader(std::string_view fileText);

// A field as it stands in the file: quoted in double quotes, with inner quotes doubled, when it
// holds a comma, a double quote, a carriage return or a line feed, or begins or ends with a
// blank; otherwise as it is.
std::string QuoteRecordField(std::string_view field);

// A number in its shortest round-trip decimal form; "nan" for NaN, "inf" or "-inf" for
// infinities.
std::string RecordNumber(double value);
