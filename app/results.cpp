#include "app/results.h"

#include "app/picture.h"
#include "app/screen.h"
#include "app/state.h"
#include "library/drawing.h"
#include "library/textfile.h"

namespace {

// A results file that exists already is continued, never replaced: a second run in the same
// folder must not destroy the results of the first. Its header lines are written again.
std::unique_ptr<TTextFile> OpenRecordFile(const std::string& name)
{
    return FileExists(name) ? TTextFile::Append(name) : TTextFile::Create(name);
}

// The results file and the record file beside it, both or neither.
void OpenResultsAndRecordFiles(const std::string& resultsName)
{
    std::unique_ptr<TTextFile> results = OpenRecordFile(resultsName);
    const std::string recordName = RecordFileNameOf(resultsName);
    // A spreadsheet takes one header row: it is written when the record file is begun.
    const bool recordBegun = FileExists(recordName) && FileSize(recordName) > 0;
    std::unique_ptr<TTextFile> record = recordBegun ? TTextFile::Append(recordName, TextEncoding::Utf8)
                                                    : TTextFile::Create(recordName, TextEncoding::Utf8);
    if (!recordBegun) record->WriteLine(RecordHeader());
    State.ResultsFile = std::move(results);
    State.RecordFile = std::move(record);
    State.RecordFileName = recordName;
}

} // namespace

std::string ResultsFullName(const std::string& pictureFolder, const std::string& name)
{
    // A name with a folder of its own from the root stays as it is.
    return !name.empty() && name.front() == '/' ? name : pictureFolder + name;
}

void OpenResultFiles()
{
    if (!State.ResultsHeaderWritten) {
        const std::string fullName = ResultsFullName(State.PictureFolder, State.ResultsFileName);
        try {
            OpenResultsAndRecordFiles(fullName);
        } catch (const std::runtime_error& error) {
            throw ResultsFileNotCreated(error.what());
        }
        State.ResultsFileName = fullName;
        State.ResultsHeaderWritten = true;
        State.ResultsFile->WriteLine(ResultsHeaderLine1());
        State.ResultsFile->WriteLine(ResultsHeaderLine2());
    }
    State.PixelFileName = PixelFileNameOf(State.ResultsFileName);
    State.ResultPictureFileName = ResultPictureFileNameOf(State.ResultsFileName);
    if (State.SunImageCount == 2 && !State.PixelHeaderWritten) {
        State.PixelFile = OpenRecordFile(State.PixelFileName);
        for (const std::string& line : PixelHeaderLines(State.DeclinationText)) State.PixelFile->WriteLine(line);
        State.PixelHeaderWritten = true;
    }
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    ForgetMagnifier();
    State.CurrentFit.reset();
    for (auto& fit : State.MarkedFit) fit.reset();
    State.CurrentSunFit.reset();
    for (auto& fit : State.MarkedSunFit) fit.reset();
    State.StatusMessage.clear();
    State.FittedReadoutShown = false;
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
}
