// Key f through the real program: a generated double exposure measured with f and Return only,
// compared with its truth on the screen and in the files; what f says where it cannot fit; and
// a short series measured with f, then shown with F5.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/adjust.h"
#include "app/entry.h"
#include "app/fitting.h"
#include "app/state.h"
#include "harness/Program.h"
#include "harness/TestFiles.h"
#include "library/bitmap.h"
#include "library/drawing.h"
#include "library/textfile.h"
#include "tools/samples.h"
#include "tools/seriessamples.h"

Q_DECLARE_METATYPE(SampleSpec)

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;

// The numbers of a results line (time, rho', theta', x', y'[, rhoS']).
QList<double> ResultsNumbers(const QByteArray& line)
{
    QList<double> numbers;
    const QList<QByteArray> words = line.simplified().split(' ');
    for (int i = 1; i < words.size() && i <= 5; ++i) numbers << words[i].chopped(words[i].endsWith('\'') ? 1 : 0).toDouble();
    return numbers;
}

QList<QByteArray> RecordRows(const QString& path)
{
    QList<QByteArray> rows = ReadFileBytes(path).split('\n');
    rows.removeFirst();   // the header
    rows.removeAll(QByteArray());
    return rows;
}

double Field(const QByteArray& row, int column) { return row.trimmed().split(',').value(column).toDouble(); }

// Column numbers of the record file: each circle's x, y, r, their 1-sigmas and whether it was
// fitted.
enum { Sun1X = 8, Sun1Y, Sun1R, Sun1Fitted = 14, Sun2X, Sun2Y, Sun2R, Mercury1X = 22, Mercury1Y, Mercury1Fitted = 28,
       Mercury2X, Mercury2Y, Rho = 38, RhoSigma, X = 42, XSigma, Y, YSigma, RhoS, RhoSSigma, Sun1Squeeze,
       Sun1SqueezeSigma, Sun1SqueezeDegrees, Sun1SqueezeSigmaDegrees, Sun2Squeeze };
constexpr int CircleColumns = 7;
constexpr int FirstSigma = 3;   // within a circle's columns: sigma x, sigma y, sigma r

// A double exposure of two Suns of radius 300 pixels in 1600 x 1000 pixels (shown at 1/2), with
// Mercury at rho', theta'.
SampleSpec DoubleExposure(double rho, double thetaDegrees, uint64_t seed)
{
    SampleSpec spec = RealisticSampleSpec();
    spec.width = 1600;
    spec.height = 1000;
    spec.sunRadius = 300;
    spec.rho = rho;
    spec.thetaDegrees = thetaDegrees;
    spec.seed = seed;
    return spec;
}

// Mercury's radius over the Sun's.
double ShareOf(const SampleSpec& spec)
{
    const SampleTruth truth = SampleGeometry(spec);
    return truth.mercuryRadius / truth.sunRadius;
}

// A sunspot whose penumbra (of radius penumbra, solar radii) touches Mercury from the direction
// aroundDegrees (counter-clockwise from +x, y up, seen from Mercury).
SampleSpot SpotTouchingMercury(const SampleSpec& spec, double penumbra, double aroundDegrees)
{
    const double direction = (spec.psiDegrees + spec.thetaDegrees) * RadiansPerDegree;   // radians
    const double distance = ShareOf(spec) + penumbra;                                      // solar radii
    const double x = spec.rho * std::cos(direction) + distance * std::cos(aroundDegrees * RadiansPerDegree);
    const double y = spec.rho * std::sin(direction) + distance * std::sin(aroundDegrees * RadiansPerDegree);
    return SampleSpot{std::hypot(x, y), std::atan2(y, x) / RadiansPerDegree, 0.4 * penumbra, penumbra, 0.22, 0.75, 5};
}

// The difference of two directions of a short axis (degrees, 180 apart alike), in [0, 90].
double AxisDifference(double aDegrees, double bDegrees)
{
    const double d = std::fmod(std::fabs(aDegrees - bDegrees), 180.0);
    return std::min(d, 180 - d);
}

void PressFitAndConfirm(User& user) { user.Type("f").WaitIdle().Press(Qt::Key_Return).WaitIdle(); }

} // namespace

class TestFit : public QObject {
    Q_OBJECT
    QTemporaryDir* folder = nullptr;
    QString Path(const QString& name) const { return folder->filePath(name); }

private slots:
    void init() { folder = new QTemporaryDir; }
    void cleanup() { delete folder; }

    // A realistic double exposure, shown at 1/2, measured with f and Return alone: the first
    // circle starts far from the Suns, Sun 2 is proposed on Sun 1, Mercury 1 at Sun 1's centre
    // (Mercury stands near it here), Mercury 2 shifted like the Sun.
    void doubleExposureByFitAlone_data()
    {
        QTest::addColumn<char>("letter");
        QTest::newRow("English") << 'e';
        QTest::newRow("German") << 'g';
    }
    void doubleExposureByFitAlone()
    {
        QFETCH(char, letter);
        SampleSpec spec = RealisticSampleSpec();
        spec.width = 1600;
        spec.height = 1000;
        spec.sunRadius = 300;
        spec.rho = 0.15;
        spec.thetaDegrees = 120;
        const SampleTruth truth = WriteSample(spec, Path("double.jpg").toStdString());
        QStringList readout;
        std::array<std::optional<PreciseCircle>, 5> fits;
        {
            ProgramRun program(letter, folder->path());
            User user;
            user.Accept().Choose(Path("double.jpg")).Answer("2").Accept().Accept().Accept().Accept().Answer("0")
                .Answer("0").Answer("330").WaitIdle();
            user.Type("f").WaitIdle().Do([&] {
                readout << QString::number(double(State.CurrentFit ? State.CurrentFit->X : -1));
            });
            user.Press(Qt::Key_Return).WaitIdle();
            PressFitAndConfirm(user);
            PressFitAndConfirm(user);
            PressFitAndConfirm(user);
            user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
            program.Run(user, 90000);
            QCOMPARE(State.ReductionFactor, 2);
            for (int slot = 1; slot <= 4; ++slot) QVERIFY2(State.MarkedFit[slot].has_value(), qPrintable(QString::number(slot)));
            fits = State.MarkedFit;
            // The results screen: fitted circles with one decimal, results with their uncertainty.
            QVERIFY(State.EvaluationDone);
        }
        QVERIFY(std::abs(readout.value(0).toDouble() - truth.sunCentres[0].x) < 0.2);

        // The results file: the same columns, values from the sub-pixel circles.
        const QList<QByteArray> lines = ReadFileBytes(Path("mercury.txt")).split('\n');
        QCOMPARE(lines.size(), 5);
        const QList<double> m1 = ResultsNumbers(lines[2]), m2 = ResultsNumbers(lines[3]);
        QVERIFY2(std::abs(m1[0] - truth.rho) < 0.001, qPrintable(QString::number(m1[0] - truth.rho)));
        QVERIFY2(std::abs(m1[2] - truth.xPrime) < 0.001, lines[2].constData());
        QVERIFY2(std::abs(m1[3] - truth.yPrime) < 0.001, lines[2].constData());
        QVERIFY2(std::abs(m2[2] - truth.xPrime2) < 0.001, lines[3].constData());
        QVERIFY2(std::abs(m2[3] - truth.yPrime2) < 0.001, lines[3].constData());
        const double rhoS = lines[3].simplified().split(' ').value(5).chopped(1).toDouble();
        QVERIFY2(std::abs(rhoS - truth.sunAngularRadiusArcmin) < 0.02, lines[3].constData());
        QVERIFY(lines[3].startsWith("  12:02:30"));

        // The pixel-positions file: whole full-size pixels of the fitted circles.
        const QList<QByteArray> pixels = ReadFileBytes(Path("mercuryPixel.txt")).split('\n');
        const QList<QByteArray> fields = pixels[5].split('\t');
        QCOMPARE(fields[2].trimmed().toInt(), int(std::lround(truth.sunCentres[0].x)));
        QCOMPARE(fields[6].trimmed().toInt(), int(std::lround(truth.sunCentres[1].y)));

        // The record file: every circle fitted, at full precision, near the truth.
        const QList<QByteArray> rows = RecordRows(Path("mercury.csv"));
        QCOMPARE(rows.size(), 2);
        for (int column : {int(Sun1Fitted), int(Mercury1Fitted)}) QCOMPARE(Field(rows[0], column), 1.0);
        QVERIFY(std::abs(Field(rows[0], Sun1X) - truth.sunCentres[0].x) < 0.1);
        QVERIFY(std::abs(Field(rows[0], Sun1Y) - truth.sunCentres[0].y) < 0.1);
        QVERIFY(std::abs(Field(rows[0], Sun1R) - truth.sunRadius) < 0.2);
        QVERIFY(std::abs(Field(rows[0], Sun2X) - truth.sunCentres[1].x) < 0.1);
        QVERIFY(std::abs(Field(rows[0], Mercury1X) - truth.mercuryCentres[0].x) < 0.3);
        QVERIFY(std::abs(Field(rows[1], Mercury2Y) - truth.mercuryCentres[1].y) < 0.3);
        // Each circle's 1-sigmas in x, y and r, in their columns, are the fit's (of Sun 1, Sun 2,
        // Mercury 1, Mercury 2 in every row); x and y differ, so that no column can stand in
        // the other's place.
        for (const QByteArray& row : rows)
            for (int slot = 1; slot <= 4; ++slot) {
                const PreciseCircle& fit = *fits[slot];
                const int first = Sun1X + (slot - 1) * CircleColumns;
                const double sigmas[3] = {double(fit.SigmaX()), double(fit.SigmaY()), double(fit.SigmaRadius())};
                QVERIFY(sigmas[0] != sigmas[1]);
                for (int i = 0; i < 3; ++i) {
                    const double written = Field(row, first + FirstSigma + i);
                    QVERIFY2(std::abs(written - sigmas[i]) <= 1e-12 * sigmas[i],
                             qPrintable(QString("circle %1, sigma %2: %3 written, %4 fitted")
                                            .arg(slot).arg("xyr"[i]).arg(written).arg(sigmas[i])));
                }
            }
    }

    // Where f cannot fit it says why in the status line and leaves the circle as it was.
    void whereNothingCanBeFitted_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<int>("failure");
        QTest::newRow("black picture") << 'e' << "black.bmp" << "0" << int(FitFailure::NoDisc);
        QTest::newRow("black picture, German") << 'g' << "black.bmp" << "0" << int(FitFailure::NoDisc);
        QTest::newRow("circle outside the picture") << 'e' << "small.bmp" << "-3000" << int(FitFailure::CircleOutsidePicture);
        QTest::newRow("1 x 1 picture") << 'e' << "dot.bmp" << "0" << int(FitFailure::PictureTooSmall);
        QTest::newRow("1 x 1 picture, German") << 'g' << "dot.bmp" << "0" << int(FitFailure::PictureTooSmall);
    }
    void whereNothingCanBeFitted()
    {
        QFETCH(char, letter);
        QFETCH(QString, picture);
        QFETCH(QString, offset);
        QFETCH(int, failure);
        QImage black(800, 700, QImage::Format_RGB32);   // the first circle, at (250, 500), lies on it
        black.fill(Qt::black);
        black.save(Path("black.bmp"), "BMP");
        QImage(1, 1, QImage::Format_RGB32).save(Path("dot.bmp"), "BMP");
        WritePicture(Path("small.bmp"), 400, 300);
        ProgramRun program(letter, folder->path());
        User user;
        Circle before, after;
        QImage statusBefore, statusAfter;
        std::string message;
        const QRect statusLine(0, 1024 - 30, 1280, 30);
        user.Accept().Choose(Path(picture)).Accept().Accept().Answer("1").Accept().Answer(offset).Answer("0")
            .Answer("100").WaitIdle()
            .Do([&] { before = State.CurrentCircle; statusBefore = SurfaceImage().copy(statusLine); })
            .Type("f").WaitIdle()
            .Do([&] {
                after = State.CurrentCircle;
                message = State.StatusMessage;
                statusAfter = SurfaceImage().copy(statusLine);
            });
        program.Run(user);
        QCOMPARE(after, before);
        QVERIFY(!State.CurrentFit);
        QCOMPARE(QString::fromStdString(message),
                 QString::fromStdString(FitFailureText(FitFailure(failure), letter == 'g' ? 1 : 2)));
        QVERIFY(statusAfter != statusBefore);   // the message is on the screen
    }

    // A Mercury circle started where only the limb and the sky are near (Mercury stands a third
    // of the Sun's radius away): the dark spots there lie beyond the limb or are no Mercury, so f
    // refuses them, says why and leaves the circle; Return then takes the circle as placed by
    // keys. (Which of the two reasons is given turns on a hundredth of a pixel of the limb.)
    void fakeMercuryIsRefused_data()
    {
        QTest::addColumn<char>("letter");
        QTest::newRow("English") << 'e';
        QTest::newRow("German") << 'g';
    }
    void fakeMercuryIsRefused()
    {
        QFETCH(char, letter);
        SampleSpec spec = RealisticSampleSpec();
        spec.seed = 7;
        spec.rho = 0.65;
        spec.thetaDegrees = 150;
        spec.psiDegrees = 3;
        spec.sunRadius = 420;
        spec.sunX = 760;
        spec.sunY = 720;
        spec.time = "12:30:00";
        WriteSample(spec, Path("fake.jpg").toStdString());
        ProgramRun program(letter, folder->path());
        User user;
        Circle before, after;
        std::string message;
        std::optional<PreciseCircle> fit;
        user.Accept().Choose(Path("fake.jpg")).Answer("2").Answer("12:30:00").Accept().Accept().Accept().Answer("0")
            .Answer("0").Answer("330").WaitIdle();
        PressFitAndConfirm(user);   // Sun 1
        PressFitAndConfirm(user);   // Sun 2
        user.Do([] { BringCircleNear(416, 696, 2); }).WaitIdle()
            .Do([&] { before = State.CurrentCircle; })
            .Type("f").WaitIdle()
            .Do([&] {
                after = State.CurrentCircle;
                message = State.StatusMessage;
                fit = State.CurrentFit;
            })
            .Press(Qt::Key_Return).WaitIdle();
        program.Run(user, 60000);
        QCOMPARE(after, before);
        QVERIFY(!fit);
        const int language = letter == 'g' ? 1 : 2;
        QVERIFY2(message == FitFailureText(FitFailure::OffTheSun, language)
                     || message == FitFailureText(FitFailure::NothingMercuryLike, language),
                 message.c_str());
        QCOMPARE(State.MarkedCount, 3);
        QVERIFY(!State.MarkedFit[3]);   // the circle confirmed is the one placed by keys
    }

    // Photographs the plain fit could not take, measured with f and Return alone (Mercury's
    // circle brought near by keys first): a Sun squeezed by refraction, Mercury in the notch
    // beyond internal contact (its size not known beforehand), Mercury touching a sunspot's
    // penumbra, a limb darkening unlike the Sun's whose light falls to nothing at the edge
    // (mu^0.5), and a phone's processed photograph of a projection. Every circle is fitted;
    // rho', x', y' and rhoS lie within the goals and within 3 sigma of the truth, and a
    // squeezed Sun's squeeze and its direction are in the record file.
    void photographsMadeOtherwise_data()
    {
        QTest::addColumn<SampleSpec>("spec");
        QTest::addColumn<double>("positionGoal");   // solar radii

        SampleSpec squeezed = DoubleExposure(0.6, 200, 21);
        squeezed.squeeze = 0.03;
        squeezed.squeezeDegrees = 60;
        QTest::newRow("Sun squeezed 3 %") << squeezed << 0.001;

        SampleSpec notch = DoubleExposure(0, 80, 22);
        notch.rho = 1 + 0.3 * ShareOf(notch);
        notch.rho2 = notch.rho + 0.05 * ShareOf(notch);
        QTest::newRow("Mercury in the notch") << notch << 0.003;

        SampleSpec spotted = DoubleExposure(0.55, 300, 23);
        spotted.spots = {SpotTouchingMercury(spotted, 0.02, 100)};
        QTest::newRow("Mercury touching a penumbra") << spotted << 0.001;

        SampleSpec stepless = DoubleExposure(0.5, 130, 25);
        stepless.limbLaw = SampleLimbLaw::Power;
        stepless.limbDarkening = 0.5;
        QTest::newRow("limb whose light falls to nothing at the edge") << stepless << 0.001;

        SampleSpec phone;
        MakePhonePhotograph(phone);
        phone.rho = 0.45;
        phone.thetaDegrees = 230;
        phone.seed = 24;
        QTest::newRow("phone photograph") << phone << 0.001;
    }
    void photographsMadeOtherwise()
    {
        QFETCH(SampleSpec, spec);
        QFETCH(double, positionGoal);
        const SampleTruth truth = WriteSample(spec, Path("photograph.jpg").toStdString());
        const bool twoSuns = spec.exposure == SampleExposure::Double;
        const int factor = twoSuns ? 2 : 1;   // the 1600 pixels wide double exposure is shown at 1/2
        ProgramRun program('e', folder->path());
        User user;
        user.Accept().Choose(Path("photograph.jpg"));
        if (twoSuns) user.Answer("2");
        user.Answer(QString::fromStdString(spec.time)).Answer("17.5").Answer(twoSuns ? "2" : "1")
            .Answer(twoSuns ? QString::number(spec.timeDifferenceSeconds) : "0").Answer("0").Answer("0")
            .Answer(QString::number(std::lround(truth.sunRadius / factor))).WaitIdle();
        for (size_t k = 0; k < truth.sunCentres.size(); ++k) PressFitAndConfirm(user);
        QStringList refused;
        for (const SamplePoint& mercury : truth.mercuryCentres) {
            user.Do([mercury, factor] { BringCircleNear(mercury.x, mercury.y, factor); }).WaitIdle()
                .Type("f").WaitIdle()
                .Do([&] { if (!State.CurrentFit) refused << QString::fromStdString(State.StatusMessage); })
                .Press(Qt::Key_Return).WaitIdle();
        }
        user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        program.Run(user, 90000);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
        for (int slot = 1; slot <= 2 * int(truth.sunCentres.size()); ++slot)
            QVERIFY2(State.MarkedFit[slot].has_value(), qPrintable(QString::number(slot)));

        const QList<QByteArray> rows = RecordRows(Path("mercury.csv"));
        QCOMPARE(rows.size(), int(truth.mercuryCentres.size()));
        const struct {
            const char* name;
            int row;   // of the record file: Mercury 1 or 2 (rhoS stands in Mercury 2's)
            int column;
            double truth;
            double goal;
        } quantities[] = {{"rho'", 0, Rho, truth.rho, positionGoal},
                          {"x'", 0, X, truth.xPrime, positionGoal},
                          {"y'", 0, Y, truth.yPrime, positionGoal},
                          {"rho2'", 1, Rho, truth.rho2, positionGoal},
                          {"x2'", 1, X, truth.xPrime2, positionGoal},
                          {"y2'", 1, Y, truth.yPrime2, positionGoal},
                          {"rhoS", 1, RhoS, truth.sunAngularRadiusArcmin, 0.02}};
        double worstSigmas = 0;   // the largest error in units of its 1-sigma
        QString worst;
        for (const auto& q : quantities) {
            if (q.row >= rows.size()) continue;
            const double error = Field(rows[q.row], q.column) - q.truth, sigma = Field(rows[q.row], q.column + 1);
            const QString what = QString("%1 off by %2 at a 1-sigma of %3").arg(q.name).arg(error).arg(sigma);
            QVERIFY2(std::fabs(error) <= q.goal, qPrintable(what));
            if (!(std::fabs(error) <= worstSigmas * sigma)) {
                worstSigmas = std::fabs(error) / sigma;
                worst = what;
            }
        }
        QVERIFY2(worstSigmas <= 3, qPrintable(worst));
        if (spec.squeeze > 0) {
            for (int sun = 0; sun < int(truth.sunCentres.size()); ++sun) {
                const int column = sun == 0 ? Sun1Squeeze : Sun2Squeeze;
                const double squeeze = Field(rows[0], column), sigma = Field(rows[0], column + 1);
                const double degrees = Field(rows[0], column + 2);
                const QString what = QString("Sun %1 squeezed %2 (1-sigma %3) along %4 degrees")
                                         .arg(sun + 1).arg(squeeze).arg(sigma).arg(degrees);
                QVERIFY2(std::fabs(squeeze - truth.squeeze) <= std::max(3 * sigma, 0.001), qPrintable(what));
                QVERIFY2(AxisDifference(degrees, truth.squeezeDegrees) < 3, qPrintable(what));
            }
        }
    }

    // A BMP holds its full-size pixels: f fits there just as on a JPEG.
    void fitOnABmp()
    {
        SampleSpec spec = RealisticSampleSpec();
        spec.exposure = SampleExposure::Single;
        spec.width = 800;
        spec.height = 700;
        spec.sunRadius = 250;
        const SampleTruth truth = WriteSample(spec, Path("single.bmp").toStdString());
        ProgramRun program('e', folder->path());
        User user;
        user.Accept().Choose(Path("single.bmp")).Accept().Accept().Answer("1").Accept().Answer("0").Answer("0")
            .Answer("270").WaitIdle();
        std::optional<PreciseCircle> fit;
        Circle fitted;
        user.Type("f").WaitIdle().Do([&] { fit = State.CurrentFit; fitted = State.CurrentCircle; })
            .Press(Qt::Key_Right).WaitIdle();
        program.Run(user);
        QVERIFY(fit.has_value());
        QVERIFY(std::abs(double(fit->X) - truth.sunCentres[0].x) < 0.1);
        QVERIFY(std::abs(double(fit->Radius) - truth.sunRadius) < 0.2);
        QCOMPARE(fitted, DisplayedCircle(*fit, 1));
        // An arrow key after the fit moves on from the fitted place rounded, placed by keys.
        QCOMPARE(State.CurrentCircle, (Circle{fitted.X + 16, fitted.Y, fitted.Radius}));
        QVERIFY(!State.CurrentFit);
    }

    // Three photographs of a series measured with f (the Mercury circle brought near by keys, as
    // a user does), then F5: the series view in place of the picture, any key returns.
    void seriesOfThreeAndItsView()
    {
        SeriesSampleSettings settings = DefaultSeriesSettings();
        settings.count = 3;
        settings.picture = RealisticSampleSpec();
        settings.picture.width = 1400;
        settings.picture.height = 800;
        settings.picture.sunRadius = 220;
        const SeriesSample series = MakeSeriesSample(settings);
        const std::vector<std::string> pictures = WriteSeriesSample(series, folder->path().toStdString());
        ProgramRun program('e', folder->path());
        User user;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const SampleTruth& truth = series.photographs[i].truth;
            if (i == 0)
                user.Accept().Choose(QString::fromStdString(pictures[0])).Answer("2").Answer(QString::fromStdString(truth.time))
                    .Accept().Accept().Accept().Answer("0").Answer("0").Answer("240").WaitIdle();
            else
                user.Press(Qt::Key_Escape).WaitUntil([] { return State.NewInputPending; }, "a new data entry")
                    .Choose(QString::fromStdString(pictures[i])).Answer("2").Answer(QString::fromStdString(truth.time))
                    .Accept().Accept().Accept().Accept().Accept().Accept().WaitIdle();
            PressFitAndConfirm(user);   // Sun 1
            PressFitAndConfirm(user);   // Sun 2
            for (int k = 0; k < 2; ++k) {
                const SamplePoint mercury = truth.mercuryCentres[k];
                user.Do([mercury] { BringCircleNear(mercury.x, mercury.y, 2); }).WaitIdle();
                PressFitAndConfirm(user);
            }
            user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        }
        QImage before, view, back;
        user.Press(Qt::Key_Right).WaitIdle()   // no circle moves after the evaluation
            .Do([&] { before = SurfaceImage().copy(); })
            .Press(Qt::Key_F5).WaitIdle()
            .Do([&] { view = SurfaceImage().copy(); })
            .Press(Qt::Key_F9).WaitIdle()
            .Type("x").WaitIdle()
            .Do([&] { back = SurfaceImage().copy(); });
        program.Run(user, 120000);
        QCOMPARE(RecordRows(Path("mercury.csv")).size(), 6);
        QVERIFY(view != before);
        QVERIFY(!State.SeriesShown && !State.Paused);
        // F9 saved the series view itself.
        QCOMPARE(QImage(Path("Ergebnis01.bmp"), "BMP").convertToFormat(QImage::Format_RGB32),
                 view.copy(0, 0, 1280, 1024).convertToFormat(QImage::Format_RGB32));
        QVERIFY(back != view);
    }
};

QTEST_MAIN(TestFit)
#include "test_fit.moc"
