#include "app/fitting.h"

#include "app/adjust.h"
#include "app/picture.h"
#include "app/screen.h"
#include "app/state.h"
#include "library/bitmap.h"
#include "library/busy.h"

namespace {

FittedCircle ToFitted(const PreciseCircle& c)
{
    FittedCircle f;
    f.X = double(c.X);
    f.Y = double(c.Y);
    f.Radius = double(c.Radius);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.Covariance[i][j] = double(c.Covariance[i][j]);
    return f;
}

PreciseCircle ToPrecise(const FittedCircle& f)
{
    std::array<std::array<Real, 3>, 3> covariance{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) covariance[i][j] = f.Covariance[i][j];
    return CircleFromFit(f.X, f.Y, f.Radius, covariance, State.ReductionFactor);
}

// The slot of the Sun that the Mercury being adjusted lies on: Mercury 1 on Sun 1, Mercury 2 on
// Sun 2, a single image's Mercury on its Sun.
int SunSlotOfMercury() { return State.SunImageCount == 2 && State.MarkedCount == 3 ? 2 : 1; }

PixelView ViewOf(const TBitmap& picture)
{
    const std::ptrdiff_t stride = picture.Height() > 1 ? picture.ScanLine(1) - picture.ScanLine(0) : picture.Width();
    return {picture.ScanLine(0), picture.Width(), picture.Height(), stride};
}

} // namespace

void FitCurrentCircle()
{
    const TBitmap* picture = FullSizePicture();   // decoded here the first time; may fail loudly
    if (!picture) return;
    ShowDrawingNow();
    BusyCursor busy;
    const PixelView view = ViewOf(*picture);
    const PreciseCircle start = CurrentPrecise();
    const bool mercury = State.MarkedCount >= State.SunImageCount;
    FitFailure failure = FitFailure::None;
    FittedCircle fitted;
    if (mercury) {
        const int sunSlot = SunSlotOfMercury();
        const SunFit* sunFit = State.MarkedSunFit[sunSlot] ? &*State.MarkedSunFit[sunSlot] : nullptr;
        const MercuryFit fit = FitMercury(view, double(start.X), double(start.Y), double(start.Radius),
                                          ToFitted(MarkedPrecise(sunSlot)), sunFit);
        failure = fit.Failure;
        fitted = fit.Circle;
    } else {
        const SunFit fit = FitSun(view, double(start.X), double(start.Y), double(start.Radius));
        failure = fit.Failure;
        fitted = fit.Circle;
        if (failure == FitFailure::None) State.CurrentSunFit = fit;
    }
    if (failure != FitFailure::None) {
        ShowStatusMessage(FitFailureText(failure, State.Language));
        return;
    }
    const PreciseCircle circle = ToPrecise(fitted);
    MoveCurrentCircle(circle.Displayed);
    State.CurrentFit = circle;
    RedrawAfterCircleChange();
}

std::string FitFailureText(FitFailure failure, int language)
{
    const bool german = language == 1;
    switch (failure) {
    case FitFailure::None: return "";
    case FitFailure::PictureTooSmall:
        return german ? " Anpassung nicht m\u00f6glich: das Bild ist zu klein" : " No fit: the picture is too small";
    case FitFailure::InvalidStart:
        return german ? " Anpassung nicht m\u00f6glich: der Kreis hat keine g\u00fcltige Lage"
                      : " No fit: the circle has no valid position";
    case FitFailure::CircleOutsidePicture:
        return german ? " Anpassung nicht m\u00f6glich: der Kreis liegt au\u00dferhalb des Bildes"
                      : " No fit: the circle lies outside the picture";
    case FitFailure::NoDisc:
        return german ? " Anpassung nicht m\u00f6glich: keine Sonne im Bild" : " No fit: no Sun in the picture";
    case FitFailure::LimbNotFound:
        return german ? " Anpassung nicht m\u00f6glich: der Sonnenrand ist nicht messbar"
                      : " No fit: the Sun's limb cannot be measured";
    case FitFailure::NothingMercuryLike:
        return german ? " Anpassung nicht m\u00f6glich: nichts Merkurartiges nahe dem Kreis"
                      : " No fit: nothing like Mercury near the circle";
    }
    return "";
}
