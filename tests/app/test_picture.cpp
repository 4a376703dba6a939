#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/entry.h"
#include "app/picture.h"
#include "app/state.h"
#include "core/picturefile.h"
#include "harness/Checks.h"
#include "harness/TestFiles.h"
#include "library/FensterGraf.h"
#include "library/bitmap.h"
#include "library/busy.h"
#include "library/drawing.h"

namespace {

enum class JpegKind { Colour, Grey, AdobeCmyk };

// Encodes the picture with libjpeg. Colour uses the red, green and blue of each pixel, Grey
// its green channel, AdobeCmyk the four bytes of the pixel value (blue byte first) as the
// inverted ink values Adobe's programs store.
QByteArray EncodeJpeg(const QImage& picture, JpegKind kind, int quality = 95)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(source.width());
    cinfo.image_height = JDIMENSION(source.height());
    cinfo.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Colour ? 3 : 4;
    cinfo.in_color_space = kind == JpegKind::Grey     ? JCS_GRAYSCALE
                           : kind == JpegKind::Colour ? JCS_RGB
                                                      : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(source.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(int(cinfo.next_scanline)));
        unsigned char* out = row.data();
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = pixels[x];
            if (kind == JpegKind::Grey) {
                *out++ = uchar(qGreen(p));
            } else if (kind == JpegKind::Colour) {
                *out++ = uchar(qRed(p));
                *out++ = uchar(qGreen(p));
                *out++ = uchar(qBlue(p));
            } else {
                *out++ = uchar(p);
                *out++ = uchar(p >> 8);
                *out++ = uchar(p >> 16);
                *out++ = uchar(p >> 24);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Offset of the first segment with the given marker (the 0xff byte), -1 when there is none
// before the scan data.
int SegmentOffset(const QByteArray& jpeg, uchar marker)
{
    int at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff) {
        const uchar current = uchar(jpeg[at + 1]);
        if (current == marker)
            return at;
        if (current == 0xda)
            return -1;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return -1;
}

// The file with the size in its frame header changed.
QByteArray WithClaimedSize(QByteArray jpeg, int width, int height)
{
    const int sof = SegmentOffset(jpeg, 0xc0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xff);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xff);
    return jpeg;
}

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture of four uniform quadrants (all four bytes of each pixel value kept).
QImage Quadrants(int size, QRgb topLeft, QRgb topRight, QRgb bottomLeft, QRgb bottomRight)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const int half = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, y < half ? (x < half ? topLeft : topRight)
                                          : (x < half ? bottomLeft : bottomRight));
    return image;
}

// Colour noise around a base colour, the same on every run.
QImage Noisy(int width, int height, QRgb base, int amplitude)
{
    QRandomGenerator random(4711);
    QImage image(width, height, QImage::Format_RGB32);
    auto vary = [&](int c) {
        return std::clamp(c + int(random.bounded(2 * amplitude + 1)) - amplitude, 0, 255);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(vary(qRed(base)), vary(qGreen(base)), vary(qBlue(base))));
    return image;
}

// A pixel value that differs for every (x, y) of a picture up to 4096 x 4096.
uint32_t PatternPixel(int x, int y)
{
    return 0xff000000u | (uint32_t(x & 0xfff) << 12) | uint32_t(y & 0xfff);
}

void SaveBmp(const QString& path, int width, int height, uint32_t (*pixel)(int, int))
{
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.ScanLine(y)[x] = pixel(x, y);
    bitmap.SaveToFile(path.toStdString());
}

uint32_t Yellowish(int, int)
{
    return 0xffd0c020u;
}

QString Hex(uint32_t value)
{
    return QString("%1").arg(value, 8, 16, QChar('0'));
}

// Largest difference of the red, green and blue channels.
int ColourDistance(uint32_t a, uint32_t b)
{
    const int dr = std::abs(int(qRed(a)) - int(qRed(b)));
    const int dg = std::abs(int(qGreen(a)) - int(qGreen(b)));
    const int db = std::abs(int(qBlue(a)) - int(qBlue(b)));
    return std::max({dr, dg, db});
}


const uint32_t Background = 0xffffffffu;   // the surface after ClearScreen

// The first surface pixel that differs from the picture drawn at (ox, oy) over the
// background; empty when the whole surface is as expected.
QString SurfaceMismatch(const TBitmap& picture, int ox, int oy)
{
    for (int y = 0; y <= MaxY(); ++y)
        for (int x = 0; x <= MaxX(); ++x) {
            const int px = x - ox;
            const int py = y - oy;
            const bool inside = px >= 0 && py >= 0 && px < picture.Width() && py < picture.Height();
            const uint32_t expected = inside ? picture.ScanLine(py)[px] : Background;
            if (SurfacePixel(x, y) != expected)
                return QString("surface (%1, %2) is %3, not %4")
                    .arg(x).arg(y).arg(Hex(SurfacePixel(x, y)), Hex(expected));
        }
    return {};
}

// A small JPEG file whose header claims 60000 x 60000 pixels.
QByteArray HugeJpeg()
{
    return WithClaimedSize(EncodeJpeg(Filled(64, 64, qRgb(9, 9, 9)), JpegKind::Colour), 60000, 60000);
}

void EmptyHook() {}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void loadReportsFullSize_data();
    void loadReportsFullSize();
    void decodesAtScale_data();
    void decodesAtScale();
    void newLoadStartsAtFullSize();
    void settingScale_data();
    void settingScale();
    void decodedColours_data();
    void decodedColours();
    void truncatedJpegDecodesAsFarAsItsData();
    void hugeJpegFailsToDecode();
    void damagedJpegDataFailsDecoding();
    void jpegQuantizationIsRead_data();
    void jpegQuantizationIsRead();
    void loadFailures_data();
    void loadFailures();
    void failedBmpLoadKeepsEarlierPicture();

    void drawAtOffset_data();
    void drawAtOffset();
    void drawDecodesOncePerScale();
    void busyPointerWhileDecoding();
    void fullSizeBehindAReducedPicture();
    void fullSizeOfAShownPictureIsThePicture();
    void fullSizeKeepsToTheMemoryLimit();
    void upperCaseNamesLoad_data();
    void upperCaseNamesLoad();
    void drawNothingWithoutPicture_data();
    void drawNothingWithoutPicture();
    void drawFailureLeavesSurface();
    void bmpReusedAfterJpeg();

private:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::string StdPath(const QString& name) const { return Path(name).toStdString(); }
    void WriteJpeg(const QString& name, const QImage& picture, JpegKind kind = JpegKind::Colour)
    {
        WriteFileBytes(Path(name), EncodeJpeg(picture, kind));
    }
    void Load(const QString& name, bool jpeg)
    {
        State.PictureIsJpeg = jpeg;
        LoadPicture(StdPath(name), State.PictureWidth, State.PictureHeight);
    }

    QTemporaryDir dir_;
};

void TestPicture::initTestCase()
{
    QVERIFY(dir_.isValid());
    StartProgram(EmptyHook, EmptyHook);
    WriteJpeg("3000x2000.jpg", Filled(3000, 2000, qRgb(90, 60, 30)));
    WriteJpeg("3001x2001.jpg", Filled(3001, 2001, qRgb(30, 60, 90)));
    WriteJpeg("small.jpg", Noisy(300, 200, qRgb(70, 140, 200), 40));
    SaveBmp(Path("pattern.bmp"), 300, 200, PatternPixel);
}

void TestPicture::cleanupTestCase()
{
    ResetMeasurementState();
    StopProgram();
}

void TestPicture::init()
{
    ResetMeasurementState();
    ClearScreen();
}

void TestPicture::loadReportsFullSize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("jpeg 3000 x 2000") << "3000x2000.jpg" << true << 3000 << 2000;
    QTest::newRow("jpeg 3001 x 2001") << "3001x2001.jpg" << true << 3001 << 2001;
    QTest::newRow("bmp 300 x 200") << "pattern.bmp" << false << 300 << 200;
}

void TestPicture::loadReportsFullSize()
{
    QFETCH(QString, file);
    QFETCH(bool, jpeg);
    QFETCH(int, width);
    QFETCH(int, height);
    Load(file, jpeg);
    QCOMPARE(State.PictureWidth, width);
    QCOMPARE(State.PictureHeight, height);
    if (jpeg) {
        QVERIFY(!State.JpegPicture->Decoded());   // the header alone was read
        QCOMPARE(State.JpegPicture->Scale(), 1);
    }
}

void TestPicture::decodesAtScale_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("3000 x 2000 full") << "3000x2000.jpg" << 1 << 3000 << 2000;
    QTest::newRow("3000 x 2000 at 1/4") << "3000x2000.jpg" << 4 << 750 << 500;
    QTest::newRow("3001 x 2001 at 1/2") << "3001x2001.jpg" << 2 << 1501 << 1001;
    QTest::newRow("3001 x 2001 at 1/4") << "3001x2001.jpg" << 4 << 751 << 501;
    QTest::newRow("3001 x 2001 at 1/8") << "3001x2001.jpg" << 8 << 376 << 251;
}

void TestPicture::decodesAtScale()
{
    QFETCH(QString, file);
    QFETCH(int, factor);
    QFETCH(int, width);
    QFETCH(int, height);
    Load(file, true);
    SetJpegScale(factor);
    const TBitmap& picture = State.JpegPicture->Picture();
    QCOMPARE(picture.Width(), width);
    QCOMPARE(picture.Height(), height);
}

void TestPicture::newLoadStartsAtFullSize()
{
    Load("3000x2000.jpg", true);
    SetJpegScale(4);
    State.JpegPicture->Picture();
    Load("3000x2000.jpg", true);
    QCOMPARE(State.JpegPicture->Scale(), 1);
    QVERIFY(!State.JpegPicture->Decoded());
    QCOMPARE(State.JpegPicture->Picture().Width(), 3000);
}

void TestPicture::settingScale_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("width");
    QTest::newRow("same scale keeps the picture") << 4 << 4 << true << 750;
    QTest::newRow("other scale discards it") << 4 << 2 << false << 1500;
    QTest::newRow("back to full size") << 8 << 1 << false << 3000;
}

void TestPicture::settingScale()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, kept);
    QFETCH(int, width);
    Load("3000x2000.jpg", true);
    SetJpegScale(first);
    State.JpegPicture->Picture();
    SetJpegScale(second);
    QCOMPARE(State.JpegPicture->Decoded(), kept);
    QCOMPARE(State.JpegPicture->Picture().Width(), width);
    QCOMPARE(State.JpegPicture->DecodeCount(), kept ? 1 : 2);
}

void TestPicture::decodedColours_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QList<uint>>("source");     // the four quadrants as written
    QTest::addColumn<QList<uint>>("expected");   // the four quadrants as shown

    const QList<uint> colours = {qRgb(220, 30, 40), qRgb(30, 200, 60), qRgb(20, 40, 210),
                                 qRgb(128, 128, 128)};
    const QList<uint> greys = {qRgb(0, 20, 0), qRgb(0, 90, 0), qRgb(0, 170, 0), qRgb(0, 245, 0)};
    const QList<uint> greysShown = {qRgb(20, 20, 20), qRgb(90, 90, 90), qRgb(170, 170, 170),
                                    qRgb(245, 245, 245)};
    // Inverted ink values: bytes c, m, y, k from the lowest up.
    const QList<uint> inks = {0xffff00ffu, 0xff00ff00u, 0x80ffffffu, 0xff4080ffu};
    const QList<uint> inksShown = {qRgb(0xff, 0, 0xff), qRgb(0, 0xff, 0), qRgb(0x80, 0x80, 0x80),
                                   qRgb(0xff, 0x80, 0x40)};

    QTest::newRow("colour full size") << int(JpegKind::Colour) << 1 << colours << colours;
    QTest::newRow("colour at 1/8") << int(JpegKind::Colour) << 8 << colours << colours;
    QTest::newRow("grey full size") << int(JpegKind::Grey) << 1 << greys << greysShown;
    QTest::newRow("grey at 1/4") << int(JpegKind::Grey) << 4 << greys << greysShown;
    QTest::newRow("adobe cmyk") << int(JpegKind::AdobeCmyk) << 1 << inks << inksShown;
}

void TestPicture::decodedColours()
{
    QFETCH(int, kind);
    QFETCH(int, factor);
    QFETCH(QList<uint>, source);
    QFETCH(QList<uint>, expected);
    const int size = 128;
    WriteJpeg("colours.jpg", Quadrants(size, source[0], source[1], source[2], source[3]), JpegKind(kind));
    Load("colours.jpg", true);
    SetJpegScale(factor);
    const TBitmap& picture = State.JpegPicture->Picture();

    const int quarter = size / factor / 4;
    const int centres[4][2] = {
        {quarter, quarter}, {3 * quarter, quarter}, {quarter, 3 * quarter}, {3 * quarter, 3 * quarter}};
    for (int i = 0; i < 4; ++i) {
        const uint32_t shown = picture.ScanLine(centres[i][1])[centres[i][0]];
        QCOMPARE(shown >> 24, 0xffu);
        QVERIFY2(ColourDistance(shown, expected[i]) <= 4,
                 qPrintable(QString("quadrant %1 is %2, not about %3")
                                .arg(i).arg(Hex(shown), Hex(expected[i]))));
        if (JpegKind(kind) == JpegKind::Grey) {
            QCOMPARE(qRed(shown), qGreen(shown));
            QCOMPARE(qBlue(shown), qGreen(shown));
        }
    }
}

void TestPicture::truncatedJpegDecodesAsFarAsItsData()
{
    const QByteArray whole = EncodeJpeg(Noisy(256, 256, qRgb(40, 80, 200), 20), JpegKind::Colour, 90);
    const int scan = SegmentOffset(whole, 0xda);
    QVERIFY(scan > 0);
    WriteFileBytes(Path("cut.jpg"), whole.left(scan + (whole.size() - scan) / 2));
    Load("cut.jpg", true);
    QCOMPARE(State.PictureWidth, 256);

    const TBitmap* picture = nullptr;
    QCOMPARE(ErrorOf([&] { picture = &State.JpegPicture->Picture(); }), QString());
    QCOMPARE(picture->Height(), 256);
    int redSum = 0, greenSum = 0, blueSum = 0;
    for (int x = 0; x < 256; ++x) {
        const uint32_t p = picture->ScanLine(0)[x];
        redSum += qRed(p);
        greenSum += qGreen(p);
        blueSum += qBlue(p);
    }
    QVERIFY(ColourDistance(qRgb(redSum / 256, greenSum / 256, blueSum / 256), qRgb(40, 80, 200)) <= 6);
    // Where the data has ended, libjpeg fills the blocks with mid grey.
    QCOMPARE(Hex(picture->ScanLine(255)[255]), Hex(0xff808080u));
}

void TestPicture::hugeJpegFailsToDecode()
{
    WriteFileBytes(Path("huge.jpg"), HugeJpeg());
    Load("huge.jpg", true);
    QCOMPARE(State.PictureWidth, 60000);
    QCOMPARE(State.PictureHeight, 60000);
    const QString error = ErrorOf([] { State.JpegPicture->Picture(); });
    QVERIFY2(error.contains("picture too large: 60000 x 60000 pixels"), qPrintable(error));
    QVERIFY(!State.JpegPicture->Decoded());
}

void TestPicture::damagedJpegDataFailsDecoding()
{
    // A second frame header after the scan: libjpeg finds it only while decoding.
    QByteArray jpeg = EncodeJpeg(Filled(64, 64, qRgb(9, 9, 9)), JpegKind::Colour);
    const int sof = SegmentOffset(jpeg, 0xc0);
    const int sofLength = 2 + (uchar(jpeg[sof + 2]) << 8 | uchar(jpeg[sof + 3]));
    jpeg.insert(jpeg.size() - 2, jpeg.mid(sof, sofLength));
    WriteFileBytes(Path("twoframes.jpg"), jpeg);

    Load("twoframes.jpg", true);
    QCOMPARE(State.PictureWidth, 64);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const QString error = ErrorOf([] { State.JpegPicture->Picture(); });
        QVERIFY2(error.contains("two SOF markers"), qPrintable(error));
        QVERIFY(!State.JpegPicture->Decoded());
    }
}

void TestPicture::jpegQuantizationIsRead_data()
{
    QTest::addColumn<int>("quality");          // libjpeg's, as the file was written with
    QTest::addColumn<int>("kind");             // JpegKind
    QTest::addColumn<double>("scale");         // libjpeg scales its standard tables so
    QTest::addColumn<double>("tolerance");     // its rounding to whole steps, at least 1
    QTest::newRow("quality 30, colour") << 30 << int(JpegKind::Colour) << 5000.0 / 30 / 100 << 0.02;
    QTest::newRow("quality 50, grey") << 50 << int(JpegKind::Grey) << 1.0 << 0.02;
    QTest::newRow("quality 70, colour") << 70 << int(JpegKind::Colour) << 0.6 << 0.02;
    QTest::newRow("quality 90, colour") << 90 << int(JpegKind::Colour) << 0.2 << 0.02;
    QTest::newRow("quality 100: every step 1") << 100 << int(JpegKind::Colour) << 0.0 << 0.05;
}

// How coarsely a JPEG file quantized its light is read from its luminance table, for the fits,
// and a photograph's view carries it; a BMP's view and unreadable data carry none.
void TestPicture::jpegQuantizationIsRead()
{
    QFETCH(int, quality);
    QFETCH(int, kind);
    QFETCH(double, scale);
    QFETCH(double, tolerance);
    const QByteArray jpeg = EncodeJpeg(Noisy(64, 64, qRgb(120, 90, 60), 30), JpegKind(kind), quality);
    const std::vector<unsigned char> data(jpeg.begin(), jpeg.end());
    const double read = JpegQuantizationScale(data);
    QVERIFY2(std::fabs(read - scale) <= tolerance, qPrintable(QString("scale %1 read as %2").arg(scale).arg(read)));

    WriteFileBytes(Path("quantized.jpg"), jpeg);
    TBitmap picture;
    picture.SetSize(4, 4);
    QCOMPARE(ViewOfPhotograph(picture, StdPath("quantized.jpg")).JpegScale, read);
    QVERIFY(Filled(8, 8, qRgb(1, 2, 3)).save(Path("plain.bmp"), "BMP"));
    QCOMPARE(ViewOfPhotograph(picture, StdPath("plain.bmp")).JpegScale, 0.0);
    QCOMPARE(JpegQuantizationScale(std::vector<unsigned char>(data.begin(), data.begin() + 20)), 0.0);
}

void TestPicture::loadFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");   // null: no file at all
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<QString>("reason");

    const QByteArray jpeg = EncodeJpeg(Filled(64, 64, qRgb(9, 9, 9)), JpegKind::Colour);
    QByteArray twelveBits = jpeg;
    twelveBits[SegmentOffset(jpeg, 0xc0) + 4] = 12;
    const QByteArray text = "just some text, no picture at all\r\n";
    QByteArray bmp = ReadFileBytes(Path("pattern.bmp"));

    QTest::newRow("jpeg missing") << QByteArray() << true << "No such file or directory";
    QTest::newRow("jpeg empty") << QByteArray("") << true << "Empty input file";
    QTest::newRow("jpeg from text") << text << true << "Not a JPEG file";
    QTest::newRow("jpeg header cut short") << jpeg.left(SegmentOffset(jpeg, 0xc0)) << true
                                           << "JPEG datastream contains no image";
    QTest::newRow("jpeg of 12 bits") << twelveBits << true << "Unsupported JPEG data precision 12";
    QTest::newRow("bmp missing") << QByteArray() << false << "No such file or directory";
    QTest::newRow("bmp from text") << text << false << "no BMP file header";
    QTest::newRow("bmp from jpeg") << jpeg << false << "no BMP file header";
    QTest::newRow("bmp header damaged") << bmp.left(20) + QByteArray(8, '\xff') + bmp.mid(28) << false
                                        << "damaged header";
    QTest::newRow("bmp cut short") << bmp.left(bmp.size() / 2) << false << "cut short";
}

void TestPicture::loadFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, jpeg);
    QFETCH(QString, reason);
    QFile::remove(Path("bad.pic"));
    if (!bytes.isNull())
        WriteFileBytes(Path("bad.pic"), bytes);
    State.PictureWidth = 12;
    State.PictureHeight = 34;

    const QString error = ErrorOf([&] { Load("bad.pic", jpeg); });
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(Path("bad.pic")), qPrintable(error));
    QCOMPARE(State.PictureWidth, 12);
    QCOMPARE(State.PictureHeight, 34);
    DrawPicture();
    QCOMPARE(SurfaceMismatch(TBitmap(), 0, 0), QString());
}

void TestPicture::failedBmpLoadKeepsEarlierPicture()
{
    Load("pattern.bmp", false);
    WriteFileBytes(Path("text.bmp"), "no picture");
    QVERIFY(!ErrorOf([this] { Load("text.bmp", false); }).isEmpty());
    DrawPicture();
    QCOMPARE(SurfaceMismatch(*State.BitmapPicture, 0, 0), QString());
    QCOMPARE(State.BitmapPicture->ScanLine(199)[299], PatternPixel(299, 199));
}

void TestPicture::drawAtOffset_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("bmp at the corner") << "pattern.bmp" << 1 << 0 << 0;
    QTest::newRow("bmp inside") << "pattern.bmp" << 1 << 100 << 60;
    QTest::newRow("bmp moved up and left") << "pattern.bmp" << 1 << -100 << -50;
    QTest::newRow("bmp over right and bottom edge") << "pattern.bmp" << 1 << 1200 << 1000;
    QTest::newRow("bmp outside right") << "pattern.bmp" << 1 << 1280 << 0;
    QTest::newRow("bmp outside above") << "pattern.bmp" << 1 << 0 << -200;
    QTest::newRow("jpeg at 1/2 moved up and left") << "3001x2001.jpg" << 2 << -700 << -250;
    QTest::newRow("jpeg at 1/8 inside") << "3001x2001.jpg" << 8 << 900 << 773;
}

void TestPicture::drawAtOffset()
{
    QFETCH(QString, file);
    QFETCH(int, factor);
    QFETCH(int, x);
    QFETCH(int, y);
    QCOMPARE(MaxX(), 1279);
    QCOMPARE(MaxY(), 1023);
    const bool jpeg = file.endsWith(".jpg");
    Load(file, jpeg);
    SetJpegScale(factor);
    State.PictureOffsetX = x;
    State.PictureOffsetY = y;
    DrawPicture();
    const TBitmap& picture = jpeg ? State.JpegPicture->Picture() : *State.BitmapPicture;
    QCOMPARE(SurfaceMismatch(picture, x, y), QString());
}

void TestPicture::drawDecodesOncePerScale()
{
    Load("small.jpg", true);
    SetJpegScale(2);
    DrawPicture();
    State.PictureOffsetX = 10;
    DrawPicture();
    SetJpegScale(2);
    State.PictureOffsetX = 20;
    DrawPicture();
    QCOMPARE(State.JpegPicture->DecodeCount(), 1);
    QCOMPARE(SurfacePixel(20 + 149, 99), State.JpegPicture->Picture().ScanLine(99)[149]);

    SetJpegScale(4);
    ClearScreen();
    DrawPicture();
    QCOMPARE(State.JpegPicture->DecodeCount(), 2);
    QCOMPARE(SurfaceMismatch(State.JpegPicture->Picture(), 20, 0), QString());
}

// A decode shows the busy pointer (and the pointer is the usual one afterwards); a redraw that
// only copies the decoded picture does not.
void TestPicture::busyPointerWhileDecoding()
{
    Load("small.jpg", true);
    const int before = BusyCursorUses();
    DrawPicture();
    QCOMPARE(BusyCursorUses(), before + 1);
    DrawPicture();
    QCOMPARE(BusyCursorUses(), before + 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The full-size pixels behind a reduced picture: decoded once when first asked for, kept with
// the picture, within the memory limit together with the shown picture.
void TestPicture::fullSizeBehindAReducedPicture()
{
    QCOMPARE(FullSizePicture(), nullptr);   // nothing loaded
    Load("small.jpg", true);
    SetJpegScale(4);
    DrawPicture();
    QVERIFY(!State.JpegPicture->FullSizeDecoded());
    const TBitmap* full = FullSizePicture();
    QCOMPARE(QSize(full->Width(), full->Height()), QSize(300, 200));
    QCOMPARE(FullSizePicture(), full);
    QCOMPARE(State.JpegPicture->DecodeCount(), 1);   // the shown picture was not decoded again
    // The same pixels as a full-size decode for showing.
    TJpegPicture shown;
    shown.LoadFromFile(StdPath("small.jpg"));
    const TBitmap& reference = shown.Picture();
    for (int y = 0; y < reference.Height(); ++y)
        QVERIFY(std::equal(reference.ScanLine(y), reference.ScanLine(y) + reference.Width(), full->ScanLine(y)));
}

void TestPicture::fullSizeOfAShownPictureIsThePicture()
{
    Load("pattern.bmp", false);
    QCOMPARE(FullSizePicture(), State.BitmapPicture.get());
    Load("small.jpg", true);
    SetJpegScale(1);
    QCOMPARE(FullSizePicture(), &State.JpegPicture->Picture());
    QCOMPARE(State.JpegPicture->DecodeCount(), 1);
}

void TestPicture::fullSizeKeepsToTheMemoryLimit()
{
    Load("3000x2000.jpg", true);
    SetJpegScale(2);
    DrawPicture();   // 1500 x 1000 shown: 6 MB
    const int64_t saved = PictureMemoryLimit();
    SetPictureMemoryLimit(int64_t(3000) * 2000 * 4 + 1000);   // the full size alone would fit
    const QString error = ErrorOf([] { FullSizePicture(); });
    SetPictureMemoryLimit(saved);
    QVERIFY2(error.contains("picture too large: 3000 x 2000 pixels"), qPrintable(error));
    QVERIFY(!State.JpegPicture->FullSizeDecoded());
}

// Cameras name their pictures in upper case; the kind follows the name in any case.
void TestPicture::upperCaseNamesLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("jpeg");
    QTest::newRow("IMG_0042.JPG") << "IMG_0042.JPG" << true;
    QTest::newRow("sun.jpeg") << "sun.jpeg" << true;
    QTest::newRow("SUN.JPEG") << "SUN.JPEG" << true;
    QTest::newRow("SUN.BMP") << "SUN.BMP" << false;
}

void TestPicture::upperCaseNamesLoad()
{
    QFETCH(QString, file);
    QFETCH(bool, jpeg);
    if (jpeg)
        WriteJpeg(file, Filled(64, 48, qRgb(200, 180, 120)));
    else
        SaveBmp(Path(file), 64, 48, PatternPixel);
    QCOMPARE(IsJpegName(file.toStdString()), jpeg);
    Load(file, IsJpegName(file.toStdString()));
    QCOMPARE(State.PictureWidth, 64);
    DrawPicture();
    QVERIFY(SurfacePixel(10, 10) != 0xffffffffu);   // drawn over the white surface
}

void TestPicture::drawNothingWithoutPicture_data()
{
    QTest::addColumn<bool>("jpegLoaded");
    QTest::addColumn<bool>("bmpLoaded");
    QTest::addColumn<bool>("jpegSelected");
    QTest::newRow("nothing loaded, jpeg selected") << false << false << true;
    QTest::newRow("nothing loaded, bmp selected") << false << false << false;
    QTest::newRow("only bmp loaded, jpeg selected") << false << true << true;
    QTest::newRow("only jpeg loaded, bmp selected") << true << false << false;
}

void TestPicture::drawNothingWithoutPicture()
{
    QFETCH(bool, jpegLoaded);
    QFETCH(bool, bmpLoaded);
    QFETCH(bool, jpegSelected);
    if (jpegLoaded)
        Load("small.jpg", true);
    if (bmpLoaded)
        Load("pattern.bmp", false);
    State.PictureIsJpeg = jpegSelected;
    DrawPicture();
    QCOMPARE(SurfaceMismatch(TBitmap(), 0, 0), QString());
}

void TestPicture::drawFailureLeavesSurface()
{
    WriteFileBytes(Path("huge.jpg"), HugeJpeg());
    Load("huge.jpg", true);
    const QString error = ErrorOf([] { DrawPicture(); });
    QVERIFY2(error.contains("picture too large"), qPrintable(error));
    QCOMPARE(SurfaceMismatch(TBitmap(), 0, 0), QString());
}

void TestPicture::bmpReusedAfterJpeg()
{
    SaveBmp(Path("series.bmp"), 300, 200, PatternPixel);
    Load("series.bmp", false);
    const TBitmap* bitmap = State.BitmapPicture.get();
    Load("small.jpg", true);
    DrawPicture();
    QCOMPARE(State.BitmapPicture.get(), bitmap);
    QCOMPARE(State.BitmapPicture->ScanLine(5)[7], PatternPixel(7, 5));   // untouched by the JPEG load

    SaveBmp(Path("series.bmp"), 40, 30, Yellowish);   // the same file, new content
    ClearScreen();
    Load("series.bmp", false);
    QCOMPARE(State.BitmapPicture.get(), bitmap);
    QCOMPARE(State.PictureWidth, 40);
    QVERIFY(State.JpegPicture->Decoded());             // untouched by the BMP load
    DrawPicture();
    QCOMPARE(SurfaceMismatch(*bitmap, 0, 0), QString());
    QCOMPARE(SurfacePixel(39, 29), Yellowish(39, 29));
}

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
