// Screens through the real program with real key events, in both builds: what the help page and
// the series view give back, the status line of the closing drawing, the magnifier's key where
// no circle is adjusted, and Backspace taking a confirmed circle back.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

#include "app/adjust.h"
#include "app/magnifier.h"
#include "app/entry.h"
#include "app/startup.h"
#include "app/state.h"
#include "harness/Program.h"
#include "harness/Scenario.h"
#include "harness/TestFiles.h"
#include "harness/WorkedExample.h"
#include "library/FensterGraf.h"
#include "library/drawing.h"
#include "library/textfile.h"
#include "tools/samples.h"

namespace {

void Confirm(User& user) { user.Press(Qt::Key_Return).WaitIdle(); }

// Data entry of the worked double exposure: start circle (250, 500, 200) at offset (0, 0).
void EnterWorkedExample(User& user, const QString& picture, bool firstEntry = true)
{
    if (firstEntry) user.Accept();
    user.Choose(picture).Answer("12:00:00").Answer("0").Answer("2").Answer("96").Answer("0").Answer("0").Answer("200")
        .WaitIdle();
}

const Circle Start{250, 500, 200}, Sun1{400, 300, 200}, Sun2{700, 300, 200}, Mercury1{500, 200, 2};

// The worked double exposure up to the results screen.
void MeasureWorkedExample(User& user)
{
    AdjustCircle(user, Start, Sun1);
    Confirm(user);
    AdjustCircle(user, Sun1, Sun2);   // Sun 2 is proposed at Sun 1 in a first measurement
    Confirm(user);
    AdjustCircle(user, {400, 300, 3}, Mercury1);   // Sun 1's centre, radius predicted from 200
    Confirm(user);
    Confirm(user);   // Mercury 2 is proposed where it is: Mercury 1 shifted like the Sun
    user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
}

void BothBuilds()
{
    QTest::addColumn<char>("letter");
    QTest::newRow("English") << 'e';
    QTest::newRow("German") << 'g';
}

QImage Surface() { return SurfaceImage().copy(); }

// Data entry of a single exposure BMP with the picture at an offset and the start radius given.
void EnterSingleImage(User& user, const QString& picture, const QString& offsetX, const QString& radius)
{
    user.Accept().Choose(picture).Accept().Accept().Answer("1").Answer("0").Answer(offsetX).Answer("0").Answer(radius)
        .WaitIdle();
}

// A single exposure with Mercury on its Sun and no spots but those given.
SampleSpec SingleImage(int width, int height, double sunX, double sunY, double sunRadius, double rho, double theta)
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = width;
    spec.height = height;
    spec.sunX = sunX;
    spec.sunY = sunY;
    spec.sunRadius = sunRadius;
    spec.rho = rho;
    spec.thetaDegrees = theta;
    spec.spots.clear();
    return spec;
}

bool LightRedNear(const QImage& image, int x, int y, int reach)
{
    for (int v = y - reach; v <= y + reach; ++v)
        for (int u = x - reach; u <= x + reach; ++u)
            if (image.pixel(u, v) == ColourTable[ColLightRed]) return true;
    return false;
}

// The status line band at the bottom of the screen.
QRect StatusBand() { return QRect(0, MaxY() - 30, MaxX() + 1, 31); }

// The measurement state that a confirmation changes, to compare before and after.
struct Snapshot {
    Circle current;
    std::array<Circle, 5> marked;
    int markedCount, stepWidth, shiftX, shiftY, marksListY;
    bool operator==(const Snapshot&) const = default;
};
Snapshot Now()
{
    return {State.CurrentCircle, State.MarkedCircle, State.MarkedCount, State.StepWidth,
            State.SunShiftX,     State.SunShiftY,     State.MarksListY};
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT
    QTemporaryDir* folder = nullptr;
    QString Path(const QString& name) const { return folder->filePath(name); }

private slots:
    void init()
    {
        folder = new QTemporaryDir;
        WritePicture(Path("transit.bmp"), 1000, 700);
    }
    void cleanup() { delete folder; }

    // F1 and F5 on the results screen: the next key brings the results screen back, not the
    // picture with a stale readout. F9 in the series view saves it and leaves it up.
    void resultsScreenComesBack_data() { BothBuilds(); }
    void resultsScreenComesBack()
    {
        QFETCH(char, letter);
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"));
        MeasureWorkedExample(user);
        QImage results, help, afterHelp, series, afterSeries;
        user.Do([&] { results = Surface(); })
            .Press(Qt::Key_F1).WaitIdle().Do([&] { help = Surface(); })
            .Type("x").WaitIdle().Do([&] { afterHelp = Surface(); })
            .Press(Qt::Key_F5).WaitIdle().Do([&] { series = Surface(); })
            .Press(Qt::Key_F9).WaitIdle()
            .Press(Qt::Key_Right).WaitIdle().Do([&] { afterSeries = Surface(); });
        program.Run(user, 60000);
        QVERIFY(help != results);
        QVERIFY(series != results);
        QVERIFY(afterHelp == results);
        QVERIFY(afterSeries == results);
        QVERIFY(!State.Paused && !State.HelpShown && !State.SeriesShown);
        QCOMPARE(QImage(Path("Ergebnis01.bmp"), "BMP").convertToFormat(QImage::Format_RGB32),
                 series.copy(0, 0, 1280, 1024).convertToFormat(QImage::Format_RGB32));
    }

    // After the evaluation a pan shows the picture again, without the readout of a circle (none
    // is adjusted); F5 and a key give back that picture, still without a readout.
    void pannedPictureComesBackWithoutReadout_data() { BothBuilds(); }
    void pannedPictureComesBackWithoutReadout()
    {
        QFETCH(char, letter);
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"));
        MeasureWorkedExample(user);
        QImage panned, back;
        user.Type("w").WaitIdle().Do([&] { panned = Surface(); })
            .Press(Qt::Key_F5).WaitIdle().Type("x").WaitIdle().Do([&] { back = Surface(); });
        program.Run(user, 60000);
        // The readout's place at the top left shows the picture in both, and so does the rest.
        const QRect readout(0, 0, 300, 5 * LineHeight);
        QVERIFY(back.copy(readout) == panned.copy(readout));
        const QRect picture(0, 5 * LineHeight, 1000, 600);
        QVERIFY(back.copy(picture) == panned.copy(picture));
    }

    // The closing drawing's status line, shown for the whole wait and saved in the evaluation
    // picture, holds only what Esc does: nothing of the longer line before it, nor a message
    // of a fit that failed.
    void statusLineOfTheClosingDrawing_data() { BothBuilds(); }
    void statusLineOfTheClosingDrawing()
    {
        QFETCH(char, letter);
        QImage expected;
        {
            ProgramRun program(letter, folder->path());
            User user;
            EnterWorkedExample(user, Path("transit.bmp"));
            AdjustCircle(user, Start, Sun1);
            Confirm(user);
            AdjustCircle(user, Sun1, Sun2);
            Confirm(user);
            AdjustCircle(user, {400, 300, 3}, Mercury1);
            Confirm(user);
            std::string message;
            user.Type("f").WaitIdle().Do([&] { message = State.StatusMessage; });   // nothing like Mercury there
            Confirm(user);
            user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
            program.Run(user, 60000);
            QVERIFY(!message.empty());
            // The same status line drawn alone on black.
            SetFillColor(255, ColBlack, ColBlack);
            FillBox(0, 0, MaxX() + 1, MaxY() + 1);
            SetTextAlign(0, 0);
            SetFont("Courier", 12, 1);
            const std::string one = Text(SlotNewInput);
            DrawText(0, MaxY(), one, ColWhite);
            const int x = int(one.size()) * CharWidth;
            SetFont("Courier", 16, 1);
            DrawText(x, MaxY(), " ", ColLightRed);
            expected = Surface().copy(StatusBand());
        }
        const QImage saved = QImage(Path("mercury.bmp"), "BMP").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.copy(StatusBand()), expected.convertToFormat(QImage::Format_RGB32));
    }

    // Key m where no circle is adjusted: on the results screen its last line says whether the
    // magnifier is on; the next measurement's first circle has the insets at once.
    void magnifierKeyWithoutACircle_data() { BothBuilds(); }
    void magnifierKeyWithoutACircle()
    {
        QFETCH(char, letter);
        WritePicture(Path("second.bmp"), 1000, 700);
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"));
        MeasureWorkedExample(user);
        QImage results, on, off;
        int placesOnResults = -1, placesOnFirstCircle = 0;
        bool onAfterFirstKey = false;
        user.Do([&] { results = Surface(); })
            .Type("m").WaitIdle().Do([&] {
                on = Surface();
                onAfterFirstKey = State.MagnifierOn;
                placesOnResults = int(State.MagnifierPlaces.size());
            })
            .Type("m").WaitIdle().Do([&] { off = Surface(); })
            .Type("m").Press(Qt::Key_Escape).WaitUntil([] { return State.NewInputPending; }, "a new data entry");
        EnterWorkedExample(user, Path("second.bmp"), false);
        user.Do([&] { placesOnFirstCircle = int(State.MagnifierPlaces.size()); });
        program.Run(user, 60000);
        QVERIFY(onAfterFirstKey);
        QCOMPARE(placesOnResults, 0);
        // The words are on the results screen's last line, right of its text; the rest stays.
        const QRect words(0, MaxY() - 20, MaxX() + 1, 21);
        QVERIFY(on.copy(words) != results.copy(words));
        QVERIFY(off.copy(words) != on.copy(words));
        QVERIFY(on.copy(0, 0, MaxX() + 1, MaxY() - 20) == results.copy(0, 0, MaxX() + 1, MaxY() - 20));
        QCOMPARE(placesOnFirstCircle, 4);   // the first circle is a Sun: four insets
    }

    // The magnifier on a Sun at the screen's left edge: the top and bottom insets lie inside the
    // disc. Then Mercury close to the limb: its inset shows the Sun's limb circle too.
    void magnifierAtTheLimb_data() { BothBuilds(); }
    void magnifierAtTheLimb()
    {
        QFETCH(char, letter);
        const SampleTruth truth =
            WriteSample(SingleImage(800, 600, 300, 300, 200, 0.975, 0), Path("limb.bmp").toStdString());
        ProgramRun program(letter, folder->path());
        User user;
        EnterSingleImage(user, Path("limb.bmp"), "-260", "200");
        QList<ScreenRect> sunPlaces, mercuryPlaces;
        Circle sun;
        QImage mercuryInset;
        const auto places = [] { return QList<ScreenRect>(State.MagnifierPlaces.begin(), State.MagnifierPlaces.end()); };
        user.Type("f").WaitIdle().Type("m").WaitIdle().Do([&] { sunPlaces = places(); sun = State.CurrentCircle; });
        Confirm(user);
        const SamplePoint mercury = truth.mercuryCentres[0];
        user.Do([mercury] { BringCircleNear(mercury.x, mercury.y, 1); }).WaitIdle()
            .Do([&] { mercuryPlaces = places(); mercuryInset = Surface(); });
        program.Run(user, 60000);
        QCOMPARE(sun.X - 260, 40);   // the Sun's centre 40 pixels from the screen's left edge
        QCOMPARE(sunPlaces.size(), 4);
        for (int i : {0, 1}) {
            const ScreenRect& p = sunPlaces[i];
            const double middleX = p.X + p.Width / 2.0, middleY = p.Y + p.Height / 2.0;
            QVERIFY2(std::hypot(middleX - 40, middleY - sun.Y) < sun.Radius,
                     qPrintable(QString("inset %1 at %2, %3").arg(i).arg(p.X).arg(p.Y)));
        }
        QCOMPARE(mercuryPlaces.size(), 1);
        // The limb's point beside Mercury, 5 full-size pixels right of it: 40 screen pixels right
        // of the inset's middle.
        const ScreenRect& p = mercuryPlaces[0];
        const double limbX = truth.sunCentres[0].x + truth.sunRadius;
        const int u = p.X + 80 + int(std::lround((limbX - std::round(mercury.x)) * 8));
        QVERIFY(LightRedNear(mercuryInset, u, p.Y + 80, 2));
        QVERIFY(!LightRedNear(mercuryInset, u - 12, p.Y + 80, 2));   // nothing drawn between
    }

    // Mercury's inset is not put over a sunspot beside Mercury, where it would go first without
    // the spot.
    void magnifierBesideASunspot_data() { BothBuilds(); }
    void magnifierBesideASunspot()
    {
        QFETCH(char, letter);
        SampleSpec spec = SingleImage(1000, 800, 500, 400, 300, 0.5, 100);
        const SamplePoint mercury{500 + 150 * std::cos(100 * M_PI / 180), 400 - 150 * std::sin(100 * M_PI / 180)};
        const double spotX = mercury.x + 100 - 500, spotY = 400 - (mercury.y - 100);   // from the centre, y up
        SampleSpot spot;
        spot.rho = std::hypot(spotX, spotY) / 300;
        spot.directionDegrees = std::atan2(spotY, spotX) * 180 / M_PI;
        spot.umbraRadius = 0.015;
        spot.penumbraRadius = 0.035;
        spec.spots = {spot};
        const SampleTruth truth = WriteSample(spec, Path("spot.bmp").toStdString());
        ProgramRun program(letter, folder->path());
        User user;
        EnterSingleImage(user, Path("spot.bmp"), "0", "300");
        QList<ScreenRect> places;
        user.Type("f").WaitIdle();
        Confirm(user);
        user.Do([&] { BringCircleNear(truth.mercuryCentres[0].x, truth.mercuryCentres[0].y, 1); }).WaitIdle()
            .Type("m").WaitIdle()
            .Do([&] { places = QList<ScreenRect>(State.MagnifierPlaces.begin(), State.MagnifierPlaces.end()); });
        program.Run(user, 60000);
        const SamplePoint seen = truth.spotCentres[0][0];
        QVERIFY(std::abs(seen.x - (mercury.x + 100)) < 1 && std::abs(seen.y - (mercury.y - 100)) < 1);
        QCOMPARE(places.size(), 1);
        const ScreenRect spotArea{int(seen.x) - 8, int(seen.y) - 8, 17, 17};
        QVERIFY2(!places[0].Intersects(spotArea), qPrintable(QString("inset at %1, %2").arg(places[0].X).arg(places[0].Y)));
        const ScreenRect mercuryArea{int(mercury.x) - 6, int(mercury.y) - 6, 13, 13};
        QVERIFY(!places[0].Intersects(mercuryArea));
    }

    // The help page names the program's own keys below the others, in the build's language.
    void helpPageNamesTheProgramsKeys_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QStringList>("lines");   // at y = 20 .. 23 line heights
        QTest::newRow("English") << 'e'
                                 << QStringList{"      \"f\": Fit of the circle to the picture (limb or Mercury)",
                                                "      \"m\": Magnifier on/off",
                                                "     \"F5\": Mercury's path from this run's results",
                                                "\"Backspace\": Taking back the last confirmed circle"};
        QTest::newRow("German") << 'g'
                                << QStringList{"      \"f\": Anpassung des Kreises an das Bild (Sonnenrand oder Merkur)",
                                               "      \"m\": Lupe ein/aus",
                                               "     \"F5\": Merkurs Bahn aus den Ergebnissen dieses Laufs",
                                               "\"Rücktaste\": Rücknahme des zuletzt bestätigten Kreises"};
    }
    void helpPageNamesTheProgramsKeys()
    {
        QFETCH(char, letter);
        QFETCH(QStringList, lines);
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"));
        QImage help;
        user.Press(Qt::Key_F1).WaitIdle().Do([&] { help = Surface(); }).Type("x").WaitIdle();
        program.Run(user);
        // The same lines drawn on black where the page has them.
        SetFillColor(255, ColBlack, ColBlack);
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
        SetFont("Courier", 10, 1);
        SetTextAlign(0, 0);
        for (int i = 0; i < lines.size(); ++i) DrawText(50, (20 + i) * LineHeight, lines[i].toStdString(), ColLightRed);
        const QRect below(0, 19 * LineHeight, MaxX(), 5 * LineHeight);
        QVERIFY(help.copy(below) == Surface().copy(below));
    }

    // The readout of a fitted circle: each value to the decimals its 1-sigma's two significant
    // digits need, the 1-sigma, and the build's mark of a fit.
    void fittedReadout_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("mark");
        QTest::newRow("English") << 'e' << " fit";
        QTest::newRow("German") << 'g' << " angepasst";
    }
    void fittedReadout()
    {
        QFETCH(char, letter);
        QFETCH(QString, mark);
        WriteSample(SingleImage(800, 700, 400, 350, 250, 0.5, 30), Path("fit.bmp").toStdString());
        ProgramRun program(letter, folder->path());
        User user;
        EnterSingleImage(user, Path("fit.bmp"), "0", "270");
        QImage shown;
        std::optional<PreciseCircle> fit;
        user.Type("f").WaitIdle().Do([&] { shown = Surface(); fit = State.CurrentFit; });
        program.Run(user);
        QVERIFY(fit.has_value());
        const auto line = [&](const char* label, double value, double sigma) {
            const int decimals = 1 - int(std::floor(std::log10(sigma)));   // two significant digits
            return QString(label) + QString::number(value, 'f', decimals).rightJustified(6 + decimals) + " ± " +
                   QString::number(sigma, 'f', decimals) + mark;
        };
        const QStringList lines{line(" xM = ", double(fit->X), double(fit->SigmaX())),
                                line(" yM = ", double(fit->Y), double(fit->SigmaY())),
                                line("  r = ", double(fit->Radius), double(fit->SigmaRadius()))};
        SetFillColor(255, ColBlack, ColBlack);
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
        SetFont("Courier", 10, 1);
        SetTextAlign(0, 0);
        for (int i = 0; i < 3; ++i) DrawText(0, (2 + i) * LineHeight, lines[i].toStdString(), ColWhite);
        const QImage expected = Surface();
        for (int i = 0; i < 3; ++i) {
            const QRect cell(0, (1 + i) * LineHeight, TextWidth(lines[i].toStdString()), LineHeight);
            QVERIFY2(shown.copy(cell) == expected.copy(cell), qPrintable(lines[i]));
        }
    }

    // Backspace takes the last confirmation back: the circle as it was before its Return, the
    // proposals, the step width, the marks list and the screen. Confirming again goes on as if
    // nothing had happened: the results are those of the worked example.
    void backspaceTakesBackAConfirmation_data() { BothBuilds(); }
    void backspaceTakesBackAConfirmation()
    {
        QFETCH(char, letter);
        Snapshot beforeSun2, afterUndoSun2, beforeMercury1, afterUndoMercury1;
        QImage screenBeforeSun2, screenAfterUndoSun2;
        int stepAfterMercury1 = 0;
        {
            ProgramRun program(letter, folder->path());
            User user;
            EnterWorkedExample(user, Path("transit.bmp"));
            AdjustCircle(user, Start, Sun1);
            Confirm(user);
            AdjustCircle(user, Sun1, Sun2);
            user.WaitIdle().Do([&] { beforeSun2 = Now(); screenBeforeSun2 = Surface(); });
            Confirm(user);
            user.Press(Qt::Key_Backspace).WaitIdle().Do([&] { afterUndoSun2 = Now(); screenAfterUndoSun2 = Surface(); });
            Confirm(user);
            AdjustCircle(user, {400, 300, 3}, Mercury1);
            user.Type("+").WaitIdle().Do([&] { beforeMercury1 = Now(); });   // step width 10
            Confirm(user);
            user.Do([&] { stepAfterMercury1 = State.StepWidth; })
                .Press(Qt::Key_Backspace).WaitIdle().Do([&] { afterUndoMercury1 = Now(); });
            Confirm(user);
            Confirm(user);
            user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
            user.Press(Qt::Key_Backspace).WaitIdle();   // after the evaluation: nothing to take back
            program.Run(user, 60000);
            QCOMPARE(State.MarkedCount, 4);
            QVERIFY(State.EvaluationDone);
        }
        QCOMPARE(afterUndoSun2.current, Sun2);
        QVERIFY(afterUndoSun2 == beforeSun2);
        QVERIFY(screenAfterUndoSun2.copy(0, 0, MaxX() + 1, MaxY() - 30) ==
                screenBeforeSun2.copy(0, 0, MaxX() + 1, MaxY() - 30));
        QCOMPARE(stepAfterMercury1, 1);
        QCOMPARE(afterUndoMercury1.stepWidth, 10);
        QVERIFY(afterUndoMercury1 == beforeMercury1);
        const QString folderPath = folder->path() + "/";
        QCOMPARE(ReadFileBytes(Path("mercury.txt")),
                 ("Position of Mercury (rho',theta',x',y') on the sun\r\n"
                  "        UT        rho'      theta'          x'          y'        rhoS  picture\r\n"
                  "  12:00:00      0.7071      45.000    0.500000    0.500000\r\n"
                  "  12:01:36      0.7071      45.000    0.500000    0.500000     16.00' " +
                  folderPath + "transit.bmp\r\n").toLatin1());
    }

    // Taken back to the first circle, the shift that the taken-back Sun 2 gave is gone too: Sun 2
    // is proposed again as in a first measurement, on Sun 1.
    void backspaceToTheFirstCircle_data() { BothBuilds(); }
    void backspaceToTheFirstCircle()
    {
        QFETCH(char, letter);
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"));
        AdjustCircle(user, Start, Sun1);
        Confirm(user);
        AdjustCircle(user, Sun1, Sun2);
        Confirm(user);
        Snapshot undone;
        Circle sun2Proposal;
        user.Press(Qt::Key_Backspace).Press(Qt::Key_Backspace).Press(Qt::Key_Backspace).WaitIdle()
            .Do([&] { undone = Now(); });
        Confirm(user);
        user.Do([&] { sun2Proposal = State.CurrentCircle; });
        program.Run(user);
        QCOMPARE(undone.markedCount, 0);
        QCOMPARE(undone.current, Sun1);
        QCOMPARE(undone.marksListY, 100);
        QCOMPARE(undone.shiftX, 0);
        QCOMPARE(sun2Proposal, Sun1);
    }
};

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
