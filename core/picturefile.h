#pragma once
// Photograph files read into pictures in memory: JPEG through libjpeg-turbo (the libjpeg API),
// BMP through the library's bitmap. Shared by the interactive program and the folder
// measurement; nothing here draws.
#include <memory>
#include <string>
#include <vector>

#include "fit/limbfit.h"

class TBitmap;

// True when the bare name is that of a JPEG file: it holds ".jpg" or ".jpeg" in any case.
bool IsJpegName(const std::string& bareName);

// The BMP and JPEG files of a folder (extension .bmp, .jpg or .jpeg in any case; regular files
// only), by name. Throws std::runtime_error when the folder cannot be read.
std::vector<std::string> PhotographNames(const std::string& folder);

// The photograph of the folder that comes after the named one by name; empty when none does.
std::string NextPhotographName(const std::string& folder, const std::string& name);

// The whole file (name in UTF-8). Throws std::runtime_error with the system's text when it
// cannot be read.
std::vector<unsigned char> ReadPictureFile(const std::string& name);

// The size from the header of JPEG data. false with libjpeg's text in error when the header
// cannot be read.
bool ReadJpegSize(const std::vector<unsigned char>& data, int& width, int& height, std::string& error);

// The luminance quantization table of ITU-T T.81 Annex K.1, row by row (natural order): libjpeg's
// standard table, which its quality scales.
extern const int JpegStandardLuminanceTable[64];

// How coarsely JPEG data quantized the light: the mean over its luminance quantization table
// (table 0) of each entry against the standard table's (ITU-T T.81, Annex K.1), so 1 for
// libjpeg's quality 50, 2 - q / 50 above it (0.2 at quality 90) and 50 / q below. 0 when the
// header cannot be read.
double JpegQuantizationScale(const std::vector<unsigned char>& data);

// Decodes JPEG data at scale 1/denominator (1, 2, 4 or 8) into bitmap, in colour, with block
// smoothing. false with the reason in error when the picture is too large for the picture
// memory limit or libjpeg reports an error; warnings (data that ends early) are ignored.
bool DecodeJpeg(const std::vector<unsigned char>& data, int denominator, TBitmap& bitmap, std::string& error);

// The full-size pixels of a photograph file: JPEG when IsJpegName says so, else BMP. Throws
// std::runtime_error with a readable text when the file cannot be read or decoded.
std::unique_ptr<TBitmap> ReadFullSizePicture(const std::string& path);

// The same into the given bitmap, whose memory is used again where the size is the same (a
// photograph's worth of fresh memory costs about as much as decoding into it).
void ReadFullSizePicture(const std::string& path, TBitmap& picture);

// A read-only view of a picture's pixels for the fits.
PixelView ViewOf(const TBitmap& picture);

// The same of a photograph's picture read from the file at path, with what the file says of its
// levels (SaysLevelsSrgb, core/capturetime.h) and, of a JPEG file, its quantization
// (JpegQuantizationScale).
PixelView ViewOfPhotograph(const TBitmap& picture, const std::string& path);
