#include "library/offscreen.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One folder per user that only this user may use, made when missing; a folder of that name
// that another user owns or others may enter is not taken.
void EnsureRuntimeFolder()
{
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given) return;
    const std::string folder = "/tmp/tessaro-runtime-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat status {};
    if (lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid()
        && (status.st_mode & 0077) == 0)
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

} // namespace

std::unique_ptr<QGuiApplication> OffscreenApplication(int& argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureRuntimeFolder();
    return std::make_unique<QGuiApplication>(argc, argv);
}
