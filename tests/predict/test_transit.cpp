// Transits against published predictions.
#include <QtTest>

#include <cmath>

#include "predict/transit.h"

using namespace predict;

namespace {

double JdUtOf(const CalendarDate& date, int hours, int minutes, double seconds)
{
    return JulianDateAtMidnight(date) + (hours * 3600 + minutes * 60 + seconds) / 86400;
}

double SecondsBetween(double jdA, double jdB)
{
    return (jdA - jdB) * SecondsPerDay;
}

TransitPrediction TransitOn(const CalendarDate& date, const PredictionSettings& settings)
{
    const TransitSearch search = FindTransitOnDate(date, settings);
    if (!search.transit)
        qFatal("no transit found on %s", DateText(date).c_str());
    return *search.transit;
}

struct Hms {
    int hours;
    int minutes;
    int seconds;
};

}  // namespace

Q_DECLARE_METATYPE(Hms)

class TestTransit : public QObject {
    Q_OBJECT

private slots:
    void geocentricContacts_data();
    void geocentricContacts();
    void transitOf2032();
    void grazingForPlace_data();
    void grazingForPlace();
    void topocentricContacts_data();
    void topocentricContacts();
    void parallaxKeepsContactsWithinTwoMinutes_data();
    void parallaxKeepsContactsWithinTwoMinutes();
    void transitAcrossMidnight_data();
    void transitAcrossMidnight();
    void dateWithoutTransit();
};

// Geocentric predictions of Fred Espenak, Observer's Handbook 2016 and 2019 (RASC), published on
// eclipsewise.com: contacts, greatest transit and least distance, UT1. Published predictions
// differ among themselves by about 3 s through Delta T and the ephemeris; Delta T here is the
// one IOTA's Occult 4 prints with its predictions of the same transits (68.2 s and 70.2 s).
void TestTransit::geocentricContacts_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("deltaTSeconds");
    QTest::addColumn<Hms>("contactI");
    QTest::addColumn<Hms>("contactII");
    QTest::addColumn<Hms>("greatest");
    QTest::addColumn<Hms>("contactIII");
    QTest::addColumn<Hms>("contactIV");
    QTest::addColumn<double>("leastDistanceArcsec");
    QTest::newRow("2016-05-09") << 2016 << 5 << 9 << 68.2 << Hms{11, 12, 19} << Hms{11, 15, 31}
                                << Hms{14, 57, 26} << Hms{18, 39, 14} << Hms{18, 42, 26} << 318.5;
    QTest::newRow("2019-11-11") << 2019 << 11 << 11 << 70.2 << Hms{12, 35, 27} << Hms{12, 37, 8}
                                << Hms{15, 19, 48} << Hms{18, 2, 33} << Hms{18, 4, 14} << 75.9;
}

void TestTransit::geocentricContacts()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(double, deltaTSeconds);
    QFETCH(Hms, contactI);
    QFETCH(Hms, contactII);
    QFETCH(Hms, greatest);
    QFETCH(Hms, contactIII);
    QFETCH(Hms, contactIV);
    QFETCH(double, leastDistanceArcsec);
    const CalendarDate date{year, month, day};
    PredictionSettings settings;
    settings.deltaTSeconds = deltaTSeconds;
    const TransitPrediction transit = TransitOn(date, settings);

    const Hms published[4] = {contactI, contactII, contactIII, contactIV};
    for (int index = ContactI; index <= ContactIV; ++index) {
        QVERIFY(transit.contacts[index].has_value());
        const double expected = JdUtOf(date, published[index].hours, published[index].minutes,
                                       published[index].seconds);
        const double differenceSeconds = SecondsBetween(transit.contacts[index]->jdUt, expected);
        QVERIFY2(std::fabs(differenceSeconds) < 2.0,
                 qPrintable(QString("contact %1 off by %2 s").arg(index + 1).arg(differenceSeconds)));
    }
    const double greatestExpected = JdUtOf(date, greatest.hours, greatest.minutes, greatest.seconds);
    QVERIFY(std::fabs(SecondsBetween(transit.greatestJdUt, greatestExpected)) < 2.0);
    QVERIFY(std::fabs(transit.leastSeparationArcsec - leastDistanceArcsec) < 0.1);
}

// Espenak's catalogue of Mercury's transits (NASA, eclipse web site), 2032 November 13: contact
// I 06:41, greatest transit 08:54, contact IV 11:07 UT, to the minute, least distance 572".
// Delta T there is a forecast; the model's 79.5 s is as good as any.
void TestTransit::transitOf2032()
{
    const CalendarDate date{2032, 11, 13};
    const TransitPrediction transit = TransitOn(date, PredictionSettings{});
    QVERIFY(transit.contacts[ContactI] && transit.contacts[ContactIV]);
    QVERIFY(std::fabs(SecondsBetween(transit.contacts[ContactI]->jdUt, JdUtOf(date, 6, 41, 0))) < 60);
    QVERIFY(std::fabs(SecondsBetween(transit.greatestJdUt, JdUtOf(date, 8, 54, 0))) < 60);
    QVERIFY(std::fabs(SecondsBetween(transit.contacts[ContactIV]->jdUt, JdUtOf(date, 11, 7, 0))) < 60);
    QVERIFY(std::fabs(transit.leastSeparationArcsec - 572) < 0.5);
}

// The grazing transit of 1999 November 15 (Espenak, Observer's Handbook 1999): "the partial
// transit will be visible from most of Australia, New Zealand and Antarctica; the total transit
// from Papua-New Guinea, northeastern Australia, Hawaii, western South America and most of North
// America". A partial transit has contacts I and IV but no II and III.
void TestTransit::grazingForPlace_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("inner");
    QTest::newRow("Hobart, partial") << -42.88 << 147.33 << false;
    QTest::newRow("Melbourne, partial") << -37.81 << 144.96 << false;
    QTest::newRow("Honolulu, total") << 21.31 << -157.86 << true;
    QTest::newRow("Lima, total") << -12.05 << -77.04 << true;
}

void TestTransit::grazingForPlace()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, inner);
    PredictionSettings settings;
    settings.site = Site{latitude, longitude, 0};
    const TransitPrediction transit = TransitOn({1999, 11, 15}, settings);
    QVERIFY(transit.contacts[ContactI].has_value());
    QVERIFY(transit.contacts[ContactIV].has_value());
    QCOMPARE(transit.contacts[ContactII].has_value(), inner);
    QCOMPARE(transit.contacts[ContactIII].has_value(), inner);
    const double limb = transit.sunSemidiameterArcsec - transit.mercuryRadiusArcsec;
    QCOMPARE(transit.leastSeparationArcsec < limb, inner);
}

// Local circumstances for Cologne (50.94 N, 6.96 E) published by the DLR for 2019 November 11:
// contacts I and II at 13:35:33 and 13:37:14 CET, that is 6 s later than the geocentric ones
// (12:35:27 and 12:37:08 UT): parallax moves Mercury on the Sun and with it the contacts.
// Delta T is the observed one of that day: TT - UTC = 69.184 s, UT1 - UTC = -0.16 s (IERS).
void TestTransit::topocentricContacts_data()
{
    QTest::addColumn<int>("contact");
    QTest::addColumn<Hms>("published");
    QTest::newRow("I") << int(ContactI) << Hms{12, 35, 33};
    QTest::newRow("II") << int(ContactII) << Hms{12, 37, 14};
}

void TestTransit::topocentricContacts()
{
    QFETCH(int, contact);
    QFETCH(Hms, published);
    const CalendarDate date{2019, 11, 11};
    PredictionSettings settings;
    settings.deltaTSeconds = 69.34;
    settings.site = Site{50.94, 6.96, 50};
    const TransitPrediction local = TransitOn(date, settings);
    settings.site.reset();
    const TransitPrediction geocentric = TransitOn(date, settings);
    const double expected = JdUtOf(date, published.hours, published.minutes, published.seconds);
    QVERIFY(std::fabs(SecondsBetween(local.contacts[contact]->jdUt, expected)) < 2.0);
    QVERIFY(SecondsBetween(local.contacts[contact]->jdUt, geocentric.contacts[contact]->jdUt) > 3.0);
    QVERIFY(*local.contacts[contact]->sunAltitudeDegrees > 15);   // the Sun stood about 19 deg high
}

// Parallax: Mercury (0.55 AU) is displaced against the Sun (1.01 AU) by at most
// 8.79" (1/0.55 - 1/1.01) = 7.3" in 2016, and it moves 4.2"/min across the Sun, so no contact
// is moved by more than about two minutes.
void TestTransit::parallaxKeepsContactsWithinTwoMinutes_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::newRow("Vienna") << 48.2 << 16.4;
    QTest::newRow("Washington") << 38.9 << -77.0;
    QTest::newRow("Santiago de Chile") << -33.45 << -70.67;
    QTest::newRow("Cape Town") << -33.92 << 18.42;
    QTest::newRow("Reykjavik") << 64.15 << -21.94;
    QTest::newRow("Tokyo") << 35.68 << 139.69;
}

void TestTransit::parallaxKeepsContactsWithinTwoMinutes()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const CalendarDate date{2016, 5, 9};
    PredictionSettings settings;
    const TransitPrediction geocentric = TransitOn(date, settings);
    settings.site = Site{latitude, longitude, 0};
    const TransitPrediction local = TransitOn(date, settings);
    for (int index = ContactI; index <= ContactIV; ++index) {
        const double shiftSeconds =
            SecondsBetween(local.contacts[index]->jdUt, geocentric.contacts[index]->jdUt);
        QVERIFY2(std::fabs(shiftSeconds) < 130, qPrintable(QString::number(shiftSeconds)));
        // With the Sun within 15 deg of the zenith the displacement is under 7.3" sin 15 deg.
        if (*local.contacts[index]->sunAltitudeDegrees > 75)
            QVERIFY(std::fabs(shiftSeconds) < 35);
    }
}

// The transit of 2052 November 8 and 9 (IMCCE, canon of transits: ingress on the 8th at 23:52,
// least distance on the 9th at 02:29 UT with Delta T 126.79 s) is found from either date.
void TestTransit::transitAcrossMidnight_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("from the day of ingress") << 8;
    QTest::newRow("from the day of greatest transit") << 9;
}

void TestTransit::transitAcrossMidnight()
{
    QFETCH(int, day);
    PredictionSettings settings;
    settings.deltaTSeconds = 126.79;
    const TransitPrediction transit = TransitOn({2052, 11, day}, settings);
    const auto dateOf = [](double jdUt) {
        return QString::fromStdString(DateText(CalendarInstantOf(jdUt).date));
    };
    QCOMPARE(dateOf(transit.contacts[ContactI]->jdUt), QString("2052-11-08"));
    QCOMPARE(dateOf(transit.greatestJdUt), QString("2052-11-09"));
    QVERIFY(std::fabs(SecondsBetween(transit.greatestJdUt, JdUtOf({2052, 11, 9}, 2, 29, 0))) < 90);
}

// No transit on 2021-02-03: the nearest are 2019 November 11 and 2032 November 13 (Espenak's
// catalogue).
void TestTransit::dateWithoutTransit()
{
    const TransitSearch search = FindTransitOnDate({2021, 2, 3}, PredictionSettings{});
    QVERIFY(!search.transit);
    QVERIFY(search.before && search.after);
    QCOMPARE(QString::fromStdString(DateText(CalendarInstantOf(search.before->greatestJdUt).date)),
             QString("2019-11-11"));
    QCOMPARE(QString::fromStdString(DateText(CalendarInstantOf(search.after->greatestJdUt).date)),
             QString("2032-11-13"));
}

QTEST_GUILESS_MAIN(TestTransit)
#include "test_transit.moc"
