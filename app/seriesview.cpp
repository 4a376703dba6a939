#include "app/seriesview.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "series/series.h"
#include "series/seriesfile.h"
#include "series/seriesplot.h"
#include "series/seriesprediction.h"
#include "library/busy.h"
#include "library/drawing.h"

namespace {

constexpr int Margin = 16;           // screen pixels
constexpr int SmallestPoints = 7;    // font size, points
const char* const FontName = "Courier";

// Screen coordinates of the plot: scale screen pixels per plot unit, from an origin.
struct Placement {
    double scale = 1;
    int left = 0;
    int top = 0;

    int X(double x) const { return left + int(std::lround(x * scale)); }
    int Y(double y) const { return top + int(std::lround(y * scale)); }
    int Length(double length, int least = 1) const { return std::max(least, int(std::lround(length * scale))); }
};

int Colour(PlotColour colour) { return PlotColourIndex(colour); }

// Points of a font whose letters stand size plot units high on the screen (96 dots per inch).
int FontPoints(double size, const Placement& p)
{
    return std::max(SmallestPoints, int(std::lround(size * 0.8 * p.scale * 72 / 96)));
}

void DashedLine(int x1, int y1, int x2, int y2, int colour)
{
    constexpr double Dash = 8, Gap = 5;   // screen pixels
    const double length = std::hypot(double(x2 - x1), double(y2 - y1));
    for (double from = 0; from < length; from += Dash + Gap) {
        const double to = std::min(from + Dash, length);
        const auto at = [&](double s, int a, int b) { return int(std::lround(a + (b - a) * s / length)); };
        DrawLine(at(from, x1, x2), at(from, y1, y2), at(to, x1, x2), at(to, y1, y2), colour);
    }
}

void FilledCircle(int x, int y, int r, int colour)
{
    SetFillColor(255, colour, colour);
    DrawEllipse(x, y, r, r);
}

void Ring(int x, int y, int r, int colour)
{
    SetLineColor(colour);
    DrawArc(x, y, r, 0, 0);   // equal rays: the whole circle
}

struct ScreenWriter {
    const Placement& p;

    void operator()(const PlotLine& l) const
    {
        if (l.dashed)
            DashedLine(p.X(l.x1), p.Y(l.y1), p.X(l.x2), p.Y(l.y2), Colour(l.colour));
        else
            DrawLine(p.X(l.x1), p.Y(l.y1), p.X(l.x2), p.Y(l.y2), Colour(l.colour));
    }
    void operator()(const PlotCircle& c) const
    {
        if (c.filled)
            FilledCircle(p.X(c.x), p.Y(c.y), p.Length(c.radius), Colour(c.colour));
        else
            Ring(p.X(c.x), p.Y(c.y), p.Length(c.radius), Colour(c.colour));
    }
    void operator()(const PlotMarker& m) const
    {
        const int x = p.X(m.x), y = p.Y(m.y), r = p.Length(m.size, 2);
        const int colour = Colour(m.colour);
        switch (m.shape) {
        case MarkerShape::Dot: FilledCircle(x, y, r, colour); break;
        case MarkerShape::Ring: Ring(x, y, r + 1, colour); break;
        case MarkerShape::Cross:
            DrawLine(x - r, y - r, x + r + 1, y + r + 1, colour);
            DrawLine(x - r, y + r, x + r + 1, y - r - 1, colour);
            break;
        case MarkerShape::Square:
            SetFillColor(255, colour, colour);
            FillBox(x - r, y - r, 2 * r, 2 * r);
            break;
        }
    }
    void operator()(const PlotErrorBar& e) const
    {
        // Each line one pixel longer at its far end, as the screen's lines leave out their last
        // pixel.
        for (const PlotLine& l : ErrorBarLines(e)) {
            const bool horizontal = l.y1 == l.y2;
            DrawLine(p.X(l.x1), p.Y(l.y1), p.X(l.x2) + (horizontal ? 1 : 0), p.Y(l.y2) + (horizontal ? 0 : 1),
                     Colour(e.colour));
        }
    }
    void operator()(const PlotText& t) const
    {
        SetFont(FontName, FontPoints(t.size, p), 0);
        SetTextAlign(t.anchor == TextAnchor::Left ? 0 : t.anchor == TextAnchor::Centre ? 1 : 2, 1);
        DrawText(p.X(t.x), p.Y(t.y), t.text, Colour(t.colour));
    }
    void operator()(const PlotBox& b) const
    {
        const int x = p.X(b.x), y = p.Y(b.y), w = p.Length(b.width), h = p.Length(b.height);
        if (b.filled) {
            SetFillColor(255, Colour(b.colour), Colour(b.colour));
            FillBox(x, y, w, h);
            return;
        }
        const int c = Colour(b.colour);
        DrawLine(x, y, x + w, y, c);
        DrawLine(x + w, y, x + w, y + h, c);
        DrawLine(x + w, y + h, x, y + h, c);
        DrawLine(x, y + h, x, y, c);
    }
};

// Words of the text in lines no wider than width pixels in the current font.
std::vector<std::string> Wrapped(const std::string& text, int width)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string line;
    for (std::string word; words >> word;) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Lines of text from (left, top) downwards, wrapped at right.
int WriteLines(const std::vector<std::string>& texts, int left, int top, int right, int colour)
{
    SetTextAlign(0, 2);
    int y = top;
    for (const std::string& text : texts) {
        for (const std::string& line : Wrapped(text, right - left)) {
            DrawText(left, y, line, colour);
            y += LineHeight;
        }
        y += LineHeight / 3;
    }
    return y;
}

void BlackScreen()
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    SetTextBackground(-1);
}

void ShowError(const SeriesError& error, const std::string& file, int language)
{
    const bool german = language == 1;
    SetFont(FontName, 16, 1);
    const int left = Margin * 4, right = MaxX() - Margin * 4;
    int y = (MaxY() + 1) / 3;
    y = WriteLines({german ? "Die Bahn des Merkur kann nicht bestimmt werden:" : "Mercury's path cannot be determined:"},
                   left, y, right, ColLightRed);
    SetFont(FontName, 12, 1);
    WriteLines({SeriesErrorText(error, file, language)}, left, y + LineHeight, right, ColWhite);
}

void ShowAnalysis(const SeriesAnalysis& analysis, const SeriesFile& series, const std::string& file, int language)
{
    const int height = MaxY() + 1;
    Placement p;
    p.scale = std::min(double(height) / PlotHeight, double(MaxX() + 1) / PlotWidth);
    const Plot plot = SeriesPlot(analysis, file, language);
    for (const PlotItem& item : plot.items)
        std::visit(ScreenWriter{p}, item);
    // The whole summary beside the plot where the screen is wide enough.
    const int textLeft = p.X(PlotWidth) + Margin;
    if (MaxX() - textLeft > 200) {
        SetFont(FontName, 10, 1);
        WriteLines(SummaryLines(analysis, language, series.duplicates), textLeft, Margin * 3, MaxX() - Margin, ColLightGray);
    }
}

} // namespace

void ShowSeriesView(const std::string& recordOrResultsFile, int language)
{
    BlackScreen();
    const BusyCursor busy;   // the first view outlines the transits of 1700 to 2200 (a second or so)
    try {
        const SeriesFile file = ReadSeriesFile(recordOrResultsFile);
        // Compared with the geocentric prediction of the transit (1700 to 2200) the series
        // plainly belongs to, where there is one.
        const std::optional<SeriesPrediction> prediction = RecognisedTransit(file.input);
        const SeriesOptions options{prediction ? &*prediction : nullptr, false};
        ShowAnalysis(AnalyseSeries(file.input, options), file, recordOrResultsFile, language);
    } catch (const SeriesError& error) {
        BlackScreen();
        ShowError(error, recordOrResultsFile, language);
    }
    SetTextAlign(0, 0);
    SetTextBackground(ColBlack);
    SetFont(FontName, 10, 1);
}
