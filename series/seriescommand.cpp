#include "series/seriescommand.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "core/records.h"
#include "series/seriesplot.h"
#include "series/seriespng.h"

namespace {

const char* const Usage =
    "Usage: tessaro-series FILE [--json] [--plot FILE.png|FILE.svg] [--prediction 2016|2019] [--mirrored]\n"
    "                      [--language de|en]\n"
    "\n"
    "Fits Mercury's path across the Sun to the positions of a results file (mercury.txt) or a\n"
    "record file (mercury.csv) and prints the least distance from the Sun's centre, its time, the\n"
    "direction of motion and the contact times, each with its 1-sigma.\n"
    "\n"
    "  --json               one JSON object instead of the summary\n"
    "  --plot FILE          draw the disc, the positions, the path and the residuals (PNG or SVG)\n"
    "  --prediction YEAR    compare with the geocentric prediction of 2016-05-09 or 2019-11-11\n"
    "  --mirrored           the pictures are mirrored (star diagonal): y' points south\n"
    "  --language de|en     language of the plot's texts (default en)\n";

const char* const ContactNames[4] = {"I", "II", "III", "IV"};

struct Arguments {
    std::string file;
    bool json = false;
    bool help = false;
    std::string plot;
    const TransitPrediction* prediction = nullptr;
    bool mirrored = false;
    int language = 2;
};

struct ArgumentError {
    std::string message;
};

bool EndsWith(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    std::string tail = text.substr(text.size() - end.size());
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == end;
}

Arguments Parse(const std::vector<std::string>& args)
{
    Arguments a;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        const auto takeValue = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= args.size())
                throw ArgumentError{name + " wants a value"};
            return args[++i];
        };
        if (name == "--json")
            a.json = true;
        else if (name == "--mirrored")
            a.mirrored = true;
        else if (name == "--help" || name == "-h")
            a.help = true;
        else if (name == "--plot") {
            a.plot = takeValue();
            if (!EndsWith(a.plot, ".png") && !EndsWith(a.plot, ".svg"))
                throw ArgumentError{"--plot wants a file name ending in .png or .svg, not \"" + a.plot + "\""};
        } else if (name == "--prediction") {
            const std::string year = takeValue();
            a.prediction = year == "2016" ? FindPrediction(2016) : year == "2019" ? FindPrediction(2019) : nullptr;
            if (!a.prediction)
                throw ArgumentError{"--prediction wants 2016 or 2019, not \"" + year + "\""};
        } else if (name == "--language") {
            const std::string language = takeValue();
            if (language != "de" && language != "en")
                throw ArgumentError{"--language wants de or en, not \"" + language + "\""};
            a.language = language == "de" ? 1 : 2;
        } else if (name.rfind("-", 0) == 0 && name.size() > 1)
            throw ArgumentError{"unknown option " + args[i]};
        else if (!a.file.empty())
            throw ArgumentError{"one file only, not also \"" + name + "\""};
        else
            a.file = name;
    }
    if (a.file.empty() && !a.help)
        throw ArgumentError{"which file? Give a results file (.txt) or a record file (.csv)"};
    return a;
}

const char* KSourceText(RadiusRatioSource source)
{
    switch (source) {
    case RadiusRatioSource::Circles: return "circles";
    case RadiusRatioSource::Prediction: return "prediction";
    case RadiusRatioSource::Default: return "default";
    }
    return "";
}

const char* ScaleSourceText(ScaleSource source)
{
    switch (source) {
    case ScaleSource::Measured: return "measured";
    case ScaleSource::Prediction: return "prediction";
    case ScaleSource::None: return "none";
    }
    return "";
}

const char* const ParallaxNote =
    "The prediction is geocentric: an observer's parallax moves the topocentric path by several arc seconds "
    "and the contacts by up to about two minutes. No correction for the observer's place is made.";

// A residual in arc seconds with an angular scale, else in solar radii.
double ResidualValue(const SeriesAnalysis& a, double radii)
{
    return a.scaleSource != ScaleSource::None ? radii * a.semidiameterArcsec : radii;
}

std::string PointName(const AnalysedPoint& p)
{
    std::string name = "line " + std::to_string(p.source.line) + ", " + ClockText(p.time);
    if (!p.source.picture.empty())
        name += ", " + p.source.picture;
    return name;
}

// ---------------------------------------------------------------- JSON

class JsonObject {
public:
    JsonObject& Member(const std::string& name, const std::string& json)
    {
        text_ += (text_.empty() ? "" : ", ") + JsonString(name) + ": " + json;
        return *this;
    }
    JsonObject& Number(const std::string& name, double value) { return Member(name, JsonNumber(value)); }
    JsonObject& String(const std::string& name, const std::string& value) { return Member(name, JsonString(value)); }
    std::string Text() const { return "{" + text_ + "}"; }

private:
    std::string text_;
};

std::string JsonArray(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return "[" + text + "]";
}

std::string ContactJson(const std::optional<Contact>& c)
{
    if (!c)
        return "null";
    return JsonObject()
        .String("ut", ClockText(c->time.value))
        .Number("sigma_s", c->time.sigma)
        .Number("position_angle_deg", c->positionAngle.value)
        .Number("position_angle_sigma_deg", c->positionAngle.sigma)
        .Text();
}

std::string ComparisonJson(const SeriesAnalysis& a)
{
    if (!a.comparison)
        return "null";
    const PredictionComparison& c = *a.comparison;
    JsonObject contacts;
    for (int i = 0; i < 4; ++i) {
        JsonObject contact;
        contact.String("predicted_ut", ClockText(c.prediction->contacts[i]));
        contact.Member("observed_minus_predicted_s", c.contactSeconds[i] ? JsonNumber(*c.contactSeconds[i]) : "null");
        if (c.prediction->contactPositionAngles[i]) {
            contact.Number("predicted_position_angle_deg", *c.prediction->contactPositionAngles[i]);
            contact.Member("position_angle_observed_minus_predicted_deg",
                           c.contactPositionAngleDegrees[i] ? JsonNumber(*c.contactPositionAngleDegrees[i]) : "null");
        }
        contacts.Member(ContactNames[i], contact.Text());
    }
    return JsonObject()
        .String("name", c.prediction->name)
        .String("kind", "geocentric")
        .Member("contacts", contacts.Text())
        .String("greatest_transit_ut", ClockText(c.prediction->greatestTransit))
        .Number("time_of_minimum_observed_minus_predicted_s", c.timeOfMinimumSeconds)
        .Number("min_separation_predicted_arcsec", c.prediction->minSeparationArcsec)
        .Number("min_separation_observed_minus_predicted_arcsec", c.minSeparationArcsec)
        .Number("path_position_angle_predicted_deg", c.path.positionAngleDegrees)
        .Number("path_position_angle_observed_minus_predicted_deg", c.pathPositionAngleDegrees)
        .Number("speed_predicted_arcsec_per_min", c.path.speed * 60)
        .String("note", ParallaxNote)
        .Text();
}

std::string PointJson(const SeriesAnalysis& a, const AnalysedPoint& p)
{
    const bool arcsec = a.scaleSource != ScaleSource::None;
    return JsonObject()
        .Number("line", p.source.line)
        .String("ut", ClockText(p.time))
        .String("picture", p.source.picture)
        .Number("mercury", p.source.mercury)
        .Number("west", p.west)
        .Number("north", p.north)
        .Number(arcsec ? "along_arcsec" : "along_radii", ResidualValue(a, p.along))
        .Number(arcsec ? "across_arcsec" : "across_radii", ResidualValue(a, p.across))
        .Member("outlier", p.outlier ? "true" : "false")
        .Text();
}

// ---------------------------------------------------------------- running

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return bool(file);
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += char(c);
            }
        }
    }
    return json + "\"";
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    return RecordNumber(value);
}

std::string SeriesJson(const SeriesAnalysis& a, const SeriesFile& file, const std::string& name)
{
    JsonObject contacts;
    for (int c = 0; c < 4; ++c)
        contacts.Member(ContactNames[c], ContactJson(a.contacts[c]));
    std::vector<std::string> outliers, residuals;
    for (const AnalysedPoint& p : a.points) {
        residuals.push_back(PointJson(a, p));
        if (p.outlier)
            outliers.push_back(JsonObject().Number("line", p.source.line).String("ut", ClockText(p.time))
                                   .String("picture", p.source.picture).Text());
    }
    return JsonObject()
               .String("file", name)
               .String("kind", file.kind == SeriesFileKind::Record ? "record" : "results")
               .Number("points", double(a.points.size()))
               .Number("photographs", file.photographs)
               .Number("not_computable", file.notComputable)
               .Member("mirrored", a.mirrored ? "true" : "false")
               .Number("min_separation_arcsec", a.minSeparationArcsec.value)
               .Number("min_separation_sigma_arcsec", a.minSeparationArcsec.sigma)
               .Number("min_separation_radii", a.minSeparationRadii.value)
               .Number("min_separation_sigma_radii", a.minSeparationRadii.sigma)
               .String("time_of_minimum_ut", ClockText(a.timeOfMinimum.value))
               .Number("time_of_minimum_sigma_s", a.timeOfMinimum.sigma)
               .Number("path_position_angle_deg", a.pathPositionAngle.value)
               .Number("path_position_angle_sigma_deg", a.pathPositionAngle.sigma)
               .Number("speed_arcsec_per_min", a.speedArcsecPerMinute.value)
               .Number("speed_sigma_arcsec_per_min", a.speedArcsecPerMinute.sigma)
               .Member("contacts", contacts.Text())
               .Number("k", a.radiusRatio)
               .String("k_source", KSourceText(a.radiusRatioSource))
               .Number("semidiameter_arcsec", a.semidiameterArcsec)
               .Number("semidiameter_sigma_arcsec", a.scaleSource == ScaleSource::None ? NotANumber : a.semidiameterSigmaArcsec)
               .String("semidiameter_source", ScaleSourceText(a.scaleSource))
               .Number("residual_rms_arcsec", a.residualRmsArcsec)
               .Number("residual_rms_radii", a.residualRmsRadii)
               .String("weights", a.sigmasFromFile ? "stated sigmas" : "scatter")
               .Number("reduced_chi_square", a.reducedChiSquare)
               .Number("scatter_per_coordinate_radii", a.scatterRadii)
               .Number("degrees_of_freedom", a.degreesOfFreedom)
               .Member("outliers", JsonArray(outliers))
               .Member("residuals", JsonArray(residuals))
               .Member("prediction", ComparisonJson(a))
               .Text() +
           "\n";
}

std::string SeriesSummaryText(const SeriesAnalysis& a, const SeriesFile& file, const std::string& name)
{
    std::ostringstream out;
    const bool arcsec = a.scaleSource != ScaleSource::None;
    out << "Mercury's path from " << name << " (" << (file.kind == SeriesFileKind::Record ? "record" : "results")
        << " file): " << a.points.size() << " positions from " << file.photographs << " photographs";
    if (file.notComputable > 0)
        out << "; " << file.notComputable << " not computable (n/a) left out";
    out << "\n";
    out << "Directions: x' west (along the Sun's drift), y' " << (a.mirrored ? "south (mirrored pictures)" : "north")
        << "; position angles from north through east\n\n";

    out << "Least distance from the Sun's centre: " << ValueAndSigmaText(a.minSeparationRadii.value, a.minSeparationRadii.sigma, 5)
        << " solar radii";
    if (arcsec)
        out << " = " << ValueAndSigmaText(a.minSeparationArcsec.value, a.minSeparationArcsec.sigma, 2, "\"");
    out << "\n";
    out << "Time of least distance:               " << ClockText(a.timeOfMinimum.value) << " UT ± "
        << FixedText(a.timeOfMinimum.sigma, 1) << " s\n";
    out << "Direction of motion:                  position angle " << ValueAndSigmaText(a.pathPositionAngle.value, a.pathPositionAngle.sigma, 3, "°")
        << "\n";
    if (arcsec)
        out << "Speed:                                " << ValueAndSigmaText(a.speedArcsecPerMinute.value, a.speedArcsecPerMinute.sigma, 4, "\"/min")
            << "\n";
    out << "\nContacts with k = " << FixedText(a.radiusRatio, 5) << " (Mercury's radius over the Sun's; "
        << (a.radiusRatioSource == RadiusRatioSource::Circles      ? "mean of the measured circles"
            : a.radiusRatioSource == RadiusRatioSource::Prediction ? "from the prediction"
                                                                   : "assumed: the file gives no circles and no prediction was chosen")
        << "):\n";
    for (int c = 0; c < 4; ++c) {
        out << "  " << ContactNames[c] << std::string(5 - std::string(ContactNames[c]).size(), ' ');
        if (a.contacts[c])
            out << ClockText(a.contacts[c]->time.value) << " UT ± " << FixedText(a.contacts[c]->time.sigma, 1)
                << " s   at position angle " << ValueAndSigmaText(a.contacts[c]->positionAngle.value, a.contacts[c]->positionAngle.sigma, 2, "°")
                << "\n";
        else
            out << "none: the path does not come within " << (c == 0 || c == 3 ? "1 + k" : "1 - k")
                << " solar radii of the centre\n";
    }
    out << "\nAngular scale: ";
    if (a.scaleSource == ScaleSource::Measured)
        out << "the Sun's semidiameter " << ValueAndSigmaText(a.semidiameterArcsec, a.semidiameterSigmaArcsec, 2, "\"")
            << ", the mean rhoS of the double exposures\n";
    else if (a.scaleSource == ScaleSource::Prediction)
        out << "the Sun's semidiameter " << FixedText(a.semidiameterArcsec, 2) << "\" from the prediction (single images only)\n";
    else
        out << "none: the series has no double exposure and no prediction was chosen; results in solar radii\n";
    out << "Fit: straight path at constant speed, least squares after outliers found by robust weights (Huber, then "
           "Tukey's biweight);\n     ";
    if (a.sigmasFromFile)
        out << "weights from the stated sigmas, reduced chi-square " << FixedText(a.reducedChiSquare, 2)
            << (a.reducedChiSquare > 1 ? " (uncertainties scaled by its root)" : "");
    else
        out << "equal weights, uncertainties from the scatter: "
            << (arcsec ? FixedText(a.scatterRadii * a.semidiameterArcsec, 3) + "\"" : FixedText(a.scatterRadii, 6) + " solar radii")
            << " per coordinate";
    out << "; " << a.degreesOfFreedom << " degrees of freedom\n";
    out << "Residuals: rms " << (arcsec ? FixedText(a.residualRmsArcsec, 3) + "\"" : FixedText(a.residualRmsRadii, 6) + " solar radii")
        << " from the path; " << a.outliers << (a.outliers == 1 ? " outlier" : " outliers") << "\n";
    for (const AnalysedPoint& p : a.points)
        if (p.outlier)
            out << "  outlier: " << PointName(p) << "\n";

    if (a.comparison) {
        const PredictionComparison& c = *a.comparison;
        out << "\nObserved minus predicted (" << c.prediction->name << ", geocentric):\n";
        for (int i = 0; i < 4; ++i) {
            out << "  contact " << ContactNames[i] << std::string(4 - std::string(ContactNames[i]).size(), ' ')
                << "predicted " << ClockText(c.prediction->contacts[i]) << " UT";
            if (c.contactSeconds[i])
                out << ", observed minus predicted " << SignedText(*c.contactSeconds[i], 1) << " s";
            else
                out << ", not observed";
            if (c.contactPositionAngleDegrees[i])
                out << ", position angle " << SignedText(*c.contactPositionAngleDegrees[i], 2) << "°";
            out << "\n";
        }
        out << "  time of least distance " << SignedText(c.timeOfMinimumSeconds, 1) << " s (predicted "
            << ClockText(c.prediction->greatestTransit) << " UT)\n";
        out << "  least distance " << (arcsec ? SignedText(c.minSeparationArcsec, 2) + "\"" : std::string("n/a"))
            << " (predicted " << FixedText(c.prediction->minSeparationArcsec, 1) << "\")\n";
        out << "  path position angle " << SignedText(c.pathPositionAngleDegrees, 3) << "° (predicted "
            << FixedText(c.path.positionAngleDegrees, 3) << "°)\n";
        out << ParallaxNote << "\n";
    }

    out << "\nResiduals per position (" << (arcsec ? "arc seconds" : "solar radii")
        << "; along the motion, and across it to the left of the motion):\n";
    out << "   line        UT       along      across           picture\n";
    for (const AnalysedPoint& p : a.points) {
        char row[160];
        const int decimals = arcsec ? 3 : 6;
        std::snprintf(row, sizeof row, "%7d  %s  %10s  %10s  %-7s  ", p.source.line, ClockText(p.time).c_str(),
                      FixedText(ResidualValue(a, p.along), decimals).c_str(), FixedText(ResidualValue(a, p.across), decimals).c_str(),
                      p.outlier ? "outlier" : "");
        out << row << p.source.picture << "\n";
    }
    return out.str();
}

bool SeriesCommandDrawsPng(const std::vector<std::string>& args)
{
    try {
        const Arguments a = Parse(args);
        return EndsWith(a.plot, ".png");
    } catch (const ArgumentError&) {
        return false;
    }
}

int RunSeriesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Arguments arguments;
    try {
        arguments = Parse(args);
    } catch (const ArgumentError& e) {
        err << "tessaro-series: " << e.message << "\n\n" << Usage;
        return 1;
    }
    if (arguments.help) {
        out << Usage;
        return 0;
    }
    try {
        const SeriesFile file = ReadSeriesFile(arguments.file);
        const SeriesAnalysis analysis = AnalyseSeries(file.input, {arguments.prediction, arguments.mirrored});
        if (!arguments.plot.empty()) {
            const Plot plot = SeriesPlot(analysis, arguments.file, arguments.language);
            const bool written = EndsWith(arguments.plot, ".png") ? WritePlotPng(plot, arguments.plot)
                                                                  : WriteTextFile(arguments.plot, PlotSvg(plot));
            if (!written) {
                err << "tessaro-series: cannot write the plot " << arguments.plot << "\n";
                return 1;
            }
        }
        out << (arguments.json ? SeriesJson(analysis, file, arguments.file)
                               : SeriesSummaryText(analysis, file, arguments.file));
        return 0;
    } catch (const SeriesError& e) {
        err << "tessaro-series: " << SeriesErrorText(e, arguments.file, 2) << "\n";
        return 1;
    }
}
