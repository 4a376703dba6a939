#include "harness/Scenario.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct Registered {
    std::function<void(User&, const QStringList&)> Script;
    Hook Start;
    Hook Tick;
};

std::map<std::string, Registered>& Scenarios()
{
    static std::map<std::string, Registered> scenarios;
    return scenarios;
}

void Nothing() {}

// Tick routine of scenarios that drive the library alone: runs the start routine once.
void StartOnce()
{
    if (ProgramStarted) return;
    ProgramStarted = true;
    StartHook();
}

// The child's state: its scenario, user and the program's own start routine.
Registered* Current = nullptr;
QStringList CurrentArgs;
User* CurrentUser = nullptr;

// Start routine of the child: the first tick begins the user's script, then the program's own
// start routine runs as usual.
void ScenarioStart()
{
    if (!CurrentUser) {
        CurrentUser = new User;
        Current->Script(*CurrentUser, CurrentArgs);
        CurrentUser->Start();
    }
    Current->Start();
}

} // namespace

Scenario::Scenario(const char* name, std::function<void(User&, const QStringList&)> script, Hook start, Hook tick)
{
    Scenarios()[name] = Registered{std::move(script), start ? start : Nothing, tick ? tick : StartOnce};
}

std::unique_ptr<QProcess> StartScenarioChild(const QString& name, const QString& folder, const QStringList& args,
                                             const QStringList& environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(), QStringList{"--scenario", name} + args);
    process->waitForStarted();
    return process;
}

ChildResult RunScenarioInChild(const QString& name, const QString& folder, const QStringList& args, int timeLimitMs,
                               const QStringList& environment)
{
    std::unique_ptr<QProcess> process = StartScenarioChild(name, folder, args, environment);
    ChildResult result;
    if (process->state() == QProcess::NotRunning) return result;
    result.Finished = process->waitForFinished(timeLimitMs);
    if (!result.Finished) {
        process->kill();
        process->waitForFinished();
    }
    result.Crashed = process->exitStatus() == QProcess::CrashExit;
    result.ExitCode = process->exitCode();
    result.Output = QString::fromLocal8Bit(process->readAll());
    return result;
}

int TestMainWithScenarios(int argc, char** argv, QObject* (*makeTest)())
{
    if (argc >= 3 && std::strcmp(argv[1], "--scenario") == 0) {
        auto found = Scenarios().find(argv[2]);
        if (found == Scenarios().end()) return 99;
        Current = &found->second;
        for (int i = 3; i < argc; ++i) CurrentArgs << QString::fromLocal8Bit(argv[i]);
        int childArgc = 1;
        return RunProgram(childArgc, argv, ScenarioStart, Current->Tick);
    }
    QApplication application(argc, argv);
    std::unique_ptr<QObject> test(makeTest());
    return QTest::qExec(test.get(), argc, argv);
}

void AdjustCircle(User& user, Circle from, Circle to)
{
    const int dx = to.X - from.X, dy = to.Y - from.Y;
    const int horizontal = dx > 0 ? Qt::Key_Right : Qt::Key_Left;
    const int vertical = dy > 0 ? Qt::Key_Down : Qt::Key_Up;
    user.Press(horizontal, Qt::NoModifier, std::abs(dx) / 16).Press(vertical, Qt::NoModifier, std::abs(dy) / 16);
    if (std::abs(dx) % 16 || std::abs(dy) % 16) {
        user.Type("-");
        user.Press(horizontal, Qt::NoModifier, std::abs(dx) % 16).Press(vertical, Qt::NoModifier, std::abs(dy) % 16);
    }
    const int dr = to.Radius - from.Radius;
    user.Press(dr > 0 ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier, std::abs(dr));
}
