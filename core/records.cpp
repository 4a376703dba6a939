#include "core/records.h"

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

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

void AppendSqueeze(std::string& line, const std::optional<RecordSqueeze>& squeeze)
{
    if (!squeeze) {
        line += ",,,,";
        return;
    }
    line += ',' + RecordNumber(squeeze->share);
    line += ',' + RecordNumber(squeeze->shareSigma);
    line += ',' + Optional(squeeze->directionDegrees);
    line += ',' + Optional(squeeze->directionSigmaDegrees);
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
    AppendSqueeze(line, row.sun1Squeeze);
    AppendSqueeze(line, row.sun2Squeeze);
    return line;
}

std::vector<std::string> RecordFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            fields.back() += c;
        }
    }
    return fields;
}

namespace {

// The fields of a row by their column's name.
class NamedFields {
public:
    NamedFields(const std::vector<std::string>& header, std::vector<std::string> fields) : fields_(std::move(fields))
    {
        if (fields_.size() != header.size())
            throw std::invalid_argument("a record row with " + std::to_string(fields_.size()) + " fields under a header of "
                                        + std::to_string(header.size()));
        for (size_t i = 0; i < header.size(); ++i)
            column_[header[i]] = i;
    }

    bool Has(const std::string& name) const
    {
        const auto found = column_.find(name);
        return found != column_.end() && !fields_[found->second].empty();
    }
    const std::string& Text(const std::string& name) const
    {
        static const std::string none;
        const auto found = column_.find(name);
        return found == column_.end() ? none : fields_[found->second];
    }
    double Number(const std::string& name) const
    {
        const std::string& text = Text(name);
        if (text == "nan")
            return std::nan("");
        if (text == "inf" || text == "-inf")
            return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            throw std::invalid_argument("the record field " + name + " is not a number: \"" + text + "\"");
        return value;
    }
    std::optional<double> Optional(const std::string& name) const
    {
        return Has(name) ? std::optional<double>(Number(name)) : std::nullopt;
    }
    std::optional<RecordCircle> Circle(const std::string& prefix) const
    {
        if (!Has(prefix + "_x"))
            return std::nullopt;
        RecordCircle c;
        c.x = Number(prefix + "_x");
        c.y = Number(prefix + "_y");
        c.r = Number(prefix + "_r");
        c.sigmaX = Number(prefix + "_sigma_x");
        c.sigmaY = Number(prefix + "_sigma_y");
        c.sigmaR = Number(prefix + "_sigma_r");
        c.fitted = Text(prefix + "_fitted") == "1";
        return c;
    }
    std::optional<RecordSqueeze> Squeeze(const std::string& prefix) const
    {
        if (!Has(prefix + "_squeeze"))
            return std::nullopt;
        RecordSqueeze q;
        q.share = Number(prefix + "_squeeze");
        q.shareSigma = Number(prefix + "_squeeze_sigma");
        q.directionDegrees = Optional(prefix + "_squeeze_deg");
        q.directionSigmaDegrees = Optional(prefix + "_squeeze_sigma_deg");
        return q;
    }

private:
    std::vector<std::string> fields_;
    std::map<std::string, size_t> column_;
};

} // namespace

RecordRow ParseRecordLine(const std::vector<std::string>& header, std::string_view line)
{
    const NamedFields f(header, RecordFields(line));
    RecordRow row;
    row.ut = f.Text("ut");
    row.picture = f.Text("picture");
    row.sunImages = int(f.Number("sun_images"));
    row.mercury = int(f.Number("mercury"));
    row.reductionFactor = int(f.Number("reduction_factor"));
    row.timeDifferenceSeconds = f.Optional("time_difference_s");
    row.declinationDegrees = f.Number("declination_deg");
    row.rotationDegrees = f.Optional("rotation_deg");
    row.sun1 = f.Circle("sun1").value_or(RecordCircle{});
    row.sun2 = f.Circle("sun2");
    row.mercury1 = f.Circle("mercury1").value_or(RecordCircle{});
    row.mercury2 = f.Circle("mercury2");
    row.psiDegrees = f.Number("psi_deg");
    row.psiSigmaDegrees = f.Number("psi_sigma_deg");
    row.rho = f.Number("rho");
    row.rhoSigma = f.Number("rho_sigma");
    row.thetaDegrees = f.Number("theta_deg");
    row.thetaSigmaDegrees = f.Number("theta_sigma_deg");
    row.x = f.Number("x");
    row.xSigma = f.Number("x_sigma");
    row.y = f.Number("y");
    row.ySigma = f.Number("y_sigma");
    row.rhosArcmin = f.Optional("rhos_arcmin");
    row.rhosSigmaArcmin = f.Optional("rhos_sigma_arcmin");
    row.sun1Squeeze = f.Squeeze("sun1").value_or(RecordSqueeze{});
    row.sun2Squeeze = f.Squeeze("sun2");
    return row;
}

bool EndsUnderCurrentHeader(std::string_view fileText)
{
    const std::string start = std::string(RecordColumns[0]) + "," + std::string(RecordColumns[1]) + ",";
    size_t last = std::string_view::npos;
    for (size_t at = 0; at < fileText.size();) {
        const size_t end = std::min(fileText.find('\n', at), fileText.size());
        if (fileText.substr(at, start.size()) == start)
            last = at;
        at = end + 1;
    }
    if (last == std::string_view::npos)
        return false;
    std::string_view header = fileText.substr(last, std::min(fileText.find('\n', last), fileText.size()) - last);
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    return header == RecordHeader();
}
