#pragma once
// The picture targets: arbitrary bytes as a picture file, loaded, decoded at a scale and
// drawn at an offset. The whole input is the file, so every picture file is an input as it
// stands; its last byte also chooses the scale and the offset, the way a user's answers would.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/picture.h"
#include "app/state.h"
#include "fuzz/fuzzing.h"
#include "library/bitmap.h"
#include "library/drawing.h"

namespace fuzzing {

// Pictures of up to 4 megapixels: enough for every path of the code, and a picture that
// claims a huge size fails at once instead of decoding for seconds.
constexpr int64_t PictureMemory = int64_t(16) << 20;

inline void StartPictureTarget()
{
    StartSurface();
    SetPictureMemoryLimit(PictureMemory);
}

struct DrawChoice {
    int Scale = 1;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

// Offsets a user can type: on the surface, partly off it on either side, far off, and the
// ends of the 32-bit range. Ordered so that the last byte of a JPEG file, 0xd9 of its end
// marker, draws at (0, 0).
inline int32_t OffsetChoice(unsigned index)
{
    const std::array<int32_t, 8> offsets = {3, -5, -300, MaxX() - 2, 1 << 20, INT32_MAX, 0, INT32_MIN};
    return offsets[index % offsets.size()];
}

// Scale from bits 0-1 of the last byte, x offset from bits 2-4, y offset from bits 5-7.
inline DrawChoice ChoiceOf(const uint8_t* data, size_t size)
{
    const unsigned last = size > 0 ? data[size - 1] : 0;
    return {1 << (last & 3), OffsetChoice(last >> 2), OffsetChoice(last >> 5)};
}

// The bitmap drawn for the selected kind of picture.
inline const TBitmap& DrawnPicture()
{
    return State.PictureIsJpeg ? State.JpegPicture->Picture() : *State.BitmapPicture;
}

inline int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// The picture's pixel that lands on the surface pixel closest to its top-left corner is
// shown there unchanged.
inline void CheckCorner(const DrawChoice& choice)
{
    const TBitmap& picture = DrawnPicture();
    const int64_t x = std::clamp<int64_t>(choice.OffsetX, 0, MaxX());
    const int64_t y = std::clamp<int64_t>(choice.OffsetY, 0, MaxY());
    const int64_t px = x - choice.OffsetX;
    const int64_t py = y - choice.OffsetY;
    if (px < 0 || py < 0 || px >= picture.Width() || py >= picture.Height())
        return;   // the picture misses the surface
    Require(SurfacePixel(int(x), int(y)) == picture.ScanLine(int(py))[px],
            "the picture is copied pixel for pixel at its offset");
}

// Loads the bytes as a picture of the kind and draws it; load and decoding errors are
// expected answers to damaged files, anything else is a finding.
inline void LoadAndDraw(const uint8_t* data, size_t size, bool jpeg)
{
    ResetMeasurementState();
    State.PictureIsJpeg = jpeg;
    const std::string path = WriteScratchFile(jpeg ? "picture.jpg" : "picture.bmp", data, size);
    try {
        LoadPicture(path, State.PictureWidth, State.PictureHeight);
    } catch (const std::runtime_error&) {
        return;
    }
    Require(State.PictureWidth > 0 && State.PictureHeight > 0, "a loaded picture has pixels");

    const DrawChoice choice = ChoiceOf(data, size);
    SetJpegScale(choice.Scale);
    State.PictureOffsetX = choice.OffsetX;
    State.PictureOffsetY = choice.OffsetY;
    try {
        DrawPicture();
    } catch (const std::runtime_error&) {
        Require(jpeg, "only a JPEG picture can fail in drawing");
        return;
    }
    const TBitmap& picture = DrawnPicture();
    const int scale = jpeg ? choice.Scale : 1;
    Require(picture.Width() == CeilDiv(State.PictureWidth, scale)
                && picture.Height() == CeilDiv(State.PictureHeight, scale),
            "the drawn picture has the full size divided by the scale, rounded up");
    CheckCorner(choice);
}

} // namespace fuzzing
