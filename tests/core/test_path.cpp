#include <QtTest>

#include <cmath>
#include <numbers>

#include "core/evaluation.h"
#include "core/path.h"

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Mercury's positions along a straight path, 0.00007 solar radii a second (4.2" a minute),
// one photograph every 20 minutes, two positions 150 s apart each.
std::vector<TimedPosition> Series(int photographs)
{
    std::vector<TimedPosition> positions;
    for (int i = 0; i < photographs; ++i)
        for (double dt : {0.0, 150.0}) {
            const double t = i * 1200.0 + dt;
            positions.push_back({t, -0.9 + 7e-5 * t, -0.2 + 2e-5 * t, i});
        }
    return positions;
}

void Move(std::vector<TimedPosition>& positions, int photograph, double dx, double dy)
{
    for (TimedPosition& p : positions)
        if (p.photograph == photograph) {
            p.x += dx;
            p.y += dy;
        }
}

} // namespace

class TestPath : public QObject {
    Q_OBJECT

private slots:
    void fitsTheStraightPath();
    void findsPhotographsOffThePath_data();
    void findsPhotographsOffThePath();
    void picturePointIsWhereTheEvaluationMeasuresIt_data();
    void picturePointIsWhereTheEvaluationMeasuresIt();
};

void TestPath::fitsTheStraightPath()
{
    const std::optional<StraightPath> path = FitStraightPath(Series(4));
    QVERIFY(path);
    const std::array<double, 2> at = path->At(5000);
    QVERIFY(std::fabs(at[0] - (-0.9 + 0.35)) < 1e-12 && std::fabs(at[1] - (-0.2 + 0.1)) < 1e-12);
    QVERIFY(path->rmsResidual < 1e-12);
    QVERIFY(!FitStraightPath({{10, 0, 0, 0}}));                     // one position
    QVERIFY(!FitStraightPath({{10, 0, 0, 0}, {10, 1, 1, 1}}));      // all at one time
}

// Wrong picks among good ones, even many of them, and scatter that is only scatter.
void TestPath::findsPhotographsOffThePath_data()
{
    QTest::addColumn<int>("photographs");
    QTest::addColumn<std::vector<int>>("moved");
    QTest::addColumn<double>("by");
    QTest::addColumn<std::vector<int>>("off");
    QTest::newRow("all on the path") << 6 << std::vector<int>{} << 0.0 << std::vector<int>{};
    QTest::newRow("one sunspot") << 6 << std::vector<int>{2} << 0.1 << std::vector<int>{2};
    QTest::newRow("two of five") << 5 << std::vector<int>{2, 4} << 0.06 << std::vector<int>{2, 4};
    QTest::newRow("first and last") << 8 << std::vector<int>{0, 7} << 0.05 << std::vector<int>{0, 7};
    QTest::newRow("within parallax") << 6 << std::vector<int>{3} << 0.01 << std::vector<int>{};
    QTest::newRow("too few to judge") << 3 << std::vector<int>{1} << 0.2 << std::vector<int>{};
}

void TestPath::findsPhotographsOffThePath()
{
    QFETCH(int, photographs);
    QFETCH(std::vector<int>, moved);
    QFETCH(double, by);
    std::vector<TimedPosition> positions = Series(photographs);
    for (int photograph : moved) Move(positions, photograph, by, -by / 2);
    QTEST(PhotographsOffPath(positions, 0.02), "off");
}

// A position put on a picture and measured there again gives the same x' and y', for any
// reference direction.
void TestPath::picturePointIsWhereTheEvaluationMeasuresIt_data()
{
    QTest::addColumn<double>("psiDegrees");
    QTest::newRow("west to the right") << 0.0;
    QTest::newRow("west up") << 90.0;
    QTest::newRow("west to the lower left") << 215.0;
}

void TestPath::picturePointIsWhereTheEvaluationMeasuresIt()
{
    QFETCH(double, psiDegrees);
    PreciseCircle sun;
    sun.X = 812.25;
    sun.Y = 640.5;
    sun.Radius = 400;
    const double psi = psiDegrees * std::numbers::pi / 180;
    const std::array<double, 2> point = PicturePointOf(sun, psi, 0.31, -0.55);
    PreciseCircle mercury;
    mercury.X = point[0];
    mercury.Y = point[1];
    mercury.Radius = 2.5;
    const SingleEvaluation e = EvaluateSingleImage(sun, mercury, Real(psi));
    QVERIFY(std::fabs(double(e.XPrime) - 0.31) < 1e-9);
    QVERIFY(std::fabs(double(e.YPrime) + 0.55) < 1e-9);
}

QTEST_GUILESS_MAIN(TestPath)
#include "test_path.moc"
