// Whole measurements driven through the real program with real key events: circles moved,
// resized and confirmed from the start circle, the closing drawing, the results screen, the
// results files and pictures; the key table's limits; help, pause and screenshots.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "app/adjust.h"
#include "app/entry.h"
#include "app/screen.h"
#include "app/startup.h"
#include "app/magnifier.h"
#include "app/state.h"
#include "harness/Program.h"
#include "harness/Scenario.h"
#include "harness/TestFiles.h"
#include "harness/WorkedExample.h"
#include "library/FensterGraf.h"
#include "library/drawing.h"
#include "library/textfile.h"

namespace {

void Confirm(User& user) { user.Press(Qt::Key_Return, Qt::NoModifier).WaitIdle(); }

// Data entry of the worked examples: start circle (250, 500, 200) at offset (0, 0).
void EnterWorkedExample(User& user, const QString& picture, bool doubleExposure, bool firstEntry = true)
{
    if (firstEntry) user.Accept();
    user.Choose(picture).Answer("12:00:00").Answer("0");
    if (doubleExposure)
        user.Answer("2").Answer("96");
    else
        user.Answer("1").Answer("30");
    user.Answer("0").Answer("0").Answer("200").WaitIdle();
}

const Circle Sun1{400, 300, 200}, Sun2{700, 300, 200}, Mercury1{500, 200, 2}, Mercury2{800, 200, 2};

// The double exposure of the worked example, from the start circle to the results.
void MeasureWorkedDoubleExposure(User& user)
{
    AdjustCircle(user, {250, 500, 200}, Sun1);
    Confirm(user);
    AdjustCircle(user, Sun1, Sun2);   // Sun 2 is proposed at Sun 1 in a first measurement
    Confirm(user);
    AdjustCircle(user, {400, 300, 3}, Mercury1);   // Sun 1's centre, radius predicted from 200
    Confirm(user);
    Confirm(user);   // Mercury 2 is proposed exactly where it is: Mercury 1 shifted like the Sun
    user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
}

// Test rows for the English and the German build.
void BothBuilds()
{
    QTest::addColumn<char>("letter");
    QTest::newRow("English") << 'e';
    QTest::newRow("German") << 'g';
}

// The numbers of a record row from a column on, to nine significant digits.
QList<double> RecordNumbers(const QByteArray& line, int firstColumn, int count)
{
    QList<double> numbers;
    const QList<QByteArray> fields = line.trimmed().split(',');
    for (int i = firstColumn; i < firstColumn + count && i < fields.size(); ++i)
        numbers << QString::number(fields[i].toDouble(), 'g', 9).toDouble();
    return numbers;
}

// The results screen as it must look: the rows drawn afresh, in the font the program uses.
QImage ExpectedResultsScreen(const QStringList& rows, const std::string& lastLine)
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    SetFont("Courier", 10, 1);
    SetTextAlign(0, 0);
    for (int k = 0; k < rows.size(); ++k) DrawText(20, 50 + k * (LineHeight + 2), rows[k].toStdString(), ColWhite);
    DrawText(10, MaxY() - 5, lastLine, ColLightRed);
    return SurfaceImage().copy();
}

// A measurement that ends in an evaluation, then a mark for the parent, which kills the process.
Scenario killedAfterEvaluation("killed-after-evaluation", [](User& user, const QStringList& args) {
    EnterWorkedExample(user, args[0], true);
    MeasureWorkedDoubleExposure(user);
    user.Do([] {
        QFile mark("evaluated.mark");
        mark.open(QIODevice::WriteOnly);
    });
    user.WaitUntil([] { return false; }, "the end");
}, EnterData, HandleKeys);

// Screenshots on a screen 1366 pixels wide.
Scenario screenshots("screenshots", [](User& user, const QStringList& args) {
    EnterWorkedExample(user, args[0], true);
    user.Press(Qt::Key_F9).WaitIdle()
        .Do([] { State.ScreenshotNumber = 100; })
        .Press(Qt::Key_F9).WaitIdle()
        .Press(Qt::Key_C, Qt::ControlModifier).WaitIdle();
}, EnterData, HandleKeys);

} // namespace

class TestMeasure : public QObject {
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

    void doubleExposureWorkedExample_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("English") << 'e' << WorkedExampleRows(false) << "\"Esc\": new input, \"Ctrl-C: program stop !";
        QTest::newRow("German") << 'g' << WorkedExampleRows(true) << "\"F1\": Hilfe, \"Esc\": neue Eingabe !";
    }
    void doubleExposureWorkedExample()
    {
        QFETCH(char, letter);
        QFETCH(QStringList, rows);
        QFETCH(QString, lastLine);
        {
            ProgramRun program(letter, QDir::tempPath());
            User user;
            EnterWorkedExample(user, Path("transit.bmp"), true);
            MeasureWorkedDoubleExposure(user);
            program.Run(user, 60000);
            QCOMPARE(State.MarkedCircle[1], Sun1);
            QCOMPARE(State.MarkedCircle[2], Sun2);
            QCOMPARE(State.MarkedCircle[3], Mercury1);
            QCOMPARE(State.MarkedCircle[4], Mercury2);
            QCOMPARE(State.SunShiftX, 300);
            QCOMPARE(State.SunShiftY, 0);
            const QImage shown = SurfaceImage().copy();
            QVERIFY(shown == ExpectedResultsScreen(rows, lastLine.toStdString()));
        }
        const QString folderPath = folder->path() + "/";
        QCOMPARE(ReadFileBytes(Path("mercury.txt")),
                 ("Position of Mercury (rho',theta',x',y') on the sun\r\n"
                  "        UT        rho'      theta'          x'          y'        rhoS  picture\r\n"
                  "  12:00:00      0.7071      45.000    0.500000    0.500000\r\n"
                  "  12:01:36      0.7071      45.000    0.500000    0.500000     16.00' " +
                  folderPath + "transit.bmp\r\n").toLatin1());
        QCOMPARE(ReadFileBytes(Path("mercuryPixel.txt")),
                 QByteArray("Pixel positions of Sun 1, Sun 2, Mercury 1 and Mercury 2\r\n\r\ndeltaS\t0\r\n\r\n"
                            "UT\tdelta t\txS1\tyS1\trS1\txS2\tyS2\trS2\txM1\tyM1\txM2\tyM2\r\n"
                            "12:00:00\t96\t400\t300\t200\t700\t300\t200\t500\t200\t800\t200\t   0.00!!!\r\n"));
        // The record file beside them: UTF-8, a header row, one row per Mercury at full precision.
        const QByteArray record = ReadFileBytes(Path("mercury.csv"));
        const QList<QByteArray> recordLines = record.split('\n');
        QCOMPARE(recordLines.size(), 4);
        QVERIFY(recordLines[0].startsWith("ut,picture,sun_images,mercury,reduction_factor,"));
        const QByteArray circles = "400,300,200,0.28867513459481287,0.28867513459481287,0.28867513459481287,0,"
                                   "700,300,200,0.28867513459481287,0.28867513459481287,0.28867513459481287,0,"
                                   "500,200,2,0.28867513459481287,0.28867513459481287,0.28867513459481287,0,"
                                   "800,200,2,0.28867513459481287,0.28867513459481287,0.28867513459481287,0,";
        QCOMPARE(recordLines[1].left(recordLines[1].indexOf(circles)),
                 ("12:00:00," + folderPath + "transit.bmp,2,1,1,96,0,,").toUtf8());
        QCOMPARE(recordLines[2].left(recordLines[2].indexOf(circles)),
                 ("12:01:36," + folderPath + "transit.bmp,2,2,1,96,0,,").toUtf8());
        // psi, rho', theta', x', y' and rhoS, each with its uncertainty (compare the screen's rows).
        const QList<double> expected1{0, 0.0779696801, 0.707106781, 0.00228217732, 45, 0.155939360, 0.5, 0.00226946314,
                                      0.5, 0.00193947778, 16, 0.0272165527};
        const QList<double> expected2{0, 0.0779696801, 0.707106781, 0.00228217732, 45, 0.206288383, 0.5, 0.00226946314,
                                      0.5, 0.00255721564, 16, 0.0272165527};
        QCOMPARE(RecordNumbers(recordLines[1], 36, 12), expected1);
        QCOMPARE(RecordNumbers(recordLines[2], 36, 12), expected2);
        // Suns placed by keys are taken as round: no squeeze, no direction.
        for (int line : {1, 2}) QVERIFY(recordLines[line].trimmed().endsWith(",0,0,,,0,0,,"));
        QVERIFY(recordLines[3].isEmpty());
        // The evaluation picture: the annotated screen, as wide as a multiple of 32 allows.
        QImage evaluation(Path("mercury.bmp"), "BMP");
        QCOMPARE(evaluation.size(), QSize(1280, 1024));
        QCOMPARE(evaluation.pixel(400, 300), ColourTable[ColLightRed]);   // Sun 1's dot
        QCOMPARE(evaluation.pixel(500, 200), ColourTable[ColLightRed]);   // Mercury 1's dot
    }

    void singleImageWorkedExample()
    {
        {
            ProgramRun program('e', QDir::tempPath());
            User user;
            EnterWorkedExample(user, Path("transit.bmp"), false);
            AdjustCircle(user, {250, 500, 200}, Sun1);
            Confirm(user);
            Circle mercuryStart;
            user.Do([&] { mercuryStart = State.CurrentCircle; });
            AdjustCircle(user, {400, 300, 3}, {500, 200, 3});
            Confirm(user);
            user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
            program.Run(user, 60000);
            QCOMPARE(mercuryStart, (Circle{400, 300, 3}));
            QCOMPARE(State.MarkedCircle[2], (Circle{500, 200, 3}));
        }
        QCOMPARE(ReadFileBytes(Path("mercury.txt")).split('\n').value(2),
                 ("    12:00:00    0.707107      15.000    0.683013    0.183013      0.00' " + folder->path() +
                  "/transit.bmp\r").toLatin1());
        QVERIFY(!QFile::exists(Path("mercuryPixel.txt")));
    }

    void secondMeasurementCarriesTheSeriesOn()
    {
        WritePicture(Path("second.bmp"), 1000, 700);
        ProgramRun program('e', QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        MeasureWorkedDoubleExposure(user);
        user.Press(Qt::Key_Escape);
        EnterWorkedExample(user, Path("second.bmp"), true, false);
        Circle startCircle, sun2Proposal, mercury1Proposal;
        user.Do([&] { startCircle = State.CurrentCircle; });
        Confirm(user);   // Sun 1 where it was
        user.Do([&] { sun2Proposal = State.CurrentCircle; });
        Confirm(user);
        user.Do([&] { mercury1Proposal = State.CurrentCircle; });
        Confirm(user);
        Confirm(user);
        user.WaitUntil([] { return State.EvaluationDone; }, "the second evaluation");
        program.Run(user, 60000);
        QCOMPARE(startCircle, (Circle{400, 300, 200}));       // the previous Sun 1, the new start radius
        QCOMPARE(sun2Proposal, (Circle{700, 300, 200}));      // shifted like the previous series
        QCOMPARE(mercury1Proposal, (Circle{500, 200, 3}));    // at the previous Mercury 1, predicted radius
        QCOMPARE(user.Prompts.size(), 8 + 7);
        QCOMPARE(user.Prompts[8].Proposal, QString("12:00:00"));
        State.ResultsFile->Commit();
        const QList<QByteArray> lines = ReadFileBytes(Path("mercury.txt")).split('\n');
        QCOMPARE(lines.size(), 2 + 2 + 2 + 1);
        QVERIFY(lines[3].endsWith("transit.bmp\r"));
        QVERIFY(lines[5].endsWith("second.bmp\r"));
    }

    void movementLimitsAndStepWidths()
    {
        ProgramRun program('e', QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        QList<Circle> seen;
        QList<int> steps;
        auto note = [&] { seen << State.CurrentCircle; steps << State.StepWidth; };
        user.Do([] { State.CurrentCircle = {5, 1007, 50}; })
            .Press(Qt::Key_Left).WaitIdle().Do(note)               // 5 - 16 < 0: stays
            .Press(Qt::Key_Down).WaitIdle().Do(note)               // 1007 + 16 = 1023 = MaxY: moves
            .Type("-").Press(Qt::Key_Left).WaitIdle().Do(note)     // step 1: 4
            .Type("+").WaitIdle().Do(note).Type("+").WaitIdle().Do(note)
            .Type("-").Type("-").WaitIdle().Do(note)
            .Type("+").WaitIdle().Do([] { State.StepWidth = 16; State.CurrentCircle = {1262, 500, 50}; })
            .Press(Qt::Key_Right).WaitIdle().Do(note)              // 1278 < 1279: moves
            .Press(Qt::Key_Right).WaitIdle().Do(note)              // 1294: stays
            .Do([] { State.CurrentCircle.X = 1263; })
            .Press(Qt::Key_Right).WaitIdle().Do(note)              // 1279 is not below MaxX: stays
            .Press(Qt::Key_PageDown, Qt::NoModifier, 60).WaitIdle().Do(note)   // no lower bound
            .Type("ADWSP").WaitIdle().Do(note);                    // upper case does nothing
        program.Run(user);
        QCOMPARE(seen, (QList<Circle>{{5, 1007, 50}, {5, 1023, 50}, {4, 1023, 50}, {4, 1023, 50}, {4, 1023, 50},
                                      {4, 1023, 50}, {1278, 500, 50}, {1278, 500, 50}, {1263, 500, 50},
                                      {1263, 500, -10}, {1263, 500, -10}}));
        QCOMPARE(steps, (QList<int>{16, 16, 1, 10, 10, 1, 16, 16, 16, 16, 16}));
        QCOMPARE(State.PictureOffsetX, 0);
        QVERIFY(!State.Paused);
    }

    void oldCircleErasedOutsideThePicture()
    {
        ProgramRun program('e', QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);   // a 1000 x 700 picture at (0, 0)
        Rgb outside = 0, moved = 0;
        bool insideErased = false;
        user.Do([] { State.CurrentCircle = {900, 300, 200}; })
            .Press(Qt::Key_PageUp).WaitIdle()                      // draws the circle at radius 201
            .Press(Qt::Key_Left).WaitIdle()
            .Do([&] {
                outside = SurfacePixel(900 + 201, 300);            // old circle beyond the picture
                insideErased = true;                               // old circle on the picture, at 135 degrees
                for (int y = 152; y <= 164; ++y)
                    for (int x = 752; x <= 764; ++x) insideErased &= SurfacePixel(x, y) != ColourTable[ColLightRed];
                moved = SurfacePixel(884 + 201, 300);
            });
        program.Run(user);
        QCOMPARE(outside, ColourTable[ColBlack]);
        QVERIFY(insideErased);
        QCOMPARE(moved, ColourTable[ColLightRed]);
    }

    void extremeOffsetsAreSafe()
    {
        ProgramRun program('e', QDir::tempPath());
        User user;
        user.Accept().Choose(Path("transit.bmp")).Accept().Accept().Accept().Accept()
            .Answer("2147483647").Answer("-2147483648").Accept().WaitIdle()
            .Press(Qt::Key_Right).Press(Qt::Key_Down).Type("dsaw").Press(Qt::Key_F1).Type("x")
            .Press(Qt::Key_Return, Qt::NoModifier, 4).WaitIdle()
            .WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        program.Run(user, 60000);
        QCOMPARE(State.PictureOffsetX, 2147483647 - 50);   // "d" held at the end of the range, then "a"
        QCOMPARE(State.PictureOffsetY, -2147483648);
        State.ResultsFile->Commit();
        QCOMPARE(ReadFileBytes(Path("mercury.txt")).count('\n'), 4);
    }

    void mercuryStartRadiusAndName_data()
    {
        BothBuilds();
    }
    void mercuryStartRadiusAndName()
    {
        QFETCH(char, letter);
        ProgramRun program(letter, QDir::tempPath());
        User user;
        user.Accept().Choose(Path("transit.bmp")).Accept().Accept().Answer("1").Accept().Accept().Accept()
            .Answer("400").WaitIdle();
        Confirm(user);
        program.Run(user);
        QCOMPARE(State.CurrentCircle, (Circle{250, 500, 5}));
        QCOMPARE(State.MarkedCircle[2], (Circle{250, 500, 5}));
        QCOMPARE(CircleName(), std::string("Mercury"));
    }

    void helpAndPauseRestoreThePicture()
    {
        ProgramRun program('e', QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        QImage before, during;
        user.Type("a").WaitIdle().Press(Qt::Key_Right).WaitIdle()   // panned, and the status line drawn
            .Do([&] { before = SurfaceImage().copy(); })
            .Press(Qt::Key_F1).WaitIdle()
            .Do([&] { during = SurfaceImage().copy(); })
            .Press(Qt::Key_Right).WaitIdle()                         // ends the pause, nothing else
            .Type("p").Type("d").WaitIdle()                          // "d" ends the pause only
            .Press(Qt::Key_F1).WaitIdle().Type("x").WaitIdle();
        program.Run(user);
        QVERIFY(before != during);
        QCOMPARE(State.CurrentCircle, (Circle{266, 500, 200}));
        QCOMPARE(State.PictureOffsetX, -50);
        QVERIFY(!State.Paused && !State.HelpShown);
        // The picture and the circle are back where they were; the readout at the top left and
        // the help text outside the picture stay as they are until the next pan.
        const QRect picture(0, 80, 950, 620);
        QCOMPARE(SurfaceImage().copy(picture), before.copy(picture));
    }

    void afterTheEvaluationOnlySomeKeysWork()
    {
        ProgramRun program('e', QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        MeasureWorkedDoubleExposure(user);
        QImage results;
        bool unchanged = false;
        user.Do([&] { results = SurfaceImage().copy(); })
            .Press(Qt::Key_Return).Press(Qt::Key_Left).Press(Qt::Key_PageUp).WaitIdle()
            .Do([&] { unchanged = SurfaceImage() == results; })
            .Type("-").Type("s").WaitIdle();
        program.Run(user, 60000);
        QVERIFY(unchanged);
        QCOMPARE(State.MarkedCount, 4);
        QCOMPARE(State.CurrentCircle, (Circle{1100, 200, 2}));   // Mercury 2 shifted once more
        QCOMPARE(State.StepWidth, 1);
        QCOMPARE(State.PictureOffsetY, 50);   // panning still works
        QVERIFY(SurfaceImage() != results);
    }

    void failedEvaluationPictureIsTriedAgain()
    {
        QDir(folder->path()).mkdir("mercury.bmp");   // a folder where the picture should go
        ProgramRun program('e', QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        AdjustCircle(user, {250, 500, 200}, Sun1);
        Confirm(user);
        AdjustCircle(user, Sun1, Sun2);
        Confirm(user);
        AdjustCircle(user, {400, 300, 3}, Mercury1);
        Confirm(user);
        user.Press(Qt::Key_Return).AcknowledgeMessage().WaitIdle();
        bool evaluatedAfterFailure = true;
        user.Do([&] {
            evaluatedAfterFailure = State.EvaluationDone;
            QDir(folder->path()).rmdir("mercury.bmp");
        });
        Confirm(user);   // tries again
        user.WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        program.Run(user, 60000);
        QVERIFY(!evaluatedAfterFailure);
        QCOMPARE(user.Messages.size(), 1);
        QVERIFY2(user.Messages[0].contains("mercury.bmp"), qPrintable(user.Messages[0]));
        QCOMPARE(State.MarkedCount, 4);
        QCOMPARE(QImage(Path("mercury.bmp"), "BMP").width(), 1280);
        State.ResultsFile->Commit();
        QCOMPARE(ReadFileBytes(Path("mercury.txt")).count('\n'), 4);
    }

    // The closing drawing is what the two-second wait is for: the window shows it for the whole
    // wait, not only the surface behind the window.
    void closingDrawingIsShownDuringTheWait_data()
    {
        BothBuilds();
    }
    void closingDrawingIsShownDuringTheWait()
    {
        QFETCH(char, letter);
        ProgramRun program(letter, QDir::tempPath());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        AdjustCircle(user, {250, 500, 200}, Sun1);
        Confirm(user);
        AdjustCircle(user, Sun1, Sun2);
        Confirm(user);
        AdjustCircle(user, {400, 300, 3}, Mercury1);
        Confirm(user);
        QImage early, late, surface;
        qint64 waitStarted = 0;
        user.Press(Qt::Key_Return)
            .WaitUntil(TicksAreHeld, "the wait after the closing drawing")
            .Do([&] {
                waitStarted = QDateTime::currentMSecsSinceEpoch();
                early = WindowShows();
                surface = SurfaceImage().convertToFormat(QImage::Format_RGB32);
            })
            .WaitUntil([&] { return QDateTime::currentMSecsSinceEpoch() - waitStarted > 1500; }, "late in the wait")
            .Do([&] {
                QVERIFY(TicksAreHeld());
                late = WindowShows();
            })
            .WaitUntil([] { return State.EvaluationDone; }, "the evaluation");
        program.Run(user, 60000);
        QCOMPARE(early.size(), surface.size());
        QVERIFY(early == surface);
        QVERIFY(late == surface);
        // The dot on Sun 1's centre and the line of the displacement are there in light red.
        QCOMPARE(early.pixel(Sun1.X, Sun1.Y), ColourTable[ColLightRed]);
        QCOMPARE(early.pixel(Sun1.X - 200, Sun1.Y), ColourTable[ColLightRed]);
        QCOMPARE(State.MarkedCount, 4);
    }

    // F9 in a new run never replaces a screenshot of an earlier run in the same folder.
    void screenshotsOfAnEarlierRunStay_data()
    {
        BothBuilds();
    }
    void screenshotsOfAnEarlierRunStay()
    {
        QFETCH(char, letter);
        WriteFileBytes(Path("Ergebnis01.bmp"), "an earlier run's screenshot");
        WriteFileBytes(Path("Ergebnis02.bmp"), "and another");
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        user.Press(Qt::Key_F9).WaitIdle().Press(Qt::Key_F9).WaitIdle();
        program.Run(user);
        QCOMPARE(ReadFileBytes(Path("Ergebnis01.bmp")), QByteArray("an earlier run's screenshot"));
        QCOMPARE(ReadFileBytes(Path("Ergebnis02.bmp")), QByteArray("and another"));
        QCOMPARE(QImage(Path("Ergebnis03.bmp"), "BMP").size(), QSize(1280, 1024));
        QCOMPARE(QImage(Path("Ergebnis04.bmp"), "BMP").size(), QSize(1280, 1024));
        QCOMPARE(State.ScreenshotNumber, 5);
    }

    // The circles and the shift proposed from the last photograph mark the same place of the
    // picture when the next one is shown at another reduction factor.
    void proposalsKeepTheirPlaceAcrossReductionFactors_data()
    {
        BothBuilds();
    }
    void proposalsKeepTheirPlaceAcrossReductionFactors()
    {
        QFETCH(char, letter);
        WritePicture(Path("big.jpg"), 3000, 2000);
        WritePicture(Path("small.jpg"), 1200, 900);
        ProgramRun program(letter, folder->path());
        User user;
        // Shown at 1/2: Sun 1 at the start circle (250, 500), Sun 2 three steps of 16 further right.
        user.Accept().Choose(Path("big.jpg")).Answer("2").Accept().Accept().Answer("2").Accept().Answer("0")
            .Answer("0").Answer("400").WaitIdle();
        Confirm(user);
        user.Press(Qt::Key_Right, Qt::NoModifier, 3).WaitIdle();
        Confirm(user);
        user.Press(Qt::Key_Escape).WaitUntil([] { return State.NewInputPending; }, "a new data entry");
        // Shown at full size: the proposals at the same place of the picture.
        user.Choose(Path("small.jpg")).Accept().Accept().Accept().Accept().Accept().Accept().Answer("400").WaitIdle();
        Circle start, sun2;
        user.Do([&] { start = State.CurrentCircle; });
        Confirm(user);
        user.Do([&] { sun2 = State.CurrentCircle; });
        program.Run(user);
        QCOMPARE(State.ReductionFactor, 1);
        QCOMPARE(start, (Circle{500, 1000, 400}));
        QCOMPARE(sun2, (Circle{500 + 96, 1000, 400}));
        QCOMPARE(State.SunShiftX, 96);
    }

    // Key m: insets of the full-size picture, enlarged, at the Sun circle's four edges or around
    // the Mercury circle; they follow the circle, go with the help page, come back after it, are
    // in a screenshot, and leave no trace when the magnifier is switched off.
    void magnifier_data()
    {
        BothBuilds();
    }
    void magnifier()
    {
        QFETCH(char, letter);
        ProgramRun program(letter, folder->path());
        User user;
        EnterWorkedExample(user, Path("transit.bmp"), true);
        QImage before, sunInsets, moved, afterHelp, mercuryInsets, after;
        QList<ScreenRect> sunPlaces, movedPlaces;
        int helpPlaces = -1, mercuryPlaceCount = 0;
        const auto places = [] { return QList<ScreenRect>(State.MagnifierPlaces.begin(), State.MagnifierPlaces.end()); };
        // The screen with the readout, as keys leave it, before the magnifier.
        user.Press(Qt::Key_Right).Press(Qt::Key_Left).WaitIdle()
            .Do([&] { before = SurfaceImage().copy(); })
            .Type("m").WaitIdle()
            .Do([&] { sunInsets = SurfaceImage().copy(); sunPlaces = places(); })
            .Press(Qt::Key_Right).WaitIdle()
            .Do([&] { moved = SurfaceImage().copy(); movedPlaces = places(); })
            .Press(Qt::Key_F9).WaitIdle()
            .Press(Qt::Key_Left).Type("m").WaitIdle()
            .Do([&] { after = SurfaceImage().copy(); })
            .Type("m").Press(Qt::Key_F1).WaitIdle()
            .Do([&] { helpPlaces = int(State.MagnifierPlaces.size()); })
            .Type("x").WaitIdle()
            .Do([&] { afterHelp = SurfaceImage().copy(); });
        Confirm(user);   // Sun 1
        Confirm(user);   // Sun 2: now Mercury 1 is adjusted
        user.Do([&] { mercuryPlaceCount = int(State.MagnifierPlaces.size()); mercuryInsets = SurfaceImage().copy(); });
        program.Run(user);

        QCOMPARE(sunPlaces.size(), 4);
        const Rgb frame = ColourTable[ColLightGray];
        for (const ScreenRect& p : sunPlaces) {
            QCOMPARE(sunInsets.pixel(p.X, p.Y), frame);
            QCOMPARE(sunInsets.pixel(p.X + p.Width - 1, p.Y + p.Height - 1), frame);
            QVERIFY(p.Y + p.Height <= MaxY() - 20);   // clear of the status line
        }
        // The circle moved 16 pixels right: so did what the insets show.
        QCOMPARE(movedPlaces.size(), 4);
        QVERIFY(moved != sunInsets);
        // The screenshot shows the screen as it was, insets included.
        QCOMPARE(QImage(Path("Ergebnis01.bmp"), "BMP").convertToFormat(QImage::Format_RGB32),
                 moved.copy(0, 0, 1280, 1024).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(helpPlaces, 0);   // the help page covered them
        const ScreenRect p = sunPlaces[0];
        QCOMPARE(afterHelp.pixel(p.X, p.Y), frame);   // back after the help page
        QVERIFY(after == before);                     // off again: no trace
        QCOMPARE(mercuryPlaceCount, 1);
        QVERIFY(mercuryInsets != before);
    }

    void screenshotsOnAWideScreen()
    {
        const QString screen = Path("screen.json");
        WriteFileBytes(screen, R"({"screens":[{"name":"wide","x":0,"y":0,"width":1366,"height":768,
                                   "logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        ChildResult child = RunScenarioInChild("screenshots", folder->path(), {Path("transit.bmp")}, 60000,
                                               {"QT_QPA_PLATFORM=offscreen:configfile=" + screen});
        QVERIFY2(child.Finished && !child.Crashed, qPrintable(child.Output));
        QCOMPARE(child.ExitCode, 0);
        QCOMPARE(QImage(Path("Ergebnis01.bmp"), "BMP").size(), QSize(1344, 768));
        QCOMPARE(QImage(Path("Ergebnis100.bmp"), "BMP").size(), QSize(1344, 768));
    }

    void resultsSurviveAKill()
    {
        std::unique_ptr<QProcess> child = StartScenarioChild("killed-after-evaluation", folder->path(),
                                                             {Path("transit.bmp")});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path("evaluated.mark")), 60000);
        ::kill(child->processId(), SIGKILL);
        child->waitForFinished();
        const QList<QByteArray> lines = ReadFileBytes(Path("mercury.txt")).split('\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[3].startsWith("  12:01:36      0.7071"));
        QVERIFY(ReadFileBytes(Path("mercuryPixel.txt")).endsWith("   0.00!!!\r\n"));
    }
};

TESSARO_TEST_MAIN_WITH_SCENARIOS(TestMeasure)
#include "test_measure.moc"
