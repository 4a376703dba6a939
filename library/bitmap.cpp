#include "library/bitmap.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>

struct TBitmap::Impl {
    QImage image;   // always Format_RGB32 (or null while empty)
};

namespace {

// Pixel memory beyond this is refused up front: no photograph needs it, and row offsets of
// int-based code stay in range. Hosts may only lower it.
constexpr int64_t MaxPixelBytes = int64_t(2) << 30;
int64_t PixelBytesAllowed = MaxPixelBytes;

// Qt refuses to decode images above 128 MB unless told otherwise; a 100-megapixel photograph
// needs about 400 MB as 32-bit pixels.
constexpr int ReaderAllocationLimitMb = 4096;

constexpr int FileHeaderSize = 14;      // BITMAPFILEHEADER
constexpr int CoreHeaderSize = 12;      // BITMAPCOREHEADER (OS/2)
constexpr int InfoHeaderSize = 40;      // BITMAPINFOHEADER
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

QString FileNameOf(const std::string& name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::string TooLargeText(int64_t w, int64_t h)
{
    return "picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

// Divided, not multiplied: a BMP header can claim 2^31 x 2^31 pixels, whose byte count
// overflows even 64 bits.
bool TooLarge(int64_t w, int64_t h)
{
    return h > 0 && w > PixelBytesAllowed / 4 / h;
}

uint16_t Read16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Read32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// What the headers of a BMP file say about its pixel data.
struct BmpLayout {
    uint32_t offBits = 0;
    int64_t width = 0;
    int64_t height = 0;       // negative for top-down rows
    int bitCount = 0;
    uint32_t compression = 0;
};

[[noreturn]] void ThrowBadBmp(const std::string& name, const std::string& why)
{
    throw std::runtime_error("\"" + name + "\" is not a readable BMP picture: " + why);
}

BmpLayout ReadBmpLayout(QFile& file, const std::string& name)
{
    unsigned char header[FileHeaderSize + InfoHeaderSize] = {};
    const qint64 got = file.read(reinterpret_cast<char*>(header), sizeof header);
    if (got < FileHeaderSize + CoreHeaderSize || header[0] != 'B' || header[1] != 'M')
        ThrowBadBmp(name, "no BMP file header");

    BmpLayout layout;
    layout.offBits = Read32(header + 10);
    const unsigned char* info = header + FileHeaderSize;
    const uint32_t infoSize = Read32(info);
    if (infoSize == CoreHeaderSize) {
        layout.width = Read16(info + 4);
        layout.height = Read16(info + 6);
        layout.bitCount = Read16(info + 10);
        layout.compression = BiRgb;
    } else if (infoSize >= InfoHeaderSize && got >= FileHeaderSize + InfoHeaderSize) {
        layout.width = int32_t(Read32(info + 4));
        layout.height = int32_t(Read32(info + 8));
        layout.bitCount = Read16(info + 14);
        layout.compression = Read32(info + 16);
    } else {
        ThrowBadBmp(name, "damaged header");
    }

    const int bits = layout.bitCount;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (layout.width <= 0 || layout.height == 0 || layout.height == INT32_MIN || !knownDepth
        || int64_t(layout.offBits) < FileHeaderSize + int64_t(infoSize))
        ThrowBadBmp(name, "damaged header");
    return layout;
}

// Qt's reader fills missing rows black without complaint, so a file cut short is caught here.
void CheckPixelDataComplete(const BmpLayout& layout, qint64 fileSize, const std::string& name)
{
    if (layout.compression != BiRgb && layout.compression != BiBitfields)
        return;   // run-length data has no fixed size
    const int64_t rowStride = ((layout.width * layout.bitCount + 31) / 32) * 4;
    const int64_t rows = layout.height < 0 ? -layout.height : layout.height;
    if (fileSize < int64_t(layout.offBits) + rowStride * rows)
        ThrowBadBmp(name, "the pixel data is cut short");
}

void AllowLargeReads()
{
    const int limit = QImageReader::allocationLimit();
    if (limit != 0 && limit < ReaderAllocationLimitMb)
        QImageReader::setAllocationLimit(ReaderAllocationLimitMb);
}

[[noreturn]] void ThrowWriteError(const std::string& name, const QString& why)
{
    throw std::runtime_error("cannot write \"" + name + "\": " + why.toStdString());
}

} // namespace

int64_t PictureMemoryLimit()
{
    return PixelBytesAllowed;
}

void SetPictureMemoryLimit(int64_t bytes)
{
    PixelBytesAllowed = std::clamp<int64_t>(bytes, 0, MaxPixelBytes);
}

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}

TBitmap::~TBitmap() = default;

namespace {

// Fresh pixel memory for a large picture comes in 2 MiB pages where the system offers them:
// touching a photograph's worth of fresh 4 KiB pages costs more than decoding into it.
QImage NewPixels(int w, int h)
{
    constexpr size_t HugePage = size_t(2) << 20;
    const size_t bytes = size_t(w) * size_t(h) * sizeof(uint32_t);
    if (bytes < 2 * HugePage) return QImage(w, h, QImage::Format_RGB32);
    const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* memory = std::aligned_alloc(HugePage, rounded);
    if (!memory) return QImage();
    madvise(memory, rounded, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(memory), w, h, w * int(sizeof(uint32_t)), QImage::Format_RGB32, std::free,
                  memory);
}

} // namespace

void TBitmap::SetSize(int w, int h)
{
    if (w <= 0 || h <= 0)
        throw std::invalid_argument("bitmap size must be positive: " + std::to_string(w) + " x "
                                    + std::to_string(h));
    if (w == Width() && h == Height())
        return;
    impl_->image = QImage();
    if (TooLarge(w, h))
        throw std::runtime_error(TooLargeText(w, h));
    QImage image = NewPixels(w, h);
    if (image.isNull())
        throw std::runtime_error("not enough memory for a picture of " + std::to_string(w) + " x "
                                 + std::to_string(h) + " pixels");
    impl_->image = std::move(image);
}

int TBitmap::Width() const
{
    return impl_->image.width();
}

int TBitmap::Height() const
{
    return impl_->image.height();
}

bool TBitmap::Empty() const
{
    return impl_->image.isNull();
}

uint32_t* TBitmap::ScanLine(int y)
{
    return reinterpret_cast<uint32_t*>(impl_->image.scanLine(y));
}

const uint32_t* TBitmap::ScanLine(int y) const
{
    return reinterpret_cast<const uint32_t*>(impl_->image.constScanLine(y));
}

void TBitmap::LoadFromFile(const std::string& name)
{
    QFile file(FileNameOf(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open \"" + name + "\": " + file.errorString().toStdString());

    const BmpLayout layout = ReadBmpLayout(file, name);
    const int64_t rows = layout.height < 0 ? -layout.height : layout.height;
    if (TooLarge(layout.width, rows))
        throw std::runtime_error("cannot load \"" + name + "\": " + TooLargeText(layout.width, rows));
    CheckPixelDataComplete(layout, file.size(), name);

    AllowLargeReads();
    file.seek(0);
    QImageReader reader(&file, "bmp");
    QImage image;
    if (!reader.read(&image))
        ThrowBadBmp(name, reader.errorString().toStdString());
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("not enough memory to read \"" + name + "\"");
    impl_->image = std::move(image);
}

// Qt writes RGB32 pictures as uncompressed 24-bit BMP files.
void TBitmap::SaveToFile(const std::string& name) const
{
    if (Empty())
        throw std::runtime_error("cannot write \"" + name + "\": the picture is empty");
    QFile file(FileNameOf(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ThrowWriteError(name, file.errorString());
    QImageWriter writer(&file, "bmp");
    const bool written = writer.write(impl_->image);
    file.close();   // flushes; a full disk shows here
    if (file.error() != QFileDevice::NoError)
        ThrowWriteError(name, file.errorString());
    if (!written)
        ThrowWriteError(name, writer.errorString());
}
