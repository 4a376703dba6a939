// Title page from a text file, and surface rectangles saved as BMP pictures.
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "harness/TestFiles.h"
#include "harness/Window.h"
#include "library/drawing.h"
#include "library/pages.h"

namespace {

// Cells painted in one colour, one per text drawn, top to bottom. Texts are drawn in their
// background colour, so every cell is a solid rectangle; a cell ends where the run of its
// first row no longer stands alone.
QList<QRect> Cells(Rgb colour)
{
    auto is = [colour](int x, int y) { return SurfacePixel(x, y) == colour && x >= 0 && y >= 0; };
    QList<QRect> cells;
    // Rows are scanned from the top, so the first pixel outside the known cells is the upper left
    // corner of a new one. From there the run is measured to the right, then extended downwards.
    for (int y = 0; y <= MaxY(); ++y) {
        for (int x = 0; x <= MaxX(); ++x) {
            if (!is(x, y)) continue;
            bool known = false;
            for (const QRect& c : cells) known |= c.contains(x, y);
            if (known) continue;
            int n = 0;
            while (is(x + n, y)) ++n;
            int h = 1;
            // A row belongs to the cell only if its run has the same start and the same length.
            // Touching texts of different widths are thus kept apart, but two of equal width
            // directly below each other would merge, so the test texts need differing widths.
            auto sameRun = [&](int row) {
                if (is(x - 1, row) || is(x + n, row)) return false;
                for (int i = 0; i < n; ++i)
                    if (!is(x + i, row)) return false;
                return true;
            };
            while (sameRun(y + h)) ++h;
            cells << QRect(x, y, n, h);
        }
    }
    return cells;
}

// Line heights of the 16-point bold and the 12-point normal font, with the width of the title in
// the first and of the version line in the second.
struct Heights {
    int L16, L12, W16, W12;
};
// Leaves Courier 10 selected, not the font in use before the call.
Heights Measure(const std::string& title, const std::string& version)
{
    SetFont("Courier", 16, 1);
    Heights h{LineHeight, 0, TextWidth(title), 0};
    SetFont("Courier", 12, 0);
    h.L12 = LineHeight;
    h.W12 = TextWidth(version);
    SetFont("Courier", 10, 0);
    return h;
}

} // namespace

class TestPages : public QObject {
    Q_OBJECT
    WindowRun* window = nullptr;
    QTemporaryDir* folder = nullptr;

    // Puts a file into this test's own temporary folder and returns its full path in the form
    // ShowTitlePage takes.
    std::string Write(const char* name, const QByteArray& bytes)
    {
        WriteFileBytes(folder->filePath(name), bytes);
        return folder->filePath(name).toStdString();
    }

private slots:
    void init()
    {
        window = new WindowRun;
        folder = new QTemporaryDir;
        InitColours();
        // A black ground, so that the yellow cells, and white if any is painted, stand out against
        // it.
        SetFillColor(255, ColBlack, ColBlack);
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
        SetTextBackground(ColYellow);   // shows each text's cell
    }
    void cleanup()
    {
        delete folder;
        delete window;
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("A\r\nB\r\nC\r\n") << QStringList{"A", "B", "C"};
        QTest::newRow("no final line end") << QByteArray("A\r\nB") << QStringList{"A", "B"};
        QTest::newRow("empty line kept") << QByteArray("A\r\n\r\nC") << QStringList{"A", "", "C"};
        // Whatever follows the Ctrl+Z is dropped, here both the line end and the whole line "C".
        QTest::newRow("Ctrl+Z ends the file") << QByteArray("A\r\nB\x1a\r\nC\r\n") << QStringList{"A", "B"};
        // The literal is split after \xfc because the c that follows is itself a hexadecimal digit
        // and would be taken into the escape. The bytes 0xfc and 0xb0 must come out as UTF-8 ü and
        // °.
        QTest::newRow("Windows-1252") << QByteArray("M\xfc" "cke \xb0\r\n") << QStringList{"Mücke °"};
        QTest::newRow("lone LF") << QByteArray("A\nB\n") << QStringList{"A", "B"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QStringList got;
        for (const std::string& line : TitlePageLines(bytes.toStdString())) got << QString::fromStdString(line);
        QCOMPARE(got, lines);
    }

    void threeLines()
    {
        const std::string file = Write("tessaro-en.txt", "A\r\nBBB\r\nC\r\n");
        // The version is passed as "1" but appears on the page as "(Version: 1)", so that is the
        // text to measure.
        Heights h = Measure("A", "(Version: 1)");
        SetFont("Courier", 16, 1);
        const int w3 = TextWidth("BBB");
        SetFont("Courier", 10, 0);
        // Yellow text on the yellow background makes each text a solid cell that Cells can find.
        ShowTitlePage(file, "Courier", "1", ColYellow);
        const int centre = MaxX() / 2;
        QList<QRect> cells = Cells(ColourTable[ColYellow]);
        QCOMPARE(cells.size(), 4);
        // The first two lines are centred with their lower edges at 2 and 3 line heights, so the
        // title fills the rows from L16 to 2 * L16 - 1. The version line follows directly below in
        // the smaller font, and the third line of the file starts at the left edge beneath it.
        // That makes four cells from three lines.
        QCOMPARE(cells[0], QRect(centre - h.W16 / 2, 2 * h.L16 - h.L16, h.W16, h.L16));
        QCOMPARE(cells[1], QRect(centre - w3 / 2, 3 * h.L16 - h.L16, w3, h.L16));
        QCOMPARE(cells[2], QRect(centre - h.W12 / 2, 3 * h.L16, h.W12, h.L12));
        QCOMPARE(cells[3].topLeft(), QPoint(0, 3 * h.L16 + h.L12));
        QCOMPARE(cells[3].height(), h.L12);
        // Left behind: 12-point normal font, anchoring (0, 0), cursor below the last line.
        QCOMPARE(CurrentFontSize(), 12);
        QVERIFY(!CurrentFontBold());
        QCOMPARE(TextAlignH, uint8_t(0));
        QCOMPARE(TextAlignV, uint8_t(0));
        QCOMPARE(TextCursorX, 0);
        // With bottom anchoring the cursor marks the lower edge of the next line. The last text
        // ends at 3 * L16 + 2 * L12, so the next one would end one L12 further down.
        QCOMPARE(TextCursorY, 3 * h.L16 + 3 * h.L12);
    }

    void oneLine()
    {
        const std::string file = Write("one.txt", "Only a title\r\n");
        SetFont("Courier", 10, 0);
        // Taken before the call, because ShowTitlePage switches to 16-point bold while the cursor
        // is still placed by the height of the font it found.
        const int entryHeight = LineHeight;
        ShowTitlePage(file, "Courier", "1", ColYellow);
        // A title alone is drawn without a version line, and the page ends there: the title's font
        // and centring stay in force.
        QCOMPARE(Cells(ColourTable[ColYellow]).size(), 1);
        QCOMPARE(CurrentFontSize(), 16);
        QVERIFY(CurrentFontBold());
        QCOMPARE(TextAlignH, uint8_t(1));
        QCOMPARE(TextCursorY, 2 * entryHeight);
    }

    void emptyFileOnlyMovesTheCursor()
    {
        const std::string file = Write("empty.txt", "");
        SetFont("Courier", 10, 0);
        SetTextCursor(77, 77);
        ShowTitlePage(file, "Courier", "1", ColWhite);
        QCOMPARE(TextCursorX, 0);
        QCOMPARE(TextCursorY, 2 * LineHeight);
        QVERIFY(Cells(ColourTable[ColYellow]).isEmpty());
    }

    void missingFileChangesNothing()
    {
        SetFont("Courier", 10, 0);
        // Values that differ from those ShowTitlePage leaves behind, so that a partial run would
        // be noticed.
        SetTextAlign(2, 2);
        SetTextCursor(5, 6);
        // A deep copy, so later painting on the surface cannot change the picture to compare with.
        const QImage before = SurfaceImage().copy();
        ShowTitlePage(folder->filePath("none.txt").toStdString(), "Courier", "1", ColWhite);
        QCOMPARE(SurfaceImage(), before);
        QCOMPARE(CurrentFontSize(), 10);
        QCOMPARE(TextAlignH, uint8_t(2));
        QCOMPARE(TextCursorX, 5);
        QCOMPARE(TextCursorY, 6);
    }

    void savedRegionHoldsTheSurface()
    {
        // Overlapping boxes in the first sixteen colours, shifted in both directions, make the
        // region asymmetric. Swapped colour channels or rows stored upside down would therefore
        // fail the comparison by pixel.
        for (int i = 0; i < 16; ++i) {
            SetFillColor(255, i, i);
            FillBox(2 * i, i % 10, 3, 4);
        }
        DrawLine(0, 9, 31, 0, ColLightRed);
        const QString name = folder->filePath("Ergebnis01.bmp");
        WriteFileBytes(name, "an older file");
        // Both corners belong to the region: 0 to 31 and 0 to 9 give 32 by 10 pixels. The older
        // file under that name must be replaced.
        SaveScreenRegion(name.toStdString(), 0, 0, 31, 9);
        const QByteArray bytes = ReadFileBytes(name);
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(int(bytes[28]), 24);   // bits per pixel
        QImage saved(name, "BMP");
        QCOMPARE(saved.size(), QSize(32, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 32; ++x) QCOMPARE(saved.pixel(x, y), SurfacePixel(x, y));
    }

    void savedRegionAwayFromTheOrigin()
    {
        SetFillColor(255, ColGreen, ColRed);
        FillBox(100, 200, 10, 10);
        const QString name = folder->filePath("part.bmp");
        SaveScreenRegion(name.toStdString(), 95, 195, 115, 215);
        QImage saved(name, "BMP");
        // 115 - 95 + 1 = 21. Picture coordinates count from the region's corner, so (5, 5) is the
        // surface pixel (100, 200), where the red frame begins, and (8, 8) is (103, 203) inside
        // the green fill.
        QCOMPARE(saved.size(), QSize(21, 21));
        QCOMPARE(saved.pixel(5, 5), ColourTable[ColRed]);       // frame corner
        QCOMPARE(saved.pixel(8, 8), ColourTable[ColGreen]);
        QCOMPARE(saved.pixel(20, 20), ColourTable[ColBlack]);   // corner (115, 215) included
    }

    void unwritableFileThrows()
    {
        // The folders in the path do not exist, so the file cannot be created, and the failure
        // must reach the caller as an exception.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 SaveScreenRegion(folder->filePath("no/such/folder/x.bmp").toStdString(), 0, 0, 9, 9));
    }
};

QTEST_MAIN(TestPages)
#include "test_pages.moc"
