#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/picturefile.h"
#include "folder/exposures.h"
#include "folder/finding.h"
#include "library/bitmap.h"
#include "tools/samples.h"

Q_DECLARE_METATYPE(SampleSpec)

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
constexpr double Tolerance = 0.1;   // pixels: the fits' goal for Mercury's centre

// A realistic double exposure of 1800 x 1000 pixels with Suns of radius 320 pixels (Mercury 2
// pixels in radius, at its true size) and two sunspots, as read from a JPEG file.
SampleSpec Photograph()
{
    SampleSpec spec = RealisticSampleSpec();
    spec.width = 1800;
    spec.height = 1000;
    spec.sunRadius = 320;
    return spec;
}

// A realistic single image of the given size, Sun, Mercury, blur, noise, JPEG quality and light.
struct SingleImageSetting {
    int width, height;
    double sunRadius, rho, thetaDegrees;
    uint64_t seed;
    double seeingPixels, noise;
    int quality;
    double discLevel;
};

SampleSpec SingleImage(const SingleImageSetting& setting)
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = setting.width;
    spec.height = setting.height;
    spec.sunRadius = setting.sunRadius;
    spec.rho = setting.rho;
    spec.thetaDegrees = setting.thetaDegrees;
    spec.seed = setting.seed;
    spec.seeingPixels = setting.seeingPixels;
    spec.noise = setting.noise;
    spec.quality = setting.quality;
    spec.discLevel = setting.discLevel;
    return spec;
}

double Distance(const PreciseCircle& c, SamplePoint p) { return std::hypot(double(c.X) - p.x, double(c.Y) - p.y); }

// The Sun found nearest to each true Sun, and its Mercury.
int NearestSun(const PhotographFinding& finding, SamplePoint centre)
{
    int nearest = 0;
    for (int i = 1; i < int(finding.suns.size()); ++i)
        if (Distance(finding.suns[size_t(i)].circle, centre) < Distance(finding.suns[size_t(nearest)].circle, centre))
            nearest = i;
    return nearest;
}

} // namespace

class TestFinding : public QObject {
    Q_OBJECT

private slots:
    void findsSunsAndMercuryWithoutStart_data();
    void findsSunsAndMercuryWithoutStart();
    void saysWhyWhenThereIsNoMercury();
    void firstExposureFromThePrediction();
};

// Photographs of every kind, each looked at without any start: the Suns and Mercury on each
// where the truth puts them.
void TestFinding::findsSunsAndMercuryWithoutStart_data()
{
    QTest::addColumn<SampleSpec>("spec");
    // Whether Mercury's size is known, as from the photograph's date.
    QTest::addColumn<bool>("sizeKnown");
    SampleSpec spec = Photograph();
    QTest::newRow("double exposure") << spec << false;

    spec = Photograph();
    spec.exposure = SampleExposure::Single;
    spec.psiDegrees = 35;
    spec.rho = 0.3;
    spec.thetaDegrees = 250;
    QTest::newRow("single image") << spec << false;

    spec = Photograph();
    spec.rho = 1 - 0.0063;   // internal contact
    spec.thetaDegrees = 200;
    QTest::newRow("Mercury at internal contact") << spec << false;

    spec = Photograph();
    spec.psiDegrees = 250;
    spec.sunX = 700;
    spec.sunY = 200;
    spec.rho = 0.6;
    spec.thetaDegrees = 300;
    QTest::newRow("Suns partly outside the picture") << spec << false;

    // A small spot 0.06 solar radii from Mercury, its umbra little larger than Mercury.
    spec = Photograph();
    SampleSpot spot;
    spot.rho = 0.78;
    spot.directionDegrees = 175;
    spot.umbraRadius = 0.008;
    spot.penumbraRadius = 0.016;
    spot.shape = 2;
    spec.spots.push_back(spot);
    QTest::newRow("a dark spot near Mercury") << spec << false;

    spec = Photograph();
    spec.width = 4000;
    spec.height = 2400;
    spec.sunRadius = 900;
    spec.seed = 5;
    QTest::newRow("larger picture") << spec << false;

    // Single images, Mercury's size known, where a sunspot passes for Mercury too: a large one,
    // darker than Mercury and looked at first (grey, its radius within Mercury's range; or,
    // with its penumbra left out and the noise high, black); a small grey one near the limb,
    // its radius fitted, where Mercury in clipped light has its radius held; and one beside its
    // penumbra that passes as darker than a Mercury whose fit leaves it grey (a dim, blurred
    // disc at JPEG quality 60). Mercury passes better.
    QTest::newRow("a grey spot that passes, in clipped light")
        << SingleImage({1275, 1328, 562.4, 0.48692, 128.0431, 331, 2.21, 1.98, 98, 1.22}) << true;
    QTest::newRow("a spot that passes beside its penumbra, noisy")
        << SingleImage({917, 872, 389.4, 0.70861, 105.403, 192, 1.56, 3.21, 98, 0.6}) << true;
    spec = SingleImage({694, 638, 219, 0.6114, 5.3908, 2247, 1.02, 2.49, 76, 1.32});
    spec.limbLaw = SampleLimbLaw::Power;
    spec.limbDarkening = 0.7;
    QTest::newRow("a grey spot that passes, Mercury in clipped light") << spec << true;
    QTest::newRow("a spot beside its penumbra darker than a grey Mercury")
        << SingleImage({883, 889, 363.6, 0.25717, 8.986, 2268, 2.12, 2.28, 60, 0.4}) << true;
}

void TestFinding::findsSunsAndMercuryWithoutStart()
{
    QFETCH(SampleSpec, spec);
    QFETCH(bool, sizeKnown);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const KnownMercuryShare known{truth.mercuryRadius / truth.sunRadius, 0.03 * truth.mercuryRadius / truth.sunRadius};
    const PhotographFinding finding = FindInPhotograph(ViewOf(picture), 0, sizeKnown ? known : KnownMercuryShare{});
    QVERIFY2(finding.failure.empty(), finding.failure.c_str());
    QCOMPARE(finding.suns.size(), truth.sunCentres.size());
    QCOMPARE(finding.mercury.size(), truth.sunCentres.size());
    for (size_t k = 0; k < truth.sunCentres.size(); ++k) {
        const int sun = NearestSun(finding, truth.sunCentres[k]);
        QVERIFY2(Distance(finding.suns[size_t(sun)].circle, truth.sunCentres[k]) < 0.1,
                 qPrintable(QString("Sun %1").arg(k + 1)));
        // Within the fits' goal, or 3 sigma where the picture allows no better.
        const PreciseCircle& mercury = finding.mercury[size_t(sun)].circle;
        const double miss = Distance(mercury, truth.mercuryCentres[k]);
        const double allowed = std::max(Tolerance, 3 * std::hypot(double(mercury.SigmaX()), double(mercury.SigmaY())));
        QVERIFY2(miss < allowed, qPrintable(QString("Mercury %1 off by %2 pixels").arg(k + 1).arg(miss)));
    }
}

// Photographs of the Sun without Mercury: nothing is taken for Mercury, and the reason says so.
void TestFinding::saysWhyWhenThereIsNoMercury()
{
    SampleSpec spec = Photograph();
    spec.rho = 1.5;   // Mercury off the Sun, on the sky
    TBitmap picture;
    RenderSampleThroughJpeg(spec, picture);
    const PhotographFinding finding = FindInPhotograph(ViewOf(picture));
    QCOMPARE(finding.suns.size(), size_t(2));
    QVERIFY(finding.mercury.empty());
    QCOMPARE(QString::fromStdString(finding.failure), QString("nothing like Mercury on both Suns"));

    // A disc 1.5 times as bright as the levels hold: clipped over most of it, though not at its
    // limb, where Mercury's shadow may be lost; the reason says so.
    SampleSpec bright = SingleImage({900, 900, 400, 1.5, 30, 21, 1.3, 1.5, 90, 1.5});
    RenderSampleThroughJpeg(bright, picture);
    const PhotographFinding clipped = FindInPhotograph(ViewOf(picture));
    QCOMPARE(clipped.suns.size(), size_t(1));
    QVERIFY(!clipped.suns[0].fit.Overexposed);
    QCOMPARE(QString::fromStdString(clipped.failure),
             QString("nothing like Mercury on the Sun (the Sun's light is clipped: overexposed)"));

    // A Sun cut by the picture's left edge, Mercury beyond it.
    SampleSpec cut = SingleImage({700, 900, 400, 0.9, 180, 31, 1.3, 1.5, 90, 0.9});
    cut.sunX = 0.5 * cut.sunRadius;
    cut.spots.clear();
    RenderSampleThroughJpeg(cut, picture);
    QCOMPARE(QString::fromStdString(FindInPhotograph(ViewOf(picture)).failure),
             QString("nothing like Mercury on the Sun (a Sun is cut by the picture's edge: Mercury may stand beyond it)"));

    // A disc whose light falls to nothing at its limb (as mu^0.68), clipped inside: its edge may
    // be read linear or gamma-encoded, as a step or a ramp, and the circle is too uncertain.
    SampleSpec ramp = SingleImage({1000, 1000, 437, 1.5, 30, 609, 2.05, 0.9, 96, 1.35});
    ramp.limbLaw = SampleLimbLaw::Power;
    ramp.limbDarkening = 0.68;
    RenderSampleThroughJpeg(ramp, picture);
    QCOMPARE(QString::fromStdString(FindInPhotograph(ViewOf(picture)).failure),
             QString("no Sun measured: its limb leaves the circle uncertain by more than 2 pixels"));

    picture.SetSize(400, 300);
    for (int y = 0; y < 300; ++y) std::fill(picture.ScanLine(y), picture.ScanLine(y) + 400, 0xff101010u);
    QCOMPARE(QString::fromStdString(FindInPhotograph(ViewOf(picture)).failure), QString("no Sun found"));
}

// The two Suns of a double exposure found in either order: the predicted x' of Mercury puts
// them in the order of the exposures; with Mercury near the central meridian (x' near 0) it
// cannot, and the drift of the other photographs does.
void TestFinding::firstExposureFromThePrediction()
{
    SampleSpec spec = Photograph();
    spec.psiDegrees = 200;   // the Sun drifts to the lower left on this picture
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const PhotographFinding finding = FindInPhotograph(ViewOf(picture));
    QVERIFY2(finding.failure.empty(), finding.failure.c_str());
    const int truthFirst = NearestSun(finding, truth.sunCentres[0]);
    PhotographSetting setting;
    setting.declinationRadians = 17.5 * RadiansPerDegree;
    setting.timeDifferenceSeconds = spec.timeDifferenceSeconds;
    QCOMPARE(FirstByPrediction(finding, setting, truth.xPrime + 0.004), std::optional<int>(truthFirst));
    // A prediction on the central meridian tells nothing of the order.
    QCOMPARE(FirstByPrediction(finding, setting, 0.0), std::optional<int>());
    QCOMPARE(FirstByDrift(finding, 195 * RadiansPerDegree), truthFirst);
    QCOMPARE(FirstByDrift(finding, 15 * RadiansPerDegree), 1 - truthFirst);
    const PhotographEvaluation e = EvaluatePhotograph(setting, CirclesInOrder(finding, truthFirst));
    QVERIFY(std::fabs(double(e.twin->Mercury[0].XPrime) - truth.xPrime) < 0.001);
}

QTEST_GUILESS_MAIN(TestFinding)
#include "test_finding.moc"
