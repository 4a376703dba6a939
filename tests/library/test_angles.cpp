#include <QtTest>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "library/angles.h"

Q_DECLARE_METATYPE(Real)

namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;

QString Show(Real value)
{
    return QString::number(static_cast<double>(value), 'g', 17);
}

} // namespace

class TestAngles : public QObject {
    Q_OBJECT

private slots:
    void parseAngle_data();
    void parseAngle();
    void parseAngleKeepsExtendedPrecision_data();
    void parseAngleKeepsExtendedPrecision();
    void directionAngle_data();
    void directionAngle();
};

void TestAngles::parseAngle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<bool>("ok");

    QTest::newRow("decimal degrees") << "17.5" << 17.5 << true;
    QTest::newRow("decimal comma") << "17,5" << 17.5 << true;
    QTest::newRow("blanks, sign, degrees and minutes") << "   -23d26'" << -(23 + 26 / 60.0) << true;
    QTest::newRow("g marker, m marker, seconds marker")
        << "23g26m21\"" << 23 + 26 / 60.0 + 21 / 3600.0 << true;
    QTest::newRow("sign applies to the whole angle") << "-0d30'" << -0.5 << true;
    QTest::newRow("seconds marker left out") << "12d30'15" << 12 + 30 / 60.0 + 15 / 3600.0 << true;
    QTest::newRow("no minutes marker") << "12d30" << 0.0 << false;
    QTest::newRow("s is no seconds marker after degrees") << "12d30m15s" << 0.0 << false;
    QTest::newRow("min is no minutes marker after degrees") << "12d30min" << 0.0 << false;
    QTest::newRow("hours and minutes") << "2h30m" << 37.5 << true;
    QTest::newRow("hours and min") << "2h30min" << 37.5 << true;
    QTest::newRow("hours only") << "1h" << 15.0 << true;
    QTest::newRow("hours, minutes and seconds") << "1h2m3s" << 15.5125 << true;
    QTest::newRow("hours, min and seconds") << "2h30min36s" << 37.65 << true;
    QTest::newRow("hours without minutes marker") << "2h30" << 0.0 << false;
    QTest::newRow("apostrophe is no minutes marker after hours") << "2h30'" << 0.0 << false;
    QTest::newRow("upper case marker") << "12D" << 0.0 << false;
    QTest::newRow("trailing blank") << "12.5 " << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("blanks only") << "   " << 0.0 << false;
    QTest::newRow("lone minus") << "-" << 0.0 << false;
    QTest::newRow("part with its own sign") << "12d-30'" << 11.5 << true;
    QTest::newRow("plus sign") << "+45" << 45.0 << true;
    QTest::newRow("exponent") << "1.5e1" << 15.0 << true;
    QTest::newRow("degrees marker only") << "12d" << 12.0 << true;
    QTest::newRow("blank before minutes") << "12d 30'" << 12.5 << true;
    QTest::newRow("minutes marker without minutes") << "12d'" << 0.0 << false;
    QTest::newRow("empty degrees") << "d30'" << 0.0 << false;
    QTest::newRow("hours with decimal comma") << "1,5h" << 22.5 << true;
}

void TestAngles::parseAngle()
{
    QFETCH(QString, text);
    QFETCH(double, degrees);
    QFETCH(bool, ok);
    bool actualOk = !ok;
    const Real radians = ParseAngle(text.toStdString(), actualOk);
    QCOMPARE(actualOk, ok);
    const Real actualDegrees = radians * 180 / Pi;
    QVERIFY2(std::fabs(actualDegrees - degrees) <= 1e-12,
             qPrintable(QString("degrees %1, expected %2").arg(Show(actualDegrees)).arg(degrees, 0, 'g', 17)));
}

void TestAngles::parseAngleKeepsExtendedPrecision_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Real>("radians");

    QTest::newRow("right angle") << "90" << Pi / 2;
    QTest::newRow("negative half turn") << "-180" << -Pi;
    QTest::newRow("hours") << "6h" << Pi / 2;
}

// The radians carry Real's precision, well beyond a double's.
void TestAngles::parseAngleKeepsExtendedPrecision()
{
    QFETCH(QString, text);
    QFETCH(Real, radians);
    bool ok = false;
    const Real actual = ParseAngle(text.toStdString(), ok);
    QVERIFY(ok);
    QVERIFY2(std::fabs(actual - radians) <= 4 * LDBL_EPSILON,
             qPrintable(QString("off by %1").arg(Show(actual - radians))));
}

void TestAngles::directionAngle_data()
{
    QTest::addColumn<Real>("y");
    QTest::addColumn<Real>("x");
    QTest::addColumn<Real>("expected");

    QTest::newRow("null vector") << Real(0) << Real(0) << Real(0);
    QTest::newRow("positive x") << Real(0) << Real(5) << Real(0);
    QTest::newRow("positive y") << Real(5) << Real(0) << Pi / 2;
    QTest::newRow("negative x gives plus pi") << Real(0) << Real(-5) << Pi;
    QTest::newRow("negative x with negative zero y") << Real(-0.0) << Real(-5) << Pi;
    QTest::newRow("negative y") << Real(-5) << Real(0) << -Pi / 2;
    QTest::newRow("diagonal") << Real(1) << Real(1) << Pi / 4;
    QTest::newRow("third quadrant diagonal") << Real(-1) << Real(-1) << -3 * Pi / 4;
    QTest::newRow("shallow") << Real(1) << Real(2) << std::atan(0.5L);
    QTest::newRow("steep") << Real(2) << Real(1) << std::atan(2.0L);
    QTest::newRow("second quadrant") << Real(1) << Real(-2) << Pi - std::atan(0.5L);
    QTest::newRow("fourth quadrant") << Real(-3) << Real(1) << -std::atan(3.0L);
    QTest::newRow("tiny vector") << Real(1e-3000L) << Real(-1e-3000L) << 3 * Pi / 4;
}

void TestAngles::directionAngle()
{
    QFETCH(Real, y);
    QFETCH(Real, x);
    QFETCH(Real, expected);
    const Real actual = DirectionAngle(y, x);
    QVERIFY2(std::fabs(actual - expected) <= 4 * LDBL_EPSILON,
             qPrintable(QString("%1, expected %2").arg(Show(actual), Show(expected))));
}

QTEST_GUILESS_MAIN(TestAngles)
#include "test_angles.moc"
