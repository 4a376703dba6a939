// Texts found by the fuzz targets (tests/data/fuzz) and the fuzzers' seeds (fuzz/seeds),
// replayed through the number and angle readers and the title page with the properties the
// fuzzers check.
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/TestFiles.h"
#include "harness/Window.h"
#include "library/angles.h"
#include "library/ansi.h"
#include "library/drawing.h"
#include "library/input.h"
#include "library/pages.h"

namespace {

// The folder comes from the environment. With the variable unset the paths lead nowhere, which
// initTestCase reports by finding no seeds.
QString TestData()
{
    return QString::fromLocal8Bit(qgetenv("TESSARO_TEST_DATA"));
}

// Inputs the fuzzers found ("found") or started from ("seeds") for one target.
QString FuzzFolder(const QString& kind, const QString& target)
{
    return kind == "found" ? TestData() + "/fuzz/" + target : TestData() + "/../../fuzz/seeds/" + target;
}

// Adds one row per file of both kinds. The kind is part of the row name, so a seed and a found
// input with the same file name stay distinguishable. A missing folder simply adds no rows.
void AddRows(const QString& target)
{
    QTest::addColumn<QString>("path");
    for (const char* kind : {"found", "seeds"}) {
        const QDir folder(FuzzFolder(kind, target));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(QString(kind) + " " + name)) << folder.filePath(name);
    }
}

std::string Bytes(const QString& path)
{
    return ReadFileBytes(path).toStdString();
}

// 0 stands for success. Other positions count from 1, and size + 1 means that the text ended too
// early.
bool ErrorPositionInRange(int errorPos, const std::string& text)
{
    return errorPos >= 0 && errorPos <= int(text.size()) + 1;
}

// Lines of a title-page file: up to the first Ctrl+Z, split at CR LF, CR or LF; text after
// the last line end makes a line only when there is some.
std::vector<std::string> Segments(const std::string& bytes)
{
    // Without a Ctrl+Z find returns npos, and substr then takes the whole text.
    const std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> segments;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            current += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        // A line end closes a line even when it is empty, so "A\r\n\r\nB" gives "A", "" and "B".
        // The step above makes CR LF count as one end, not two.
        segments.push_back(current);
        current.clear();
    }
    if (!current.empty())
        segments.push_back(current);
    return segments;
}

// Leaves the measured font selected, so the order of calls matters to whoever draws next.
int LineHeightOf(int size, int bold)
{
    SetFont("Courier", size, bold);
    return LineHeight;
}

} // namespace

class TestFuzzFound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void numbers_data();
    void numbers();
    void titlePage_data();
    void titlePage();
};

void TestFuzzFound::initTestCase()
{
    for (const char* target : {"numbers", "titlepage"})
        QVERIFY2(!QDir(FuzzFolder("seeds", target)).isEmpty(QDir::Files), target);
}

void TestFuzzFound::numbers_data()
{
    AddRows("numbers");
}

void TestFuzzFound::numbers()
{
    QFETCH(QString, path);
    const std::string text = Bytes(path);

    // Starting values that neither success with another number nor failure may leave behind: a
    // failed read must set the integer to 0.
    int32_t integer = 1;
    int errorPos = -1;
    ParseInteger(text, integer, errorPos);
    QVERIFY(ErrorPositionInRange(errorPos, text));
    QVERIFY(errorPos == 0 || integer == 0);
    if (errorPos == 0) {
        // The value written in decimal must read back unchanged, also when the input was
        // hexadecimal: "$FFFFFFFF" gives -1, which is then read from "-1".
        int32_t again = 1;
        ParseInteger(std::to_string(integer), again, errorPos);
        QCOMPARE(errorPos, 0);
        QCOMPARE(again, integer);
    }

    Real real = 1;
    ParseReal(text, real, errorPos);
    QVERIFY(ErrorPositionInRange(errorPos, text));
    QVERIFY(errorPos == 0 ? std::isfinite(real) : real == 0);

    bool ok = true;
    const Real angle = ParseAngle(text, ok);
    QVERIFY(ok ? !std::isnan(angle) : angle == 0);
    // Decimal comma and decimal point are interchangeable in angles, so swapping them may change
    // neither the value nor the success flag.
    std::string points = text;
    std::replace(points.begin(), points.end(), ',', '.');
    bool pointsOk = false;
    QCOMPARE(ParseAngle(points, pointsOk), angle);
    QCOMPARE(pointsOk, ok);
}

void TestFuzzFound::titlePage_data()
{
    AddRows("titlepage");
}

void TestFuzzFound::titlePage()
{
    QFETCH(QString, path);
    const std::string bytes = Bytes(path);
    const std::vector<std::string> lines = TitlePageLines(bytes);
    const std::vector<std::string> segments = Segments(bytes);
    // Must come before the loop: a failed QCOMPARE leaves the function, which keeps segments[i] in
    // range.
    QCOMPARE(lines.size(), segments.size());
    for (size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(CharCount(lines[i]), int(segments[i].size()));   // one character per byte

    WindowRun window;
    InitColours();
    // The 10-point font has to be measured last, because it is then the font in force when
    // ShowTitlePage starts, and the short case depends on its height.
    const int l16 = LineHeightOf(16, 1);
    const int l12 = LineHeightOf(12, 0);
    const int l10 = LineHeightOf(10, 0);
    SetTextAlign(0, 0);
    ShowTitlePage(path.toStdString(), "Courier", "1.0", ColWhite);
    const int n = int(lines.size());
    QCOMPARE(TextCursorX, 0);
    // With fewer than two lines the cursor ends at twice the entry font's line height. Otherwise
    // three 16-point lines come first, then n 12-point lines: three lines in the file give 3 * l16
    // + 3 * l12.
    QCOMPARE(TextCursorY, n < 2 ? 2 * l10 : 3 * l16 + n * l12);
}

QTEST_MAIN(TestFuzzFound)
#include "test_fuzzfound.moc"
