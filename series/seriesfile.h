#pragma once
// Readers of the two files a measurement series leaves: the results file (mercury.txt,
// Windows-1252, fixed columns) and the record file (mercury.csv, UTF-8, comma-separated with
// the circles and their uncertainties). Which kind a file is comes from its content, not its
// name. Both are read as a program that was restarted leaves them: header lines repeated,
// CR LF or LF line ends, "n/a" for what could not be computed, blanks in picture paths. k
// (Mercury's radius over its Sun's) comes only from the record file's circles that the fit
// placed; rhoS of a results file is written to 0.01'.
#include <string>

#include "series/series.h"

enum class SeriesFileKind { Results, Record };

struct SeriesFile {
    SeriesFileKind kind = SeriesFileKind::Results;
    SeriesInput input;             // the usable positions in file order, rhoS and circle ratios
    int photographs = 0;           // each counted once
    int notComputable = 0;         // positions left out: x' or y' reads "n/a", "nan" or is infinite
    // Photographs left out because an earlier one has the same time and picture: a file that
    // holds a series twice (appended twice) counts each photograph once.
    int duplicates = 0;
};

// The file's bytes read. Throws SeriesError: NotASeriesFile for content of neither kind,
// BadTime, BadNumber, BadFieldCount, MissingColumn or UnclosedQuote with the line. Fewer than
// three positions are not an error here; the analysis refuses them.
SeriesFile ParseSeriesText(const std::string& bytes);

// The file at path (UTF-8). Throws SeriesError CannotRead when it cannot be read, else as
// ParseSeriesText.
SeriesFile ReadSeriesFile(const std::string& path);
