#pragma once
// What every command of the project does alike with its command line (Qt's QCommandLineParser):
// --help and --version print to the output stream and end the command with exit code 0; an
// option the command does not know, or one without its value, prints "name: message" on the
// error stream and ends it with exit code 1. The commands' own checks of values throw
// CommandLineError, which they report the same way.
#include <iosfwd>
#include <optional>
#include <string>

#include <QCommandLineParser>
#include <QStringList>

// A value the command cannot use; message says why.
struct CommandLineError {
    std::string message;
};

struct CommandIdentity {
    std::string name;        // "tessaro-series"
    std::string version;     // "1.0"
    std::string usage;       // the help's first line: "Usage: tessaro-series FILE [options]"
};

// Adds -h/--help and -v/--version to the parser's options and parses the arguments (the
// program's name first). Returns the exit code when the command ends here (help or version
// printed, or a bad option reported), nothing when it goes on.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    const CommandIdentity& command, std::ostream& out, std::ostream& err);

// A number written in the text (blanks around it allowed); throws CommandLineError "not a number
// for <what>: "<text>"".
double NumberArgument(const QString& text, const std::string& what);

// A whole number written in the text (blanks around it allowed); throws CommandLineError "not a
// whole number for <what>: "<text>"".
int IntegerArgument(const QString& text, const std::string& what);

// A place on the Earth as LAT,LON or LAT,LON,HEIGHT_M: latitude (degrees, north positive, at most
// 90 either way), longitude (degrees, east positive, at most 180 either way), height (metres,
// within 100 km of sea level, default 0). Throws CommandLineError naming what is wrong.
struct PlaceArgument {
    double latitudeDegrees = 0;
    double longitudeDegrees = 0;
    double heightMeters = 0;
};
PlaceArgument ParsePlaceArgument(const QString& text, const std::string& option);
