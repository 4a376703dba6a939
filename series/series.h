#pragma once
// Mercury's path across the Sun from a series of measured positions.
//
// Every position is Mercury's place relative to the Sun's centre in solar radii, x' along the
// reference direction of its photograph and y' at right angles to it, counter-clockwise on the
// picture. For a double exposure the reference direction is the Sun's drift with the drive
// stopped, which is celestial west; for a single image it is the entered rotation angle, which
// the observer sets the same way. y' is then north, or south when the picture is mirrored (a
// star diagonal). The analysis turns each position into (west, north) on the sky and fits a
// straight path at constant speed to get the least distance from the Sun's centre, its time,
// the direction of motion and the four contacts with the limb, each with its 1-sigma. Robust
// weights (Huber's, then Tukey's biweight) find the positions far from the path; they are
// reported as outliers and left out of the least-squares fit of the others.
//
// Times are seconds of the day of the series' first position (00:00:00 UT of that day is 0);
// a series that crosses midnight runs on past 86400. Position angles are degrees from north
// through east, in [0, 360).
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <Eigen/Dense>

inline constexpr double SecondsPerDay = 86400;
inline constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// Mercury's radius over the Sun's assumed when neither measured circles nor a prediction give
// it: between May transits (about 0.0064) and November ones (about 0.0051).
inline constexpr double DefaultRadiusRatio = 0.0058;

// ---------------------------------------------------------------- errors

enum class SeriesErrorKind {
    CannotRead,        // the file cannot be opened or read
    NotASeriesFile,    // neither a results file nor a record file
    BadTime,           // text: the time as written
    BadNumber,         // text: the field as written
    BadFieldCount,     // count: fields in the row
    MissingColumn,     // text: the column's name
    UnclosedQuote,     // a quoted field of the record file runs to the end of the file
    TooFewPositions,   // count: usable positions
    AllAtOneTime,      // every position has the same time
    NoMotion,          // the fitted path does not move
};

// Input that gives no path. The English message is what(); SeriesErrorText words it in either
// language with the file's name.
class SeriesError : public std::runtime_error {
public:
    SeriesError(SeriesErrorKind kind, int line = 0, std::string text = {}, int count = 0);

    SeriesErrorKind kind;
    int line;            // line of the file, from 1; 0 when the error belongs to no line
    std::string text;
    int count;
};

// language: 1 German, 2 English. file: the name to show; empty leaves it out.
std::string SeriesErrorText(const SeriesError& error, const std::string& file, int language);

// ---------------------------------------------------------------- times

// Seconds since 00:00:00 of "hh:mm:ss" (exactly two digits each, hours 0 to 23, minutes and
// seconds 0 to 59), or nothing.
std::optional<int> ParseClockTime(const std::string& text);

// hh:mm:ss of a time in seconds, rounded to the whole second and brought into one day.
std::string ClockText(double seconds);

// A number with the given decimals ("n/a" when it is not finite), and the same with its sign.
std::string FixedText(double value, int decimals);
std::string SignedText(double value, int decimals);
// "318.50\" ± 0.24\"": a value and its 1-sigma with the same decimals, at least the given ones and
// more (up to three) where they take the sigma to two significant digits.
std::string ValueAndSigmaText(double value, double sigma, int decimals, const std::string& unit = "");

// Times of day in file order put on one time line: each is placed on the day that brings it
// nearest to the time before it (within twelve hours), so a series that runs across midnight
// goes on past 86400 instead of jumping back. The first keeps its day.
std::vector<double> ContinuousTimes(const std::vector<int>& timesOfDay);

// ---------------------------------------------------------------- predictions

// Geocentric prediction of a transit. Times are seconds of the day UT.
struct TransitPrediction {
    std::string name;                              // "2016-05-09"
    int year = 0;
    std::array<int, 4> contacts{};                 // contacts I to IV
    int greatestTransit = 0;
    double minSeparationArcsec = 0;                // at greatest transit
    double semidiameterArcsec = 0;                 // the Sun's
    double mercuryDiameterArcsec = 0;
    std::array<std::optional<double>, 4> contactPositionAngles;   // degrees, where given
};

// The built-in predictions: 2016-05-09 and 2019-11-11.
const std::vector<TransitPrediction>& Predictions();
// The prediction of that year, or nullptr.
const TransitPrediction* FindPrediction(int year);

// The straight path a prediction describes, on the sky in arc seconds: west and north of the
// Sun's centre.
struct PredictedPath {
    Eigen::Vector2d closest;          // arcsec: the point of least distance, at greatest transit
    Eigen::Vector2d direction;        // unit vector of the motion
    double speed = 0;                 // arcsec per second of time
    double greatestTransit = 0;       // seconds of the day
    double semidiameterArcsec = 0;
    double radiusRatio = 0;           // k = Mercury's radius over the Sun's
    double positionAngleDegrees = 0;  // of the motion

    Eigen::Vector2d At(double time) const { return closest + direction * speed * (time - greatestTransit); }
};

// The direction comes from the two contact points with a position angle (the first and the
// last given), the side of the least distance likewise, its size from the stated least
// separation, and the speed from the four contact times by least squares.
PredictedPath DerivePath(const TransitPrediction& prediction);

// ---------------------------------------------------------------- the series

// One measured position.
struct SeriesPoint {
    int timeOfDay = 0;                 // seconds since 00:00:00 UT
    double x = 0;                      // x', solar radii
    double y = 0;                      // y', solar radii
    double sigmaX = NotANumber;        // 1-sigma of x' and y' when the file states them
    double sigmaY = NotANumber;
    std::string picture;
    int sunImages = 1;
    int mercury = 1;                   // Mercury 1 or 2 of its photograph
    int line = 0;                      // where it stands in its file
    // Positions of one photograph share its number (from 0); -1 when unknown. The two
    // positions of a double exposure share its Sun images and reference direction, and so
    // some of their errors.
    int photograph = -1;
};

struct SeriesInput {
    std::vector<SeriesPoint> points;   // in file order
    std::vector<double> sunRadiiArcmin;       // rhoS of every double exposure that gives one
    std::vector<double> radiusRatios;         // Mercury's radius over its Sun's, per measured circle pair
    // The uncertainty of each Sun's radius as a share of it, where the file states it: every
    // position is measured in that radius, so its error scales the contact distances.
    std::vector<double> sunRadiusRelativeSigmas;
};

// The built-in prediction a series belongs to, judged from what the series holds, or nullptr
// when none or more than one fits: every position lies between the prediction's first and last
// contact (with PredictionTimeMargin to spare for the observer's place and clock), and where the
// series measured the Sun's angular radius, its mean lies within PredictionSunRadiusShare of the
// prediction's semidiameter (May's Sun is 2 % smaller than November's).
inline constexpr double PredictionTimeMargin = 600;         // seconds
inline constexpr double PredictionSunRadiusShare = 0.01;
const TransitPrediction* PredictionFittingSeries(const SeriesInput& input);

struct SeriesOptions {
    const TransitPrediction* prediction = nullptr;
    bool mirrored = false;             // the pictures are mirrored: y' points south
};

struct Estimate {
    double value = NotANumber;
    double sigma = NotANumber;         // 1-sigma
};

struct Contact {
    Estimate time;                     // seconds of the series' day
    Estimate positionAngle;            // degrees: where Mercury's centre stands
};

struct AnalysedPoint {
    SeriesPoint source;
    double time = 0;                   // seconds of the series' day
    double west = 0;                   // solar radii on the sky
    double north = 0;
    double sigmaWest = 0;              // 1-sigma used for the point: the file's, or the scatter
    double sigmaNorth = 0;
    double along = 0;                  // residual, solar radii: along the motion
    double across = 0;                 // residual, solar radii: to the left of the motion
    double weight = 1;                 // in the fit: 1, or 0 for an outlier
    bool outlier = false;              // far from the path: left out of the fit
};

enum class RadiusRatioSource { Circles, Prediction, Default };
enum class ScaleSource { Measured, Prediction, None };

struct PredictionComparison {
    const TransitPrediction* prediction = nullptr;
    PredictedPath path;
    // Observed minus predicted; a contact that was not observed has nothing.
    std::array<std::optional<double>, 4> contactSeconds;
    std::array<std::optional<double>, 4> contactPositionAngleDegrees;
    double timeOfMinimumSeconds = NotANumber;
    double minSeparationArcsec = NotANumber;   // NaN without an angular scale
    double pathPositionAngleDegrees = NotANumber;
};

struct SeriesAnalysis {
    std::vector<AnalysedPoint> points;
    bool mirrored = false;

    // The path: (west, north) = position + velocity * (time - referenceTime), solar radii.
    double referenceTime = 0;
    Eigen::Vector2d position = Eigen::Vector2d::Zero();
    Eigen::Vector2d velocity = Eigen::Vector2d::Zero();   // solar radii per second
    Eigen::Matrix4d covariance = Eigen::Matrix4d::Zero(); // of (x0, vx, y0, vy), scaled
    // The same from the residuals photograph by photograph (the cluster-robust sandwich), where
    // there are enough photographs; every 1-sigma below is the larger of the two.
    std::optional<Eigen::Matrix4d> photographCovariance;
    bool sigmasFromFile = false;       // weights from stated sigmas, else from the scatter alone
    double reducedChiSquare = NotANumber;   // against the stated sigmas; NaN without them
    double scatterRadii = NotANumber;       // without stated sigmas: the scatter of one coordinate
    int degreesOfFreedom = 0;
    int outliers = 0;

    Estimate minSeparationRadii;
    Estimate minSeparationArcsec;      // NaN without an angular scale
    Estimate timeOfMinimum;
    Estimate pathPositionAngle;        // degrees, of the motion
    Estimate speedArcsecPerMinute;     // NaN without an angular scale
    std::array<std::optional<Contact>, 4> contacts;   // I to IV; none where the path misses

    double radiusRatio = DefaultRadiusRatio;
    double radiusRatioSigma = 0;       // from the spread of the measured circles
    RadiusRatioSource radiusRatioSource = RadiusRatioSource::Default;
    // Relative uncertainty of the solar radius the positions are measured in, taken as common to
    // the whole series (a bias of the limb would be): it moves the contacts, which lie on the limb.
    double scaleSigma = 0;
    double semidiameterArcsec = NotANumber;
    double semidiameterSigmaArcsec = 0;
    ScaleSource scaleSource = ScaleSource::None;

    double residualRmsRadii = 0;       // root mean square distance from the path, outliers left out
    double residualRmsArcsec = NotANumber;

    std::optional<PredictionComparison> comparison;

    // Where the path stands at a time, solar radii (west, north).
    Eigen::Vector2d At(double time) const { return position + velocity * (time - referenceTime); }
};

// Fits the path. Throws SeriesError for fewer than three positions, positions all at one time,
// or a path without motion.
SeriesAnalysis AnalyseSeries(const SeriesInput& input, const SeriesOptions& options = {});

// Position angle in degrees (from north through east, [0, 360)) of a direction on the sky
// given as (west, north).
double PositionAngleDegrees(double west, double north);
