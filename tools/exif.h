#pragma once
// A camera's capture time written into a generated JPEG photograph, as EXIF data (libexif):
// DateTimeOriginal, and SubSecTimeOriginal and OffsetTimeOriginal where given; and the colour
// space sRGB where the levels are gamma-encoded, as a camera says.
#include <string>

struct ExifCaptureTime {
    std::string dateTime;     // "YYYY:MM:DD HH:MM:SS", the camera's clock; empty: none written
    std::string subSeconds;   // digits of the fraction of a second; empty: none written
    std::string offset;       // "+HH:MM" or "-HH:MM" from UTC; empty: none written
    bool srgb = false;        // ColorSpace 1 (sRGB) written
};

// Writes the EXIF segment (APP1) right after the JPEG file's start marker, replacing none of
// its data. Throws std::runtime_error when the file cannot be read, is no JPEG file, or
// cannot be written.
void AddExifToJpegFile(const std::string& path, const ExifCaptureTime& time);
