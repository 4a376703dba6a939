#include "predict/predictcommand.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "library/commandline.h"
#include "predict/transit.h"

using namespace predict;

namespace {

constexpr CalendarDate FirstDate{1700, 1, 1};
constexpr CalendarDate LastDate{2200, 12, 31};
const char* const ContactNames[4] = {"I", "II", "III", "IV"};

// ---------------------------------------------------------------- options

struct Request {
    CalendarDate date;
    PredictionSettings settings;
    bool json = false;
};

// Input the command cannot use; the message goes to the error stream.
using UsageError = CommandLineError;

CalendarDate ParseDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw UsageError{"the date must be written YYYY-MM-DD: \"" + text.toStdString() + "\""};
    const CalendarDate date{match.captured(1).toInt(), match.captured(2).toInt(),
                            match.captured(3).toInt()};
    if (!IsValidDate(date))
        throw UsageError{"there is no such date: " + text.toStdString()};
    if (JulianDateAtMidnight(date) < JulianDateAtMidnight(FirstDate)
        || JulianDateAtMidnight(date) > JulianDateAtMidnight(LastDate))
        throw UsageError{"the date must lie between " + DateText(FirstDate) + " and "
                         + DateText(LastDate) + ": " + text.toStdString()};
    return date;
}

Site ParseSite(const QString& text)
{
    const PlaceArgument place = ParsePlaceArgument(text, "--site");
    return Site{place.latitudeDegrees, place.longitudeDegrees, place.heightMeters};
}

// ---------------------------------------------------------------- output helpers

std::string Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toStdString();
}

double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string UtText(double jdUt)
{
    return TimeOfDayText(CalendarInstantOf(jdUt).secondsOfDay);
}

std::string UtDateText(double jdUt)
{
    return DateText(CalendarInstantOf(jdUt).date);
}

std::string DeltaTSource(const Request& request)
{
    return request.settings.deltaTSeconds ? "given with --delta-t" : DeltaTModelName;
}

std::string SiteText(const Site& site)
{
    return Fixed(std::fabs(site.latitudeDegrees), 4) + (site.latitudeDegrees < 0 ? " S, " : " N, ")
           + Fixed(std::fabs(site.longitudeDegrees), 4)
           + (site.longitudeDegrees < 0 ? " W, " : " E, ") + Fixed(site.heightMeters, 0) + " m";
}

// ---------------------------------------------------------------- readable text

void PrintEventLine(std::ostream& out, const std::string& name, double jdUt,
                    double positionAngleDegrees, const std::optional<double>& sunAltitudeDegrees,
                    const std::string& transitDate, const std::string& extra)
{
    std::string time = UtText(jdUt);
    if (UtDateText(jdUt) != transitDate)
        time = UtDateText(jdUt) + " " + time;
    out << "  " << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') << time
        << "   PA " << Fixed(positionAngleDegrees, 1) << " deg";
    if (sunAltitudeDegrees) {
        out << "   Sun's altitude " << Fixed(*sunAltitudeDegrees, 1) << " deg";
        if (*sunAltitudeDegrees < 0)
            out << " (below the horizon)";
    }
    out << extra << "\n";
}

void PrintReadable(std::ostream& out, const Request& request, const TransitPrediction& transit)
{
    const std::string transitDate = UtDateText(transit.greatestJdUt);
    const std::optional<Site>& site = request.settings.site;
    out << "Transit of Mercury on " << transitDate
        << (site ? ", topocentric for " + SiteText(*site) : std::string(", geocentric")) << "\n";
    out << "Times UT (UT1), position angles of Mercury's centre from the Sun's, north through east\n";

    const char* const names[4] = {"I   (outer)", "II  (inner)", "III (inner)", "IV  (outer)"};
    const auto printContact = [&](int index) {
        if (const auto& contact = transit.contacts[index])
            PrintEventLine(out, names[index], contact->jdUt, contact->positionAngleDegrees,
                           contact->sunAltitudeDegrees, transitDate, "");
        else
            out << "  " << names[index] << "     none\n";
    };
    printContact(ContactI);
    printContact(ContactII);
    PrintEventLine(out, "Greatest", transit.greatestJdUt, transit.greatestPositionAngleDegrees,
                   transit.greatestSunAltitudeDegrees, transitDate,
                   "   least distance " + Fixed(transit.leastSeparationArcsec, 2) + "\"");
    printContact(ContactIII);
    printContact(ContactIV);

    if (!transit.contacts[ContactI])
        out << "Mercury passes outside the Sun's disc as seen from this place.\n";
    else if (!transit.contacts[ContactII])
        out << "A grazing transit: Mercury's disc never lies wholly inside the Sun's.\n";
    if (site)
        out << "Sun's altitude: geometric, of its centre, without refraction; contacts below the "
               "horizon are computed all the same.\n";
    out << "Sun's semidiameter " << Fixed(transit.sunSemidiameterArcsec, 2)
        << "\", Mercury's radius " << Fixed(transit.mercuryRadiusArcsec, 2)
        << "\" (at greatest transit)\n";
    out << "Delta T " << Fixed(transit.deltaTSeconds, 1) << " s (" << DeltaTSource(request) << ")\n";
    out << "Conventions: solar radius " << Fixed(request.settings.conventions.solarRadiusArcsecAt1Au, 2)
        << "\" at 1 AU, Mercury's radius " << Fixed(request.settings.conventions.mercuryRadiusKm, 1)
        << " km; contacts I and IV outer, II and III inner; apparent positions (light time, "
           "aberration, precession-nutation IAU 2006/2000A) from VSOP87 with ERFA.\n";
}

// ---------------------------------------------------------------- JSON

QJsonObject EventJson(double jdUt, double positionAngleDegrees,
                      const std::optional<double>& sunAltitudeDegrees)
{
    QJsonObject event;
    event["ut"] = QString::fromStdString(UtText(jdUt));
    event["date"] = QString::fromStdString(UtDateText(jdUt));
    event["position_angle_deg"] = Rounded(positionAngleDegrees, 2);
    if (sunAltitudeDegrees) {
        event["sun_altitude_deg"] = Rounded(*sunAltitudeDegrees, 2);
        event["below_horizon"] = *sunAltitudeDegrees < 0;
    }
    return event;
}

QJsonObject TransitJson(const Request& request, const TransitPrediction& transit)
{
    QJsonObject contacts;
    for (int index = ContactI; index <= ContactIV; ++index) {
        const auto& contact = transit.contacts[index];
        contacts[ContactNames[index]] =
            contact ? QJsonValue(EventJson(contact->jdUt, contact->positionAngleDegrees,
                                           contact->sunAltitudeDegrees))
                    : QJsonValue(QJsonValue::Null);
    }
    QJsonObject greatest = EventJson(transit.greatestJdUt, transit.greatestPositionAngleDegrees,
                                     transit.greatestSunAltitudeDegrees);
    greatest["separation_arcsec"] = Rounded(transit.leastSeparationArcsec, 3);

    QJsonObject json;
    json["date"] = QString::fromStdString(UtDateText(transit.greatestJdUt));
    json["contacts"] = contacts;
    json["greatest"] = greatest;
    json["least_distance_arcsec"] = Rounded(transit.leastSeparationArcsec, 3);
    json["semidiameter_arcsec"] = Rounded(transit.sunSemidiameterArcsec, 3);
    json["mercury_radius_arcsec"] = Rounded(transit.mercuryRadiusArcsec, 3);
    json["delta_t_s"] = Rounded(transit.deltaTSeconds, 2);
    json["delta_t_model"] = QString::fromStdString(DeltaTSource(request));
    json["solar_radius_at_1au_arcsec"] = request.settings.conventions.solarRadiusArcsecAt1Au;
    json["mercury_radius_km"] = request.settings.conventions.mercuryRadiusKm;
    json["time_scale"] = QStringLiteral("UT1");
    if (const auto& site = request.settings.site) {
        QJsonObject place;
        place["lat"] = site->latitudeDegrees;
        place["lon"] = site->longitudeDegrees;
        place["height_m"] = site->heightMeters;
        json["site"] = place;
    } else {
        json["site"] = QJsonValue(QJsonValue::Null);
    }
    return json;
}

// ---------------------------------------------------------------- the command

std::string NoTransitMessage(const CalendarDate& date, const TransitSearch& search)
{
    std::string message = "no transit of Mercury on " + DateText(date) + "; the nearest are";
    if (search.before)
        message += " on " + UtDateText(search.before->greatestJdUt) + " (before)";
    if (search.before && search.after)
        message += " and";
    if (search.after)
        message += " on " + UtDateText(search.after->greatestJdUt) + " (after)";
    return message;
}

}  // namespace

int RunPredictCommand(const QStringList& arguments, std::ostream& out, std::ostream& err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Contacts and greatest transit of a transit of Mercury, geocentric or for a place.");
    parser.addPositionalArgument("DATE", "UT date of the transit, YYYY-MM-DD (1700 to 2200).");
    const QCommandLineOption siteOption(
        "site", "Topocentric for a place: latitude (north +), longitude (east +) in degrees, "
                "height above the WGS84 ellipsoid in metres (default 0).",
        "LAT,LON[,HEIGHT_M]");
    const QCommandLineOption semidiameterOption(
        "semidiameter", "The Sun's radius at 1 AU in arc seconds (default 959.63).", "ARCSEC");
    const QCommandLineOption deltaTOption(
        "delta-t", "TT - UT1 in seconds instead of the Espenak & Meeus model.", "SECONDS");
    const QCommandLineOption jsonOption("json", "One JSON object instead of the readable text.");
    parser.addOptions({siteOption, semidiameterOption, deltaTOption, jsonOption});
    const CommandIdentity command{"tessaro-predict", PredictCommandVersion,
                                  "Usage: tessaro-predict DATE [--site LAT,LON[,HEIGHT_M]] [--semidiameter ARCSEC] "
                                  "[--delta-t SECONDS] [--json]"};
    if (const std::optional<int> done = ParseCommandLine(parser, arguments, command, out, err))
        return *done;

    Request request;
    try {
        const QStringList positional = parser.positionalArguments();
        if (positional.size() != 1)
            throw UsageError{positional.isEmpty() ? "a date is needed (YYYY-MM-DD)"
                                                  : "only one date, please"};
        request.date = ParseDate(positional.first());
        if (parser.isSet(siteOption))
            request.settings.site = ParseSite(parser.value(siteOption));
        if (parser.isSet(semidiameterOption)) {
            const double arcsec = NumberArgument(parser.value(semidiameterOption), "--semidiameter");
            if (arcsec <= 0 || arcsec > 3600)
                throw UsageError{"--semidiameter must lie between 0 and 3600 arc seconds"};
            request.settings.conventions.solarRadiusArcsecAt1Au = arcsec;
        }
        if (parser.isSet(deltaTOption)) {
            const double seconds = NumberArgument(parser.value(deltaTOption), "--delta-t");
            if (std::fabs(seconds) > 86400)
                throw UsageError{"--delta-t must lie within a day"};
            request.settings.deltaTSeconds = seconds;
        }
        request.json = parser.isSet(jsonOption);
    } catch (const UsageError& error) {
        err << "tessaro-predict: " << error.message << "\n";
        return 1;
    }

    const TransitSearch search = FindTransitOnDate(request.date, request.settings);
    if (!search.transit) {
        err << "tessaro-predict: " << NoTransitMessage(request.date, search) << "\n";
        return 1;
    }
    if (request.json)
        out << QJsonDocument(TransitJson(request, *search.transit)).toJson().toStdString();
    else
        PrintReadable(out, request, *search.transit);
    return 0;
}
