#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "harness/TestFiles.h"
#include "library/bitmap.h"

namespace {

// A pixel value that differs for every (x, y) of a picture up to 4096 x 4096.
uint32_t PatternPixel(int x, int y)
{
    return 0xff000000u | (uint32_t(x & 0xfff) << 12) | uint32_t(y & 0xfff);
}

void FillPattern(TBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.ScanLine(y)[x] = PatternPixel(x, y);
}

// The first pixel that differs from the pattern, as text; empty when all match.
QString PatternMismatch(const TBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.ScanLine(y)[x] != PatternPixel(x, y))
                return QString("(%1, %2) is %3, not %4")
                    .arg(x).arg(y)
                    .arg(bitmap.ScanLine(y)[x], 8, 16, QChar('0'))
                    .arg(PatternPixel(x, y), 8, 16, QChar('0'));
    return {};
}

void Put16(QByteArray& bytes, int at, uint32_t value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char((value >> 8) & 0xff);
}

void Put32(QByteArray& bytes, int at, uint32_t value)
{
    Put16(bytes, at, value & 0xffff);
    Put16(bytes, at + 2, value >> 16);
}

uint32_t Get16(const QByteArray& bytes, int at)
{
    return uint8_t(bytes[at]) | (uint32_t(uint8_t(bytes[at + 1])) << 8);
}

uint32_t Get32(const QByteArray& bytes, int at)
{
    return Get16(bytes, at) | (Get16(bytes, at + 2) << 16);
}

int RowStride(int width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

// BITMAPFILEHEADER and BITMAPINFOHEADER of an uncompressed BMP; height < 0 means top-down rows.
QByteArray BmpHeader(int width, int height, int bitCount)
{
    QByteArray header(54, '\0');
    const int64_t pixelBytes = int64_t(RowStride(width, bitCount)) * std::abs(height);
    header[0] = 'B';
    header[1] = 'M';
    Put32(header, 2, uint32_t(54 + pixelBytes));
    Put32(header, 10, 54);
    Put32(header, 14, 40);
    Put32(header, 18, uint32_t(width));
    Put32(header, 22, uint32_t(height));
    Put16(header, 26, 1);
    Put16(header, 28, uint32_t(bitCount));
    Put32(header, 34, uint32_t(pixelBytes));
    return header;
}

// A 24-bit BMP of the pattern, written byte by byte.
QByteArray PatternBmp(int width, int height, bool topDown)
{
    QByteArray bytes = BmpHeader(width, topDown ? -height : height, 24);
    QByteArray row(RowStride(width, 24), '\0');
    for (int i = 0; i < height; ++i) {
        const int y = topDown ? i : height - 1 - i;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = PatternPixel(x, y);
            row[3 * x] = char(p & 0xff);
            row[3 * x + 1] = char((p >> 8) & 0xff);
            row[3 * x + 2] = char((p >> 16) & 0xff);
        }
        bytes += row;
    }
    return bytes;
}

} // namespace

class TestBitmap : public QObject {
    Q_OBJECT

private slots:
    void init();

    void setSize_data();
    void setSize();
    void setSizeRefusesHugePictures();

    void saveWritesUncompressed24BitBmp_data();
    void saveWritesUncompressed24BitBmp();
    void saveReplacesExistingFile();
    void saveFailureNamesFileAndReason_data();
    void saveFailureNamesFileAndReason();

    void loadReadsBmpLayouts_data();
    void loadReadsBmpLayouts();
    void loadReadsPaletteBmp();
    void loadFailureKeepsContent_data();
    void loadFailureKeepsContent();
    void loadsHundredMegapixelBmp();

private:
    QString Path(const QString& name) const { return dir_->filePath(name); }
    std::string StdPath(const QString& name) const { return Path(name).toStdString(); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestBitmap::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestBitmap::setSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("odd size") << 641 << 3;
    QTest::newRow("tall") << 2 << 5000;
}

void TestBitmap::setSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    TBitmap bitmap;
    QVERIFY(bitmap.Empty());
    bitmap.SetSize(width, height);
    QVERIFY(!bitmap.Empty());
    QCOMPARE(bitmap.Width(), width);
    QCOMPARE(bitmap.Height(), height);
    // Every row is writable over its whole width, and rows do not overlap.
    FillPattern(bitmap);
    QCOMPARE(PatternMismatch(bitmap), QString());
}

void TestBitmap::setSizeRefusesHugePictures()
{
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    QString message;
    try {
        bitmap.SetSize(60000, 60000);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    QCOMPARE(message, QString("picture too large: 60000 x 60000 pixels"));
    QVERIFY(bitmap.Empty());
}

void TestBitmap::saveWritesUncompressed24BitBmp_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("1 x 1, rows padded") << 1 << 1;
    QTest::newRow("rows without padding") << 4 << 3;
    QTest::newRow("odd width") << 37 << 11;
}

void TestBitmap::saveWritesUncompressed24BitBmp()
{
    QFETCH(int, width);
    QFETCH(int, height);
    TBitmap original;
    original.SetSize(width, height);
    FillPattern(original);
    original.SaveToFile(StdPath("saved.bmp"));

    const QByteArray bytes = ReadFileBytes(Path("saved.bmp"));
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(int(Get32(bytes, 18)), width);
    QCOMPARE(int(Get32(bytes, 22)), height);   // positive: rows bottom-up
    QCOMPARE(Get16(bytes, 28), 24u);
    QCOMPARE(Get32(bytes, 30), 0u);            // BI_RGB
    const int offBits = int(Get32(bytes, 10));
    QCOMPARE(bytes.size(), offBits + RowStride(width, 24) * height);
    // Bottom row first: its first pixel's blue, green, red.
    const uint32_t bottomLeft = PatternPixel(0, height - 1);
    QCOMPARE(uint8_t(bytes[offBits]), uint8_t(bottomLeft));
    QCOMPARE(uint8_t(bytes[offBits + 1]), uint8_t(bottomLeft >> 8));
    QCOMPARE(uint8_t(bytes[offBits + 2]), uint8_t(bottomLeft >> 16));

    TBitmap reread;
    reread.LoadFromFile(StdPath("saved.bmp"));
    QCOMPARE(reread.Width(), width);
    QCOMPARE(reread.Height(), height);
    QCOMPARE(PatternMismatch(reread), QString());
}

void TestBitmap::saveReplacesExistingFile()
{
    WriteFileBytes(Path("old.bmp"), QByteArray(100000, 'x'));
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    FillPattern(bitmap);
    bitmap.SaveToFile(StdPath("old.bmp"));
    QCOMPARE(QFile(Path("old.bmp")).size(), qint64(54 + 12 * 2));
}

void TestBitmap::saveFailureNamesFileAndReason_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << QString("missing/picture.bmp") << QString("No such file or directory");
    QTest::newRow("disk full") << QString("/dev/full") << QString("No space left on device");
}

void TestBitmap::saveFailureNamesFileAndReason()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const std::string name = path.startsWith('/') ? path.toStdString() : StdPath(path);
    TBitmap bitmap;
    bitmap.SetSize(300, 200);
    FillPattern(bitmap);
    QString message;
    try {
        bitmap.SaveToFile(name);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    QVERIFY2(message.contains(QString::fromStdString(name)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void TestBitmap::loadReadsBmpLayouts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("topDown");
    QTest::newRow("bottom-up") << 13 << 7 << false;
    QTest::newRow("top-down") << 13 << 7 << true;
    QTest::newRow("one column") << 1 << 9 << false;
}

void TestBitmap::loadReadsBmpLayouts()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, topDown);
    WriteFileBytes(Path("layout.bmp"), PatternBmp(width, height, topDown));
    TBitmap bitmap;
    bitmap.LoadFromFile(StdPath("layout.bmp"));
    QCOMPARE(bitmap.Width(), width);
    QCOMPARE(bitmap.Height(), height);
    QCOMPARE(PatternMismatch(bitmap), QString());
}

void TestBitmap::loadReadsPaletteBmp()
{
    QImage source(5, 4, QImage::Format_Indexed8);
    source.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, (x + y) % 2);
    QVERIFY(source.save(Path("palette.bmp"), "BMP"));
    QVERIFY(Get16(ReadFileBytes(Path("palette.bmp")), 28) <= 8);   // pixels are palette indices

    TBitmap bitmap;
    bitmap.LoadFromFile(StdPath("palette.bmp"));
    QCOMPARE(bitmap.ScanLine(0)[0], 0xff0a141eu);
    QCOMPARE(bitmap.ScanLine(3)[4], 0xffc86432u);
}

void TestBitmap::loadFailureKeepsContent_data()
{
    QTest::addColumn<QByteArray>("bytes");      // null: no file at all
    QTest::addColumn<QString>("reason");

    const QByteArray good = PatternBmp(20, 10, false);
    QByteArray zeroWidth = good;
    Put32(zeroWidth, 18, 0);
    QByteArray oddDepth = good;
    Put16(oddDepth, 28, 13);
    QByteArray headerOnly = BmpHeader(30000, 30000, 32);

    QTest::newRow("missing file") << QByteArray() << QString("No such file or directory");
    QTest::newRow("empty file") << QByteArray("") << QString("no BMP file header");
    QTest::newRow("no picture") << QByteArray("just some text, no picture at all\r\n")
                                << QString("no BMP file header");
    QTest::newRow("width 0") << zeroWidth << QString("damaged header");
    QTest::newRow("13 bits per pixel") << oddDepth << QString("damaged header");
    QTest::newRow("header cut short") << good.left(30) << QString("damaged header");
    QTest::newRow("pixel data cut short") << good.left(good.size() - 1)
                                          << QString("the pixel data is cut short");
    QTest::newRow("rows missing") << good.left(54 + 60 * 4) << QString("the pixel data is cut short");
    // 5 pixels at 24 bits make 15 bytes a row, padded to 16: the last row's padding is missing.
    const QByteArray padded = PatternBmp(5, 4, false);
    QTest::newRow("padded rows cut by a byte") << padded.left(padded.size() - 1)
                                              << QString("the pixel data is cut short");
    QTest::newRow("too large") << headerOnly << QString("picture too large: 30000 x 30000 pixels");
}

void TestBitmap::loadFailureKeepsContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    if (!bytes.isNull())
        WriteFileBytes(Path("bad.bmp"), bytes);
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    FillPattern(bitmap);

    QString message;
    try {
        bitmap.LoadFromFile(StdPath("bad.bmp"));
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(Path("bad.bmp")), qPrintable(message));
    QCOMPARE(bitmap.Width(), 3);
    QCOMPARE(bitmap.Height(), 2);
    QCOMPARE(PatternMismatch(bitmap), QString());
}

void TestBitmap::loadsHundredMegapixelBmp()
{
    const int size = 10000;
    {
        QFile file(Path("huge.bmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(BmpHeader(size, size, 24));
        // Row y (counted from the top) is filled with the colour (y mod 256, 7, x-block).
        QByteArray row(RowStride(size, 24), '\0');
        char* bytes = row.data();
        for (int y = size - 1; y >= 0; --y) {
            for (int x = 0; x < size; ++x) {
                bytes[3 * x] = char(x / 100);
                bytes[3 * x + 1] = 7;
                bytes[3 * x + 2] = char(y % 256);
            }
            QCOMPARE(file.write(row), qint64(row.size()));
        }
    }
    TBitmap bitmap;
    bitmap.LoadFromFile(StdPath("huge.bmp"));
    QCOMPARE(bitmap.Width(), size);
    QCOMPARE(bitmap.Height(), size);
    QCOMPARE(bitmap.ScanLine(0)[0], 0xff000700u);
    QCOMPARE(bitmap.ScanLine(size - 1)[size - 1], 0xff0f0763u);   // 9999 % 256 = 15, 9999 / 100 = 99
    QCOMPARE(bitmap.ScanLine(5000)[4321], 0xff88072bu);          // 5000 % 256 = 136, 43
}

QTEST_GUILESS_MAIN(TestBitmap)
#include "test_bitmap.moc"
