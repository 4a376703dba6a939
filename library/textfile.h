#pragma once
// Text files written line by line: UTF-8 text in, Windows-1252 bytes with CR LF out.
// Open files are closed when the program ends (EndProgram), so their text reaches the disk.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class TTextFile {
public:
    // Creates the file anew (an existing one is emptied). Throws std::runtime_error with the
    // system's text when the file cannot be created.
    static std::unique_ptr<TTextFile> Create(const std::string& name);
    // Opens the file for writing at its end, creating it when it does not exist.
    static std::unique_ptr<TTextFile> Append(const std::string& name);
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
    static std::unique_ptr<TTextFile> Open(const std::string& name, const char* mode);
    TTextFile(std::FILE* file, std::string name);
    void Fail(const char* what);

    std::FILE* file_;
    std::string name_;
};

// Closes every open TTextFile (program end).
void CloseAllTextFiles();

// Whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& name);

bool FileExists(const std::string& name);
