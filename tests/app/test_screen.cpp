// The status line, the circle readout and the help page on the surface, in both languages.
#include <QImage>
#include <QTest>

#include "app/screen.h"
#include "app/startup.h"
#include "app/state.h"
#include "core/pixels.h"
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

    // A shorter status line leaves nothing of a longer one before it: the screen is the same as
    // with the shorter one drawn on black.
    void shorterStatusLineLeavesNothingOfTheLonger_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");   // shown with the longer line
        QTest::newRow("English, Mercury 2 confirmed") << 2 << "";
        QTest::newRow("German, Mercury 2 confirmed") << 1 << "";
        QTest::newRow("English, after a failed fit")
            << 2 << " No fit: nothing like Mercury near the circle, and some more words to make it long";
        QTest::newRow("German, after a failed fit")
            << 1 << " Anpassung nicht m\u00f6glich: nichts Merkurartiges nahe dem Kreis, und noch mehr Worte";
    }
    void shorterStatusLineLeavesNothingOfTheLonger()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        Start(language, 2, 3);
        State.StatusMessage = message.toStdString();
        StatusLine();
        State.StatusMessage.clear();
        State.MarkedCount = 4;
        StatusLine();
        const QImage shown = SurfaceImage().copy();
        const std::string one = State.TextTable[language][18];
        QCOMPARE(shown, Drawn({{0, MaxY(), one, ColWhite, 12}, {Width(12, one), MaxY(), " ", ColLightRed, 16}}));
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

    // A fitted circle: each value to the decimals its 1-sigma's two significant digits need,
    // the 1-sigma, and the mark of a fit in the build's language.
    void fittedReadout_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");
        const QStringList english{" xM =   420.132 \u00B1 0.018 fit", " yM =  1001.39 \u00B1 0.21 fit",
                                  "  r =   401.1183 \u00B1 0.0072 fit"};
        QTest::newRow("English") << 2 << english;
        QStringList german = english;
        for (QString& line : german) line.replace(" fit", " angepasst");
        QTest::newRow("German") << 1 << german;
    }
    void fittedReadout()
    {
        QFETCH(int, language);
        QFETCH(QStringList, lines);
        Start(language, 2, 0);
        std::array<std::array<Real, 3>, 3> covariance{};
        covariance[0][0] = Real(0.01834) * Real(0.01834);
        covariance[1][1] = Real(0.2149) * Real(0.2149);
        covariance[2][2] = Real(0.00721) * Real(0.00721);
        State.CurrentFit = CircleFromFit(420.13249L, 1001.3851L, 401.11834L, covariance, 2);
        SetFont("Courier", 10, 1);
        CircleReadout();
        const QImage shown = SurfaceImage().copy();
        SetFont("Courier", 10, 1);
        const int h = LineHeight;
        QCOMPARE(shown, Drawn({{0, 2 * h, lines[0].toStdString(), ColWhite, 10},
                               {0, 3 * h, lines[1].toStdString(), ColWhite, 10},
                               {0, 4 * h, lines[2].toStdString(), ColWhite, 10}}));
        // A later fit's shorter lines leave nothing of these.
        covariance[0][0] = covariance[1][1] = covariance[2][2] = 0.25;
        State.CurrentFit = CircleFromFit(420.13249L, 1001.3851L, 401.11834L, covariance, 2);
        SetFont("Courier", 10, 1);
        CircleReadout();
        const QString mark = language == 1 ? " angepasst" : " fit";
        const QImage later = SurfaceImage().copy();
        QCOMPARE(later, Drawn({{0, 2 * h, (" xM =   420.13 \u00B1 0.50" + mark).toStdString(), ColWhite, 10},
                               {0, 3 * h, (" yM =  1001.39 \u00B1 0.50" + mark).toStdString(), ColWhite, 10},
                               {0, 4 * h, ("  r =   401.12 \u00B1 0.50" + mark).toStdString(), ColWhite, 10}}));
    }

    void helpPage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");   // y = 2 .. 18 line heights
        QTest::addColumn<QStringList>("more");    // the program's own keys, y = 20 .. 23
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
                                               " \"Ctrl C\": Abbruch des Programms"}
                                << QStringList{"      \"f\": Anpassung des Kreises an das Bild (Sonnenrand oder Merkur)",
                                               "      \"m\": Lupe ein/aus",
                                               "     \"F5\": Merkurs Bahn aus den Ergebnissen dieses Laufs",
                                               "\"R\u00fccktaste\": R\u00fccknahme des zuletzt best\u00e4tigten Kreises"};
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
                                                " \"Ctrl C\": Break of the program"}
                                 << QStringList{"      \"f\": Fit of the circle to the picture (limb or Mercury)",
                                                "      \"m\": Magnifier on/off",
                                                "     \"F5\": Mercury's path from this run's results",
                                                "\"Backspace\": Taking back the last confirmed circle"};
    }
    void helpPage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, more);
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
        for (int i = 0; i < more.size(); ++i)
            expected.push_back({50, (i + 20) * LineHeight, more[i].toStdString(), ColLightRed, 10});
        QCOMPARE(shown, Drawn(expected).copy(QRect(0, 0, MaxX(), MaxY())));
    }
};

QTEST_MAIN(TestScreen)
#include "test_screen.moc"
