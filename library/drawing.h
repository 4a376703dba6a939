#pragma once
// The drawing surface: an image the size of the screen that the main window shows. Colours are
// indices into ColourTable; a fill colour with a brightness and a frame colour are set once and
// used by later boxes and ellipses; text is drawn at a point with a chosen anchoring over an
// optional background. Everything is drawn without antialiasing, so colours are exact.
// Coordinates are pixels of the surface, origin top-left, y downwards.
#include <array>
#include <cstdint>
#include <string>

class QFont;
class QImage;
class TBitmap;

using Rgb = uint32_t;   // 0xffRRGGBB

// Drawing state.
extern std::array<Rgb, 256> ColourTable;
extern Rgb FillColour;
extern int FrameColour;
extern bool FrameDrawn;
extern int TextBackground;        // colour index, or -1 for transparent
extern uint8_t TextAlignH;        // 0 left edge at x, 1 centre at x, 2 right edge at x
extern uint8_t TextAlignV;        // 0 bottom edge at y, 1 centre at y, 2 top edge at y
extern int TextCursorX;
extern int TextCursorY;
extern int LineHeight;            // pixel height of "T" in the current font
extern int CharWidth;             // pixel width of "T" in the current font

// Named colour indices, given by InitColours.
extern int ColBlack, ColBlue, ColGreen, ColCyan, ColRed, ColMagenta, ColBrown, ColLightGray,
    ColDarkGray, ColLightBlue, ColLightGreen, ColLightCyan, ColLightRed, ColLightMagenta,
    ColYellow, ColWhite;

void ClearScreen();
int MaxX();
int MaxY();
void DrawLine(int x1, int y1, int x2, int y2, int colour);
void SetTextAlign(uint8_t h, uint8_t v);
void SetTextBackground(int colour);
void DrawText(int x, int y, const std::string& text, int colour);
void SetFillColor(int brightness, int fill, int frame);
void FillBox(int x, int y, int w, int h);
void SetFont(const std::string& name, int size, int bold);
void SetFontSize(int size);
void SetTextCursor(int x, int y);
void WriteText(const std::string& text);
void SetPaletteEntry(int index, int factor, int red, int green, int blue);
void InitColours();
void SetLineColor(int colour);
// Angles in degrees, counter-clockwise from the direction to the right.
void DrawArc(int x, int y, int r, double start, double end);
void DrawEllipse(int x, int y, int rx, int ry);

// Copies the bitmap pixel for pixel with its top-left corner at (x, y), clipped to the surface.
void DrawBitmap(int x, int y, const TBitmap& bitmap);
// Copies the surface rectangle starting at (x, y) into the bitmap (its size gives the
// rectangle's); pixels outside the surface become black.
void CopySurfaceRegion(int x, int y, TBitmap& bitmap);
// The colour of one surface pixel; black outside the surface.
Rgb SurfacePixel(int x, int y);
// Width in pixels of a text in the current font.
int TextWidth(const std::string& text);
// The current font's name, size (points) and boldness.
std::string CurrentFontName();
int CurrentFontSize();
bool CurrentFontBold();

// Set-up by the main window: the surface the size of the screen, filled white, and the routine
// that asks the window to show a changed rectangle; the window's client size (MaxX, MaxY; the
// screen's until the window says otherwise); the font the window has (LineHeight and CharWidth
// are taken from it).
using RepaintRequest = void (*)(int x, int y, int width, int height);
void CreateSurface(int width, int height, RepaintRequest repaint);
void SetClientSize(int width, int height);
void SetDefaultFont(const QFont& font);
// The drawing defaults of library start-up.
void ResetDrawingState();
const QImage& SurfaceImage();
