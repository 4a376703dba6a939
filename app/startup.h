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

// The text of a slot in the current language.
const std::string& Text(int slot);
