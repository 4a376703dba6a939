// The title page from arbitrary file bytes: TitlePageLines splits and converts them, and
// ShowTitlePage draws them onto the surface and leaves the text cursor below the last line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzing.h"
#include "library/ansi.h"
#include "library/drawing.h"
#include "library/pages.h"

using fuzzing::Require;

namespace {

// Line heights of the start font and of the title page's two fonts.
int Height10 = 0;
int Height16 = 0;
int Height12 = 0;

int LineHeightOf(int size, int bold)
{
    SetFont("Courier", size, bold);
    return LineHeight;
}

// The drawing state the program has before its title page.
void StartFont()
{
    SetFont("Courier", 10, 0);
    SetTextAlign(0, 0);
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The text up to the first Ctrl+Z split at CR LF, CR or LF; the text after a last line end
// makes no line of its own when it is empty.
std::vector<std::string> ExpectedSegments(const std::string& bytes)
{
    const std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> segments;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsLineEnd(text[i])) {
            current += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        segments.push_back(current);
        current.clear();
    }
    if (!current.empty())
        segments.push_back(current);
    return segments;
}

// Bytes of a line written back in Windows-1252; the five bytes the code page leaves
// undefined cannot come back and read as '?'.
std::string Undefined5AsQuestionMarks(std::string segment)
{
    for (char& c : segment) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            c = '?';
    }
    return segment;
}

void CheckLines(const std::string& bytes, const std::vector<std::string>& lines)
{
    const std::vector<std::string> segments = ExpectedSegments(bytes);
    Require(lines.size() == segments.size(), "one line for every line of the file");
    for (size_t i = 0; i < lines.size(); ++i) {
        Require(CharCount(lines[i]) == static_cast<int>(segments[i].size()),
                "every byte of a line becomes one character");
        Require(ToAnsi(lines[i]) == Undefined5AsQuestionMarks(segments[i]),
                "a line converts back to its bytes");
    }
}

void CheckDrawing(const std::string& path, size_t lineCount)
{
    StartFont();
    ShowTitlePage(path, "Courier", "1.0", ColWhite);
    const int n = static_cast<int>(lineCount);
    const int expectedY = n < 2 ? 2 * Height10 : 3 * Height16 + n * Height12;
    Require(TextCursorX == 0 && TextCursorY == expectedY, "the text cursor stands below the last line");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartSurface();
    InitColours();
    Height16 = LineHeightOf(16, 1);
    Height12 = LineHeightOf(12, 0);
    Height10 = LineHeightOf(10, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = TitlePageLines(bytes);
    CheckLines(bytes, lines);
    CheckDrawing(fuzzing::WriteScratchFile("title.txt", data, size), lines.size());
    return 0;
}
