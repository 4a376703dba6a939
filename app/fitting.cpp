#include "app/fitting.h"

#include <algorithm>
#include <cmath>

#include "app/adjust.h"
#include "app/picture.h"
#include "app/screen.h"
#include "app/proposals.h"
#include "app/state.h"
#include "core/photograph.h"
#include "core/picturefile.h"
#include "library/bitmap.h"
#include "library/busy.h"
#include "library/textfile.h"

namespace {

// Mercury's size relative to the Sun's: the transit's where the photograph's date and time tell
// it; else as the circles fitted before tell it: Mercury 1 of this photograph, and every fitted
// Mercury the record file holds (this run's and earlier ones').
KnownMercuryShare KnownMercuryShareNow()
{
    if (const KnownMercuryShare predicted = PredictedMercuryShareNow(); predicted.Share > 0) return predicted;
    std::vector<double> shares;
    if (State.SunImageCount == 2 && State.MarkedCount == 3 && State.MarkedFit[1] && State.MarkedFit[3])
        shares.push_back(double(State.MarkedFit[3]->Radius / State.MarkedFit[1]->Radius));
    if (!State.RecordFileName.empty() && FileExists(State.RecordFileName)) {
        const std::vector<double> recorded = FittedMercuryShares(ReadWholeFile(State.RecordFileName));
        shares.insert(shares.end(), recorded.begin(), recorded.end());
    }
    return MercuryShareOf(shares);
}

} // namespace

void FitCurrentCircle()
{
    const TBitmap* picture = FullSizePicture();   // decoded here the first time; may fail loudly
    if (!picture) return;
    ShowDrawingNow();
    BusyCursor busy;
    const PixelView view = ViewOfPhotograph(*picture, State.PictureFileName);
    const PreciseCircle start = CurrentPrecise();
    const bool mercury = State.MarkedCount >= State.SunImageCount;
    FitFailure failure = FitFailure::None;
    PreciseCircle circle;
    if (mercury) {
        const int sunSlot = SunSlotOfMercury();
        const SunFit* sunFit = State.MarkedSunFit[sunSlot] ? &*State.MarkedSunFit[sunSlot] : nullptr;
        const MercuryCircle fit =
            FitMercuryCircle(view, start, MarkedPrecise(sunSlot), sunFit, State.ReductionFactor, KnownMercuryShareNow());
        failure = fit.failure;
        circle = fit.circle;
    } else {
        const bool sun2 = State.SunImageCount == 2 && State.MarkedCount == 1;
        const PreciseCircle sun1 = sun2 ? MarkedPrecise(1) : PreciseCircle{};
        const SunCircle fit = FitSunCircle(view, start, State.ReductionFactor, sun2 ? &sun1 : nullptr);
        failure = fit.fit.Failure;
        circle = fit.circle;
        if (failure == FitFailure::None) State.CurrentSunFit = fit.fit;
    }
    if (failure != FitFailure::None) {
        ShowStatusMessage(FitFailureText(failure, State.Language));
        return;
    }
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
    case FitFailure::OffTheSun:
        return german ? " Anpassung nicht m\u00f6glich: das Gefundene liegt nicht auf der Sonnenscheibe"
                      : " No fit: what was found lies off the Sun's disc";
    case FitFailure::NotMercurysSize:
        return german ? " Anpassung nicht m\u00f6glich: das Gefundene hat nicht Merkurs Gr\u00f6\u00dfe"
                      : " No fit: what was found is not the size of Mercury";
    case FitFailure::TooUncertain:
        return german ? " Anpassung nicht m\u00f6glich: das Ergebnis ist zu unsicher"
                      : " No fit: the result is too uncertain";
    case FitFailure::Overexposed:
        return german ? " Anpassung nicht m\u00f6glich: das Sonnenlicht um den Kreis ist \u00fcberbelichtet"
                      : " No fit: the Sun's light around the circle is overexposed";
    }
    return "";
}
