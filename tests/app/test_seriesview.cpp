// The series on the program's screen: drawn on the real surface in a real window.
#include <QDir>
#include <QTime>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "series/seriesplot.h"
#include "app/seriesview.h"
#include "harness/SeriesFiles.h"
#include "harness/TestFiles.h"
#include "harness/Window.h"
#include "library/drawing.h"

namespace {

// How many pixels of the surface have the colour, inside a rectangle.
int Count(const QImage& image, PlotColour colour, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    const QRgb wanted = ColourTable[PlotColourIndex(colour)] | 0xff000000;
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += (image.pixel(x, y) | 0xff000000) == wanted;
    return count;
}

} // namespace

class TestSeriesView : public QObject {
    Q_OBJECT
    WindowRun* window = nullptr;
    QTemporaryDir folder;

    QString Write(const QString& name, const std::string& bytes)
    {
        const QString path = folder.filePath(name);
        WriteFileBytes(path, QByteArray::fromStdString(bytes));
        return path;
    }

private slots:
    void init()
    {
        window = new WindowRun;
        InitColours();
    }
    void cleanup() { delete window; }

    void paletteIsTheProgramsOwn()
    {
        for (int c = 0; c < 16; ++c)
            QCOMPARE(PlotRgb(PlotColour(c)), uint32_t(ColourTable[c] & 0xffffff));
    }

    void series_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("German") << 1;
    }

    void series()
    {
        QFETCH(int, language);
        TestSeries s;
        s.photographs = 10;
        const QString path = Write("mercury.txt", ResultsFileText(s));
        ShowSeriesView(path.toStdString(), language);
        Settle();
        const QImage shown = SurfaceImage().copy();
        const QRect screen(0, 0, MaxX() + 1, MaxY() + 1);
        // Black around, the disc brown with its yellow limb, the path green, the positions
        // white, the summary in light grey beside the plot.
        QCOMPARE(shown.pixel(screen.bottomRight()) & 0xffffff, 0u);
        QCOMPARE(shown.pixel(0, 0) & 0xffffff, 0u);
        const int scaledHeight = screen.height();
        const int plotWidth = int(PlotWidth * scaledHeight / PlotHeight);
        QVERIFY(Count(shown, PlotColour::Brown) > 50000);
        QVERIFY(Count(shown, PlotColour::Yellow) > 500);
        QVERIFY(Count(shown, PlotColour::LightGreen) > 300);
        QVERIFY(Count(shown, PlotColour::White) > 50);
        QVERIFY(Count(shown, PlotColour::LightGray, QRect(plotWidth + 10, 0, screen.width() - plotWidth - 10, 400)) > 200);
        // Nothing of the plot reaches beyond its share of the screen.
        QCOMPARE(Count(shown, PlotColour::Brown, QRect(plotWidth + 2, 0, screen.width() - plotWidth - 2, screen.height())), 0);
    }

    void languagesDiffer()
    {
        const QString path = Write("mercury.txt", ResultsFileText(TestSeries()));
        ShowSeriesView(path.toStdString(), 1);
        const QImage german = SurfaceImage().copy();
        ShowSeriesView(path.toStdString(), 2);
        const QImage english = SurfaceImage().copy();
        QVERIFY(german != english);
    }

    // A series along the path of 2016-05-09 (its times, its Sun, its positions) is compared with
    // that transit's prediction, whose path is drawn dashed in cyan; the same path on a morning,
    // or with a November Sun, belongs to no transit of 1700 to 2200.
    void predictionWhereTheSeriesBelongsToOne_data()
    {
        QTest::addColumn<int>("shiftSeconds");
        QTest::addColumn<double>("rhoSArcmin");
        QTest::addColumn<bool>("compared");
        QTest::newRow("afternoon of 2016-05-09") << 0 << 15.84 << true;
        QTest::newRow("the same path on a morning") << -5 * 3600 << 15.84 << false;
        QTest::newRow("with a November Sun") << 0 << 16.155 << false;
    }

    void predictionWhereTheSeriesBelongsToOne()
    {
        QFETCH(int, shiftSeconds);
        QFETCH(double, rhoSArcmin);
        QFETCH(bool, compared);
        // The geocentric path of 2016-05-09: 318.5" from the centre at 14:57:26 towards position
        // angle 153.8, moving towards position angle 243.8 at 4.007" a minute (Espenak).
        TestSeries s;
        const double pa = 153.8 * M_PI / 180, motion = 243.8 * M_PI / 180;
        const double d = 318.5 / 950.4, speed = 4.007 / 60 / 950.4;
        s.path = {-std::sin(pa) * d, std::cos(pa) * d, -std::sin(motion) * speed, std::cos(motion) * speed,
                  14 * 3600 + 57 * 60 + 26 + shiftSeconds};
        s.first = 12 * 3600 + shiftSeconds;
        s.step = 1800;
        s.rhoSArcmin = rhoSArcmin;
        const QString path = Write("mercury.txt", ResultsFileText(s));
        ShowSeriesView(path.toStdString(), 2);
        const int predictedPath = Count(SurfaceImage(), PlotColour::Cyan);
        QCOMPARE(predictedPath > 200, compared);
        QCOMPARE(predictedPath == 0, !compared);
    }

    void messages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        TestSeries few;
        few.photographs = 1;
        QTest::newRow("too few positions") << "few.txt" << QByteArray::fromStdString(ResultsFileText(few));
        QTest::newRow("not a series file") << "letter.txt" << QByteArray("Dear Ann,\n");
        QTest::newRow("cannot be read") << "" << QByteArray();
    }

    void messages()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = name.isEmpty() ? folder.filePath("missing.csv") : Write(name, content.toStdString());
        ShowSeriesView(path.toStdString(), 2);
        Settle();
        const QImage shown = SurfaceImage().copy();
        // No plot; a red headline and the reason in white on black.
        QCOMPARE(Count(shown, PlotColour::Brown), 0);
        QVERIFY(Count(shown, PlotColour::LightRed) > 100);
        QVERIFY(Count(shown, PlotColour::White) > 100);
        QVERIFY(Count(shown, PlotColour::Black) > shown.width() * shown.height() * 9 / 10);
        // The reason differs from file to file: compare with the screen of another.
        ShowSeriesView(folder.filePath("another-missing.csv").toStdString(), 2);
        if (!name.isEmpty())
            QVERIFY(SurfaceImage() != shown);
    }
};

QTEST_MAIN(TestSeriesView)
#include "test_seriesview.moc"
