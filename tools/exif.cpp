/*
 * Builds a small EXIF directory in memory with libexif, wraps its bytes as a JPEG APP1 segment and
 * splices that into a file on disk. AddExifToJpegFile reads the whole file, has ExifSegment make
 * the segment, and writes everything back to the same path. ExifSegment adds an entry for each
 * text that is not empty through SetAscii, and the colour space through SetSrgb. Failures are
 * reported as std::runtime_error.
 */
#include "tools/exif.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

namespace {

// An ASCII entry of the EXIF directory holding the text and its closing zero.
void SetAscii(ExifData* data, ExifTag tag, const std::string& text)
{
    // The new entry's one reference is held here. The directory takes its own when the entry is
    // added, so the unref at the end leaves the directory as the owner.
    ExifEntry* entry = exif_entry_new();
    entry->tag = tag;
    entry->format = EXIF_FORMAT_ASCII;
    // The closing zero counts: "2016:05:09 12:00:00" has 19 characters and gives 20 components.
    // The zeroed buffer supplies that last byte.
    entry->components = text.size() + 1;
    entry->size = (unsigned int)(text.size() + 1);
    entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
    std::memcpy(entry->data, text.data(), text.size());
    exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], entry);
    exif_entry_unref(entry);
}

// ColorSpace 1: the levels are sRGB.
void SetSrgb(ExifData* data)
{
    ExifEntry* entry = exif_entry_new();
    entry->tag = EXIF_TAG_COLOR_SPACE;
    entry->format = EXIF_FORMAT_SHORT;
    entry->components = 1;
    entry->size = 2;
    entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
    exif_set_short(entry->data, exif_data_get_byte_order(data), 1);
    exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], entry);
    exif_entry_unref(entry);
}

std::vector<unsigned char> ExifSegment(const ExifCaptureTime& time)
{
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), exif_data_unref);
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
    if (!time.dateTime.empty()) SetAscii(data.get(), EXIF_TAG_DATE_TIME_ORIGINAL, time.dateTime);
    if (time.srgb) SetSrgb(data.get());
    if (!time.subSeconds.empty()) SetAscii(data.get(), EXIF_TAG_SUB_SEC_TIME_ORIGINAL, time.subSeconds);
    if (!time.offset.empty()) SetAscii(data.get(), EXIF_TAG_OFFSET_TIME_ORIGINAL, time.offset);
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &bytes, &size);   // begins with "Exif\0\0"
    if (!bytes) throw std::runtime_error("the EXIF data cannot be made");
    std::vector<unsigned char> payload(bytes, bytes + size);
    std::free(bytes);
    // APP1 marker, then its length (two bytes, big-endian, counting themselves).
    std::vector<unsigned char> segment{0xff, 0xe1, (unsigned char)((size + 2) >> 8), (unsigned char)((size + 2) & 0xff)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

} // namespace

void AddExifToJpegFile(const std::string& path, const ExifCaptureTime& time)
{
    std::vector<unsigned char> file;
    {
        // The inner block closes the input stream before the same path is opened for writing.
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read \"" + path + "\"");
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (file.size() < 4 || file[0] != 0xff || file[1] != 0xd8) throw std::runtime_error("\"" + path + "\" is no JPEG file");
    // Made before the file is truncated, so a failure here leaves the picture as it was.
    const std::vector<unsigned char> segment = ExifSegment(time);
    file.insert(file.begin() + 2, segment.begin(), segment.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out) throw std::runtime_error("cannot write \"" + path + "\"");
}
