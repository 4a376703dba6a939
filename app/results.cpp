#include "app/results.h"

#include "app/picture.h"
#include "core/resultfiles.h"
#include "app/screen.h"
#include "app/state.h"
#include "library/FensterGraf.h"
#include "library/drawing.h"
#include "library/textfile.h"

std::string ResultsFullName(const std::string& pictureFolder, const std::string& name)
{
    // A name with a folder of its own from the root stays as it is.
    return !name.empty() && name.front() == '/' ? name : pictureFolder + name;
}

namespace {

// With the magnifier on, its insets come with the first circle. A picture that cannot be
// decoded at full size for them is said in a message; the measurement goes on without them.
void ShowMagnifierOnFirstCircle()
{
    try {
        ShowMagnifier();
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
}

} // namespace

void OpenResultFiles()
{
    if (!State.ResultsHeaderWritten) {
        const std::string fullName = ResultsFullName(State.PictureFolder, State.ResultsFileName);
        ResultsAndRecord files;
        try {
            files = OpenResultsAndRecordFiles(fullName);
        } catch (const std::runtime_error& error) {
            throw ResultsFileNotCreated(error.what());
        }
        State.ResultsFile = std::move(files.results);
        State.RecordFile = std::move(files.record);
        State.RecordFileName = files.recordName;
        State.ResultsFileName = fullName;
        State.ResultsHeaderWritten = true;
        WriteResultsHeader(*State.ResultsFile);
    }
    State.PixelFileName = PixelFileNameOf(State.ResultsFileName);
    State.ResultPictureFileName = ResultPictureFileNameOf(State.ResultsFileName);
    if (State.SunImageCount == 2 && !State.PixelHeaderWritten) {
        State.PixelFile = OpenPixelFile(State.PixelFileName, State.DeclinationText);
        State.PixelHeaderWritten = true;
    }
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    ForgetMagnifier();
    State.CurrentFit.reset();
    for (auto& fit : State.MarkedFit) fit.reset();
    State.CurrentSunFit.reset();
    for (auto& fit : State.MarkedSunFit) fit.reset();
    State.StatusMessage.clear();
    State.FittedReadoutWidth = 0;
    State.ResultsShown = false;
    State.Confirmations.clear();
    SetTextAlign(2, 0);
    DrawText(MaxX(), 2 * LineHeight, State.PictureFileName, ColWhite);
    SetTextAlign(0, 0);
    SetLineColor(ColLightRed);
    State.CurrentCircle = {State.MarkedCircle[1].X, State.MarkedCircle[1].Y, State.InitialRadius};
    State.MarksListY = 100;
    State.EvaluationDone = false;
    State.MarkedCount = 0;
    State.StepWidth = 16;
    State.HelpShown = false;
    DrawPicture();
    StatusLine();
    const Circle& c = State.CurrentCircle;
    DrawArc(ScreenX(c.X), ScreenY(c.Y), c.Radius, 0, 360);
    ShowMagnifierOnFirstCircle();
}
