#pragma once
#include <string>

// The application's one-time initialisation and its bilingual texts.

// The build's language letter: 'g' German, 'e' English (set by the program entry).
void SetBuildLanguageLetter(char letter);

// Colours, a black screen with the title page, the texts, the default answers, the results
// file name prompt and the file-open dialog; sets ProgramStarted. Runs once per program run.
void InitialiseOnce();

// Stores the German (row 1) and English (row 2) texts in State.TextTable.
void FillTextTable();

// The version shown on the title page.
inline constexpr const char* TitlePageVersion = "16. 5. 2016";

// The slots of the TextTable, row by row the same in both languages.
enum TextSlot : int {
    SlotResultsFilePrompt = 0,
    SlotTitle = 1,
    SlotSubtitle = 2,
    SlotCredit = 3,
    SlotPicturePrompt = 4,
    SlotTimePrompt = 5,
    SlotDeclinationPrompt = 6,
    SlotSunImagesPrompt = 7,
    SlotTimeDifferencePrompt = 8,
    SlotRotationPrompt = 9,
    SlotOffsetXPrompt = 10,
    SlotOffsetYPrompt = 11,
    SlotRadiusPrompt = 12,
    SlotAdjustment = 13,          // status line: " Adjustment of the circle to "
    SlotSun = 14,
    SlotSun1 = 15,
    SlotSun2 = 16,
    SlotKeyHint = 17,             // status line: the keys
    SlotNewInput = 18,            // status line once a measurement is evaluated
    SlotResults = 19,
    SlotPositionAngle = 20,
    SlotAngularRadius = 21,
    SlotDisplacement = 22,
    SlotReductionPrompt = 23,
    SlotResultsKeys = 24,         // bottom line of the results screen
};

// The text of a slot in the current language.
const std::string& Text(TextSlot slot);
