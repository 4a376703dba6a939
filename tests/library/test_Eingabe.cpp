// The line-entry dialog: its sizing, centring and selection, the number prompts that ask again,
// and the ways out of it that end the program.
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "harness/Scenario.h"
#include "harness/User.h"
#include "harness/Window.h"
#include "library/Eingabe.h"
#include "library/drawing.h"
#include "library/input.h"

namespace {

// A prompt that asks again once too often finds no answer waiting: the scripted user gives up
// after this long instead of leaving the test to its framework's watchdog.
constexpr int ShortLimitMs = 5000;

// Number of pixel rows that hold anything darker than the background.
int InkRows(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int rows = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < rgb.width() && !ink; ++x) ink = qGray(rgb.pixel(x, y)) < 128;
        rows += ink;
    }
    return rows;
}

// Start routine of the children: one prompt, then a mark that the program went on.
void AskOnce()
{
    std::string text = "mercury.txt";
    AskLine("Name of the file in which the results will be written", text);
    QFile mark("went-on.txt");
    mark.open(QIODevice::WriteOnly);
    mark.write(text.c_str());
}

Scenario escape("escape", [](User& user, const QStringList&) { user.EscapeDialog().WaitIdle(); }, AskOnce);

Scenario cancelButton("cancel-button", [](User& user, const QStringList&) {
    user.WaitUntil([] { return EingabeDialog->isVisible(); }, "the dialog shows")
        .Do([] { EingabeDialog->EscBtn->click(); })
        .WaitIdle();
}, AskOnce);

// Tab twice reaches the cancel button; Return there presses it.
Scenario returnOnCancel("return-on-cancel", [](User& user, const QStringList&) {
    user.WaitUntil([] { return EingabeDialog->isVisible() && EingabeDialog->Edit->hasFocus(); }, "the dialog shows")
        .Do([] {
            QWindow* window = EingabeDialog->windowHandle();
            SendKey(window, Qt::Key_Tab, Qt::NoModifier, "\t");
            SendKey(window, Qt::Key_Tab, Qt::NoModifier, "\t");
            SendKey(window, Qt::Key_Return, Qt::NoModifier, "\r");
        })
        .WaitIdle();
}, AskOnce);

Scenario answered("answered", [](User& user, const QStringList&) {
    user.Answer("run1.txt").WaitIdle().Press(Qt::Key_C, Qt::ControlModifier).WaitIdle();
}, AskOnce);

} // namespace

class TestEingabe : public QObject {
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<int>("promptWidth");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("editWidth");
        QTest::addColumn<QList<int>>("expected");   // W, OK left, cancel left, E, edit left, label left
        QTest::newRow("empty text, short prompt") << 100 << 0 << 121 << QList<int>{344, 58, 197, 150, 97, 122};
        QTest::newRow("prompt over 274 pixels") << 300 << 0 << 121 << QList<int>{370, 66, 213, 150, 110, 35};
        QTest::newRow("long text widens") << 100 << 20 << 121 << QList<int>{440, 90, 261, 300, 70, 170};
        QTest::newRow("wide edit left by the last use") << 100 << 20 << 1000
                                                       << QList<int>{970, 266, 613, 300, 335, 435};
        QTest::newRow("medium text") << 100 << 10 << 150 << QList<int>{344, 58, 197, 150, 97, 122};
    }
    void layout()
    {
        QFETCH(int, promptWidth);
        QFETCH(int, textLength);
        QFETCH(int, editWidth);
        QFETCH(QList<int>, expected);
        EingabeLayout l = ComputeEingabeLayout(promptWidth, textLength, editWidth);
        QCOMPARE((QList<int>{l.DialogWidth, l.OkLeft, l.EscLeft, l.EditWidth, l.EditLeft, l.LabelLeft}), expected);
        QCOMPARE(l.LabelWidth, promptWidth);
    }

    void dialogIsSizedCentredAndCarriesTheEditWidth()
    {
        WindowRun window;
        User user;
        QList<QRect> geometries;
        auto record = [&] { geometries << EingabeDialog->frameGeometry(); };
        user.WaitUntil([] { return EingabeDialog->isVisible(); }, "first dialog").Do(record).Answer("")
            .WaitUntil([] { return EingabeDialog->isVisible(); }, "second dialog").Do(record).Answer("")
            .WaitUntil([] { return EingabeDialog->isVisible(); }, "third dialog").Do(record).Answer("");
        user.Start();
        std::string first = "", second = std::string(40, 'x'), third = "12";
        AskLine("Short", first);
        AskLine("Short", second);
        AskLine("Short", third);
        QCOMPARE(geometries.size(), 3);
        QCOMPARE(geometries[0], QRect((1280 - 344) / 2, (1024 - 167) / 2, 344, 167));
        QCOMPARE(geometries[1].width(), 740);   // 40 characters: 15 * 40 + 70 for the field, + 70
        // The edit field kept 600 pixels from the 40 characters, so two characters are given
        // 45 * 2 = 90 there, which leaves the dialog at its smallest width.
        QCOMPARE(geometries[2].width(), 344);
        QCOMPARE(EingabeDialog->windowTitle(), QString("Eingabe"));
        QCOMPARE(EingabeDialog->OKBtn->text(), QString("OK"));
        QCOMPARE(EingabeDialog->EscBtn->text(), QString("Abbruch"));
        QCOMPARE(EingabeDialog->EscBtn->toolTip(), QString("Abbruch des Programmes"));
        QVERIFY(EingabeDialog->OKBtn->isDefault());
        QCOMPARE(EingabeDialog->height(), 167);
    }

    void proposalIsSelectedAndReturnAcceptsIt()
    {
        WindowRun window;
        User user;
        bool wholeTextSelected = false;
        user.WaitUntil([] { return EingabeDialog->isVisible() && EingabeDialog->Edit->hasFocus(); }, "dialog")
            .Do([&] { wholeTextSelected = EingabeDialog->Edit->selectedText() == "12:00:00"; })
            .Accept();
        user.Start();
        std::string text = "12:00:00";
        AskLine("Time of exposure (UT in hh:mm:ss)", text);
        QVERIFY(wholeTextSelected);
        QCOMPARE(text, std::string("12:00:00"));
        QCOMPARE(user.Prompts.first(), (SeenPrompt{"Time of exposure (UT in hh:mm:ss)", "12:00:00"}));
    }

    void activationSelectsTheWholeTextAgain()
    {
        WindowRun window;
        User user;
        QWidget other;
        bool reselected = false;
        user.WaitUntil([] { return EingabeDialog->isVisible() && EingabeDialog->Edit->hasFocus(); }, "dialog")
            .Do([] { EingabeDialog->Edit->setCursorPosition(2); })
            .Do([&] {
                other.show();
                other.activateWindow();
            })
            .WaitUntil([&] { return !EingabeDialog->isActiveWindow(); }, "another window is active")
            .Do([] { EingabeDialog->activateWindow(); })
            .WaitUntil([] { return EingabeDialog->isActiveWindow(); }, "the dialog is active again")
            .Do([&] { reselected = EingabeDialog->Edit->selectedText() == "17.5"; })
            .Accept();
        user.Start();
        std::string text = "17.5";
        AskLine("Declination", text);
        QVERIFY(reselected);
    }

    // Every glyph of a prompt is whole: the label shows as many rows of ink as the text has when
    // drawn in the same font without any clipping (descenders of g, p, y and brackets included).
    void promptGlyphsAreWhole_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("German date") << "Deklination der Sonne am Aufnahmetag in Grad";
        QTest::newRow("English brackets") << "Time of exposure (UT in hh:mm:ss)";
        QTest::newRow("descenders") << "Number of pictures of the Sun on the photo";
        QTest::newRow("German brackets") << "Verkleinerungsfaktor (1,2,4,8)";
    }
    void promptGlyphsAreWhole()
    {
        QFETCH(QString, prompt);
        WindowRun window;
        User user;
        QImage shown;
        user.WaitUntil([] { return EingabeDialog->isVisible(); }, "the dialog")
            .Do([&] { shown = EingabeDialog->Label1->grab().toImage(); })
            .Accept();
        user.Start(ShortLimitMs);
        std::string text = "x";
        AskLine(prompt.toStdString(), text);

        const QFont font = EingabeDialog->Label1->font();
        const QFontMetrics metrics(font);
        QImage unclipped(metrics.horizontalAdvance(prompt) + 20, 3 * metrics.height(), QImage::Format_RGB32);
        unclipped.fill(Qt::white);
        {
            QPainter painter(&unclipped);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(10, metrics.height() + metrics.ascent(), prompt);
        }
        QCOMPARE(InkRows(shown), InkRows(unclipped));
    }

    void ctrlCInTheDialogCopies()
    {
        WindowRun window;
        User user;
        user.WaitUntil([] { return EingabeDialog->isVisible() && EingabeDialog->Edit->hasFocus(); }, "dialog")
            .Do([] { SendKey(EingabeDialog->windowHandle(), Qt::Key_C, Qt::ControlModifier, "\x03"); })
            .Answer("still here");
        user.Start();
        std::string text = "x";
        AskLine("Prompt", text);   // the test process would abort had the program ended
        QCOMPARE(text, std::string("still here"));
    }

    void realIsAskedAgainWithABell()
    {
        WindowRun window;
        SetTextAlign(0, 0);
        SetTextCursor(CharWidth, LineHeight);
        const int bell = TextWidth("\a");
        QVERIFY(bell > 0);
        User user;
        bool returned = false;
        user.Answer("abc").Answer("1,5,0").Answer("").Answer("1,5");
        user.WaitUntil([&] { return returned; }, "AskReal to take the last answer");
        user.Start(ShortLimitMs);
        std::string text = "0.0";
        Real value = 0;
        AskReal("Rotation angle in degrees", text, value);
        returned = true;
        QCOMPARE(double(value), 1.5);
        QCOMPARE(text, std::string("1,5"));
        // Each rejection shows what was typed again, and one more bell on the main window.
        QStringList proposals;
        for (const SeenPrompt& p : user.Prompts) proposals << p.Proposal;
        QCOMPARE(proposals, (QStringList{"0.0", "abc", "1,5,0", ""}));
        QCOMPARE(TextCursorX, CharWidth + 3 * bell);
    }

    void integerIsAskedAgain()
    {
        WindowRun window;
        User user;
        bool returned = false;
        user.Answer("12.0").Answer("1,5").Answer("   42");
        user.WaitUntil([&] { return returned; }, "AskInteger to take the last answer");
        user.Start(ShortLimitMs);
        std::string text = "0";
        int32_t value = 0;
        AskInteger("horizontal pixel position", text, value);
        returned = true;
        QCOMPARE(value, 42);
        QCOMPARE(user.Prompts.size(), 3);
    }

    void waysOutEndTheProgram_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("wentOn");
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("cancel button") << "cancel-button" << false;
        QTest::newRow("Return on the cancel button") << "return-on-cancel" << false;
        QTest::newRow("OK goes on") << "answered" << true;
    }
    void waysOutEndTheProgram()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, wentOn);
        QTemporaryDir folder;
        ChildResult child = RunScenarioInChild(scenario, folder.path());
        QVERIFY2(child.Finished && !child.Crashed, qPrintable(child.Output));
        QCOMPARE(child.ExitCode, 0);
        QCOMPARE(QFile::exists(folder.filePath("went-on.txt")), wentOn);
    }
};

TESSARO_TEST_MAIN_WITH_SCENARIOS(TestEingabe)
#include "test_Eingabe.moc"
