// Calendar, Delta T and UTC against published values.
#include <QtTest>

#include "predict/timescales.h"

using namespace predict;

class TestTimeScales : public QObject {
    Q_OBJECT

private slots:
    void validDates_data();
    void validDates();
    void deltaTAgainstObservedValues_data();
    void deltaTAgainstObservedValues();
    void deltaTPolynomialAsPublished_data();
    void deltaTPolynomialAsPublished();
    void utcToTt_data();
    void utcToTt();
    void timeOfDayText_data();
    void timeOfDayText();
};

void TestTimeScales::validDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ordinary day") << 2016 << 5 << 9 << true;
    QTest::newRow("30 February") << 2021 << 2 << 30 << false;
    QTest::newRow("29 February of a leap year") << 2020 << 2 << 29 << true;
    QTest::newRow("29 February 1900, no leap year") << 1900 << 2 << 29 << false;
    QTest::newRow("29 February 2000, a leap year") << 2000 << 2 << 29 << true;
    QTest::newRow("31 April") << 2019 << 4 << 31 << false;
    QTest::newRow("month 13") << 2019 << 13 << 1 << false;
    QTest::newRow("day 0") << 2019 << 1 << 0 << false;
}

void TestTimeScales::validDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDate({year, month, day}), valid);
}

// Observed Delta T (seconds) from the table "Historical values of Delta T" on NASA's eclipse web
// site (Espenak & Meeus, after Morrison & Stephenson 2004 and the IERS); the polynomials are
// fitted to these and meant to reproduce them to about a second.
void TestTimeScales::deltaTAgainstObservedValues_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("observedSeconds");
    QTest::newRow("1800") << 1800 << 13.7;
    QTest::newRow("1850") << 1850 << 7.1;
    QTest::newRow("1900") << 1900 << -2.7;
    QTest::newRow("1950") << 1950 << 29.1;
    QTest::newRow("1980") << 1980 << 50.5;
    QTest::newRow("2000") << 2000 << 63.8;
}

void TestTimeScales::deltaTAgainstObservedValues()
{
    QFETCH(int, year);
    QFETCH(double, observedSeconds);
    const double seconds = DeltaTSeconds(JulianDateAtMidnight({year, 1, 1}));
    QVERIFY2(std::fabs(seconds - observedSeconds) < 1.0,
             qPrintable(QString("model %1 s, observed %2 s").arg(seconds).arg(observedSeconds)));
}

// The 2005-2050 polynomial evaluated at mid-month as published (neoprogrammics.com's table of
// the NASA polynomials: 2017 January 70.03 s, December 70.51 s).
void TestTimeScales::deltaTPolynomialAsPublished_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<double>("publishedSeconds");
    QTest::newRow("2017 January") << 1 << 70.03;
    QTest::newRow("2017 December") << 12 << 70.51;
}

void TestTimeScales::deltaTPolynomialAsPublished()
{
    QFETCH(int, month);
    QFETCH(double, publishedSeconds);
    const double midMonth = JulianDateAtMidnight({2017, month, 16});
    QVERIFY(std::fabs(DeltaTSeconds(midMonth) - publishedSeconds) < 0.01);
}

// TT - UTC = 32.184 s + TAI - UTC, the leap seconds of IERS Bulletin C: 10 s from 1972, 32 s
// from 1999, 36 s from mid-2015, 37 s from 2017.
void TestTimeScales::utcToTt_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("ttMinusUtcSeconds");
    QTest::newRow("1972-01-01") << 1972 << 1 << 1 << 42.184;
    QTest::newRow("1999-11-15") << 1999 << 11 << 15 << 64.184;
    QTest::newRow("2016-05-09") << 2016 << 5 << 9 << 68.184;
    QTest::newRow("2019-11-11") << 2019 << 11 << 11 << 69.184;
}

void TestTimeScales::utcToTt()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(double, ttMinusUtcSeconds);
    const double noonUtc = JulianDateAtMidnight({year, month, day}) + 0.5;
    // With Delta T = 0 the UT returned is TT itself.
    const double tt = JdUtFromJdUtc(noonUtc, 0.0);
    QVERIFY(std::fabs((tt - noonUtc) * SecondsPerDay - ttMinusUtcSeconds) < 1e-3);
}

void TestTimeScales::timeOfDayText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("tenths") << 11 * 3600 + 12 * 60 + 19.04 << "11:12:19.0";
    QTest::newRow("rounds up the tenth") << 11 * 3600 + 12 * 60 + 19.96 << "11:12:20.0";
    QTest::newRow("midnight") << 0.0 << "00:00:00.0";
    QTest::newRow("stays on its day") << 86399.97 << "24:00:00.0";
}

void TestTimeScales::timeOfDayText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(TimeOfDayText(seconds)), text);
}

QTEST_GUILESS_MAIN(TestTimeScales)
#include "test_timescales.moc"
