#pragma once
// Picture loading and display: the photograph is a BMP file (State.BitmapPicture) or a JPEG
// file (State.JpegPicture); State.PictureIsJpeg says which one is loaded and drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;

// A JPEG file held in memory with its compressed data. Its full size comes from the header
// alone; the picture is decoded only when it is first needed, at the chosen scale, and kept.
class TJpegPicture {
public:
    TJpegPicture();
    ~TJpegPicture();
    TJpegPicture(const TJpegPicture&) = delete;
    TJpegPicture& operator=(const TJpegPicture&) = delete;

    // Reads the whole file (name in UTF-8) and its header; nothing is decoded. Throws
    // std::runtime_error when the file cannot be read or its header is no valid JPEG header;
    // the object is then unchanged.
    void LoadFromFile(const std::string& name);
    bool Loaded() const;

    // Full size from the header (0 x 0 before a successful load).
    int Width() const;
    int Height() const;

    // Decoding scale 1/denominator, denominator 1, 2, 4 or 8; 1 for a new object. A different
    // scale discards the decoded picture; the same scale keeps it.
    void SetScale(int denominator);
    int Scale() const;

    // The picture at the current scale, ceil(Width / Scale) x ceil(Height / Scale) pixels,
    // decoded now if it is not decoded yet. Throws std::runtime_error when nothing is loaded,
    // when the decoded picture would be too large or when libjpeg reports an error in the data;
    // nothing is kept then.
    const TBitmap& Picture();
    bool Decoded() const;
    // How often the data has been decoded since the load.
    int DecodeCount() const;

    // The picture at full size, whatever the scale it is shown at: decoded when first asked
    // for and kept with the picture (at scale 1 it is the shown picture itself). Throws as
    // Picture() does, also when the shown and the full-size picture together would pass the
    // picture memory limit.
    const TBitmap& FullSize();
    bool FullSizeDecoded() const;

    // Hands the pixel memory of the decoded picture over to the next picture, which decodes
    // into it when its size is the same (as it is along a series of photographs): fresh memory
    // for a large picture costs the system a good part of the decoding time.
    void PassPixelMemoryTo(TJpegPicture& next);

private:
    std::vector<unsigned char> data_;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    std::unique_ptr<TBitmap> pixels_;   // the decoded picture while decoded_, else memory to reuse
    bool decoded_ = false;
    std::unique_ptr<TBitmap> fullSize_;   // the picture at full size once needed, when shown reduced
    int decodeCount_ = 0;
};

// Loads the picture file name (UTF-8, relative names from the current folder) as JPEG when
// State.PictureIsJpeg, else as BMP, and sets width and height to its full size. Throws
// std::runtime_error when the file cannot be read or is no picture of that kind; width and
// height are then unchanged.
void LoadPicture(const std::string& name, int32_t& width, int32_t& height);

// Sets the decoding scale of State.JpegPicture: reductionFactor 1, 2, 4 or 8.
void SetJpegScale(int reductionFactor);

// The full-size pixels of the loaded picture of the selected kind (a BMP is always shown at full
// size; a reduced JPEG is decoded at full size once, when first needed), or null when no picture
// is loaded. Throws std::runtime_error when the JPEG data cannot be decoded or is too large.
const TBitmap* FullSizePicture();

// The picture as it is shown (decoded at the shown scale), or null when none is loaded or decoded.
const TBitmap* ShownPicture();

// Draws the loaded picture of the selected kind with its top-left corner at
// (State.PictureOffsetX, State.PictureOffsetY); a JPEG picture is decoded by its first drawing.
// Draws nothing when no picture of that kind is loaded. Throws std::runtime_error when the
// JPEG data cannot be decoded.
void DrawPicture();
