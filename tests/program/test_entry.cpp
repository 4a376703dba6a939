// Data entry driven through the real program: the real main window, the line-entry dialog and
// the file-open dialog answered as a user would, then the state, the screen and the files.
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/adjust.h"
#include "app/entry.h"
#include "app/picture.h"
#include "app/startup.h"
#include "app/state.h"
#include "harness/Program.h"
#include "harness/Scenario.h"
#include "harness/TestFiles.h"
#include "library/bitmap.h"
#include "library/drawing.h"
#include "library/opendialog.h"
#include "library/textfile.h"

namespace {

// The line ends are spelled out as \r\n because the tests compare the files byte for byte;
// adjacent literals join into one string.
const QString ResultsHeader = "Position of Mercury (rho',theta',x',y') on the sun\r\n"
                              "        UT        rho'      theta'          x'          y'        rhoS  picture\r\n";
// The 17.5 equals the declination the program proposes. Both tests that compare this text accept
// that proposal, so a test that answers another declination should not reuse it unchecked.
const QString PixelHeader = "Pixel positions of Sun 1, Sun 2, Mercury 1 and Mercury 2\r\n\r\n"
                            "deltaS\t17.5\r\n\r\n"
                            "UT\tdelta t\txS1\tyS1\trS1\txS2\tyS2\trS2\txM1\tyM1\txM2\tyM2\r\n";

// Packs an opaque pixel: alpha 0xff on top, then red, green and blue. Colour(20, 20, 30) gives
// 0xff14141e. Components must lie in 0..255, since a larger one would spill into its neighbour's
// bits.
Rgb Colour(int r, int g, int b) { return 0xff000000u | (r << 16) | (g << 8) | b; }

// Looks for one exact colour, for text whose place is known only roughly. QRect's bottom() and
// right() are the last row and column inside the area, so both loops include them; an empty area
// runs no loop and gives false.
bool AnyPixel(Rgb colour, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (SurfacePixel(x, y) == colour) return true;
    return false;
}

// The pointer is tested first because this is polled while the program runs, possibly before a
// dialog exists.
bool FileDialogShown() { return State.OpenPictureDialog && State.OpenPictureDialog->Dialog()->isVisible(); }

// The prompts in the order they were asked, repeats included, so that a test can count refused
// answers as well as check the sequence.
QStringList PromptTexts(const User& user)
{
    QStringList texts;
    for (const SeenPrompt& p : user.Prompts) texts << p.Prompt;
    return texts;
}

// Runs parallel to PromptTexts: the same index means the same prompt. Tests cut out ranges by
// position, for example mid(1, 6) for six time prompts after the results-file prompt.
QStringList Proposals(const User& user)
{
    QStringList texts;
    for (const SeenPrompt& p : user.Prompts) texts << p.Proposal;
    return texts;
}

// Cancelling the file-open dialog ends the program.
Scenario cancelPicture("cancel-picture", [](User& user, const QStringList&) {
    // The Accept answers the results-file prompt, which comes before the file-open dialog. The
    // scenario is started by its name, "cancel-picture", from cancellingThePictureEndsTheProgram.
    user.Accept().CancelFileDialog().WaitIdle();
}, EnterData, HandleKeys);

} // namespace

// Each test writes its pictures into a fresh folder, queues a whole user session as one chain on
// User, lets ProgramRun play it, and then checks the global State, the surface and the files. The
// chain must follow the program's order exactly: results name, picture, reduction factor (large
// JPEGs only), time, declination, number of Suns, time difference or rotation, both offsets,
// radius. One answer too many or too few shifts all that follow.
class TestEntry : public QObject {
    Q_OBJECT
    QTemporaryDir* folder = nullptr;
    // Valid only between init and cleanup, while folder exists.
    QString Path(const QString& name) const { return folder->filePath(name); }

private slots:
    // Qt Test calls this before every test function and again for each data row. The fresh folder
    // matters because the program appends to results files it finds: a file left by the English
    // row would spoil the byte comparison of the German one.
    void init() { folder = new QTemporaryDir; }
    // Runs after failed tests too. Deleting the QTemporaryDir also removes the folder and what the
    // test wrote there.
    void cleanup() { delete folder; }

    // Each row holds the eight prompts in the order they are asked, written out here rather than
    // taken from the program's text table, so a changed text or order shows up.
    void doubleExposureFromBmp_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("English") << 'e'
                                 << QStringList{"Name of the file in which the results will be written",
                                                "Time of exposure (UT in hh:mm:ss)",
                                                "Declination of the Sun on exposure day in degrees",
                                                "Number of pictures of the Sun on the photo",
                                                "Time difference between the pictures in seconds",
                                                "horizontal pixel position of the upper left edge of the picture",
                                                "vertical position of the upper left edge of the picture",
                                                "Initial pixel radius of the circle"};
        QTest::newRow("German") << 'g'
                                << QStringList{"Name der Ergebnisdatei", "Uhrzeit der Aufnahme (UT in hh:mm:ss)",
                                               "Deklination der Sonne am Aufnahmetag in Grad",
                                               "Anzahl der Sonnenbilder auf dem Foto",
                                               "Zeitdifferenz zweischen den Aufnahmen in Sekunden",
                                               "hor. Position des Bildes", "vert. Position des Bildes",
                                               "Anfangsradius des Kreises"};
    }
    // Takes the proposals for the results name, time, declination, number of Suns and time
    // difference, and answers only the offsets and the radius itself.
    void doubleExposureFromBmp()
    {
        QFETCH(char, letter);
        QFETCH(QStringList, prompts);
        WritePicture(Path("transit.bmp"), 1500, 1200);
        {
            // The inner scope ends the program before the files are read below. It starts in the
            // temporary directory, not in the picture's folder, so that the later check of the
            // current folder proves a change.
            ProgramRun program(letter, QDir::tempPath());
            User user;
            user.Accept().Choose(Path("transit.bmp")).Accept().Accept().Accept().Accept().Answer("-30").Answer("20")
                .Answer("200").WaitIdle();
            program.Run(user);

            QCOMPARE(PromptTexts(user), prompts);   // a BMP never asks for a reduction factor
            // The proposals of a first entry. The last, 400, is the radius for an unreduced
            // picture; a reduction factor divides it.
            QCOMPARE(Proposals(user), (QStringList{"mercury.txt", "12:00:00", "17.5", "2", "150", "0", "0", "400"}));
            QCOMPARE(QString::fromStdString(State.PictureFolder), folder->path() + "/");
            QCOMPARE(State.PictureFileName, std::string("transit.bmp"));
            QCOMPARE(State.PictureName, std::string("transit.bmp"));
            QCOMPARE(QDir::currentPath(), folder->path());   // the dialog made it the current folder
            QVERIFY(!State.PictureIsJpeg);
            QCOMPARE(State.ReductionFactor, 1);
            QCOMPARE(State.PictureWidth, 1500);
            QCOMPARE(State.SunImageCount, 2);
            QCOMPARE(State.TimeDifference, 150);
            // 17.5L makes the expected product a long double, so both sides are narrowed to double
            // before comparing.
            QCOMPARE(double(State.Declination), double(17.5L * std::numbers::pi_v<Real> / 180));
            QCOMPARE(State.PictureOffsetX, -30);
            QCOMPARE(State.PictureOffsetY, 20);
            // The centre is kept in picture coordinates, without the offset: (250, 500) is drawn
            // at (250 - 30, 500 + 20) = (220, 520). Only the radius comes from the answers.
            QCOMPARE(State.CurrentCircle, (Circle{250, 500, 200}));
            QCOMPARE(State.StepWidth, 16);
            QCOMPARE(State.MarksListY, 100);
            QVERIFY(ProgramStarted && !State.NewInputPending && !State.Paused);

            // The picture at its offset: picture pixel (x, y) at screen (x - 30, y + 20).
            QCOMPARE(SurfacePixel(5, 25), Colour(20, 20, 30));
            // Picture pixel (750, 600) is the middle of the 1500 x 1200 picture and shows at (720,
            // 620).
            QCOMPARE(SurfacePixel(750 - 30, 600 + 20), Colour(240, 220, 160));
            QCOMPARE(SurfacePixel(5, 10), Colour(0, 0, 0));   // above the picture: black
            // The first circle in light red around (220, 520), radius 200.
            QCOMPARE(SurfacePixel(220 + 200, 520), ColourTable[ColLightRed]);
            // The picture's name in white at the top right; the status line at the bottom.
            QVERIFY(AnyPixel(ColourTable[ColWhite], QRect(MaxX() - 120, 0, 121, 2 * LineHeight)));
            // The circle reaches down only to row 520 + 200 = 720, so light red in these bottom
            // rows does not come from it. The height of 31 takes in the row MaxY() itself.
            QVERIFY(AnyPixel(ColourTable[ColLightRed], QRect(0, MaxY() - 30, 700, 31)));
            QVERIFY(AnyPixel(ColourTable[ColWhite], QRect(0, MaxY() - 30, 300, 31)));
        }
        // Both headers, byte for byte, once the files are closed.
        QCOMPARE(ReadFileBytes(Path("mercury.txt")), ResultsHeader.toLatin1());
        QCOMPARE(ReadFileBytes(Path("mercuryPixel.txt")), PixelHeader.toLatin1());
    }

    // factorAnswers holds one answer for each factor prompt expected, and an empty list means no
    // prompt. Proposed radius and drawn size shrink with the factor: with 4, 400 becomes 100 and
    // 3000 x 2000 becomes 750 x 500.
    void reductionFactor_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("factorAnswers");
        QTest::addColumn<QString>("offsetX");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("expectedOffsetX");
        QTest::addColumn<int>("expectedRadius");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("large JPEG: 3 asked again, 4 taken") << "big.jpg" << QSize(3000, 2000) << QStringList{"3", "4"}
                                                           << "0" << 4 << 0 << 100 << QSize(750, 500);
        // The offset is entered in full-size pixels and divided as an integer towards zero: -75 /
        // 2 gives -37, not -38. The upper-case extension must count as a JPEG too.
        QTest::newRow("-75 with factor 2") << "big.JPEG" << QSize(3000, 2000) << QStringList{"2"} << "-75" << 2
                                          << -37 << 200 << QSize(1500, 1000);
        // The limit case: a width of 1280 alone brings the prompt, although the height of 600 fits
        // easily.
        QTest::newRow("JPEG exactly as wide as the window") << "wide.jpg" << QSize(1280, 600) << QStringList{"1"}
                                                            << "0" << 1 << 0 << 400 << QSize(1280, 600);
        // One pixel less than 1280 x 1024 each way, so nothing is asked.
        QTest::newRow("JPEG that fits") << "fits.jpg" << QSize(1279, 1023) << QStringList{} << "0" << 1 << 0 << 400
                                        << QSize(1279, 1023);
        // A BMP is not reduced, however large. Its drawn size is listed for completeness but not
        // compared, because the test looks at the decoded size of JPEGs only.
        QTest::newRow("large BMP") << "big.bmp" << QSize(3000, 2000) << QStringList{} << "0" << 1 << 0 << 400
                                   << QSize(3000, 2000);
    }
    void reductionFactor()
    {
        QFETCH(QString, picture);
        QFETCH(QSize, size);
        QFETCH(QStringList, factorAnswers);
        QFETCH(QString, offsetX);
        QFETCH(int, factor);
        QFETCH(int, expectedOffsetX);
        QFETCH(int, expectedRadius);
        QFETCH(QSize, drawn);
        WritePicture(Path(picture), size.width(), size.height());
        ProgramRun program('e', QDir::tempPath());
        User user;
        user.Accept().Choose(Path(picture));
        // The factor answers belong between the picture and the time. With an empty list the next
        // Accept goes straight to the time prompt.
        for (const QString& answer : factorAnswers) user.Answer(answer);
        user.Accept().Accept().Accept().Accept().Answer(offsetX).Accept().Accept().WaitIdle();
        program.Run(user);
        // Counts refused attempts as well: answering "3" and then "4" makes two prompts.
        int factorPrompts = PromptTexts(user).count("Factor of size reduction (1,2,4,8)");
        QCOMPARE(factorPrompts, int(factorAnswers.size()));
        QCOMPARE(State.ReductionFactor, factor);
        QCOMPARE(State.PictureOffsetX, expectedOffsetX);
        QCOMPARE(State.InitialRadius, expectedRadius);
        // The width stays that of the full-size picture, whatever the factor; only the decoded
        // bitmap below is smaller.
        QCOMPARE(State.PictureWidth, size.width());
        if (State.PictureIsJpeg) {
            const TBitmap& decoded = State.JpegPicture->Picture();
            QCOMPARE(QSize(decoded.Width(), decoded.Height()), drawn);
        }
    }

    // language is the index into State.TextTable and must match the letter: 1 for German, 2 for
    // English.
    void badAnswersAreAskedAgain_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 'e' << 2;
        QTest::newRow("German") << 'g' << 1;
    }
    // Each refused answer must bring the same prompt again, so the expected list repeats a prompt
    // once per answer given: six times for the time (five refused, one taken), twice for the
    // declination, three times for the number of Suns.
    void badAnswersAreAskedAgain()
    {
        QFETCH(char, letter);
        QFETCH(int, language);
        WritePicture(Path("transit.bmp"), 400, 300);
        ProgramRun program(letter, QDir::tempPath());
        User user;
        user.Accept().Choose(Path("transit.bmp"))
            .Answer("9:30:00").Answer("09.30.00")                      // time of the wrong form
            .Answer("25:61:99").Answer("24:00:00").Answer("23:60:00")  // no time of day
            .Answer("23:59:59")
            .Answer("north").Answer("12d30'")                          // declination
            .Answer("3").Answer("0").Answer("1")                       // Sun images
            .Answer("90")                                              // rotation, not time difference
            .Accept().Accept().Accept().WaitIdle();
        program.Run(user);
        const auto& texts = State.TextTable[language];
        QStringList expected = {QString::fromStdString(texts[SlotResultsFilePrompt])};
        expected << QStringList(6, QString::fromStdString(texts[SlotTimePrompt]))
                 << QStringList(2, QString::fromStdString(texts[SlotDeclinationPrompt]))
                 << QStringList(3, QString::fromStdString(texts[SlotSunImagesPrompt]))
                 << QString::fromStdString(texts[SlotRotationPrompt])
                 << QString::fromStdString(texts[SlotOffsetXPrompt])
                 << QString::fromStdString(texts[SlotOffsetYPrompt]) << QString::fromStdString(texts[SlotRadiusPrompt]);
        QCOMPARE(PromptTexts(user), expected);
        // Index 0 is the results name. From the second time prompt on, the proposal is the answer
        // just refused; 23:59:59 is missing because it was taken.
        QCOMPARE(Proposals(user).mid(1, 6),
                 (QStringList{"12:00:00", "9:30:00", "09.30.00", "25:61:99", "24:00:00", "23:60:00"}));
        QCOMPARE(State.TimeText, std::string("23:59:59"));
        // 12d30' is 12 + 30/60 = 12.5 degrees; State holds it in radians.
        QCOMPARE(double(State.Declination * 180 / std::numbers::pi_v<Real>), 12.5);
        QCOMPARE(State.SunImageCount, 1);
        // The sign is turned on entry: 90 degrees is stored as -pi/2.
        QCOMPARE(double(State.RotationAngle), double(-std::numbers::pi_v<Real> / 2));
        QCOMPARE(State.TimeDifference, 0);   // not asked: keeps its value
        // A single-exposure run creates no pixel-positions file.
        QVERIFY(!QFile::exists(Path("mercuryPixel.txt")));
    }

    // With one Sun the fourth question of an entry is the rotation, so the "15" here is an angle
    // and not a time difference.
    void secondEntryProposesThePreviousAnswers()
    {
        WritePicture(Path("first.bmp"), 400, 300);
        WritePicture(Path("second.bmp"), 400, 300);
        ProgramRun program('e', QDir::tempPath());
        User user;
        user.Answer("series.txt").Choose(Path("first.bmp")).Answer("12:10:00").Answer("-5").Answer("1").Answer("15")
            .Answer("100").Answer("50").Answer("120").WaitIdle();
        // Escape after a completed entry starts the next one. The wait keeps the second Choose
        // from being played while the first entry still stands.
        user.Press(Qt::Key_Escape).WaitUntil([] { return State.NewInputPending; }, "a new data entry");
        user.Choose(Path("second.bmp")).Accept().Accept().Accept().Accept().Accept().Accept().Accept().WaitIdle();
        program.Run(user);
        QCOMPARE(user.Prompts.size(), 8 + 7);   // no results-file prompt the second time
        // Skips the eight prompts of the first entry; the remaining seven must propose what was
        // answered there.
        QCOMPARE(Proposals(user).mid(8),
                 (QStringList{"12:10:00", "-5", "1", "15", "100", "50", "120"}));
        QCOMPARE(State.PictureFileName, std::string("second.bmp"));
        // The bare name typed before any picture was chosen ends up in the picture's folder, and
        // the second entry keeps it.
        QCOMPARE(QString::fromStdString(State.ResultsFileName), Path("series.txt"));
        // The radius is the previous answer, while the centre is again the starting place (250,
        // 500).
        QCOMPARE(State.CurrentCircle, (Circle{250, 500, 120}));
        QVERIFY(!State.NewInputPending);
    }

    // A new run in the same folder must keep what is there and write its header after it, in both
    // files.
    void restartAppendsToTheResults()
    {
        WritePicture(Path("transit.bmp"), 400, 300);
        // The program is local to the loop body, so the first run has ended and closed its files
        // before the second begins, and the second before they are read.
        for (int run = 0; run < 2; ++run) {
            ProgramRun program('e', QDir::tempPath());
            User user;
            user.Accept().Choose(Path("transit.bmp")).Accept().Accept().Accept().Accept().Accept().Accept().Accept()
                .WaitIdle();
            program.Run(user);
        }
        QCOMPARE(ReadFileBytes(Path("mercury.txt")), (ResultsHeader + ResultsHeader).toLatin1());
        QCOMPARE(ReadFileBytes(Path("mercuryPixel.txt")), (PixelHeader + PixelHeader).toLatin1());
    }

    void badPictureOffersTheDialogAgain()
    {
        // The extension gets the file through the dialog; its content then fails to load as a
        // picture, which is what brings the message.
        WriteFileBytes(Path("notes.bmp"), "these are notes, not a picture");
        WritePicture(Path("transit.bmp"), 400, 300);
        ProgramRun program('e', QDir::tempPath());
        User user;
        user.Accept()
            .Choose(Path("notes.bmp")).AcknowledgeMessage()                     // no picture
            .Choose(Path("missing.bmp"))                                        // not readable: asked again
            .Choose(Path("transit.bmp")).Accept().Accept().Accept().Accept().Accept().Accept().Accept()
            .WaitIdle();
        program.Run(user);
        // Two choices fail but only one message appears: the missing file just leads back to the
        // dialog.
        QCOMPARE(user.Messages.size(), 1);
        QVERIFY2(user.Messages[0].contains("notes.bmp"), qPrintable(user.Messages[0]));
        // The results name was answered once, before the first choice, and must survive both
        // failed ones.
        QCOMPARE(QString::fromStdString(State.ResultsFileName), Path("mercury.txt"));
        QVERIFY(State.ResultsHeaderWritten);
        QVERIFY(!State.NewInputPending);
    }

    // A results name that cannot be created is explained and asked for again, the failed name
    // proposed; the measurement then goes on without choosing the picture again.
    void uncreatableResultsNameIsAskedAgain_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("English") << 'e' << "Name of the file in which the results will be written";
        QTest::newRow("German") << 'g' << "Name der Ergebnisdatei";
    }
    void uncreatableResultsNameIsAskedAgain()
    {
        QFETCH(char, letter);
        QFETCH(QString, prompt);
        WritePicture(Path("transit.bmp"), 400, 300);
        // Makes the second name creatable. The folder "nosuchdir" is deliberately left out.
        QDir(folder->path()).mkdir("sub");
        ProgramRun program(letter, QDir::tempPath());
        User user;
        // The name is tried only after the whole entry has been answered, so the message comes
        // after the seven Accepts and not right after the bad name.
        user.Answer("nosuchdir/results.txt")
            .Choose(Path("transit.bmp")).Accept().Accept().Accept().Accept().Accept().Accept().Accept()
            .AcknowledgeMessage()
            .Answer("sub/results.txt")
            .WaitIdle();
        program.Run(user);
        QCOMPARE(user.Messages.size(), 1);
        // The system's reason is expected in English in both languages.
        QVERIFY2(user.Messages[0].contains("nosuchdir/results.txt") &&
                     user.Messages[0].contains("No such file or directory"),
                 qPrintable(user.Messages[0]));
        // One results name, seven questions after the picture, then the results name alone once
        // more.
        QCOMPARE(user.Prompts.size(), 1 + 7 + 1);
        QCOMPARE(user.Prompts.last(), (SeenPrompt{prompt, "nosuchdir/results.txt"}));
        QCOMPARE(QString::fromStdString(State.ResultsFileName), Path("sub/results.txt"));
        QVERIFY(State.ResultsHeaderWritten);
        QVERIFY(!State.NewInputPending);
        // The program is still alive here, unlike in doubleExposureFromBmp, so the header has to
        // be committed before the file can be compared.
        State.ResultsFile->Commit();
        QCOMPARE(ReadFileBytes(Path("sub/results.txt")), ResultsHeader.toLatin1());
    }

    // Qt's own texts in the file-open dialog speak the build's language.
    void fileDialogSpeaksTheBuildsLanguage_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("English") << 'e' << "Cancel";
        QTest::newRow("German") << 'g' << "Abbrechen";
    }
    void fileDialogSpeaksTheBuildsLanguage()
    {
        QFETCH(char, letter);
        QFETCH(QString, cancel);
        WritePicture(Path("transit.bmp"), 400, 300);
        ProgramRun program(letter, QDir::tempPath());
        User user;
        QString cancelText;
        user.Accept()
            .WaitUntil([] { return State.OpenPictureDialog && State.OpenPictureDialog->Dialog()->isVisible(); },
                       "the file-open dialog")
            .Do([&] {
                // The button can be found because the dialog is made of Qt widgets; a native
                // dialog would have no such child. This has to run before Choose closes the
                // dialog.
                auto* buttons = State.OpenPictureDialog->Dialog()->findChild<QDialogButtonBox*>();
                cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
            })
            .Choose(Path("transit.bmp")).Accept().Accept().Accept().Accept().Accept().Accept().Accept().WaitIdle();
        program.Run(user);
        // The button text may carry an '&' marking its shortcut letter, which is no part of the
        // word.
        QCOMPARE(cancelText.remove('&'), cancel);
    }

    // Cameras write upper-case extensions; the dialog lists pictures in any case, nothing else.
    void fileDialogListsPicturesInAnyCase()
    {
        const QStringList pictures{"IMG_0042.JPG", "SUN.BMP", "moon.jpeg", "transit.bmp", "x.JpG"};
        for (const QString& name : pictures) WritePicture(Path(name), 64, 48);
        WriteFileBytes(Path("notes.txt"), "not a picture");
        ProgramRun program('e', folder->path());   // the dialog starts in the current folder
        User user;
        QStringList listed;
        // Reads the names through the view's own model and root index, so it sees what the user
        // sees after filtering. It dereferences the dialog and may be called only once that is
        // shown.
        const auto listedNow = [] {
            auto* view = State.OpenPictureDialog->Dialog()->findChild<QListView*>("listView");
            QStringList names;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            // The dialog's order is not under test, so both lists are sorted the same way before
            // they are compared.
            names.sort();
            return names;
        };
        // Qt fills the file list in the background, so a visible dialog may still be empty. The
        // visibility test must come first, since listedNow needs the dialog. Using >= lets a
        // wrongly listed extra file end the wait and fail in the comparison, which shows its name.
        user.Accept()
            .WaitUntil([&] { return FileDialogShown() && listedNow().size() >= pictures.size(); },
                       "the folder's pictures to be listed")
            .Do([&] { listed = listedNow(); })
            .Choose(Path("IMG_0042.JPG")).Accept().Accept().Accept().Accept().Accept().Accept().Accept().WaitIdle();
        program.Run(user, 10000);
        QStringList expected = pictures;
        expected.sort();
        QCOMPARE(listed, expected);
        QVERIFY(State.PictureIsJpeg);
    }

    // Runs in a child process, because the end of the program and its exit code are what is
    // tested.
    void cancellingThePictureEndsTheProgram()
    {
        ChildResult child = RunScenarioInChild("cancel-picture", folder->path());
        // A child that hangs fails on Finished and one that dies fails on Crashed; its output is
        // shown in both cases.
        QVERIFY2(child.Finished && !child.Crashed, qPrintable(child.Output));
        QCOMPARE(child.ExitCode, 0);
    }
};

TESSARO_TEST_MAIN_WITH_SCENARIOS(TestEntry)
#include "test_entry.moc"
