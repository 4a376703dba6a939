#include "library/textfile.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "library/ansi.h"

namespace {

// Never destroyed: files held by other modules' statics may close after this module's statics
// are gone.
std::set<TTextFile*>& OpenFiles()
{
    static auto* files = new std::set<TTextFile*>;
    return *files;
}

std::runtime_error SystemError(const std::string& name, const char* what, int error)
{
    return std::runtime_error(std::string(what) + " \"" + name + "\": " + std::strerror(error));
}

} // namespace

std::unique_ptr<TTextFile> TTextFile::Open(const std::string& name, const char* mode, TextEncoding encoding)
{
    std::FILE* file = std::fopen(name.c_str(), mode);
    if (!file) throw SystemError(name, "Cannot create file", errno);
    return std::unique_ptr<TTextFile>(new TTextFile(file, name, encoding));
}

TTextFile::TTextFile(std::FILE* file, std::string name, TextEncoding encoding)
    : file_(file), name_(std::move(name)), encoding_(encoding)
{
    OpenFiles().insert(this);
}

std::unique_ptr<TTextFile> TTextFile::Create(const std::string& name, TextEncoding encoding)
{
    return Open(name, "wb", encoding);
}

std::unique_ptr<TTextFile> TTextFile::Append(const std::string& name, TextEncoding encoding)
{
    return Open(name, "ab", encoding);
}

TTextFile::~TTextFile() { Close(); }

void TTextFile::Fail(const char* what) { throw SystemError(name_, what, errno ? errno : EIO); }

void TTextFile::Write(std::string_view utf8)
{
    if (!file_) { errno = EBADF; Fail("Cannot write file"); }
    const std::string bytes = encoding_ == TextEncoding::Utf8 ? std::string(utf8) : ToAnsi(utf8);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("Cannot write file");
}

void TTextFile::WriteLine(std::string_view utf8)
{
    Write(utf8);
    Write("\r\n");
}

void TTextFile::Commit()
{
    if (!file_) { errno = EBADF; Fail("Cannot write file"); }
    errno = 0;
    if (std::fflush(file_) != 0) Fail("Cannot write file");
    if (fsync(fileno(file_)) != 0 && errno != EINVAL) Fail("Cannot write file");
}

void TTextFile::Close()
{
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    OpenFiles().erase(this);
}

void CloseAllTextFiles()
{
    std::set<TTextFile*> files = OpenFiles();
    for (TTextFile* file : files) file->Close();
}

std::string ReadWholeFile(const std::string& name)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) throw SystemError(name, "Cannot open file", errno);
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    bool failed = std::ferror(file);
    int error = errno;
    std::fclose(file);
    if (failed) throw SystemError(name, "Cannot read file", error);
    return bytes;
}

bool FileExists(const std::string& name)
{
    struct stat info;
    return stat(name.c_str(), &info) == 0;
}

long long FileSize(const std::string& name)
{
    struct stat info;
    return stat(name.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}
