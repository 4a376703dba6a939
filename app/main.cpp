// Program entry of both builds; they differ only in TESSARO_LANGUAGE_LETTER ('g' German,
// 'e' English).
#include "app/adjust.h"
#include "app/entry.h"
#include "app/startup.h"
#include "library/FensterGraf.h"

int main(int argc, char** argv)
{
    SetBuildLanguageLetter(TESSARO_LANGUAGE_LETTER);
    return RunProgram(argc, argv, EnterData, HandleKeys);
}
