#include <QtTest>

#include <array>
#include <numbers>
#include <string>

#include "app/evaluate.h"
#include "app/results.h"
#include "app/state.h"
#include "harness/Checks.h"


namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QStringList Lines(const auto& lines)
{
    QStringList list;
    for (const std::string& line : lines)
        list << Q(line);
    return list;
}

// Sun 1, Sun 2, Mercury 1, Mercury 2 in slots 1 to 4.
Marked Circles(Circle sun1, Circle sun2, Circle mercury1, Circle mercury2)
{
    return {Circle{}, sun1, sun2, mercury1, mercury2};
}

// The double exposure of the worked example: 96 s apart, declination 0.
Marked WorkedExample()
{
    return Circles({400, 300, 200}, {700, 300, 200}, {500, 200, 2}, {800, 200, 2});
}

// Circles placed by keys on a picture shown at the factor.
std::array<PreciseCircle, 5> ByKeys(const Marked& marked, int reductionFactor = 1)
{
    std::array<PreciseCircle, 5> precise{};
    for (int slot = 1; slot <= 4; ++slot) precise[slot] = FullSizeCircle(marked[slot], reductionFactor);
    return precise;
}

DoubleEvaluation Evaluated(const Marked& marked) { return EvaluateDoubleExposure(ByKeys(marked), 96, 0); }

const std::string Folder = "/pics/";
const std::string Picture = "transit.jpg";

} // namespace

class TestResults : public QObject {
    Q_OBJECT

private slots:
    void resultsHeader();
    void pixelHeader();

    void doubleResultsLines_data();
    void doubleResultsLines();
    void singleResultsLine_data();
    void singleResultsLine();

    void pixelRecordLine_data();
    void pixelRecordLine();
    void pixelRecordLineOfFittedCircles();

    void secondExposureTime_data();
    void secondExposureTime();
    void leadingNumber_data();
    void leadingNumber();

    void pixelFileNameOf_data();
    void pixelFileNameOf();
    void resultPictureFileNameOf_data();
    void resultPictureFileNameOf();
    void recordRows();
};

void TestResults::resultsHeader()
{
    QCOMPARE(Q(ResultsHeaderLine1()), QString("Position of Mercury (rho',theta',x',y') on the sun"));
    QCOMPARE(Q(ResultsHeaderLine2()),
             QString("        UT        rho'      theta'          x'          y'        rhoS  picture"));
}

void TestResults::pixelHeader()
{
    QCOMPARE(Lines(PixelHeaderLines("17d30'")),
             QStringList({"Pixel positions of Sun 1, Sun 2, Mercury 1 and Mercury 2", "", "deltaS\t17d30'", "",
                          "UT\tdelta t\txS1\tyS1\trS1\txS2\tyS2\trS2\txM1\tyM1\txM2\tyM2"}));
}

void TestResults::doubleResultsLines_data()
{
    QTest::addColumn<Marked>("marked");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("worked example")
        << WorkedExample() << "12:00:00"
        << QStringList{"  12:00:00      0.7071      45.000    0.500000    0.500000",
                       "  12:01:36      0.7071      45.000    0.500000    0.500000     16.00' /pics/transit.jpg"};
    QTest::newRow("half-size picture gives the same results")
        << Circles({200, 150, 100}, {350, 150, 100}, {250, 100, 1}, {400, 100, 1}) << "12:00:00"
        << QStringList{"  12:00:00      0.7071      45.000    0.500000    0.500000",
                       "  12:01:36      0.7071      45.000    0.500000    0.500000     16.00' /pics/transit.jpg"};
    QTest::newRow("no displacement: rhoS n/a, psi 0")
        << Circles({400, 300, 200}, {400, 300, 200}, {500, 200, 2}, {500, 200, 2}) << "12:00:00"
        << QStringList{"  12:00:00      0.7071      45.000    0.500000    0.500000",
                       "  12:01:36      0.7071      45.000    0.500000    0.500000       n/a' /pics/transit.jpg"};
    QTest::newRow("Sun 1 radius 0: Mercury 1 n/a but its direction")
        << Circles({400, 300, 0}, {700, 300, 200}, {500, 200, 2}, {800, 200, 2}) << "23:59:00"
        << QStringList{"  23:59:00         n/a      45.000         n/a         n/a",
                       "  00:00:36      0.7071      45.000    0.500000    0.500000      8.00' /pics/transit.jpg"};
}

void TestResults::doubleResultsLines()
{
    QFETCH(Marked, marked);
    QFETCH(QString, timeText);

    const auto lines = DoubleResultsLines(timeText.toStdString(), 96, Evaluated(marked), Folder, Picture);

    QTEST(Lines(lines), "lines");
}

void TestResults::singleResultsLine_data()
{
    QTest::addColumn<Circle>("sun");
    QTest::addColumn<Circle>("mercury");
    QTest::addColumn<Real>("beta");
    QTest::addColumn<QString>("line");

    const Circle sun{400, 300, 200};
    QTest::newRow("worked example")
        << sun << Circle{500, 200, 2} << Real(30 * Pi / 180)
        << "    12:00:00    0.707107      15.000    0.683013    0.183013      0.00' /pics/transit.jpg";
    QTest::newRow("a full turn stays 360")
        << sun << Circle{500, 300, 2} << Real(-2 * Pi)
        << "    12:00:00    0.500000     360.000    0.500000    0.000000      0.00' /pics/transit.jpg";
    QTest::newRow("Sun radius 0")
        << Circle{400, 300, 0} << Circle{500, 200, 2} << Real(30 * Pi / 180)
        << "    12:00:00         n/a      15.000         n/a         n/a      0.00' /pics/transit.jpg";
}

void TestResults::singleResultsLine()
{
    QFETCH(Circle, sun);
    QFETCH(Circle, mercury);
    QFETCH(Real, beta);

    const SingleEvaluation e = EvaluateSingleImage(FullSizeCircle(sun, 1), FullSizeCircle(mercury, 1), beta);

    QTEST(Q(SingleResultsLine("12:00:00", e, Folder, Picture)), "line");
}

void TestResults::pixelRecordLine_data()
{
    QTest::addColumn<Marked>("marked");
    QTest::addColumn<int>("reductionFactor");
    QTest::addColumn<Real>("psi");
    QTest::addColumn<QString>("line");

    QTest::newRow("worked example")
        << WorkedExample() << 1 << Real(0) << "12:00:00\t96\t400\t300\t200\t700\t300\t200\t500\t200\t800\t200\t   0.00!!!";
    QTest::newRow("factor 2 doubles the pixels")
        << Circles({250, 150, 100}, {350, 150, 100}, {250, 100, 1}, {400, 100, 1}) << 2 << Real(0)
        << "12:00:00\t96\t500\t300\t200\t700\t300\t200\t500\t200\t800\t200\t   0.00!!!";
    QTest::newRow("small values keep their blanks, negative psi")
        << Circles({40, 7, 50}, {10, 37, 50}, {45, 0, 1}, {15, 30, 1}) << 1 << Real(-135)
        << "12:00:00\t96\t 40\t  7\t 50\t 10\t 37\t 50\t 45\t  0\t 15\t 30\t-135.00!!!";
}

void TestResults::pixelRecordLine()
{
    QFETCH(Marked, marked);
    QFETCH(int, reductionFactor);
    QFETCH(Real, psi);

    QTEST(Q(PixelRecordLine("12:00:00", "96", ByKeys(marked, reductionFactor), psi)), "line");
}

// Fitted circles go into the same columns, as whole full-size pixels.
void TestResults::pixelRecordLineOfFittedCircles()
{
    std::array<PreciseCircle, 5> marked = ByKeys(WorkedExample(), 2);
    const std::array<std::array<Real, 3>, 3> covariance{};
    marked[1] = CircleFromFit(800.4, 600.6, 400.5, covariance, 2);   // 400.5 goes to the even 400
    marked[3] = CircleFromFit(1001.5, 399.49, 2.7, covariance, 2);
    QCOMPARE(Q(PixelRecordLine("12:00:00", "96", marked, 0)),
             QString("12:00:00\t96\t800\t601\t400\t1400\t600\t400\t1002\t399\t1600\t400\t   0.00!!!"));
}

void TestResults::secondExposureTime_data()
{
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<int>("timeDifference");
    QTest::addColumn<QString>("secondTime");

    QTest::newRow("seconds carry into minutes and hours") << "12:59:30" << 60 << "13:00:30";
    QTest::newRow("whole minutes") << "06:00:00" << 120 << "06:02:00";
    QTest::newRow("no carry") << "09:05:07" << 3 << "09:05:10";
    QTest::newRow("worked example") << "12:00:00" << 96 << "12:01:36";
    QTest::newRow("past midnight wraps") << "23:59:30" << 60 << "00:00:30";
    QTest::newRow("negative difference wraps backwards") << "00:00:10" << -20 << "23:59:50";
    QTest::newRow("negative difference within the day") << "12:00:00" << -96 << "11:58:24";
    QTest::newRow("fields out of range are carried") << "25:99:99" << 0 << "02:40:39";
    QTest::newRow("blank before a digit") << " 9: 5: 7" << 3 << "09:05:10";
    QTest::newRow("a field without digits counts 0") << "xx:30:1a" << 0 << "00:30:01";
}

void TestResults::secondExposureTime()
{
    QFETCH(QString, timeText);
    QFETCH(int, timeDifference);

    QTEST(Q(SecondExposureTime(timeText.toStdString(), timeDifference)), "secondTime");
}

void TestResults::leadingNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << "12" << 12;
    QTest::newRow("blank before the digit") << " 7" << 7;
    QTest::newRow("digit then other") << "1x" << 1;
    QTest::newRow("other then digit") << "x1" << 0;
    QTest::newRow("sign is no digit") << "-1" << 0;
    QTest::newRow("blanks only") << "  " << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestResults::leadingNumber()
{
    QFETCH(QString, field);
    QTEST(int(LeadingNumber(field.toStdString())), "value");
}

void TestResults::pixelFileNameOf_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("pixel");

    QTest::newRow("before .txt") << "/p/mercury.txt" << "/p/mercuryPixel.txt";
    QTest::newRow("first .txt of the name") << "/p/a.txt.txt" << "/p/aPixel.txt.txt";
    QTest::newRow("folder with .txt is left alone") << "/p.txt/x/results.dat" << "/p.txt/x/resultsPixel.dat";
    QTest::newRow("upper case extension") << "/p/MERCURY.TXT" << "/p/MERCURYPixel.TXT";
    QTest::newRow("no extension") << "/p/results" << "/p/resultsPixel";
    QTest::newRow("no extension in a dotted folder") << "/p.d/results" << "/p.d/resultsPixel";
}

void TestResults::pixelFileNameOf()
{
    QFETCH(QString, results);
    QTEST(Q(PixelFileNameOf(results.toStdString())), "pixel");
}

void TestResults::resultPictureFileNameOf_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("record");

    QTest::newRow(".txt") << "/p/mercury.txt" << "/p/mercury.bmp" << "/p/mercury.csv";
    QTest::newRow("other extension") << "/p/results.dat" << "/p/results.bmp" << "/p/results.csv";
    QTest::newRow("last extension only") << "/p/results.2016.txt" << "/p/results.2016.bmp" << "/p/results.2016.csv";
    QTest::newRow("no extension") << "/p/results" << "/p/results.bmp" << "/p/results.csv";
    QTest::newRow("no extension in a dotted folder") << "/p.d/results" << "/p.d/results.bmp" << "/p.d/results.csv";
}

void TestResults::resultPictureFileNameOf()
{
    QFETCH(QString, results);
    QTEST(Q(ResultPictureFileNameOf(results.toStdString())), "picture");
    QTEST(Q(RecordFileNameOf(results.toStdString())), "record");
}

// The record rows of an evaluation: which Mercury, its time, its Sun, and what a single image
// leaves empty.
void TestResults::recordRows()
{
    const RecordContext context{"23:59:00", "/pics/transit.jpg", 2, 17.5};
    std::array<PreciseCircle, 5> marked = ByKeys(WorkedExample(), 2);
    const std::array<std::array<Real, 3>, 3> covariance{{{0.0016, 0, 0}, {0, 0.0025, 0}, {0, 0, 0.01}}};
    marked[3] = CircleFromFit(1000.25, 400.5, 2.75, covariance, 2);
    const DoubleEvaluation e = EvaluateDoubleExposure(marked, 96, 0);
    const std::array<RecordRow, 2> rows = DoubleRecordRows(context, 96, marked, e);
    QCOMPARE(Q(rows[0].ut), QString("23:59:00"));
    QCOMPARE(Q(rows[1].ut), QString("00:00:36"));
    QCOMPARE(rows[1].mercury, 2);
    QCOMPARE(rows[0].mercury1.x, 1000.25);
    QCOMPARE(rows[0].mercury1.sigmaY, 0.05);
    QVERIFY(rows[0].mercury1.fitted && !rows[0].sun1.fitted);
    QCOMPARE(rows[0].sun1.x, 800.5);   // a key circle at its displayed pixel's centre
    QCOMPARE(rows[1].x, double(e.Mercury[1].XPrime));
    QCOMPARE(rows[0].xSigma, double(e.Mercury[0].XPrimeSigma));
    QCOMPARE(*rows[1].rhosArcmin, double(e.RhoS));
    QVERIFY(!rows[0].rotationDegrees);

    const SingleEvaluation single = EvaluateSingleImage(marked[1], marked[3], 30 * Pi / 180);
    const RecordRow row = SingleRecordRow(context, 30, marked[1], marked[3], single);
    QCOMPARE(*row.rotationDegrees, 30.0);
    QCOMPARE(row.psiDegrees, 30.0);
    QVERIFY(!row.sun2 && !row.mercury2 && !row.rhosArcmin && !row.timeDifferenceSeconds);
    const QString line = Q(RecordLine(row));
    QVERIFY2(line.startsWith("23:59:00,/pics/transit.jpg,1,1,2,,17.5,30,800.5,600.5,400,"), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestResults)
#include "test_resultlines.moc"
