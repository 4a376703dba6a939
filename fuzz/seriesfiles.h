#pragma once
// The series' readers on arbitrary rows: a record file's or a results file's header with any
// bytes after it, read and analysed. What must hold: the reader reads it or refuses it with a
// SeriesError (nothing else escapes), what it reads holds together, and the analysis gives a
// path or a SeriesError. Shared by the fuzz targets and the tests that replay what they found.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/resultlines.h"
#include "series/series.h"
#include "series/seriesfile.h"

namespace fuzzing {

// The header of the kind of file, then the input.
inline std::string RecordFileText(const uint8_t* data, size_t size)
{
    return RecordHeader() + "\r\n" + std::string(reinterpret_cast<const char*>(data), size);
}

inline std::string ResultsFileText(const uint8_t* data, size_t size)
{
    return ResultsHeaderLine1() + "\r\n" + ResultsHeaderLine2() + "\r\n" + std::string(reinterpret_cast<const char*>(data), size);
}

inline bool SigmaStated(double sigma) { return std::isnan(sigma) || (std::isfinite(sigma) && sigma > 0); }

inline bool EstimateSound(const Estimate& e)
{
    return std::isnan(e.value) == std::isnan(e.sigma) && (std::isnan(e.sigma) || e.sigma >= 0) && !std::isinf(e.value);
}

// The broken property, or empty when every one holds.
inline std::string CheckAnalysis(const SeriesInput& input, bool mirrored)
{
    SeriesAnalysis a;
    try {
        a = AnalyseSeries(input, {nullptr, mirrored});
    } catch (const SeriesError&) {
        return "";
    } catch (...) {
        return "the analysis throws only SeriesError";
    }
    if (!std::isfinite(a.minSeparationRadii.value) || a.minSeparationRadii.value < 0)
        return "the least distance is a finite distance";
    if (!std::isfinite(a.timeOfMinimum.value)) return "the time of the least distance is a time";
    if (!(a.pathPositionAngle.value >= 0 && a.pathPositionAngle.value < 360)) return "the path's position angle lies in [0, 360)";
    for (const Estimate* e : {&a.minSeparationRadii, &a.timeOfMinimum, &a.pathPositionAngle})
        if (!EstimateSound(*e)) return "every result has a 1-sigma of 0 or more, or none with none";
    for (const std::optional<Contact>& contact : a.contacts)
        if (contact && (!std::isfinite(contact->time.value) || !EstimateSound(contact->time)))
            return "a contact that happens has a time";
    if (a.points.size() != input.points.size()) return "every position is in the analysis";
    return "";
}

inline std::string CheckSeriesText(const std::string& text, SeriesFileKind kind)
{
    SeriesFile file;
    try {
        file = ParseSeriesText(text);
    } catch (const SeriesError&) {
        return "";
    } catch (...) {
        return "the reader throws only SeriesError";
    }
    if (file.kind != kind) return "the header decides the kind of file";
    for (const SeriesPoint& p : file.input.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "every position read is finite";
        if (p.mercury != 1 && p.mercury != 2) return "a position is Mercury 1 or 2";
        if (p.sunImages != 1 && p.sunImages != 2) return "a photograph has one or two Sun images";
        if (!SigmaStated(p.sigmaX) || !SigmaStated(p.sigmaY)) return "a stated 1-sigma is above 0";
    }
    for (const std::string& broken : {CheckAnalysis(file.input, false), CheckAnalysis(file.input, true)})
        if (!broken.empty()) return broken;
    return "";
}

} // namespace fuzzing
