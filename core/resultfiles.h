#pragma once
// The three files an evaluation appends to: the results file (Windows-1252), the record file
// beside it (UTF-8, ".csv") and, for double exposures, the pixel-positions file. A file that
// exists already is continued, never replaced: a second run in the same folder must not destroy
// the results of the first. Every photograph's rows are committed (written and synced) at once.
#include <memory>
#include <string>

#include "core/photograph.h"

class TTextFile;

// Opens the file for appending when it exists, else creates it. Throws std::runtime_error with
// the system's text when it can do neither.
std::unique_ptr<TTextFile> ContinueOrCreate(const std::string& name);

// The results file and the record file beside it, both or neither: the record file gets its
// header row when it is begun (a spreadsheet takes one), and again when it ends under another
// header (a file begun by a version with fewer columns). The results file's header lines are
// the caller's (WriteResultsHeader), once per run. Throws std::runtime_error when either cannot
// be opened.
struct ResultsAndRecord {
    std::unique_ptr<TTextFile> results;
    std::unique_ptr<TTextFile> record;
    std::string recordName;
};
ResultsAndRecord OpenResultsAndRecordFiles(const std::string& resultsFullName);

// The two header lines of the results file, written at the start of every run.
void WriteResultsHeader(TTextFile& results);

// The pixel-positions file with its header lines (declinationText as entered), continued where
// it exists.
std::unique_ptr<TTextFile> OpenPixelFile(const std::string& pixelFileName, const std::string& declinationText);

// Appends one photograph's rows and commits the files: the results file, the pixel-positions
// file (double exposures; it must be given then) and the record file.
void AppendPhotographRows(TTextFile& results, TTextFile* pixels, TTextFile& record, const PhotographRows& rows);
