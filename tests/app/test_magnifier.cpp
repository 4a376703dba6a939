// The magnifier's insets: where they go on the screen and what they show.
#include <QtTest>

#include <cmath>
#include <vector>

#include "app/magnifier.h"

Q_DECLARE_METATYPE(MagnifiedCircle)

namespace {

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 1024;
const ScreenRect StatusBand{0, ScreenHeight - 30, ScreenWidth, 30};
const ScreenRect Usable{0, 0, ScreenWidth, ScreenHeight - 30};
// The readout and a marks list of two circles, where the program reserves them.
const ScreenRect ReadoutArea{0, 0, 224, 64};
const ScreenRect MarksListArea{ScreenWidth - 152, 85, 152, 100};

bool OnScreen(const ScreenRect& r)
{
    return r.X >= 0 && r.Y >= 0 && r.X + r.Width <= ScreenWidth && r.Y + r.Height <= ScreenHeight;
}

// Mercury on a picture shown at 1/2: screen centre and radius in displayed pixels.
MagnifiedCircle Mercury(double screenX, double screenY)
{
    return {screenX, screenY, 3, screenX * 2 + 0.5, screenY * 2 + 0.5, 6, true};
}

MagnifiedCircle Sun(double screenX, double screenY, double screenRadius)
{
    return {screenX, screenY, screenRadius, screenX * 2 + 0.5, screenY * 2 + 0.5, screenRadius * 2, false};
}

} // namespace

class TestMagnifier : public QObject {
    Q_OBJECT

private slots:
    void mercuryGetsOneInsetBesideIt_data()
    {
        QTest::addColumn<MagnifiedCircle>("circle");
        QTest::addColumn<std::vector<ScreenRect>>("reserved");
        QTest::newRow("middle of the screen") << Mercury(640, 500) << std::vector<ScreenRect>{};
        QTest::newRow("at the right edge") << Mercury(1270, 500) << std::vector<ScreenRect>{};
        QTest::newRow("in the top left corner") << Mercury(20, 15) << std::vector<ScreenRect>{};
        QTest::newRow("just above the status line") << Mercury(640, 985) << std::vector<ScreenRect>{};
        QTest::newRow("readout reserved at the top left")
            << Mercury(150, 150) << std::vector<ScreenRect>{{0, 0, 400, 400}};
    }
    void mercuryGetsOneInsetBesideIt()
    {
        QFETCH(MagnifiedCircle, circle);
        QFETCH(std::vector<ScreenRect>, reserved);
        const std::vector<Inset> insets = MagnifierInsets(circle, Usable, reserved);
        QCOMPARE(int(insets.size()), 1);
        const ScreenRect& place = insets[0].Place;
        QCOMPARE(QSize(place.Width, place.Height), QSize(InsetSide, InsetSide));
        QVERIFY(OnScreen(place));
        QVERIFY(!place.Intersects(StatusBand));
        for (const ScreenRect& r : reserved) QVERIFY2(!place.Intersects(r), "over a reserved area");
        // The circle itself and a little around it stay in sight.
        const ScreenRect around{int(circle.ScreenX - circle.ScreenRadius - 2), int(circle.ScreenY - circle.ScreenRadius - 2),
                                int(2 * circle.ScreenRadius + 5), int(2 * circle.ScreenRadius + 5)};
        QVERIFY2(!place.Intersects(around), qPrintable(QString("inset at %1, %2").arg(place.X).arg(place.Y)));
        QCOMPARE(insets[0].CentreX, circle.X);
        QCOMPARE(insets[0].CentreY, circle.Y);
    }

    void sunGetsFourInsetsAtItsEdges_data()
    {
        QTest::addColumn<MagnifiedCircle>("circle");
        QTest::addColumn<int>("hiddenAtMost");   // samples of the circle out of 720
        QTest::newRow("large Sun: insets inside the disc hide nothing") << Sun(640, 480, 400) << 0;
        QTest::newRow("small Sun: insets outside") << Sun(640, 480, 60) << 0;
        QTest::newRow("Sun partly off the screen") << Sun(1100, 480, 400) << 40;
        QTest::newRow("Sun reaching into the status line") << Sun(640, 800, 300) << 40;
    }
    void sunGetsFourInsetsAtItsEdges()
    {
        QFETCH(MagnifiedCircle, circle);
        QFETCH(int, hiddenAtMost);
        const std::vector<Inset> insets = MagnifierInsets(circle, Usable, {});
        QCOMPARE(int(insets.size()), 4);
        // Top, bottom, left, right edge points in full-size pixels.
        const double r = circle.Radius;
        const double expected[4][2] = {{circle.X, circle.Y - r}, {circle.X, circle.Y + r}, {circle.X - r, circle.Y},
                                       {circle.X + r, circle.Y}};
        int hidden = 0;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(insets[i].CentreX, expected[i][0]);
            QCOMPARE(insets[i].CentreY, expected[i][1]);
            QVERIFY(OnScreen(insets[i].Place));
            QVERIFY(!insets[i].Place.Intersects(StatusBand));
            for (int j = 0; j < i; ++j) QVERIFY2(!insets[i].Place.Intersects(insets[j].Place), "insets overlap");
            hidden += HiddenCircleSamples(circle, insets[i].Place);
        }
        QVERIFY2(hidden <= hiddenAtMost, qPrintable(QString::number(hidden)));
    }

    // Where the disc leaves room, the top and bottom insets of a Sun circle lie inside it (their
    // middles within the disc), also beside the readout and the marks list, and with the Sun
    // at the screen's side.
    void sunTopAndBottomInsetsInsideTheDisc_data()
    {
        QTest::addColumn<MagnifiedCircle>("circle");
        QTest::newRow("middle of the screen") << Sun(640, 480, 250);
        QTest::newRow("at the left edge") << Sun(40, 300, 200);
        QTest::newRow("half off the left edge") << Sun(-60, 450, 300);
        QTest::newRow("at the right edge") << Sun(1240, 520, 200);
        QTest::newRow("right, the top edge beside the marks list") << Sun(1060, 450, 280);
        QTest::newRow("top left, the top edge beside the readout") << Sun(200, 260, 230);
    }
    void sunTopAndBottomInsetsInsideTheDisc()
    {
        QFETCH(MagnifiedCircle, circle);
        const std::vector<ScreenRect> reserved{ReadoutArea, MarksListArea};
        const std::vector<Inset> insets = MagnifierInsets(circle, Usable, reserved);
        for (int i : {0, 1}) {
            const ScreenRect& p = insets[i].Place;
            const double middleX = p.X + p.Width / 2.0, middleY = p.Y + p.Height / 2.0;
            QVERIFY2(std::hypot(middleX - circle.ScreenX, middleY - circle.ScreenY) < circle.ScreenRadius,
                     qPrintable(QString("%1 inset at %2, %3").arg(i ? "bottom" : "top").arg(p.X).arg(p.Y)));
            QVERIFY(OnScreen(p));
            for (const ScreenRect& r : reserved) QVERIFY(!p.Intersects(r));
        }
        QVERIFY(!insets[0].Place.Intersects(insets[1].Place));
    }

    // Mercury's inset keeps clear of a sunspot beside it: where it would go first without the
    // spot, it goes elsewhere with it, and hides none of the spot's cells.
    void mercuryInsetBesideASpot_data()
    {
        QTest::addColumn<int>("spotDx");   // the spot's middle from Mercury's, screen pixels
        QTest::addColumn<int>("spotDy");
        QTest::newRow("up and right, where the inset goes first") << 100 << -100;
        QTest::newRow("to the right") << 110 << 0;
        QTest::newRow("a large spot up and right") << 140 << -140;
    }
    void mercuryInsetBesideASpot()
    {
        QFETCH(int, spotDx);
        QFETCH(int, spotDy);
        const MagnifiedCircle mercury = Mercury(640, 500);
        const ScreenRect first = MagnifierInsets(mercury, Usable, {})[0].Place;
        std::vector<ScreenRect> spot;
        const int half = spotDx == 140 ? 24 : 12;
        for (int y = -half; y < half; y += DarkCellSide)
            for (int x = -half; x < half; x += DarkCellSide)
                spot.push_back({640 + spotDx + x, 500 + spotDy + y, DarkCellSide, DarkCellSide});
        const ScreenRect place = MagnifierInsets(mercury, Usable, {}, spot)[0].Place;
        for (const ScreenRect& cell : spot) QVERIFY2(!place.Intersects(cell), qPrintable(QString("inset at %1, %2").arg(place.X).arg(place.Y)));
        if (spotDx == 100) QVERIFY(first.Intersects(spot.front()));   // without the spot it would hide it
        const ScreenRect around{640 - 6, 500 - 6, 13, 13};
        QVERIFY(!place.Intersects(around));
    }

    // The dark spots of a shown picture: a limb-darkened disc with a sunspot and Mercury on it.
    // The spot is found (Mercury, a few pixels across, may be too); the limb, darker than the
    // middle, and the sky are not.
    void darkSpotsOnALimbDarkenedDisc()
    {
        constexpr int Width = 900, Height = 700;
        const double cx = 450, cy = 350, r = 300;
        const double spotX = 650, spotY = 250, spotR = 9;
        const double mercuryX = 300, mercuryY = 500, mercuryR = 3;
        std::vector<uint32_t> picture(Width * Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const double d = std::hypot(x - cx, y - cy) / r;
                double light = 20;
                if (d < 1) light = 230 * (1 - 0.6 * (1 - std::sqrt(1 - d * d)));   // darker towards the limb
                if (std::hypot(x - spotX, y - spotY) < spotR) light *= 0.4;
                if (std::hypot(x - mercuryX, y - mercuryY) < mercuryR) light = 15;
                const uint32_t v = uint32_t(std::lround(light));
                picture[y * Width + x] = 0xff000000u | (v << 16) | (v << 8) | v;
            }
        const int offsetX = 100, offsetY = 50;   // the picture's top-left pixel on the screen
        const std::vector<ScreenRect> cells = DarkSpots(picture.data(), Width, Height, Width, offsetX, offsetY,
                                                        {cx + offsetX, cy + offsetY, r}, {0, 0, 1280, 994});
        const auto near = [&](double x, double y, double reach) {
            int found = 0;
            for (const ScreenRect& c : cells)
                found += std::abs(c.X + c.Width / 2.0 - (x + offsetX)) < reach && std::abs(c.Y + c.Height / 2.0 - (y + offsetY)) < reach;
            return found;
        };
        QVERIFY(near(spotX, spotY, spotR + DarkCellSide) >= 4);
        QCOMPARE(near(spotX, spotY, spotR + DarkCellSide) + near(mercuryX, mercuryY, mercuryR + DarkCellSide), int(cells.size()));
    }

    // A Mercury inset at the limb shows the Sun's limb circle beside Mercury's.
    void mercuryInsetShowsTheLimb()
    {
        constexpr int Width = 40, Height = 40;
        std::vector<uint32_t> picture(Width * Height, 0xff808080u);
        const MagnifiedCircle mercury{0, 0, 0, 20, 20, 2, true};
        const MagnifiedCircle limb{0, 0, 0, 20, 520, 495, false};   // its top at y = 25
        const Inset inset{{0, 0, InsetSide, InsetSide}, 20, 20};
        std::vector<uint32_t> out(InsetSide * InsetSide);
        const uint32_t red = 0xffff0000u, grey = 0xff404040u;
        RenderInset(picture.data(), Width, Height, Width, inset, {mercury, limb}, red, grey, out.data(), InsetSide);
        // y = 25 lies 5 full-size pixels below the inset's middle: row 80 + 40 = 120.
        const auto at = [&](int u, int v) { return out[v * InsetSide + u]; };
        QCOMPARE(at(80, 120), red);
        QVERIFY(at(80, 110) != red);
        QCOMPARE(at(95, 80), red);   // Mercury's own circle, 2 pixels right of its centre (x = 21.94)
    }

    void hiddenSamples()
    {
        const MagnifiedCircle c = Sun(500, 500, 100);
        QCOMPARE(HiddenCircleSamples(c, {0, 0, 100, 100}), 0);
        QCOMPARE(HiddenCircleSamples(c, {0, 0, 1280, 1024}), 720);
        QCOMPARE(HiddenCircleSamples(c, {500, 0, 780, 1024}), 361);   // the right half, 90 and 270 degrees included
    }

    // What an inset shows: each full-size pixel as an 8 x 8 block, black beyond the picture, the
    // circle one screen pixel wide, a frame.
    void rendering()
    {
        constexpr int Width = 40, Height = 30;
        std::vector<uint32_t> picture(Width * Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) picture[y * Width + x] = 0xff000000u | (x << 16) | (y << 8) | 7;
        const MagnifiedCircle circle{0, 0, 0, 10, 15, 5, true};
        const Inset inset{{0, 0, InsetSide, InsetSide}, 4, 15};   // the picture's left edge in the inset's middle
        std::vector<uint32_t> out(InsetSide * InsetSide);
        const uint32_t red = 0xffff0000u, grey = 0xff808080u;
        RenderInset(picture.data(), Width, Height, Width, inset, {circle}, red, grey, out.data(), InsetSide);
        const auto at = [&](int u, int v) { return out[v * InsetSide + u]; };
        // With 20 full-size pixels across, the inset's left edge is full-size x = 4 - 10 = -6 and
        // its top y = 15 - 10 = 5. Row 84 samples y = 5 + 84.5 / 8 = 15.56, pixel row 16; column 43
        // samples x = -0.56, left of pixel 0 (which covers -0.5 to 0.5); column 44 samples x =
        // -0.44, pixel 0; column 52 samples x = 0.56, pixel 1.
        static_assert(InsetSide == 20 * MagnifierZoom);
        QCOMPARE(at(43, 84), 0xff000000u);
        QCOMPARE(at(44, 84), picture[16 * Width + 0]);
        QCOMPARE(at(51, 84), picture[16 * Width + 0]);
        QCOMPARE(at(52, 84), picture[16 * Width + 1]);
        QCOMPARE(at(52, 76), picture[15 * Width + 1]);   // y = 14.56
        // Frame.
        QCOMPARE(at(0, 50), grey);
        QCOMPARE(at(InsetSide - 1, 50), grey);
        QCOMPARE(at(50, 0), grey);
        // The circle of radius 5 around (10, 15) passes x = 5.0004 on row 80 (y = 15.0625): column
        // 88 (x = 5.0625) lies within half a screen pixel of it, columns 87 and 89 do not.
        QCOMPARE(at(88, 80), red);
        QVERIFY(at(87, 80) != red && at(89, 80) != red);
        QVERIFY(at(110, 80) != red);
    }
};

QTEST_GUILESS_MAIN(TestMagnifier)
#include "test_magnifier.moc"
