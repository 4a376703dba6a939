#include "app/state.h"

#include <algorithm>
#include <new>

#include "app/picture.h"
#include "library/ansi.h"
#include "library/bitmap.h"
#include "library/opendialog.h"
#include "library/textfile.h"

MeasurementState State;

MeasurementState::MeasurementState()
{
    MarkedCircle[1] = {250, 500, 0};
}

MeasurementState::~MeasurementState() = default;

void ResetMeasurementState()
{
    State.~MeasurementState();
    new (&State) MeasurementState();
}

namespace {

int OnScreen(int64_t coordinate)
{
    constexpr int64_t Limit = int64_t(1) << 30;   // far off the screen, far from overflowing
    return int(std::clamp(coordinate, -Limit, Limit));
}

} // namespace

int ScreenX(int64_t pictureX) { return OnScreen(pictureX + State.PictureOffsetX); }
int ScreenY(int64_t pictureY) { return OnScreen(pictureY + State.PictureOffsetY); }

std::string ShortText(const std::string& text)
{
    return LeftChars(text, 255);
}

int SunSlotOfMercury() { return State.SunImageCount == 2 && State.MarkedCount == 3 ? 2 : 1; }

PreciseCircle MarkedPrecise(int slot)
{
    if (State.MarkedFit[slot]) return *State.MarkedFit[slot];
    return FullSizeCircle(State.MarkedCircle[slot], State.ReductionFactor);
}
