#include "app/adjust.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/entry.h"
#include "app/evaluate.h"
#include "app/fitting.h"
#include "app/picture.h"
#include "app/proposals.h"
#include "app/screen.h"
#include "app/seriesview.h"
#include "app/startup.h"
#include "app/state.h"
#include "app/valuetext.h"
#include "library/FensterGraf.h"
#include "library/ansi.h"
#include "library/bitmap.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/pages.h"
#include "library/textfile.h"

namespace {

constexpr int MarksListX = 150;   // marks list: this far left of the right edge
constexpr int PanStep = 50;       // screen pixels per pan key

int MarksBlockHeight() { return 3 * LineHeight + 6; }

void DrawCircle(const Circle& c) { DrawArc(ScreenX(c.X), ScreenY(c.Y), c.Radius, 0, 360); }

void DrawConfirmedCircles()
{
    for (int i = 1; i <= State.MarkedCount; ++i) DrawCircle(State.MarkedCircle[i]);
}

std::string Scaled(int32_t value) { return FullSizeText(value, State.ReductionFactor, 3); }

// Three lines for a confirmed circle at MarksListY, which then moves below them; a fitted
// circle's values with one decimal.
void DrawMarksBlock(const Circle& c, const std::optional<PreciseCircle>& fit)
{
    const int x = MaxX() - MarksListX;
    const int y = State.MarksListY;
    const auto value = [&](int32_t displayed, Real fitted) {
        return fit ? NumberText(fitted, 3.1L) : Scaled(displayed);
    };
    DrawText(x, y, " Radius = " + value(c.Radius, fit ? fit->Radius : 0), ColLightRed);
    DrawText(x, y + LineHeight + 2, " xKm = " + value(c.X, fit ? fit->X : 0), ColLightRed);
    DrawText(x, y + 2 * LineHeight + 4, " yKm = " + value(c.Y, fit ? fit->Y : 0), ColLightRed);
    State.MarksListY += MarksBlockHeight();
}

// True when the picture as drawn covers every surface pixel of the circle's box, so that
// drawing the picture again erases the whole circle.
bool PictureCoversCircle(const Circle& c)
{
    const TBitmap* picture = ShownPicture();
    if (!picture) return false;
    const int64_t r = std::abs(int64_t(c.Radius)) + 1;
    const int64_t x = int64_t(c.X) + State.PictureOffsetX, y = int64_t(c.Y) + State.PictureOffsetY;
    const int64_t left = std::max<int64_t>(x - r, 0), top = std::max<int64_t>(y - r, 0);
    const int64_t right = std::min<int64_t>(x + r, ScreenWidth() - 1);
    const int64_t bottom = std::min<int64_t>(y + r, ScreenHeight() - 1);
    return left >= State.PictureOffsetX && top >= State.PictureOffsetY &&
           right < int64_t(State.PictureOffsetX) + picture->Width() &&
           bottom < int64_t(State.PictureOffsetY) + picture->Height();
}

// Erases the circle being adjusted before it moves: in black where it lies outside the picture;
// inside, the picture drawn again covers it (so a circle wholly on the picture needs no erasing).
void EraseCurrentCircle()
{
    if (!PictureCoversCircle(State.CurrentCircle)) {
        SetLineColor(ColBlack);
        DrawCircle(State.CurrentCircle);
    }
    SetLineColor(ColLightRed);
}

// Moves or resizes CurrentCircle by keys and redraws the measurement screen. A fitted circle
// moves on from its rounded position and counts as placed by keys again.
void ChangeCircle(int key)
{
    Circle& c = State.CurrentCircle;
    const int64_t step = State.StepWidth;
    const int64_t x = int64_t(c.X) + State.PictureOffsetX, y = int64_t(c.Y) + State.PictureOffsetY;
    EraseCurrentCircle();
    switch (key) {
    case KeyLeft:
        if (x - step >= 0) c.X -= step;
        break;
    case KeyRight:
        if (x + step < MaxX()) c.X += step;
        break;
    case KeyUp:
        if (y - step >= 0) c.Y -= step;
        break;
    case KeyDown:
        if (y + step <= MaxY()) c.Y += step;
        break;
    case KeyPageUp: ++c.Radius; break;
    case KeyPageDown: --c.Radius; break;
    }
    State.CurrentFit.reset();
    State.CurrentSunFit.reset();
    RedrawAfterCircleChange();
}

int32_t Panned(int32_t offset, int by)
{
    return int32_t(std::clamp<int64_t>(int64_t(offset) + by, INT32_MIN, INT32_MAX));
}

void Pan(int dx, int dy)
{
    State.PictureOffsetX = Panned(State.PictureOffsetX, dx);
    State.PictureOffsetY = Panned(State.PictureOffsetY, dy);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    ForgetMagnifier();
    State.ResultsShown = false;
    DrawPicture();
    DrawConfirmedCircles();
    DrawCircle(State.CurrentCircle);
    RedrawMarksList();
    ShowMagnifier();
}

// The start circle proposed after a confirmation.
void ProposeNextCircle()
{
    auto& marked = State.MarkedCircle;
    Circle& current = State.CurrentCircle;
    const int count = State.MarkedCount;
    const int radius = current.Radius;
    // Mercury's start circle, unless the slot holds a circle of an earlier measurement.
    if (count == 1 && State.SunImageCount == 1 && marked[2].Radius == 0)
        marked[2] = {marked[1].X, marked[1].Y, PredictedRadius(radius)};
    if (count == 2 && State.SunImageCount == 2 && marked[3].Radius == 0)
        marked[3] = {marked[1].X, marked[1].Y, PredictedRadius(radius)};
    // Where the run's earlier photographs put Mercury, once both Suns (or the one) are known.
    const int mercurySlot = State.SunImageCount == 2 ? 3 : 2;
    if (count == State.SunImageCount)
        if (const std::optional<Circle> onPath = MercuryOnPath()) {
            marked[mercurySlot].X = onPath->X;
            marked[mercurySlot].Y = onPath->Y;
        }
    if (State.SunImageCount == 1) {
        current = marked[2];
    } else if (count == 2) {
        State.SunShiftX = marked[2].X - marked[1].X;
        State.SunShiftY = marked[2].Y - marked[1].Y;
        current = {marked[3].X, marked[3].Y, PredictedRadius(marked[2].Radius)};
    } else {
        current.X += State.SunShiftX;
        current.Y += State.SunShiftY;
    }
}

// What a confirmation is about to change, kept for Backspace.
void RememberStateBeforeConfirmation()
{
    State.Confirmations.push_back({State.CurrentCircle, State.CurrentFit, State.CurrentSunFit, State.MarkedCircle,
                                   State.MarkedFit, State.MarkedSunFit, State.MarkedCount, State.StepWidth,
                                   State.SunShiftX, State.SunShiftY, State.MarksListY});
}

void Confirm()
{
    // Every circle is confirmed but the evaluation failed (its picture or the results could not
    // be written): Return tries the closing drawing again instead of confirming a fifth circle.
    if (State.MarkedCount == 2 * State.SunImageCount) {
        ClosingDrawing();
        State.EvaluationDone = true;
        return;
    }
    RememberStateBeforeConfirmation();
    const int count = ++State.MarkedCount;
    if (count == 1 || count == 2) State.StepWidth = 16;
    if (count == 3) State.StepWidth = 1;
    State.MarkedCircle[count] = State.CurrentCircle;
    State.MarkedFit[count] = State.CurrentFit;
    State.MarkedSunFit[count] = State.CurrentSunFit;
    State.CurrentFit.reset();   // the next circle is proposed by keys
    State.CurrentSunFit.reset();
    State.StatusMessage.clear();
    EraseFittedReadout();
    DrawMarksBlock(State.CurrentCircle, State.MarkedFit[count]);
    EraseMagnifier();
    DrawPicture();
    State.ResultsShown = false;
    StatusLine();
    DrawConfirmedCircles();
    ProposeNextCircle();
    const bool complete = count == 2 * State.SunImageCount;
    if (!complete) {
        DrawCircle(State.CurrentCircle);
        ShowMagnifier();
        return;
    }
    ClosingDrawing();
    State.EvaluationDone = true;
}

// The whole measurement screen again, as a pan draws it, with the status line and readout
// (no readout once the measurement is evaluated: no circle is adjusted then).
void RedrawMeasurementScreen()
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    ForgetMagnifier();
    State.ResultsShown = false;
    State.FittedReadoutWidth = 0;
    SetFont("Courier", 10, 0);
    SetTextAlign(2, 0);
    DrawText(MaxX(), 2 * LineHeight, State.PictureFileName, ColWhite);
    SetTextAlign(0, 0);
    SetLineColor(ColLightRed);
    DrawPicture();
    StatusLine();
    DrawConfirmedCircles();
    if (!State.EvaluationDone) DrawCircle(State.CurrentCircle);
    RedrawMarksList();
    if (!State.EvaluationDone) CircleReadout();
    ShowMagnifier();
}

// The results screen again, in the font and colours the measurement screen leaves.
void RedrawResultsScreen()
{
    SetFont("Courier", 10, 1);
    SetTextAlign(0, 0);
    SetTextBackground(ColBlack);
    SetLineColor(ColLightRed);
    ShowResultsScreen();
}

// Backspace: the last confirmed circle of this photograph is taken back with everything its
// confirmation changed (the circle and its fit, the proposals, the step width, the marks list).
void TakeBackConfirmation()
{
    if (State.Confirmations.empty()) return;
    const ConfirmedState& before = State.Confirmations.back();
    State.CurrentCircle = before.CurrentCircle;
    State.CurrentFit = before.CurrentFit;
    State.CurrentSunFit = before.CurrentSunFit;
    State.MarkedCircle = before.MarkedCircle;
    State.MarkedFit = before.MarkedFit;
    State.MarkedSunFit = before.MarkedSunFit;
    State.MarkedCount = before.MarkedCount;
    State.StepWidth = before.StepWidth;
    State.SunShiftX = before.SunShiftX;
    State.SunShiftY = before.SunShiftY;
    State.MarksListY = before.MarksListY;
    State.Confirmations.pop_back();
    State.StatusMessage.clear();
    RedrawMeasurementScreen();
}

// The magnifier's state in words, for screens without a circle to show it on.
std::string MagnifierStateText(bool on)
{
    if (State.Language == 1) return on ? " Lupe an: sie zeigt den n\u00e4chsten Kreis" : " Lupe aus";
    return on ? " Magnifier on: it shows the next circle" : " Magnifier off";
}

// Beside the results screen's last line, as long as the longer text so that each covers the
// other.
void ShowOnResultsScreen(const std::string& text)
{
    std::string padded = text;
    while (CharCount(padded) < CharCount(MagnifierStateText(true))) padded += ' ';
    SetFont("Courier", 10, 1);
    SetTextAlign(0, 0);
    DrawText(10 + TextWidth(Text(SlotResultsKeys)) + CharWidth, MaxY() - 5, padded, ColWhite);
}

// Key m: the magnifier on or off. Off, the screen is drawn again without its insets. Where no
// circle is adjusted, the status line (or the results screen's last line) says which it is.
void ToggleMagnifier()
{
    State.MagnifierOn = !State.MagnifierOn;
    if (!CircleBeingAdjusted()) {
        if (State.ResultsShown)
            ShowOnResultsScreen(MagnifierStateText(State.MagnifierOn));
        else
            ShowStatusMessage(MagnifierStateText(State.MagnifierOn));
        return;
    }
    if (State.MagnifierOn) {
        ShowMagnifier();
        return;
    }
    if (!State.MagnifierPlaces.empty()) RedrawAfterCircleChange();
}

// The series of this run's results (the record file, or the results file where there is none)
// in place of the picture, until the next key.
void ShowSeries()
{
    const std::string file = FileExists(State.RecordFileName) ? State.RecordFileName : State.ResultsFileName;
    ForgetMagnifier();
    ShowSeriesView(file, State.Language);
    State.SeriesShown = true;
    Pause();
}

void Screenshot()
{
    // A screenshot of an earlier run in the same folder is never replaced.
    State.ScreenshotNumber = FreeScreenshotNumber(State.ScreenshotNumber);
    SaveScreenRegion(ScreenshotName(State.ScreenshotNumber), 0, 0, SavedScreenWidth() - 1, MaxY());
    ++State.ScreenshotNumber;
}

// Keys that act also after the evaluation.
bool ActAlways(int key)
{
    switch (key) {
    case KeyF1:
        HelpPage();
        Pause();
        return true;
    case KeyF5: ShowSeries(); return true;
    case KeyF9: Screenshot(); return true;
    case KeyEscape:
        State.NewInputPending = true;
        EnterData();
        return true;
    case '+': State.StepWidth = 10; return true;
    case '-':
        if (State.StepWidth > 1) State.StepWidth = 1;
        return true;
    case 'a': Pan(-PanStep, 0); return true;
    case 'd': Pan(PanStep, 0); return true;
    case 'w': Pan(0, -PanStep); return true;
    case 's': Pan(0, PanStep); return true;
    case 'p': Pause(); return true;
    case 'm': ToggleMagnifier(); return true;
    default: return false;
    }
}

// Keys that adjust circles: ignored once the measurement is evaluated.
void ActOnCircles(int key)
{
    switch (key) {
    case KeyLeft:
    case KeyRight:
    case KeyUp:
    case KeyDown:
    case KeyPageUp:
    case KeyPageDown: ChangeCircle(key); break;
    case KeyReturn: Confirm(); break;
    case KeyBackspace: TakeBackConfirmation(); break;
    case 'f': FitCurrentCircle(); break;
    default: break;
    }
}

} // namespace

int FreeScreenshotNumber(int from)
{
    int number = from;
    while (FileExists(ScreenshotName(number))) ++number;
    return number;
}

void MoveCurrentCircle(const Circle& to)
{
    EraseCurrentCircle();
    State.CurrentCircle = to;
}

void RedrawAfterCircleChange()
{
    if (!State.CurrentFit) EraseFittedReadout();
    State.StatusMessage.clear();
    EraseMagnifier();
    DrawPicture();
    State.ResultsShown = false;
    StatusLine();
    DrawConfirmedCircles();
    DrawCircle(State.CurrentCircle);
    CircleReadout();
    ShowMagnifier();
}

void ShowStatusMessage(const std::string& message)
{
    State.StatusMessage = message;
    StatusLine();
}

std::string ScreenshotName(int number)
{
    std::string digits = std::to_string(number);
    if (number < 10) digits = "0" + digits;
    return "Ergebnis" + digits + ".bmp";
}

void HandleKeys()
{
    if (!ProgramStarted) StartHook();
    if (State.NewInputPending || !ProgramStarted) return;
    if (KeyWaiting() && State.Paused) {
        // F9 saves the series view as any screen and leaves it up; every other key ends the pause.
        if (State.SeriesShown && NextKey() == KeyF9) {
            Screenshot();
            return;
        }
        Resume();
        if (!State.SeriesShown) NextKey();
        State.SeriesShown = false;
    }
    if (State.Paused) return;
    State.LastKey = NextKey();
    if (State.LastKey == 0 || ActAlways(State.LastKey) || State.EvaluationDone) return;
    ActOnCircles(State.LastKey);
}

void RedrawMarksList()
{
    State.MarksListY -= State.MarkedCount * MarksBlockHeight();
    for (int i = 1; i <= State.MarkedCount; ++i) DrawMarksBlock(State.MarkedCircle[i], State.MarkedFit[i]);
}

void Pause() { State.Paused = true; }

void Resume()
{
    // The help page and the series view give back the screen they covered.
    const bool covered = State.SeriesShown || State.HelpShown;
    if (covered && State.ResultsShown) {
        RedrawResultsScreen();
    } else if (State.SeriesShown) {
        RedrawMeasurementScreen();
    } else if (State.HelpShown) {
        DrawPicture();
        DrawConfirmedCircles();
        DrawCircle(State.CurrentCircle);
        ShowMagnifier();
    }
    State.HelpShown = false;
    State.Paused = false;
}
