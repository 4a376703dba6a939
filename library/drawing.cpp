#include "library/drawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <optional>

#include "library/bitmap.h"

std::array<Rgb, 256> ColourTable{};
Rgb FillColour = 0xffffffff;
int FrameColour = 0;
bool FrameDrawn = true;
int TextBackground = 0;
uint8_t TextAlignH = 0;
uint8_t TextAlignV = 0;
int TextCursorX = 0;
int TextCursorY = 0;
int LineHeight = 0;
int CharWidth = 0;

int ColBlack, ColBlue, ColGreen, ColCyan, ColRed, ColMagenta, ColBrown, ColLightGray, ColDarkGray,
    ColLightBlue, ColLightGreen, ColLightCyan, ColLightRed, ColLightMagenta, ColYellow, ColWhite;

namespace {

QImage Surface;
int ClientWidth = 0;
int ClientHeight = 0;
RepaintRequest Repaint = nullptr;
QFont CurrentFont;
std::optional<QFontMetrics> Metrics;
Rgb LineColour = 0xff000000;

constexpr Rgb White = 0xffffffff;

// The sixteen colours as stored intensities 0..63 (red, green, blue).
constexpr int StoredColours[16][3] = {
    {0, 0, 0},    {0, 0, 40},   {0, 40, 0},   {0, 40, 40},  {40, 7, 7},   {40, 0, 40},
    {40, 30, 0},  {49, 49, 49}, {26, 26, 26}, {0, 0, 63},   {9, 63, 9},   {0, 63, 63},
    {63, 10, 10}, {44, 0, 63},  {63, 63, 18}, {63, 63, 63},
};

QColor ToQColor(Rgb rgb) { return QColor::fromRgb(rgb); }

// Marks a rectangle of the surface for repainting.
void Invalidate(const QRect& rect)
{
    const QRect changed = rect.intersected(Surface.rect());
    if (Repaint && !changed.isEmpty()) Repaint(changed.x(), changed.y(), changed.width(), changed.height());
}

QRect Normalised(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}

// Painter on the surface for one operation; no antialiasing anywhere.
class SurfacePainter : public QPainter {
public:
    SurfacePainter() : QPainter(&Surface) { setRenderHint(QPainter::Antialiasing, false); }
};

QPen LinePen(Rgb colour)
{
    QPen pen(ToQColor(colour));
    pen.setWidth(0);
    pen.setCapStyle(Qt::SquareCap);   // both ends drawn; DrawLine takes its end point back
    return pen;
}

// Control characters are shown as a dot, so a bell written on the screen stays visible.
QString ScreenText(const std::string& text)
{
    QString s = QString::fromStdString(text);
    for (QChar& c : s)
        if (c.unicode() < 32) c = QChar(0x2022);
    return s;
}

void MeasureFont()
{
    Metrics.emplace(CurrentFont);
    CharWidth = Metrics->horizontalAdvance(QStringLiteral("T"));
    LineHeight = Metrics->height();
}

// The fonts already used, with their measures: the status line alone switches fonts four
// times on every key, and building a font and its metrics anew each time is what costs.
struct KnownFont {
    QFont Font;
    QFontMetrics Metrics;
    int CharWidth;
    int LineHeight;
};

void ApplyFont(const QString& family, int pointSize, bool bold)
{
    static std::map<std::tuple<QString, int, bool>, KnownFont> known;
    auto key = std::make_tuple(family, pointSize, bold);
    auto found = known.find(key);
    if (found == known.end()) {
        QFont font(family);
        font.setPointSize(pointSize);
        font.setBold(bold);
        font.setStyleStrategy(QFont::NoAntialias);
        QFontMetrics metrics(font);
        found = known.emplace(key, KnownFont{font, metrics, metrics.horizontalAdvance(QStringLiteral("T")),
                                             metrics.height()}).first;
    }
    CurrentFont = found->second.Font;
    Metrics.emplace(found->second.Metrics);
    CharWidth = found->second.CharWidth;
    LineHeight = found->second.LineHeight;
}

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }   // halves to even

// Direction in degrees of the ray from a centre through the integer point at distance 100 in
// the direction of angle (degrees).
double RayDegrees(double angle)
{
    double radians = angle * M_PI / 180.0;
    int dx = Round(100.0 * std::cos(radians));
    int dy = Round(100.0 * std::sin(radians));
    return std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / M_PI;
}

} // namespace

void CreateSurface(int width, int height, RepaintRequest repaint)
{
    Surface = QImage(width, height, QImage::Format_RGB32);
    Surface.fill(White);
    ClientWidth = width;
    ClientHeight = height;
    Repaint = repaint;
}

void SetClientSize(int width, int height)
{
    ClientWidth = width;
    ClientHeight = height;
}

void SetDefaultFont(const QFont& font)
{
    CurrentFont = font;
    CurrentFont.setStyleStrategy(QFont::NoAntialias);
    MeasureFont();
}

void ResetDrawingState()
{
    TextAlignH = 0;
    TextAlignV = 0;
    FillColour = White;
    FrameDrawn = true;
    FrameColour = 0;
    TextBackground = 0;
    LineColour = 0xff000000;
}

const QImage& SurfaceImage() { return Surface; }

void ClearScreen()
{
    QRect rect = Surface.rect();   // the screen's size
    SurfacePainter().fillRect(rect, ToQColor(White));
    Invalidate(rect);
}

int MaxX() { return ClientWidth - 1; }
int MaxY() { return ClientHeight - 1; }

void DrawLine(int x1, int y1, int x2, int y2, int colour)
{
    LineColour = ColourTable[colour];
    if (x1 == x2 && y1 == y2) return;
    // A line leaves out its end point, whichever way it runs.
    const bool endOnSurface = Surface.valid(x2, y2);
    const Rgb underEnd = endOnSurface ? Surface.pixel(x2, y2) : 0;
    {
        SurfacePainter painter;
        painter.setPen(LinePen(LineColour));
        painter.drawLine(x1, y1, x2, y2);
    }
    if (endOnSurface) Surface.setPixel(x2, y2, underEnd);
    Invalidate(Normalised(x1, y1, x2, y2));
}

void SetTextAlign(uint8_t h, uint8_t v)
{
    TextAlignH = h;
    TextAlignV = v;
}

void SetTextBackground(int colour) { TextBackground = colour; }

void DrawText(int x, int y, const std::string& text, int colour)
{
    QString s = ScreenText(text);
    int w = Metrics->horizontalAdvance(s);
    int h = Metrics->height();
    int left = TextAlignH == 0 ? x : TextAlignH == 1 ? x - w / 2 : x - w;
    int top = TextAlignV == 0 ? y - h : TextAlignV == 1 ? y - h / 2 : y;
    QRect cell(left, top, w, h);
    SurfacePainter painter;
    if (TextBackground >= 0) painter.fillRect(cell, ToQColor(ColourTable[TextBackground]));
    painter.setFont(CurrentFont);
    painter.setPen(ToQColor(ColourTable[colour]));
    painter.drawText(left, top + Metrics->ascent(), s);
    // Glyphs may reach a little beyond their advance; repaint generously.
    Invalidate(cell.adjusted(-CharWidth, -2, CharWidth, 2));
}

void SetFillColor(int brightness, int fill, int frame)
{
    // e = brightness x 1.15 to the nearest integer, halves to even, exactly (10 gives 12).
    int scaled = brightness * 115;
    int e = scaled / 100;
    int rest = scaled % 100;
    if (rest > 50 || (rest == 50 && e % 2 != 0)) ++e;
    if (e > 255) e = 255;
    Rgb c = ColourTable[fill];
    auto channel = [e](int v) { return static_cast<int>(std::lround(v * e / 255.0)); };
    FillColour = qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)));
    FrameColour = frame;
    FrameDrawn = frame != fill;
}

void FillBox(int x, int y, int w, int h)
{
    QRect rect(x, y, w, h);
    SurfacePainter().fillRect(rect, ToQColor(FillColour));
    Invalidate(rect);
    if (FrameDrawn) {
        DrawLine(x, y, x + w, y, FrameColour);
        DrawLine(x + w, y, x + w, y + h, FrameColour);
        DrawLine(x + w, y + h, x, y + h, FrameColour);
        DrawLine(x, y + h, x, y, FrameColour);
    }
}

void SetFont(const std::string& name, int size, int bold)
{
    ApplyFont(QString::fromStdString(name), size, bold == 1);
}

void SetFontSize(int size) { ApplyFont(CurrentFont.family(), size, CurrentFont.bold()); }

void SetTextCursor(int x, int y)
{
    TextCursorX = x;
    TextCursorY = y;
}

void WriteText(const std::string& text)
{
    int w = TextWidth(text);
    if (TextCursorX + w > MaxX()) {
        TextCursorX = CharWidth;
        TextCursorY += LineHeight;
    }
    DrawText(TextCursorX, TextCursorY, text, ColBlack);
    TextCursorX += w;
}

void SetPaletteEntry(int index, int factor, int red, int green, int blue)
{
    // The table holds what the surface really shows: probe pixel (0, 0) and read it back.
    Surface.setPixel(0, 0, qRgb(factor * red, factor * green, factor * blue));
    ColourTable[index] = Surface.pixel(0, 0);
    Invalidate(QRect(0, 0, 1, 1));
}

void InitColours()
{
    for (int i = 0; i < 256; ++i) {
        const int* c = StoredColours[i % 16];
        SetPaletteEntry(i, 4, c[0], c[1], c[2]);
    }
    ColWhite = 15;
    ColBlack = 0;
    ColBlue = 1;
    ColGreen = 2;
    ColCyan = 3;
    ColRed = 4;
    ColMagenta = 5;
    ColBrown = 6;
    ColLightGray = 7;
    ColDarkGray = 8;
    ColLightBlue = 9;
    ColLightGreen = 10;
    ColLightCyan = 11;
    ColLightRed = 12;
    ColLightMagenta = 13;
    ColYellow = 14;
    SetPaletteEntry(15, 1, 255, 255, 255);
    SetTextBackground(ColWhite);
}

void SetLineColor(int colour) { LineColour = ColourTable[colour]; }

void DrawArc(int x, int y, int r, double start, double end)
{
    double from = RayDegrees(start);
    double span = RayDegrees(end) - from;
    while (span <= 0) span += 360.0;   // counter-clockwise; equal rays give the whole circle
    QRect box = QRect(x - r, y - r, 2 * r, 2 * r).normalized();
    SurfacePainter painter;
    painter.setPen(LinePen(LineColour));
    painter.drawArc(box, Round(from * 16), Round(span * 16));
    Invalidate(box.adjusted(-1, -1, 1, 1));
}

void DrawEllipse(int x, int y, int rx, int ry)
{
    QRect box = QRect(x - rx, y - ry, 2 * rx, 2 * ry).normalized();
    SurfacePainter painter;
    painter.setPen(LinePen(ColourTable[FrameColour]));
    painter.setBrush(ToQColor(FillColour));
    painter.drawEllipse(box);
    Invalidate(box.adjusted(-1, -1, 1, 1));
}

void DrawBitmap(int x, int y, const TBitmap& bitmap)
{
    // Clipped in 64 bits: a picture offset near the ends of the integer range must not wrap.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + bitmap.Width(), Surface.width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + bitmap.Height(), Surface.height());
    if (left >= right || top >= bottom) return;
    const size_t bytes = static_cast<size_t>(right - left) * sizeof(Rgb);
    for (int64_t row = top; row < bottom; ++row) {
        const Rgb* source = bitmap.ScanLine(int(row - y)) + (left - x);
        std::memcpy(reinterpret_cast<Rgb*>(Surface.scanLine(int(row))) + left, source, bytes);
    }
    Invalidate(QRect(int(left), int(top), int(right - left), int(bottom - top)));
}

void CopySurfaceRegion(int x, int y, TBitmap& bitmap)
{
    for (int row = 0; row < bitmap.Height(); ++row) {
        Rgb* line = bitmap.ScanLine(row);
        for (int column = 0; column < bitmap.Width(); ++column)
            line[column] = SurfacePixel(x + column, y + row);
    }
}

Rgb SurfacePixel(int x, int y)
{
    if (!Surface.valid(x, y)) return 0xff000000;
    return reinterpret_cast<const Rgb*>(Surface.constScanLine(y))[x];
}

int TextWidth(const std::string& text) { return Metrics->horizontalAdvance(ScreenText(text)); }

std::string CurrentFontName() { return CurrentFont.family().toStdString(); }
int CurrentFontSize() { return CurrentFont.pointSize(); }
bool CurrentFontBold() { return CurrentFont.bold(); }
