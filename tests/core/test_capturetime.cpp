#include <QtTest>

#include <QTemporaryDir>

#include "core/capturetime.h"
#include "tools/exif.h"
#include "tools/samples.h"

Q_DECLARE_METATYPE(std::optional<int>)

class TestCaptureTime : public QObject {
    Q_OBJECT

private slots:
    void parsesExifTexts_data();
    void parsesExifTexts();
    void universalTime_data();
    void universalTime();
    void readsWhatACameraWrote();
    void saysWhetherLevelsAreSrgb_data();
    void saysWhetherLevelsAreSrgb();
};

// The EXIF texts as cameras write them, and what is no time at all.
void TestCaptureTime::parsesExifTexts_data()
{
    QTest::addColumn<QString>("dateTime");
    QTest::addColumn<QString>("subSeconds");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<std::optional<int>>("offsetMinutes");
    QTest::newRow("plain") << "2016:05:09 13:00:00" << "" << "" << true << "2016-05-09" << 46800.0 << std::optional<int>();
    QTest::newRow("fraction and offset") << "2019:11:11 16:35:27" << "25" << "+01:00" << true << "2019-11-11"
                                         << 59727.25 << std::optional<int>(60);
    QTest::newRow("western offset") << "2032:11:13 01:02:03" << "5" << "-05:30" << true << "2032-11-13" << 3723.5
                                    << std::optional<int>(-330);
    QTest::newRow("fraction with blanks") << "2016:05:09 13:00:00" << "  " << "" << true << "2016-05-09" << 46800.0
                                          << std::optional<int>();
    QTest::newRow("offset unreadable") << "2016:05:09 13:00:00" << "" << "+1:00" << true << "2016-05-09" << 46800.0
                                       << std::optional<int>();
    QTest::newRow("camera without a clock") << "0000:00:00 00:00:00" << "" << "" << false << "" << 0.0 << std::optional<int>();
    QTest::newRow("blanks") << "    :  :     :  :  " << "" << "" << false << "" << 0.0 << std::optional<int>();
    QTest::newRow("no such day") << "2019:02:29 12:00:00" << "" << "" << false << "" << 0.0 << std::optional<int>();
    QTest::newRow("hour 24") << "2019:02:28 24:00:00" << "" << "" << false << "" << 0.0 << std::optional<int>();
    QTest::newRow("dashes") << "2019-02-28 12:00:00" << "" << "" << false << "" << 0.0 << std::optional<int>();
}

void TestCaptureTime::parsesExifTexts()
{
    QFETCH(QString, dateTime);
    QFETCH(QString, subSeconds);
    QFETCH(QString, offset);
    QFETCH(bool, valid);
    const std::optional<CaptureTime> capture =
        ParseCaptureTime(dateTime.toStdString(), subSeconds.toStdString(), offset.toStdString());
    QCOMPARE(capture.has_value(), valid);
    if (!valid) return;
    QTEST(QString::fromStdString(capture->camera.DateText()), "date");
    QTEST(capture->camera.secondsOfDay, "seconds");
    QTEST(capture->utcOffsetMinutes, "offsetMinutes");
}

// The camera's clock less its offset less the clock's error, across midnight and month ends.
void TestCaptureTime::universalTime_data()
{
    QTest::addColumn<QString>("dateTime");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("assumedMinutes");
    QTest::addColumn<double>("clockAhead");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("offset in the file") << "2016:05:09 15:00:00" << "+02:00" << 0 << 0.0 << "2016-05-09" << "13:00:00";
    QTest::newRow("assumed offset") << "2016:05:09 15:00:00" << "" << 120 << 0.0 << "2016-05-09" << "13:00:00";
    QTest::newRow("the file's offset wins") << "2016:05:09 15:00:00" << "+01:00" << 120 << 0.0 << "2016-05-09"
                                            << "14:00:00";
    QTest::newRow("clock ahead") << "2016:05:09 13:00:30" << "+00:00" << 0 << 30.0 << "2016-05-09" << "13:00:00";
    QTest::newRow("clock behind") << "2016:05:09 12:59:30" << "+00:00" << 0 << -30.0 << "2016-05-09" << "13:00:00";
    QTest::newRow("back across midnight") << "2016:05:10 01:30:00" << "+02:00" << 0 << 0.0 << "2016-05-09" << "23:30:00";
    QTest::newRow("on across a month") << "2019:11:30 21:00:00" << "-05:00" << 0 << 0.0 << "2019-12-01" << "02:00:00";
    QTest::newRow("on across a year") << "2031:12:31 23:59:50" << "+00:00" << 0 << -20.0 << "2032-01-01" << "00:00:10";
}

void TestCaptureTime::universalTime()
{
    QFETCH(QString, dateTime);
    QFETCH(QString, offset);
    QFETCH(int, assumedMinutes);
    QFETCH(double, clockAhead);
    const std::optional<CaptureTime> capture = ParseCaptureTime(dateTime.toStdString(), "", offset.toStdString());
    QVERIFY(capture);
    const CalendarTime ut = UniversalTime(*capture, assumedMinutes, clockAhead);
    QTEST(QString::fromStdString(ut.DateText()), "date");
    QTEST(QString::fromStdString(ClockTimeText(ut.secondsOfDay)), "time");
}

// The capture time read back from a JPEG file whose EXIF data says it; a file without EXIF
// data, and one that is no picture, say why they have none.
void TestCaptureTime::readsWhatACameraWrote()
{
    QTemporaryDir folder;
    SampleSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.sunRadius = 16;
    const std::string path = folder.filePath("photo.jpg").toStdString();
    WriteSample(spec, path);
    std::string reason;
    QVERIFY(!ReadCaptureTime(path, reason));
    QCOMPARE(QString::fromStdString(reason), QString("no EXIF data"));
    AddExifToJpegFile(path, {"2016:05:09 14:57:26", "75", "+02:00"});
    const std::optional<CaptureTime> capture = ReadCaptureTime(path, reason);
    QVERIFY(capture);
    QCOMPARE(QString::fromStdString(capture->camera.DateText()), QString("2016-05-09"));
    QCOMPARE(capture->camera.secondsOfDay, 14 * 3600 + 57 * 60 + 26.75);
    QCOMPARE(capture->utcOffsetMinutes, std::optional<int>(120));
    QVERIFY(!ReadCaptureTime(folder.filePath("missing.jpg").toStdString(), reason));
}

void TestCaptureTime::saysWhetherLevelsAreSrgb_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exif");       // EXIF data written into the file
    QTest::addColumn<QString>("time");    // DateTimeOriginal written, when not empty
    QTest::addColumn<bool>("srgb");       // ColorSpace sRGB written
    QTest::addColumn<bool>("says");

    QTest::newRow("no EXIF data") << "photo.jpg" << false << "" << false << false;
    QTest::newRow("a time, no colour space") << "photo.jpg" << true << "2016:05:09 14:57:26" << false << false;
    QTest::newRow("a time and sRGB, as a camera writes") << "photo.jpg" << true << "2016:05:09 14:57:26" << true << true;
    QTest::newRow("sRGB alone") << "photo.jpg" << true << "" << true << true;
    QTest::newRow("a BMP picture") << "photo.bmp" << false << "" << false << false;
    QTest::newRow("no such file") << "missing.jpg" << false << "" << false << false;
}

void TestCaptureTime::saysWhetherLevelsAreSrgb()
{
    QFETCH(QString, name);
    QFETCH(bool, exif);
    QFETCH(QString, time);
    QFETCH(bool, srgb);
    QFETCH(bool, says);
    QTemporaryDir folder;
    const std::string path = folder.filePath(name).toStdString();
    if (name != "missing.jpg") {
        SampleSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.sunRadius = 16;
        WriteSample(spec, path);
    }
    if (exif) AddExifToJpegFile(path, {time.toStdString(), "", "", srgb});
    QCOMPARE(SaysLevelsSrgb(path), says);
}

QTEST_GUILESS_MAIN(TestCaptureTime)
#include "test_capturetime.moc"
