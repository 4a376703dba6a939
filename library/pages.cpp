#include "library/pages.h"

#include "library/ansi.h"
#include "library/bitmap.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/textfile.h"

std::vector<std::string> TitlePageLines(const std::string& bytes)
{
    std::string text = bytes.substr(0, bytes.find('\x1a'));   // Ctrl+Z ends the file
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(FromAnsi(std::string_view(text).substr(start, end - start)));
        start = end;
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

void ShowTitlePage(const std::string& fileName, const std::string& fontName, const std::string& version,
                   int colour)
{
    if (!FileReadable(fileName)) return;
    SetTextCursor(0, 2 * LineHeight);
    std::vector<std::string> lines;
    try {
        lines = TitlePageLines(ReadWholeFile(fileName));
    } catch (const std::exception&) {
        return;   // vanished or unreadable meanwhile: a title page is never an error
    }
    int y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i == 0) {
            SetFont(fontName, 16, 1);
            SetTextAlign(1, 0);
            y = 2 * LineHeight;
            DrawText(MaxX() / 2, y, line, colour);
        } else if (i == 1) {
            y += LineHeight;
            DrawText(MaxX() / 2, y, line, colour);
            SetFont(fontName, 12, 0);
            y += LineHeight;
            DrawText(MaxX() / 2, y, "(Version: " + version + ")", colour);
            SetTextCursor(0, y + LineHeight);
            SetTextAlign(0, 0);
        } else {
            y += LineHeight;
            DrawText(0, y, line, colour);
            SetTextCursor(0, y + LineHeight);
        }
    }
}

void SaveScreenRegion(const std::string& fileName, int x1, int y1, int x2, int y2)
{
    TBitmap bitmap;
    bitmap.SetSize(x2 - x1 + 1, y2 - y1 + 1);
    CopySurfaceRegion(x1, y1, bitmap);
    bitmap.SaveToFile(fileName);
}
