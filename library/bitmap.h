#pragma once
// A picture in memory: Width x Height pixels, each a 32-bit value 0xffRRGGBB, row after row
// from the top. It is read from and written to BMP files and drawn onto the drawing surface
// (DrawBitmap in library/drawing).
#include <cstdint>
#include <memory>
#include <string>

// Memory a picture may take, in bytes: its pixels at 4 bytes each, and the decoder's working
// memory. Larger pictures are refused with "picture too large". 2 GiB; a host that must stay
// small (the fuzz targets) lowers it before loading pictures.
int64_t PictureMemoryLimit();
void SetPictureMemoryLimit(int64_t bytes);

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Gives the bitmap w x h pixels of undefined content. Throws std::runtime_error when the
    // memory cannot be had; the bitmap is then empty.
    void SetSize(int w, int h);
    int Width() const;
    int Height() const;
    bool Empty() const;

    // Row y, Width() pixels.
    uint32_t* ScanLine(int y);
    const uint32_t* ScanLine(int y) const;

    // Reads a BMP file (name in UTF-8), replacing the content. Throws std::runtime_error with
    // a readable text when the file cannot be read, is no BMP picture or is cut short; the
    // content is then unchanged.
    void LoadFromFile(const std::string& name);

    // Writes the pixels as an uncompressed 24-bit BMP file, replacing an existing file.
    // Throws std::runtime_error when the file cannot be written.
    void SaveToFile(const std::string& name) const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};
