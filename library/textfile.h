#pragma once
// Text files written line by line: UTF-8 text in, Windows-1252 bytes (or, for files that ask for
// it, UTF-8) with CR LF out.
// Open files are closed when the program ends (EndProgram), so their text reaches the disk.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

enum class TextEncoding { Windows1252, Utf8 };

class TTextFile {
public:
    // Creates the file anew (an existing one is emptied). Throws std::runtime_error with the
    // system's text when the file cannot be created.
    static std::unique_ptr<TTextFile> Create(const std::string& name,
                                             TextEncoding encoding = TextEncoding::Windows1252);
    // Opens the file for writing at its end, creating it when it does not exist.
    static std::unique_ptr<TTextFile> Append(const std::string& name,
                                             TextEncoding encoding = TextEncoding::Windows1252);
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Appends text, or text and a line end; buffered. Throws std::runtime_error on failure.
    void Write(std::string_view utf8);
    void WriteLine(std::string_view utf8 = {});
    // Everything written so far reaches the disk: the buffer is written out and synced.
    void Commit();
    // Flushes and closes; later writes fail. Errors on closing are not reported.
    void Close();

    const std::string& Name() const { return name_; }

private:
    static std::unique_ptr<TTextFile> Open(const std::string& name, const char* mode, TextEncoding encoding);
    TTextFile(std::FILE* file, std::string name, TextEncoding encoding);
    void Fail(const char* what);

    std::FILE* file_;
    std::string name_;
    TextEncoding encoding_;
};

// Closes every open TTextFile (program end).
void CloseAllTextFiles();

// Whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& name);

bool FileExists(const std::string& name);
// Size in bytes; -1 when the file cannot be looked at.
long long FileSize(const std::string& name);
