// Sample series along a transit's path: times, positions and the path's truth, against published
// predictions; and the analysis of a series' exact positions against that truth.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "series/series.h"
#include "series/seriesfile.h"
#include "series/seriesprediction.h"
#include "tools/seriessamples.h"

namespace {

double Seconds(const char* clock)
{
    return *ParseClockTime(clock);
}

// The exact positions of a series as the analysis reads them: x', y' of both Mercuries, with
// k from their circles.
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
            point.radiusRatio = p.truth.mercuryRadius / p.truth.sunRadius;
            input.points.push_back(point);
        }
        input.sunRadiiArcmin.push_back(p.truth.sunAngularRadiusArcmin);
    }
    return input;
}

} // namespace

class TestSeriesSamples : public QObject {
    Q_OBJECT

private slots:
    // The default series: 2016-05-09 from the Earth's centre, every 20 minutes from contact II to
    // III; its truth as F. Espenak published the transit (Observer's Handbook 2016: contacts
    // 11:12:19, 11:15:31, 18:39:14, 18:42:26 UT, greatest 14:57:26 UT at 318.5", Mercury 12.1"
    // across, the Sun 950.4"), within the Delta T model's 1.5 s and 3 s of published spread.
    void defaultSeries()
    {
        const SeriesSample sample = MakeSeriesSample(DefaultSeriesSettings());
        QCOMPARE(int(sample.photographs.size()), 23);
        QVERIFY(std::abs(sample.photographs.front().time - Seconds("11:15:31")) <= 4);
        QCOMPARE(sample.photographs[1].time - sample.photographs[0].time, 1200.0);
        for (const SeriesPhotograph& p : sample.photographs) {
            QVERIFY(SunsInsidePicture(p.truth));
            QVERIFY(p.truth.mercury2Moved);
            // Mercury moves about 10" in the 150 s between the exposures: 0.0105 solar radii.
            const double moved = std::hypot(p.truth.xPrime2 - p.truth.xPrime, p.truth.yPrime2 - p.truth.yPrime);
            QVERIFY2(std::abs(moved - 150 * 4.0 / 60 / 950.4) < 2e-4, qPrintable(QString::number(moved)));
            // The Sun's declination of the hour (it rises from +17.5 to +17.6 degrees during the
            // transit) and its size.
            QVERIFY(p.sample.declinationDegrees > 17.5 && p.sample.declinationDegrees < 17.65);
            QVERIFY(std::abs(p.sample.sunAngularRadiusArcmin * 60 - 950.4) < 0.15);
        }
        // The pointing differs from photograph to photograph.
        QVERIFY(sample.photographs[0].truth.sunCentres[0].x != sample.photographs[1].truth.sunCentres[0].x);
        const SeriesTruth& t = sample.truth;
        QVERIFY(std::abs(t.minSeparationArcsec - 318.5) < 0.1);
        QVERIFY(std::abs(t.timeOfMinimum - Seconds("14:57:26")) <= 4);
        QVERIFY(std::abs(t.pathPositionAngleDegrees - 243.8) < 0.1);
        QVERIFY(std::abs(t.radiusRatio - 6.05 / 950.4) < 1e-4);
        const char* const published[4] = {"11:12:19", "11:15:31", "18:39:14", "18:42:26"};
        for (int c = 0; c < 4; ++c)
            QVERIFY2(std::abs(*t.contacts[c] - Seconds(published[c])) < 5,
                     qPrintable(QString::number(*t.contacts[c] - Seconds(published[c]))));
    }

    // The analysis of a series' exact positions against its truth: with the transit's prediction
    // (its path's bends) to small fractions of a second; as a straight path, to the seconds the
    // path's bends take (more from a place, where the Earth's turning bends it more).
    void analysisOfTheTruthGivesTheTruth_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("site");         // empty: from the Earth's centre
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("predicted");       // analysed with the transit's prediction
        QTest::addColumn<double>("contactSeconds");   // tolerance of the contacts
        QTest::newRow("2016") << "2016-05-09" << "" << false << true << 0.2;
        QTest::newRow("2016 mirrored") << "2016-05-09" << "" << true << true << 0.2;
        QTest::newRow("2019") << "2019-11-11" << "" << false << true << 0.2;
        QTest::newRow("2016 from Hannover") << "2016-05-09" << "52.37,9.73,50" << false << true << 0.2;
        QTest::newRow("2016, straight path") << "2016-05-09" << "" << false << false << 8.0;
        QTest::newRow("2016 from Hannover, straight path") << "2016-05-09" << "52.37,9.73,50" << false << false << 30.0;
    }

    void analysisOfTheTruthGivesTheTruth()
    {
        QFETCH(QString, date);
        QFETCH(QString, site);
        QFETCH(bool, mirrored);
        QFETCH(bool, predicted);
        QFETCH(double, contactSeconds);
        std::optional<predict::Site> place;
        std::optional<ObserverPlace> observer;
        if (!site.isEmpty()) {
            const QStringList p = site.split(',');
            place = predict::Site{p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
            observer = ObserverPlace{p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
        }
        const predict::CalendarDate day = *ParseDate(date.toStdString());
        SeriesSampleSettings settings = SeriesSettingsFor(day, place);
        settings.count = 12;
        settings.mirrored = mirrored;
        const SeriesSample sample = MakeSeriesSample(settings);
        const SeriesInput input = Positions(sample);
        const SeriesPrediction prediction = PredictionForSeries(input, day, observer);
        const SeriesAnalysis a = AnalyseSeries(input, {predicted ? &prediction : nullptr, mirrored});
        const SeriesTruth& t = sample.truth;
        if (predicted) {
            QVERIFY(std::abs(a.minSeparationArcsec.value - t.minSeparationArcsec) < 0.002);
            QVERIFY(std::abs(a.timeOfMinimum.value - t.timeOfMinimum) < 0.05);
            QVERIFY(std::abs(a.pathPositionAngle.value - t.pathPositionAngleDegrees) < 1e-4);
        }
        double worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(a.contacts[c]->time.value - *t.contacts[c]));
        QVERIFY2(worst < contactSeconds, qPrintable(QString::number(worst)));
        // Mirrored pictures have north at -y'.
        const auto position = SeriesPositionAt(settings, t.timeOfMinimum);
        const Eigen::Vector2d sky = prediction.path.At(t.timeOfMinimum);
        QVERIFY(std::abs(position[1] - (mirrored ? -sky.y() : sky.y())) < 1e-6);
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
        QVERIFY(text.contains("min_separation_arcsec = 318.5"));
        QVERIFY(text.contains("time_of_minimum = 14:57:2"));
        QVERIFY(text.contains("contact_II = "));
        // The results file of the truth's circles: every position, with the pictures' paths.
        const SeriesFile results = ReadSeriesFile(folder.filePath("series/series.truth-results.txt").toStdString());
        QCOMPARE(results.photographs, 3);
        QCOMPARE(int(results.input.points.size()), 6);
        QCOMPARE(QString::fromStdString(results.input.points[2].picture), folder.filePath("series/series02.jpg"));
        QVERIFY(std::abs(results.input.points[2].x - sample.photographs[1].truth.xPrime) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestSeriesSamples)
#include "test_seriessamples.moc"
