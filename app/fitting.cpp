#include "app/fitting.h"

#include <algorithm>
#include <cmath>

#include "app/adjust.h"
#include "app/limbfit_detect.h"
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

// Sun 2 of a double exposure is first proposed where Sun 1 was found: the fit then starts from
// the bright disc nearest to the proposal other than Sun 1, so that it finds the other Sun.
// Returns the start unchanged when the proposal lies nearer another disc anyway, or when the
// picture holds no other disc.
PreciseCircle StartOfSun2(const PixelView& view, const PreciseCircle& start)
{
    const PreciseCircle sun1 = MarkedPrecise(1);
    const auto distance = [](double x, double y, Real cx, Real cy) { return std::hypot(x - double(cx), y - double(cy)); };
    const limbfit::DiscSurvey survey = limbfit::SurveyDiscs(view);
    if (!survey.ok) return start;
    const double sameSun = 0.25 * std::max(1.0, double(sun1.Radius));   // pixels
    const limbfit::DiscCandidate* nearest = nullptr;
    const limbfit::DiscCandidate* nearestOther = nullptr;
    for (const limbfit::DiscCandidate& disc : survey.discs) {
        const double d = distance(disc.x, disc.y, start.X, start.Y);
        if (!nearest || d < distance(nearest->x, nearest->y, start.X, start.Y)) nearest = &disc;
        const bool isSun1 = distance(disc.x, disc.y, sun1.X, sun1.Y) < sameSun;
        if (!isSun1 && (!nearestOther || d < distance(nearestOther->x, nearestOther->y, start.X, start.Y)))
            nearestOther = &disc;
    }
    const bool wouldFindSun1 = nearest && distance(nearest->x, nearest->y, sun1.X, sun1.Y) < sameSun;
    if (!wouldFindSun1 || !nearestOther) return start;
    PreciseCircle other = start;
    other.X = nearestOther->x;
    other.Y = nearestOther->y;
    other.Radius = nearestOther->radius;
    return other;
}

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
        const bool sun2 = State.SunImageCount == 2 && State.MarkedCount == 1;
        const PreciseCircle from = sun2 ? StartOfSun2(view, start) : start;
        const SunFit fit = FitSun(view, double(from.X), double(from.Y), double(from.Radius));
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
