#include "app/entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "app/picture.h"
#include "app/proposals.h"
#include "app/results.h"
#include "app/startup.h"
#include "app/state.h"
#include "library/FensterGraf.h"
#include "library/angles.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/opendialog.h"
#include "library/pages.h"

namespace {

constexpr Real RadiansPerDegree = 0.017453292519943295L;   // pi / 180

void BlackTitlePage()
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    ShowTitlePage(State.ProgramFolder + State.TitlePageFileName, "Courier", TitlePageVersion, ColWhite);
}

// The file-open dialog until a readable file is chosen; cancelling ends the program.
void ChoosePicture()
{
    do {
        if (!State.OpenPictureDialog->Execute()) EndProgram();
        State.PictureFileName = State.OpenPictureDialog->FileName;
    } while (!FileReadable(State.PictureFileName));
}

// Splits the chosen path into the picture's folder and its bare name.
void SplitPictureName()
{
    const std::string& path = State.PictureFileName;
    size_t slash = path.find_last_of('/');
    State.PictureFolder = ShortText(path.substr(0, slash + 1));
    std::string bare = path.substr(slash + 1);
    State.PictureFileName = bare;
    State.PictureName = ShortText(bare);
}

void AskReductionFactor()
{
    const bool large = MaxX() < State.PictureWidth || MaxY() < State.PictureHeight;
    if (!State.PictureIsJpeg || !large) {
        State.ReductionFactor = 1;
        return;
    }
    do {
        AskInteger(Text(SlotReductionPrompt), State.ReductionText, State.ReductionFactor);
    } while (State.ReductionFactor != 1 && State.ReductionFactor != 2 && State.ReductionFactor != 4 &&
             State.ReductionFactor != 8);
}

void AskTime()
{
    do {
        AskLine(Text(SlotTimePrompt), State.TimeText);
    } while (!IsTimeText(State.TimeText));
}

// A declination the angle reader does not understand (or one beyond any range, such as 1e4932)
// is asked for again: storing it would give a wrong angular radius without any sign.
void AskDeclination()
{
    for (;;) {
        AskLine(Text(SlotDeclinationPrompt), State.DeclinationText);
        bool ok = false;
        State.Declination = ParseAngle(State.DeclinationText, ok);
        if (ok && std::isfinite(State.Declination)) return;
        WriteText("\a");
    }
}

// Only one or two Sun images can be measured; anything else is asked for again.
void AskSunImageCount()
{
    do {
        AskInteger(Text(SlotSunImagesPrompt), State.SunImageCountText, State.SunImageCount);
    } while (State.SunImageCount != 1 && State.SunImageCount != 2);
}

void AskReferenceDirection()
{
    if (State.SunImageCount == 2) {
        AskInteger(Text(SlotTimeDifferencePrompt), State.TimeDifferenceText, State.TimeDifference);
    } else {
        AskReal(Text(SlotRotationPrompt), State.RotationText, State.RotationAngle);
        State.RotationAngle = -State.RotationAngle * RadiansPerDegree;
    }
}

// Full-size pixels asked for, displayed pixels stored (truncated toward zero).
void AskReduced(TextSlot slot, std::string& text, int32_t& value)
{
    AskInteger(Text(slot), text, value);
    value /= State.ReductionFactor;
}

// The circles and the shift kept from the last photograph are proposed at the same place of the
// new picture when it is shown at another reduction factor.
void RescaleProposals(int32_t from, int32_t to)
{
    for (int slot = 1; slot <= 4; ++slot)
        State.MarkedCircle[slot] = RescaledCircle(State.MarkedCircle[slot], from, to);
    State.SunShiftX = RescaledLength(State.SunShiftX, from, to);
    State.SunShiftY = RescaledLength(State.SunShiftY, from, to);
}

// A results file that cannot be created is explained and its name asked for again, the failed
// name proposed; cancelling that prompt ends the program like every prompt. False after any
// other failure (the user has then seen why).
bool OpenResultFilesAskingAgain()
{
    for (;;) {
        try {
            OpenResultFiles();
            return true;
        } catch (const ResultsFileNotCreated& error) {
            ShowErrorMessage(error.what());
            AskLine(Text(SlotResultsFilePrompt), State.ResultsFileName);
        } catch (const std::exception& error) {
            ShowErrorMessage(error.what());
            return false;
        }
    }
}

// One pass from the file-open dialog to the prepared measurement screen. False when the
// picture or the results file failed; the user has then seen why.
bool PrepareMeasurement()
{
    ChoosePicture();
    BlackTitlePage();
    SplitPictureName();
    State.PictureIsJpeg = IsJpegName(State.PictureFileName);
    try {
        LoadPicture(State.PictureFileName, State.PictureWidth, State.PictureHeight);
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
        return false;
    }
    ProposeCaptureTime(State.PictureFileName);
    const int32_t previousFactor = State.ReductionFactor;
    AskReductionFactor();
    if (previousFactor != 0 && previousFactor != State.ReductionFactor)
        RescaleProposals(previousFactor, State.ReductionFactor);
    if (State.PictureIsJpeg) SetJpegScale(State.ReductionFactor);
    AskTime();
    AskDeclination();
    AskSunImageCount();
    AskReferenceDirection();
    AskReduced(SlotOffsetXPrompt, State.OffsetXText, State.PictureOffsetX);
    AskReduced(SlotOffsetYPrompt, State.OffsetYText, State.PictureOffsetY);
    AskReduced(SlotRadiusPrompt, State.RadiusText, State.InitialRadius);
    return OpenResultFilesAskingAgain();
}

} // namespace

bool IsTimeText(const std::string& text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    // Each field as the results read it: two digits, or a blank and a digit; a time of day.
    const auto field = [&text](size_t at, int32_t largest) {
        const char first = text[at], second = text[at + 1];
        const bool digits = (first == ' ' || std::isdigit(static_cast<unsigned char>(first))) &&
                            std::isdigit(static_cast<unsigned char>(second));
        return digits && LeadingNumber(text.substr(at, 2)) <= largest;
    };
    return field(0, 23) && field(3, 59) && field(6, 59);
}

void EnterData()
{
    if (!MainWindowActive()) return;
    if (!ProgramStarted)
        InitialiseOnce();
    else
        ProposeNextPhotograph();
    // A picture that does not load or a results file that cannot be created sends the user
    // back to the file-open dialog; key handling must never stay blocked.
    do {
        BlackTitlePage();
        SetFont("Courier", 10, 0);
        SetTextAlign(0, 0);
    } while (!PrepareMeasurement());
    ProgramStarted = true;
    State.NewInputPending = false;
    State.Paused = false;
    State.SeriesShown = false;
}
