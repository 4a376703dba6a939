// The one-time initialisation: defaults, the first prompt, the file-open dialog, and the title
// page found beside the program under the program's own name.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/adjust.h"
#include "app/entry.h"
#include "app/state.h"
#include "harness/Program.h"
#include "harness/Scenario.h"
#include "harness/TestFiles.h"
#include "library/Eingabe.h"
#include "library/drawing.h"
#include "library/opendialog.h"

namespace {

bool WhiteIn(const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (SurfacePixel(x, y) == ColourTable[ColWhite]) return true;
    return false;
}

bool DialogUp() { return EingabeDialog && EingabeDialog->isVisible(); }

// In a copy of this program named tool.exe: what the first prompt is shown over.
Scenario titlePage("title-page", [](User& user, const QStringList&) {
    user.WaitUntil(DialogUp, "the first prompt")
        .Do([] {
            QFile out("observed.txt");
            out.open(QIODevice::WriteOnly);
            out.write((ProgramTitle + "\n" + State.TitlePageFileName + "\n").c_str());
            out.write(WhiteIn(QRect(0, 0, MaxX() + 1, 120)) ? "title drawn\n" : "nothing drawn\n");
        })
        .EscapeDialog()
        .WaitIdle();
}, EnterData, HandleKeys);

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void defaultsAndTheFirstPrompt_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("German") << 'g' << 1 << "Name der Ergebnisdatei";
        QTest::newRow("English") << 'e' << 2 << "Name of the file in which the results will be written";
    }
    void defaultsAndTheFirstPrompt()
    {
        QFETCH(char, letter);
        QFETCH(int, language);
        QFETCH(QString, prompt);
        QTemporaryDir folder;
        WritePicture(folder.filePath("transit.bmp"), 300, 200);
        ProgramRun program(letter, folder.path());
        User user;
        bool blackUnderPrompt = false, dialogAsSet = false;
        QString dialogTitle, nameFilter, proposedFile, startFolder;
        user.WaitUntil(DialogUp, "the first prompt")
            .Do([&] { blackUnderPrompt = !WhiteIn(QRect(0, 0, MaxX() + 1, MaxY() + 1)); })
            .Accept()
            .WaitUntil([] { return State.OpenPictureDialog && State.OpenPictureDialog->Dialog()->isVisible(); },
                       "the file-open dialog")
            .Do([&] {
                QFileDialog* dialog = State.OpenPictureDialog->Dialog();
                dialogTitle = dialog->windowTitle();
                nameFilter = dialog->nameFilters().join("|");
                proposedFile = dialog->selectedFiles().value(0);
                startFolder = dialog->directory().absolutePath();
                dialogAsSet = State.OpenPictureDialog->InitialDir == "./" &&
                              State.OpenPictureDialog->Filter == "*.bmp, *.jpg, *.jpeg|*.bmp;*.jpg;*.jpeg";
            })
            .Choose(folder.filePath("transit.bmp"))
            .Accept().Accept().Accept().Accept().Accept().Accept().Accept().WaitIdle();
        program.Run(user);
        QCOMPARE(user.Prompts.first(), (SeenPrompt{prompt, "mercury.txt"}));
        QVERIFY(blackUnderPrompt);   // no title page beside the test program
        QCOMPARE(dialogTitle, QString("open image file"));
        QCOMPARE(nameFilter, QString("*.bmp, *.jpg, *.jpeg (*.bmp *.jpg *.jpeg)"));
        QCOMPARE(proposedFile, folder.filePath("Hannover1200.jpg"));
        QCOMPARE(startFolder, folder.path());
        QVERIFY(dialogAsSet);
        QCOMPARE(State.Language, language);
        QCOMPARE(State.LanguageLetter, letter);
        QCOMPARE(QString::fromStdString(State.ProgramFolder), QCoreApplication::applicationDirPath() + "/");
        QCOMPARE(State.TitlePageFileName, ProgramTitle + ".txt");
        QCOMPARE(State.ScreenshotNumber, 1);
        QCOMPARE(State.MarkedCircle[1], (Circle{250, 500, 0}));
        QCOMPARE(TextBackground, ColBlack);
    }

    void titlePageBesideTheProgram()
    {
        QTemporaryDir folder;
        const QString program = folder.filePath("tool.exe");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        WriteFileBytes(folder.filePath("tool.txt"), "Tool\r\nA title page\r\nbody\r\n");
        QProcess child;
        child.setWorkingDirectory(folder.path());
        child.start(program, {"--scenario", "title-page"});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(ReadFileBytes(folder.filePath("observed.txt")), QByteArray("tool\ntool.txt\ntitle drawn\n"));
    }
};

TESSARO_TEST_MAIN_WITH_SCENARIOS(TestStartup)
#include "test_startup.moc"
