#include "app/evaluate.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "app/results.h"
#include "app/startup.h"
#include "library/angles.h"
#include "library/ansi.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/pages.h"
#include "library/textfile.h"

namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;
constexpr Real FullTurn = 2 * Pi;             // radians
constexpr Real NotComputable = std::numeric_limits<Real>::quiet_NaN();

// Mercury's apparent diameter relative to the Sun's, as the start-radius prediction uses it:
// the Sun's radius divided by 15.84, times 1207 / 12000.
constexpr Real SunToMercuryDivisor = 15.84L;
constexpr Real SunToMercuryFactor = 0.1005833333333333333L;
constexpr int32_t PredictedRadiusMargin = 2;  // displayed pixels

// TextTable slots of the results screen.
constexpr int SlotSun = 14;
constexpr int SlotResults = 19;
constexpr int SlotPositionAngle = 20;
constexpr int SlotAngularRadius = 21;
constexpr int SlotDisplacement = 22;

const std::string Degree = "\u00B0";

Real Degrees(Real radians)
{
    return radians / (Pi / 180);
}

Real Radians(Real degrees)
{
    return degrees * (Pi / 180);
}

// Distance in solar radii; a Sun without a positive radius has no scale to measure in.
Real InSolarRadii(Real distance, int32_t sunRadius)
{
    return sunRadius > 0 ? distance / sunRadius : NotComputable;
}

// Brings a position angle (radians) into [0, 2 pi] by one turn at most, as the results have
// always been reported; 2 pi itself stays.
Real ReducedOnce(Real theta)
{
    if (theta > FullTurn)
        return theta - FullTurn;
    if (theta < 0)
        return theta + FullTurn;
    return theta;
}

// A circle value shown in full-size pixels.
std::string PixelText(int32_t value, int32_t reductionFactor)
{
    return FormatNumber(static_cast<Real>(value) * reductionFactor, 3.0L);
}

// "x:400, y:300, r:200"
std::string CircleText(const Circle& circle, int32_t reductionFactor)
{
    return "x:" + PixelText(circle.X, reductionFactor) + ", y:" + PixelText(circle.Y, reductionFactor) +
           ", r:" + PixelText(circle.Radius, reductionFactor);
}

// Mercury k against Sun k; psi (degrees) is the reference direction.
MercuryEvaluation EvaluateMercury(const Circle& sun, const Circle& mercury, Real psi)
{
    const Real dx = static_cast<Real>(mercury.X) - sun.X;
    const Real dy = static_cast<Real>(sun.Y) - mercury.Y;
    MercuryEvaluation e;
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(DirectionAngle(dy, dx)) - psi;
    e.XPrime = e.RhoPrime * std::cos(Radians(e.ThetaPrime));
    e.YPrime = e.RhoPrime * std::sin(Radians(e.ThetaPrime));
    return e;
}

// The Sun's drift in arc seconds over the exposures' interval, turned into arc minutes per
// displayed pixel of the displacement, times the mean Sun radius.
Real AngularSunRadius(Real declination, int32_t timeDifference, Real d, int32_t radius1, int32_t radius2)
{
    const Real radiusSum = static_cast<Real>(radius1) + radius2;
    if (d == 0 || radiusSum <= 0)
        return NotComputable;
    return std::cos(declination) * 15 * timeDifference / 60 / d * radiusSum / 2;
}

} // namespace

SingleEvaluation EvaluateSingleImage(const Circle& sun, const Circle& mercury, Real beta)
{
    const Real dx = static_cast<Real>(mercury.X) - sun.X;
    const Real dy = static_cast<Real>(sun.Y) - mercury.Y;
    const Real alpha = DirectionAngle(dy, dx);                 // radians
    const Real theta = ReducedOnce(alpha - beta);              // radians
    SingleEvaluation e;
    e.RhoPrime = InSolarRadii(std::sqrt(dx * dx + dy * dy), sun.Radius);
    e.ThetaPrime = Degrees(theta);
    e.XPrime = e.RhoPrime * std::cos(theta);
    e.YPrime = e.RhoPrime * std::sin(theta);
    return e;
}

DoubleEvaluation EvaluateDoubleExposure(const std::array<Circle, 5>& marked, int32_t sunShiftX, int32_t sunShiftY,
                                        int32_t timeDifference, Real declination)
{
    const Real shiftX = sunShiftX;
    const Real shiftY = sunShiftY;
    DoubleEvaluation e;
    e.D = std::sqrt(shiftX * shiftX + shiftY * shiftY);
    e.Psi = Degrees(DirectionAngle(-shiftY, shiftX));
    e.Mercury[0] = EvaluateMercury(marked[1], marked[3], e.Psi);
    e.Mercury[1] = EvaluateMercury(marked[2], marked[4], e.Psi);
    e.RhoS = AngularSunRadius(declination, timeDifference, e.D, marked[1].Radius, marked[2].Radius);
    return e;
}

std::vector<std::string> SingleImageRows(const std::array<std::string, TextSlots>& texts, const Circle& sun,
                                         const Circle& mercury, int32_t reductionFactor, const SingleEvaluation& e)
{
    return {
        texts[SlotResults],
        PadLeft(texts[SlotSun], 29) + ": " + CircleText(sun, reductionFactor),
        PadLeft("Mercury:", 30) + " " + CircleText(mercury, reductionFactor),
        "  rho':" + FormatNumber(e.RhoPrime, 1.6L),
        PadLeft(texts[SlotPositionAngle] + ":", 30) + FormatNumber(e.ThetaPrime, 3.3L) + Degree,
        PadLeft("x':", 30) + FormatNumber(e.XPrime, 1.6L),
        PadLeft("y':", 30) + FormatNumber(e.YPrime, 1.6L),
    };
}

std::vector<std::string> DoubleExposureRows(const std::array<std::string, TextSlots>& texts,
                                            const std::array<Circle, 5>& marked, int32_t reductionFactor,
                                            const DoubleEvaluation& e)
{
    const std::string sunLabel = PadLeft("Pixel position of " + texts[SlotSun], 27);
    const MercuryEvaluation& m1 = e.Mercury[0];
    const MercuryEvaluation& m2 = e.Mercury[1];
    return {
        texts[SlotResults],
        sunLabel + " 1: " + CircleText(marked[1], reductionFactor),
        sunLabel + " 2: " + CircleText(marked[2], reductionFactor),
        PadLeft("Pixel position of Mercury 1:", 30) + " " + CircleText(marked[3], reductionFactor),
        PadLeft("Pixel position of Mercury 2:", 30) + " " + CircleText(marked[4], reductionFactor),
        PadLeft(texts[SlotDisplacement], 30) + FormatNumber(e.Psi, 3.2L) + Degree,
        "",
        " relative Position of Mercury 1:",
        " " + std::string(29, '='),
        PadLeft("rho1", 28) + "'" + ":" + FormatNumber(m1.RhoPrime, 1.4L),
        PadLeft(texts[SlotPositionAngle], 27) + " 1" + ":" + FormatNumber(m1.ThetaPrime, 3.2L) + Degree,
        PadLeft("x1':", 30) + FormatNumber(m1.XPrime, 1.6L),
        PadLeft("y1':", 30) + FormatNumber(m1.YPrime, 1.6L),
        "",
        " relative Position of Mercury 2:",
        " " + std::string(31, '='),
        PadLeft("rho2':", 30) + FormatNumber(m2.RhoPrime, 1.4L),
        PadLeft(texts[SlotPositionAngle] + " 2" + ":", 30) + FormatNumber(m2.ThetaPrime, 3.2L) + Degree,
        PadLeft("x2':", 30) + FormatNumber(m2.XPrime, 1.6L),
        PadLeft("y2':", 30) + FormatNumber(m2.YPrime, 1.6L),
        "",
        PadLeft(texts[SlotAngularRadius], 30) + FormatNumber(e.RhoS, 2.2L) + "'",
    };
}

int32_t PredictedRadius(int32_t sunRadius)
{
    const Real mercuryRadius = sunRadius / SunToMercuryDivisor * SunToMercuryFactor;
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(mercuryRadius)) + PredictedRadiusMargin;
}

// ---------------------------------------------------------------- closing drawing and results

namespace {

constexpr Real DegreesPerRadian = 180 / Pi;
constexpr int ArcRadius = 50;   // screen pixels

struct ScreenPoint {
    int x, y;
};

ScreenPoint OnScreen(const Circle& c) { return {ScreenX(c.X), ScreenY(c.Y)}; }

// Direction from a to b in radians, y up.
Real Direction(const Circle& a, const Circle& b) { return DirectionAngle(Real(a.Y - b.Y), Real(b.X - a.X)); }

int RoundEven(Real v) { return static_cast<int>(std::nearbyint(v)); }

void Dot(ScreenPoint p, int r) { DrawEllipse(p.x, p.y, r, r); }

void Line(ScreenPoint a, ScreenPoint b) { DrawLine(a.x, a.y, b.x, b.y, ColLightRed); }

// Counter-clockwise from the reference direction to the direction of Mercury (radians).
void AngleArc(ScreenPoint centre, Real reference, Real mercury)
{
    if (mercury < reference) mercury += FullTurn;
    DrawArc(centre.x, centre.y, ArcRadius, double(reference * DegreesPerRadian), double(mercury * DegreesPerRadian));
}

// The point 1.1 radii from a centre along a direction (radians, y up), sign +1 ahead, -1 behind.
ScreenPoint AlongDirection(ScreenPoint centre, Real direction, int radius, int sign)
{
    const Real reach = 1.1L * radius;
    return {centre.x + sign * RoundEven(std::cos(direction) * reach),
            centre.y - sign * RoundEven(std::sin(direction) * reach)};
}

void DrawDoubleExposureMarks()
{
    const auto& m = State.MarkedCircle;
    const ScreenPoint s1 = OnScreen(m[1]), s2 = OnScreen(m[2]), m1 = OnScreen(m[3]), m2 = OnScreen(m[4]);
    SetFillColor(255, ColLightRed, ColLightRed);
    Dot(s1, 3);
    Dot(s2, 3);
    Dot(m1, 2);
    Dot(m2, 2);
    Line(s1, m1);
    Line(s2, m2);
    const Real shift = Direction(m[1], m[2]);
    AngleArc(s1, shift, Direction(m[1], m[3]));
    AngleArc(s2, shift, Direction(m[2], m[4]));
    Line(AlongDirection(s1, shift, m[1].Radius, -1), AlongDirection(s2, shift, m[2].Radius, +1));
}

void DrawSingleImageMarks()
{
    const auto& m = State.MarkedCircle;
    const ScreenPoint s = OnScreen(m[1]), mercury = OnScreen(m[2]);
    const Real beta = -State.RotationAngle;
    SetFillColor(255, ColLightRed, ColLightRed);
    Dot(s, 3);
    Dot(mercury, 2);
    Line(s, mercury);
    AngleArc(s, beta, Direction(m[1], m[2]));
    Line(AlongDirection(s, beta, m[1].Radius, -1), AlongDirection(s, beta, m[1].Radius, +1));
}

void Row(int k, const std::string& text) { DrawText(20, 50 + k * (LineHeight + 2), text, ColWhite); }

void ShowSingleImageResults()
{
    const auto& m = State.MarkedCircle;
    const SingleEvaluation e = EvaluateSingleImage(m[1], m[2], -State.RotationAngle);
    const std::vector<std::string> rows = SingleImageRows(State.TextTable[State.Language], m[1], m[2],
                                                          State.ReductionFactor, e);
    for (size_t k = 1; k < rows.size(); ++k) Row(int(k), rows[k]);
    State.ResultsFile->WriteLine(SingleResultsLine(State.TimeText, e, State.PictureFolder, State.PictureName));
}

void ShowDoubleExposureResults()
{
    const auto& m = State.MarkedCircle;
    const DoubleEvaluation e = EvaluateDoubleExposure(m, State.SunShiftX, State.SunShiftY, State.TimeDifference,
                                                      State.Declination);
    const std::vector<std::string> rows = DoubleExposureRows(State.TextTable[State.Language], m,
                                                             State.ReductionFactor, e);
    const std::array<std::string, 13> f = PixelRecordFields(State.TimeText, State.TimeDifferenceText, m,
                                                             State.ReductionFactor, e.Psi);
    TTextFile& pixels = *State.PixelFile;
    // The pixel-positions line is written while the pixel rows are drawn.
    Row(1, rows[1]);
    pixels.Write(f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\t" + f[4]);
    Row(2, rows[2]);
    pixels.Write("\t" + f[5] + "\t" + f[6] + "\t" + f[7]);
    Row(3, rows[3]);
    pixels.Write("\t" + f[8] + "\t" + f[9]);
    Row(4, rows[4]);
    pixels.Write("\t" + f[10] + "\t" + f[11]);
    pixels.WriteLine("\t" + f[12]);
    for (size_t k = 5; k < rows.size(); ++k) Row(int(k), rows[k]);
    const std::array<std::string, 2> lines = DoubleResultsLines(State.TimeText, State.TimeDifference, e,
                                                                State.PictureFolder, State.PictureName);
    State.ResultsFile->WriteLine(lines[0]);
    State.ResultsFile->WriteLine(lines[1]);
}

} // namespace

int SavedScreenWidth() { return 32 * ((MaxX() + 1) / 32); }

void ClosingDrawing()
{
    if (State.SunImageCount == 2)
        DrawDoubleExposureMarks();
    else
        DrawSingleImageMarks();
    SaveScreenRegion(State.ResultPictureFileName, 0, 0, SavedScreenWidth() - 1, MaxY());
    WaitMs(2000);
    Evaluate();
}

void Evaluate()
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    Row(0, Text(19));
    if (State.SunImageCount == 2)
        ShowDoubleExposureResults();
    else
        ShowSingleImageResults();
    DrawText(10, MaxY() - 5, Text(24), ColLightRed);
    State.ResultsFile->Commit();
    if (State.SunImageCount == 2) State.PixelFile->Commit();
}
