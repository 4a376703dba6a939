#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "folder/transitpath.h"

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;

double Distance(const std::array<double, 2>& p) { return std::hypot(p[0], p[1]); }

double LeastDistance(const TransitPath& path)
{
    double least = HUGE_VAL;
    for (const std::array<double, 2>& p : path.points) least = std::min(least, Distance(p));
    return least;
}

// Position angle from north through east, degrees, of a position (x' west, y' north).
double PositionAngleDegrees(const std::array<double, 2>& p)
{
    const double angle = std::atan2(-p[0], p[1]) / RadiansPerDegree;
    return angle < 0 ? angle + 360 : angle;
}

CalendarTime Ut(int year, int month, int day, double hours) { return {year, month, day, hours * 3600}; }

// A position turned about the Sun's centre, counter-clockwise.
std::array<double, 2> Turned(const std::array<double, 2>& p, double degrees)
{
    const double c = std::cos(degrees * RadiansPerDegree), s = std::sin(degrees * RadiansPerDegree);
    return {c * p[0] - s * p[1], s * p[0] + c * p[1]};
}

} // namespace

class TestTransitPath : public QObject {
    Q_OBJECT

private slots:
    void pathOfTheDaysTransit_data();
    void pathOfTheDaysTransit();
    void noPathWithoutTransit();
    void turnOffThePath_data();
    void turnOffThePath();
};

Q_DECLARE_METATYPE(CalendarTime)

// The path against the published geocentric circumstances (Espenak, Observer's Handbook 2016
// and 2019): least separation over the Sun's radius (318.5" of 950.4"; 75.9" of 969.3"), the
// position angles of contacts I and IV; found from a time on the day, or just past midnight
// of the next day as a camera's clock may say.
void TestTransitPath::pathOfTheDaysTransit_data()
{
    QTest::addColumn<CalendarTime>("ut");
    QTest::addColumn<double>("leastRadii");
    QTest::addColumn<double>("contactIDegrees");
    QTest::addColumn<double>("contactIVDegrees");
    QTest::newRow("2016, during the transit") << Ut(2016, 5, 9, 14) << 318.5 / 950.4 << 83.2 << 224.4;
    QTest::newRow("2016, the clock past midnight") << Ut(2016, 5, 10, 0.6) << 318.5 / 950.4 << 83.2 << 224.4;
    QTest::newRow("2019, before the transit") << Ut(2019, 11, 11, 9) << 75.9 / 969.3 << 109.8 << 298.7;
}

void TestTransitPath::pathOfTheDaysTransit()
{
    QFETCH(CalendarTime, ut);
    QFETCH(double, leastRadii);
    QFETCH(double, contactIDegrees);
    QFETCH(double, contactIVDegrees);
    const std::optional<TransitPath> path = TransitPathAround(ut);
    QVERIFY(path);
    QVERIFY(path->points.size() > 50);
    QVERIFY2(std::fabs(LeastDistance(*path) - leastRadii) < 0.002, qPrintable(QString::number(LeastDistance(*path))));
    QVERIFY(std::fabs(PositionAngleDegrees(path->points.front()) - contactIDegrees) < 0.2);
    QVERIFY(std::fabs(PositionAngleDegrees(path->points.back()) - contactIVDegrees) < 0.2);
}

void TestTransitPath::noPathWithoutTransit()
{
    QVERIFY(!TransitPathAround(Ut(2017, 5, 9, 14)));
    QVERIFY(!TransitPathAround(Ut(2016, 5, 12, 14)));
}

// Positions on and off the 2016 path, 0.6 solar radii from the Sun's centre: on it or its mirror
// image no turn; turned about the centre, the turn less what the observer's place allows
// (0.012 solar radii across a path that crosses at 56 degrees); within the observer's allowance
// radially, on it; nearer the centre than the path comes, off it whatever the turn.
void TestTransitPath::turnOffThePath_data()
{
    const std::optional<TransitPath> path = TransitPathAround(Ut(2016, 5, 9, 14));
    QVERIFY(path);
    // The path's point 0.6 solar radii from the centre, before greatest transit.
    std::array<double, 2> onPath{};
    for (size_t i = 0; i + 1 < path->points.size(); ++i) {
        const std::array<double, 2> a = path->points[i], b = path->points[i + 1];
        if (!(Distance(a) >= 0.6 && Distance(b) < 0.6)) continue;
        double from = 0, to = 1;
        for (int halving = 0; halving < 50; ++halving) {
            const double t = (from + to) / 2;
            onPath = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
            (Distance(onPath) >= 0.6 ? from : to) = t;
        }
    }
    QVERIFY(std::fabs(Distance(onPath) - 0.6) < 1e-6);
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("leastDegrees");
    QTest::addColumn<double>("mostDegrees");
    QTest::newRow("on the path") << onPath[0] << onPath[1] << 0.0 << 0.0;
    QTest::newRow("mirrored") << onPath[0] << -onPath[1] << 0.0 << 0.0;
    QTest::newRow("0.01 radii outwards") << onPath[0] * (0.61 / 0.6) << onPath[1] * (0.61 / 0.6) << 0.0 << 0.0;
    const std::array<double, 2> turned = Turned(onPath, 10);
    QTest::newRow("turned 10 degrees") << turned[0] << turned[1] << 8.5 << 10.0;
    const std::array<double, 2> back = Turned(onPath, -5);
    QTest::newRow("turned 5 degrees back") << back[0] << back[1] << 3.5 << 5.0;
    QTest::newRow("nearer the centre than the path") << 0.3 << 0.0 << 180.0 << 180.0;
}

void TestTransitPath::turnOffThePath()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, leastDegrees);
    QFETCH(double, mostDegrees);
    const double turn = TurnOffPathDegrees(*TransitPathAround(Ut(2016, 5, 9, 14)), x, y);
    QVERIFY2(turn >= leastDegrees && turn <= mostDegrees, qPrintable(QString::number(turn)));
}

QTEST_GUILESS_MAIN(TestTransitPath)
#include "test_transitpath.moc"
