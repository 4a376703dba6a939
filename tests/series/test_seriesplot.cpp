// The plot's description: what it shows of an analysis, where, and in which colours.
#include <QtTest>

#include <random>

#include "series/seriesplot.h"

namespace {

// A path westward across the disc, 0.4 solar radii north of the centre, k = 0.01; noise and
// one position far off when asked.
SeriesAnalysis Analysed(double north = 0.4, bool outlier = false, const TransitPrediction* prediction = nullptr)
{
    SeriesInput input;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.001);
    for (int i = 0; i < 12; ++i) {
        SeriesPoint p;
        p.timeOfDay = 36000 + 1200 * i;
        p.x = -0.8 + 1.2e-4 * 1200 * i + noise(random);
        p.y = north + noise(random) + (outlier && i == 5 ? 0.1 : 0);
        p.line = i + 3;
        input.points.push_back(p);
        input.radiusRatios.push_back(0.01);
        input.sunRadiiArcmin.push_back(15.84);
    }
    return AnalyseSeries(input, {prediction, false});
}

template <typename Item>
std::vector<Item> ItemsOf(const Plot& plot)
{
    std::vector<Item> found;
    for (const PlotItem& item : plot.items)
        if (const Item* i = std::get_if<Item>(&item))
            found.push_back(*i);
    return found;
}

QStringList Texts(const Plot& plot)
{
    QStringList texts;
    for (const PlotText& t : ItemsOf<PlotText>(plot))
        texts << QString::fromStdString(t.text);
    return texts;
}

// Markers standing on the disc at the analysed positions (plot units, the Sun's centre and
// radius found from the largest filled circle).
int MarkersAtPositions(const Plot& plot, const SeriesAnalysis& a, MarkerShape shape, PlotColour colour)
{
    PlotCircle disc{0, 0, 0, PlotColour::Black};
    for (const PlotCircle& c : ItemsOf<PlotCircle>(plot))
        if (c.filled && c.radius > disc.radius)
            disc = c;
    int count = 0;
    for (const AnalysedPoint& p : a.points)
        for (const PlotMarker& m : ItemsOf<PlotMarker>(plot))
            if (m.shape == shape && m.colour == colour && std::abs(m.x - (disc.x + p.west * disc.radius)) < 1e-6 &&
                std::abs(m.y - (disc.y - p.north * disc.radius)) < 1e-6)
                ++count;
    return count;
}

} // namespace

class TestSeriesPlot : public QObject {
    Q_OBJECT

private slots:
    void positionsPathAndContacts()
    {
        const SeriesAnalysis a = Analysed();
        const Plot plot = SeriesPlot(a, "mercury.txt", 2);
        QCOMPARE(plot.background, PlotColour::Black);
        QCOMPARE(MarkersAtPositions(plot, a, MarkerShape::Dot, PlotColour::White), 12);
        // Error bars: one per position on the disc, two per position among the residuals, one
        // in the legend.
        QCOMPARE(int(ItemsOf<PlotErrorBar>(plot).size()), 12 * 3 + 1);
        const QStringList texts = Texts(plot);
        for (const char* direction : {"N", "S", "E", "W"})
            QVERIFY2(texts.contains(direction), qPrintable(direction));
        QVERIFY(texts.contains("Mercury's path: mercury.txt"));
        for (int c = 0; c < 4; ++c) {
            const QString label = QStringList{"I", "II", "III", "IV"}[c] + " " +
                                  QString::fromStdString(ClockText(a.contacts[c]->time.value));
            QVERIFY2(texts.contains(label), qPrintable(label));
        }
        // Hours along the path from 10:00 to 14:00 at least.
        for (const char* hour : {"10:00", "11:00", "12:00", "13:00", "14:00"})
            QVERIFY2(texts.count(hour) >= 1, qPrintable(hour));
        QVERIFY(texts.contains("along the path"));
        QVERIFY(!texts.contains("prediction 2016-05-09"));
    }

    void everythingOnTheCanvas()
    {
        const Plot plot = SeriesPlot(Analysed(0.4, true, FindPrediction(2016)), "mercury.txt", 2);
        for (const PlotText& t : ItemsOf<PlotText>(plot))
            QVERIFY2(t.x >= 0 && t.x <= PlotWidth && t.y >= 0 && t.y <= PlotHeight, t.text.c_str());
        for (const PlotMarker& m : ItemsOf<PlotMarker>(plot))
            QVERIFY(m.x >= 0 && m.x <= PlotWidth && m.y >= 0 && m.y <= PlotHeight);
        for (const PlotItem& item : plot.items)
            std::visit([](const auto& i) { QVERIFY(int(i.colour) >= 0 && int(i.colour) < 16); }, item);
    }

    void outlierMarked()
    {
        const SeriesAnalysis a = Analysed(0.4, true);
        QCOMPARE(a.outliers, 1);
        const Plot plot = SeriesPlot(a, "mercury.txt", 2);
        QCOMPARE(MarkersAtPositions(plot, a, MarkerShape::Cross, PlotColour::LightRed), 1);
        QCOMPARE(MarkersAtPositions(plot, a, MarkerShape::Dot, PlotColour::White), 11);
    }

    void grazingPathHasNoInnerContacts()
    {
        const SeriesAnalysis a = Analysed(0.995);
        QVERIFY(!a.contacts[1] && !a.contacts[2] && a.contacts[0] && a.contacts[3]);
        const QStringList texts = Texts(SeriesPlot(a, "m.txt", 2));
        QCOMPARE(texts.filter(QRegularExpression("^(I|II|III|IV) \\d\\d:")).size(), 2);
        QVERIFY(texts.filter(QRegularExpression("^II ")).isEmpty());
    }

    void predictionDrawn()
    {
        const Plot plot = SeriesPlot(Analysed(0.4, false, FindPrediction(2016)), "m.txt", 2);
        int dashed = 0;
        for (const PlotLine& l : ItemsOf<PlotLine>(plot))
            dashed += l.dashed;
        QCOMPARE(dashed, 2);   // the path and its legend
        QVERIFY(Texts(plot).contains("prediction 2016-05-09"));
    }

    void german()
    {
        const QStringList texts = Texts(SeriesPlot(Analysed(), "mercury.txt", 1));
        QVERIFY(texts.contains("Merkurs Bahn: mercury.txt"));
        QVERIFY(texts.contains("O") && !texts.contains("E"));
        QVERIFY(texts.contains("längs der Bahn"));
        QVERIFY(texts.filter("Kleinster Abstand").size() == 1);
    }

    void summaryLines()
    {
        const std::vector<std::string> lines = SummaryLines(Analysed(0.4, false, FindPrediction(2016)), 2);
        QVERIFY(lines.size() >= 7);
        // Value and 1-sigma with the same decimals, enough to give the sigma two digits.
        const QRegularExpression least("^Least distance 3\\d\\d\\.(\\d+)\" ± 0\\.(\\d+)\" \\(0\\.\\d{4} R\\) at \\d\\d:\\d\\d:\\d\\d UT ± \\d+(\\.\\d)? s$");
        const QRegularExpressionMatch match = least.match(QString::fromStdString(lines[0]));
        QVERIFY2(match.hasMatch(), lines[0].c_str());
        QCOMPARE(match.captured(1).size(), match.captured(2).size());
        QVERIFY2(match.captured(2).toInt() >= 10, lines[0].c_str());
        QVERIFY(QString::fromStdString(lines[2]).startsWith("Contacts: I "));
        QVERIFY(QString::fromStdString(lines.back()).contains("two minutes"));
    }

    void svg()
    {
        const std::string svg = PlotSvg(SeriesPlot(Analysed(), "a <b> & \"c\".txt", 2));
        const QString text = QString::fromStdString(svg);
        QVERIFY(text.contains("viewBox=\"0 0 1000.00 1400.00\""));
        QVERIFY(text.contains("Mercury&apos;s path: a &lt;b&gt; &amp; &quot;c&quot;.txt"));
        QCOMPARE(text.count("<text"), text.count("</text>"));
        QVERIFY(text.contains("fill=\"#a07800\""));   // the disc, in the program's brown
    }
};

QTEST_GUILESS_MAIN(TestSeriesPlot)
#include "test_seriesplot.moc"
