#include "app/screen.h"

#include <algorithm>
#include <cmath>

#include "app/magnifier.h"
#include "app/picture.h"
#include "app/startup.h"
#include "app/state.h"
#include "app/valuetext.h"
#include "library/ansi.h"
#include "library/bitmap.h"
#include "library/drawing.h"
#include "library/input.h"

namespace {

// Help page lines at y = 2 .. 18 line heights; index 0 is line 2.
const char* const GermanHelp[] = {
    "Bedienungshinweise",
    "==================",
    "",
    "     \"<-\": Kreis um eine Schrittweite nach links",
    "     \"->\": Kreis um eine Schrittweite nach rechts",
    "      \"^\": Kreis um eine Schrittweite nach oben",
    "      \"v\": Kreis um eine Schrittweite nach unten",
    "      \"+\": Verdopplung der Schrittweite",
    "      \"-\": Halbierung  der Schrittweite",
    "      \"a\": Verschiebung des Bildes nach links",
    "      \"d\": Verschiebung des Bildes nach rechts",
    "      \"w\": Verschiebung des Bildes nach oben",
    "      \"s\": Verschiebung des Bildes nach unten",
    "",
    "     \"F9\": Speicherung des Bildes",
    "    \"Esc\": R\u00fcckkehr zur Eingabe",
    " \"Ctrl C\": Abbruch des Programms",
};

const char* const EnglishHelp[] = {
    "Hints for operation",
    "===================",
    "",
    "     \"Cursor left\": Circle one step to the left",
    "     \"Cursor right\": Circle one step to the right",
    "      \"Cursor up\": Circle one step up",
    "      \"Cursor down\": Circle one step down",
    "      \"+\": Doubling of the step width",
    "      \"-\": Bisection of the step width",
    "      \"w\": Up shift of the picture",
    "      \"a\": Left shift of the picture",
    "      \"s\": Down shift of the picture",
    "",
    "      \"d\": Right shift of the picture",
    "     \"F9\": Saving of the picture",
    "    \"Esc\": Back to data input",
    " \"Ctrl C\": Break of the program",
};

static_assert(std::size(GermanHelp) == 17 && std::size(EnglishHelp) == 17);

// The keys this program adds, below the others after an empty line: at y = 20 .. 23 line heights.
const char* const GermanMoreHelp[] = {
    "      \"f\": Anpassung des Kreises an das Bild (Sonnenrand oder Merkur)",
    "      \"m\": Lupe ein/aus",
    "     \"F5\": Merkurs Bahn aus den Ergebnissen dieses Laufs",
    "\"R\u00fccktaste\": R\u00fccknahme des zuletzt best\u00e4tigten Kreises",
};

const char* const EnglishMoreHelp[] = {
    "      \"f\": Fit of the circle to the picture (limb or Mercury)",
    "      \"m\": Magnifier on/off",
    "     \"F5\": Mercury's path from this run's results",
    "\"Backspace\": Taking back the last confirmed circle",
};

static_assert(std::size(GermanMoreHelp) == std::size(EnglishMoreHelp));

std::string Scaled(int32_t value) { return FullSizeText(value, State.ReductionFactor, 4); }

// What an earlier status line left between two places of the status line (screen pixels) is
// painted black, as high as the status line's largest font.
void ClearStatusLineBetween(int left, int right, int bandHeight)
{
    right = std::min(right, State.StatusLineRight);
    if (right <= left) return;
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(left, MaxY() - bandHeight, right - left, bandHeight + 1);
}

} // namespace

std::string CircleName()
{
    const bool single = State.SunImageCount == 1;
    switch (State.MarkedCount) {
    case 0: return single ? Text(SlotSun) : Text(SlotSun1);
    case 1: return single ? "Mercury" : Text(SlotSun2);
    case 2: return "Mercury 1";
    case 3: return "Mercury 2";
    default: return "";
    }
}

void StatusLine()
{
    std::string partOne = Text(SlotAdjustment);
    std::string name = CircleName();
    std::string partThree = Text(SlotKeyHint);
    if (!State.StatusMessage.empty()) {
        // Over the key hint, as long as it, so that no end of either stays.
        partThree = State.StatusMessage;
        while (CharCount(partThree) < CharCount(Text(SlotKeyHint))) partThree += ' ';
    }
    if (State.MarkedCount == 2 * State.SunImageCount) {
        partOne = Text(SlotNewInput);
        name.clear();
        partThree = State.StatusMessage;
    }
    SetFont("Courier", 12, 1);
    DrawText(0, MaxY(), partOne, ColWhite);
    const int partOneRight = TextWidth(partOne);
    int x = CharCount(partOne) * CharWidth;
    SetFont("Courier", 16, 1);
    const int bandHeight = LineHeight;
    // Between part one's text and the name, where the name begins a little beyond it.
    ClearStatusLineBetween(partOneRight, x, bandHeight);
    DrawText(x, MaxY(), name + " ", ColLightRed);
    int right = x + TextWidth(name + " ");
    x += CharCount(name) * CharWidth;
    SetTextAlign(0, 0);
    SetFont("Courier", 12, 1);
    DrawText(x, MaxY(), partThree, ColWhite);
    right = std::max(right, x + TextWidth(partThree));
    ClearStatusLineBetween(right, State.StatusLineRight, bandHeight);
    State.StatusLineRight = right;
    SetFont("Courier", 10, 1);
}

void CircleReadout()
{
    const Circle& c = State.CurrentCircle;
    if (State.CurrentFit) {
        // A fitted circle: its values to the decimals their 1-sigma needs, the 1-sigma, and the
        // mark that it was fitted.
        const PreciseCircle& f = *State.CurrentFit;
        const std::string mark = State.Language == 1 ? " angepasst" : " fit";
        const auto line = [&](const char* label, Real value, Real sigma) {
            const int decimals = SigmaDecimals(sigma, 1);
            const std::string sigmaText = std::isfinite(sigma) ? DecimalText(sigma, decimals) : "n/a";
            return std::string(label) + PadLeft(DecimalText(value, decimals), decimals > 0 ? 6 + decimals : 4) +
                   " \u00B1 " + sigmaText + mark;
        };
        const std::string lines[3] = {line(" xM = ", f.X, f.SigmaX()), line(" yM = ", f.Y, f.SigmaY()),
                                      line("  r = ", f.Radius, f.SigmaRadius())};
        EraseFittedReadout();   // a longer readout of an earlier fit
        for (int i = 0; i < 3; ++i) {
            DrawText(0, (2 + i) * LineHeight, lines[i], ColWhite);
            State.FittedReadoutWidth = std::max(State.FittedReadoutWidth, TextWidth(lines[i]));
        }
        return;
    }
    DrawText(0, 2 * LineHeight, " xM = " + Scaled(c.X), ColWhite);
    DrawText(0, 3 * LineHeight, " yM = " + Scaled(c.Y), ColWhite);
    DrawText(0, 4 * LineHeight, "  r = " + Scaled(c.Radius), ColWhite);
}

void EraseFittedReadout()
{
    if (State.FittedReadoutWidth == 0) return;
    // The longer lines of a fitted circle, painted black; the picture drawn next covers what
    // lies on it, and the readout of a circle placed by keys is drawn anew.
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, LineHeight, State.FittedReadoutWidth + CharWidth, 3 * LineHeight + 2);
    State.FittedReadoutWidth = 0;
}

void HelpPage()
{
    ForgetMagnifier();
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX(), MaxY());
    SetTextAlign(0, 0);
    const char* const* lines = State.Language == 1 ? GermanHelp : EnglishHelp;
    for (int i = 0; i < 17; ++i)
        DrawText(50, (i + 2) * LineHeight, lines[i], ColLightRed);
    const char* const* more = State.Language == 1 ? GermanMoreHelp : EnglishMoreHelp;
    for (size_t i = 0; i < std::size(GermanMoreHelp); ++i)
        DrawText(50, (int(i) + 20) * LineHeight, more[i], ColLightRed);
    State.HelpShown = true;
}

int SavedScreenWidth() { return (MaxX() + 1) / 32 * 32; }

// ---------------------------------------------------------------- magnifier

namespace {

bool AdjustingMercury() { return State.MarkedCount >= State.SunImageCount; }

// Where insets may go: the screen above the status line.
ScreenRect UsableArea()
{
    SetFont("Courier", 16, 1);
    const int statusHeight = LineHeight + 4;
    SetFont("Courier", 10, 1);
    return {0, 0, MaxX() + 1, MaxY() + 1 - statusHeight};
}

// Where insets should not go: the readout, the picture's name, the marks list.
std::vector<ScreenRect> ReservedAreas()
{
    const int width = MaxX() + 1;
    return {
        {0, 0, std::max(28 * CharWidth, State.FittedReadoutWidth + CharWidth), 4 * LineHeight + 4},
        {width - TextWidth(State.PictureFileName) - CharWidth, 0, TextWidth(State.PictureFileName) + CharWidth,
         2 * LineHeight + 2},
        {width - 152, 100 - LineHeight - 2, 152, std::max(0, State.MarksListY - 100 + LineHeight + 2)},
    };
}

long Stride(const TBitmap& bitmap)
{
    return bitmap.Height() > 1 ? long(bitmap.ScanLine(1) - bitmap.ScanLine(0)) : bitmap.Width();
}

// A circle as the magnifier takes it: drawn on the screen, precise in full-size pixels.
MagnifiedCircle Magnified(const Circle& shown, const PreciseCircle& precise, bool mercury)
{
    return {double(ScreenX(shown.X)), double(ScreenY(shown.Y)), double(shown.Radius), double(precise.X),
            double(precise.Y), double(precise.Radius), mercury};
}

// The dark spots of the shown picture on Mercury's Sun, where Mercury's inset should not go. They
// are looked for on the whole disc on the screen once, and again only when the picture, its place
// or the Sun circle changes.
const std::vector<ScreenRect>& DarkSpotsOn(const MagnifiedCircle& sun)
{
    struct Found {
        const TBitmap* picture = nullptr;
        std::string pictureName;
        int width = 0, height = 0, offsetX = 0, offsetY = 0;
        double x = 0, y = 0, radius = 0;
        bool operator==(const Found&) const = default;
    };
    static Found found;
    static std::vector<ScreenRect> cells;
    const TBitmap* shown = ShownPicture();
    if (!shown) {
        cells.clear();
        found = {};
        return cells;
    }
    const Found now{shown, State.PictureFileName, shown->Width(), shown->Height(), State.PictureOffsetX,
                    State.PictureOffsetY, sun.ScreenX, sun.ScreenY, sun.ScreenRadius};
    if (!(now == found)) {
        cells = DarkSpots(shown->ScanLine(0), shown->Width(), shown->Height(), Stride(*shown), State.PictureOffsetX,
                          State.PictureOffsetY, {sun.ScreenX, sun.ScreenY, sun.ScreenRadius}, {0, 0, MaxX() + 1, MaxY() + 1});
        found = now;
    }
    return cells;
}

} // namespace

bool CircleBeingAdjusted() { return !State.EvaluationDone && State.MarkedCount < 2 * State.SunImageCount; }

PreciseCircle CurrentPrecise()
{
    if (State.CurrentFit) return *State.CurrentFit;
    return FullSizeCircle(State.CurrentCircle, State.ReductionFactor);
}

void ShowMagnifier()
{
    if (!State.MagnifierOn || !CircleBeingAdjusted()) return;
    const TBitmap* picture = nullptr;
    try {
        picture = FullSizePicture();
    } catch (...) {
        State.MagnifierOn = false;   // one message, not one on every key
        throw;
    }
    if (!picture) return;
    const MagnifiedCircle circle = Magnified(State.CurrentCircle, CurrentPrecise(), AdjustingMercury());
    // Mercury's inset shows its Sun's limb too, and keeps clear of the spots around it.
    std::vector<MagnifiedCircle> circles{circle};
    const std::vector<ScreenRect> none;
    const std::vector<ScreenRect>* darkSpots = &none;
    if (circle.Mercury) {
        const int sun = SunSlotOfMercury();
        const MagnifiedCircle limb = Magnified(State.MarkedCircle[sun], MarkedPrecise(sun), false);
        circles.push_back(limb);
        darkSpots = &DarkSpotsOn(limb);
    }
    static TBitmap inset;
    inset.SetSize(InsetSide, InsetSide);
    State.MagnifierPlaces.clear();
    const ScreenRect usable = UsableArea();
    for (const Inset& i : MagnifierInsets(circle, usable, ReservedAreas(), *darkSpots)) {
        RenderInset(picture->ScanLine(0), picture->Width(), picture->Height(), Stride(*picture), i, circles,
                    ColourTable[ColLightRed], ColourTable[ColLightGray], inset.ScanLine(0), Stride(inset));
        DrawBitmap(i.Place.X, i.Place.Y, inset);
        State.MagnifierPlaces.push_back(i.Place);
    }
}

void EraseMagnifier()
{
    if (State.MagnifierPlaces.empty()) return;
    // Where an inset lies wholly on the picture, the picture drawn next covers it.
    const TBitmap* shown = ShownPicture();
    const ScreenRect picture{State.PictureOffsetX, State.PictureOffsetY, shown ? shown->Width() : 0,
                             shown ? shown->Height() : 0};
    SetFillColor(255, ColBlack, ColBlack);
    for (const ScreenRect& place : State.MagnifierPlaces)
        if (picture.OverlapArea(place) < place.Width * place.Height) FillBox(place.X, place.Y, place.Width, place.Height);
    State.MagnifierPlaces.clear();
}

void ForgetMagnifier() { State.MagnifierPlaces.clear(); }
