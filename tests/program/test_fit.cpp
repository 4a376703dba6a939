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

namespace {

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
       Mercury2X, Mercury2Y };
constexpr int CircleColumns = 7;
constexpr int FirstSigma = 3;   // within a circle's columns: sigma x, sigma y, sigma r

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
    // of the Sun's radius away): what the fit finds there lies beyond the limb, so f refuses it,
    // says why and leaves the circle; Return then takes the circle as placed by keys.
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
        QCOMPARE(QString::fromStdString(message),
                 QString::fromStdString(FitFailureText(FitFailure::OffTheSun, letter == 'g' ? 1 : 2)));
        QCOMPARE(State.MarkedCount, 3);
        QVERIFY(!State.MarkedFit[3]);   // the circle confirmed is the one placed by keys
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
