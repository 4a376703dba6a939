#pragma once
// The magnifier: insets on the measurement screen that show the full-size picture around the
// circle being adjusted, enlarged, with the circle drawn into them. A Mercury circle gets one
// inset around its centre, a Sun circle four, around its top, bottom, left and right edges.
//
// Plain computation: where the insets go on the screen (screen pixels) and what they show
// (full-size pixels, the centre of the top-left pixel at (0, 0)).
#include <cstdint>
#include <vector>

inline constexpr int MagnifierZoom = 8;      // screen pixels per full-size pixel
inline constexpr int InsetSide = 160;        // screen pixels: 20 full-size pixels across
inline constexpr int InsetGap = 8;           // screen pixels between an inset and what it shows

struct ScreenRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const ScreenRect&) const = default;
    bool Intersects(const ScreenRect& other) const;
    int OverlapArea(const ScreenRect& other) const;
};

// The circle being adjusted, on the screen and in the picture's full-size pixels.
struct MagnifiedCircle {
    double ScreenX = 0;      // centre on the screen
    double ScreenY = 0;
    double ScreenRadius = 0;
    double X = 0;            // centre and radius in full-size pixels
    double Y = 0;
    double Radius = 0;
    bool Mercury = false;    // one inset at the centre instead of four at the edges
};

// A circle on the screen (screen pixels): the disc of the Sun that Mercury is on.
struct ScreenDisc {
    double X = 0;
    double Y = 0;
    double Radius = 0;
};

inline constexpr int DarkCellSide = 9;   // screen pixels

struct Inset {
    ScreenRect Place;        // on the screen, frame included
    double CentreX = 0;      // the full-size point shown in the inset's middle
    double CentreY = 0;
};

// The insets for a circle. They stay inside the usable part of the screen (the screen above the
// status line), off the reserved areas (readout, marks list) and off each other where they can,
// and among those places take the ones nearest to what they show that hide least of the circle
// and of the dark spots (sunspots beside Mercury: cells of DarkSpots). A Sun circle's top and
// bottom insets go inside the disc wherever it leaves them room.
std::vector<Inset> MagnifierInsets(const MagnifiedCircle& circle, const ScreenRect& usable,
                                   const std::vector<ScreenRect>& reserved, const std::vector<ScreenRect>& darkSpots = {});

// The cells (DarkCellSide square, on the screen) within area where the shown picture is clearly
// darker than the disc at the same distance from its centre: sunspots and Mercury. The picture
// (pixels 0xffRRGGBB; width x height, stride in pixels) is shown with its top-left pixel at
// (offsetX, offsetY); the limb darkening is taken from the picture itself, ring by ring.
std::vector<ScreenRect> DarkSpots(const uint32_t* picture, int width, int height, long stride, int offsetX,
                                  int offsetY, const ScreenDisc& disc, const ScreenRect& area);

// How much of the circle's line (sampled along its circumference, in screen pixels) a rectangle
// hides: the number of samples inside it, out of 720.
int HiddenCircleSamples(const MagnifiedCircle& circle, const ScreenRect& rect);

// The inset's pixels, InsetSide x InsetSide, row after row into out (stride in pixels): the
// full-size picture (pixels 0xffRRGGBB; width x height, stride in pixels) around the inset's
// centre enlarged by MagnifierZoom, nearest pixel, black outside the picture; the circles (in
// full-size pixels: the one adjusted and, for Mercury, its Sun's limb) as lines one screen pixel
// wide; a frame of one pixel.
void RenderInset(const uint32_t* picture, int width, int height, long stride, const Inset& inset,
                 const std::vector<MagnifiedCircle>& circles, uint32_t circleColour, uint32_t frameColour,
                 uint32_t* out, long outStride);
