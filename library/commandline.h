#pragma once
// What every command of the project shares: --help and --version, and one way of telling the
// user about options it cannot use (the command's name, the message, exit code 1).
#include <iosfwd>
#include <optional>
#include <string>

#include <QCommandLineParser>
#include <QStringList>

// The project's version, shown by --version.
inline constexpr const char* TessaroVersion = "2.0";

// Adds --help and --version to the parser and parses the arguments (the first is the program's
// name). Returns the exit code when the command has nothing more to do: 0 after the help or the
// version were written to out, 1 after a bad option's message was written to err as
// "name: message"; nothing when the command goes on.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments, const std::string& name,
                                    std::ostream& out, std::ostream& err);

// Input a command cannot use: its message goes to the error stream, exit code 1.
struct CommandLineError {
    std::string message;
};

// The number an option's text gives, or CommandLineError naming the option.
double OptionNumber(const QString& text, const std::string& option);
// The same for a whole number.
int OptionInteger(const QString& text, const std::string& option);
