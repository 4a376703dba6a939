// Sample series along a transit's path: times, positions and the path's truth.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "series/series.h"
#include "tools/seriessamples.h"

namespace {

// The exact positions of a series as the analysis reads them: x', y' of both Mercuries.
SeriesInput Positions(const SeriesSample& sample)
{
    SeriesInput input;
    for (const SeriesPhotograph& p : sample.photographs) {
        const double x[2] = {p.truth.xPrime, p.truth.xPrime2}, y[2] = {p.truth.yPrime, p.truth.yPrime2};
        for (int k = 0; k < 2; ++k) {
            SeriesPoint point;
            point.timeOfDay = int(std::lround(p.time)) + k * p.sample.timeDifferenceSeconds;
            point.x = x[k];
            point.y = y[k];
            input.points.push_back(point);
        }
        input.sunRadiiArcmin.push_back(p.truth.sunAngularRadiusArcmin);
        input.radiusRatios.push_back(p.truth.mercuryRadius / p.truth.sunRadius);
    }
    return input;
}

} // namespace

class TestSeriesSamples : public QObject {
    Q_OBJECT

private slots:
    void defaultSeries()
    {
        // Every 20 minutes from 11:15:31 (contact II) to 18:39:14 (contact III): 23 photographs.
        const SeriesSample sample = MakeSeriesSample(DefaultSeriesSettings());
        QCOMPARE(int(sample.photographs.size()), 23);
        QCOMPARE(QString::fromStdString(sample.photographs.front().sample.time), QString("11:15:31"));
        QCOMPARE(QString::fromStdString(sample.photographs.back().sample.time), QString("18:35:31"));
        QCOMPARE(sample.photographs[1].time - sample.photographs[0].time, 1200.0);
        for (const SeriesPhotograph& p : sample.photographs) {
            QVERIFY(SunsInsidePicture(p.truth));
            QVERIFY(p.truth.mercury2Moved);
            // Mercury moves about 10" in the 150 s between the exposures: 0.0105 solar radii.
            const double moved = std::hypot(p.truth.xPrime2 - p.truth.xPrime, p.truth.yPrime2 - p.truth.yPrime);
            QVERIFY2(std::abs(moved - 150 * 4.0 / 60 / 950.4) < 2e-4, qPrintable(QString::number(moved)));
        }
        // The pointing differs from photograph to photograph.
        QVERIFY(sample.photographs[0].truth.sunCentres[0].x != sample.photographs[1].truth.sunCentres[0].x);
        const SeriesTruth& t = sample.truth;
        QVERIFY(std::abs(t.minSeparationArcsec - 318.5) < 0.01);
        QCOMPARE(QString::fromStdString(ClockText(t.timeOfMinimum)), QString("14:57:26"));
        QVERIFY(std::abs(t.pathPositionAngleDegrees - 243.8) < 0.1);
        QVERIFY(std::abs(t.radiusRatio - MercuryAngularRadiusArcsec / 950.4) < 1e-6);
        // The samples' Mercury is 12.07" across, the prediction's 12.1": contacts within seconds.
        const TransitPrediction& p = *FindPrediction(2016);
        for (int c = 0; c < 4; ++c)
            QVERIFY2(std::abs(*t.contacts[c] - p.contacts[c]) < 8, qPrintable(QString::number(*t.contacts[c] - p.contacts[c])));
    }

    void analysisOfTheTruthGivesTheTruth_data()
    {
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<int>("year");
        QTest::newRow("2016") << false << 2016;
        QTest::newRow("2016 mirrored") << true << 2016;
        QTest::newRow("2019") << false << 2019;
    }

    void analysisOfTheTruthGivesTheTruth()
    {
        QFETCH(bool, mirrored);
        QFETCH(int, year);
        SeriesSampleSettings settings = DefaultSeriesSettings();
        const TransitPrediction& p = *FindPrediction(year);
        settings.path = DerivePath(p);
        settings.firstTime = p.contacts[1];
        settings.lastTime = p.contacts[2];
        settings.count = 12;
        settings.mirrored = mirrored;
        const SeriesSample sample = MakeSeriesSample(settings);
        // The photographs' own positions (rounded nowhere) give back the path's truth.
        const SeriesAnalysis a = AnalyseSeries(Positions(sample), {nullptr, mirrored});
        QVERIFY(std::abs(a.minSeparationArcsec.value - sample.truth.minSeparationArcsec) < 1e-3);
        QVERIFY(std::abs(a.timeOfMinimum.value - sample.truth.timeOfMinimum) < 0.01);
        QVERIFY(std::abs(a.pathPositionAngle.value - sample.truth.pathPositionAngleDegrees) < 1e-4);
        for (int c = 0; c < 4; ++c)
            QVERIFY(std::abs(a.contacts[c]->time.value - *sample.truth.contacts[c]) < 0.01);
        // Mirrored pictures have north at -y'.
        const auto position = SeriesPositionAt(settings, p.greatestTransit);
        const Eigen::Vector2d sky = settings.path.At(p.greatestTransit) / settings.path.semidiameterArcsec;
        QCOMPARE(position[1], mirrored ? -sky.y() : sky.y());
    }

    void writtenSeries()
    {
        QTemporaryDir folder;
        SeriesSampleSettings settings = DefaultSeriesSettings();
        settings.count = 3;
        settings.picture.width = 700;
        settings.picture.height = 400;
        settings.picture.sunRadius = 100;
        settings.pointingJitterPixels = 10;
        const SeriesSample sample = MakeSeriesSample(settings);
        const std::vector<std::string> paths = WriteSeriesSample(sample, folder.filePath("series").toStdString());
        QCOMPARE(int(paths.size()), 3);
        for (const std::string& path : paths) {
            QVERIFY(QFile::exists(QString::fromStdString(path)));
            QVERIFY(QFile::exists(QString::fromStdString(path + ".truth.txt")));
        }
        QVERIFY(QString::fromStdString(paths[1]).endsWith("series/series02.jpg"));
        QFile truth(folder.filePath("series/series.truth.txt"));
        QVERIFY(truth.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(truth.readAll());
        QVERIFY(text.contains("min_separation_arcsec = 318.500\n"));
        QVERIFY(text.contains("time_of_minimum = 14:57:26\n"));
        QVERIFY(text.contains("contact_II = "));
    }
};

QTEST_GUILESS_MAIN(TestSeriesSamples)
#include "test_seriessamples.moc"
