// The plot's description: what it shows of an analysis, where, and in which colours.
#include <QtTest>

#include <random>

#include "series/seriesplot.h"

namespace {

// A prediction of a path westward across the disc, 0.4 solar radii north of the centre, at
// 1.2e-4 solar radii a second: x' = -0.8 at 10:00.
SeriesPrediction WestwardPrediction()
{
    SeriesPrediction p;
    p.date = "2016-05-09";
    p.semidiameterArcsec = 950.4;
    p.mercuryRadiusArcsec = 6.05;
    p.path.centreTime = 45000;
    p.path.halfSpan = 20000;
    p.path.coefficients = {{-0.8 + 1.2e-4 * 9000, 0.4}, {1.2e-4 * 20000, 0}};
    const double greatest = 36000 + 0.8 / 1.2e-4;
    p.greatestTransit = greatest;
    p.leastSeparationArcsec = 0.4 * 950.4;
    for (int c = 0; c < 4; ++c) {
        const double r = c == 0 || c == 3 ? 1 + p.RadiusRatio() : 1 - p.RadiusRatio();
        const double half = std::sqrt(r * r - 0.16) / 1.2e-4;
        p.contacts[c] = greatest + (c < 2 ? -half : half);
        p.contactPositionAngles[c] = c < 2 ? 90 - 23.6 : 270 + 23.6;
    }
    return p;
}

// Positions along that path, k = 0.01; noise, stated sigmas and one position far off when asked.
SeriesInput Positions(double north = 0.4, bool outlier = false, double sigmaX = NotANumber, double sigmaY = NotANumber)
{
    SeriesInput input;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.001);
    for (int i = 0; i < 12; ++i) {
        SeriesPoint p;
        p.timeOfDay = 36000 + 1200 * i;
        p.x = -0.8 + 1.2e-4 * 1200 * i + noise(random);
        p.y = north + noise(random) + (outlier && i == 5 ? 0.1 : 0);
        p.sigmaX = sigmaX;
        p.sigmaY = sigmaY;
        p.line = i + 3;
        p.radiusRatio = 0.01;
        input.points.push_back(p);
        input.sunRadiiArcmin.push_back(15.84);
    }
    return input;
}

SeriesAnalysis Analysed(double north = 0.4, bool outlier = false, bool predicted = false)
{
    static const SeriesPrediction prediction = WestwardPrediction();
    return AnalyseSeries(Positions(north, outlier), {predicted ? &prediction : nullptr, false});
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
                                  QString::fromStdString(ClockTimeText(a.contacts[c]->time.value));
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
        const Plot plot = SeriesPlot(Analysed(0.4, true, true), "mercury.txt", 2);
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
        const SeriesAnalysis a = Analysed(0.4, false, true);
        const Plot plot = SeriesPlot(a, "m.txt", 2);
        // The predicted path dashed, 0.4 solar radii north of the centre (390 plot units to a
        // solar radius, the centre at 500, 610), from before contact I to after IV; and its
        // legend.
        std::vector<PlotLine> dashed;
        for (const PlotLine& l : ItemsOf<PlotLine>(plot))
            if (l.dashed)
                dashed.push_back(l);
        QVERIFY(dashed.size() >= 2);
        double westmost = 1000, eastmost = 0;
        for (size_t i = 0; i + 1 < dashed.size(); ++i) {
            QVERIFY(std::abs(dashed[i].y1 - (610 - 0.4 * 390)) < 1e-6 && std::abs(dashed[i].y2 - dashed[i].y1) < 1e-6);
            eastmost = std::min({eastmost, dashed[i].x1, dashed[i].x2});
            westmost = std::max({westmost, dashed[i].x1, dashed[i].x2});
        }
        QVERIFY(eastmost < 500 - 390 * 0.92 && westmost > 500 + 390 * 0.92);
        QVERIFY(Texts(plot).contains("prediction 2016-05-09, geocentric"));
    }

    // Error bars on the disc are as wide as the west sigma and as high as the north sigma; among
    // the residuals of a westward path, the bar along the path is the west one, across it the
    // north one.
    void errorBarsWestAndNorth()
    {
        const SeriesAnalysis a = AnalyseSeries(Positions(0.4, false, 0.004, 0.001));
        const Plot plot = SeriesPlot(a, "m.txt", 2);
        std::vector<PlotErrorBar> disc, along, across;
        for (const PlotErrorBar& b : ItemsOf<PlotErrorBar>(plot)) {
            if (b.panel.bottom < PlotHeight && b.panel.top > 0) {
                (b.colour == PlotColour::LightCyan ? along : across).push_back(b);
            } else if (b.x > 60) {   // not the legend's
                disc.push_back(b);
            }
        }
        QCOMPARE(int(disc.size()), 12);
        QCOMPARE(int(along.size()), 12);
        QCOMPARE(int(across.size()), 12);
        for (const PlotErrorBar& b : disc)
            QVERIFY2(std::abs(b.halfWidth / b.halfHeight - 4) < 1e-9, qPrintable(QString::number(b.halfWidth / b.halfHeight)));
        for (int i = 0; i < 12; ++i)
            QVERIFY2(std::abs(along[i].halfHeight / across[i].halfHeight - 4) < 1e-6,
                     qPrintable(QString::number(along[i].halfHeight / across[i].halfHeight)));
    }

    // The outlier's bars stop at the edges of their panels, and its red cross lies over the
    // contacts' rings.
    void outlierBarsInTheirPanelAndCrossOnTop()
    {
        const SeriesAnalysis a = Analysed(0.4, true);
        const Plot plot = SeriesPlot(a, "m.txt", 2);
        PlotBox residualPanel{0, 0, 0, 0, PlotColour::Black};
        for (const PlotBox& b : ItemsOf<PlotBox>(plot))
            if (!b.filled)
                residualPanel = b;
        int reachingOut = 0;
        for (const PlotErrorBar& b : ItemsOf<PlotErrorBar>(plot)) {
            const bool inResiduals = b.panel.top > 0;
            if (inResiduals) {
                QCOMPARE(b.panel.top, residualPanel.y);
                QCOMPARE(b.panel.bottom, residualPanel.y + residualPanel.height);
                reachingOut += b.y + b.halfHeight > b.panel.bottom || b.y - b.halfHeight < b.panel.top;
            }
            for (const PlotLine& l : ErrorBarLines(b))
                for (const auto& [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}})
                    QVERIFY(x >= b.panel.left && x <= b.panel.right && y >= b.panel.top && y <= b.panel.bottom);
        }
        QVERIFY(reachingOut >= 1);   // the outlier's, which would run out of the panel
        int lastRing = -1, firstCross = int(plot.items.size());
        for (int i = 0; i < int(plot.items.size()); ++i)
            if (const auto* m = std::get_if<PlotMarker>(&plot.items[i])) {
                if (m->shape == MarkerShape::Ring)
                    lastRing = i;
                if (m->shape == MarkerShape::Cross && m->colour == PlotColour::LightRed && m->y < PlotHeight - 400 && m->x > 60)
                    firstCross = std::min(firstCross, i);
            }
        QVERIFY(lastRing >= 0 && firstCross < int(plot.items.size()));
        QVERIFY(firstCross > lastRing);
    }

    void outlierCount_data()
    {
        QTest::addColumn<bool>("outlier");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("one, English") << true << 2 << ", 1 outlier";
        QTest::newRow("none, English") << false << 2 << ", 0 outliers";
        QTest::newRow("one, German") << true << 1 << ", 1 Ausreißer";
    }

    void outlierCount()
    {
        QFETCH(bool, outlier);
        QFETCH(int, language);
        QFETCH(QString, text);
        const std::vector<std::string> lines = SummaryLines(Analysed(0.4, outlier), language);
        QVERIFY2(QString::fromStdString(lines[4]).endsWith(text), lines[4].c_str());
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
        const std::vector<std::string> lines = SummaryLines(Analysed(0.4, false, true), 2);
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
