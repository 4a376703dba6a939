// Pixel units: what the program shows of a displayed value, and proposals carried over to a
// picture shown at another reduction factor.
#include <QtTest>

#include "core/pixels.h"

Q_DECLARE_METATYPE(Circle)

class TestPixels : public QObject {
    Q_OBJECT

private slots:
    void fullSizeText_data()
    {
        QTest::addColumn<int>("displayed");
        QTest::addColumn<int>("factor");
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("factor 1") << 400 << 1 << 3.0 << "400";
        QTest::newRow("factor 2, narrow") << 2 << 2 << 3.0 << "  4";
        QTest::newRow("factor 8, readout width") << 125 << 8 << 4.0 << "1000";
        QTest::newRow("negative") << -37 << 2 << 3.0 << "-74";
    }
    void fullSizeText()
    {
        QFETCH(int, displayed);
        QFETCH(int, factor);
        QFETCH(double, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(FullSizeText(displayed, factor, code)), text);
    }

    void rescaled_data()
    {
        QTest::addColumn<Circle>("circle");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Circle>("expected");
        // Displayed pixel 250 at 1/2 covers full-size 500 and 501: its centre 500.5 lies between
        // two full-size pixels and goes to the even one.
        QTest::newRow("1/2 to 1") << Circle{250, 500, 200} << 2 << 1 << Circle{500, 1000, 400};
        QTest::newRow("1 to 1/2") << Circle{501, 1000, 401} << 1 << 2 << Circle{250, 500, 200};
        QTest::newRow("1/2 to 1/4") << Circle{300, 400, 101} << 2 << 4 << Circle{150, 200, 50};
        QTest::newRow("1/4 to 1/8") << Circle{3, 5, 6} << 4 << 8 << Circle{1, 2, 3};
        QTest::newRow("same factor") << Circle{7, -3, 5} << 4 << 4 << Circle{7, -3, 5};
        QTest::newRow("no circle yet stays none") << Circle{0, 0, 0} << 2 << 1 << Circle{0, 0, 0};
    }
    void rescaled()
    {
        QFETCH(Circle, circle);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Circle, expected);
        const Circle got = RescaledCircle(circle, from, to);
        QCOMPARE(QList<int>({got.X, got.Y, got.Radius}), QList<int>({expected.X, expected.Y, expected.Radius}));
    }

    void rescaledShift()
    {
        QCOMPARE(RescaledLength(452, 2, 1), 904);
        QCOMPARE(RescaledLength(-452, 2, 1), -904);
        QCOMPARE(RescaledLength(903, 1, 2), 452);   // 451.5 to the even neighbour
        QCOMPARE(RescaledLength(901, 1, 2), 450);   // 450.5 likewise
    }
};

QTEST_GUILESS_MAIN(TestPixels)
#include "test_pixels.moc"
