#include "series/seriesplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The program's palette (library/drawing.h), 0xRRGGBB: stored intensities 0 to 63 times 4,
// white at full 255.
constexpr uint32_t Palette[16] = {
    0x000000, 0x0000a0, 0x00a000, 0x00a0a0, 0xa01c1c, 0xa000a0, 0xa07800, 0xc4c4c4,
    0x686868, 0x0000fc, 0x24fc24, 0x00fcfc, 0xfc2828, 0xb000fc, 0xfcfc48, 0xffffff,
};

// The disc: the Sun's centre and its radius in plot units.
constexpr double DiscX = 500;
constexpr double DiscY = 610;
constexpr double DiscRadius = 390;
// The residual panel.
constexpr double PanelLeft = 110;
constexpr double PanelRight = 960;
constexpr double PanelTop = 1110;
constexpr double PanelBottom = 1340;
// What belongs to the disc ends above the residual panel's heading.
constexpr double DiscPanelBottom = PanelTop - 60;

constexpr double TextSize = 20;
constexpr double SmallText = 17;
constexpr double TitleSize = 26;
// Error bars on the disc are drawn this long for their median, enlarged by a round factor.
constexpr double WantedBarLength = 8;
// A bent path is drawn as this many straight pieces.
constexpr int PathPieces = 48;

const char* const ContactNames[4] = {"I", "II", "III", "IV"};

struct Texts {
    const char* title;
    const char* positions;
    const char* outliers;
    const char* fittedPath;
    const char* prediction;
    const char* errorBars;
    const char* residuals;
    const char* along;
    const char* across;
    const char* milliRadii;
    const char* east;
    const char* leastDistance;
    const char* at;
    const char* pathAngle;
    const char* speed;
    const char* contacts;
    const char* none;
    const char* kFromCircles;
    const char* kFromPrediction;
    const char* kAssumed;
    const char* scaleMeasured;
    const char* scalePrediction;
    const char* scaleNone;
    const char* rms;
    const char* outlierOne;
    const char* outlierCount;
    const char* duplicates;
    const char* observedMinusPredicted;
    const char* geocentric;
    const char* topocentric;
    const char* parallax1;
    const char* parallax2;
    const char* mirrored;
};

const Texts English{
    "Mercury's path",
    "positions",
    "outliers: far from the path, no weight",
    "fitted path",
    "prediction",
    "error bars ×",
    "residuals",
    "along the path",
    "across",
    "0.001 solar radii",
    "E",
    "Least distance",
    "at",
    "Path position angle",
    "speed",
    "Contacts",
    "none",
    "mean of the measured circles",
    "from the prediction",
    "assumed",
    "Sun's semidiameter measured",
    "Sun's semidiameter from the prediction",
    "no angular scale: no double exposure, no prediction",
    "residuals rms",
    "outlier",
    "outliers",
    "photographs held twice, counted once",
    "Observed - predicted",
    "geocentric",
    "for the observer's place",
    "The observer's parallax moves a topocentric path by several arc seconds",
    "and the contacts by up to about two minutes; no correction is made for it.",
    "mirrored: y' points south",
};

const Texts German{
    "Merkurs Bahn",
    "Positionen",
    "Ausreißer: fern der Bahn, ohne Gewicht",
    "angepasste Bahn",
    "Vorhersage",
    "Fehlerbalken ×",
    "Residuen",
    "längs der Bahn",
    "quer",
    "0,001 Sonnenradien",
    "O",
    "Kleinster Abstand",
    "um",
    "Positionswinkel der Bahn",
    "Geschwindigkeit",
    "Kontakte",
    "keiner",
    "Mittel der gemessenen Kreise",
    "aus der Vorhersage",
    "angenommen",
    "Sonnenradius gemessen",
    "Sonnenradius aus der Vorhersage",
    "kein Winkelmaß: keine Doppelbelichtung, keine Vorhersage",
    "Residuen rms",
    "Ausreißer",
    "Ausreißer",
    "doppelt enthaltene Aufnahmen, einmal gezählt",
    "Beobachtet - vorhergesagt",
    "geozentrisch",
    "für den Ort des Beobachters",
    "Die Parallaxe des Beobachters verschiebt eine topozentrische Bahn um einige",
    "Bogensekunden und die Kontakte um bis zu etwa zwei Minuten; sie wird nicht korrigiert.",
    "gespiegelt: y' zeigt nach Süden",
};

const Texts& TextsOf(int language) { return language == 1 ? German : English; }

std::string PlusMinus(const Estimate& e, int decimals, const std::string& unit = "")
{
    return ValueAndSigmaText(e.value, e.sigma, decimals, unit);
}

// A 1-sigma in seconds: whole seconds, or tenths below ten seconds.
std::string SigmaSecondsText(double seconds) { return FixedText(seconds, seconds < 10 ? 1 : 0) + " s"; }

// A difference in seconds with its sign, to the tenth where its 1-sigma is below ten seconds.
std::string SignedSecondsText(const Estimate& e) { return SignedText(e.value, e.sigma < 10 ? 1 : 0) + " s"; }

// ---------------------------------------------------------------- geometry of the canvas

double CanvasX(double west) { return DiscX + west * DiscRadius; }
double CanvasY(double north) { return DiscY - north * DiscRadius; }

// A round enlargement: 1, 2, 5, 10, 20, ... at most the wanted factor, and at most 1000:
// positions that agree better than that with the path show no bar to speak of.
double RoundFactor(double wanted)
{
    constexpr double Largest = 1000;
    if (!(wanted > 1))
        return 1;
    if (wanted >= Largest)
        return Largest;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * decade <= wanted)
            return step * decade;
    return decade;
}

double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// About how wide a text stands: a little over half its height per character.
double TextWidthEstimate(const std::string& text, double size)
{
    return 0.6 * size * double(text.size());
}

// x moved so that the text, anchored there, stays on the canvas.
double InsideCanvas(double x, const std::string& text, TextAnchor anchor, double size)
{
    const double width = TextWidthEstimate(text, size);
    const double left = anchor == TextAnchor::Left ? x : anchor == TextAnchor::Centre ? x - width / 2 : x - width;
    const double shift = std::max(0.0, 4 - left) - std::max(0.0, left + width - (PlotWidth - 4));
    return x + shift;
}

// Residual unit: arc seconds with an angular scale, else thousandths of a solar radius.
double ResidualUnit(const SeriesAnalysis& a)
{
    return a.scaleSource != ScaleSource::None ? a.semidiameterArcsec : 1000;
}

class Builder {
public:
    Builder(const SeriesAnalysis& a, int language) : a_(a), t_(TextsOf(language)), language_(language) {}

    Plot Build(const std::string& source)
    {
        Title(source);
        Disc();
        Directions();
        FittedPath();
        if (a_.comparison)
            PredictedPathLine();
        Positions();
        Contacts();
        OutlierMarks();   // over the contacts' rings, never hidden under them
        Legend();
        Residuals();
        return plot_;
    }

private:
    template <typename Item>
    void Add(const Item& item)
    {
        plot_.items.emplace_back(std::in_place_type<Item>, item);
    }
    void Add(const PlotItem& item) { plot_.items.push_back(item); }

    void Text(double x, double y, const std::string& text, PlotColour colour, TextAnchor anchor = TextAnchor::Left,
              double size = TextSize)
    {
        Add(PlotText{x, y, text, colour, anchor, size});
    }

    void Title(const std::string& source)
    {
        Text(PlotWidth / 2, 26, std::string(t_.title) + ": " + source, PlotColour::White, TextAnchor::Centre, TitleSize);
        const std::vector<std::string> lines = SummaryLines(a_, language_);
        // The first three lines of the summary: least distance, direction, contacts.
        for (size_t i = 0; i < lines.size() && i < 3; ++i)
            Text(PlotWidth / 2, 60 + 26 * double(i), lines[i], PlotColour::LightGray, TextAnchor::Centre, SmallText);
    }

    void Disc()
    {
        Add(PlotCircle{DiscX, DiscY, DiscRadius, PlotColour::Brown, true});
        Add(PlotCircle{DiscX, DiscY, DiscRadius, PlotColour::Yellow, false});
        // The Sun's centre, from which the least distance is measured.
        Add(PlotCircle{DiscX, DiscY, 2, PlotColour::Yellow, true});
    }

    void Directions()
    {
        const double reach = DiscRadius + 30;
        const PlotColour c = PlotColour::LightGray;
        Add(PlotLine{DiscX, DiscY - DiscRadius - 4, DiscX, DiscY - DiscRadius - 18, c});
        Add(PlotLine{DiscX, DiscY + DiscRadius + 4, DiscX, DiscY + DiscRadius + 18, c});
        Add(PlotLine{DiscX - DiscRadius - 4, DiscY, DiscX - DiscRadius - 18, DiscY, c});
        Add(PlotLine{DiscX + DiscRadius + 4, DiscY, DiscX + DiscRadius + 18, DiscY, c});
        Text(DiscX, DiscY - reach, "N", c, TextAnchor::Centre, TitleSize);
        Text(DiscX, DiscY + reach, "S", c, TextAnchor::Centre, TitleSize);
        Text(DiscX - reach, DiscY, t_.east, c, TextAnchor::Centre, TitleSize);
        Text(DiscX + reach, DiscY, "W", c, TextAnchor::Centre, TitleSize);
        if (a_.mirrored)
            Text(PlotWidth - 20, DiscY + DiscRadius + 20, t_.mirrored, PlotColour::LightRed, TextAnchor::Right, SmallText);
    }

    // The times the fitted path is drawn between: the outer contacts, else the positions.
    std::pair<double, double> PathTimes() const
    {
        double first = a_.points.front().time, last = first;
        for (const AnalysedPoint& p : a_.points) {
            first = std::min(first, p.time);
            last = std::max(last, p.time);
        }
        if (a_.contacts[0])
            first = std::min(first, a_.contacts[0]->time.value);
        if (a_.contacts[3])
            last = std::max(last, a_.contacts[3]->time.value);
        return {first, last};
    }

    void PathLine(const Eigen::Vector2d& from, const Eigen::Vector2d& to, PlotColour colour, bool dashed)
    {
        Add(PlotLine{CanvasX(from.x()), CanvasY(from.y()), CanvasX(to.x()), CanvasY(to.y()), colour, dashed, 2});
    }

    // A path (solar radii at a time) from one time to another: one line where it is straight,
    // else short straight pieces that follow its bends.
    template <typename Path>
    void PathCurve(const Path& at, double from, double to, bool straight, PlotColour colour, bool dashed)
    {
        const int pieces = straight ? 1 : PathPieces;
        for (int i = 0; i < pieces; ++i)
            PathLine(at(from + (to - from) * i / pieces), at(from + (to - from) * (i + 1) / pieces), colour, dashed);
    }

    void FittedPath()
    {
        const auto [first, last] = PathTimes();
        const double margin = 0.04 * (last - first);
        PathCurve([this](double t) { return a_.At(t); }, first - margin, last + margin, a_.bend.coefficients.empty(),
                  PlotColour::LightGreen, false);
        // Whole hours marked across the path, labelled on its right side.
        for (double hour = std::ceil((first - margin) / 3600) * 3600; hour <= last + margin; hour += 3600) {
            const Eigen::Vector2d along = a_.VelocityAt(hour).normalized();
            const Eigen::Vector2d right(along.y(), -along.x());
            const Eigen::Vector2d at = a_.At(hour);
            const Eigen::Vector2d tick = right * (10 / DiscRadius);
            PathLine(at - tick, at + tick, PlotColour::LightGreen, false);
            const Eigen::Vector2d label = at + right * (34 / DiscRadius);
            Text(CanvasX(label.x()), CanvasY(label.y()), ClockTimeText(hour).substr(0, 5), PlotColour::LightGreen,
                 TextAnchor::Centre, SmallText);
        }
        const Eigen::Vector2d least = a_.At(a_.timeOfMinimum.value);
        Add(PlotMarker{CanvasX(least.x()), CanvasY(least.y()), MarkerShape::Square, 4, PlotColour::LightGreen});
    }

    // From ten minutes before contact I to ten minutes after IV (the predicted path's own
    // interval where the place sees no contact).
    void PredictedPathLine()
    {
        const SeriesPrediction& p = a_.comparison->prediction;
        const double from = p.contacts[0] ? *p.contacts[0] - 600 : p.path.FirstTime();
        const double to = p.contacts[3] ? *p.contacts[3] + 600 : p.path.LastTime();
        PathCurve([&p](double t) { return p.path.At(t); }, from, to, false, PlotColour::Cyan, true);
    }

    double BarFactor() const
    {
        std::vector<double> lengths;
        for (const AnalysedPoint& p : a_.points)
            lengths.push_back(std::max(p.sigmaWest, p.sigmaNorth) * DiscRadius);
        const double median = MedianOf(lengths);
        return median > 0 ? RoundFactor(WantedBarLength / median) : 1;
    }

    void Positions()
    {
        barFactor_ = BarFactor();
        for (const AnalysedPoint& p : a_.points) {
            const double x = CanvasX(p.west), y = CanvasY(p.north);
            Add(PlotErrorBar{x, y, p.sigmaWest * DiscRadius * barFactor_, p.sigmaNorth * DiscRadius * barFactor_,
                             PlotColour::LightCyan, PlotArea{0, 0, PlotWidth, DiscPanelBottom}});
            if (!p.outlier)
                Add(PlotMarker{x, y, MarkerShape::Dot, 3, PlotColour::White});
        }
    }

    void OutlierMarks()
    {
        for (const AnalysedPoint& p : a_.points)
            if (p.outlier)
                Add(PlotMarker{CanvasX(p.west), CanvasY(p.north), MarkerShape::Cross, 7, PlotColour::LightRed});
    }

    void Contacts()
    {
        for (int c = 0; c < 4; ++c) {
            if (!a_.contacts[c])
                continue;
            const Eigen::Vector2d at = a_.At(a_.contacts[c]->time.value);
            Add(PlotMarker{CanvasX(at.x()), CanvasY(at.y()), MarkerShape::Ring, 5, PlotColour::LightMagenta});
            // Labels of I and II (and III and IV) stand close together: one inside the disc,
            // one outside.
            const bool outside = c == 0 || c == 3;
            const Eigen::Vector2d label = at.normalized() * (outside ? 1.13 : 0.86);
            const TextAnchor anchor = label.x() < -0.3 ? (outside ? TextAnchor::Right : TextAnchor::Left)
                                      : label.x() > 0.3 ? (outside ? TextAnchor::Left : TextAnchor::Right)
                                                        : TextAnchor::Centre;
            const std::string text = std::string(ContactNames[c]) + " " + ClockTimeText(a_.contacts[c]->time.value);
            // The outer label a little higher, the inner one lower, so that they never cover
            // each other where the canvas edge pushes the outer one inwards.
            const double lift = outside ? -14 : 14;
            Text(InsideCanvas(CanvasX(label.x()), text, anchor, SmallText), CanvasY(label.y()) + lift, text,
                 PlotColour::LightMagenta, anchor, SmallText);
        }
    }

    void LegendEntry(double y, PlotItem symbol, const std::string& text, PlotColour colour)
    {
        Add(symbol);
        Text(48, y, text, colour, TextAnchor::Left, SmallText);
    }

    void Legend()
    {
        double y = 180;
        const double step = 24;
        LegendEntry(y, PlotMarker{30, y, MarkerShape::Dot, 3, PlotColour::White}, t_.positions, PlotColour::White);
        y += step;
        LegendEntry(y, PlotMarker{30, y, MarkerShape::Cross, 7, PlotColour::LightRed}, t_.outliers,
                    PlotColour::LightRed);
        y += step;
        LegendEntry(y, PlotLine{18, y, 42, y, PlotColour::LightGreen, false, 2}, t_.fittedPath, PlotColour::LightGreen);
        y += step;
        if (a_.comparison) {
            LegendEntry(y, PlotLine{18, y, 42, y, PlotColour::Cyan, true, 2},
                        std::string(t_.prediction) + " " + a_.comparison->prediction.date + ", " +
                            (a_.comparison->prediction.place ? t_.topocentric : t_.geocentric),
                        PlotColour::Cyan);
            y += step;
        }
        LegendEntry(y, PlotErrorBar{30, y, 8, 8, PlotColour::LightCyan},
                    std::string(t_.errorBars) + FixedText(barFactor_, 0), PlotColour::LightCyan);
    }

    // ---- residuals against time

    void Residuals()
    {
        const double unit = ResidualUnit(a_);
        const std::string unitName = std::string(" (") + (a_.scaleSource != ScaleSource::None ? "\"" : t_.milliRadii) + ")";
        double first = a_.points.front().time, last = first;
        double reach = 0;
        for (const AnalysedPoint& p : a_.points) {
            first = std::min(first, p.time);
            last = std::max(last, p.time);
            if (!p.outlier)
                reach = std::max({reach, (std::abs(p.along) + AlongSigma(p)) * unit,
                                  (std::abs(p.across) + AcrossSigma(p)) * unit});
        }
        reach = reach > 0 ? reach * 1.15 : 1;
        const double pad = std::max(0.03 * (last - first), 60.0);
        first -= pad;
        last += pad;
        const auto x = [&](double time) { return PanelLeft + (time - first) / (last - first) * (PanelRight - PanelLeft); };
        const double middle = (PanelTop + PanelBottom) / 2;
        const auto y = [&](double value) {
            const double clipped = std::clamp(value, -reach, reach);
            return middle - clipped / reach * (PanelBottom - PanelTop) / 2;
        };

        Add(PlotBox{PanelLeft, PanelTop, PanelRight - PanelLeft, PanelBottom - PanelTop, PlotColour::LightGray});
        Add(PlotLine{PanelLeft, middle, PanelRight, middle, PlotColour::DarkGray});
        Text(PanelLeft, PanelTop - 42,
             std::string(t_.residuals) + unitName + ":", PlotColour::White, TextAnchor::Left, TextSize);
        Add(PlotMarker{PanelLeft + 250, PanelTop - 42, MarkerShape::Dot, 3, PlotColour::LightCyan});
        Text(PanelLeft + 262, PanelTop - 42, t_.along, PlotColour::LightCyan, TextAnchor::Left, TextSize);
        Add(PlotMarker{PanelLeft + 460, PanelTop - 42, MarkerShape::Dot, 3, PlotColour::Yellow});
        Text(PanelLeft + 472, PanelTop - 42, t_.across, PlotColour::Yellow, TextAnchor::Left, TextSize);
        const double label = reach / 1.15;
        const int decimals = label < 0.05 ? 3 : label < 0.5 ? 2 : label < 5 ? 1 : 0;
        Text(PanelLeft - 8, y(label), FixedText(label, decimals), PlotColour::LightGray, TextAnchor::Right, SmallText);
        Text(PanelLeft - 8, middle, "0", PlotColour::LightGray, TextAnchor::Right, SmallText);
        Text(PanelLeft - 8, y(-label), FixedText(-label, decimals), PlotColour::LightGray, TextAnchor::Right, SmallText);
        const double hourStep = last - first > 6 * 3600 ? 7200 : 3600;
        for (double hour = std::ceil(first / hourStep) * hourStep; hour <= last; hour += hourStep) {
            Add(PlotLine{x(hour), PanelBottom, x(hour), PanelBottom + 8, PlotColour::LightGray});
            Text(x(hour), PanelBottom + 24, ClockTimeText(hour).substr(0, 5), PlotColour::LightGray, TextAnchor::Centre,
                 SmallText);
        }
        // Along a little left of the time, across a little right, so both stay visible.
        for (const AnalysedPoint& p : a_.points) {
            ResidualPoint(x(p.time) - 3, y(p.along * unit), AlongSigma(p) * unit / reach * (PanelBottom - PanelTop) / 2,
                          p, PlotColour::LightCyan);
            ResidualPoint(x(p.time) + 3, y(p.across * unit),
                          AcrossSigma(p) * unit / reach * (PanelBottom - PanelTop) / 2, p, PlotColour::Yellow);
        }
    }

    void ResidualPoint(double x, double y, double bar, const AnalysedPoint& p, PlotColour colour)
    {
        Add(PlotErrorBar{x, y, 0, bar, colour, PlotArea{PanelLeft, PanelTop, PanelRight, PanelBottom}});
        if (p.outlier)
            Add(PlotMarker{x, y, MarkerShape::Cross, 6, PlotColour::LightRed});
        else
            Add(PlotMarker{x, y, MarkerShape::Dot, 3, colour});
    }

    // A point's sigma along and across the path, from its west and north sigmas.
    double AlongSigma(const AnalysedPoint& p) const
    {
        const Eigen::Vector2d u = a_.VelocityAt(p.time).normalized();
        return std::hypot(u.x() * p.sigmaWest, u.y() * p.sigmaNorth);
    }
    double AcrossSigma(const AnalysedPoint& p) const
    {
        const Eigen::Vector2d u = a_.VelocityAt(p.time).normalized();
        return std::hypot(u.y() * p.sigmaWest, u.x() * p.sigmaNorth);
    }

    const SeriesAnalysis& a_;
    const Texts& t_;
    int language_;
    Plot plot_;
    double barFactor_ = 1;
};

std::string SvgEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string SvgColour(PlotColour colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", unsigned(PlotRgb(colour)));
    return text;
}

std::string N(double value) { return FixedText(value, 2); }

struct SvgWriter {
    std::string& out;

    void operator()(const PlotLine& l) const
    {
        out += "<line x1=\"" + N(l.x1) + "\" y1=\"" + N(l.y1) + "\" x2=\"" + N(l.x2) + "\" y2=\"" + N(l.y2) +
               "\" stroke=\"" + SvgColour(l.colour) + "\" stroke-width=\"" + N(l.width) + "\"" +
               (l.dashed ? " stroke-dasharray=\"10 6\"" : "") + "/>\n";
    }
    void operator()(const PlotCircle& c) const
    {
        out += "<circle class=\"disc\" cx=\"" + N(c.x) + "\" cy=\"" + N(c.y) + "\" r=\"" + N(c.radius) + "\" " +
               (c.filled ? "fill=\"" + SvgColour(c.colour) + "\"" : "fill=\"none\" stroke=\"" + SvgColour(c.colour) + "\"") +
               "/>\n";
    }
    void operator()(const PlotMarker& m) const
    {
        const std::string colour = SvgColour(m.colour);
        switch (m.shape) {
        case MarkerShape::Dot:
            out += "<circle class=\"marker\" cx=\"" + N(m.x) + "\" cy=\"" + N(m.y) + "\" r=\"" + N(m.size) +
                   "\" fill=\"" + colour + "\"/>\n";
            break;
        case MarkerShape::Ring:
            out += "<circle class=\"marker\" cx=\"" + N(m.x) + "\" cy=\"" + N(m.y) + "\" r=\"" + N(m.size) +
                   "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>\n";
            break;
        case MarkerShape::Cross:
            out += "<path class=\"marker\" d=\"M" + N(m.x - m.size) + " " + N(m.y - m.size) + "L" + N(m.x + m.size) +
                   " " + N(m.y + m.size) + "M" + N(m.x - m.size) + " " + N(m.y + m.size) + "L" + N(m.x + m.size) + " " +
                   N(m.y - m.size) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
            break;
        case MarkerShape::Square:
            out += "<rect class=\"marker\" x=\"" + N(m.x - m.size) + "\" y=\"" + N(m.y - m.size) + "\" width=\"" +
                   N(2 * m.size) + "\" height=\"" + N(2 * m.size) + "\" fill=\"" + colour + "\"/>\n";
            break;
        }
    }
    void operator()(const PlotErrorBar& e) const
    {
        std::string d;
        for (const PlotLine& l : ErrorBarLines(e))
            d += "M" + N(l.x1) + " " + N(l.y1) + "L" + N(l.x2) + " " + N(l.y2);
        if (!d.empty())
            out += "<path class=\"errorbar\" d=\"" + d + "\" stroke=\"" + SvgColour(e.colour) + "\"/>\n";
    }
    void operator()(const PlotText& t) const
    {
        const char* anchor = t.anchor == TextAnchor::Left ? "start" : t.anchor == TextAnchor::Centre ? "middle" : "end";
        out += "<text x=\"" + N(t.x) + "\" y=\"" + N(t.y) + "\" font-size=\"" + N(t.size) + "\" fill=\"" +
               SvgColour(t.colour) + "\" text-anchor=\"" + anchor + "\" dominant-baseline=\"central\">" +
               SvgEscaped(t.text) + "</text>\n";
    }
    void operator()(const PlotBox& b) const
    {
        out += "<rect x=\"" + N(b.x) + "\" y=\"" + N(b.y) + "\" width=\"" + N(b.width) + "\" height=\"" + N(b.height) +
               "\" " +
               (b.filled ? "fill=\"" + SvgColour(b.colour) + "\"" : "fill=\"none\" stroke=\"" + SvgColour(b.colour) + "\"") +
               "/>\n";
    }
};

} // namespace

uint32_t PlotRgb(PlotColour colour)
{
    return Palette[int(colour) & 15];
}

std::vector<PlotLine> ErrorBarLines(const PlotErrorBar& bar)
{
    const PlotArea& panel = bar.panel;
    std::vector<PlotLine> lines;
    if (bar.halfWidth > 0 && bar.y >= panel.top && bar.y <= panel.bottom) {
        const double left = std::max(bar.x - bar.halfWidth, panel.left), right = std::min(bar.x + bar.halfWidth, panel.right);
        if (left < right)
            lines.push_back(PlotLine{left, bar.y, right, bar.y, bar.colour});
    }
    if (bar.halfHeight > 0 && bar.x >= panel.left && bar.x <= panel.right) {
        const double top = std::max(bar.y - bar.halfHeight, panel.top), bottom = std::min(bar.y + bar.halfHeight, panel.bottom);
        if (top < bottom)
            lines.push_back(PlotLine{bar.x, top, bar.x, bottom, bar.colour});
    }
    return lines;
}

Plot SeriesPlot(const SeriesAnalysis& analysis, const std::string& source, int language)
{
    return Builder(analysis, language).Build(source);
}

std::string PlotSvg(const Plot& plot)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + N(PlotWidth) + "\" height=\"" + N(PlotHeight) +
           "\" viewBox=\"0 0 " + N(PlotWidth) + " " + N(PlotHeight) +
           "\" font-family=\"DejaVu Sans, Liberation Sans, sans-serif\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"" + SvgColour(plot.background) + "\"/>\n";
    for (const PlotItem& item : plot.items)
        std::visit(SvgWriter{out}, item);
    return out + "</svg>\n";
}

std::vector<std::string> SummaryLines(const SeriesAnalysis& a, int language, int duplicates)
{
    const Texts& t = TextsOf(language);
    std::vector<std::string> lines;
    std::string least = std::string(t.leastDistance) + " ";
    if (a.scaleSource != ScaleSource::None)
        least += PlusMinus(a.minSeparationArcsec, 1, "\"") + " (" + FixedText(a.minSeparationRadii.value, 4) + " R)";
    else
        least += PlusMinus(a.minSeparationRadii, 4, " R");
    least += " " + std::string(t.at) + " " + ClockTimeText(a.timeOfMinimum.value) + " UT ± " +
             SigmaSecondsText(a.timeOfMinimum.sigma);
    lines.push_back(least);
    std::string path = std::string(t.pathAngle) + " " + PlusMinus(a.pathPositionAngle, 2, "°");
    if (a.scaleSource != ScaleSource::None)
        path += ", " + std::string(t.speed) + " " + FixedText(a.speedArcsecPerMinute.value, 3) + "\"/min";
    lines.push_back(path);
    std::string contacts = std::string(t.contacts) + ":";
    for (int c = 0; c < 4; ++c)
        contacts += std::string(c ? ", " : " ") + ContactNames[c] + " " +
                    (a.contacts[c] ? ClockTimeText(a.contacts[c]->time.value) + " ± " + SigmaSecondsText(a.contacts[c]->time.sigma)
                                   : std::string(t.none));
    lines.push_back(contacts);
    const char* kSource = a.radiusRatioSource == RadiusRatioSource::Circles      ? t.kFromCircles
                          : a.radiusRatioSource == RadiusRatioSource::Prediction ? t.kFromPrediction
                                                                                 : t.kAssumed;
    std::string scale = a.scaleSource == ScaleSource::Measured     ? std::string(t.scaleMeasured) + " " + FixedText(a.semidiameterArcsec, 1) + "\""
                        : a.scaleSource == ScaleSource::Prediction ? std::string(t.scalePrediction) + " " + FixedText(a.semidiameterArcsec, 1) + "\""
                                                                   : std::string(t.scaleNone);
    lines.push_back("k = " + FixedText(a.radiusRatio, 5) + " (" + kSource + "); " + scale);
    lines.push_back(std::string(t.rms) + " " +
                    (a.scaleSource != ScaleSource::None ? FixedText(a.residualRmsArcsec, 2) + "\""
                                                        : FixedText(a.residualRmsRadii, 5) + " R") +
                    ", " + std::to_string(a.outliers) + " " + (a.outliers == 1 ? t.outlierOne : t.outlierCount));
    if (duplicates > 0)
        lines.push_back(std::to_string(duplicates) + " " + t.duplicates);
    if (a.comparison) {
        const PredictionComparison& c = *a.comparison;
        const bool geocentric = !c.prediction.place;
        std::string line = std::string(t.observedMinusPredicted) + " (" + c.prediction.date + ", " +
                           (geocentric ? t.geocentric : t.topocentric) + "):";
        for (int i = 0; i < 4; ++i)
            if (c.contactSeconds[i])
                line += std::string(" ") + ContactNames[i] + " " + SignedSecondsText(*c.contactSeconds[i]) + ",";
        line += " " + std::string(t.leastDistance) + " " + SignedText(c.minSeparationArcsec.value, 1) + "\", PA " +
                SignedText(c.pathPositionAngleDegrees.value, 2) + "°";
        lines.push_back(line);
        if (geocentric)
            lines.push_back(std::string(t.parallax1) + " " + t.parallax2);   // one sentence, wrapped where it is shown
    }
    return lines;
}
