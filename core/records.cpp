#include "core/records.h"

#include <charconv>
#include <cmath>

namespace {

std::string Optional(const std::optional<double>& value)
{
    return value ? RecordNumber(*value) : std::string();
}

// The seven fields of a circle; all empty for a circle the photograph does not have.
void AppendCircle(std::string& line, const std::optional<RecordCircle>& circle)
{
    if (!circle) {
        line += ",,,,,,,";
        return;
    }
    for (double value : {circle->x, circle->y, circle->r, circle->sigmaX, circle->sigmaY, circle->sigmaR})
        line += ',' + RecordNumber(value);
    line += circle->fitted ? ",1" : ",0";
}

} // namespace

std::string RecordHeader()
{
    std::string header;
    for (std::string_view column : RecordColumns) {
        if (!header.empty())
            header += ',';
        header += column;
    }
    return header;
}

std::string RecordNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string QuoteRecordField(std::string_view field)
{
    const bool needsQuotes = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                             (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needsQuotes)
        return std::string(field);
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string RecordLine(const RecordRow& row)
{
    std::string line = QuoteRecordField(row.ut);
    line += ',' + QuoteRecordField(row.picture);
    line += ',' + std::to_string(row.sunImages);
    line += ',' + std::to_string(row.mercury);
    line += ',' + std::to_string(row.reductionFactor);
    line += ',' + Optional(row.timeDifferenceSeconds);
    line += ',' + RecordNumber(row.declinationDegrees);
    line += ',' + Optional(row.rotationDegrees);
    AppendCircle(line, row.sun1);
    AppendCircle(line, row.sun2);
    AppendCircle(line, row.mercury1);
    AppendCircle(line, row.mercury2);
    for (double value : {row.psiDegrees, row.psiSigmaDegrees, row.rho, row.rhoSigma, row.thetaDegrees,
                         row.thetaSigmaDegrees, row.x, row.xSigma, row.y, row.ySigma})
        line += ',' + RecordNumber(value);
    line += ',' + Optional(row.rhosArcmin);
    line += ',' + Optional(row.rhosSigmaArcmin);
    return line;
}
