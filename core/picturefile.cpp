#include "core/picturefile.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "core/capturetime.h"
#include "core/jpegerror.h"
#include "library/bitmap.h"

namespace {

// Warnings, such as data that ends too early, are ignored: a damaged picture decodes as far as
// its data goes.
void IgnoreMessage(j_common_ptr, int) {}

jpeg_error_mgr* InitErrorManager(JpegErrorManager& manager)
{
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = JpegLeaveOnError;
    manager.pub.emit_message = IgnoreMessage;
    manager.message[0] = '\0';
    return &manager.pub;
}

// libjpeg-turbo writes colour straight in the bitmap's pixel layout (0xffRRGGBB as a 32-bit
// word, alpha byte 0xff); grey pictures are expanded to the same layout.
constexpr J_COLOR_SPACE BitmapColourSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

bool IsCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Pixels decoded as CMYK bytes become RGB in place. Adobe's files (the usual source of CMYK
// JPEGs) store the ink values inverted.
void CmykToRgb(uint32_t* row, int width, bool inverted)
{
    for (int x = 0; x < width; ++x) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(row + x);
        int c = bytes[0], m = bytes[1], y = bytes[2], k = bytes[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const uint32_t r = uint32_t(c * k + 127) / 255;
        const uint32_t g = uint32_t(m * k + 127) / 255;
        const uint32_t b = uint32_t(y * k + 127) / 255;
        row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
}

// Gives the bitmap its size without letting an exception pass the decoder's setjmp frame.
bool SizeBitmap(TBitmap& bitmap, int width, int height, std::string& error) noexcept
{
    try {
        bitmap.SetSize(width, height);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// A progressive picture keeps the coefficients of the whole picture while it is decoded,
// whatever the scale: a few bytes that claim 65000 x 65000 pixels would ask for gigabytes.
// Beyond the limit libjpeg would need a backing store, which it lacks, and fails cleanly.
void LimitWorkingMemory(jpeg_decompress_struct& cinfo)
{
    cinfo.mem->max_memory_to_use = static_cast<long>(PictureMemoryLimit());
}

std::string WorkingMemoryText(const jpeg_decompress_struct& cinfo)
{
    return "picture too large: " + std::to_string(cinfo.image_width) + " x "
           + std::to_string(cinfo.image_height) + " pixels";
}

// Rows offered to one jpeg_read_scanlines call: at least one iMCU row at every scale (at most
// 4 x 8 rows), so libjpeg can write all the rows it has ready straight into the bitmap.
constexpr int RowBatch = 32;

// Reads the header of the JPEG data and hands it to read (which must not throw). false with
// libjpeg's text in error when the header cannot be read.
template <class Read>
bool ReadJpegHeader(const std::vector<unsigned char>& data, std::string& error, Read read)
{
    // Step 1: allocate and initialise the decompression object.
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    cinfo.err = InitErrorManager(jerr);
    if (setjmp(jerr.escape)) {
        error = jerr.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);

    // Step 2: the data source is the file's bytes in memory.
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));

    // Step 3: read the header; nothing more.
    jpeg_read_header(&cinfo, TRUE);
    read(cinfo);

    // Step 8: release the decompression object.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

static_assert(DCTSIZE2 == 64, "JPEG's blocks are 8 x 8");
const int JpegStandardLuminanceTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

bool ReadJpegSize(const std::vector<unsigned char>& data, int& width, int& height, std::string& error)
{
    return ReadJpegHeader(data, error, [&](const jpeg_decompress_struct& cinfo) {
        width = static_cast<int>(cinfo.image_width);
        height = static_cast<int>(cinfo.image_height);
    });
}

double JpegQuantizationScale(const std::vector<unsigned char>& data)
{
    double scale = 0;
    std::string error;
    ReadJpegHeader(data, error, [&](const jpeg_decompress_struct& cinfo) {
        const JQUANT_TBL* table = cinfo.quant_tbl_ptrs[0];
        if (!table)
            return;
        double sum = 0;
        for (int i = 0; i < DCTSIZE2; ++i)   // quantval is in natural order
            sum += double(table->quantval[i]) / JpegStandardLuminanceTable[i];
        scale = sum / DCTSIZE2;
    });
    return scale;
}

// Decodes the JPEG data at scale 1/denominator into bitmap. false with the reason in error
// when the picture is too large or libjpeg reports an error.
bool DecodeJpeg(const std::vector<unsigned char>& data, int denominator, TBitmap& bitmap,
                std::string& error)
{
    // Step 1: allocate and initialise the decompression object.
    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    cinfo.err = InitErrorManager(jerr);
    if (setjmp(jerr.escape)) {
        error = jerr.pub.msg_code == JERR_NO_BACKING_STORE ? WorkingMemoryText(cinfo) : jerr.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    LimitWorkingMemory(cinfo);

    // Step 2: the data source is the file's bytes in memory.
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));

    // Step 3: read the header.
    jpeg_read_header(&cinfo, TRUE);

    // Step 4: decompression parameters; jpeg_read_header has just reset them to defaults.
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned int>(denominator);
    cinfo.do_block_smoothing = TRUE;
    const bool cmyk = IsCmyk(cinfo.jpeg_color_space);
    cinfo.out_color_space = cmyk ? JCS_CMYK : BitmapColourSpace;
    jpeg_calc_output_dimensions(&cinfo);
    if (!SizeBitmap(bitmap, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                    error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    // Step 5: start the decompressor.
    jpeg_start_decompress(&cinfo);

    // Step 6: read the scanlines in batches, straight into the bitmap's rows.
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int wanted = height - first < RowBatch ? height - first : RowBatch;
        JSAMPROW rows[RowBatch];
        for (int i = 0; i < wanted; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(bitmap.ScanLine(first + i));
        const int got = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(wanted)));
        if (cmyk)
            for (int i = 0; i < got; ++i)
                CmykToRgb(bitmap.ScanLine(first + i), width, cinfo.saw_Adobe_marker);
    }

    // Step 7: finish decompression (reads on to the end of the data).
    jpeg_finish_decompress(&cinfo);

    // Step 8: release the decompression object.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

std::vector<unsigned char> ReadPictureFile(const std::string& name)
{
    QFile file(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open \"" + name + "\": " + file.errorString().toStdString());
    std::vector<unsigned char> data(static_cast<size_t>(file.size()));
    const qint64 got = file.read(reinterpret_cast<char*>(data.data()), qint64(data.size()));
    if (got != qint64(data.size()))
        throw std::runtime_error("cannot read \"" + name + "\": " + file.errorString().toStdString());
    return data;
}

bool IsJpegName(const std::string& bareName)
{
    std::string upper = bareName;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper.find(".JPG") != std::string::npos || upper.find(".JPEG") != std::string::npos;
}

std::unique_ptr<TBitmap> ReadFullSizePicture(const std::string& path)
{
    auto picture = std::make_unique<TBitmap>();
    ReadFullSizePicture(path, *picture);
    return picture;
}

void ReadFullSizePicture(const std::string& path, TBitmap& picture)
{
    const std::string bareName = path.substr(path.find_last_of('/') + 1);
    if (!IsJpegName(bareName)) {
        picture.LoadFromFile(path);
        return;
    }
    const std::vector<unsigned char> data = ReadPictureFile(path);
    std::string error;
    if (!DecodeJpeg(data, 1, picture, error))
        throw std::runtime_error("\"" + path + "\" cannot be decoded as a JPEG picture: " + error);
}

PixelView ViewOf(const TBitmap& picture)
{
    const std::ptrdiff_t stride = picture.Height() > 1 ? picture.ScanLine(1) - picture.ScanLine(0) : picture.Width();
    return {picture.ScanLine(0), picture.Width(), picture.Height(), stride};
}

namespace {

// A JPEG file's tables come before its picture data, after its EXIF data (at most 64 KB) and
// any colour profile.
constexpr qint64 JpegHeaderBytes = 1 << 20;

// The first bytes of the file, at most most of them; none where it cannot be read (what it
// says beside the picture is then not known, and the picture, already read, still measured).
std::vector<unsigned char> FileStart(const std::string& name, qint64 most)
{
    QFile file(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<unsigned char> data(static_cast<size_t>(std::min(file.size(), most)));
    const qint64 got = file.read(reinterpret_cast<char*>(data.data()), qint64(data.size()));
    data.resize(static_cast<size_t>(std::max<qint64>(got, 0)));
    return data;
}

} // namespace

PixelView ViewOfPhotograph(const TBitmap& picture, const std::string& path)
{
    PixelView view = ViewOf(picture);
    view.LevelsEncoded = SaysLevelsSrgb(path);
    if (IsJpegName(path.substr(path.find_last_of('/') + 1)))
        view.JpegScale = JpegQuantizationScale(FileStart(path, JpegHeaderBytes));
    return view;
}

namespace {

bool IsPhotographName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".bmp" || extension == ".jpg" || extension == ".jpeg";
}

} // namespace

std::vector<std::string> PhotographNames(const std::string& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw std::runtime_error("cannot read the folder \"" + folder + "\": " + error.message());
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (IsPhotographName(name) && entry.is_regular_file(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string NextPhotographName(const std::string& folder, const std::string& name)
{
    std::vector<std::string> names;
    try {
        names = PhotographNames(folder);
    } catch (const std::runtime_error&) {
        return "";
    }
    const auto next = std::upper_bound(names.begin(), names.end(), name);
    return next == names.end() ? "" : *next;
}
