#pragma once
// The picture of a series' analysis, described as plain primitives that three renderers draw:
// SVG text (PlotSvg), a PNG file through QPainter (app/seriespng.h) and the program's own
// screen (app/seriesview.h).
//
// Plot coordinates: units of a canvas PlotWidth x PlotHeight, origin top-left, y downwards.
// Above, the solar disc as it stands on the sky, north up and east to the left, with every
// position, its 1-sigma error bar, the fitted path with its hours, the contacts and, where
// there is a prediction, the predicted path; below, the residuals along and across the path
// against time.
// Every primitive has one of the program's sixteen named colours (library/drawing.h's
// palette, in its order).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "series/series.h"

enum class PlotColour {
    Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGray, DarkGray, LightBlue, LightGreen, LightCyan,
    LightRed, LightMagenta, Yellow, White,
};

// 0xRRGGBB of a colour as the program's screen shows it.
uint32_t PlotRgb(PlotColour colour);
// The colour's index in the program's colour table (ColBlack ... ColWhite).
inline int PlotColourIndex(PlotColour colour) { return int(colour); }

inline constexpr double PlotWidth = 1000;
inline constexpr double PlotHeight = 1400;

struct PlotLine {
    double x1, y1, x2, y2;
    PlotColour colour;
    bool dashed = false;
    double width = 1;
};

struct PlotCircle {
    double x, y, radius;
    PlotColour colour;
    bool filled = false;
};

enum class MarkerShape { Dot, Ring, Cross, Square };

// A symbol of the given size (its half-width) centred on a point.
struct PlotMarker {
    double x, y;
    MarkerShape shape;
    double size;
    PlotColour colour;
};

// A rectangle of the canvas: left <= x <= right, top <= y <= bottom.
struct PlotArea {
    double left = 0, top = 0, right = PlotWidth, bottom = PlotHeight;
};

// 1-sigma bars through a point, reaching halfWidth to either side and halfHeight up and down
// (0 leaves that bar out), drawn only within their panel: a bar longer than its panel allows
// stops at the panel's edge.
struct PlotErrorBar {
    double x, y, halfWidth, halfHeight;
    PlotColour colour;
    PlotArea panel{};
};

enum class TextAnchor { Left, Centre, Right };

// A line of text, vertically centred on y; size is its height in plot units.
struct PlotText {
    double x, y;
    std::string text;   // UTF-8
    PlotColour colour;
    TextAnchor anchor = TextAnchor::Left;
    double size = 20;
};

// A rectangle's outline, or filled.
struct PlotBox {
    double x, y, width, height;
    PlotColour colour;
    bool filled = false;
};

using PlotItem = std::variant<PlotLine, PlotCircle, PlotMarker, PlotErrorBar, PlotText, PlotBox>;

// The lines an error bar is drawn with, cut to its panel: the horizontal one, then the vertical
// one, each where it has length left.
std::vector<PlotLine> ErrorBarLines(const PlotErrorBar& bar);

struct Plot {
    PlotColour background = PlotColour::Black;
    std::vector<PlotItem> items;   // in drawing order
};

// language: 1 German, 2 English. source: the file's name, shown in the title.
Plot SeriesPlot(const SeriesAnalysis& analysis, const std::string& source, int language);

// The plot as an SVG document, PlotWidth x PlotHeight.
std::string PlotSvg(const Plot& plot);

// The lines of the analysis' summary in the language, for screens beside the plot. duplicates:
// photographs the file held twice and that were counted once.
std::vector<std::string> SummaryLines(const SeriesAnalysis& analysis, int language, int duplicates = 0);
