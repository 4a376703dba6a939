// The drawing surface: colour table, fill colour, boxes, lines, arcs, ellipses and text, all
// checked on the pixels of the surface.
#include <QTest>
#include <cmath>

#include "harness/Window.h"
#include "library/drawing.h"

namespace {

// Packs three channels into 0xffRRGGBB with opaque alpha, the layout the surface pixels are
// compared in. Nothing is masked, so each channel must lie in 0 to 255. Colour(160, 28, 28) gives
// 0xffa01c1c.
Rgb Colour(int r, int g, int b) { return 0xff000000u | (r << 16) | (g << 8) | b; }

// The cell of the last text: the area painted in the background colour.
QRect PaintedArea(Rgb colour, const QRect& within)
{
    // Starts as a null rectangle, which a union ignores, so the first hit sets the area and later
    // hits widen it. The result is a bounding box: holes, such as glyphs inside a cell, do not
    // show in it. Without a hit it stays null, which AnyPixelOf reads as "none".
    QRect area;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (SurfacePixel(x, y) == colour) area |= QRect(x, y, 1, 1);
    return area;
}

bool AnyPixelOf(Rgb colour, const QRect& within) { return !PaintedArea(colour, within).isEmpty(); }

} // namespace

// Qt Test calls init and cleanup around each test function and each of its data rows, so colours,
// fonts and pixels set by one case are not carried over on the window of the next.
class TestDrawing : public QObject {
    Q_OBJECT
    WindowRun* window = nullptr;

private slots:
    void init()
    {
        // The window must stand before InitColours, which probes the palette by painting on the
        // surface.
        window = new WindowRun;
        InitColours();
    }
    void cleanup() { delete window; }

    void colourTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("rgb");
        // Index 15 is the one exception to the 252 maximum of white: 31 and 255 still give 252. So
        // 28 matches 12, sixteen lower, while 31 does not match 15.
        QTest::newRow("black") << 0 << Colour(0, 0, 0);
        QTest::newRow("red") << 4 << Colour(160, 28, 28);
        QTest::newRow("light gray") << 7 << Colour(196, 196, 196);
        QTest::newRow("light red") << 12 << Colour(252, 40, 40);
        QTest::newRow("light magenta") << 13 << Colour(176, 0, 252);
        QTest::newRow("yellow") << 14 << Colour(252, 252, 72);
        QTest::newRow("white replaced") << 15 << Colour(255, 255, 255);
        QTest::newRow("28 repeats 12") << 28 << Colour(252, 40, 40);
        QTest::newRow("31 keeps 252") << 31 << Colour(252, 252, 252);
        QTest::newRow("255 keeps 252") << 255 << Colour(252, 252, 252);
    }
    void colourTable()
    {
        QFETCH(int, index);
        QFETCH(uint, rgb);
        QCOMPARE(ColourTable[index], rgb);
    }

    void namedColoursAndBackground()
    {
        // The other tests look colours up by name through ColourTable, so a wrong index behind a
        // name would go unseen there. The plain numbers pin it down here.
        QCOMPARE(ColWhite, 15);
        QCOMPARE(ColLightRed, 12);
        QCOMPARE(ColYellow, 14);
        QCOMPARE(TextBackground, ColWhite);
        // The palette probe leaves the last probed colour in pixel (0, 0).
        QCOMPARE(SurfacePixel(0, 0), Colour(255, 255, 255));
    }

    void fillColour_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("fill");
        QTest::addColumn<uint>("expected");
        // White rows show the scaled brightness e itself. They fit a factor of 1.15, rounded half
        // to even and capped at 255: 10 gives 11.5 and so 12, 30 gives 34.5 and so 34, 222 gives
        // 255.3 and so 255. A colour is then scaled by e / 255: brightness 100 gives e = 115, and
        // light red's 252 becomes 113.6, rounded to 114.
        QTest::newRow("200 white") << 200 << 15 << Colour(230, 230, 230);
        QTest::newRow("10 gives e 12") << 10 << 15 << Colour(12, 12, 12);
        QTest::newRow("30 gives e 34") << 30 << 15 << Colour(34, 34, 34);
        QTest::newRow("221 gives 254") << 221 << 15 << Colour(254, 254, 254);
        QTest::newRow("222 gives 255") << 222 << 15 << Colour(255, 255, 255);
        QTest::newRow("255 reproduces light red") << 255 << 12 << Colour(252, 40, 40);
        QTest::newRow("100 light red") << 100 << 12 << Colour(114, 18, 18);
    }
    void fillColour()
    {
        QFETCH(int, brightness);
        QFETCH(int, fill);
        QFETCH(uint, expected);
        // The same colour for fill and frame means no frame, hence FrameDrawn must be false in
        // each row.
        SetFillColor(brightness, fill, fill);
        QCOMPARE(FillColour, expected);
        QVERIFY(!FrameDrawn);
    }

    void wholeSurfaceInOneColour()
    {
        SetFillColor(255, ColCyan, ColCyan);
        // MaxX() and MaxY() are the coordinates of the last pixels, so a box over the whole
        // surface needs one more in each direction.
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
        for (QPoint p : {QPoint(0, 0), QPoint(MaxX(), 0), QPoint(0, MaxY()), QPoint(MaxX(), MaxY()), QPoint(640, 500)})
            QCOMPARE(SurfacePixel(p.x(), p.y()), ColourTable[ColCyan]);
    }

    void framedBox()
    {
        SetFillColor(255, ColBlack, ColWhite);
        SetFillColor(255, ColBlack, ColWhite);
        SetFillColor(255, ColBlack, ColBlack);   // the last call decides: no frame
        QVERIFY(!FrameDrawn);
        SetFillColor(255, ColBlack, ColWhite);
        QVERIFY(FrameDrawn);
        SetFillColor(255, ColGreen, ColGreen);
        FillBox(0, 0, 40, 40);   // green ground to tell white from untouched
        SetFillColor(255, ColBlack, ColWhite);
        FillBox(10, 10, 5, 5);
        const Rgb white = ColourTable[ColWhite], black = ColourTable[ColBlack];
        // A framed box of size 5 at 10 has its edges on 10 and 15, six pixels across. The fill
        // covers 11 to 14, and 16 must still show the green ground.
        for (int i = 10; i <= 15; ++i) {
            QCOMPARE(SurfacePixel(10, i), white);
            QCOMPARE(SurfacePixel(15, i), white);
            QCOMPARE(SurfacePixel(i, 10), white);
            QCOMPARE(SurfacePixel(i, 15), white);
        }
        QCOMPARE(SurfacePixel(11, 11), black);
        QCOMPARE(SurfacePixel(14, 14), black);
        QCOMPARE(SurfacePixel(16, 12), ColourTable[ColGreen]);
        QCOMPARE(SurfacePixel(12, 16), ColourTable[ColGreen]);
        // The frame left the line colour white.
        DrawArc(100, 100, 20, 0, 360);
        // The circle about (100, 100) with radius 20 passes through this pixel. No SetLineColor
        // comes before it, so its colour is the one the box left behind.
        QCOMPARE(SurfacePixel(120, 100), white);
    }

    void lineLeavesOutItsEndPoint()
    {
        DrawLine(100, 200, 110, 200, ColRed);
        QCOMPARE(SurfacePixel(100, 200), ColourTable[ColRed]);
        QCOMPARE(SurfacePixel(109, 200), ColourTable[ColRed]);
        QCOMPARE(SurfacePixel(110, 200), ColourTable[ColWhite]);
        // Drawn upwards, so the omitted end is the one with the smaller coordinate. This shows
        // that the second point is left out whatever the direction, not just the larger
        // coordinate.
        DrawLine(300, 300, 300, 290, ColBlue);
        QCOMPARE(SurfacePixel(300, 300), ColourTable[ColBlue]);
        QCOMPARE(SurfacePixel(300, 291), ColourTable[ColBlue]);
        QCOMPARE(SurfacePixel(300, 290), ColourTable[ColWhite]);
    }

    void arcs_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QList<bool>>("quadrants");   // upper right, upper left, lower left, lower right
        // Angles are degrees, with 0 on the right and growing anticlockwise, since 0 to 90 lies in
        // the upper right. An end below the start runs on through 360: 90 to 0 covers the other
        // three quadrants.
        QTest::newRow("full circle") << 0.0 << 360.0 << QList<bool>{true, true, true, true};
        QTest::newRow("upper right quarter") << 0.0 << 90.0 << QList<bool>{true, false, false, false};
        QTest::newRow("three quarters") << 90.0 << 0.0 << QList<bool>{false, true, true, true};
        QTest::newRow("lower half") << 180.0 << 360.0 << QList<bool>{false, false, true, true};
    }
    void arcs()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QList<bool>, quadrants);
        const int x = 400, y = 400, r = 60;
        SetLineColor(ColLightRed);
        DrawArc(x, y, r, start, end);
        const Rgb red = ColourTable[ColLightRed];
        // Offset of the 45 degree point on the circle: 60 / 1.414 = 42.4, cut to 42. Each probe is
        // a 7 by 7 square about such a point, which absorbs the rounding. The upper right one
        // starts at (439, 355); y grows downwards, so "upper" subtracts d.
        const int d = int(r / std::sqrt(2.0));
        QList<QRect> probes = {QRect(x + d - 3, y - d - 3, 7, 7), QRect(x - d - 3, y - d - 3, 7, 7),
                               QRect(x - d - 3, y + d - 3, 7, 7), QRect(x + d - 3, y + d - 3, 7, 7)};
        for (int q = 0; q < 4; ++q) QCOMPARE(AnyPixelOf(red, probes[q]), quadrants[q]);
        // Centred on (x, y): symmetric reach r in every direction.
        if (start == 0 && end == 360) {
            // The search area reaches 5 pixels beyond the circle, from 335 to 465, so that an arc
            // drawn too large is noticed instead of being clipped to the expected 340 to 460.
            QCOMPARE(PaintedArea(red, QRect(x - r - 5, y - r - 5, 2 * r + 11, 2 * r + 11)),
                     QRect(x - r, y - r, 2 * r + 1, 2 * r + 1));
        }
    }

    // Unlike a framed box, an ellipse must put the line colour back: its outline is green, yet the
    // arc drawn afterwards has to come out in the blue set before it.
    void ellipseRestoresLineColour()
    {
        SetLineColor(ColBlue);
        SetFillColor(255, ColYellow, ColGreen);
        DrawEllipse(500, 500, 2, 2);
        QCOMPARE(SurfacePixel(500, 500), ColourTable[ColYellow]);
        QCOMPARE(SurfacePixel(502, 500), ColourTable[ColGreen]);
        QCOMPARE(SurfacePixel(498, 500), ColourTable[ColGreen]);
        DrawArc(700, 700, 10, 0, 360);
        QCOMPARE(SurfacePixel(710, 700), ColourTable[ColBlue]);
    }

    void textAnchoring_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        // The pair names the part of the text that sits on the anchor point. With "right, top" the
        // cell therefore extends to the left of and below the point.
        QTest::newRow("left, bottom") << 0 << 0;
        QTest::newRow("centre, bottom") << 1 << 0;
        QTest::newRow("right, bottom") << 2 << 0;
        QTest::newRow("left, centre") << 0 << 1;
        QTest::newRow("right, top") << 2 << 2;
    }
    void textAnchoring()
    {
        QFETCH(int, h);
        QFETCH(int, v);
        const int x = 600, y = 300;
        SetTextBackground(ColYellow);
        SetTextAlign(h, v);
        const std::string text = "Sun 1";
        DrawText(x, y, text, ColBlack);
        const int w = TextWidth(text);
        const int height = LineHeight;
        // The cell ends just before the anchor when it is right or bottom aligned: with v = 0 its
        // rows run from y - height to y - 1. Centring halves with integer division, so an odd
        // width loses the half pixel.
        int left = h == 0 ? x : h == 1 ? x - w / 2 : x - w;
        int top = v == 0 ? y - height : v == 1 ? y - height / 2 : y;
        // The yellow cell, with black glyphs inside, is exactly where the anchoring puts it.
        QRect cell = PaintedArea(ColourTable[ColYellow], QRect(x - 100, y - 50, 200, 100));
        QCOMPARE(cell, QRect(left, top, w, height));
        QVERIFY(AnyPixelOf(ColourTable[ColBlack], cell));
    }

    void transparentText()
    {
        // A background of -1 means that no cell is painted. The search for black below would catch
        // a cell filled with that colour instead.
        SetTextBackground(-1);
        SetTextAlign(0, 0);
        DrawText(100, 600, "XXXX", ColRed);
        QVERIFY(AnyPixelOf(ColourTable[ColRed], QRect(100, 600 - LineHeight, 60, LineHeight)));
        QVERIFY(!AnyPixelOf(ColourTable[ColBlack], QRect(90, 580, 80, 40)));
    }

    void writeTextWrapsAtTheRightEdge()
    {
        SetTextAlign(0, 0);
        const std::string text = "wrap me";
        const int w = TextWidth(text);
        // From here the text would end at MaxX() + 1, one too far, so it moves to the next line
        // and starts at an indent of one CharWidth. The second case starts one pixel further left,
        // ends exactly at MaxX() and must stay on its line.
        SetTextCursor(MaxX() - w + 1, 100);
        WriteText(text);
        QCOMPARE(TextCursorX, CharWidth + w);
        QCOMPARE(TextCursorY, 100 + LineHeight);
        SetTextCursor(MaxX() - w, 200);
        WriteText(text);
        QCOMPARE(TextCursorX, MaxX());
        QCOMPARE(TextCursorY, 200);
    }

    void fontMetricsFollowTheFont()
    {
        SetFont("Courier", 10, 0);
        const int small = LineHeight, narrow = CharWidth;
        // Changing the size alone must also refresh LineHeight and CharWidth, which text placement
        // reads as globals.
        SetFontSize(16);
        QVERIFY(LineHeight > small);
        QVERIFY(CharWidth > narrow);
        SetFont("Courier", 16, 1);
        QVERIFY(CurrentFontBold());
        SetFont("Courier", 16, 2);   // only 1 means bold
        QVERIFY(!CurrentFontBold());
    }

    void clearScreenFillsWhite()
    {
        // Black first, since a new surface is already white and a ClearScreen that did nothing
        // would pass.
        SetFillColor(255, ColBlack, ColBlack);
        FillBox(0, 0, MaxX() + 1, MaxY() + 1);
        ClearScreen();
        QCOMPARE(SurfacePixel(0, 0), 0xffffffffu);
        QCOMPARE(SurfacePixel(MaxX(), MaxY()), 0xffffffffu);
    }
};

QTEST_MAIN(TestDrawing)
#include "test_drawing.moc"
