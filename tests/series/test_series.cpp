// The path fit, the contacts and the predictions, as tables of paths with known answers.
#include <QtTest>

#include <cmath>
#include <functional>
#include <random>

#include "series/series.h"

namespace {

// Positions exactly on a straight path in the pictures' frame (x', y' in solar radii), one
// every step seconds from the first time of day; times past midnight wrap as the files hold
// them.
SeriesInput OnPath(double x0, double y0, double vx, double vy, int first, int step, int count, double k)
{
    SeriesInput input;
    for (int i = 0; i < count; ++i) {
        const double tau = double(i) * step;
        SeriesPoint p;
        p.timeOfDay = (first + i * step) % 86400;
        p.x = x0 + vx * tau;
        p.y = y0 + vy * tau;
        p.line = i + 1;
        p.radiusRatio = k;
        input.points.push_back(p);
    }
    return input;
}

// A prediction of the plain kind the analysis takes: sizes, times and a path polynomial.
SeriesPrediction PlainPrediction(double semidiameterArcsec, double mercuryRadiusArcsec)
{
    SeriesPrediction p;
    p.date = "2016-05-09";
    p.semidiameterArcsec = semidiameterArcsec;
    p.mercuryRadiusArcsec = mercuryRadiusArcsec;
    return p;
}

QString ContactText(const std::optional<Contact>& c)
{
    return c ? QString::fromStdString(ClockTimeText(c->time.value)) : QString("none");
}

// A bent path: Mercury's place as a cubic in time, in solar radii, over 09:30 to 21:30 UT.
PathPolynomial BentPath()
{
    PathPolynomial path;
    path.centreTime = 55800;
    path.halfSpan = 21600;
    path.coefficients = {{-0.05, 0.3}, {1.25, 0.02}, {0.004, -0.006}, {-0.001, 0.0005}};
    return path;
}

// Least distance of a path from the centre and its time, by brute force: every second, then
// golden sections down to a microsecond.
std::pair<double, double> LeastOf(const std::function<Eigen::Vector2d(double)>& at, double from, double to)
{
    double best = from;
    for (double t = from; t <= to; t += 1)
        if (at(t).norm() < at(best).norm())
            best = t;
    double a = best - 1, b = best + 1;
    const double g = (std::sqrt(5.0) - 1) / 2;
    while (b - a > 1e-6) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        (at(c).norm() < at(d).norm() ? b : a) = at(c).norm() < at(d).norm() ? d : c;
    }
    return {(a + b) / 2, at((a + b) / 2).norm()};
}

// Where the path's distance from the centre passes radius between two times, by halving.
double CrossingOf(const std::function<Eigen::Vector2d(double)>& at, double radius, double inside, double outside)
{
    while (std::abs(outside - inside) > 1e-7) {
        const double middle = (inside + outside) / 2;
        (at(middle).norm() < radius ? inside : outside) = middle;
    }
    return (inside + outside) / 2;
}

SeriesErrorKind ErrorKindOf(const SeriesInput& input)
{
    try {
        AnalyseSeries(input);
    } catch (const SeriesError& e) {
        return e.kind;
    }
    return SeriesErrorKind::CannotRead;   // stands for "no error" here: never thrown by the analysis
}

} // namespace

Q_DECLARE_METATYPE(SeriesErrorKind)

class TestSeries : public QObject {
    Q_OBJECT

private slots:
    void path_data()
    {
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("y0");
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<double>("minSeparation");
        QTest::addColumn<QString>("timeOfMinimum");
        QTest::addColumn<double>("positionAngle");
        QTest::addColumn<QStringList>("contacts");
        // k = 0.01 everywhere: contacts I and IV at 1.01 solar radii, II and III at 0.99.
        // Westward through the centre at 1e-4 solar radii a second: x' = 0 after 9000 s;
        // I and II 1.01 and 0.99 before, III and IV after, in 10^4 s per solar radius.
        QTest::newRow("westward through the centre")
            << -0.9 << 0.0 << 1e-4 << 0.0 << "10:00:00" << 1800 << 11 << false << 0.0 << "12:30:00" << 270.0
            << QStringList{"09:41:40", "09:45:00", "15:15:00", "15:18:20"};
        // Half a solar radius off the centre: half-chords sqrt(1.01^2 - 0.25) and
        // sqrt(0.99^2 - 0.25) over 1e-4 solar radii a second: 8775.5 s and 8544.6 s.
        QTest::newRow("eastward, north of the centre")
            << 0.6 << 0.5 << -1e-4 << 0.0 << "08:00:00" << 1200 << 10 << false << 0.5 << "09:40:00" << 90.0
            << QStringList{"07:13:44", "07:17:35", "12:02:25", "12:06:16"};
        // 0.995 from the centre: inside 1 + k, outside 1 - k, so no inner contacts; the outer
        // ones sqrt(1.01^2 - 0.995^2) / 1e-4 = 1734.2 s from the least distance.
        QTest::newRow("grazing: no inner contacts")
            << -0.3 << 0.995 << 1e-4 << 0.0 << "10:00:00" << 600 << 10 << false << 0.995 << "10:50:00" << 270.0
            << QStringList{"10:21:06", "none", "none", "11:18:54"};
        QTest::newRow("beside the Sun: no contacts")
            << -0.3 << 1.2 << 1e-4 << 0.0 << "10:00:00" << 600 << 10 << false << 1.2 << "10:50:00" << 270.0
            << QStringList{"none", "none", "none", "none"};
        // Northward, crossing midnight: y' = 0 after 5000 s, at 00:53:20; half-chords
        // sqrt(1.01^2 - 0.09) / 1e-4 = 9644.2 s and sqrt(0.99^2 - 0.09) / 1e-4 = 9434.6 s.
        QTest::newRow("across midnight")
            << 0.3 << -0.5 << 0.0 << 1e-4 << "23:30:00" << 600 << 12 << false << 0.3 << "00:53:20" << 0.0
            << QStringList{"22:12:36", "22:16:05", "03:30:35", "03:34:04"};
        // The same picture seen through a star diagonal: y' points south, the motion with it.
        QTest::newRow("mirrored: y' to the south")
            << 0.3 << -0.5 << 0.0 << 1e-4 << "12:00:00" << 600 << 12 << true << 0.3 << "13:23:20" << 180.0
            << QStringList{"10:42:36", "10:46:05", "16:00:35", "16:04:04"};
        // Diagonal, north-westward at 1e-4 per axis: the least distance sqrt(0.02) at
        // x' = -0.1, y' = 0.1 after 3000 s; half-chords sqrt(1.0201 - 0.02) and
        // sqrt(0.9801 - 0.02) over 1.41421e-4 solar radii a second: 7071.4 s and 6928.5 s.
        QTest::newRow("north-westward")
            << -0.4 << -0.2 << 1e-4 << 1e-4 << "06:00:00" << 900 << 9 << false << std::sqrt(0.02) << "06:50:00"
            << 315.0 << QStringList{"04:52:09", "04:54:31", "08:45:29", "08:47:51"};
    }

    void path()
    {
        QFETCH(double, x0);
        QFETCH(double, y0);
        QFETCH(double, vx);
        QFETCH(double, vy);
        QFETCH(QString, first);
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(bool, mirrored);
        QFETCH(double, minSeparation);
        QFETCH(QString, timeOfMinimum);
        QFETCH(double, positionAngle);
        QFETCH(QStringList, contacts);
        const SeriesInput input = OnPath(x0, y0, vx, vy, *ParseClockTime(first.toStdString()), step, count, 0.01);
        SeriesOptions options;
        options.mirrored = mirrored;
        const SeriesAnalysis a = AnalyseSeries(input, options);
        QVERIFY2(std::abs(a.minSeparationRadii.value - minSeparation) < 1e-9,
                 qPrintable(QString::number(a.minSeparationRadii.value, 'g', 12)));
        QCOMPARE(QString::fromStdString(ClockTimeText(a.timeOfMinimum.value)), timeOfMinimum);
        QVERIFY2(std::abs(a.pathPositionAngle.value - positionAngle) < 1e-6 ||
                     std::abs(a.pathPositionAngle.value - positionAngle - 360) < 1e-6,
                 qPrintable(QString::number(a.pathPositionAngle.value, 'g', 12)));
        QStringList found;
        for (const auto& c : a.contacts)
            found << ContactText(c);
        QCOMPARE(found, contacts);
        QCOMPARE(a.radiusRatioSource, RadiusRatioSource::Circles);
        QCOMPARE(a.outliers, 0);
        for (const AnalysedPoint& p : a.points)
            QVERIFY(std::abs(p.along) < 1e-9 && std::abs(p.across) < 1e-9);
    }

    void contactPositionAngles()
    {
        // Westward through the centre: Mercury enters at the east limb (90 degrees) and leaves
        // at the west limb (270 degrees).
        const SeriesAnalysis a = AnalyseSeries(OnPath(-0.9, 0, 1e-4, 0, 36000, 1800, 11, 0.01));
        QCOMPARE(std::lround(a.contacts[0]->positionAngle.value), 90L);
        QCOMPARE(std::lround(a.contacts[1]->positionAngle.value), 90L);
        QCOMPARE(std::lround(a.contacts[2]->positionAngle.value), 270L);
        QCOMPARE(std::lround(a.contacts[3]->positionAngle.value), 270L);
    }

    void outlierIsDownWeighted()
    {
        // Noisy positions with one far off the path: it gets no weight, is reported, and the
        // path is the one the others give.
        SeriesInput input = OnPath(-0.8, 0.3, 7e-5, -1e-5, 40000, 900, 24, 0.0064);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 0.001);
        for (SeriesPoint& p : input.points) {
            p.x += noise(random);
            p.y += noise(random);
        }
        SeriesInput clean = input;
        input.points[9].y += 0.05;   // fifty times the noise
        const SeriesAnalysis a = AnalyseSeries(input);
        const SeriesAnalysis without = AnalyseSeries(clean);
        QCOMPARE(a.outliers, 1);
        QVERIFY(a.points[9].outlier);
        QCOMPARE(a.points[9].weight, 0.0);
        QVERIFY(a.points[9].across > 0.04 || a.points[9].across < -0.04);
        QVERIFY2(std::abs(a.minSeparationRadii.value - without.minSeparationRadii.value) < 0.2 * without.minSeparationRadii.sigma,
                 qPrintable(QString("%1 against %2").arg(a.minSeparationRadii.value).arg(without.minSeparationRadii.value)));
        QVERIFY(std::abs(a.timeOfMinimum.value - without.timeOfMinimum.value) < 0.2 * without.timeOfMinimum.sigma);
        // The scatter, and so the uncertainty, is that of the good points.
        QVERIFY(a.minSeparationRadii.sigma < 1.3 * without.minSeparationRadii.sigma);
    }

    void uncertaintiesFollowTheScatter()
    {
        // With the noise known: the least distance's sigma from the scatter alone, and from
        // stated sigmas, agree; stated sigmas ten times too small are scaled up by the
        // chi-square, stated sigmas ten times too large are believed.
        const double noise = 0.001;
        SeriesInput input = OnPath(-0.8, 0.3, 7e-5, -1e-5, 40000, 600, 40, 0.0064);
        std::mt19937 random(11);
        std::normal_distribution<double> gauss(0, noise);
        for (SeriesPoint& p : input.points) {
            p.x += gauss(random);
            p.y += gauss(random);
        }
        const auto stated = [&](double sigma) {
            SeriesInput copy = input;
            for (SeriesPoint& p : copy.points)
                p.sigmaX = p.sigmaY = sigma;
            return AnalyseSeries(copy);
        };
        const SeriesAnalysis scatter = AnalyseSeries(input);
        const SeriesAnalysis right = stated(noise);
        const SeriesAnalysis tooSmall = stated(noise / 10);
        const SeriesAnalysis tooLarge = stated(noise * 10);
        QVERIFY(!scatter.sigmasFromFile && right.sigmasFromFile);
        QVERIFY2(std::abs(scatter.scatterRadii / noise - 1) < 0.25, qPrintable(QString::number(scatter.scatterRadii)));
        QVERIFY2(std::abs(right.reducedChiSquare - 1) < 0.4, qPrintable(QString::number(right.reducedChiSquare)));
        const double reference = right.minSeparationRadii.sigma;
        QVERIFY(std::abs(scatter.minSeparationRadii.sigma / reference - 1) < 0.3);
        QVERIFY(std::abs(tooSmall.minSeparationRadii.sigma / reference - 1) < 0.3);
        QVERIFY(std::abs(tooLarge.minSeparationRadii.sigma / reference - 10) < 1.5);
        // The expected size: about the noise over the root of the number of positions.
        QVERIFY(reference > 0.5 * noise / std::sqrt(40.0) && reference < 2 * noise / std::sqrt(40.0));
        for (int c = 0; c < 4; ++c)
            QVERIFY(right.contacts[c] && right.contacts[c]->time.sigma > 0 && std::isfinite(right.contacts[c]->time.sigma));
    }

    // A contact lies where Mercury touches the limb: the uncertainty of k and of the solar radius
    // the positions are measured in moves it as well, however well the path itself is known.
    void contactsCarryTheUncertaintyOfTheLimb()
    {
        SeriesInput input = OnPath(-0.9, 0.2, 1e-4, 0, 40000, 600, 20, 0.0064);
        for (SeriesPoint& p : input.points) p.sigmaX = p.sigmaY = 1e-7;   // a path known all but exactly
        const SeriesAnalysis exact = AnalyseSeries(input);
        input.sunRadiusRelativeSigmas.assign(20, 1e-4);
        const SeriesAnalysis limb = AnalyseSeries(input);
        // Contact II at centre distance 1 - k = 0.9936 on a path 0.2 from the centre, crossing at
        // 1e-4 radii a second: d tau / d radius = r / sqrt(r^2 - 0.04) / 1e-4 = 10206 s, times
        // the radius's uncertainty 0.9936 * 1e-4.
        QVERIFY(exact.contacts[1]->time.sigma < 0.01);
        QVERIFY2(std::abs(limb.contacts[1]->time.sigma - 1.014) < 0.01, qPrintable(QString::number(limb.contacts[1]->time.sigma)));
        QCOMPARE(limb.minSeparationRadii.sigma, exact.minSeparationRadii.sigma);   // the path is not moved
        // The spread of the measured k counts likewise.
        input.sunRadiusRelativeSigmas.clear();
        for (size_t i = 0; i < input.points.size(); ++i) input.points[i].radiusRatio = i % 2 ? 0.0065 : 0.0063;
        const SeriesAnalysis spread = AnalyseSeries(input);
        // Their standard deviation 0.0001 sqrt(20 / 19) over the root of their number 20.
        QVERIFY2(std::abs(spread.radiusRatioSigma - 0.0001 / std::sqrt(19.0)) < 2e-7,
                 qPrintable(QString::number(spread.radiusRatioSigma)));
        QVERIFY(spread.contacts[1]->time.sigma > 0.1);
    }

    void refused_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addColumn<SeriesErrorKind>("kind");
        QTest::newRow("no position") << 0 << 600 << SeriesErrorKind::TooFewPositions;
        QTest::newRow("two positions") << 2 << 600 << SeriesErrorKind::TooFewPositions;
        QTest::newRow("all at one time") << 5 << 0 << SeriesErrorKind::AllAtOneTime;
    }

    void refused()
    {
        QFETCH(int, count);
        QFETCH(int, step);
        QFETCH(SeriesErrorKind, kind);
        QCOMPARE(ErrorKindOf(OnPath(-0.5, 0.1, 1e-4, 0, 36000, step, count, 0.01)), kind);
    }

    void threePositionsAreEnough()
    {
        const SeriesAnalysis a = AnalyseSeries(OnPath(-0.5, 0.1, 1e-4, 0, 36000, 600, 3, 0.01));
        QCOMPARE(QString::fromStdString(ClockTimeText(a.timeOfMinimum.value)), QString("11:23:20"));
    }

    void standingStillIsRefused()
    {
        QCOMPARE(ErrorKindOf(OnPath(-0.5, 0.1, 0, 0, 36000, 600, 5, 0.01)), SeriesErrorKind::NoMotion);
    }

    void errorTexts()
    {
        const SeriesError few(SeriesErrorKind::TooFewPositions, 0, {}, 2);
        QCOMPARE(QString::fromStdString(SeriesErrorText(few, "m.txt", 2)),
                 QString("m.txt: only 2 usable positions; the path needs at least 3"));
        QCOMPARE(QString::fromStdString(SeriesErrorText(few, "m.txt", 1)),
                 QString("m.txt: nur 2 auswertbare Positionen; die Bahn braucht mindestens 3"));
        const SeriesError time(SeriesErrorKind::BadTime, 7, "25:00:00");
        QCOMPARE(QString(time.what()),
                 QString("line 7: the time \"25:00:00\" is not hh:mm:ss (hours 0 to 23, minutes and seconds 0 to 59)"));
    }

    void radiusRatioAndScale_data()
    {
        QTest::addColumn<bool>("circles");
        QTest::addColumn<double>("semidiameter");   // of the prediction, arc seconds; 0: none
        QTest::addColumn<double>("mercuryRadius");
        QTest::addColumn<double>("k");
        QTest::addColumn<RadiusRatioSource>("kSource");
        QTest::addColumn<ScaleSource>("scaleSource");
        QTest::newRow("circles win") << true << 950.4 << 6.05 << 0.01 << RadiusRatioSource::Circles << ScaleSource::Prediction;
        QTest::newRow("a May prediction") << false << 950.4 << 6.05 << 6.05 / 950.4 << RadiusRatioSource::Prediction
                                          << ScaleSource::Prediction;
        QTest::newRow("a November prediction") << false << 969.3 << 4.975 << 4.975 / 969.3 << RadiusRatioSource::Prediction
                                               << ScaleSource::Prediction;
        QTest::newRow("neither") << false << 0.0 << 0.0 << DefaultRadiusRatio << RadiusRatioSource::Default << ScaleSource::None;
    }

    void radiusRatioAndScale()
    {
        QFETCH(bool, circles);
        QFETCH(double, semidiameter);
        QFETCH(double, mercuryRadius);
        QFETCH(double, k);
        QFETCH(RadiusRatioSource, kSource);
        QFETCH(ScaleSource, scaleSource);
        SeriesInput input = OnPath(-0.9, 0.2, 1e-4, 0, 36000, 1800, 6, 0.01);
        if (!circles)
            for (SeriesPoint& p : input.points) p.radiusRatio = NotANumber;
        const SeriesPrediction prediction = PlainPrediction(semidiameter, mercuryRadius);
        const SeriesOptions options{semidiameter > 0 ? &prediction : nullptr, false};
        const SeriesAnalysis a = AnalyseSeries(input, options);
        QCOMPARE(a.radiusRatioSource, kSource);
        QVERIFY(std::abs(a.radiusRatio - k) < 1e-12);
        QCOMPARE(a.scaleSource, scaleSource);
        QCOMPARE(std::isnan(a.minSeparationArcsec.value), scaleSource == ScaleSource::None);
        // Measured rhoS wins over the prediction's semidiameter.
        input.sunRadiiArcmin = {15.9, 16.1};
        const SeriesAnalysis measured = AnalyseSeries(input, options);
        QCOMPARE(measured.scaleSource, ScaleSource::Measured);
        QCOMPARE(measured.semidiameterArcsec, 960.0);
        QVERIFY(std::abs(measured.minSeparationArcsec.value - 0.2 * 960) < 1e-6);
    }

    // A series on a bent predicted path, moved by a little and drifting: the analysis follows the
    // bend and finds the least distance and the contacts where they are (brute force on the
    // path itself); a straight path through the same positions misses them by seconds.
    void bentPath_data()
    {
        QTest::addColumn<double>("shiftWest");    // solar radii
        QTest::addColumn<double>("shiftNorth");
        QTest::addColumn<double>("drift");        // solar radii per second, westward
        QTest::newRow("on the predicted path") << 0.0 << 0.0 << 0.0;
        QTest::newRow("moved and drifting") << 0.002 << -0.0015 << 1e-8;
    }

    void bentPath()
    {
        QFETCH(double, shiftWest);
        QFETCH(double, shiftNorth);
        QFETCH(double, drift);
        const double k = 0.0064;
        SeriesPrediction prediction = PlainPrediction(950, 6.08);
        prediction.path = BentPath();
        const auto predicted = [&](double t) { return prediction.path.At(t); };
        const auto observed = [&](double t) {
            return Eigen::Vector2d(prediction.path.At(t) + Eigen::Vector2d(shiftWest + drift * (t - 50000), shiftNorth));
        };
        // The prediction's own contacts and greatest transit, found as the tests find them.
        const auto [greatest, least] = LeastOf(predicted, 40000, 70000);
        prediction.greatestTransit = greatest;
        prediction.leastSeparationArcsec = least * prediction.semidiameterArcsec;
        for (int c = 0; c < 4; ++c) {
            const double radius = c == 0 || c == 3 ? 1 + prediction.RadiusRatio() : 1 - prediction.RadiusRatio();
            prediction.contacts[c] = CrossingOf(predicted, radius, greatest, c < 2 ? 34200 : 77400);
            const Eigen::Vector2d at = predicted(*prediction.contacts[c]);
            prediction.contactPositionAngles[c] = PositionAngleDegrees(at.x(), at.y());
        }
        SeriesInput input;
        for (int i = 0; i < 16; ++i) {
            SeriesPoint p;
            p.timeOfDay = 43000 + 1500 * i;
            p.x = observed(p.timeOfDay).x();
            p.y = observed(p.timeOfDay).y();
            p.radiusRatio = k;
            input.points.push_back(p);
        }
        const SeriesAnalysis a = AnalyseSeries(input, {&prediction, false});
        const auto [time, distance] = LeastOf(observed, 40000, 70000);
        QVERIFY2(std::abs(a.minSeparationRadii.value - distance) < 1e-9, qPrintable(QString::number(a.minSeparationRadii.value - distance)));
        QVERIFY2(std::abs(a.timeOfMinimum.value - time) < 1e-3, qPrintable(QString::number(a.timeOfMinimum.value - time)));
        for (const AnalysedPoint& p : a.points)
            QVERIFY(std::abs(p.along) < 1e-12 && std::abs(p.across) < 1e-12);
        const SeriesAnalysis straight = AnalyseSeries(input);
        double straightMiss = 0;
        for (int c = 0; c < 4; ++c) {
            const double radius = c == 0 || c == 3 ? 1 + k : 1 - k;
            const double contact = CrossingOf(observed, radius, time, c < 2 ? 34200 : 77400);
            QVERIFY2(std::abs(a.contacts[c]->time.value - contact) < 1e-3,
                     qPrintable(QString("contact %1: %2 s").arg(c + 1).arg(a.contacts[c]->time.value - contact)));
            QVERIFY(std::abs(a.comparison->contactSeconds[c]->value - (contact - *prediction.contacts[c])) < 1e-3);
            straightMiss = std::max(straightMiss, std::abs(straight.contacts[c]->time.value - contact));
        }
        QVERIFY2(straightMiss > 5, qPrintable(QString::number(straightMiss)));
        QVERIFY(std::abs(a.comparison->minSeparationArcsec.value - (distance - least) * 950) < 1e-6);
        QVERIFY(std::abs(a.comparison->timeOfMinimumSeconds.value - (time - greatest)) < 1e-3);
        if (shiftWest == 0) {
            QVERIFY(std::abs(a.comparison->pathPositionAngleDegrees.value) < 1e-6);
            for (int c = 0; c < 4; ++c)
                QVERIFY(std::abs(a.comparison->contactPositionAngleDegrees[c]->value) < 1e-4);
        }
    }

    // A short series (six double exposures: too few photographs for their own estimate of the
    // uncertainty) with stated sigmas that are right, ten times too small, ten times too large, or
    // none: over many noisy copies the reported 1-sigma of the least distance and of its time
    // matches their real spread. Too small sigmas are rescued by the reduced chi-square alone.
    void shortSeriesUncertainties_data()
    {
        QTest::addColumn<double>("stated");     // the stated sigma over the real noise; 0: none stated
        QTest::addColumn<double>("expected");   // reported sigma over the real spread
        QTest::newRow("stated right") << 1.0 << 1.0;
        QTest::newRow("stated ten times too small") << 0.1 << 1.0;
        QTest::newRow("stated ten times too large: believed") << 10.0 << 10.0;
        QTest::newRow("none stated: from the scatter") << 0.0 << 1.0;
    }

    void shortSeriesUncertainties()
    {
        QFETCH(double, stated);
        QFETCH(double, expected);
        const double noise = 0.001;
        std::mt19937 random(29);
        std::normal_distribution<double> gauss(0, noise);
        std::vector<double> distances, times, distanceSigmas, timeSigmas;
        for (int trial = 0; trial < 400; ++trial) {
            SeriesInput input;
            for (int photograph = 0; photograph < 6; ++photograph)
                for (int m = 0; m < 2; ++m) {
                    SeriesPoint p;
                    p.timeOfDay = 40000 + 3000 * photograph + 150 * m;
                    p.x = -0.8 + 7e-5 * (p.timeOfDay - 40000) + gauss(random);
                    p.y = 0.3 + gauss(random);
                    p.sigmaX = p.sigmaY = stated > 0 ? stated * noise : NotANumber;
                    p.photograph = photograph;
                    p.mercury = m + 1;
                    input.points.push_back(p);
                }
            const SeriesAnalysis a = AnalyseSeries(input);
            QVERIFY(!a.photographCovariance);
            distances.push_back(a.minSeparationRadii.value);
            times.push_back(a.timeOfMinimum.value);
            distanceSigmas.push_back(a.minSeparationRadii.sigma);
            timeSigmas.push_back(a.timeOfMinimum.sigma);
        }
        const auto spread = [](const std::vector<double>& v) {
            double mean = 0, sum = 0;
            for (double x : v) mean += x / double(v.size());
            for (double x : v) sum += (x - mean) * (x - mean);
            return std::sqrt(sum / double(v.size() - 1));
        };
        const auto average = [](const std::vector<double>& v) {
            double sum = 0;
            for (double x : v) sum += x;
            return sum / double(v.size());
        };
        const double distanceRatio = average(distanceSigmas) / spread(distances);
        const double timeRatio = average(timeSigmas) / spread(times);
        QVERIFY2(std::abs(distanceRatio / expected - 1) < 0.2, qPrintable(QString::number(distanceRatio)));
        QVERIFY2(std::abs(timeRatio / expected - 1) < 0.2, qPrintable(QString::number(timeRatio)));
    }

    // k comes from the Mercury circles the fit placed (a circle placed by hand has no ratio) and
    // not from a position far off the path.
    void radiusRatioFromFittedCirclesOnThePath()
    {
        SeriesInput input = OnPath(-0.8, 0.3, 7e-5, -1e-5, 40000, 900, 14, 0.0064);
        std::mt19937 random(6);
        std::normal_distribution<double> noise(0, 0.0005);
        for (SeriesPoint& p : input.points) {
            p.x += noise(random);
            p.y += noise(random);
        }
        input.points[3].radiusRatio = NotANumber;   // placed by hand
        input.points[8].radiusRatio = 0.0101;       // a circle on something else, far off the path
        input.points[8].y += 0.05;
        const SeriesAnalysis a = AnalyseSeries(input);
        QVERIFY(a.points[8].outlier);
        QCOMPARE(a.outliers, 1);
        QCOMPARE(a.radiusRatioSource, RadiusRatioSource::Circles);
        QCOMPARE(a.radiusRatioCircles, 12);
        QVERIFY2(std::abs(a.radiusRatio - 0.0064) < 1e-12, qPrintable(QString::number(a.radiusRatio, 'g', 10)));
    }

    // rhoS written to 0.01' leaves the mean semidiameter no better than that rounding: the same
    // value twelve times gives 0.6" / sqrt(12), not zero; values written in full give their spread.
    void semidiameterNoBetterThanItsRounding_data()
    {
        QTest::addColumn<double>("resolution");   // arc minutes
        QTest::addColumn<double>("sigma");        // arc seconds
        QTest::newRow("results file: 0.01'") << 0.01 << 0.6 / std::sqrt(12.0);
        QTest::newRow("record file: in full") << 0.0 << 0.0;
    }

    void semidiameterNoBetterThanItsRounding()
    {
        QFETCH(double, resolution);
        QFETCH(double, sigma);
        SeriesInput input = OnPath(-0.8, 0.3, 7e-5, 0, 40000, 900, 12, 0.0064);
        input.sunRadiiArcmin.assign(12, 15.84);
        input.sunRadiusResolutionArcmin = resolution;
        const SeriesAnalysis a = AnalyseSeries(input);
        QCOMPARE(a.semidiameterArcsec, 950.4);
        QVERIFY2(std::abs(a.semidiameterSigmaArcsec - sigma) < 1e-9, qPrintable(QString::number(a.semidiameterSigmaArcsec)));
        // The least distance carries it: 0.3 solar radii of 0.17" each.
        QVERIFY(a.minSeparationArcsec.sigma >= 0.3 * sigma * 0.999);
    }

    void fixedAndSignedText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("signed_");
        QTest::newRow("positive") << 3.14159 << 2 << "3.14" << "+3.14";
        QTest::newRow("negative") << -3.14159 << 1 << "-3.1" << "-3.1";
        QTest::newRow("zero") << 0.0 << 1 << "0.0" << "+0.0";
        QTest::newRow("small negative rounds to zero, not -0.0") << -0.001 << 1 << "0.0" << "+0.0";
        QTest::newRow("negative zero") << -0.0 << 0 << "0" << "+0";
        QTest::newRow("not a number") << NotANumber << 2 << "n/a" << "n/a";
    }

    void fixedAndSignedText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, fixed);
        QFETCH(QString, signed_);
        QCOMPARE(QString::fromStdString(FixedText(value, decimals)), fixed);
        QCOMPARE(QString::fromStdString(SignedText(value, decimals)), signed_);
    }

    void valueAndSigmaText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("sigma");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("the given decimals suffice") << 318.5 << 0.24 << 2 << "318.50\" ± 0.24\"";
        QTest::newRow("more for two digits of the sigma") << 318.4987 << 0.011 << 1 << "318.499\" ± 0.011\"";
        QTest::newRow("a sigma of ten or more") << 14.2 << 12.0 << 0 << "14\" ± 12\"";
        QTest::newRow("three more at most") << 1.0 << 0.00001 << 2 << "1.00000\" ± 0.00001\"";
        QTest::newRow("no sigma") << 5.0 << 0.0 << 1 << "5.0\" ± 0.0\"";
        QTest::newRow("a sigma that cannot be computed") << 5.0 << NotANumber << 1 << "5.0\" ± n/a\"";
    }

    void valueAndSigmaText()
    {
        QFETCH(double, value);
        QFETCH(double, sigma);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ValueAndSigmaText(value, sigma, decimals, "\"")), text);
    }

    void clockTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("noon") << "12:00:00" << 43200;
        QTest::newRow("last second") << "23:59:59" << 86399;
        QTest::newRow("midnight") << "00:00:00" << 0;
        QTest::newRow("hour 24") << "24:00:00" << -1;
        QTest::newRow("minute 60") << "12:60:00" << -1;
        QTest::newRow("second 60") << "12:00:60" << -1;
        QTest::newRow("one-digit hour") << "9:30:00" << -1;
        QTest::newRow("no seconds") << "12:30" << -1;
        QTest::newRow("letters") << "ab:cd:ef" << -1;
        QTest::newRow("blank inside") << "12: 0:00" << -1;
    }

    void clockTimes()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(ParseClockTime(text.toStdString()).value_or(-1), seconds);
        if (seconds >= 0)
            QCOMPARE(QString::fromStdString(ClockTimeText(seconds)), text);
    }

    void continuousTimes()
    {
        // Across midnight the times go on; an earlier photograph measured later goes back.
        QCOMPARE(ContinuousTimes({86000, 86300, 200, 900}), (std::vector<double>{86000, 86300, 86600, 87300}));
        QCOMPARE(ContinuousTimes({43200, 40000, 45000}), (std::vector<double>{43200, 40000, 45000}));
        QCOMPARE(ContinuousTimes({300, 86100}), (std::vector<double>{300, -300}));
        QCOMPARE(QString::fromStdString(ClockTimeText(-300)), QString("23:55:00"));
        QCOMPARE(QString::fromStdString(ClockTimeText(86700.4)), QString("00:05:00"));
    }
};

QTEST_GUILESS_MAIN(TestSeries)
#include "test_series.moc"
