#include <QtTest>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/evaluate.h"
#include "app/state.h"
#include "harness/Checks.h"
#include "harness/WorkedExample.h"
#include "library/input.h"


namespace {

constexpr Real Pi = std::numbers::pi_v<Real>;

Real Radians(Real degrees)
{
    return degrees * Pi / 180;
}

// The TextTable slots the results screen uses, in either language.
std::array<std::string, TextSlots> Texts(bool german)
{
    std::array<std::string, TextSlots> texts{};
    texts[14] = german ? "Sonne" : "Sun";
    texts[19] = german ? "Ergebnisse" : "Results:";
    texts[20] = german ? "Positionswinkel" : "position angle";
    texts[21] = german ? "Winkelradius der Sonne" : "angular radius of the Sun:";
    texts[22] = german ? "Richtung der Verschiebung:" : "angle of displacement:";
    return texts;
}

QString Text(Real value, Real code)
{
    return QString::fromStdString(FormatNumber(value, code));
}

QStringList Rows(const std::vector<std::string>& rows)
{
    QStringList list;
    for (const std::string& row : rows)
        list << QString::fromStdString(row);
    return list;
}

// Sun 1, Sun 2, Mercury 1, Mercury 2 in slots 1 to 4.
Marked Circles(Circle sun1, Circle sun2, Circle mercury1, Circle mercury2)
{
    return {Circle{}, sun1, sun2, mercury1, mercury2};
}

// Circles placed by keys on a picture shown at the factor.
std::array<PreciseCircle, 5> ByKeys(const Marked& marked, int reductionFactor = 1)
{
    std::array<PreciseCircle, 5> precise{};
    for (int slot = 1; slot <= 4; ++slot) precise[slot] = FullSizeCircle(marked[slot], reductionFactor);
    return precise;
}

PreciseCircle KeyCircle(const Circle& circle, int reductionFactor = 1) { return FullSizeCircle(circle, reductionFactor); }

DoubleEvaluation Evaluated(const Marked& marked, int32_t timeDifference, Real declination, int reductionFactor = 1)
{
    return EvaluateDoubleExposure(ByKeys(marked, reductionFactor), timeDifference, declination);
}

// The double exposure of the worked example: Sun 2 300 pixels right of Sun 1, each Mercury
// 100 pixels right of and 100 above its Sun, 96 seconds apart, declination 0.
Marked WorkedExample()
{
    return Circles({400, 300, 200}, {700, 300, 200}, {500, 200, 2}, {800, 200, 2});
}


} // namespace

class TestEvaluate : public QObject {
    Q_OBJECT

private slots:
    void singleImage_data();
    void singleImage();
    void fullTurnStaysAFullTurn();
    void singleImageRows_data();
    void singleImageRows();

    void doubleExposureRows_data();
    void doubleExposureRows();
    void doubleExposureRow_data();
    void doubleExposureRow();

    void bracketsKeepAnglesInOneTurnWithoutMinusZero_data();
    void bracketsKeepAnglesInOneTurnWithoutMinusZero();

    void uncertaintyMatchesMonteCarlo_data();
    void uncertaintyMatchesMonteCarlo();

    void predictedRadius_data();
    void predictedRadius();
};

void TestEvaluate::singleImage_data()
{
    QTest::addColumn<Circle>("sun");
    QTest::addColumn<Circle>("mercury");
    QTest::addColumn<Real>("beta");
    QTest::addColumn<QString>("rho");
    QTest::addColumn<QString>("theta");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");

    const Circle sun{400, 300, 200};
    const Circle upRight{500, 200, 2};   // 45 degrees from the Sun's centre
    QTest::newRow("worked example, rotation 30")
        << sun << upRight << Radians(30) << " 0.707107" << "  15.000" << " 0.683013" << " 0.183013";
    QTest::newRow("Mercury on the centre gives the reduced -beta")
        << sun << Circle{400, 300, 2} << Radians(30) << " 0.000000" << " 330.000" << " 0.000000" << " 0.000000";
    QTest::newRow("rotation -800 is reduced once and stays above 360")
        << sun << upRight << Radians(-800) << " 0.707107" << " 485.000" << "-0.405580" << " 0.579228";
    QTest::newRow("rotation 800 is raised once and stays below 0")
        << sun << upRight << Radians(800) << " 0.707107" << "-395.000" << " 0.579228" << "-0.405580";
    QTest::newRow("Sun radius 0 leaves only the direction")
        << Circle{400, 300, 0} << upRight << Radians(30) << "      n/a" << "  15.000" << "      n/a" << "      n/a";
    QTest::newRow("negative Sun radius leaves only the direction")
        << Circle{400, 300, -200} << upRight << Radians(30) << "      n/a" << "  15.000" << "      n/a" << "      n/a";
}

void TestEvaluate::singleImage()
{
    QFETCH(Circle, sun);
    QFETCH(Circle, mercury);
    QFETCH(Real, beta);

    const SingleEvaluation e = EvaluateSingleImage(KeyCircle(sun), KeyCircle(mercury), beta);

    QTEST(Text(e.RhoPrime, 1.6), "rho");
    QTEST(Text(e.ThetaPrime, 3.3), "theta");
    QTEST(Text(e.XPrime, 1.6), "x");
    QTEST(Text(e.YPrime, 1.6), "y");
}

// Mercury straight along +x with an entered rotation of exactly -2 pi: alpha - beta is 2 pi
// exactly, which the one-step reduction keeps (only values beyond 2 pi lose a turn).
void TestEvaluate::fullTurnStaysAFullTurn()
{
    const SingleEvaluation e = EvaluateSingleImage(KeyCircle({400, 300, 200}), KeyCircle({500, 300, 2}), -2 * Pi);

    QCOMPARE(double(e.ThetaPrime), 360.0);
    QCOMPARE(Text(e.ThetaPrime, 3.3), QString(" 360.000"));
    QCOMPARE(Text(e.XPrime, 1.6), QString(" 0.500000"));
}

void TestEvaluate::singleImageRows_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<Circle>("sun");
    QTest::addColumn<Circle>("mercury");
    QTest::addColumn<int>("reductionFactor");
    QTest::addColumn<QStringList>("rows");

    const QStringList english = {
        "Results:",
        "                          Sun: x:400, y:300, r:200",
        "                      Mercury: x:500, y:200, r:  2",
        "  rho': 0.707107                         (0.7071 ± 0.0023)",
        "               position angle:  15.000°  (15.00° ± 0.17°)",
        "                           x': 0.683013  (0.6830 ± 0.0023)",
        "                           y': 0.183013  (0.1830 ± 0.0021)",
    };
    QTest::newRow("English worked example") << false << Circle{400, 300, 200} << Circle{500, 200, 2} << 1 << english;
    // Twice as coarse a placement in full-size pixels: twice the uncertainty.
    QStringList half = english;
    half[3] = "  rho': 0.707107                         (0.7071 ± 0.0046)";
    half[4] = "               position angle:  15.000°  (15.00° ± 0.33°)";
    half[5] = "                           x': 0.683013  (0.6830 ± 0.0045)";
    half[6] = "                           y': 0.183013  (0.1830 ± 0.0041)";
    QTest::newRow("half-size picture shows full-size pixels and the same results")
        << false << Circle{200, 150, 100} << Circle{250, 100, 1} << 2 << half;
    QTest::newRow("German worked example")
        << true << Circle{400, 300, 200} << Circle{500, 200, 2} << 1
        << QStringList{
               "Ergebnisse",
               "                        Sonne: x:400, y:300, r:200",
               "                      Mercury: x:500, y:200, r:  2",
               "  rho': 0.707107                         (0.7071 ± 0.0023)",
               "              Positionswinkel:  15.000°  (15.00° ± 0.17°)",
               "                           x': 0.683013  (0.6830 ± 0.0023)",
               "                           y': 0.183013  (0.1830 ± 0.0021)",
           };
    QTest::newRow("Sun radius 0")
        << false << Circle{400, 300, 0} << Circle{500, 200, 2} << 1
        << QStringList{
               "Results:",
               "                          Sun: x:400, y:300, r:  0",
               "                      Mercury: x:500, y:200, r:  2",
               "  rho':      n/a                         (n/a ± n/a)",
               "               position angle:  15.000°  (15.00° ± 0.17°)",
               "                           x':      n/a  (n/a ± n/a)",
               "                           y':      n/a  (n/a ± n/a)",
           };
}

void TestEvaluate::singleImageRows()
{
    QFETCH(bool, german);
    QFETCH(Circle, sun);
    QFETCH(Circle, mercury);
    QFETCH(int, reductionFactor);

    const PreciseCircle s = KeyCircle(sun, reductionFactor), m = KeyCircle(mercury, reductionFactor);
    const SingleEvaluation e = EvaluateSingleImage(s, m, Radians(30));

    QTEST(Rows(SingleImageRows(Texts(german), s, m, e)), "rows");
}

void TestEvaluate::doubleExposureRows_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<Marked>("marked");
    QTest::addColumn<int>("reductionFactor");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("English worked example") << false << WorkedExample() << 1 << WorkedExampleRows(false);
    QStringList half = WorkedExampleRows(false);   // twice as coarse a placement: twice the uncertainty
    half[9] = "                        rho1': 0.7071    (0.7071 ± 0.0046)";
    half[10] = "             position angle 1:  45.00°   (45.00° ± 0.31°)";
    half[11] = "                          x1': 0.500000  (0.5000 ± 0.0045)";
    half[12] = "                          y1': 0.500000  (0.5000 ± 0.0039)";
    half[16] = "                        rho2': 0.7071    (0.7071 ± 0.0046)";
    half[17] = "             position angle 2:  45.00°   (45.00° ± 0.41°)";
    half[18] = "                          x2': 0.500000  (0.5000 ± 0.0045)";
    half[19] = "                          y2': 0.500000  (0.5000 ± 0.0051)";
    half[21] = "    angular radius of the Sun: 16.00'    (16.000' ± 0.054')";
    QTest::newRow("half-size picture shows full-size pixels and the same results")
        << false << Circles({200, 150, 100}, {350, 150, 100}, {250, 100, 1}, {400, 100, 1}) << 2 << half;

    QTest::newRow("German worked example") << true << WorkedExample() << 1 << WorkedExampleRows(true);
}

void TestEvaluate::doubleExposureRows()
{
    QFETCH(bool, german);
    QFETCH(Marked, marked);
    QFETCH(int, reductionFactor);

    const DoubleEvaluation e = Evaluated(marked, 96, 0, reductionFactor);

    QTEST(Rows(DoubleExposureRows(Texts(german), ByKeys(marked, reductionFactor), e)), "rows");
}

void TestEvaluate::doubleExposureRow_data()
{
    QTest::addColumn<Marked>("marked");
    QTest::addColumn<int>("timeDifference");
    QTest::addColumn<Real>("declination");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");

    const Circle sun1{400, 300, 200};
    const Circle sun2{700, 300, 200};
    const Circle mercury1{500, 200, 2};
    const Circle mercury2{800, 200, 2};

    QTest::newRow("declination 60 halves rhoS")
        << WorkedExample() << 96 << Radians(60) << 21 << "    angular radius of the Sun:  8.00'";
    QTest::newRow("150 s between the exposures")
        << WorkedExample() << 150 << Real(0) << 21 << "    angular radius of the Sun: 25.00'";

    // Sun 2 up and left of Sun 1 at about 170 degrees; each Mercury at the mirrored -170.
    const Marked backwards = Circles({1000, 1000, 1000}, {189, 857, 1000}, {189, 1143, 2}, {-622, 1000, 2});
    QTest::newRow("displacement at 170 degrees")
        << backwards << 96 << Real(0) << 5 << "        angle of displacement: 170.00°";
    QTest::newRow("theta' 1 is not reduced: -340")
        << backwards << 96 << Real(0) << 10 << "             position angle 1:-340.00°";
    QTest::newRow("theta' 2 is not reduced: -340")
        << backwards << 96 << Real(0) << 17 << "             position angle 2:-340.00°";

    const Marked diagonal = Circles(sun1, {700, 0, 200}, {400, 300, 2}, mercury2);
    QTest::newRow("Mercury on the centre gives -psi")
        << diagonal << 96 << Real(0) << 10 << "             position angle 1: -45.00°";

    const Marked noShift = Circles(sun1, sun1, mercury1, mercury1);
    QTest::newRow("no displacement: psi 0") << noShift << 96 << Real(0) << 5 << "        angle of displacement:   0.00°";
    QTest::newRow("no displacement: rhoS n/a")
        << noShift << 96 << Real(0) << 21 << "    angular radius of the Sun:   n/a'";
    QTest::newRow("no displacement: theta' is Mercury's direction")
        << noShift << 96 << Real(0) << 10 << "             position angle 1:  45.00°";

    const Marked sun1Flat = Circles({400, 300, 0}, sun2, mercury1, mercury2);
    QTest::newRow("Sun 1 radius 0: rho1 n/a") << sun1Flat << 96 << Real(0) << 9 << "                        rho1':    n/a";
    QTest::newRow("Sun 1 radius 0: theta' 1 still computed")
        << sun1Flat << 96 << Real(0) << 10 << "             position angle 1:  45.00°";
    QTest::newRow("Sun 1 radius 0: x1 n/a") << sun1Flat << 96 << Real(0) << 11 << "                          x1':      n/a";
    QTest::newRow("Sun 1 radius 0: Mercury 2 unaffected")
        << sun1Flat << 96 << Real(0) << 16 << "                        rho2': 0.7071";
    QTest::newRow("Sun 1 radius 0: rhoS from the mean radius 100")
        << sun1Flat << 96 << Real(0) << 21 << "    angular radius of the Sun:  8.00'";

    const Marked sun2Flat = Circles(sun1, {700, 300, 0}, mercury1, mercury2);
    QTest::newRow("Sun 2 radius 0: y2 n/a") << sun2Flat << 96 << Real(0) << 19 << "                          y2':      n/a";

    const Marked radiiCancel = Circles({400, 300, -5}, {700, 300, 5}, mercury1, mercury2);
    QTest::newRow("radii summing to 0: rhoS n/a")
        << radiiCancel << 96 << Real(0) << 21 << "    angular radius of the Sun:   n/a'";
}

void TestEvaluate::doubleExposureRow()
{
    QFETCH(Marked, marked);
    QFETCH(int, timeDifference);
    QFETCH(Real, declination);
    QFETCH(int, row);

    const DoubleEvaluation e = Evaluated(marked, timeDifference, declination);
    const std::vector<std::string> rows = DoubleExposureRows(Texts(false), ByKeys(marked), e);

    QFETCH(QString, text);   // the value; its uncertainty follows
    QCOMPARE(QString::fromStdString(rows.at(row)).left(text.size()), text);
}

// The rows keep the form the results file has, -340.00° and -0.000000 included; the brackets
// behind them give the angle within one turn and a zero without its minus sign.
void TestEvaluate::bracketsKeepAnglesInOneTurnWithoutMinusZero_data()
{
    QTest::addColumn<Marked>("marked");
    QTest::addColumn<Real>("mercury1Y");   // Mercury 1's y, full-size pixels, as a fit gives it
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");       // the row's own part
    QTest::addColumn<QString>("bracket");    // how the bracket begins

    const Marked backwards = Circles({1000, 1000, 1000}, {189, 857, 1000}, {189, 1143, 2}, {-622, 1000, 2});
    QTest::newRow("theta' -340: 20 in the bracket")
        << backwards << Real(1143) << 10 << "             position angle 1:-340.00°" << "   (20.0";
    const Marked level = Circles({400, 300, 200}, {700, 300, 200}, {500, 300, 2}, {800, 200, 2});
    QTest::newRow("a hair below the line: theta' -0.00") << level << Real(300.0000001) << 10
                                                         << "             position angle 1:  -0.00°" << "   (0.00° ";
    QTest::newRow("a hair below the line: y' -0.000000") << level << Real(300.0000001) << 12
                                                         << "                          y1':-0.000000" << "  (0.0";
}

void TestEvaluate::bracketsKeepAnglesInOneTurnWithoutMinusZero()
{
    QFETCH(Marked, marked);
    QFETCH(Real, mercury1Y);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, bracket);
    std::array<PreciseCircle, 5> circles = ByKeys(marked);
    std::array<std::array<Real, 3>, 3> covariance{};
    covariance[0][0] = covariance[1][1] = covariance[2][2] = Real(1) / 12;
    circles[3] = CircleFromFit(marked[3].X, mercury1Y, marked[3].Radius, covariance, 1);
    const DoubleEvaluation e = EvaluateDoubleExposure(circles, 96, 0);
    const QString shown = QString::fromStdString(DoubleExposureRows(Texts(false), circles, e).at(row));
    QVERIFY2(shown.startsWith(text + bracket), qPrintable(shown));
    QVERIFY2(!shown.contains("(-"), qPrintable(shown));
}

namespace {

// A fitted circle with correlated errors, as a fit of a partly hidden limb gives them.
PreciseCircle Fitted(Real x, Real y, Real r, Real sx, Real sy, Real sr, Real rhoXR)
{
    std::array<std::array<Real, 3>, 3> c{};
    c[0][0] = sx * sx;
    c[1][1] = sy * sy;
    c[2][2] = sr * sr;
    c[0][2] = c[2][0] = rhoXR * sx * sr;
    return CircleFromFit(x, y, r, c, 2);
}

// A draw from the circle's error distribution (Cholesky factor of its covariance), the part of
// its radius's variance that the Suns share taken out: that part is drawn once for all of them.
PreciseCircle Drawn(const PreciseCircle& c, std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    auto v = c.Covariance;
    v[2][2] -= c.SharedRadiusVariance;
    const Real l00 = std::sqrt(v[0][0]);
    const Real l10 = v[1][0] / l00, l20 = v[2][0] / l00;
    const Real l11 = std::sqrt(v[1][1] - l10 * l10);
    const Real l21 = (v[2][1] - l20 * l10) / l11;
    const Real l22 = std::sqrt(v[2][2] - l20 * l20 - l21 * l21);
    const Real a = normal(random), b = normal(random), d = normal(random);
    PreciseCircle drawn = c;
    drawn.X += l00 * a;
    drawn.Y += l10 * a + l11 * b;
    drawn.Radius += l20 * a + l21 * b + l22 * d;
    return drawn;
}

Real StandardDeviation(const std::vector<Real>& values)
{
    Real mean = 0, square = 0;
    for (Real v : values) mean += v;
    mean /= values.size();
    for (Real v : values) square += (v - mean) * (v - mean);
    return std::sqrt(square / (values.size() - 1));
}

using Circles5 = std::array<PreciseCircle, 5>;

} // namespace

Q_DECLARE_METATYPE(Circles5)

// The propagated uncertainties against the spread of the results when the circles are drawn
// from their own error distributions.
void TestEvaluate::uncertaintyMatchesMonteCarlo_data()
{
    QTest::addColumn<Circles5>("circles");
    QTest::addColumn<bool>("doubleExposure");
    QTest::newRow("double exposure by keys") << ByKeys(WorkedExample()) << true;
    Circles5 fitted{};
    fitted[1] = Fitted(812.3, 701.4, 401.2, 0.03, 0.04, 0.06, 0.8);
    fitted[2] = Fitted(1716.9, 688.0, 401.0, 0.05, 0.03, 0.07, -0.6);
    fitted[3] = Fitted(484.1, 688.8, 2.6, 0.08, 0.09, 0.1, 0);
    fitted[4] = Fitted(1389.0, 675.2, 2.6, 0.07, 0.08, 0.1, 0);
    QTest::newRow("double exposure, fitted with correlations") << fitted << true;
    Circles5 mixed = fitted;
    mixed[3] = FullSizeCircle({242, 344, 3}, 2);
    QTest::newRow("fitted Suns, Mercury 1 by keys") << mixed << true;
    QTest::newRow("single image, fitted") << fitted << false;
    // What the limb model misses puts both Suns' radii off together: a good part of their variance.
    Circles5 shared = fitted;
    shared[1].SharedRadiusVariance = 0.3 * shared[1].Covariance[2][2];
    shared[2].SharedRadiusVariance = 0.5 * shared[2].Covariance[2][2];
    QTest::newRow("double exposure, the Suns' radii off together") << shared << true;
}

void TestEvaluate::uncertaintyMatchesMonteCarlo()
{
    QFETCH(Circles5, circles);
    QFETCH(bool, doubleExposure);
    constexpr int Draws = 20000;
    std::mt19937_64 random(20161109);
    std::vector<std::vector<Real>> values(10);
    std::vector<Real> sigmas;
    const auto quantities = [&](const Circles5& c) -> std::vector<Real> {
        if (!doubleExposure) {
            const SingleEvaluation e = EvaluateSingleImage(c[1], c[3], Radians(12));
            return {e.RhoPrime, e.ThetaPrime, e.XPrime, e.YPrime};
        }
        const DoubleEvaluation e = EvaluateDoubleExposure(c, 150, Radians(17.5));
        return {e.Mercury[0].RhoPrime, e.Mercury[0].ThetaPrime, e.Mercury[0].XPrime, e.Mercury[0].YPrime,
                e.Mercury[1].RhoPrime, e.Mercury[1].ThetaPrime, e.Mercury[1].XPrime, e.Mercury[1].YPrime,
                e.Psi, e.RhoS};
    };
    if (doubleExposure) {
        const DoubleEvaluation e = EvaluateDoubleExposure(circles, 150, Radians(17.5));
        for (const MercuryEvaluation& m : e.Mercury)
            sigmas.insert(sigmas.end(), {m.RhoPrimeSigma, m.ThetaPrimeSigma, m.XPrimeSigma, m.YPrimeSigma});
        sigmas.insert(sigmas.end(), {e.PsiSigma, e.RhoSSigma});
    } else {
        const SingleEvaluation e = EvaluateSingleImage(circles[1], circles[3], Radians(12));
        sigmas = {e.RhoPrimeSigma, e.ThetaPrimeSigma, e.XPrimeSigma, e.YPrimeSigma};
    }
    std::normal_distribution<double> normal;
    for (int i = 0; i < Draws; ++i) {
        Circles5 drawn = circles;
        for (int slot = 1; slot <= 4; ++slot) drawn[slot] = Drawn(circles[slot], random);
        const Real together = normal(random);
        for (int slot = 1; slot <= 4; ++slot) drawn[slot].Radius += std::sqrt(circles[slot].SharedRadiusVariance) * together;
        const std::vector<Real> q = quantities(drawn);
        for (size_t k = 0; k < q.size(); ++k) values[k].push_back(q[k]);
    }
    for (size_t k = 0; k < sigmas.size(); ++k) {
        const double spread = double(StandardDeviation(values[k]));
        // 20000 draws measure a standard deviation to about 0.5 %.
        QVERIFY2(std::abs(double(sigmas[k]) / spread - 1) < 0.03,
                 qPrintable(QString("quantity %1: propagated %2, spread %3").arg(k).arg(double(sigmas[k])).arg(spread)));
    }
}

void TestEvaluate::predictedRadius_data()
{
    QTest::addColumn<int>("sunRadius");
    QTest::addColumn<int>("predicted");

    QTest::newRow("100") << 100 << 3;
    QTest::newRow("400") << 400 << 5;
    QTest::newRow("1000") << 1000 << 8;
    QTest::newRow("2000") << 2000 << 15;
    QTest::newRow("0") << 0 << 2;
}

void TestEvaluate::predictedRadius()
{
    QFETCH(int, sunRadius);
    QTEST(int(PredictedRadius(sunRadius)), "predicted");
}

QTEST_GUILESS_MAIN(TestEvaluate)
#include "test_evaluate.moc"
