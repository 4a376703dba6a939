#include "library/commandline.h"

#include <cmath>
#include <ostream>

#include <QCoreApplication>

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    const CommandIdentity& command, std::ostream& out, std::ostream& err)
{
    const QCommandLineOption helpOption(QStringList{"h", "help"}, "Show this help.");
    const QCommandLineOption versionOption(QStringList{"v", "version"}, "Show the version.");
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    if (!parser.parse(arguments)) {
        err << command.name << ": " << parser.errorText().toStdString() << "\n";
        return 1;
    }
    if (parser.isSet(helpOption)) {
        out << command.usage << "\n";
        // The parser's own help after its first line, which names the program as it was started.
        if (QCoreApplication::instance()) {
            const QString help = parser.helpText();
            out << help.mid(help.indexOf('\n') + 1).toStdString();
        }
        return 0;
    }
    if (parser.isSet(versionOption)) {
        out << command.name << " " << command.version << "\n";
        return 0;
    }
    return std::nullopt;
}

double NumberArgument(const QString& text, const std::string& what)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw CommandLineError{"not a number for " + what + ": \"" + text.toStdString() + "\""};
    return value;
}

int IntegerArgument(const QString& text, const std::string& what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw CommandLineError{"not a whole number for " + what + ": \"" + text.toStdString() + "\""};
    return value;
}

PlaceArgument ParsePlaceArgument(const QString& text, const std::string& option)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.size() > 3)
        throw CommandLineError{option + " takes LAT,LON or LAT,LON,HEIGHT_M: \"" + text.toStdString() + "\""};
    PlaceArgument place;
    place.latitudeDegrees = NumberArgument(parts[0], "the latitude");
    place.longitudeDegrees = NumberArgument(parts[1], "the longitude");
    if (parts.size() == 3)
        place.heightMeters = NumberArgument(parts[2], "the height");
    if (std::fabs(place.latitudeDegrees) > 90)
        throw CommandLineError{"the latitude must lie between -90 and 90 degrees: " + parts[0].toStdString()};
    if (std::fabs(place.longitudeDegrees) > 180)
        throw CommandLineError{"the longitude must lie between -180 and 180 degrees (east positive): "
                               + parts[1].toStdString()};
    if (std::fabs(place.heightMeters) > 100000)
        throw CommandLineError{"the height must lie within 100 km of sea level: " + parts[2].toStdString()};
    return place;
}
