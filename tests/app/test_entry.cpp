// The checks of typed answers that data entry makes before it goes on.
#include <QtTest>

#include "app/entry.h"

class TestEntryChecks : public QObject {
    Q_OBJECT

private slots:
    void exposureTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("noon") << "12:00:00" << true;
        QTest::newRow("midnight") << "00:00:00" << true;
        QTest::newRow("last second of the day") << "23:59:59" << true;
        QTest::newRow("blank before a digit") << " 9:30:00" << true;
        QTest::newRow("hour 24") << "24:00:00" << false;
        QTest::newRow("minute 60") << "23:60:00" << false;
        QTest::newRow("second 60") << "23:59:60" << false;
        QTest::newRow("everything too large") << "25:61:99" << false;
        QTest::newRow("seven characters") << "9:30:00" << false;
        QTest::newRow("points instead of colons") << "09.30.00" << false;
        QTest::newRow("letters") << "ab:cd:ef" << false;
        QTest::newRow("sign") << "-1:30:00" << false;
        QTest::newRow("digit then blank") << "1 :30:00" << false;
    }
    void exposureTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(IsTimeText(text.toStdString()), accepted);
    }

    void jpegByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("jpeg");
        QTest::newRow("photo.jpg") << "photo.jpg" << true;
        QTest::newRow("IMG_0042.JPG") << "IMG_0042.JPG" << true;
        QTest::newRow("photo.JpG") << "photo.JpG" << true;
        QTest::newRow("photo.jpeg") << "photo.jpeg" << true;
        QTest::newRow("photo.jpeg.bmp") << "photo.jpeg.bmp" << true;
        QTest::newRow("SUN.BMP") << "SUN.BMP" << false;
        QTest::newRow("sun.bmp") << "sun.bmp" << false;
    }
    void jpegByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, jpeg);
        QCOMPARE(IsJpegName(name.toStdString()), jpeg);
    }
};

QTEST_GUILESS_MAIN(TestEntryChecks)
#include "test_entry.moc"
