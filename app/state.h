#pragma once
// The measurement state: the application's one module-level state, shared by all units of
// app/ and touched only from the window's thread.
//
// Pixel units: full-size pixels are pixels of the picture file; displayed pixels are full-size
// pixels divided by ReductionFactor; screen pixels are displayed pixels plus the picture offset.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fit/limbfit.h"
#include "app/magnifier.h"
#include "core/path.h"
#include "core/pixels.h"
#include "library/numbertext.h"

class TBitmap;
class TJpegPicture;
class TTextFile;
class TOpenDialog;

constexpr int TextSlots = 30;

// What a confirmation changes, as it was before it.
struct ConfirmedState {
    Circle CurrentCircle;
    std::optional<PreciseCircle> CurrentFit;
    std::optional<SunFit> CurrentSunFit;
    std::array<Circle, 5> MarkedCircle{};
    std::array<std::optional<PreciseCircle>, 5> MarkedFit{};
    std::array<std::optional<SunFit>, 5> MarkedSunFit{};
    int32_t MarkedCount = 0;
    int32_t StepWidth = 0;
    int32_t SunShiftX = 0;
    int32_t SunShiftY = 0;
    int32_t MarksListY = 0;
};

struct MeasurementState {
    MeasurementState();
    ~MeasurementState();
    MeasurementState(const MeasurementState&) = delete;
    MeasurementState& operator=(const MeasurementState&) = delete;

    int32_t LastKey = 0;
    bool NewInputPending = false;
    bool Paused = false;
    bool HelpShown = false;
    bool SeriesShown = false;   // the series view covers the screen; the next key but F9 returns
    bool MagnifierOn = false;   // key m: insets enlarge the picture around the circle being adjusted
    std::vector<ScreenRect> MagnifierPlaces;   // where insets are shown now, screen pixels
    Circle CurrentCircle;
    int32_t MarksListY = 0;
    int32_t PictureOffsetX = 0;    // screen pixels
    int32_t PictureOffsetY = 0;    // screen pixels
    int32_t InitialRadius = 0;     // displayed pixels
    int32_t SunImageCount = 0;
    int32_t TimeDifference = 0;    // seconds
    int32_t SunShiftX = 0;         // displayed pixels
    int32_t SunShiftY = 0;         // displayed pixels
    int32_t ReductionFactor = 0;
    int32_t ScreenshotNumber = 1;
    Real Declination = 0;          // radians
    Real RotationAngle = 0;        // radians, the entered angle negated
    std::string PictureFileName = "Hannover1200.jpg";
    std::string OffsetXText = "0";
    std::string OffsetYText = "0";
    std::string RadiusText = "400";
    std::string SunImageCountText = "2";
    std::string DeclinationText = "17.5";
    std::string TimeDifferenceText = "150";
    std::string TimeText = "12:00:00";
    // The UT date of the photograph from its EXIF data; none where it states no capture time.
    std::optional<std::array<int, 3>> CaptureDate;   // year, month, day
    std::string TitlePageFileName;
    std::string RotationText = "0.0";
    std::string ResultsFileName = "mercury.txt";
    std::string ResultPictureFileName;
    std::string PixelFileName;
    std::string ReductionText = "2";
    std::string PictureName;                   // short text
    std::array<Circle, 5> MarkedCircle{};      // slots 1..4; slot 0 unused
    // The fitted circle that CurrentCircle is the displayed rounding of; none while the circle
    // is placed by keys.
    std::optional<PreciseCircle> CurrentFit;
    std::array<std::optional<PreciseCircle>, 5> MarkedFit{};   // the same for the confirmed circles
    // What a Sun fit learnt of the picture (blur, sky), for the fit of the Mercury on that Sun.
    std::optional<SunFit> CurrentSunFit;
    std::array<std::optional<SunFit>, 5> MarkedSunFit{};
    std::string StatusMessage;        // shown in the status line in place of the key hint
    int StatusLineRight = 0;          // right end of the status line drawn last, screen pixels
    int FittedReadoutWidth = 0;       // width of a fitted circle's longer readout lines; 0 when none shown
    bool ResultsShown = false;        // the results screen is what the screen shows
    std::vector<std::string> ResultsRows;   // the results screen's rows, to show it again
    // The state before each confirmation of this photograph, last one last: Backspace takes
    // the last confirmation back.
    std::vector<ConfirmedState> Confirmations;
    int32_t MarkedCount = 0;
    bool PictureIsJpeg = false;
    bool EvaluationDone = false;
    bool ResultsHeaderWritten = false;
    bool PixelHeaderWritten = false;
    std::unique_ptr<TTextFile> ResultsFile;
    std::unique_ptr<TTextFile> PixelFile;
    std::string RecordFileName;                // beside the results file, ".csv"
    std::unique_ptr<TTextFile> RecordFile;     // one row per Mercury position, UTF-8
    char LanguageLetter = 0;
    int Language = 0;                          // 1 German, 2 English: the TextTable row
    std::string PictureFolder;                 // short text, ends with '/'
    std::string ProgramFolder;                 // short text, ends with '/'
    std::unique_ptr<TJpegPicture> JpegPicture;
    std::unique_ptr<TBitmap> BitmapPicture;
    std::unique_ptr<TOpenDialog> OpenPictureDialog;
    int32_t StepWidth = 0;
    std::array<std::array<std::string, TextSlots>, 3> TextTable{};  // [Language][slot]
    int32_t PictureWidth = 0;                  // full-size pixels
    int32_t PictureHeight = 0;                 // full-size pixels
    // Mercury's positions in this run's evaluated photographs, for the proposals of the next.
    std::vector<TimedPosition> MercuryPositions;
    int EvaluatedPhotographs = 0;
};

// The one instance.
extern MeasurementState State;

// Starts the state afresh with its initial values, releasing pictures and closing files
// (used by hosts that run the program more than once in a process).
void ResetMeasurementState();

// Screen coordinates of picture coordinates (displayed pixels): the picture offset added in 64
// bits and held within what drawing takes, so that no entered offset can overflow.
int ScreenX(int64_t pictureX);
int ScreenY(int64_t pictureY);

// Texts the state calls "short": at most 255 characters.
std::string ShortText(const std::string& text);

// The slot of the Sun that the Mercury being adjusted lies on: Mercury 1 on Sun 1, Mercury 2 on
// Sun 2, a single image's Mercury on its Sun.
int SunSlotOfMercury();

// Confirmed circle of a slot as the evaluation takes it: the fit where there is one, else the
// whole displayed pixels placed by keys.
PreciseCircle MarkedPrecise(int slot);
