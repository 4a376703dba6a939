#pragma once
// Title page from a text file, and rectangles of the drawing surface saved as BMP pictures.
#include <string>
#include <vector>

// Draws the title page from a Windows-1252 text file with CR LF lines (Ctrl+Z ends it):
// line 1 title and line 2 subtitle in 16-point bold centred, then "(Version: " + version +
// ")" in 12-point normal centred, then the remaining lines at the left edge. Nothing happens
// when the file cannot be read.
void ShowTitlePage(const std::string& fileName, const std::string& fontName, const std::string& version,
                   int colour);

// The lines of a title-page file's bytes, converted to UTF-8.
std::vector<std::string> TitlePageLines(const std::string& bytes);

// Writes the surface rectangle with the corners (x1, y1) and (x2, y2), both included, to an
// uncompressed BMP file, replacing an existing one. Throws std::runtime_error on failure.
void SaveScreenRegion(const std::string& fileName, int x1, int y1, int x2, int y2);
