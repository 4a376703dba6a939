// The ephemeris against published values: VSOP87's own check values, the Sun's apparent
// declination, and Mercury's place on the Sun at a published greatest transit.
#include <QtTest>

#include <cmath>
#include <numbers>

#include "predict/apparent.h"
#include "predict/offset.h"
#include "predict/timescales.h"
#include "predict/vsop87.h"

using namespace predict;

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

double WrappedDifference(double a, double b)
{
    return std::remainder(a - b, TwoPi);
}

double JdUtOf(int year, int month, int day, int hours, int minutes, double seconds)
{
    return JulianDateAtMidnight({year, month, day}) + (hours * 3600 + minutes * 60 + seconds) / 86400;
}

}  // namespace

class TestEphemeris : public QObject {
    Q_OBJECT

private slots:
    void vsop87CheckValues_data();
    void vsop87CheckValues();
    void sunApparentDeclination_data();
    void sunApparentDeclination();
    void mercuryAtPublishedGreatestTransit_data();
    void mercuryAtPublishedGreatestTransit();
    void earthFromErfaAgrees_data();
    void earthFromErfaAgrees();
};

// Bretagnon & Francou's file vsop87.chk, version B (heliocentric, ecliptic and equinox J2000):
// longitude and latitude in radians to 10 decimals at TDB Julian dates. The radius vector does
// not depend on the frame; it is taken from the VSOP87D rows of the same file, whose series
// differ from version B's by a few 1e-10 AU. A truncated series would miss these by 1e-8 or more.
void TestEphemeris::vsop87CheckValues_data()
{
    QTest::addColumn<bool>("mercury");
    QTest::addColumn<double>("jd");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("radius");
    QTest::newRow("Mercury 2000-01-01") << true << 2451545.0 << 4.4293481043 << -0.0527573411 << 0.4664714751;
    QTest::newRow("Mercury 1899-12-31") << true << 2415020.0 << 3.5095041512 << 0.0564907883 << 0.4183426275;
    QTest::newRow("Mercury 1799-12-30") << true << 2378495.0 << 2.1225631484 << 0.1171864614 << 0.3233909533;
    QTest::newRow("Mercury 1699-12-29") << true << 2341970.0 << 0.2641557554 << -0.0680150537 << 0.3381563139;
    QTest::newRow("Mercury 1599-12-29") << true << 2305445.0 << 5.2811474961 << -0.1178238226 << 0.4326517759;
    QTest::newRow("Earth 2000-01-01") << false << 2451545.0 << 1.7519238637 << -0.0000039656 << 0.9833276819;
    QTest::newRow("Earth 1899-12-31") << false << 2415020.0 << 1.7634989198 << 0.0002186910 << 0.9832689778;
    QTest::newRow("Earth 1699-12-29") << false << 2341970.0 << 1.7865387214 << 0.0006583865 << 0.9831498441;
}

void TestEphemeris::vsop87CheckValues()
{
    QFETCH(bool, mercury);
    QFETCH(double, jd);
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(double, radius);
    const Vsop87Spherical position = mercury ? MercuryVsop87B(jd) : EarthVsop87B(jd);
    constexpr double Tolerance = 2e-10;   // the check values' rounding, 5e-11, and a margin
    QVERIFY(std::fabs(WrappedDifference(position.longitudeRadians, longitude)) < Tolerance);
    QVERIFY(std::fabs(position.latitudeRadians - latitude) < Tolerance);
    QVERIFY(std::fabs(position.radiusAu - radius) < 3e-9);
}

// Meeus, Astronomical Algorithms (2nd ed.), example 25.b: 1992 October 13.0 TD, the Sun's
// apparent declination -7 deg 47' 01.74". And the equinoxes as published by the US Naval
// Observatory ("Earth's Seasons"), to the minute: there the Sun's declination is zero within
// 0.0002 deg (its ecliptic latitude, under 1", and half a minute of its motion).
void TestEphemeris::sunApparentDeclination_data()
{
    QTest::addColumn<double>("jdUt");
    QTest::addColumn<double>("deltaTSeconds");
    QTest::addColumn<double>("declinationDegrees");
    QTest::addColumn<double>("toleranceDegrees");
    const double meeusDeltaT = 59.0;
    QTest::newRow("Meeus 25.b, 1992-10-13 0h TD")
        << 2448908.5 - meeusDeltaT / 86400 << meeusDeltaT << -(7 + 47 / 60.0 + 1.74 / 3600) << 0.0002;
    QTest::newRow("March equinox 2016-03-20 04:30 UT")
        << JdUtOf(2016, 3, 20, 4, 30, 0) << 68.4 << 0.0 << 0.001;
    QTest::newRow("September equinox 2016-09-22 14:21 UT")
        << JdUtOf(2016, 9, 22, 14, 21, 0) << 68.5 << 0.0 << 0.001;
    QTest::newRow("March equinox 2019-03-20 21:58 UT")
        << JdUtOf(2019, 3, 20, 21, 58, 0) << 69.2 << 0.0 << 0.001;
    QTest::newRow("September equinox 2019-09-23 07:50 UT")
        << JdUtOf(2019, 9, 23, 7, 50, 0) << 69.3 << 0.0 << 0.001;
}

void TestEphemeris::sunApparentDeclination()
{
    QFETCH(double, jdUt);
    QFETCH(double, deltaTSeconds);
    QFETCH(double, declinationDegrees);
    QFETCH(double, toleranceDegrees);
    const double declination = SunApparentDeclinationDegrees(jdUt, deltaTSeconds);
    QVERIFY2(std::fabs(declination - declinationDegrees) < toleranceDegrees,
             qPrintable(QString("%1 deg, published %2 deg").arg(declination, 0, 'f', 6)
                            .arg(declinationDegrees, 0, 'f', 6)));
}

// At the published instant of greatest transit the separation is the published least distance
// (it changes by under 0.01" within seconds of the minimum), and the two radii are as
// published. Espenak, Observer's Handbook 2016 and 2019 (RASC), eclipsewise.com; the radii from
// IOTA's Occult 4 predictions of the same transits (Sun 950.4" and 969.3", Mercury 6.0" and
// 5.0"). The position angle at greatest transit is published for 2016 (153.8 deg); in 2019
// Mercury passed so near the centre that it turned by 3 deg a minute there.
void TestEphemeris::mercuryAtPublishedGreatestTransit_data()
{
    QTest::addColumn<double>("jdUt");
    QTest::addColumn<double>("deltaTSeconds");
    QTest::addColumn<double>("separationArcsec");
    QTest::addColumn<double>("positionAngleDegrees");
    QTest::addColumn<double>("sunSemidiameterArcsec");
    QTest::addColumn<double>("mercuryRadiusArcsec");
    QTest::newRow("2016-05-09 14:57:26 UT")
        << JdUtOf(2016, 5, 9, 14, 57, 26) << 68.2 << 318.5 << 153.8 << 950.4 << 6.0;
    QTest::newRow("2019-11-11 15:19:48 UT")
        << JdUtOf(2019, 11, 11, 15, 19, 48) << 70.2 << 75.9 << qQNaN() << 969.3 << 5.0;
}

void TestEphemeris::mercuryAtPublishedGreatestTransit()
{
    QFETCH(double, jdUt);
    QFETCH(double, deltaTSeconds);
    QFETCH(double, separationArcsec);
    QFETCH(double, positionAngleDegrees);
    QFETCH(double, sunSemidiameterArcsec);
    QFETCH(double, mercuryRadiusArcsec);
    PredictionSettings settings;
    settings.deltaTSeconds = deltaTSeconds;
    const MercuryOffset offset = MercuryOffsetFromSun(jdUt, settings);
    QVERIFY(std::fabs(offset.separationArcsec - separationArcsec) < 0.1);
    if (!std::isnan(positionAngleDegrees))
        QVERIFY(std::fabs(offset.positionAngleDegrees - positionAngleDegrees) < 0.1);
    QVERIFY(std::fabs(offset.sunSemidiameterArcsec - sunSemidiameterArcsec) < 0.06);
    QVERIFY(std::fabs(offset.mercuryRadiusArcsec - mercuryRadiusArcsec) < 0.06);
    // (west, north): with the published position angle Mercury stands south and east of the
    // centre in 2016 (PA 153.8 deg), that is north < 0 and west < 0.
    QVERIFY(std::fabs(std::hypot(offset.westArcsec, offset.northArcsec) - offset.separationArcsec) < 1e-9);
    if (!std::isnan(positionAngleDegrees)) {
        const double positionAngle = positionAngleDegrees * std::numbers::pi / 180;
        QVERIFY(std::fabs(offset.northArcsec - separationArcsec * std::cos(positionAngle)) < 0.7);
        QVERIFY(std::fabs(offset.westArcsec + separationArcsec * std::sin(positionAngle)) < 0.7);
    }
}

// The Earth from ERFA's eraEpv00 (a fit to JPL's DE405, independent of VSOP87) puts Mercury on
// the Sun within 0.05" of the VSOP87 Earth during these transits; a wrong frame rotation
// between the two would show as 0.1" or more.
void TestEphemeris::earthFromErfaAgrees_data()
{
    QTest::addColumn<double>("jdUt");
    QTest::newRow("2016-05-09 11:12") << JdUtOf(2016, 5, 9, 11, 12, 0);
    QTest::newRow("2016-05-09 18:42") << JdUtOf(2016, 5, 9, 18, 42, 0);
    QTest::newRow("2019-11-11 12:35") << JdUtOf(2019, 11, 11, 12, 35, 0);
    QTest::newRow("2019-11-11 18:04") << JdUtOf(2019, 11, 11, 18, 4, 0);
}

void TestEphemeris::earthFromErfaAgrees()
{
    QFETCH(double, jdUt);
    PredictionSettings vsop87;
    PredictionSettings erfa;
    erfa.earth = EarthEphemeris::Epv00;
    const MercuryOffset a = MercuryOffsetFromSun(jdUt, vsop87);
    const MercuryOffset b = MercuryOffsetFromSun(jdUt, erfa);
    QVERIFY(std::hypot(a.westArcsec - b.westArcsec, a.northArcsec - b.northArcsec) < 0.05);
}

QTEST_GUILESS_MAIN(TestEphemeris)
#include "test_ephemeris.moc"
