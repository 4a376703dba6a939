#include "app/state.h"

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

std::string ShortText(const std::string& text)
{
    return LeftChars(text, 255);
}
