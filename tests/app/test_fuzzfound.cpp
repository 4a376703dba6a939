// Picture files found by the fuzz targets (tests/data/fuzz) and the fuzzers' seed pictures
// (fuzz/seeds), loaded and drawn at every scale and at offsets up to the ends of the 32-bit
// range: each loads or fails with a message, and a drawing changes exactly the surface
// pixels the picture covers.
#include <QDir>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/picture.h"
#include "app/state.h"
#include "harness/Checks.h"
#include "library/FensterGraf.h"
#include "library/bitmap.h"
#include "library/drawing.h"

namespace {

void EmptyHook() {}

QString TestData()
{
    return QString::fromLocal8Bit(qgetenv("TESSARO_TEST_DATA"));
}

// Inputs the fuzzers found ("found") or started from ("seeds") for one target.
QString FuzzFolder(const QString& kind, const QString& target)
{
    return kind == "found" ? TestData() + "/fuzz/" + target : TestData() + "/../../fuzz/seeds/" + target;
}


QString LoadError(const QString& path, bool jpeg)
{
    State.PictureIsJpeg = jpeg;
    return ErrorOf([&] { LoadPicture(path.toStdString(), State.PictureWidth, State.PictureHeight); });
}

const TBitmap& DrawnPicture()
{
    return State.PictureIsJpeg ? State.JpegPicture->Picture() : *State.BitmapPicture;
}

// Turns the copy of the surface before a drawing into the surface as it must look after the
// picture is drawn at (x, y); the clipping is worked out in 64 bits.
void AddPicture(QImage& expected, const TBitmap& picture, int64_t x, int64_t y)
{
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(x + picture.Width(), expected.width());
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t bottom = std::min<int64_t>(y + picture.Height(), expected.height());
    for (int64_t row = top; row < bottom && left < right; ++row)
        std::memcpy(reinterpret_cast<uint32_t*>(expected.scanLine(int(row))) + left,
                    picture.ScanLine(int(row - y)) + (left - x), size_t(right - left) * 4);
}

// Copies the surface into image, which keeps its memory from one drawing to the next.
void CopySurface(QImage& image)
{
    if (image.size() != SurfaceImage().size())
        image = SurfaceImage().copy();
    else
        std::memcpy(image.bits(), SurfaceImage().constBits(), size_t(SurfaceImage().sizeInBytes()));
}

// The first pixel where the surface differs from expected; empty when none does.
QString FirstDifference(const QImage& expected)
{
    const QImage& surface = SurfaceImage();
    for (int y = 0; y < surface.height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(surface.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(expected.constScanLine(y));
        if (std::memcmp(a, b, size_t(surface.width()) * 4) == 0)
            continue;
        for (int x = 0; x < surface.width(); ++x)
            if (a[x] != b[x])
                return QString("surface (%1, %2) is %3, not %4")
                    .arg(x).arg(y).arg(a[x], 8, 16).arg(b[x], 8, 16);
    }
    return {};
}

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// Offsets on the surface, partly off it on every side, far off, and at the ends of the
// 32-bit range, which a user can type.
std::vector<std::pair<int32_t, int32_t>> Offsets()
{
    return {{0, 0}, {3, -5}, {-300, 7}, {MaxX() - 2, MaxY() - 2}, {1 << 20, 0},
            {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {-7, INT32_MAX}};
}

} // namespace

class TestFuzzFound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void replay_data();
    void replay();
    void findings_data();
    void findings();

private:
    void AddRows(const QString& kind, const QString& target);
    // Draws the loaded picture at the offset and compares the whole surface with what it must
    // show; a drawing error must be a decoding error of a JPEG picture, with a message.
    void DrawAndCompare(int32_t x, int32_t y, bool mayFail);

    QImage expected_;   // the surface as it must look
};

void TestFuzzFound::initTestCase()
{
    for (const char* target : {"jpeg", "bmp"})
        QVERIFY2(!QDir(FuzzFolder("seeds", target)).isEmpty(QDir::Files), target);
    StartProgram(EmptyHook, EmptyHook);
}

void TestFuzzFound::cleanupTestCase()
{
    ResetMeasurementState();
    StopProgram();
}

void TestFuzzFound::init()
{
    ResetMeasurementState();
    ClearScreen();
}

void TestFuzzFound::AddRows(const QString& kind, const QString& target)
{
    const QDir folder(FuzzFolder(kind, target));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(kind + " " + target + "/" + name))
            << folder.filePath(name) << (target == "jpeg") << (kind == "seeds");
}

void TestFuzzFound::replay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<bool>("valid");   // a seed is a valid picture
    for (const char* kind : {"found", "seeds"})
        for (const char* target : {"jpeg", "bmp"})
            AddRows(kind, target);
}

void TestFuzzFound::DrawAndCompare(int32_t x, int32_t y, bool mayFail)
{
    CopySurface(expected_);
    State.PictureOffsetX = x;
    State.PictureOffsetY = y;
    const QString error = ErrorOf([] { DrawPicture(); });
    if (!error.isEmpty()) {
        QVERIFY2(mayFail && State.PictureIsJpeg, qPrintable(error));
        QCOMPARE(FirstDifference(expected_), QString());
        return;
    }
    AddPicture(expected_, DrawnPicture(), x, y);
    QCOMPARE(FirstDifference(expected_), QString());
}

void TestFuzzFound::replay()
{
    QFETCH(QString, path);
    QFETCH(bool, jpeg);
    QFETCH(bool, valid);
    for (const int scale : jpeg ? std::vector<int>{1, 2, 4, 8} : std::vector<int>{1}) {
        ResetMeasurementState();
        const QString loadError = LoadError(path, jpeg);
        if (!loadError.isEmpty()) {
            QVERIFY2(!valid, qPrintable(loadError));
            return;
        }
        QVERIFY(State.PictureWidth > 0 && State.PictureHeight > 0);
        SetJpegScale(scale);
        for (const auto& [x, y] : Offsets()) {
            DrawAndCompare(x, y, !valid);
            if (QTest::currentTestFailed())
                qWarning("at scale 1/%d, offset (%d, %d)", scale, x, y);
            QVERIFY(!QTest::currentTestFailed());
        }
        if (!ErrorOf([] { DrawnPicture(); }).isEmpty())
            continue;
        QCOMPARE(DrawnPicture().Width(), CeilDiv(State.PictureWidth, scale));
        QCOMPARE(DrawnPicture().Height(), CeilDiv(State.PictureHeight, scale));
    }
}

void TestFuzzFound::findings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("loadError");   // part of the message; empty for none
    QTest::addColumn<QString>("drawError");   // part of the message; empty for none

    // The far edge x + width - 1 overflowed int, and the wrapped rectangle was copied.
    QTest::newRow("bmp at the end of the int range")
        << "bmp/offset_int_max.bmp" << 1 << INT32_MAX << -5 << "" << "";
    QTest::newRow("jpeg at the end of the int range")
        << "jpeg/offset_int_max.jpg" << 2 << INT32_MAX << INT32_MAX << "" << "";
    // 600 bytes that claim 65500 x 65500 pixels: progressive decoding wanted 13 GB.
    QTest::newRow("progressive jpeg claiming 65500 x 65500 pixels")
        << "jpeg/progressive_65500x65500.jpg" << 8 << 0 << 0 << ""
        << "picture too large: 65500 x 65500 pixels";
    // Width times height times 4 bytes overflowed 64 bits in the size check.
    QTest::newRow("bmp claiming 1835139072 x 2114060400 pixels")
        << "bmp/size_overflows_64_bits.bmp" << 1 << 0 << 0
        << "picture too large: 1835139072 x 2114060400 pixels" << "";
}

void TestFuzzFound::findings()
{
    QFETCH(QString, file);
    QFETCH(int, scale);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, loadError);
    QFETCH(QString, drawError);
    const bool jpeg = file.startsWith("jpeg/");
    const QString loadMessage = LoadError(FuzzFolder("found", "") + file, jpeg);
    QVERIFY2(loadError.isEmpty() ? loadMessage.isEmpty() : loadMessage.contains(loadError),
             qPrintable(loadMessage));
    SetJpegScale(scale);
    State.PictureOffsetX = x;
    State.PictureOffsetY = y;
    const QImage before = SurfaceImage().copy();
    const QString drawMessage = ErrorOf([] { DrawPicture(); });
    QVERIFY2(drawError.isEmpty() ? drawMessage.isEmpty() : drawMessage.contains(drawError),
             qPrintable(drawMessage));
    QCOMPARE(FirstDifference(before), QString());   // off the surface, not decoded or not loaded
}

QTEST_MAIN(TestFuzzFound)
#include "test_fuzzfound.moc"
