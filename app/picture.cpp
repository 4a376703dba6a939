#include "app/picture.h"

#include <stdexcept>
#include <string>

#include "app/state.h"
#include "core/picturefile.h"
#include "library/bitmap.h"
#include "library/busy.h"
#include "library/drawing.h"

namespace {

// The offsets are whatever the user typed, so the picture's far edge is computed in 64 bits;
// a picture that misses the surface is not handed to DrawBitmap, whose edges are ints.
void DrawAtOffset(const TBitmap& picture)
{
    const int64_t x = State.PictureOffsetX;
    const int64_t y = State.PictureOffsetY;
    const bool missesSurface =
        x > MaxX() || y > MaxY() || x + picture.Width() <= 0 || y + picture.Height() <= 0;
    if (!missesSurface)
        DrawBitmap(State.PictureOffsetX, State.PictureOffsetY, picture);
}

bool ValidScale(int denominator)
{
    return denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8;
}

} // namespace

TJpegPicture::TJpegPicture() = default;

TJpegPicture::~TJpegPicture() = default;

void TJpegPicture::LoadFromFile(const std::string& name)
{
    std::vector<unsigned char> data = ReadPictureFile(name);
    int width = 0;
    int height = 0;
    std::string error;
    if (!ReadJpegSize(data, width, height, error))
        throw std::runtime_error("\"" + name + "\" is not a readable JPEG picture: " + error);
    data_ = std::move(data);
    width_ = width;
    height_ = height;
    decoded_ = false;
    decodeCount_ = 0;
}

bool TJpegPicture::Loaded() const
{
    return !data_.empty();
}

int TJpegPicture::Width() const
{
    return width_;
}

int TJpegPicture::Height() const
{
    return height_;
}

void TJpegPicture::SetScale(int denominator)
{
    if (!ValidScale(denominator))
        throw std::invalid_argument("JPEG scale must be 1/1, 1/2, 1/4 or 1/8, not 1/"
                                    + std::to_string(denominator));
    if (denominator == scale_)
        return;
    scale_ = denominator;
    decoded_ = false;
}

int TJpegPicture::Scale() const
{
    return scale_;
}

const TBitmap& TJpegPicture::Picture()
{
    if (decoded_)
        return *pixels_;
    if (!Loaded())
        throw std::runtime_error("no JPEG picture loaded");
    if (scale_ == 1 && fullSize_) {
        // Shown at full size now: the full-size picture decoded for a fit is the shown one.
        pixels_ = std::move(fullSize_);
        decoded_ = true;
        return *pixels_;
    }
    if (!pixels_)
        pixels_ = std::make_unique<TBitmap>();
    // Decoding a camera's picture takes a noticeable moment: what is drawn is shown first.
    ShowDrawingNow();
    BusyCursor busy;
    std::string error;
    if (!DecodeJpeg(data_, scale_, *pixels_, error))
        throw std::runtime_error("the JPEG picture cannot be decoded: " + error);
    decoded_ = true;
    ++decodeCount_;
    return *pixels_;
}

const TBitmap& TJpegPicture::FullSize()
{
    if (scale_ == 1)
        return Picture();
    if (fullSize_)
        return *fullSize_;
    if (!Loaded())
        throw std::runtime_error("no JPEG picture loaded");
    // The full-size picture comes on top of the shown one: together they keep to the limit.
    const int64_t shownBytes = decoded_ ? int64_t(pixels_->Width()) * pixels_->Height() * 4 : 0;
    if (int64_t(width_) * height_ * 4 > PictureMemoryLimit() - shownBytes)
        throw std::runtime_error("the JPEG picture cannot be decoded at full size: picture too large: "
                                 + std::to_string(width_) + " x " + std::to_string(height_) + " pixels");
    ShowDrawingNow();
    BusyCursor busy;
    auto pixels = std::make_unique<TBitmap>();
    std::string error;
    if (!DecodeJpeg(data_, 1, *pixels, error))
        throw std::runtime_error("the JPEG picture cannot be decoded: " + error);
    fullSize_ = std::move(pixels);
    return *fullSize_;
}

bool TJpegPicture::FullSizeDecoded() const
{
    return fullSize_ != nullptr || (scale_ == 1 && decoded_);
}

bool TJpegPicture::Decoded() const
{
    return decoded_;
}

int TJpegPicture::DecodeCount() const
{
    return decodeCount_;
}

void TJpegPicture::PassPixelMemoryTo(TJpegPicture& next)
{
    next.pixels_ = std::move(pixels_);
    next.decoded_ = false;
    decoded_ = false;
}

void LoadPicture(const std::string& name, int32_t& width, int32_t& height)
{
    BusyCursor busy;   // a large BMP file is decoded here
    if (State.PictureIsJpeg) {
        auto picture = std::make_unique<TJpegPicture>();
        if (State.JpegPicture)
            State.JpegPicture->PassPixelMemoryTo(*picture);
        State.JpegPicture.reset();
        picture->LoadFromFile(name);
        State.JpegPicture = std::move(picture);
        width = State.JpegPicture->Width();
        height = State.JpegPicture->Height();
    } else {
        if (!State.BitmapPicture)
            State.BitmapPicture = std::make_unique<TBitmap>();
        State.BitmapPicture->LoadFromFile(name);
        width = State.BitmapPicture->Width();
        height = State.BitmapPicture->Height();
    }
}

void SetJpegScale(int reductionFactor)
{
    if (State.JpegPicture)
        State.JpegPicture->SetScale(reductionFactor);
}

const TBitmap* FullSizePicture()
{
    if (State.PictureIsJpeg) {
        if (!State.JpegPicture || !State.JpegPicture->Loaded()) return nullptr;
        return &State.JpegPicture->FullSize();
    }
    if (!State.BitmapPicture || State.BitmapPicture->Empty()) return nullptr;
    return State.BitmapPicture.get();
}

const TBitmap* ShownPicture()
{
    if (State.PictureIsJpeg)
        return State.JpegPicture && State.JpegPicture->Decoded() ? &State.JpegPicture->Picture() : nullptr;
    return State.BitmapPicture && !State.BitmapPicture->Empty() ? State.BitmapPicture.get() : nullptr;
}

void DrawPicture()
{
    if (State.PictureIsJpeg) {
        if (State.JpegPicture && State.JpegPicture->Loaded())
            DrawAtOffset(State.JpegPicture->Picture());
    } else if (State.BitmapPicture && !State.BitmapPicture->Empty()) {
        DrawAtOffset(*State.BitmapPicture);
    }
}
