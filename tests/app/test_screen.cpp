// The status line, the circle readout and the help page on the surface, in both languages.
#include <QImage>
#include <QTest>

#include "app/screen.h"
#include "app/startup.h"
#include "app/state.h"
#include "harness/Window.h"
#include "library/drawing.h"

namespace {

// The surface after drawing the given texts on black by hand; the surface is then cleared.
struct Placed {
    int x, y;
    std::string text;
    int colour;
    int size;
};
QImage Drawn(const std::vector<Placed>& texts)
{
    SetFillColor(255, ColBlack, ColBlack);
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    SetTextAlign(0, 0);
    for (const Placed& t : texts) {
        SetFont("Courier", t.size, 1);
        DrawText(t.x, t.y, t.text, t.colour);
    }
    QImage image = SurfaceImage().copy();
    FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    return image;
}

int Width(int size, const std::string& text)
{
    SetFont("Courier", size, 1);
    return int(text.size()) * CharWidth;
}

} // namespace

class TestScreen : public QObject {
    Q_OBJECT
    WindowRun* window = nullptr;

    void Start(int language, int sunImages, int marked)
    {
        ResetMeasurementState();
        State.Language = language;
        FillTextTable();
        State.SunImageCount = sunImages;
        State.MarkedCount = marked;
        State.ReductionFactor = 1;
        InitColours();
        SetTextBackground(ColBlack);
        SetFillColor(255, ColBlack, ColBlack);
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
    }

private slots:
    void init() { window = new WindowRun; }
    void cleanup()
    {
        delete window;
        ResetMeasurementState();
    }

    void textTable()
    {
        Start(2, 1, 0);
        QCOMPARE(State.TextTable[2][24], std::string("\"Esc\": new input, \"Ctrl-C: program stop !"));
        QCOMPARE(State.TextTable[1][24], std::string("\"F1\": Hilfe, \"Esc\": neue Eingabe !"));
        QCOMPARE(State.TextTable[1][8], std::string("Zeitdifferenz zweischen den Aufnahmen in Sekunden"));
        QCOMPARE(State.TextTable[2][19], std::string("Results:"));
        QCOMPARE(State.TextTable[1][19], std::string("Ergebnisse"));
        QCOMPARE(State.TextTable[2][13], std::string(" Adjustment of the circle to "));
        QCOMPARE(State.TextTable[1][17],
                 std::string(" mit Cursor- und Bild-Tasten, \"Return\": Bestätigung, \"F1\": Hilfe, \"Esc\": Abbruch"));
        for (int slot = 25; slot < TextSlots; ++slot) {
            QVERIFY(State.TextTable[1][slot].empty());
            QVERIFY(State.TextTable[2][slot].empty());
        }
        QVERIFY(!State.TextTable[1][3].empty() && !State.TextTable[2][3].empty());   // a credit line
        QVERIFY(State.TextTable[0][0].empty());
    }

    void statusLine_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("sunImages");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("partOne");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("partThree");
        const QString hintEn = " with cursor and page keys, \"Return\": confirmation, \"F1\": Help, \"Esc\": break";
        const QString hintDe = " mit Cursor- und Bild-Tasten, \"Return\": Bestätigung, \"F1\": Hilfe, \"Esc\": Abbruch";
        QTest::newRow("single, Sun") << 2 << 1 << 0 << " Adjustment of the circle to " << "Sun" << hintEn;
        QTest::newRow("single, Mercury") << 2 << 1 << 1 << " Adjustment of the circle to " << "Mercury" << hintEn;
        QTest::newRow("German single, Mercury") << 1 << 1 << 1 << " Anpassung des Kreises an " << "Mercury" << hintDe;
        QTest::newRow("double, Sonne 1") << 1 << 2 << 0 << " Anpassung des Kreises an " << "Sonne 1" << hintDe;
        QTest::newRow("double, Sun 2") << 2 << 2 << 1 << " Adjustment of the circle to " << "Sun 2" << hintEn;
        QTest::newRow("double, Mercury 1") << 2 << 2 << 2 << " Adjustment of the circle to " << "Mercury 1" << hintEn;
        QTest::newRow("double, Mercury 2") << 1 << 2 << 3 << " Anpassung des Kreises an " << "Mercury 2" << hintDe;
        QTest::newRow("complete") << 2 << 2 << 4 << " \"Esc\": new input" << "" << "";
        QTest::newRow("complete, German") << 1 << 1 << 2 << " \"Esc\": neue Eingabe" << "" << "";
    }
    void statusLine()
    {
        QFETCH(int, language);
        QFETCH(int, sunImages);
        QFETCH(int, marked);
        QFETCH(QString, partOne);
        QFETCH(QString, name);
        QFETCH(QString, partThree);
        Start(language, sunImages, marked);
        StatusLine();
        const QImage shown = SurfaceImage().copy();
        QCOMPARE(CurrentFontSize(), 10);
        QVERIFY(CurrentFontBold());
        QCOMPARE(TextAlignH, uint8_t(0));
        QCOMPARE(TextAlignV, uint8_t(0));
        const std::string one = partOne.toStdString(), n = name.toStdString(), three = partThree.toStdString();
        const int x = Width(12, one);
        const int x3 = x + Width(16, n);
        QCOMPARE(shown, Drawn({{0, MaxY(), one, ColWhite, 12},
                               {x, MaxY(), n + " ", ColLightRed, 16},
                               {x3, MaxY(), three, ColWhite, 12}}));
    }

    void shorterStatusLineLeavesTheRestStanding()
    {
        Start(2, 2, 3);
        StatusLine();
        State.MarkedCount = 4;
        StatusLine();
        // The end of the long key hint is still there, to the right of " "Esc": new input".
        bool hintEnd = false;
        for (int x = 900; x < MaxX() && !hintEnd; ++x)
            for (int y = MaxY() - 20; y <= MaxY(); ++y) hintEnd |= SurfacePixel(x, y) == ColourTable[ColWhite];
        QVERIFY(hintEnd);
    }

    void readout()
    {
        Start(2, 2, 0);
        State.ReductionFactor = 2;
        State.CurrentCircle = {250, 500, 100};
        SetFont("Courier", 10, 1);
        CircleReadout();
        const QImage shown = SurfaceImage().copy();
        SetFont("Courier", 10, 1);
        const int h = LineHeight;
        QCOMPARE(shown, Drawn({{0, 2 * h, " xM =  500", ColWhite, 10},
                               {0, 3 * h, " yM = 1000", ColWhite, 10},
                               {0, 4 * h, "  r =  200", ColWhite, 10}}));
    }

    void helpPage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");   // y = 2 .. 18 line heights
        QTest::newRow("German") << 1
                                << QStringList{"Bedienungshinweise", "==================", "",
                                               "     \"<-\": Kreis um eine Schrittweite nach links",
                                               "     \"->\": Kreis um eine Schrittweite nach rechts",
                                               "      \"^\": Kreis um eine Schrittweite nach oben",
                                               "      \"v\": Kreis um eine Schrittweite nach unten",
                                               "      \"+\": Verdopplung der Schrittweite",
                                               "      \"-\": Halbierung  der Schrittweite",
                                               "      \"a\": Verschiebung des Bildes nach links",
                                               "      \"d\": Verschiebung des Bildes nach rechts",
                                               "      \"w\": Verschiebung des Bildes nach oben",
                                               "      \"s\": Verschiebung des Bildes nach unten", "",
                                               "     \"F9\": Speicherung des Bildes",
                                               "    \"Esc\": Rückkehr zur Eingabe",
                                               " \"Ctrl C\": Abbruch des Programms"};
        QTest::newRow("English") << 2
                                 << QStringList{"Hints for operation", "===================", "",
                                                "     \"Cursor left\": Circle one step to the left",
                                                "     \"Cursor right\": Circle one step to the right",
                                                "      \"Cursor up\": Circle one step up",
                                                "      \"Cursor down\": Circle one step down",
                                                "      \"+\": Doubling of the step width",
                                                "      \"-\": Bisection of the step width",
                                                "      \"w\": Up shift of the picture",
                                                "      \"a\": Left shift of the picture",
                                                "      \"s\": Down shift of the picture", "",
                                                "      \"d\": Right shift of the picture",
                                                "     \"F9\": Saving of the picture",
                                                "    \"Esc\": Back to data input",
                                                " \"Ctrl C\": Break of the program"};
    }
    void helpPage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, lines);
        Start(language, 2, 1);
        SetFillColor(255, ColWhite, ColWhite);
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
        SetFont("Courier", 10, 1);
        HelpPage();
        QVERIFY(State.HelpShown);
        // The box leaves the last column and row as they were.
        QCOMPARE(SurfacePixel(MaxX(), 300), ColourTable[ColWhite]);
        QCOMPARE(SurfacePixel(300, MaxY()), ColourTable[ColWhite]);
        QCOMPARE(SurfacePixel(MaxX() - 1, MaxY() - 1), ColourTable[ColBlack]);
        QImage shown = SurfaceImage().copy(QRect(0, 0, MaxX(), MaxY()));
        SetFont("Courier", 10, 1);
        std::vector<Placed> expected;
        for (int i = 0; i < lines.size(); ++i)
            expected.push_back({50, (i + 2) * LineHeight, lines[i].toStdString(), ColLightRed, 10});
        QCOMPARE(shown, Drawn(expected).copy(QRect(0, 0, MaxX(), MaxY())));
    }
};

QTEST_MAIN(TestScreen)
#include "test_screen.moc"
