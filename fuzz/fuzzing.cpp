#include "fuzz/fuzzing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>

#include "library/FensterGraf.h"

// Qt's font set-up keeps fontconfig's data for the whole run; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace fuzzing {

namespace {

void NoHook() {}

// Qt's warnings about damaged pictures would flood the log; fatal messages still end the run.
void OnlyFatalMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Never destroyed, so that the removal at exit still knows the folder.
const std::string& ScratchFolder()
{
    static const std::string& folder = *[] {
        const char* tmp = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaro-fuzz-XXXXXX");
        Require(mkdtemp(pattern->data()) != nullptr, "a scratch folder can be made");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return pattern;
    }();
    return folder;
}

} // namespace

void Require(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "\n*** broken: %s\n", property);
    std::abort();
}

void StartSurface()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_QPA_PLATFORMTHEME", "", 1);
    static int argc = 1;
    static char name[] = "tessaro-fuzz";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler(OnlyFatalMessages);
    new QApplication(argc, argv);
    StartProgram(NoHook, NoHook);
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    Require(file.good(), "the scratch file can be written");
    return path;
}

} // namespace fuzzing
