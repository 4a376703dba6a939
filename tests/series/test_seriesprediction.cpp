// The prediction a series is compared with: published contacts, the series' own day, the
// transits of 1700 to 2200 and which of them a series belongs to.
#include <QtTest>

#include <cmath>

#include "series/seriesprediction.h"
#include "tools/seriessamples.h"

Q_DECLARE_METATYPE(SeriesErrorKind)

namespace {

double Seconds(const QString& clock)
{
    if (clock.isEmpty())
        return NotANumber;
    const QStringList parts = clock.split(':');
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toDouble();
}

predict::CalendarDate DateOf(const QString& text)
{
    return *ParseDate(text.toStdString());
}

// Positions every 30 minutes from one clock time to another (seconds of the day), on the
// transit's path as the ephemeris gives it for the place; rhoS where asked.
SeriesInput SeriesOn(const QString& date, const std::optional<predict::Site>& site, double from, double to,
                     double sunRadiusArcmin = 0, bool mirrored = false)
{
    SeriesSampleSettings settings = SeriesSettingsFor(DateOf(date), site);
    settings.firstTime = from;
    settings.lastTime = to;
    settings.intervalSeconds = 1800;
    settings.mirrored = mirrored;
    const SeriesSample sample = MakeSeriesSample(settings);
    SeriesInput input;
    for (const SeriesPhotograph& p : sample.photographs) {
        SeriesPoint point;
        point.timeOfDay = int(std::lround(p.time)) % 86400;
        point.x = p.truth.xPrime;
        point.y = p.truth.yPrime;
        input.points.push_back(point);
        if (sunRadiusArcmin > 0)
            input.sunRadiiArcmin.push_back(sunRadiusArcmin);
    }
    return input;
}

SeriesErrorKind ErrorKindOf(const SeriesInput& input, const QString& date)
{
    try {
        PredictionForSeries(input, DateOf(date));
    } catch (const SeriesError& e) {
        return e.kind;
    }
    return SeriesErrorKind::CannotRead;   // stands for "no error"
}

} // namespace

class TestSeriesPrediction : public QObject {
    Q_OBJECT

private slots:
    // The prediction a series is compared with against published ones (UT). The published
    // geocentric predictions differ among themselves by about 3 s (Delta T, the ephemeris); the
    // Delta T model used here differs from the observed values of 2016 and 2019 by 1.5 and 2 s.
    void publishedContacts_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("site");     // empty: geocentric
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<double>("leastArcsec");   // 0: not published
        QTest::addColumn<double>("tolerance");     // seconds
        // F. Espenak, Observer's Handbook 2016 and 2019 (RASC).
        QTest::newRow("2016-05-09, geocentric (Espenak)")
            << "2016-05-09" << "" << QStringList{"11:12:19", "11:15:31", "18:39:14", "18:42:26"} << 318.5 << 4.0;
        QTest::newRow("2016-05-09, geocentric (IOTA, Occult 4)")
            << "2016-05-09" << "" << QStringList{"11:12:16", "", "", "18:42:23"} << 318.5 << 3.0;
        QTest::newRow("2019-11-11, geocentric (Espenak)")
            << "2019-11-11" << "" << QStringList{"12:35:27", "12:37:08", "18:02:33", "18:04:14"} << 75.9 << 3.0;
        // DLR's prediction for Cologne.
        QTest::newRow("2019-11-11, Cologne (DLR)") << "2019-11-11" << "50.94,6.96,50" << QStringList{"12:35:33", "12:37:14", "", ""}
                                                   << 0.0 << 4.0;
        // NASA's catalogue, to the minute.
        QTest::newRow("2032-11-13, geocentric (NASA)") << "2032-11-13" << "" << QStringList{"06:41:00", "", "", "11:07:00"}
                                                       << 572.0 << 60.0;
    }

    void publishedContacts()
    {
        QFETCH(QString, date);
        QFETCH(QString, site);
        QFETCH(QStringList, contacts);
        QFETCH(double, leastArcsec);
        QFETCH(double, tolerance);
        std::optional<ObserverPlace> place;
        if (!site.isEmpty()) {
            const QStringList p = site.split(',');
            place = ObserverPlace{p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
        }
        // A series under way at the published greatest transit's hour.
        SeriesInput input;
        for (double t : {Seconds(contacts[0]) + 1800, Seconds(contacts[0]) + 3600, Seconds(contacts[0]) + 5400}) {
            SeriesPoint point;
            point.timeOfDay = int(t);
            input.points.push_back(point);
        }
        const SeriesPrediction p = PredictionForSeries(input, DateOf(date), place);
        QCOMPARE(QString::fromStdString(p.date), date);
        QCOMPARE(p.place.has_value(), place.has_value());
        for (int c = 0; c < 4; ++c)
            if (!contacts[c].isEmpty())
                QVERIFY2(std::abs(*p.contacts[c] - Seconds(contacts[c])) <= tolerance,
                         qPrintable(QString("contact %1: %2 s").arg(c + 1).arg(*p.contacts[c] - Seconds(contacts[c]))));
        if (leastArcsec > 0)
            QVERIFY2(std::abs(p.leastSeparationArcsec - leastArcsec) < (leastArcsec > 500 ? 1 : 0.1),
                     qPrintable(QString::number(p.leastSeparationArcsec)));
        // The predicted path passes the contacts at the limb's distance and the least distance
        // at greatest transit.
        const double k = p.RadiusRatio();
        for (int c = 0; c < 4; ++c)
            QVERIFY(std::abs(p.path.At(*p.contacts[c]).norm() - (c == 0 || c == 3 ? 1 + k : 1 - k)) < 2e-5);
        QVERIFY(std::abs(p.path.At(p.greatestTransit).norm() * p.semidiameterArcsec - p.leastSeparationArcsec) < 0.02);
    }

    // Espenak's sizes: the Sun 950.4" and Mercury 12.1" across in May 2016, 969.3" and 9.95" in
    // November 2019; the position angles of contacts I and III.
    void publishedSizes_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("semidiameter");
        QTest::addColumn<double>("mercuryDiameter");
        QTest::addColumn<double>("firstAngle");    // position angles of contacts I and III, degrees
        QTest::addColumn<double>("thirdAngle");
        QTest::newRow("2016-05-09") << "2016-05-09" << 950.4 << 12.1 << 83.2 << 224.1;
        QTest::newRow("2019-11-11") << "2019-11-11" << 969.3 << 9.95 << 109.8 << 298.8;
    }

    void publishedSizes()
    {
        QFETCH(QString, date);
        QFETCH(double, semidiameter);
        QFETCH(double, mercuryDiameter);
        QFETCH(double, firstAngle);
        QFETCH(double, thirdAngle);
        SeriesInput input;
        for (int t : {50000, 52000, 54000}) {
            SeriesPoint point;
            point.timeOfDay = t;
            input.points.push_back(point);
        }
        const SeriesPrediction p = PredictionForSeries(input, DateOf(date));
        QVERIFY(std::abs(p.semidiameterArcsec - semidiameter) < 0.15);
        QVERIFY(std::abs(2 * p.mercuryRadiusArcsec - mercuryDiameter) < 0.1);
        QVERIFY(std::abs(*p.contactPositionAngles[0] - firstAngle) < 0.15);
        QVERIFY(std::abs(*p.contactPositionAngles[2] - thirdAngle) < 0.15);
    }

    // The series' day: the transit's date, or the day after it for a series that begins after
    // midnight of a transit that runs past it (2006-11-08/09, from 19:12 to about 00:10 UT).
    void seriesDay_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<double>("contactIV");   // seconds of the series' day, to two minutes
        QTest::newRow("evening, date of the evening") << "2006-11-08" << "20:00:00" << "23:30:00" << 86400 + 610.0;
        QTest::newRow("across midnight") << "2006-11-08" << "23:00:00" << "00:05:00" << 86400 + 610.0;
        QTest::newRow("after midnight, date of the evening") << "2006-11-08" << "00:01:00" << "00:08:00" << 610.0;
        QTest::newRow("after midnight, date of the morning") << "2006-11-09" << "00:01:00" << "00:08:00" << 610.0;
    }

    void seriesDay()
    {
        QFETCH(QString, date);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(double, contactIV);
        SeriesInput input;
        for (const QString& t : {first, last}) {
            SeriesPoint point;
            point.timeOfDay = int(Seconds(t));
            input.points.push_back(point);
        }
        const SeriesPrediction p = PredictionForSeries(input, DateOf(date));
        QCOMPARE(QString::fromStdString(p.date), QString("2006-11-08"));
        QVERIFY2(std::abs(*p.contacts[3] - contactIV) < 120, qPrintable(QString::number(*p.contacts[3])));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("first");
        QTest::addColumn<SeriesErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no transit on the date") << "2021-02-03" << "12:00:00" << SeriesErrorKind::NoTransitOnDate
                                                << "no transit of Mercury on 2021-02-03; the nearest are on 2019-11-11 (before) and "
                                                   "on 2032-11-13 (after)";
        QTest::newRow("a morning series") << "2016-05-09" << "07:00:00" << SeriesErrorKind::OutsideTransit
                                          << "the series' times lie outside the transit of 2016-05-09 (contact I 11:12:16 to IV "
                                             "18:42:23 UT)";
        QTest::newRow("within the margin before contact I") << "2016-05-09" << "11:03:00" << SeriesErrorKind::CannotRead << "";
        QTest::newRow("beyond the margin") << "2016-05-09" << "10:55:00" << SeriesErrorKind::OutsideTransit << "outside";
    }

    void refused()
    {
        QFETCH(QString, date);
        QFETCH(QString, first);
        QFETCH(SeriesErrorKind, kind);
        QFETCH(QString, message);
        SeriesInput input;
        for (int i = 0; i < 3; ++i) {
            SeriesPoint point;
            point.timeOfDay = int(Seconds(first)) + 600 * i;
            input.points.push_back(point);
        }
        QCOMPARE(ErrorKindOf(input, date), kind);
        if (!message.isEmpty()) {
            try {
                PredictionForSeries(input, DateOf(date));
            } catch (const SeriesError& e) {
                QVERIFY2(QString::fromStdString(SeriesErrorText(e, {}, 2)).contains(message), e.what());
            }
        }
    }

    // Every transit from 1900 to 2100 as F. Espenak's catalogue lists them (NASA, "Seven Century
    // Catalog of Mercury Transits"), no more and no fewer; the outlines' times within minutes of
    // the exact predictions.
    void transitOutlines()
    {
        const QStringList published{
            "1907-11-14", "1914-11-07", "1924-05-08", "1927-11-10", "1937-05-11", "1940-11-11", "1953-11-14",
            "1957-05-06", "1960-11-07", "1970-05-09", "1973-11-10", "1986-11-13", "1993-11-06", "1999-11-15",
            "2003-05-07", "2006-11-08", "2016-05-09", "2019-11-11", "2032-11-13", "2039-11-07", "2049-05-07",
            "2052-11-09", "2062-05-10", "2065-11-11", "2078-11-14", "2085-11-07", "2095-05-08", "2098-11-10"};
        QStringList found;
        for (const TransitOutline& o : TransitOutlines()) {
            const QString date = QString::fromStdString(predict::DateText(predict::CalendarInstantOf(o.greatestJdUt).date));
            if (date >= "1900" && date < "2101")
                found << date;
        }
        QCOMPARE(found, published);
        QVERIFY(TransitOutlines().size() > 60);   // 1700 to 2200: about thirteen a century
        const TransitOutline& of2016 = *std::find_if(TransitOutlines().begin(), TransitOutlines().end(), [](const TransitOutline& o) {
            return predict::CalendarInstantOf(o.greatestJdUt).date.year == 2016;
        });
        const double midnight = predict::JulianDateAtMidnight({2016, 5, 9});
        QVERIFY(std::abs((of2016.firstContactJdUt - midnight) * 86400 - Seconds("11:12:19")) < 120);
        QVERIFY(std::abs((of2016.greatestJdUt - midnight) * 86400 - Seconds("14:57:26")) < 120);
        QVERIFY(std::abs(of2016.leastSeparationArcsec - 318.5) < 5);
    }

    // Which transit a series belongs to, from its times, its measured Sun and its positions alone.
    void recognised_data()
    {
        QTest::addColumn<QString>("date");        // the transit the series is made on
        QTest::addColumn<QString>("site");        // empty: geocentric
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<double>("sunRadius");    // arc minutes; 0: no rhoS
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QString>("expected");    // empty: none
        QTest::newRow("2016, the whole transit") << "2016-05-09" << "" << "11:20:00" << "18:30:00" << 15.84 << false << "2016-05-09";
        QTest::newRow("2016, one hour, single images") << "2016-05-09" << "" << "13:00:00" << "14:00:00" << 0.0 << false
                                                       << "2016-05-09";
        QTest::newRow("2019 from Cologne") << "2019-11-11" << "50.94,6.96,50" << "12:40:00" << "15:40:00" << 16.155 << false
                                           << "2019-11-11";
        QTest::newRow("1999, grazing, from Sydney") << "1999-11-15" << "-33.87,151.21,0" << "21:20:00" << "21:50:00" << 16.17
                                                    << false << "1999-11-15";
        QTest::newRow("2032 from Vienna") << "2032-11-13" << "48.2,16.4,200" << "07:00:00" << "11:00:00" << 0.0 << false
                                          << "2032-11-13";
        QTest::newRow("1769, seen by Cook's party") << "1769-11-09" << "-36.8,175.7,0" << "20:00:00" << "23:30:00" << 0.0
                                                     << false << "1769-11-09";
        QTest::newRow("2016 through a star diagonal") << "2016-05-09" << "" << "11:20:00" << "18:30:00" << 15.84 << true << "";
        QTest::newRow("2016 with a November Sun") << "2016-05-09" << "" << "11:20:00" << "18:30:00" << 16.155 << false << "";
    }

    void recognised()
    {
        QFETCH(QString, date);
        QFETCH(QString, site);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(double, sunRadius);
        QFETCH(bool, mirrored);
        QFETCH(QString, expected);
        std::optional<predict::Site> place;
        if (!site.isEmpty()) {
            const QStringList p = site.split(',');
            place = predict::Site{p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
        }
        const SeriesInput input = SeriesOn(date, place, Seconds(first), Seconds(last), sunRadius, mirrored);
        const std::optional<SeriesPrediction> p = RecognisedTransit(input);
        QCOMPARE(p ? QString::fromStdString(p->date) : QString(), expected);
        if (p)
            QVERIFY(!p->place);   // geocentric: the series does not say where it was taken
    }

    // The same positions at other times of day belong to no transit.
    void notRecognisedAtOtherTimes()
    {
        SeriesInput input = SeriesOn("2016-05-09", std::nullopt, Seconds("11:20:00"), Seconds("18:30:00"));
        for (SeriesPoint& p : input.points)
            p.timeOfDay = (p.timeOfDay + 5 * 3600) % 86400;
        QVERIFY(!RecognisedTransit(input));
    }
};

QTEST_GUILESS_MAIN(TestSeriesPrediction)
#include "test_seriesprediction.moc"
