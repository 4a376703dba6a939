#include "app/evaluate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/proposals.h"
#include "app/results.h"
#include "core/resultfiles.h"
#include "app/screen.h"
#include "app/startup.h"
#include "app/valuetext.h"
#include "library/angles.h"
#include "library/ansi.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/pages.h"
#include "library/textfile.h"

namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;
constexpr Real FullTurn = 2 * Pi;             // radians

const std::string Degree = "\u00B0";

// "x:400, y:300, r:200" in full-size pixels; a fitted circle with one decimal.
std::string CircleText(const PreciseCircle& circle)
{
    const Real code = circle.Fitted ? 3.1L : 3.0L;
    return "x:" + NumberText(circle.ShownX(), code) + ", y:" + NumberText(circle.ShownY(), code) +
           ", r:" + NumberText(circle.ShownRadius(), code);
}

// Where a value with its 1-sigma starts behind a results row, in characters.
constexpr int SigmaColumn = 41;

// A results row and, from SigmaColumn on, "(value ± 1-sigma)": the row keeps its own form, the
// bracket gives the value to the decimals its 1-sigma's two significant digits need.
std::string WithSigma(const std::string& row, const std::string& valueAndSigma)
{
    return row + std::string(std::max(2, SigmaColumn - CharCount(row)), ' ') + "(" + valueAndSigma + ")";
}

std::string WithSigma(const std::string& row, Real value, Real sigma, int rowDecimals, const std::string& unit = "")
{
    return WithSigma(row, ValueWithSigmaText(value, sigma, rowDecimals, unit));
}

// A position angle's bracket is within [0°, 360°) whatever the row shows.
std::string WithAngleSigma(const std::string& row, Real degrees, Real sigma, int rowDecimals)
{
    return WithSigma(row, AngleWithSigmaText(degrees, sigma, rowDecimals, Degree));
}

} // namespace

std::vector<std::string> SingleImageRows(const std::array<std::string, TextSlots>& texts, const PreciseCircle& sun,
                                         const PreciseCircle& mercury, const SingleEvaluation& e)
{
    return {
        texts[SlotResults],
        PadLeft(texts[SlotSun], 29) + ": " + CircleText(sun),
        PadLeft("Mercury:", 30) + " " + CircleText(mercury),
        WithSigma("  rho':" + FormatNumber(e.RhoPrime, 1.6L), e.RhoPrime, e.RhoPrimeSigma, 6),
        WithAngleSigma(PadLeft(texts[SlotPositionAngle] + ":", 30) + FormatNumber(e.ThetaPrime, 3.3L) + Degree,
                       e.ThetaPrime, e.ThetaPrimeSigma, 3),
        WithSigma(PadLeft("x':", 30) + FormatNumber(e.XPrime, 1.6L), e.XPrime, e.XPrimeSigma, 6),
        WithSigma(PadLeft("y':", 30) + FormatNumber(e.YPrime, 1.6L), e.YPrime, e.YPrimeSigma, 6),
    };
}

std::vector<std::string> DoubleExposureRows(const std::array<std::string, TextSlots>& texts,
                                            const std::array<PreciseCircle, 5>& marked, const DoubleEvaluation& e)
{
    const std::string sunLabel = PadLeft("Pixel position of " + texts[SlotSun], 27);
    const MercuryEvaluation& m1 = e.Mercury[0];
    const MercuryEvaluation& m2 = e.Mercury[1];
    return {
        texts[SlotResults],
        sunLabel + " 1: " + CircleText(marked[1]),
        sunLabel + " 2: " + CircleText(marked[2]),
        PadLeft("Pixel position of Mercury 1:", 30) + " " + CircleText(marked[3]),
        PadLeft("Pixel position of Mercury 2:", 30) + " " + CircleText(marked[4]),
        PadLeft(texts[SlotDisplacement], 30) + FormatNumber(e.Psi, 3.2L) + Degree,
        "",
        " relative Position of Mercury 1:",
        " " + std::string(29, '='),
        WithSigma(PadLeft("rho1", 28) + "'" + ":" + FormatNumber(m1.RhoPrime, 1.4L), m1.RhoPrime, m1.RhoPrimeSigma, 4),
        WithAngleSigma(PadLeft(texts[SlotPositionAngle], 27) + " 1" + ":" + FormatNumber(m1.ThetaPrime, 3.2L) + Degree,
                       m1.ThetaPrime, m1.ThetaPrimeSigma, 2),
        WithSigma(PadLeft("x1':", 30) + FormatNumber(m1.XPrime, 1.6L), m1.XPrime, m1.XPrimeSigma, 6),
        WithSigma(PadLeft("y1':", 30) + FormatNumber(m1.YPrime, 1.6L), m1.YPrime, m1.YPrimeSigma, 6),
        "",
        " relative Position of Mercury 2:",
        " " + std::string(31, '='),
        WithSigma(PadLeft("rho2':", 30) + FormatNumber(m2.RhoPrime, 1.4L), m2.RhoPrime, m2.RhoPrimeSigma, 4),
        WithAngleSigma(PadLeft(texts[SlotPositionAngle] + " 2" + ":", 30) + FormatNumber(m2.ThetaPrime, 3.2L) + Degree,
                       m2.ThetaPrime, m2.ThetaPrimeSigma, 2),
        WithSigma(PadLeft("x2':", 30) + FormatNumber(m2.XPrime, 1.6L), m2.XPrime, m2.XPrimeSigma, 6),
        WithSigma(PadLeft("y2':", 30) + FormatNumber(m2.YPrime, 1.6L), m2.YPrime, m2.YPrimeSigma, 6),
        "",
        WithSigma(PadLeft(texts[SlotAngularRadius], 30) + FormatNumber(e.RhoS, 2.2L) + "'", e.RhoS, e.RhoSSigma, 2, "'"),
    };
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

// What the prompts of this photograph answered.
PhotographSetting SettingNow()
{
    PhotographSetting setting;
    setting.timeText = State.TimeText;
    setting.declinationText = State.DeclinationText;
    setting.declinationRadians = State.Declination;
    setting.sunImages = State.SunImageCount;
    setting.timeDifferenceSeconds = State.TimeDifference;
    setting.timeDifferenceText = State.TimeDifferenceText;
    setting.rotationRadians = -State.RotationAngle;
    setting.pictureFolder = State.PictureFolder;
    setting.pictureName = State.PictureName;
    setting.reductionFactor = State.ReductionFactor;
    return setting;
}

MarkedCircles MarkedCirclesNow()
{
    MarkedCircles marked{};
    for (int slot = 1; slot <= 2 * State.SunImageCount; ++slot) marked[slot] = MarkedPrecise(slot);
    return marked;
}

// The squeeze of each Sun whose fit found it squeezed by refraction.
SunSqueezes SunSqueezesNow()
{
    SunSqueezes squeezes{};
    for (int slot = 1; slot <= State.SunImageCount; ++slot) squeezes[slot] = SqueezeOf(State.MarkedSunFit[slot]);
    return squeezes;
}

std::vector<std::string> ResultsScreenRows(const PhotographEvaluation& e)
{
    const std::array<std::string, TextSlots>& texts = State.TextTable[State.Language];
    if (e.twin) return DoubleExposureRows(texts, e.circles, *e.twin);
    return SingleImageRows(texts, e.circles[1], e.circles[2], *e.single);
}

} // namespace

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
    const PhotographSetting setting = SettingNow();
    const PhotographEvaluation evaluation = EvaluatePhotograph(setting, MarkedCirclesNow(), SunSqueezesNow());
    State.ResultsRows = ResultsScreenRows(evaluation);
    ShowResultsScreen();
    TTextFile* pixels = State.SunImageCount == 2 ? State.PixelFile.get() : nullptr;
    AppendPhotographRows(*State.ResultsFile, pixels, *State.RecordFile, PhotographRowsOf(setting, evaluation));
    RememberMercuryPositions(setting, evaluation);
}

void ShowResultsScreen()
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    ForgetMagnifier();
    for (size_t k = 0; k < State.ResultsRows.size(); ++k) Row(int(k), State.ResultsRows[k]);
    DrawText(10, MaxY() - 5, Text(SlotResultsKeys), ColLightRed);
    State.ResultsShown = true;
}
