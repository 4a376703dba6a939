#include "app/startup.h"

#include "app/state.h"
#include "library/FensterGraf.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/opendialog.h"
#include "library/pages.h"

namespace {

char BuildLanguageLetter = 'e';

// Slots 0 to 24 of each row; 25 to 29 stay empty.
const char* const GermanTexts[] = {
    "Name der Ergebnisdatei",
    "Positionsmessung auf doppelt oder einfach belichteten Transitfotos",
    "durch Anpassung von Kreisen",
    "Tessaro, geschrieben von den Tessaro-Entwicklern f\u00fcr Beobachter von Merkurtransits",
    "Name des Bildes (mit Extension)",
    "Uhrzeit der Aufnahme (UT in hh:mm:ss)",
    "Deklination der Sonne am Aufnahmetag in Grad",
    "Anzahl der Sonnenbilder auf dem Foto",
    "Zeitdifferenz zweischen den Aufnahmen in Sekunden",
    "Drehwinkel in Grad",
    "hor. Position des Bildes",
    "vert. Position des Bildes",
    "Anfangsradius des Kreises",
    " Anpassung des Kreises an ",
    "Sonne",
    "Sonne 1",
    "Sonne 2",
    " mit Cursor- und Bild-Tasten, \"Return\": Best\u00e4tigung, \"F1\": Hilfe, \"Esc\": Abbruch",
    " \"Esc\": neue Eingabe",
    "Ergebnisse",
    "Positionswinkel",
    "Winkelradius der Sonne",
    "Richtung der Verschiebung:",
    "Verkleinerungsfaktor (1,2,4,8)",
    "\"F1\": Hilfe, \"Esc\": neue Eingabe !",
};

const char* const EnglishTexts[] = {
    "Name of the file in which the results will be written",
    "Position measurement on twice or once exposured transit photographs",
    "by adjustment with circles",
    "Tessaro, written by the Tessaro developers for observers of Mercury transits",
    "Name of the picture (incl. Extension)",
    "Time of exposure (UT in hh:mm:ss)",
    "Declination of the Sun on exposure day in degrees",
    "Number of pictures of the Sun on the photo",
    "Time difference between the pictures in seconds",
    "Rotation angle in degrees",
    "horizontal pixel position of the upper left edge of the picture",
    "vertical position of the upper left edge of the picture",
    "Initial pixel radius of the circle",
    " Adjustment of the circle to ",
    "Sun",
    "Sun 1",
    "Sun 2",
    " with cursor and page keys, \"Return\": confirmation, \"F1\": Help, \"Esc\": break",
    " \"Esc\": new input",
    "Results:",
    "position angle",
    "angular radius of the Sun:",
    "angle of displacement:",
    "Factor of size reduction (1,2,4,8)",
    "\"Esc\": new input, \"Ctrl-C: program stop !",
};

static_assert(std::size(GermanTexts) == 25 && std::size(EnglishTexts) == 25);

// The folder of the program file, with its trailing '/'.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

} // namespace

void SetBuildLanguageLetter(char letter)
{
    BuildLanguageLetter = letter;
    // Qt's own dialogs speak the build's language too.
    SetPlatformLanguage(letter == 'G' || letter == 'g' ? "de" : "en");
}

const std::string& Text(TextSlot slot) { return State.TextTable[State.Language][slot]; }

void FillTextTable()
{
    for (int slot = 0; slot < TextSlots; ++slot) {
        State.TextTable[1][slot] = slot < 25 ? GermanTexts[slot] : "";
        State.TextTable[2][slot] = slot < 25 ? EnglishTexts[slot] : "";
    }
}

void InitialiseOnce()
{
    InitColours();
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    SetTextBackground(ColBlack);
    State.ProgramFolder = ShortText(FolderOf(ProgramFilePath()));
    std::string title = ProgramTitle;
    if (size_t exe = title.find(".exe"); exe != std::string::npos) title.erase(exe, 4);
    State.TitlePageFileName = title + ".txt";
    FillTextTable();
    State.PictureFileName = "Hannover1200.jpg";
    State.ReductionText = "2";
    State.ResultsFileName = "mercury.txt";
    State.OffsetXText = "0";
    State.OffsetYText = "0";
    State.RadiusText = "400";
    State.SunImageCountText = "2";
    State.TimeText = "12:00:00";
    State.DeclinationText = "17.5";
    State.TimeDifferenceText = "150";
    State.RotationText = "0.0";
    SetFont("Courier", 16, 1);
    SetTextAlign(1, 0);
    State.Language = 2;
    ShowTitlePage(State.ProgramFolder + State.TitlePageFileName, "Courier", TitlePageVersion, ColWhite);
    State.LanguageLetter = BuildLanguageLetter;
    State.Language = (State.LanguageLetter == 'G' || State.LanguageLetter == 'g') ? 1 : 2;
    AskLine(Text(SlotResultsFilePrompt), State.ResultsFileName);
    State.MarkedCircle[1].X = 250;
    State.MarkedCircle[1].Y = 500;
    State.MarkedCircle[3].Radius = 0;
    State.MarkedCircle[2].Radius = 0;
    State.ScreenshotNumber = 1;
    ProgramStarted = true;
    State.OpenPictureDialog = std::make_unique<TOpenDialog>();
    State.OpenPictureDialog->Title = "open image file";
    State.OpenPictureDialog->InitialDir = "./";
    State.OpenPictureDialog->Filter = "*.bmp, *.jpg, *.jpeg|*.bmp;*.jpg;*.jpeg";
    State.OpenPictureDialog->FileName = State.PictureFileName;
    State.ResultsHeaderWritten = false;
    State.PixelHeaderWritten = false;
}
