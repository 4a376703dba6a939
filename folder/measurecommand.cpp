#include "folder/measurecommand.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/resultlines.h"
#include "folder/run.h"
#include "library/commandline.h"
#include "series/seriescommand.h"
#include "series/seriesfile.h"
#include "series/seriesprediction.h"

namespace {

const std::string Name = "tessaro-measure";
const CommandIdentity Command{Name, "1.0", "Usage: tessaro-measure FOLDER [options]"};

// ---------------------------------------------------------------- options

struct Options {
    QCommandLineOption interval{"interval", "Seconds between the exposures of a double exposure.", "SECONDS"};
    QCommandLineOption rotation{"rotation", "Single images: the direction of west on the picture, degrees "
                                            "counter-clockwise from the picture's +x axis.", "DEG"};
    QCommandLineOption results{"results", "The results file, in FOLDER unless it starts at the root "
                                          "(default mercury.txt; the pixel and record files go beside it).", "FILE"};
    QCommandLineOption utcOffset{"utc-offset", "The camera clock's offset from UTC where a photograph's EXIF data "
                                               "does not state it (default +00:00).", "+HH:MM"};
    QCommandLineOption clockOffset{"clock-offset", "Seconds by which the camera's clock was ahead of the true time "
                                                   "(UT = camera time - offset).", "SECONDS"};
    QCommandLineOption times{"times", "Times instead of EXIF: lines NAME hh:mm:ss[.s] in UT (with --date).", "FILE"};
    QCommandLineOption date{"date", "The UT date of the times file's times.", "YYYY-MM-DD"};
    QCommandLineOption declination{"declination", "The Sun's declination in degrees for every photograph (default: "
                                                  "computed for each photograph's time).", "DEG"};
    QCommandLineOption noReview{"no-review", "No review pictures in FOLDER/review/."};
    QCommandLineOption json{"json", "One JSON object instead of the summary."};
    QCommandLineOption series{"series", "Then the path of the whole series, as tessaro-series gives it."};
    QCommandLineOption threads{"threads", "Photographs measured side by side (default: one per core).", "N"};
};

struct Request {
    FolderSettings settings;
    bool json = false;
    bool series = false;
    bool utcOffsetGiven = false;
};

std::string ReadTextFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandLineError{"cannot read the times file \"" + name.toStdString() + "\": " + file.errorString().toStdString()};
    return file.readAll().toStdString();
}

void ReadTimeOptions(const QCommandLineParser& parser, const Options& o, Request& request)
{
    TimeSource& times = request.settings.times;
    if (parser.isSet(o.utcOffset)) {
        const std::optional<int> minutes = ParseUtcOffset(parser.value(o.utcOffset).toStdString());
        if (!minutes)
            throw CommandLineError{"--utc-offset wants +HH:MM or -HH:MM, not \"" + parser.value(o.utcOffset).toStdString() + "\""};
        times.assumedUtcOffsetMinutes = *minutes;
        request.utcOffsetGiven = true;
    }
    if (parser.isSet(o.clockOffset)) times.clockAheadSeconds = NumberArgument(parser.value(o.clockOffset), "--clock-offset");
    if (parser.isSet(o.times) != parser.isSet(o.date))
        throw CommandLineError{"--times and --date go together: the times file's times are of that date"};
    if (parser.isSet(o.times)) {
        const std::optional<CalendarTime> date = ParseCalendarDate(parser.value(o.date).toStdString());
        if (!date) throw CommandLineError{"--date wants a date YYYY-MM-DD, not \"" + parser.value(o.date).toStdString() + "\""};
        times.date = *date;
        try {
            times.timesOfDay = ParseTimesFile(ReadTextFile(parser.value(o.times)));
        } catch (const std::runtime_error& error) {
            throw CommandLineError{error.what()};
        }
    }
}

Request ReadRequest(const QCommandLineParser& parser, const Options& o)
{
    const QStringList folders = parser.positionalArguments();
    if (folders.size() != 1)
        throw CommandLineError{folders.isEmpty() ? "which folder? (tessaro-measure FOLDER)" : "one folder at a time, please"};
    Request request;
    FolderSettings& s = request.settings;
    s.folder = folders.front().toStdString();
    if (parser.isSet(o.interval)) {
        s.intervalSeconds = IntegerArgument(parser.value(o.interval), "--interval");
        if (*s.intervalSeconds <= 0) throw CommandLineError{"--interval wants seconds above 0"};
    }
    if (parser.isSet(o.rotation)) s.rotationDegrees = NumberArgument(parser.value(o.rotation), "--rotation");
    if (parser.isSet(o.results)) {
        s.resultsName = parser.value(o.results).toStdString();
        if (s.resultsName.empty()) throw CommandLineError{"--results wants a file name"};
    }
    if (parser.isSet(o.declination)) {
        s.declinationDegrees = NumberArgument(parser.value(o.declination), "--declination");
        if (std::fabs(*s.declinationDegrees) > 90) throw CommandLineError{"--declination lies between -90 and 90 degrees"};
    }
    if (parser.isSet(o.threads)) {
        s.threads = IntegerArgument(parser.value(o.threads), "--threads");
        if (s.threads < 1 || s.threads > 64) throw CommandLineError{"--threads wants 1 to 64"};
    }
    ReadTimeOptions(parser, o, request);
    s.review = !parser.isSet(o.noReview);
    request.json = parser.isSet(o.json);
    request.series = parser.isSet(o.series);
    return request;
}

// ---------------------------------------------------------------- progress

std::string DurationText(double seconds)
{
    const long long whole = std::llround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string OutcomeText(const PhotographOutcome& photograph)
{
    switch (photograph.status) {
    case PhotographStatus::Measured: return photograph.researched ? "measured (Mercury searched again on the path)" : "measured";
    case PhotographStatus::AlreadyMeasured: return "in the results already";
    case PhotographStatus::Skipped: break;
    }
    return "not measured: " + photograph.reason;
}

std::string UtText(const PhotographOutcome& photograph)
{
    if (!photograph.ut) return "";
    char fraction[16];
    const double seconds = photograph.ut->secondsOfDay;
    std::snprintf(fraction, sizeof fraction, "%05.2f", std::fmod(seconds, 60.0));
    const long long whole = (long long)std::floor(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%s", whole / 3600, whole / 60 % 60, fraction);
    return text;
}

// On a terminal one line kept up to date; elsewhere a line per photograph decided.
class CommandProgress : public FolderProgress {
public:
    CommandProgress(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    ~CommandProgress() override { EndLine(); }

    void Begin(int toMeasure) override
    {
        err_ << Name << ": " << toMeasure << (toMeasure == 1 ? " photograph" : " photographs") << " to measure\n";
    }
    void Working(int done, int toMeasure, const std::string& name, double secondsLeft) override
    {
        if (!terminal_) return;
        std::string line = "  " + std::to_string(done) + " of " + std::to_string(toMeasure) + " done, now " + name;
        if (secondsLeft >= 0) line += ", about " + DurationText(secondsLeft) + " left";
        if (line.size() < width_) line += std::string(width_ - line.size(), ' ');
        width_ = line.size();
        err_ << "\r" << line << std::flush;
        open_ = true;
    }
    void Decided(const PhotographOutcome& photograph, int done, int toMeasure) override
    {
        if (terminal_ && photograph.status == PhotographStatus::Measured) return;
        EndLine();
        err_ << "  [" << done << "/" << toMeasure << "] " << photograph.name << "  " << UtText(photograph) << "  "
             << OutcomeText(photograph) << "\n";
    }

private:
    void EndLine()
    {
        if (!open_) return;
        err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
        open_ = false;
        width_ = 0;
    }

    std::ostream& err_;
    bool terminal_;
    bool open_ = false;
    size_t width_ = 0;
};

// ---------------------------------------------------------------- the summary and the JSON

std::string OffsetText(int minutes)
{
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60);
    return text;
}

void PrintSummary(std::ostream& out, const FolderOutcome& outcome, const Request& request)
{
    const int measured = outcome.Count(PhotographStatus::Measured);
    const int before = outcome.Count(PhotographStatus::AlreadyMeasured);
    const int skipped = outcome.Count(PhotographStatus::Skipped);
    out << "Photographs in " << outcome.folder << ": " << outcome.photographs.size() << "\n";
    out << "  measured now:                 " << measured << "\n";
    out << "  in the results already:       " << before << "\n";
    out << "  not measured:                 " << skipped << "\n";
    for (const PhotographOutcome& photograph : outcome.photographs)
        if (photograph.status == PhotographStatus::Skipped) out << "    " << photograph.name << ": " << photograph.reason << "\n";
    out << "  Mercury searched again where the others' path puts it: " << outcome.Researched() << "\n";
    for (const PhotographOutcome& photograph : outcome.photographs)
        if (photograph.researched && photograph.status == PhotographStatus::Measured) out << "    " << photograph.name << "\n";
    if (outcome.AnyOffsetAssumed())
        out << "EXIF times without a UTC offset were taken as UTC" << OffsetText(request.settings.times.assumedUtcOffsetMinutes)
            << (request.utcOffsetGiven ? " (--utc-offset)" : " (assumed; --utc-offset sets it)") << "\n";
    if (outcome.interrupted) out << "Stopped: the photographs written so far are whole; run again to go on.\n";
    out << "Results: " << outcome.resultsFile << " (with " << PixelFileNameOf(outcome.resultsFile) << " and "
        << RecordFileNameOf(outcome.resultsFile) << ")\n";
    if (request.settings.review) out << "Review pictures: " << outcome.folder << "/review/\n";
}

QJsonValue Number(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(); }

QJsonObject PositionJson(const MercuryEvaluation& m, int mercury, const std::string& ut)
{
    return QJsonObject{{"mercury", mercury},
                       {"ut", QString::fromStdString(ut)},
                       {"rho", Number(double(m.RhoPrime))},
                       {"rho_sigma", Number(double(m.RhoPrimeSigma))},
                       {"theta_deg", Number(double(m.ThetaPrime))},
                       {"theta_sigma_deg", Number(double(m.ThetaPrimeSigma))},
                       {"x", Number(double(m.XPrime))},
                       {"x_sigma", Number(double(m.XPrimeSigma))},
                       {"y", Number(double(m.YPrime))},
                       {"y_sigma", Number(double(m.YPrimeSigma))}};
}

QJsonObject PhotographJson(const PhotographOutcome& photograph)
{
    QJsonObject row{{"name", QString::fromStdString(photograph.name)},
                    {"date", photograph.ut ? QJsonValue(QString::fromStdString(photograph.ut->DateText())) : QJsonValue()},
                    {"ut", photograph.ut ? QJsonValue(QString::fromStdString(UtText(photograph))) : QJsonValue()},
                    {"measured", photograph.status == PhotographStatus::Measured},
                    {"in_results_before", photograph.status == PhotographStatus::AlreadyMeasured},
                    {"reason", photograph.status == PhotographStatus::Skipped ? QJsonValue(QString::fromStdString(photograph.reason))
                                                                             : QJsonValue()}};
    if (photograph.status != PhotographStatus::Measured) return row;
    const PhotographSetting& s = photograph.setting;
    QJsonArray positions;
    if (photograph.evaluation.twin) {
        const DoubleEvaluation& e = *photograph.evaluation.twin;
        positions.append(PositionJson(e.Mercury[0], 1, s.timeText));
        positions.append(PositionJson(e.Mercury[1], 2, SecondExposureTime(s.timeText, s.timeDifferenceSeconds)));
        row["rhos_arcmin"] = Number(double(e.RhoS));
        row["rhos_sigma_arcmin"] = Number(double(e.RhoSSigma));
    } else if (photograph.evaluation.single) {
        positions.append(PositionJson(*photograph.evaluation.single, 1, s.timeText));
    }
    row["sun_images"] = photograph.sunImages;
    row["declination_deg"] = photograph.declinationDegrees;
    row["positions"] = positions;
    row["mercury_searched_again"] = photograph.researched;
    if (!photograph.reviewPath.empty()) row["review"] = QString::fromStdString(photograph.reviewPath);
    return row;
}

QJsonObject OutcomeJson(const FolderOutcome& outcome)
{
    QJsonArray photographs;
    for (const PhotographOutcome& photograph : outcome.photographs) photographs.append(PhotographJson(photograph));
    return QJsonObject{{"folder", QString::fromStdString(outcome.folder)},
                       {"results", QString::fromStdString(outcome.resultsFile)},
                       {"photographs", photographs},
                       {"totals", QJsonObject{{"photographs", int(outcome.photographs.size())},
                                              {"measured", outcome.Count(PhotographStatus::Measured)},
                                              {"in_results_before", outcome.Count(PhotographStatus::AlreadyMeasured)},
                                              {"not_measured", outcome.Count(PhotographStatus::Skipped)},
                                              {"mercury_searched_again", outcome.Researched()}}},
                       {"interrupted", outcome.interrupted}};
}

// The date of the first photograph measured now or before, where one has a time.
std::optional<predict::CalendarDate> SeriesDate(const FolderOutcome& outcome)
{
    for (const PhotographOutcome& photograph : outcome.photographs)
        if (photograph.ut && photograph.status != PhotographStatus::Skipped)
            return predict::CalendarDate{photograph.ut->year, photograph.ut->month, photograph.ut->day};
    return std::nullopt;
}

// The path of the series in the results, as tessaro-series gives it, compared with the
// prediction of the transit of the photographs' date; its own message when the results give
// no path yet.
void PrintSeries(std::ostream& out, std::ostream& err, const FolderOutcome& outcome, bool json, QJsonObject* object)
{
    const std::string record = RecordFileNameOf(outcome.resultsFile);
    try {
        const SeriesFile file = ReadSeriesFile(record);
        std::optional<SeriesPrediction> prediction;
        if (const std::optional<predict::CalendarDate> date = SeriesDate(outcome)) {
            try {
                prediction = PredictionForSeries(file.input, *date);
            } catch (const SeriesError&) {
                // No transit then, or the times lie outside it: the path alone.
            }
        }
        SeriesOptions options;
        options.prediction = prediction ? &*prediction : nullptr;
        const SeriesAnalysis analysis = AnalyseSeries(file.input, options);
        if (json)
            (*object)["series"] = SeriesJson(analysis, file, record);
        else
            out << "\n" << SeriesSummaryText(analysis, file, record);
    } catch (const SeriesError& error) {
        err << Name << ": no path of the series yet: " << SeriesErrorText(error, record, 2) << "\n";
    }
}

int ExitCode(const FolderOutcome& outcome)
{
    if (outcome.interrupted) return 130;
    const int measured = outcome.Count(PhotographStatus::Measured);
    const int notMeasured = outcome.Count(PhotographStatus::Skipped);
    return measured > 0 || notMeasured == 0 ? 0 : 1;
}

} // namespace

int RunMeasureCommand(const QStringList& arguments, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop,
                      bool errTerminal)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Measures every BMP and JPEG photograph of a Mercury transit in FOLDER without a "
                                     "key, in the order of their capture times, and appends the results to mercury.txt, "
                                     "mercuryPixel.txt and mercury.csv there.");
    parser.addPositionalArgument("FOLDER", "The folder of the photographs.");
    const Options o;
    parser.addOptions({o.interval, o.rotation, o.results, o.utcOffset, o.clockOffset, o.times, o.date, o.declination,
                       o.noReview, o.json, o.series, o.threads});
    if (const std::optional<int> done = ParseCommandLine(parser, arguments, Command, out, err)) return *done;
    Request request;
    try {
        request = ReadRequest(parser, o);
    } catch (const CommandLineError& error) {
        err << Name << ": " << error.message << "\n";
        return 1;
    }
    FolderOutcome outcome;
    try {
        CommandProgress progress(err, errTerminal);
        outcome = MeasureFolder(request.settings, progress, stop);
    } catch (const std::exception& error) {
        err << Name << ": " << error.what() << "\n";
        return 1;
    }
    QJsonObject object = OutcomeJson(outcome);
    if (!request.json) PrintSummary(out, outcome, request);
    if (request.series) PrintSeries(out, err, outcome, request.json, &object);
    if (request.json) out << QJsonDocument(object).toJson().toStdString();
    return ExitCode(outcome);
}
