// Screenshot names: two digits up to the 99th, as many as needed after, and never a name whose
// file exists already.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/adjust.h"
#include "harness/TestFiles.h"

class TestAdjust : public QObject {
    Q_OBJECT

private slots:
    void screenshotName_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "Ergebnis01.bmp";
        QTest::newRow("9") << 9 << "Ergebnis09.bmp";
        QTest::newRow("10") << 10 << "Ergebnis10.bmp";
        QTest::newRow("11") << 11 << "Ergebnis11.bmp";
        QTest::newRow("99") << 99 << "Ergebnis99.bmp";
        QTest::newRow("100") << 100 << "Ergebnis100.bmp";
    }
    void screenshotName()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(ScreenshotName(number)), name);
    }

    void freeNumberSkipsEarlierRuns()
    {
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const int empty = FreeScreenshotNumber(1);
        WriteFileBytes("Ergebnis01.bmp", "BM");
        WriteFileBytes("Ergebnis02.bmp", "BM");
        WriteFileBytes("Ergebnis04.bmp", "BM");
        const int afterTwo = FreeScreenshotNumber(1);
        const int fromThree = FreeScreenshotNumber(3);
        const int fromFour = FreeScreenshotNumber(4);
        QDir::setCurrent(saved);
        QCOMPARE(empty, 1);
        QCOMPARE(afterTwo, 3);
        QCOMPARE(fromThree, 3);
        QCOMPARE(fromFour, 5);
    }
};

QTEST_GUILESS_MAIN(TestAdjust)
#include "test_adjust.moc"
