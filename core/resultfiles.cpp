#include "core/resultfiles.h"

#include <stdexcept>

#include "core/records.h"
#include "core/resultlines.h"
#include "library/textfile.h"

std::unique_ptr<TTextFile> ContinueOrCreate(const std::string& name)
{
    return FileExists(name) ? TTextFile::Append(name) : TTextFile::Create(name);
}

ResultsAndRecord OpenResultsAndRecordFiles(const std::string& resultsFullName)
{
    ResultsAndRecord files;
    files.results = ContinueOrCreate(resultsFullName);
    files.recordName = RecordFileNameOf(resultsFullName);
    const bool recordBegun = FileExists(files.recordName) && FileSize(files.recordName) > 0;
    files.record = recordBegun ? TTextFile::Append(files.recordName, TextEncoding::Utf8)
                               : TTextFile::Create(files.recordName, TextEncoding::Utf8);
    // A file begun by a version with fewer columns gets this version's header before its rows.
    if (!recordBegun || !EndsUnderCurrentHeader(ReadWholeFile(files.recordName))) files.record->WriteLine(RecordHeader());
    return files;
}

void WriteResultsHeader(TTextFile& results)
{
    results.WriteLine(ResultsHeaderLine1());
    results.WriteLine(ResultsHeaderLine2());
}

std::unique_ptr<TTextFile> OpenPixelFile(const std::string& pixelFileName, const std::string& declinationText)
{
    std::unique_ptr<TTextFile> pixels = ContinueOrCreate(pixelFileName);
    for (const std::string& line : PixelHeaderLines(declinationText)) pixels->WriteLine(line);
    return pixels;
}

void AppendPhotographRows(TTextFile& results, TTextFile* pixels, TTextFile& record, const PhotographRows& rows)
{
    if (rows.pixels && !pixels) throw std::logic_error("a double exposure's rows need the pixel-positions file");
    for (const std::string& line : rows.results) results.WriteLine(line);
    if (rows.pixels) pixels->WriteLine(*rows.pixels);
    for (const std::string& line : rows.records) record.WriteLine(line);
    results.Commit();
    if (rows.pixels) pixels->Commit();
    record.Commit();
}
