#include "series/seriesfile.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "core/records.h"
#include "core/resultlines.h"
#include "library/ansi.h"

namespace {

struct Line {
    std::string text;   // without its line end
    int number = 0;     // from 1
};

std::string WithoutByteOrderMark(const std::string& bytes)
{
    return bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
}

// Lines ended by LF or CR LF; a last line without an end counts too.
std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back({line, number++});
        start = end + 1;
    }
    return lines;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A number as the files write it; "n/a", "nan" and an empty field are NaN, anything else that
// is not wholly a number is nothing.
std::optional<double> NumberOf(const std::string& field)
{
    if (field.empty() || field == "n/a" || field == "nan" || field == "NaN" || field == "-nan")
        return NotANumber;
    double value = 0;
    const char* begin = field.data();
    const char* end = begin + field.size();
    if (*begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

double RequireNumber(const std::string& field, int line)
{
    const std::optional<double> value = NumberOf(field);
    if (!value)
        throw SeriesError(SeriesErrorKind::BadNumber, line, field);
    return *value;
}

int RequireTime(const std::string& field, int line)
{
    const std::optional<int> time = ParseClockTime(field);
    if (!time)
        throw SeriesError(SeriesErrorKind::BadTime, line, field);
    return *time;
}

// ---------------------------------------------------------------- results file

bool IsResultsHeader(const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    return trimmed == ResultsHeaderLine1() || trimmed == Trimmed(ResultsHeaderLine2()) ||
           Words(trimmed) == Words(ResultsHeaderLine2());
}

// One data line: the time and rho', theta', x', y'; then, on the line that ends a photograph,
// rhoS, "' " and the picture's path.
struct ResultsLine {
    int number = 0;
    int time = 0;                  // seconds of the day
    int timeColumnWidth = 0;       // 12 for a single image, 10 for a double exposure
    double x = 0, y = 0;           // x', y'
    bool hasPicture = false;
    double rhoS = NotANumber;      // arc minutes
    std::string picture;           // UTF-8
};

ResultsLine ParseResultsLine(const Line& line)
{
    const size_t quote = line.text.find('\'');
    const std::vector<std::string> words = Words(line.text.substr(0, quote));
    ResultsLine r;
    r.number = line.number;
    r.hasPicture = quote != std::string::npos;
    const size_t expected = r.hasPicture ? 6 : 5;
    if (words.size() != expected)
        throw SeriesError(SeriesErrorKind::BadFieldCount, line.number, r.hasPicture ? "6" : "5", int(words.size()));
    r.time = RequireTime(words[0], line.number);
    r.timeColumnWidth = int(line.text.find(words[0]) + words[0].size());
    for (size_t i = 1; i < 5; ++i)
        RequireNumber(words[i], line.number);   // rho' and theta' are checked but not used
    r.x = RequireNumber(words[3], line.number);
    r.y = RequireNumber(words[4], line.number);
    if (r.hasPicture) {
        r.rhoS = RequireNumber(words[5], line.number);
        std::string path = line.text.substr(quote + 1);
        if (!path.empty() && path.front() == ' ')
            path.erase(0, 1);
        r.picture = FromAnsi(path);
    }
    return r;
}

// Whether a line looks like a results line at all, to tell the kind of a file.
bool IsResultsData(const Line& line)
{
    try {
        ParseResultsLine(line);
        return true;
    } catch (const SeriesError&) {
        return false;
    }
}

// What makes a photograph the same as an earlier one: the time of its first exposure and its
// picture.
using PhotographKey = std::pair<int, std::string>;

// Whether a photograph repeats an earlier one; the first of its kind is remembered.
bool Repeated(std::set<PhotographKey>& seen, int time, const std::string& picture)
{
    return !seen.insert({time, picture}).second;
}

// A position a file holds must lie on the Sun or near it; far off it, the file is damaged.
void RequireNearTheSun(double x, double y, int line)
{
    if (std::hypot(x, y) > FarthestPositionRadii) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6g,%.6g", x, y);
        throw SeriesError(SeriesErrorKind::NotOnTheSun, line, text);
    }
}

void AddResultsPosition(SeriesFile& file, const ResultsLine& r, int sunImages, int mercury, const std::string& picture)
{
    const int photograph = file.photographs;   // counted once the photograph is complete
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) {
        ++file.notComputable;
        return;
    }
    RequireNearTheSun(r.x, r.y, r.number);
    SeriesPoint p;
    p.timeOfDay = r.time;
    p.x = r.x;
    p.y = r.y;
    p.picture = picture;
    p.sunImages = sunImages;
    p.mercury = mercury;
    p.line = r.number;
    p.photograph = photograph;
    file.input.points.push_back(p);
}

SeriesFile ParseResultsFile(const std::vector<Line>& lines)
{
    SeriesFile file;
    file.kind = SeriesFileKind::Results;
    file.input.sunRadiusResolutionArcmin = 0.01;
    std::set<PhotographKey> seen;
    ResultsLine pendingMercury1;   // of a double exposure, waiting for Mercury 2
    bool pending = false;
    const auto flushPending = [&] {
        // Mercury 1 whose Mercury 2 never followed (the program stopped in between) still is
        // a measured position.
        if (pending) {
            pending = false;
            if (Repeated(seen, pendingMercury1.time, {})) {
                ++file.duplicates;
                return;
            }
            AddResultsPosition(file, pendingMercury1, 2, 1, {});
            ++file.photographs;
        }
    };
    for (const Line& line : lines) {
        if (Trimmed(line.text).empty())
            continue;
        if (IsResultsHeader(line.text)) {
            flushPending();
            continue;
        }
        const ResultsLine r = ParseResultsLine(line);
        if (!r.hasPicture) {
            flushPending();
            pendingMercury1 = r;
            pending = true;
            continue;
        }
        // The line ending a photograph: Mercury 2 of a double exposure when its Mercury 1 waits
        // and the time column has the double exposure's width; else a single image.
        const bool secondOfDouble = pending && r.timeColumnWidth != 12;
        if (!secondOfDouble)
            flushPending();
        pending = false;
        if (Repeated(seen, secondOfDouble ? pendingMercury1.time : r.time, r.picture)) {
            ++file.duplicates;
            continue;
        }
        if (secondOfDouble) {
            AddResultsPosition(file, pendingMercury1, 2, 1, r.picture);
            AddResultsPosition(file, r, 2, 2, r.picture);
            if (std::isfinite(r.rhoS) && r.rhoS > 0)
                file.input.sunRadiiArcmin.push_back(r.rhoS);
        } else {
            AddResultsPosition(file, r, 1, 1, r.picture);
        }
        ++file.photographs;
    }
    flushPending();
    return file;
}

// ---------------------------------------------------------------- record file

struct CsvRow {
    std::vector<std::string> fields;
    int line = 0;   // where the row starts
};

// RFC 4180 rows: fields separated by commas, a field in double quotes may hold commas, line
// breaks and doubled quotes. Rows end with LF or CR LF.
std::vector<CsvRow> SplitCsv(const std::string& text)
{
    std::vector<CsvRow> rows;
    CsvRow row{{}, 1};
    std::string field;
    int line = 1;
    size_t i = 0;
    const auto endRow = [&] {
        row.fields.push_back(field);
        field.clear();
        rows.push_back(row);
        row = CsvRow{{}, line};
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && field.empty()) {
            const int quoteLine = line;
            ++i;
            while (true) {
                if (i >= text.size())
                    throw SeriesError(SeriesErrorKind::UnclosedQuote, quoteLine);
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n')
                    ++line;
                field += text[i++];
            }
            continue;
        }
        if (c == ',') {
            row.fields.push_back(field);
            field.clear();
        } else if (c == '\n') {
            ++line;
            endRow();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // the LF that follows ends the row
        } else {
            field += c;
        }
        ++i;
    }
    if (!field.empty() || !row.fields.empty())
        endRow();
    return rows;
}

bool IsRecordHeader(const std::vector<std::string>& fields)
{
    return fields.size() >= 2 && fields[0] == RecordColumns[0] && fields[1] == RecordColumns[1];
}

bool IsBlankRow(const CsvRow& row)
{
    return row.fields.size() == 1 && Trimmed(row.fields[0]).empty();
}

class RecordColumnsIndex {
public:
    void Take(const CsvRow& header)
    {
        columns_.clear();
        for (size_t i = 0; i < header.fields.size(); ++i)
            columns_[Trimmed(header.fields[i])] = i;
        count_ = header.fields.size();
        for (const char* needed : {"ut", "sun_images", "mercury", "x", "y"})
            if (!columns_.count(needed))
                throw SeriesError(SeriesErrorKind::MissingColumn, header.line, needed);
    }
    size_t Count() const { return count_; }
    bool Known() const { return count_ > 0; }
    // The field of the named column; empty when the file has no such column.
    std::string Field(const CsvRow& row, const std::string& name) const
    {
        const auto found = columns_.find(name);
        return found == columns_.end() ? std::string() : Trimmed(row.fields[found->second]);
    }

private:
    std::map<std::string, size_t> columns_;
    size_t count_ = 0;
};

// A circle pair's radius ratio from a row: Mercury m's radius over Sun m's, where the fit placed
// Mercury's circle; NaN for a circle placed by hand (or a file that does not say).
double RadiusRatio(const RecordColumnsIndex& columns, const CsvRow& row, int mercury)
{
    const std::string m = std::to_string(mercury);
    const double mercuryRadius = RequireNumber(columns.Field(row, "mercury" + m + "_r"), row.line);
    const double sunRadius = RequireNumber(columns.Field(row, "sun" + m + "_r"), row.line);
    const bool fitted = columns.Field(row, "mercury" + m + "_fitted") == "1";
    return fitted && mercuryRadius > 0 && sunRadius > 0 ? mercuryRadius / sunRadius : NotANumber;
}

// A 1-sigma as the file states it. One that is not a positive number (0, negative, infinite)
// states nothing a position could be weighted by, and one below a hundred-millionth of a solar
// radius (0.01 milli-arcsecond) is none a measurement gives: either counts as not stated.
constexpr double LeastCredibleSigma = 1e-8;   // solar radii
double StatedSigma(double sigma) { return std::isfinite(sigma) && sigma >= LeastCredibleSigma ? sigma : NotANumber; }

// The uncertainty of the row's Sun radius as a share of it; NaN where the file leaves it out.
double RadiusRelativeSigma(const RecordColumnsIndex& columns, const CsvRow& row, int mercury)
{
    const std::string m = std::to_string(mercury);
    const double sunRadius = RequireNumber(columns.Field(row, "sun" + m + "_r"), row.line);
    const std::optional<double> sigma = NumberOf(columns.Field(row, "sun" + m + "_sigma_r"));
    return sunRadius > 0 && sigma && std::isfinite(*sigma) ? *sigma / sunRadius : NotANumber;
}

SeriesFile ParseRecordFile(const std::string& text)
{
    SeriesFile file;
    file.kind = SeriesFileKind::Record;
    RecordColumnsIndex columns;
    std::vector<double> rhoSOfMercury1, rhoSOfMercury2;
    std::string previousMercury1Picture;   // of the row before, when it was Mercury 1 of a double exposure
    bool previousWasMercury1 = false;
    std::set<PhotographKey> seen;
    bool repeatedPhotograph = false;       // the photograph of the row repeats an earlier one
    for (const CsvRow& row : SplitCsv(text)) {
        if (IsBlankRow(row))
            continue;
        if (IsRecordHeader(row.fields)) {
            columns.Take(row);
            continue;
        }
        if (!columns.Known())
            throw SeriesError(SeriesErrorKind::NotASeriesFile);
        if (row.fields.size() != columns.Count())
            throw SeriesError(SeriesErrorKind::BadFieldCount, row.line, std::to_string(columns.Count()),
                              int(row.fields.size()));
        SeriesPoint p;
        p.line = row.line;
        p.timeOfDay = RequireTime(columns.Field(row, "ut"), row.line);
        p.picture = columns.Field(row, "picture");
        const double sunImages = RequireNumber(columns.Field(row, "sun_images"), row.line);
        const double mercury = RequireNumber(columns.Field(row, "mercury"), row.line);
        const bool known = (sunImages == 1 || sunImages == 2) && (mercury == 1 || (mercury == 2 && sunImages == 2));
        if (!known)
            throw SeriesError(SeriesErrorKind::BadNumber, row.line,
                              columns.Field(row, "sun_images") + "," + columns.Field(row, "mercury"));
        p.sunImages = int(sunImages);
        p.mercury = int(mercury);
        p.x = RequireNumber(columns.Field(row, "x"), row.line);
        p.y = RequireNumber(columns.Field(row, "y"), row.line);
        p.sigmaX = StatedSigma(RequireNumber(columns.Field(row, "x_sigma"), row.line));
        p.sigmaY = StatedSigma(RequireNumber(columns.Field(row, "y_sigma"), row.line));
        // Mercury 2 belongs to the photograph of the row before when that is Mercury 1 of the
        // same picture; every other row begins a photograph.
        const bool secondOfPrevious = p.mercury == 2 && previousWasMercury1 && previousMercury1Picture == p.picture;
        previousWasMercury1 = p.mercury == 1 && p.sunImages == 2;
        previousMercury1Picture = p.picture;
        if (!secondOfPrevious) {
            repeatedPhotograph = Repeated(seen, p.timeOfDay, p.picture);
            if (repeatedPhotograph)
                ++file.duplicates;
            else
                ++file.photographs;
        }
        if (repeatedPhotograph)
            continue;
        p.photograph = file.photographs - 1;
        if (p.sunImages == 2) {
            const double rhoS = RequireNumber(columns.Field(row, "rhos_arcmin"), row.line);
            if (std::isfinite(rhoS) && rhoS > 0)
                (p.mercury == 1 ? rhoSOfMercury1 : rhoSOfMercury2).push_back(rhoS);
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            ++file.notComputable;
            continue;
        }
        RequireNearTheSun(p.x, p.y, row.line);
        p.radiusRatio = RadiusRatio(columns, row, p.mercury);
        file.input.sunRadiusRelativeSigmas.push_back(RadiusRelativeSigma(columns, row, p.mercury));
        file.input.points.push_back(p);
    }
    // Both rows of a double exposure carry its rhoS; it counts once, from Mercury 2's row.
    file.input.sunRadiiArcmin = rhoSOfMercury2.empty() ? rhoSOfMercury1 : rhoSOfMercury2;
    return file;
}

// ---------------------------------------------------------------- telling the kinds apart

const Line* FirstNonBlank(const std::vector<Line>& lines)
{
    for (const Line& line : lines)
        if (!Trimmed(line.text).empty())
            return &line;
    return nullptr;
}

} // namespace

SeriesFile ParseSeriesText(const std::string& bytes)
{
    const std::string text = WithoutByteOrderMark(bytes);
    const std::vector<Line> lines = SplitLines(text);
    const Line* first = FirstNonBlank(lines);
    if (!first)
        throw SeriesError(SeriesErrorKind::NotASeriesFile);
    if (first->text.rfind(std::string(RecordColumns[0]) + "," + std::string(RecordColumns[1]) + ",", 0) == 0)
        return ParseRecordFile(text);
    if (IsResultsHeader(first->text) || IsResultsData(*first))
        return ParseResultsFile(lines);
    throw SeriesError(SeriesErrorKind::NotASeriesFile);
}

SeriesFile ReadSeriesFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error))
        throw SeriesError(SeriesErrorKind::CannotRead);
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof())
        throw SeriesError(SeriesErrorKind::CannotRead);
    return ParseSeriesText(bytes.str());
}
