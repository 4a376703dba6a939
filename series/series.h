#pragma once
// Mercury's path across the Sun from a series of measured positions.
//
// Every position is Mercury's place relative to the Sun's centre in solar radii, x' along the
// reference direction of its photograph and y' at right angles to it, counter-clockwise on the
// picture. For a double exposure the reference direction is the Sun's drift with the drive
// stopped, which is celestial west; for a single image it is the entered rotation angle, which
// the observer sets the same way. y' is then north, or south when the picture is mirrored (a
// star diagonal). The analysis turns each position into (west, north) on the sky and fits a
// path to get the least distance from the Sun's centre, its time, the direction of motion and
// the four contacts with the limb, each with its 1-sigma: a straight path at constant speed, or,
// with a prediction of the transit, the predicted path moved and turned as the positions say
// (its small bends then need not be fitted). Robust weights (Huber's, then Tukey's biweight)
// find the positions far from the path; they are reported as outliers and left out of the
// least-squares fit of the others.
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

#include "core/resultlines.h"   // ClockTimeText: hh:mm:ss of the times the series reports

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
    NoTransitOnDate,   // text: the date; detail: the nearest transits' dates, "before,after"
    OutsideTransit,    // text: the transit's date; detail: its contacts I and IV, "hh:mm:ss,hh:mm:ss"
    NotOnTheSun,       // text: x' and y' as read, "x,y": a position far beyond the limb
};

// A position farther than this from the Sun's centre (solar radii) is no measurement of Mercury
// on the Sun, which is never more than its own radius beyond the limb.
inline constexpr double FarthestPositionRadii = 2;

// Input that gives no path. The English message is what(); SeriesErrorText words it in either
// language with the file's name.
class SeriesError : public std::runtime_error {
public:
    SeriesError(SeriesErrorKind kind, int line = 0, std::string text = {}, int count = 0, std::string detail = {});

    SeriesErrorKind kind;
    int line;            // line of the file, from 1; 0 when the error belongs to no line
    std::string text;
    int count;
    std::string detail;
};

// language: 1 German, 2 English. file: the name to show; empty leaves it out.
std::string SeriesErrorText(const SeriesError& error, const std::string& file, int language);

// ---------------------------------------------------------------- times

// Seconds since 00:00:00 of "hh:mm:ss" (exactly two digits each, hours 0 to 23, minutes and
// seconds 0 to 59), or nothing.
std::optional<int> ParseClockTime(const std::string& text);

// A number with the given decimals ("n/a" when it is not finite), and the same with its sign.
std::string FixedText(double value, int decimals);
std::string SignedText(double value, int decimals);
// "318.50\" ± 0.24\"": a value and its 1-sigma with the same decimals, at least the given ones and
// more (up to three) where they take the sigma to two significant digits.
std::string ValueAndSigmaText(double value, double sigma, int decimals, const std::string& unit = "");
// The same with the value's sign: "+0.12\" ± 0.05\"".
std::string SignedValueAndSigmaText(double value, double sigma, int decimals, const std::string& unit = "");

// Times of day in file order put on one time line: each is placed on the day that brings it
// nearest to the time before it (within twelve hours), so a series that runs across midnight
// goes on past 86400 instead of jumping back. The first keeps its day.
std::vector<double> ContinuousTimes(const std::vector<int>& timesOfDay);

// ---------------------------------------------------------------- paths on the sky

// A smooth path of Mercury's centre over an interval of time: (west, north) in solar radii as
// polynomials in u = (time - centreTime) / halfSpan, u in [-1, 1] over the interval. Beyond the
// interval it goes on along its tangent at the nearer end. No coefficients: the path is zero.
struct PathPolynomial {
    double centreTime = 0;                        // seconds of the series' day
    double halfSpan = 1;                          // seconds
    std::vector<Eigen::Vector2d> coefficients;    // of u^0, u^1, ...

    Eigen::Vector2d At(double time) const;
    Eigen::Vector2d Velocity(double time) const;       // solar radii per second
    Eigen::Vector2d Acceleration(double time) const;   // solar radii per second squared
    double FirstTime() const { return centreTime - halfSpan; }
    double LastTime() const { return centreTime + halfSpan; }
};

// Where an observer stood: WGS84 latitude (degrees north), longitude (degrees east), height
// above the ellipsoid (metres).
struct ObserverPlace {
    double latitudeDegrees = 0;
    double longitudeDegrees = 0;
    double heightMeters = 0;
};

// The prediction of the transit a series belongs to, computed from the ephemeris for the
// series' own day (series/seriesprediction.h makes one), geocentric or for the observer's
// place. Times are seconds of the series' day (the UT day of its first position).
struct SeriesPrediction {
    std::string date;                                            // "2016-05-09": of greatest transit
    std::optional<ObserverPlace> place;                          // none: geocentric
    std::array<std::optional<double>, 4> contacts;               // I to IV; none where it does not happen
    std::array<std::optional<double>, 4> contactPositionAngles;  // degrees
    double greatestTransit = 0;
    double leastSeparationArcsec = 0;
    double semidiameterArcsec = 0;     // the Sun's, at greatest transit
    double mercuryRadiusArcsec = 0;    // at greatest transit
    double deltaTSeconds = 0;
    // Mercury's centre relative to the Sun's, in the Sun's radius at each instant, from before
    // contact I to after contact IV and over every position of the series.
    PathPolynomial path;

    double RadiusRatio() const { return mercuryRadiusArcsec / semidiameterArcsec; }
    // Direction (degrees) and speed (arc seconds per minute) of the motion at greatest transit.
    double PathPositionAngleDegrees() const;
    double SpeedArcsecPerMinute() const;
};

// A series fits a transit when every position lies between its contacts I and IV with this to
// spare for the observer's place and clock, and where the series measured the Sun's angular
// radius, when its mean lies within PredictionSunRadiusShare of the transit's semidiameter
// (May's Sun is 2 % smaller than November's).
inline constexpr double PredictionTimeMargin = 600;         // seconds
inline constexpr double PredictionSunRadiusShare = 0.01;

// ---------------------------------------------------------------- the series

// One measured position.
struct SeriesPoint {
    int timeOfDay = 0;                 // seconds since 00:00:00 UT
    double x = 0;                      // x', solar radii
    double y = 0;                      // y', solar radii
    double sigmaX = NotANumber;        // 1-sigma of x' and y' when the file states them
    double sigmaY = NotANumber;
    // Mercury's radius over its Sun's where the fit placed Mercury's circle (a circle placed by
    // hand is as large as the keys made it, not as Mercury is); NaN otherwise.
    double radiusRatio = NotANumber;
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
    // The step rhoS is written in (0.01' in a results file), arc minutes; 0 where it is written
    // in full. The rounding leaves the mean of values that all round alike no better than this.
    double sunRadiusResolutionArcmin = 0;
    // The uncertainty of each Sun's radius as a share of it, where the file states it: every
    // position is measured in that radius, so its error scales the contact distances.
    std::vector<double> sunRadiusRelativeSigmas;
};

struct SeriesOptions {
    // The transit's prediction: its path's bends (the Earth's turning, Mercury's changing speed)
    // are taken into the fitted path, its k and semidiameter stand in where the series measured
    // none, and the results are compared with it.
    const SeriesPrediction* prediction = nullptr;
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

// Observed minus predicted, each with the observation's 1-sigma (the prediction's own error is
// far smaller). The least distance is compared in solar radii, as the positions are measured,
// and given in arc seconds at the predicted semidiameter.
struct PredictionComparison {
    SeriesPrediction prediction;
    std::array<std::optional<Estimate>, 4> contactSeconds;   // none where either has no contact
    std::array<std::optional<Estimate>, 4> contactPositionAngleDegrees;
    Estimate timeOfMinimumSeconds;
    Estimate minSeparationArcsec;
    Estimate pathPositionAngleDegrees;
    Estimate semidiameterArcsec;       // the measured one's; NaN where the series measured none
};

struct SeriesAnalysis {
    std::vector<AnalysedPoint> points;
    bool mirrored = false;

    // The path: (west, north) = position + velocity * (time - referenceTime) + bend(time), solar
    // radii. The bend is what the prediction's path has beyond a straight line through the
    // reference time (zero value and slope there); without a prediction it is none.
    double referenceTime = 0;
    Eigen::Vector2d position = Eigen::Vector2d::Zero();
    Eigen::Vector2d velocity = Eigen::Vector2d::Zero();   // solar radii per second
    PathPolynomial bend;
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
    Estimate pathPositionAngle;        // degrees, of the motion at the least distance
    Estimate speedArcsecPerMinute;     // NaN without an angular scale
    std::array<std::optional<Contact>, 4> contacts;   // I to IV; none where the path misses

    double radiusRatio = DefaultRadiusRatio;
    double radiusRatioSigma = 0;       // from the spread of the measured circles
    int radiusRatioCircles = 0;        // how many fitted circles gave it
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

    // Where the path stands at a time, solar radii (west, north), and how it moves there.
    Eigen::Vector2d At(double time) const;
    Eigen::Vector2d VelocityAt(double time) const;   // solar radii per second
};

// Fits the path. Throws SeriesError for fewer than three positions, positions all at one time,
// or a path without motion.
SeriesAnalysis AnalyseSeries(const SeriesInput& input, const SeriesOptions& options = {});

// Position angle in degrees (from north through east, [0, 360)) of a direction on the sky
// given as (west, north).
double PositionAngleDegrees(double west, double north);
