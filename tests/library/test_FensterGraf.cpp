// The main window, its timer, the key queue and every way of ending the program.
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "harness/Scenario.h"
#include "harness/TestFiles.h"
#include "harness/User.h"
#include "harness/Window.h"
#include "library/drawing.h"
#include "library/textfile.h"

using Codes = QList<int>;
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

Codes DrainQueue()
{
    Codes codes;
    while (KeyWaiting()) codes << NextKey();
    return codes;
}

int Ticks = 0;
void CountTick() { ++Ticks; }

// Children: end the program the ways a user can, with a buffered line in a text file.
void WriteUncommittedLine(const QStringList&)
{
    static std::unique_ptr<TTextFile> file = TTextFile::Create("results.txt");
    file->WriteLine("written before the end");
}

Scenario ctrlC("ctrl-c", [](User& user, const QStringList& args) {
    user.Do([args] { WriteUncommittedLine(args); }).Press(Qt::Key_C, Qt::ControlModifier).WaitIdle();
});

Scenario closeWindow("close-window", [](User& user, const QStringList& args) {
    user.Do([args] { WriteUncommittedLine(args); }).WaitIdle().Do([] { MainWindowHandle()->close(); }).WaitIdle();
});

// Ctrl+C with Shift is a typed character, not the end: the program then ends by Ctrl+C.
Scenario shiftCtrlC("ctrl-shift-c", [](User& user, const QStringList&) {
    user.Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier)
        .WaitUntil(KeyWaiting, "the key is queued")
        .Do([] {
            QFile out("queued.txt");
            out.open(QIODevice::WriteOnly);
            out.write(QByteArray::number(NextKey()));
        })
        .Press(Qt::Key_C, Qt::ControlModifier)
        .WaitIdle();
});

} // namespace

class TestFensterGraf : public QObject {
    Q_OBJECT

private slots:
    void programTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/tessaro-en" << "tessaro-en";
        QTest::newRow("extension") << "/opt/tools/tool.exe" << "tool";
        QTest::newRow("two points: last one") << "/opt/tool.v2.exe" << "tool.v2";
        QTest::newRow("folder with a point") << "/home/ann/.local/bin/tessaro" << "tessaro";
        QTest::newRow("folder with a point, file with one") << "/srv/a.b/tool.exe" << "tool";
        QTest::newRow("no folder") << "tool" << "tool";
    }
    void programTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(ProgramTitleFromPath(path.toStdString())), title);
    }

    void windowCoversScreenAndTicks()
    {
        Ticks = 0;
        WindowRun window(nullptr, CountTick);
        QCOMPARE(Grundfenster->geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(Grundfenster->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(Grundfenster->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(Grundfenster->windowTitle().toStdString(), ProgramTitle);
        QCOMPARE(QString::fromStdString(ProgramTitle), QString("library_test_FensterGraf"));
        QCOMPARE(MaxX(), 1279);
        QCOMPARE(MaxY(), 1023);
        QTRY_VERIFY(Ticks > 10);
        // StartGraphics: Courier 10, white surface.
        QCOMPARE(CurrentFontSize(), 10);
        QVERIFY(!CurrentFontBold());
        QCOMPARE(SurfacePixel(640, 512), 0xffffffffu);
    }

    void keyTranslation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Codes>("codes");
        const auto none = Qt::KeyboardModifiers();
        const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("F1") << int(Qt::Key_F1) << none << "" << Codes{1};
        QTest::newRow("F12") << int(Qt::Key_F12) << none << "" << Codes{12};
        QTest::newRow("Shift+F1") << int(Qt::Key_F1) << shift << "" << Codes{28};
        QTest::newRow("Shift+F9") << int(Qt::Key_F9) << shift << "" << Codes{36};
        QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << ctrl << "" << Codes{};
        QTest::newRow("Alt+F5") << int(Qt::Key_F5) << alt << "" << Codes{};
        QTest::newRow("Shift+Ctrl+F5") << int(Qt::Key_F5) << (shift | ctrl) << "" << Codes{};
        QTest::newRow("left") << int(Qt::Key_Left) << none << "" << Codes{13};
        QTest::newRow("Shift+left") << int(Qt::Key_Left) << shift << "" << Codes{13};
        QTest::newRow("Ctrl+Alt+right") << int(Qt::Key_Right) << (ctrl | alt) << "" << Codes{14};
        QTest::newRow("up") << int(Qt::Key_Up) << none << "" << Codes{15};
        QTest::newRow("down") << int(Qt::Key_Down) << none << "" << Codes{16};
        QTest::newRow("home") << int(Qt::Key_Home) << none << "" << Codes{17};
        QTest::newRow("end") << int(Qt::Key_End) << none << "" << Codes{18};
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << "" << Codes{19};
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << "" << Codes{20};
        QTest::newRow("insert") << int(Qt::Key_Insert) << none << "" << Codes{21};
        QTest::newRow("delete types nothing") << int(Qt::Key_Delete) << none << "\x7f" << Codes{22};
        QTest::newRow("return") << int(Qt::Key_Return) << none << "\r" << Codes{23};
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "\r"
                                      << Codes{23};
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << Codes{27};
        QTest::newRow("backspace: its own code, then 8 like F8") << int(Qt::Key_Backspace) << none << "\b"
                                                                << Codes{KeyBackspace, 8};
        QTest::newRow("Shift+backspace") << int(Qt::Key_Backspace) << shift << "\b" << Codes{KeyBackspace, 8};
        QTest::newRow("Ctrl+Z like backspace") << int(Qt::Key_Z) << ctrl << "\x1a" << Codes{KeyBackspace};
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << Codes{9};
        QTest::newRow("plus") << int(Qt::Key_Plus) << shift << "+" << Codes{43};
        QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-" << Codes{45};
        QTest::newRow("a") << int(Qt::Key_A) << none << "a" << Codes{97};
        QTest::newRow("upper-case A") << int(Qt::Key_A) << shift << "A" << Codes{65};
        QTest::newRow("umlaut") << int(Qt::Key_Adiaeresis) << none << "ä" << Codes{228};
        QTest::newRow("euro sign") << int(Qt::Key_E) << (ctrl | alt) << "€" << Codes{128};
        QTest::newRow("Ctrl+A like F1") << int(Qt::Key_A) << ctrl << "\x01" << Codes{1};
        QTest::newRow("Ctrl+N like right") << int(Qt::Key_N) << ctrl << "\x0e" << Codes{14};
        QTest::newRow("Ctrl+W like return") << int(Qt::Key_W) << ctrl << "\x17" << Codes{23};
        QTest::newRow("Ctrl+Shift+C queued") << int(Qt::Key_C) << (ctrl | shift) << "\x03" << Codes{3};
        QTest::newRow("Alt+C nothing") << int(Qt::Key_C) << alt << "c" << Codes{};
        QTest::newRow("Ctrl+@ gives 0") << int(Qt::Key_At) << (ctrl | shift) << "" << Codes{0};
        QTest::newRow("character the code page lacks") << int(Qt::Key_unknown) << none << "ж" << Codes{};
    }
    void keyTranslation()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(Codes, codes);
        WindowRun window;
        DrainQueue();
        SendKey(MainWindowHandle(), key, modifiers, text);
        QCOMPARE(DrainQueue(), codes);
    }

    void codeZeroIsQueued()
    {
        WindowRun window;
        OnKeyPressed(0);
        QVERIFY(KeyWaiting());
        QCOMPARE(NextKey(), 0);
        QVERIFY(!KeyWaiting());
    }

    void queueKeepsTheFirst255InOrder()
    {
        WindowRun window;
        for (int i = 0; i < 300; ++i) SendKey(MainWindowHandle(), Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar('a' + i % 26)));
        Codes expected;
        for (int i = 0; i < KeyQueueCapacity; ++i) expected << 'a' + i % 26;
        Codes got = DrainQueue();
        QCOMPARE(got, expected);
        // Room again once codes have been taken.
        SendKey(MainWindowHandle(), Qt::Key_F2, Qt::NoModifier);
        QCOMPARE(DrainQueue(), Codes{KeyF2});
    }

    void ctrlCEndsTheProgram_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("Ctrl+C") << "ctrl-c";
        QTest::newRow("window closed") << "close-window";
    }
    void ctrlCEndsTheProgram()
    {
        QFETCH(QString, scenario);
        QTemporaryDir folder;
        ChildResult child = RunScenarioInChild(scenario, folder.path());
        QVERIFY2(child.Finished && !child.Crashed, qPrintable(child.Output));
        QCOMPARE(child.ExitCode, 0);
        // Buffered text reaches the disk at the end.
        QCOMPARE(ReadFileBytes(folder.filePath("results.txt")), QByteArray("written before the end\r\n"));
    }

    void ctrlShiftCIsQueued()
    {
        QTemporaryDir folder;
        ChildResult child = RunScenarioInChild("ctrl-shift-c", folder.path());
        QVERIFY2(child.Finished && !child.Crashed, qPrintable(child.Output));
        QCOMPARE(child.ExitCode, 0);
        QCOMPARE(ReadFileBytes(folder.filePath("queued.txt")), QByteArray("3"));
    }
};

TESSARO_TEST_MAIN_WITH_SCENARIOS(TestFensterGraf)
#include "test_FensterGraf.moc"
