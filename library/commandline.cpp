#include "library/commandline.h"

#include <cmath>
#include <ostream>

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments, const std::string& name,
                                    std::ostream& out, std::ostream& err)
{
    const QCommandLineOption help(QStringList{"h", "help"}, "Show this help.");
    const QCommandLineOption version(QStringList{"v", "version"}, "Show the version.");
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        err << name << ": " << parser.errorText().toStdString() << "\n";
        return 1;
    }
    if (parser.isSet(help)) {
        out << parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        out << name << " " << TessaroVersion << "\n";
        return 0;
    }
    return std::nullopt;
}

double OptionNumber(const QString& text, const std::string& option)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw CommandLineError{option + " wants a number, not \"" + text.toStdString() + "\""};
    return value;
}

int OptionInteger(const QString& text, const std::string& option)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) throw CommandLineError{option + " wants a whole number, not \"" + text.toStdString() + "\""};
    return value;
}
