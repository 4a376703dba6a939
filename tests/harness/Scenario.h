#pragma once
// Scenarios that run the real program in a child process, for what ends the process (Ctrl+C,
// closing the window, cancelling a prompt) or must survive its end. The test executable
// starts itself again with "--scenario NAME"; the child runs the program entry for real with a
// simulated user, and the parent looks at the exit code and the files left behind.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include <QProcess>

#include "harness/User.h"
#include "core/pixels.h"
#include "library/FensterGraf.h"

struct Scenario {
    // script queues the user's steps; start and tick are the program's hooks (empty when null).
    Scenario(const char* name, std::function<void(User&, const QStringList& args)> script, Hook start = nullptr,
             Hook tick = nullptr);
};

struct ChildResult {
    bool Finished = false;   // ended by itself within the time limit
    bool Crashed = false;    // ended by a signal
    int ExitCode = -1;
    QString Output;          // standard output and error
};

// Starts a scenario of this executable in a child process in the given folder; environment
// holds NAME=VALUE settings added to the test's own.
std::unique_ptr<QProcess> StartScenarioChild(const QString& name, const QString& folder, const QStringList& args = {},
                                             const QStringList& environment = {});

// Runs a scenario in a child process to its end.
ChildResult RunScenarioInChild(const QString& name, const QString& folder, const QStringList& args = {},
                               int timeLimitMs = 60000, const QStringList& environment = {});

// main() of a test executable with scenarios.
int TestMainWithScenarios(int argc, char** argv, QObject* (*makeTest)());

// Key presses that take CurrentCircle from one circle to another: whole steps of 16 first,
// then "-" and single pixels; Page Up or Page Down for the radius.
void AdjustCircle(User& user, Circle from, Circle to);

#define TESSARO_TEST_MAIN_WITH_SCENARIOS(TestClass)                                      \
    int main(int argc, char** argv)                                                      \
    {                                                                                    \
        return TestMainWithScenarios(argc, argv, [] { return (QObject*)new TestClass; }); \
    }
