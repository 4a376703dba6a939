#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/picturefile.h"
#include "fit/limbfit.h"
#include "fit/limbfit_math.h"
#include "fit/mercurysearch.h"
#include "library/bitmap.h"
#include "tools/samples.h"

Q_DECLARE_METATYPE(SampleSpec)
Q_DECLARE_METATYPE(FitFailure)

namespace QTest {
template <>
char* toString(const FitFailure& failure)
{
    return qstrdup(FailureName(failure));
}
} // namespace QTest

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;

// Goals of the fits: Sun centre and radius, Mercury's centre, pixels.
constexpr double CentreTolerance = 0.05;
constexpr double RadiusTolerance = 0.1;
constexpr double MercuryTolerance = 0.1;

// A realistic photograph of one Sun of radius 110 pixels in 300 x 300 pixels, as read from a
// JPEG file of quality 90.
SampleSpec SmallSun()
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = 300;
    spec.height = 300;
    spec.sunRadius = 110;
    return spec;
}

// One Sun of radius 330 pixels in 720 x 720 pixels: Mercury 1.9 pixels in radius, at rho' 0.5
// towards the upper right.
SampleSpec MercurySun()
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = 720;
    spec.height = 720;
    spec.sunRadius = 330;
    spec.rho = 0.5;
    spec.thetaDegrees = 30;
    spec.seed = 11;
    return spec;
}

// A realistic single image of a Sun without sunspots, the picture 80 pixels wider and higher.
struct SpotlessSetting {
    double sunRadius, seeingPixels, discLevel, noise;
    int quality;
    double rho, thetaDegrees;
    uint64_t seed;
};

SampleSpec SpotlessSun(const SpotlessSetting& setting)
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.sunRadius = setting.sunRadius;
    spec.width = spec.height = int(2 * setting.sunRadius + 80);
    spec.seeingPixels = setting.seeingPixels;
    spec.discLevel = setting.discLevel;
    spec.noise = setting.noise;
    spec.quality = setting.quality;
    spec.rho = setting.rho;
    spec.thetaDegrees = setting.thetaDegrees;
    spec.spots.clear();
    spec.seed = setting.seed;
    return spec;
}

// The point distance away from p in the direction degrees (counter-clockwise from +x, y up).
SamplePoint Away(SamplePoint p, double distance, double degrees)
{
    return {p.x + distance * std::cos(degrees * RadiansPerDegree), p.y - distance * std::sin(degrees * RadiansPerDegree)};
}

// Where a spot must be put (rho', direction from the Sun's centre) to be seen at the point p.
SampleSpot SpotAt(const SampleTruth& truth, SamplePoint p, double umbra, double penumbra)
{
    const SamplePoint sun = truth.sunCentres[0];
    SampleSpot spot;
    spot.rho = std::hypot(p.x - sun.x, p.y - sun.y) / truth.sunRadius;
    spot.directionDegrees = std::atan2(sun.y - p.y, p.x - sun.x) / RadiansPerDegree;
    spot.umbraRadius = umbra;
    spot.penumbraRadius = penumbra;
    spot.shape = 3;
    return spot;
}

// The circle keys place nearest to a true one on the picture reduced by factor, moved by whole
// displayed pixels and its radius scaled, in full-size pixels.
struct Start {
    double x, y, r;
};

Start KeyStart(SamplePoint centre, double radius, int factor, int dx, int dy, double radiusShare)
{
    const double half = (factor - 1) / 2.0;
    const double x = (std::round((centre.x - half) / factor) + dx) * factor + half;
    const double y = (std::round((centre.y - half) / factor) + dy) * factor + half;
    return {x, y, std::round(radius * radiusShare / factor) * factor};
}

// The sample rendered through JPEG into picture, and its first Sun fitted from a circle placed by
// keys at f = 2, moved by (dx, dy) displayed pixels and 5 % too large.
SunFit FitFirstSun(const SampleSpec& spec, int dx, int dy, TBitmap& picture, SampleTruth& truth)
{
    truth = RenderSampleThroughJpeg(spec, picture);
    const Start start = KeyStart(truth.sunCentres[0], truth.sunRadius, 2, dx, dy, 1.05);
    return FitSun(ViewOf(picture), start.x, start.y, start.r);
}

QString Off(const char* what, double error, double tolerance)
{
    return QString("%1 off by %2, more than %3").arg(what).arg(error, 0, 'f', 4).arg(tolerance);
}

#define QVERIFY_WITHIN(error, tolerance, what)                                                  \
    QVERIFY2(std::fabs(error) <= (tolerance), qPrintable(Off(what, (error), (tolerance))))

// What is wrong when an error of the Sun's first circle lies beyond 3 sigma; empty when none is.
QString SunBeyondThreeSigma(const SunFit& sun, const SampleTruth& truth)
{
    const double errors[3] = {sun.Circle.X - truth.sunCentres[0].x, sun.Circle.Y - truth.sunCentres[0].y,
                              sun.Circle.Radius - truth.sunRadius};
    for (int i = 0; i < 3; ++i) {
        const double sigma = std::sqrt(sun.Circle.Covariance[i][i]);
        if (!(std::fabs(errors[i]) <= 3 * sigma))
            return QString("Sun %1: error %2 at 1-sigma %3").arg(i).arg(errors[i]).arg(sigma);
    }
    return {};
}

// Mercury fitted from a start a pixel off, on the Sun's fit: what is wrong when it fails, or an
// error lies beyond 3 sigma, or a 1-sigma beyond half a pixel; empty when none is.
QString MercuryBeyondThreeSigma(const PixelView& view, const SampleTruth& truth, const SunFit& sun,
                                const KnownMercuryShare& known = {})
{
    const SamplePoint centre = truth.mercuryCentres[0];
    const MercuryFit mercury = FitMercury(view, centre.x + 1, centre.y - 1, 6, sun.Circle, &sun, known);
    if (mercury.Failure != FitFailure::None)
        return QString("Mercury not fitted: ") + FailureName(mercury.Failure);
    const double errors[3] = {mercury.Circle.X - centre.x, mercury.Circle.Y - centre.y,
                              mercury.Circle.Radius - truth.mercuryRadius};
    for (int i = 0; i < 3; ++i) {
        const double sigma = std::sqrt(mercury.Circle.Covariance[i][i]);
        if (!(std::fabs(errors[i]) <= 3 * sigma && (i == 2 || sigma <= MercuryGreatestSigma)))
            return QString("Mercury %1: error %2 at 1-sigma %3").arg(i).arg(errors[i]).arg(sigma);
    }
    return {};
}

// Mercury fitted, from a start a pixel off, on photograph n of a series with one Sun of the
// radius (pixels), the blur and the JPEG quality given and no spots, Mercury rhoStep further out
// on each, turning; the Sun's own fit the one it stands on.
struct MercuryTrial {
    SampleTruth truth;
    FitFailure sunFailure = FitFailure::None;
    MercuryFit mercury;
};

MercuryTrial FitMercuryOn(int n, double sunRadius, double seeing, int quality, double rhoStep)
{
    SampleSpec spec = MercurySun();
    spec.seed = uint64_t(100 + n);
    spec.sunRadius = sunRadius;
    spec.width = spec.height = int(2.2 * sunRadius);
    spec.seeingPixels = seeing;
    spec.quality = quality;
    spec.thetaDegrees = 23.0 * n;
    spec.rho = 0.15 + rhoStep * n;
    spec.spots.clear();
    TBitmap picture;
    MercuryTrial trial;
    trial.truth = RenderSampleThroughJpeg(spec, picture);
    const PixelView view = ViewOf(picture);
    const SamplePoint sun = trial.truth.sunCentres[0];
    const SunFit sunFit = FitSun(view, sun.x + 3, sun.y - 2, trial.truth.sunRadius * 1.02);
    trial.sunFailure = sunFit.Failure;
    if (sunFit.Failure == FitFailure::None) {
        const SamplePoint centre = trial.truth.mercuryCentres[0];
        trial.mercury = FitMercury(view, centre.x + 1, centre.y - 1, sunRadius * 0.0058, sunFit.Circle, &sunFit);
    }
    return trial;
}

// A single Sun of the radius (pixels) made as a camera takes it, through a JPEG file of the
// quality given, fitted on a view that knows the file's quantization, from a start (dx, dy)
// pixels and the radius times scale off.
struct SunTrial {
    SampleTruth truth;
    SunFit sun;
};

// The sample rendered through JPEG into picture, viewed as the program views the file read
// (with its quantization).
PixelView ViewThroughJpeg(const SampleSpec& spec, TBitmap& picture, SampleTruth& truth)
{
    std::vector<unsigned char> file;
    truth = RenderSampleThroughJpeg(spec, picture, file);
    PixelView view = ViewOf(picture);
    view.JpegScale = JpegQuantizationScale(file);
    return view;
}

SunTrial FitCameraSun(uint64_t seed, double sunRadius, double seeing, int quality, double dx, double dy, double scale)
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.seed = seed;
    spec.sunRadius = sunRadius;
    spec.width = spec.height = int(2.2 * sunRadius);
    spec.seeingPixels = seeing;
    spec.quality = quality;
    TBitmap picture;
    SunTrial trial;
    const PixelView view = ViewThroughJpeg(spec, picture, trial.truth);
    const SamplePoint centre = trial.truth.sunCentres[0];
    trial.sun = FitSun(view, centre.x + dx, centre.y + dy, trial.truth.sunRadius * scale);
    return trial;
}

} // namespace

class TestLimbFit : public QObject {
    Q_OBJECT

private slots:
    void sunLimbIsFound_data();
    void sunLimbIsFound();
    void blurIsMeasured_data();
    void blurIsMeasured();
    void sunsOwnLimbGivesItsRadius_data();
    void sunsOwnLimbGivesItsRadius();
    void badInputFailsClearly_data();
    void badInputFailsClearly();
    void mercuryIsFound_data();
    void mercuryIsFound();
    void mercuryUnderTheBlurIsFound_data();
    void mercuryUnderTheBlurIsFound();
    void processedMercuryAtContactIsFound_data();
    void processedMercuryAtContactIsFound();
    void nothingMercuryLikeChangesNothing_data();
    void nothingMercuryLikeChangesNothing();
    void limbUnevennessIsNoNotch();
    void madeOtherwiseIsFitted_data();
    void madeOtherwiseIsFitted();
    void mercuryBadInputFailsClearly_data();
    void mercuryBadInputFailsClearly();
    void uncertaintiesMatchTheErrors();
    void mercurySigmaIsItsScatter_data();
    void mercurySigmaIsItsScatter();
    void sharpCompressedMercuryIsFound_data();
    void sharpCompressedMercuryIsFound();
    void sunRadiusSigmaIsItsScatter_data();
    void sunRadiusSigmaIsItsScatter();
    void jpegMoveOfTheLimbIsCounted_data();
    void jpegMoveOfTheLimbIsCounted();
    void blurredRampsAreTheirIntegrals_data();
    void blurredRampsAreTheirIntegrals();
    void levelsDecodeAsEncoded_data();
    void levelsDecodeAsEncoded();
    void encodedLevelsAreCounted_data();
    void encodedLevelsAreCounted();
    void levelsAreReadAsTheFileSays_data();
    void levelsAreReadAsTheFileSays();
    void limbsWithoutStepAreCounted_data();
    void limbsWithoutStepAreCounted();
    void overexposedPhotographsAreMeasured_data();
    void overexposedPhotographsAreMeasured();
    void clippedLimbIsReadWithTheSunsDarkening_data();
    void clippedLimbIsReadWithTheSunsDarkening();
    void hardClippedRadiusIsHonest_data();
    void hardClippedRadiusIsHonest();
    void washedOutMercuryIsRefused();
    void mercuryWhereverItFallsInItsPixels_data();
    void mercuryWhereverItFallsInItsPixels();
    void darkSpotsStandApart_data();
    void darkSpotsStandApart();
    void faintMercuryOutranksTheLimb_data();
    void faintMercuryOutranksTheLimb();
};

void TestLimbFit::sunLimbIsFound_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<int>("sun");          // which Sun image is fitted
    QTest::addColumn<int>("factor");       // reduction of the picture the start is placed on
    QTest::addColumn<int>("dx");           // start moved by displayed pixels
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("radiusShare");

    QTest::newRow("single exposure, start at the truth") << SmallSun() << 0 << 1 << 0 << 0 << 1.0;
    QTest::newRow("start from a rounded displayed circle at f = 2") << SmallSun() << 0 << 2 << 15 << -12 << 1.1;
    QTest::newRow("start from a rounded displayed circle at f = 4") << SmallSun() << 0 << 4 << -9 << 14 << 0.9;

    SampleSpec cut = SmallSun();
    cut.sunX = 110 * std::cos(0.2 * std::numbers::pi) - 0.5;   // a fifth of the limb beyond the left side
    QTest::newRow("cut limb") << cut << 0 << 2 << 5 << 5 << 1.05;

    SampleSpec pair = SmallSun();
    pair.exposure = SampleExposure::Double;
    pair.width = 520;
    pair.timeDifferenceSeconds = 112;   // the Suns 1.7 radii apart: they overlap
    QTest::newRow("neighbouring Sun, first") << pair << 0 << 2 << 3 << -4 << 1.0;
    QTest::newRow("neighbouring Sun, second") << pair << 1 << 2 << -6 << 2 << 0.95;

    SampleSpec spot = SmallSun();
    spot.spots.push_back(SampleSpot{0.99, 40, 0.04, 0.1, 0.2, 0.7, 4});   // its penumbra reaches the limb
    QTest::newRow("spot on the limb") << spot << 0 << 2 << 2 << 2 << 1.0;

    SampleSpec sky = SmallSun();
    sky.skyGradient = 0.12;
    sky.skyGradientDegrees = 120;
    sky.scatteredLight = 0.06;
    QTest::newRow("sky gradient and scattered light") << sky << 0 << 2 << -3 << 1 << 1.0;

    SampleSpec linear = SmallSun();
    linear.limbLaw = SampleLimbLaw::Linear;
    QTest::newRow("linear limb darkening") << linear << 0 << 2 << 1 << 1 << 1.0;
}

void TestLimbFit::sunLimbIsFound()
{
    QFETCH(SampleSpec, spec);
    QFETCH(int, sun);
    QFETCH(int, factor);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, radiusShare);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const SamplePoint centre = truth.sunCentres[sun];
    const Start start = KeyStart(centre, truth.sunRadius, factor, dx, dy, radiusShare);

    const SunFit fit = FitSun(ViewOf(picture), start.x, start.y, start.r);
    QCOMPARE(fit.Failure, FitFailure::None);
    QVERIFY_WITHIN(fit.Circle.X - centre.x, CentreTolerance, "x");
    QVERIFY_WITHIN(fit.Circle.Y - centre.y, CentreTolerance, "y");
    QVERIFY_WITHIN(fit.Circle.Radius - truth.sunRadius, RadiusTolerance, "radius");
    QVERIFY(fit.SectorsUsed >= fit.Sectors / 2);
    for (int i = 0; i < 3; ++i)
        QVERIFY(fit.Circle.Covariance[i][i] > 0);
}

void TestLimbFit::blurIsMeasured_data()
{
    QTest::addColumn<double>("seeing");   // pixels

    QTest::newRow("blur 1") << 1.0;
    QTest::newRow("blur 2") << 2.0;
}

void TestLimbFit::blurIsMeasured()
{
    QFETCH(double, seeing);
    SampleSpec spec = SmallSun();
    spec.seeingPixels = seeing;
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const SunFit fit = FitSun(ViewOf(picture), truth.sunCentres[0].x + 4, truth.sunCentres[0].y - 3, 100);
    QCOMPARE(fit.Failure, FitFailure::None);
    QVERIFY_WITHIN(fit.Circle.X - truth.sunCentres[0].x, CentreTolerance, "x");
    QVERIFY_WITHIN(fit.Circle.Radius - truth.sunRadius, RadiusTolerance, "radius");
    // The blur at the limb holds the pixel's own width too (variance 1/12).
    QVERIFY_WITHIN(fit.BlurSigma - std::sqrt(seeing * seeing + 1.0 / 12), 0.1, "blur");
}

// The Sun's own limb (its measured limb darkening), blurred and taken in by the pixels, nothing
// else: the model's two terms of limb darkening alone put its edge 0.003 to 0.014 pixels inside,
// more under a wider blur and on a smaller Sun; the fit takes that off.
void TestLimbFit::sunsOwnLimbGivesItsRadius_data()
{
    QTest::addColumn<double>("radius");   // pixels
    QTest::addColumn<double>("seeing");   // pixels

    QTest::newRow("small Sun, wide blur") << 300.0 << 2.0;
    QTest::newRow("middle") << 500.0 << 1.5;
    QTest::newRow("large Sun, narrow blur") << 900.0 << 1.0;
    QTest::newRow("no blur") << 400.0 << 0.0;
}

void TestLimbFit::sunsOwnLimbGivesItsRadius()
{
    QFETCH(double, radius);
    QFETCH(double, seeing);
    SampleSpec spec;
    spec.exposure = SampleExposure::Single;
    spec.limbLaw = SampleLimbLaw::Solar;
    spec.colour = SampleColour::Grey;
    spec.noise = 0;
    spec.sunRadius = radius;
    spec.seeingPixels = seeing;
    spec.width = spec.height = int(2 * radius + 60);
    spec.rho = 0.4;
    TBitmap picture;
    const SampleTruth truth = RenderSample(spec, picture);   // no JPEG, levels rounded only
    const SunFit fit = FitSun(ViewOf(picture), truth.sunCentres[0].x + 3, truth.sunCentres[0].y - 2, radius);
    QCOMPARE(fit.Failure, FitFailure::None);
    QVERIFY_WITHIN(fit.Circle.Radius - truth.sunRadius, 0.003, "radius");
    QVERIFY_WITHIN(fit.Circle.X - truth.sunCentres[0].x, 0.003, "x");
}

void TestLimbFit::badInputFailsClearly_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<uint32_t>("colour");      // of every pixel; 0 for the small Sun picture
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("r");
    QTest::addColumn<FitFailure>("failure");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    QTest::newRow("1 x 1 picture") << 1 << 1 << 0xffffffffu << 0.0 << 0.0 << 1.0 << FitFailure::PictureTooSmall;
    QTest::newRow("black picture") << 200 << 150 << 0xff000000u << 100.0 << 75.0 << 50.0 << FitFailure::NoDisc;
    QTest::newRow("even grey picture") << 200 << 150 << 0xff808080u << 100.0 << 75.0 << 50.0 << FitFailure::NoDisc;
    QTest::newRow("circle outside the picture") << 300 << 300 << 0u << 900.0 << -500.0 << 100.0
                                                << FitFailure::CircleOutsidePicture;
    QTest::newRow("huge start") << 300 << 300 << 0u << huge << huge << huge << FitFailure::CircleOutsidePicture;
    QTest::newRow("start not a number") << 300 << 300 << 0u << nan << 150.0 << 100.0 << FitFailure::InvalidStart;
    QTest::newRow("radius 0 is enough") << 300 << 300 << 0u << 150.0 << 150.0 << 0.0 << FitFailure::None;
    QTest::newRow("negative radius is enough") << 300 << 300 << 0u << 20.0 << 20.0 << -7.0 << FitFailure::None;
    QTest::newRow("start far from the Sun") << 300 << 300 << 0u << 3.0 << 296.0 << 4.0 << FitFailure::None;
}

void TestLimbFit::badInputFailsClearly()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(uint32_t, colour);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, r);
    QFETCH(FitFailure, failure);
    TBitmap picture;
    SampleTruth truth;
    if (colour == 0) {
        truth = RenderSampleThroughJpeg(SmallSun(), picture);
    } else {
        picture.SetSize(width, height);
        for (int row = 0; row < height; ++row)
            std::fill(picture.ScanLine(row), picture.ScanLine(row) + width, colour);
    }
    const SunFit fit = FitSun(ViewOf(picture), x, y, r);
    QCOMPARE(fit.Failure, failure);
    if (failure == FitFailure::None) {
        // The disc nearest the start is taken, whatever the start's size.
        QVERIFY_WITHIN(fit.Circle.X - truth.sunCentres[0].x, CentreTolerance, "x");
        QVERIFY_WITHIN(fit.Circle.Radius - truth.sunRadius, RadiusTolerance, "radius");
    } else {
        // A failed fit leaves the circle as it was.
        QVERIFY(fit.Circle.X == x || (std::isnan(x) && std::isnan(fit.Circle.X)));
        QVERIFY(fit.Circle.Y == y);
        QVERIFY(fit.Circle.Radius == r);
    }
}

void TestLimbFit::mercuryIsFound_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<double>("startDistance");   // solar radii from Mercury
    QTest::addColumn<double>("startDegrees");    // direction of the start from Mercury
    QTest::addColumn<bool>("sunFitted");         // the Sun's fit is given (else the Sun is placed by keys)

    const SampleSpec plain = MercurySun();
    QTest::newRow("Mercury from a near start") << plain << 0.006 << 200.0 << true;
    QTest::newRow("Mercury from the predicted radius only") << plain << 0.2 << 250.0 << true;
    QTest::newRow("Mercury, the Sun placed by keys") << plain << 0.006 << 20.0 << false;

    // A spot 0.06 solar radii from Mercury, larger and with a penumbra; the start between them.
    SampleSpec spotted = plain;
    const SampleTruth truth = SampleGeometry(plain);
    spotted.spots = {SpotAt(truth, Away(truth.mercuryCentres[0], 0.06 * truth.sunRadius, 150), 0.012, 0.028)};
    QTest::newRow("sunspot near Mercury") << spotted << 0.03 << 150.0 << true;

    // In a double exposure whose Suns overlap, Mercury 1 where Sun 2 shines too: it blocks only
    // its own image's light, about half.
    SampleSpec overlap = plain;
    overlap.exposure = SampleExposure::Double;
    overlap.width = 1300;
    overlap.timeDifferenceSeconds = 95;   // the Suns 1.4 radii apart
    overlap.rho = 0.75;
    overlap.thetaDegrees = 10;
    QTest::newRow("Mercury where the two Suns overlap") << overlap << 0.01 << 45.0 << true;

    // At the limb: at internal contact (rho' 1 - k), a diameter inside it, and at rho' 0.99.
    const double k = truth.mercuryRadius / truth.sunRadius;
    const struct {
        const char* name;
        double rho;
        double thetaDegrees;
        bool sunFitted;
    } limbRows[] = {{"Mercury at internal contact", 1 - k, 30, true},
                    {"Mercury at internal contact, lower left", 1 - k, 215, true},
                    {"Mercury at internal contact, the Sun placed by keys", 1 - k, 120, false},
                    {"Mercury its diameter inside the limb", 1 - 2 * k, 30, true},
                    {"Mercury at rho' 0.99", 0.99, 300, true}};
    for (const auto& row : limbRows) {
        SampleSpec limb = plain;
        limb.rho = row.rho;
        limb.thetaDegrees = row.thetaDegrees;
        QTest::newRow(row.name) << limb << 0.006 << 200.0 << row.sunFitted;
    }

    SampleSpec sharp = plain;
    sharp.seeingPixels = 1;
    QTest::newRow("Mercury with blur 1") << sharp << 0.01 << 90.0 << true;
    SampleSpec soft = plain;
    soft.seeingPixels = 2;
    QTest::newRow("Mercury with blur 2") << soft << 0.01 << 300.0 << true;
}

void TestLimbFit::mercuryIsFound()
{
    QFETCH(SampleSpec, spec);
    QFETCH(double, startDistance);
    QFETCH(double, startDegrees);
    QFETCH(bool, sunFitted);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const PixelView view = ViewOf(picture);
    const SunFit sun = FitSun(view, truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius);
    QCOMPARE(sun.Failure, FitFailure::None);
    // A Sun placed by keys: the true one rounded to whole pixels.
    FittedCircle keys;
    keys.X = std::round(truth.sunCentres[0].x);
    keys.Y = std::round(truth.sunCentres[0].y);
    keys.Radius = std::round(truth.sunRadius);

    const SamplePoint mercury = truth.mercuryCentres[0];
    const SamplePoint start = Away(mercury, startDistance * truth.sunRadius, startDegrees);
    const MercuryFit fit = sunFitted ? FitMercury(view, start.x, start.y, 6, sun.Circle, &sun)
                                     : FitMercury(view, start.x, start.y, 6, keys, nullptr);
    QCOMPARE(fit.Failure, FitFailure::None);
    QVERIFY_WITHIN(fit.Circle.X - mercury.x, MercuryTolerance, "x");
    QVERIFY_WITHIN(fit.Circle.Y - mercury.y, MercuryTolerance, "y");
    QVERIFY_WITHIN(fit.Circle.Radius - truth.mercuryRadius, 0.5, "radius");
    QVERIFY(fit.Darkness > 0.4);
}

// Under a blur wider than Mercury on a small Sun its shadow shows the light it takes, not its
// radius and darkness apart: the fit may end on a grey disc too large for Mercury, which is
// Mercury all the same, of the size of a black disc taking that light.
void TestLimbFit::mercuryUnderTheBlurIsFound_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::newRow("radius 254, blur 2.4, dim") << SpotlessSun({254, 2.43, 0.54, 2.6, 99, 0.9, 45, 105});
    QTest::newRow("radius 198, blur 2.5, noisy") << SpotlessSun({198, 2.45, 0.87, 4, 70, 0.8, 99, 211});
    QTest::newRow("radius 170, blur 2.2, halfway") << SpotlessSun({170, 2.2, 0.7, 2, 85, 0.5, 180, 320});
}

void TestLimbFit::mercuryUnderTheBlurIsFound()
{
    QFETCH(SampleSpec, spec);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const PixelView view = ViewOf(picture);
    const SunFit sun = FitSun(view, truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius);
    QCOMPARE(sun.Failure, FitFailure::None);
    // Started where the search on the whole disc puts it, its size known from the transit's date.
    const SamplePoint mercury = truth.mercuryCentres[0];
    const std::vector<MercuryCandidate> candidates = FindMercuryCandidates(view, sun.Circle);
    QVERIFY(!candidates.empty());
    const MercuryCandidate& nearest = *std::min_element(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        return std::hypot(a.X - mercury.x, a.Y - mercury.y) < std::hypot(b.X - mercury.x, b.Y - mercury.y);
    });
    const double k = truth.mercuryRadius / truth.sunRadius;
    const MercuryFit fit = FitMercury(view, nearest.X, nearest.Y, 0.00575 * truth.sunRadius, sun.Circle, &sun,
                                      KnownMercuryShare{k, 0.03 * k}, 0);
    QCOMPARE(fit.Failure, FitFailure::None);
    QVERIFY_WITHIN(fit.Circle.X - mercury.x, 3 * std::sqrt(fit.Circle.Covariance[0][0]), "x, 3 sigma");
    QVERIFY_WITHIN(fit.Circle.Y - mercury.y, 3 * std::sqrt(fit.Circle.Covariance[1][1]), "y, 3 sigma");
    QVERIFY_WITHIN(fit.Circle.Radius - truth.mercuryRadius, 3 * std::sqrt(fit.Circle.Covariance[2][2]), "radius, 3 sigma");
    QVERIFY_WITHIN(fit.Circle.Radius - truth.mercuryRadius, 0.5, "radius");
}

void TestLimbFit::processedMercuryAtContactIsFound_data()
{
    QTest::addColumn<double>("thetaDegrees");
    for (const double theta : {40.0, 130.0, 250.0, 330.0})
        QTest::newRow(qPrintable(QString("at %1 degrees").arg(theta))) << theta;
}

// A phone's processed photograph (gamma-encoded, sharpened) with Mercury at internal contact:
// read as linear light, its edge and the limb's stray from the model by more than a Mercury's
// may, so it is read as encoded too; found either way, its 1-sigma covers the error.
void TestLimbFit::processedMercuryAtContactIsFound()
{
    QFETCH(double, thetaDegrees);
    SampleSpec phone = MercurySun();
    MakePhonePhotograph(phone);
    phone.seed = 8100 + int(thetaDegrees);
    const SampleTruth geometry = SampleGeometry(phone);
    phone.rho = 1 - geometry.mercuryRadius / geometry.sunRadius;
    phone.thetaDegrees = thetaDegrees;
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(phone, picture);
    const PixelView view = ViewOf(picture);
    const SunFit sun = FitSun(view, truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius);
    QCOMPARE(sun.Failure, FitFailure::None);
    const SamplePoint mercury = truth.mercuryCentres[0];
    const SamplePoint start = Away(mercury, 0.004 * truth.sunRadius, 200);
    const MercuryFit fit = FitMercury(view, start.x, start.y, 6, sun.Circle, &sun);
    QCOMPARE(fit.Failure, FitFailure::None);
    QVERIFY_WITHIN(fit.Circle.X - mercury.x, 3 * std::sqrt(fit.Circle.Covariance[0][0]), "x, 3 sigma");
    QVERIFY_WITHIN(fit.Circle.Y - mercury.y, 3 * std::sqrt(fit.Circle.Covariance[1][1]), "y, 3 sigma");
    QVERIFY_WITHIN(fit.Circle.X - mercury.x, 0.3, "x");
    QVERIFY_WITHIN(fit.Circle.Y - mercury.y, 0.3, "y");
    QVERIFY_WITHIN(fit.Circle.Radius - truth.mercuryRadius, 0.5, "radius");
}

void TestLimbFit::nothingMercuryLikeChangesNothing_data()
{
    QTest::addColumn<bool>("onSpot");      // start on a sunspot, else on the bare photosphere
    QTest::addColumn<double>("startRho");  // solar radii from the Sun's centre
    QTest::addColumn<bool>("phone");       // a phone's processed photograph, its levels encoded
    QTest::addColumn<double>("overexposed");   // the disc's light over what the levels hold; 0 as usual

    // Half a solar radius from Mercury, beyond the search's quarter.
    QTest::newRow("start on a sunspot, Mercury far") << true << 0.4 << false << 0.0;
    QTest::newRow("start on the bare disc, Mercury far") << false << 0.4 << false << 0.0;
    QTest::newRow("start on a sunspot at the limb, Mercury far") << true << 0.985 << false << 0.0;
    QTest::newRow("start on the bare limb, Mercury far") << false << 0.995 << false << 0.0;
    // Where nothing passes read linear, the encoded reading is tried too.
    QTest::newRow("a phone's photograph, start on a sunspot") << true << 0.4 << true << 0.0;
    QTest::newRow("a phone's photograph, start on a sunspot at the limb") << true << 0.985 << true << 0.0;
    QTest::newRow("a phone's photograph, start on the bare limb") << false << 0.995 << true << 0.0;
    // In clipped light a sunspot's umbra shows as a dark round spot, its grey penumbra lost.
    QTest::newRow("overexposed 3 times, start on a sunspot") << true << 0.4 << false << 3.0;
    QTest::newRow("overexposed 2 times, start on a sunspot") << true << 0.4 << false << 2.0;
}

void TestLimbFit::nothingMercuryLikeChangesNothing()
{
    QFETCH(bool, onSpot);
    QFETCH(double, startRho);
    QFETCH(bool, phone);
    QFETCH(double, overexposed);
    SampleSpec spec = MercurySun();
    if (overexposed > 0)
        spec.discLevel = overexposed;
    if (phone) {
        MakePhonePhotograph(spec);
        spec.rho = 0.5;
        spec.thetaDegrees = 50;
    }
    const SampleTruth geometry = SampleGeometry(spec);
    const SamplePoint start = Away(geometry.sunCentres[0], startRho * geometry.sunRadius, 230);
    spec.spots = {};
    if (onSpot)
        spec.spots.push_back(SpotAt(geometry, start, 0.012, 0.028));
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const PixelView view = ViewOf(picture);
    const SunFit sun = FitSun(view, truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius);
    QCOMPARE(sun.Failure, FitFailure::None);
    const MercuryFit fit = FitMercury(view, start.x, start.y, 6, sun.Circle, &sun);
    // (The processed photograph's spot and limb come nearer to Mercury's look: refused as no real
    // fit then, its size or its uncertainty not Mercury's.)
    if (phone || overexposed > 0)
        QVERIFY2(fit.Failure != FitFailure::None, "a spot taken for Mercury");
    else
        QCOMPARE(fit.Failure, FitFailure::NothingMercuryLike);
    QCOMPARE(fit.Circle.X, start.x);
    QCOMPARE(fit.Circle.Y, start.y);
    QCOMPARE(fit.Circle.Radius, 6.0);
}

// A single image overexposed 3.6 times, its limb darkened as mu^0.68 and so falling to nothing at
// the edge: where its clipped limb leaves the model, a notch there fits so much better than the
// limb alone as Mercury does, but no better than notches elsewhere along that limb.
void TestLimbFit::limbUnevennessIsNoNotch()
{
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = 904;
    spec.height = 939;
    spec.sunRadius = 368.91361477903865;
    spec.seeingPixels = 1.4819658110912699;
    spec.noise = 0.86365256219494824;
    spec.quality = 75;
    spec.discLevel = 3.6231387854399797;
    spec.limbLaw = SampleLimbLaw::Power;
    spec.limbDarkening = 0.68263824360403458;
    spec.rho = 0.58751679352718733;
    spec.thetaDegrees = 112.71506627661633;
    spec.psiDegrees = 213.21356853755574;
    spec.seed = 1421;
    TBitmap picture;
    SampleTruth truth;
    const PixelView view = ViewThroughJpeg(spec, picture, truth);
    const SunFit sun = FitSun(view, truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius);
    QCOMPARE(sun.Failure, FitFailure::None);
    // Every candidate of the whole disc's search fitted where it is, as for a photograph without
    // a start; one lies at the limb below the Sun's centre, where a notch fits 1.1 pixels out.
    const double share = truth.mercuryRadius / truth.sunRadius;
    for (const MercuryCandidate& candidate : FindMercuryCandidates(view, sun.Circle)) {
        const MercuryFit fit = FitMercury(view, candidate.X, candidate.Y, 0.0058 * sun.Circle.Radius, sun.Circle, &sun,
                                          {share, 0.03 * share}, 0);
        QVERIFY2(fit.Failure != FitFailure::None,
                 qPrintable(QString("the limb taken for Mercury at %1, %2").arg(fit.Circle.X).arg(fit.Circle.Y)));
    }
}

void TestLimbFit::madeOtherwiseIsFitted_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<double>("share");       // Mercury's radius over the Sun's as known beside the picture; 0 not known
    QTest::addColumn<double>("tolerance");   // of Mercury's centre, pixels

    const SampleSpec plain = MercurySun();
    const SampleTruth truth = SampleGeometry(plain);
    const double k = truth.mercuryRadius / truth.sunRadius;

    // Refraction squeezes the Sun along its vertical, which may lie in any direction on the picture.
    const struct {
        const char* name;
        double squeeze;
        double degrees;
    } squeezes[] = {{"Sun squeezed 0.4 %, upright", 0.004, 90},
                    {"Sun squeezed 1 %, at 35 degrees", 0.01, 35},
                    {"Sun squeezed 3 %, at 150 degrees", 0.03, 150}};
    for (const auto& row : squeezes) {
        SampleSpec squeezed = plain;
        squeezed.squeeze = row.squeeze;
        squeezed.squeezeDegrees = row.degrees;
        QTest::newRow(row.name) << squeezed << 0.0 << MercuryTolerance;
    }

    // Mercury at and beyond internal contact, in the notch it makes in the limb. With its size
    // not known the radius held is the mean over all transits, 11 % either way from Mercury's,
    // which moves the notch's centre by as much along the limb's normal (1-sigma 0.16 pixels here).
    const struct {
        const char* name;
        double rho;
        double share;
        double tolerance;
    } notches[] = {{"Mercury in the notch, a quarter of its radius out", 1 + k / 4, k, 3 * MercuryTolerance},
                   {"Mercury in the notch, half its radius out", 1 + k / 2, k, 3 * MercuryTolerance},
                   {"Mercury in the notch, its size not known", 1 + k / 4, 0, 5 * MercuryTolerance}};
    for (const auto& row : notches) {
        SampleSpec notch = plain;
        notch.rho = row.rho;
        QTest::newRow(row.name) << notch << row.share << row.tolerance;
    }

    // A sunspot whose penumbra touches Mercury, seen from Mercury towards the Sun's centre, across
    // and towards the limb. Mercury's edge beside the penumbra is left out, which costs some
    // accuracy: 0.2 pixels here (0.0006 solar radii).
    const struct {
        const char* name;
        double aroundDegrees;   // direction of the spot from Mercury (counter-clockwise from +x, y up)
        double share;
    } spots[] = {{"penumbra touching Mercury on the centre's side", 210, k},
                 {"penumbra touching Mercury from across", 120, k},
                 {"penumbra touching Mercury on the limb's side", 40, k},
                 {"penumbra touching Mercury, its size not known", 210, 0}};
    for (const auto& row : spots) {
        SampleSpec spotted = plain;
        const double penumbra = 0.022;   // solar radii
        spotted.spots = {SpotAt(truth, Away(truth.mercuryCentres[0], (k + penumbra) * truth.sunRadius, row.aroundDegrees),
                                0.4 * penumbra, penumbra)};
        QTest::newRow(row.name) << spotted << row.share << 2 * MercuryTolerance;
    }


    // Mercury 1 of a double exposure of Suns of radius 300 pixels, the penumbra touching it across
    // on the limb's side and on the centre's: there the umbra is darker than Mercury, a few pixels
    // across, and the search must still tell Mercury apart on the umbra's flank.
    SampleSpec small = RealisticSampleSpec();
    small.width = 1600;
    small.height = 1000;
    small.sunRadius = 300;
    small.rho = 0.55;
    small.thetaDegrees = 300;
    small.seed = 23;
    const SampleTruth smallTruth = SampleGeometry(small);
    const double smallK = smallTruth.mercuryRadius / smallTruth.sunRadius;
    for (const auto& [name, around] : {std::pair{"penumbra touching Mercury across the limb's side, small Suns", 20.0},
                                       std::pair{"penumbra touching Mercury across the centre's side, small Suns", 140.0}}) {
        SampleSpec spotted = small;
        spotted.spots = {SpotAt(smallTruth, Away(smallTruth.mercuryCentres[0], (smallK + 0.02) * smallTruth.sunRadius, around),
                                0.008, 0.02)};
        QTest::newRow(name) << spotted << smallK << 2 * MercuryTolerance;
    }
    // Under a wide blur (2 pixels) the usual mask around the penumbra leaves too little of
    // Mercury's edge, a radius of 2 pixels: a closer one is drawn.
    SampleSpec blurred = small;
    blurred.sunRadius = 350;
    blurred.seeingPixels = 2;
    const SampleTruth blurredTruth = SampleGeometry(blurred);
    const double blurredK = blurredTruth.mercuryRadius / blurredTruth.sunRadius;
    // Mercury lies at 300 degrees from the Sun's centre, so the centre at 120 degrees from Mercury.
    // Known to fail with the penumbra 60 degrees from there: Mercury's shadow and the penumbra's
    // merge into one dark spot, and no search finds Mercury apart.
    for (const auto& [name, around] :
         {std::pair{"penumbra touching Mercury under a wide blur, 20 degrees from the centre's direction", 100.0},
          std::pair{"penumbra touching Mercury under a wide blur, 40 degrees from the centre's direction", 160.0},
          std::pair{"known limit: penumbra touching Mercury under a wide blur, 60 degrees from the centre's direction",
                    60.0}}) {
        blurred.spots = {SpotAt(blurredTruth, Away(blurredTruth.mercuryCentres[0], (blurredK + 0.022) * blurredTruth.sunRadius, around),
                                0.4 * 0.022, 0.022)};
        QTest::newRow(name) << blurred << blurredK << 2 * MercuryTolerance;
    }
}

// Suns squeezed by refraction are fitted as ellipses: their centre and long semi-axis, the
// squeeze and its direction; Mercury is found on them, in the notch at the limb and touching a
// sunspot's penumbra.
void TestLimbFit::madeOtherwiseIsFitted()
{
    QFETCH(SampleSpec, spec);
    QFETCH(double, share);
    QFETCH(double, tolerance);
    TBitmap picture;
    SampleTruth truth;
    const SunFit sun = FitFirstSun(spec, 4, -3, picture, truth);
    const PixelView view = ViewOf(picture);
    QCOMPARE(sun.Failure, FitFailure::None);
    QVERIFY_WITHIN(sun.Circle.X - truth.sunCentres[0].x, CentreTolerance, "Sun x");
    QVERIFY_WITHIN(sun.Circle.Y - truth.sunCentres[0].y, CentreTolerance, "Sun y");
    QVERIFY_WITHIN(sun.Circle.Radius - truth.sunRadius, RadiusTolerance, "Sun radius");
    const double m = std::hypot(sun.Squeeze.P, sun.Squeeze.Q);
    const double squeeze = 1 - (1 - m) / (1 + m);   // 1 - short axis / long axis
    if (spec.squeeze > 0) {
        QVERIFY_WITHIN(squeeze - spec.squeeze, 0.001, "squeeze");
        // The short axis along (cos phi, sin phi) with y down; the sample's direction has y up.
        const double phi = 0.5 * std::atan2(sun.Squeeze.Q, sun.Squeeze.P) / RadiansPerDegree;
        const double difference = std::fmod(std::fabs(-phi - spec.squeezeDegrees) + 360, 180.0);
        QVERIFY_WITHIN(std::min(difference, 180 - difference), 2.0, "squeeze direction (degrees)");
    } else {
        QVERIFY_WITHIN(squeeze, 0.001, "squeeze of a round Sun");
    }

    const SamplePoint mercury = truth.mercuryCentres[0];
    const MercuryFit fit = FitMercury(view, mercury.x + 1, mercury.y - 1, 6, sun.Circle, &sun,
                                      KnownMercuryShare{share, 0.01 * share});
    const bool found = fit.Failure == FitFailure::None && std::fabs(fit.Circle.X - mercury.x) <= tolerance
                       && std::fabs(fit.Circle.Y - mercury.y) <= tolerance;
    if (QByteArray(QTest::currentDataTag()).startsWith("known limit"))
        QEXPECT_FAIL("", "Mercury's shadow merged with a penumbra's under a wide blur is not found apart", Abort);
    QVERIFY2(found, qPrintable(QString("Mercury %1, off by %2, %3 pixels")
                                   .arg(FailureName(fit.Failure))
                                   .arg(fit.Circle.X - mercury.x)
                                   .arg(fit.Circle.Y - mercury.y)));
    QVERIFY_WITHIN(fit.Circle.Radius - truth.mercuryRadius, 0.5, "Mercury radius");
    // And its 1-sigma covers the error, a penumbra's pull beside it included.
    QVERIFY_WITHIN(fit.Circle.X - mercury.x, 3 * std::sqrt(fit.Circle.Covariance[0][0]), "Mercury x, 3 sigma");
    QVERIFY_WITHIN(fit.Circle.Y - mercury.y, 3 * std::sqrt(fit.Circle.Covariance[1][1]), "Mercury y, 3 sigma");
}

void TestLimbFit::mercuryBadInputFailsClearly_data()
{
    QTest::addColumn<int>("size");           // of the picture, pixels square; 0 for the Sun picture
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("sunRadius");
    QTest::addColumn<FitFailure>("failure");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("1 x 1 picture") << 1 << 0.0 << 0.0 << 300.0 << FitFailure::PictureTooSmall;
    QTest::newRow("black picture") << 200 << 100.0 << 100.0 << 300.0 << FitFailure::NothingMercuryLike;
    QTest::newRow("circle outside the picture") << 0 << -400.0 << 100.0 << 330.0 << FitFailure::CircleOutsidePicture;
    QTest::newRow("start not a number") << 0 << nan << 100.0 << 330.0 << FitFailure::InvalidStart;
    QTest::newRow("Sun of radius 0") << 0 << 300.0 << 300.0 << 0.0 << FitFailure::InvalidStart;
    QTest::newRow("Sun of negative radius") << 0 << 300.0 << 300.0 << -5.0 << FitFailure::InvalidStart;
    QTest::newRow("start off the Sun") << 0 << 5.0 << 5.0 << 330.0 << FitFailure::NothingMercuryLike;
}

void TestLimbFit::mercuryBadInputFailsClearly()
{
    QFETCH(int, size);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, sunRadius);
    QFETCH(FitFailure, failure);
    TBitmap picture;
    FittedCircle sun;
    sun.Radius = sunRadius;
    if (size == 0) {
        const SampleTruth truth = RenderSampleThroughJpeg(MercurySun(), picture);
        sun.X = truth.sunCentres[0].x;
        sun.Y = truth.sunCentres[0].y;
    } else {
        picture.SetSize(size, size);
        for (int row = 0; row < size; ++row)
            std::fill(picture.ScanLine(row), picture.ScanLine(row) + size, 0xff000000u);
        sun.X = size / 2.0;
        sun.Y = size / 2.0;
    }
    const MercuryFit fit = FitMercury(ViewOf(picture), x, y, 6, sun, nullptr);
    QCOMPARE(fit.Failure, failure);
    QVERIFY(fit.Circle.Radius == 6);
}

// Over a handful of photographs the errors agree with the reported sigmas: their mean square
// in units of sigma is near 1 (loosely: the sample is small).
void TestLimbFit::uncertaintiesMatchTheErrors()
{
    std::vector<double> sunRatios, mercuryRatios;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        SampleSpec spec = MercurySun();
        spec.seed = seed;
        spec.seeingPixels = 1.2 + 0.2 * seed;
        spec.thetaDegrees = 70 * seed;
        spec.rho = 0.2 + 0.12 * seed;
        TBitmap picture;
        const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
        const PixelView view = ViewOf(picture);
        const Start start = KeyStart(truth.sunCentres[0], truth.sunRadius, 2, int(seed) - 3, 2, 1.05);
        const SunFit sun = FitSun(view, start.x, start.y, start.r);
        QCOMPARE(sun.Failure, FitFailure::None);
        const MercuryFit mercury =
            FitMercury(view, truth.mercuryCentres[0].x + 1, truth.mercuryCentres[0].y - 1, 6, sun.Circle, &sun);
        QCOMPARE(mercury.Failure, FitFailure::None);
        const double sunErrors[3] = {sun.Circle.X - truth.sunCentres[0].x, sun.Circle.Y - truth.sunCentres[0].y,
                                     sun.Circle.Radius - truth.sunRadius};
        for (int i = 0; i < 3; ++i)
            sunRatios.push_back(sunErrors[i] * sunErrors[i] / sun.Circle.Covariance[i][i]);
        const double mercuryErrors[2] = {mercury.Circle.X - truth.mercuryCentres[0].x,
                                         mercury.Circle.Y - truth.mercuryCentres[0].y};
        for (int i = 0; i < 2; ++i)
            mercuryRatios.push_back(mercuryErrors[i] * mercuryErrors[i] / mercury.Circle.Covariance[i][i]);
    }
    auto rms = [](const std::vector<double>& squares) {
        double sum = 0;
        for (double s : squares)
            sum += s;
        return std::sqrt(sum / squares.size());
    };
    const double sunRms = rms(sunRatios);
    const double mercuryRms = rms(mercuryRatios);
    QVERIFY2(sunRms > 0.3 && sunRms < 3, qPrintable(QString("Sun errors are %1 sigma RMS").arg(sunRms)));
    QVERIFY2(mercuryRms > 0.3 && mercuryRms < 3, qPrintable(QString("Mercury errors are %1 sigma RMS").arg(mercuryRms)));
}

void TestLimbFit::mercurySigmaIsItsScatter_data()
{
    QTest::addColumn<double>("sunRadius");   // pixels
    QTest::addColumn<double>("seeing");      // pixels
    QTest::addColumn<int>("quality");        // of the JPEG file
    // Without blur the shadow's edge is as sharp as the pixels let it be, and what the model
    // misses of it (the same all round Mercury) is most of the pixels' scatter over its disc.
    QTest::newRow("small, sharp") << 330.0 << 0.0 << 90;
    QTest::newRow("small, blurred") << 330.0 << 1.5 << 90;
    QTest::newRow("large, blurred") << 800.0 << 1.5 << 90;
}

// Over many photographs Mercury's centre and radius errors are as large as their 1-sigma says:
// their root mean square in units of sigma near 1, neither a cautious half nor beyond (Mercury
// fitted on the Sun's own fit; only Mercury's errors judged).
void TestLimbFit::mercurySigmaIsItsScatter()
{
    QFETCH(double, sunRadius);
    QFETCH(double, seeing);
    QFETCH(int, quality);
    double squares = 0, radiusSquares = 0;
    int count = 0;
    for (int seed = 1; seed <= 16; ++seed) {
        const MercuryTrial trial = FitMercuryOn(seed, sunRadius, seeing, quality, 0.045);
        QCOMPARE(trial.sunFailure, FitFailure::None);
        const MercuryFit& mercury = trial.mercury;
        QVERIFY2(mercury.Failure == FitFailure::None,
                 qPrintable(QString("photograph %1: ").arg(seed) + FailureName(mercury.Failure)));
        const SamplePoint centre = trial.truth.mercuryCentres[0];
        const double errors[2] = {mercury.Circle.X - centre.x, mercury.Circle.Y - centre.y};
        for (int i = 0; i < 2; ++i) {
            squares += errors[i] * errors[i] / mercury.Circle.Covariance[i][i];
            ++count;
        }
        const double radiusError = mercury.Circle.Radius - trial.truth.mercuryRadius;
        radiusSquares += radiusError * radiusError / mercury.Circle.Covariance[2][2];
    }
    const double rms = std::sqrt(squares / count);
    const double radiusRms = std::sqrt(radiusSquares / 16);
    qInfo("Mercury's errors RMS in sigmas: centre %.2f, radius %.2f", rms, radiusRms);
    QVERIFY2(rms > 0.62 && rms < 1.5, qPrintable(QString("Mercury's centre errors are %1 sigma RMS").arg(rms)));
    QVERIFY2(radiusRms > 0.5 && radiusRms < 1.5,
             qPrintable(QString("Mercury's radius errors are %1 sigma RMS").arg(radiusRms)));
}

void TestLimbFit::sharpCompressedMercuryIsFound_data()
{
    QTest::addColumn<double>("sunRadius");   // pixels
    QTest::addColumn<int>("quality");        // of the JPEG file
    QTest::newRow("small Sun, JPEG quality 70") << 330.0 << 70;
    QTest::newRow("larger Sun, JPEG quality 75") << 600.0 << 75;
    QTest::newRow("small Sun, JPEG quality 80") << 330.0 << 80;
}

// Without any blur, JPEG rings at Mercury's edge by more than at a blurred one, and the limb's
// own unevenness (its pixels' staircase, the ringing) holds dark places: Mercury is still found
// where it is on nearly every photograph, and nothing at the limb is taken for it.
void TestLimbFit::sharpCompressedMercuryIsFound()
{
    QFETCH(double, sunRadius);
    QFETCH(int, quality);
    int refused = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        const MercuryTrial trial = FitMercuryOn(seed, sunRadius, 0, quality, 0.06);
        QCOMPARE(trial.sunFailure, FitFailure::None);
        const MercuryFit& mercury = trial.mercury;
        const SamplePoint centre = trial.truth.mercuryCentres[0];
        if (mercury.Failure != FitFailure::None) {
            qInfo("photograph %d: %s", seed, FailureName(mercury.Failure));
            ++refused;
            continue;
        }
        const double errors[2] = {mercury.Circle.X - centre.x, mercury.Circle.Y - centre.y};
        for (int i = 0; i < 2; ++i)
            QVERIFY2(std::fabs(errors[i]) <= std::min(0.15, 3 * std::sqrt(mercury.Circle.Covariance[i][i])),
                     qPrintable(QString("photograph %1: Mercury %2 off by %3 at 1-sigma %4")
                                    .arg(seed)
                                    .arg(i)
                                    .arg(errors[i])
                                    .arg(std::sqrt(mercury.Circle.Covariance[i][i]))));
    }
    QVERIFY2(refused <= 1, qPrintable(QString("%1 of 12 refused").arg(refused)));
}

void TestLimbFit::sunRadiusSigmaIsItsScatter_data()
{
    QTest::addColumn<double>("seeing");   // pixels; 0 for none
    QTest::addColumn<int>("quality");     // of the JPEG file; 0 for 70 to 100 in turn
    QTest::newRow("blurred, quality 90") << 1.5 << 90;
    QTest::newRow("unblurred, quality 70 to 100") << 0.0 << 0;
}

// Over many photographs the Sun's radius errors are as large as its 1-sigma says: their root mean
// square in units of sigma near 1, neither a cautious half nor beyond (single images of Suns of
// many sizes, made as a camera takes them: limb darkening, scattered light, noise, JPEG).
void TestLimbFit::sunRadiusSigmaIsItsScatter()
{
    QFETCH(double, seeing);
    QFETCH(int, quality);
    double squares = 0;
    constexpr int Photographs = 16;
    for (int seed = 1; seed <= Photographs; ++seed) {
        const SunTrial trial = FitCameraSun(uint64_t(700 + seed), 350 + 37 * seed,
                                            seeing > 0 ? seeing * (0.8 + 0.025 * seed) : 0,
                                            quality > 0 ? quality : 70 + 10 * (seed % 4), 3, -4, 1.02);
        const SampleTruth& truth = trial.truth;
        const SunFit& sun = trial.sun;
        QCOMPARE(sun.Failure, FitFailure::None);
        const double error = sun.Circle.Radius - truth.sunRadius;
        squares += error * error / sun.Circle.Covariance[2][2];
    }
    const double rms = std::sqrt(squares / Photographs);
    qInfo("the Sun's radius errors: %.2f sigma RMS", rms);
    QVERIFY2(rms > 0.6 && rms < 1.5, qPrintable(QString("the Sun's radius errors are %1 sigma RMS").arg(rms)));
}

void TestLimbFit::jpegMoveOfTheLimbIsCounted_data()
{
    QTest::addColumn<double>("seeing");   // pixels
    QTest::addColumn<int>("quality");     // of the JPEG file
    QTest::newRow("unblurred, quality 70") << 0.0 << 70;
    QTest::newRow("unblurred, quality 80") << 0.0 << 80;
    QTest::newRow("blurred 1 pixel, quality 70") << 1.0 << 70;
}

// JPEG moves a sharp limb's edge inwards, the more the coarser it quantizes: read from the file,
// that move is counted in the Sun's 1-sigma, radius and centre (the Sun's fit alone judged, over
// a few photographs whose limbs lie differently in JPEG's blocks).
void TestLimbFit::jpegMoveOfTheLimbIsCounted()
{
    QFETCH(double, seeing);
    QFETCH(int, quality);
    double radiusSquares = 0, centreSquares = 0;
    constexpr int Photographs = 6;
    for (int seed = 1; seed <= Photographs; ++seed) {
        const SunTrial trial = FitCameraSun(uint64_t(300 + seed), 400 + 90 * seed, seeing, quality, -4, 3, 0.98);
        const SampleTruth& truth = trial.truth;
        const SunFit& sun = trial.sun;
        QCOMPARE(sun.Failure, FitFailure::None);
        const double errors[3] = {sun.Circle.X - truth.sunCentres[0].x, sun.Circle.Y - truth.sunCentres[0].y,
                                  sun.Circle.Radius - truth.sunRadius};
        for (int i = 0; i < 3; ++i) {
            const double ratio = errors[i] / std::sqrt(sun.Circle.Covariance[i][i]);
            QVERIFY2(std::fabs(ratio) <= 3, qPrintable(QString("photograph %1: error %2 of %3 is %4 sigma")
                                                          .arg(seed)
                                                          .arg(errors[i])
                                                          .arg(i)
                                                          .arg(ratio)));
            (i == 2 ? radiusSquares : centreSquares) += ratio * ratio;
        }
    }
    const double radiusRms = std::sqrt(radiusSquares / Photographs), centreRms = std::sqrt(centreSquares / (2 * Photographs));
    qInfo("errors RMS in sigmas: radius %.2f, centre %.2f", radiusRms, centreRms);
    QVERIFY2(radiusRms <= 1.3 && centreRms <= 1.3, "errors beyond their 1-sigma");
}

void TestLimbFit::blurredRampsAreTheirIntegrals_data()
{
    QTest::addColumn<int>("power");       // limbfit::RampPower
    QTest::addColumn<double>("exponent");  // its a
    QTest::addColumn<double>("depth");     // pixels
    QTest::addColumn<double>("sigma");     // pixels

    const struct {
        const char* name;
        limbfit::RampPower power;
        double exponent;
    } powers[] = {{"step", limbfit::StepPower, 0},
                  {"root", limbfit::RootPower, 0.5},
                  {"linear", limbfit::LinearPower, 1},
                  {"quarter", limbfit::QuarterPower, 0.25}};
    for (const auto& p : powers)
        for (const auto& [where, depth, sigma] : {std::tuple{"outside", -2.5, 1.3}, std::tuple{"at the edge", 0.0, 0.7},
                                                  std::tuple{"just inside", 0.9, 1.6}, std::tuple{"deep", 14.0, 1.1},
                                                  std::tuple{"beyond the table", 30.0, 2.0}})
            QTest::addRow("%s, %s", p.name, where) << int(p.power) << p.exponent << depth << sigma;
}

// Each blurred ramp is the integral of v^a over v > 0 against the Gaussian about the depth,
// summed here directly (v = s^8 keeps the integrand smooth where v^a is not); its derivatives
// are its own change.
void TestLimbFit::blurredRampsAreTheirIntegrals()
{
    QFETCH(int, power);
    QFETCH(double, exponent);
    QFETCH(double, depth);
    QFETCH(double, sigma);
    auto integral = [exponent](double d, double s) {
        const double end = std::pow(std::max(d, 0.0) + 12 * s, 1.0 / 8);
        const int steps = 200000;   // Simpson's rule, an even count
        const double h = end / steps;
        double sum = 0;
        for (int i = 0; i <= steps; ++i) {
            const double t = i * h;
            const double v = std::pow(t, 8);
            const double u = (d - v) / s;
            const double f = std::pow(v, exponent) * 8 * std::pow(t, 7) * std::exp(-0.5 * u * u)
                             / (s * std::sqrt(2 * std::numbers::pi));
            sum += (i == 0 || i == steps ? 1 : i % 2 ? 4 : 2) * f;
        }
        return sum * h / 3;
    };
    const limbfit::BlurredRamps ramps = limbfit::BlurredRampsAt(depth, sigma, power == limbfit::QuarterPower);
    const double scale = std::pow(std::max(std::fabs(depth), sigma), exponent);
    QVERIFY_WITHIN((ramps.value[power] - integral(depth, sigma)) / scale, 1e-6, "value");
    const double h = 1e-3;
    const double byDepth = (integral(depth + h, sigma) - integral(depth - h, sigma)) / (2 * h);
    const double bySigma = (integral(depth, sigma + h) - integral(depth, sigma - h)) / (2 * h);
    QVERIFY_WITHIN((ramps.byDepth[power] - byDepth) * sigma / scale, 1e-5, "by depth");
    QVERIFY_WITHIN((ramps.bySigma[power] - bySigma) * sigma / scale, 1e-5, "by sigma");
}

void TestLimbFit::levelsDecodeAsEncoded_data()
{
    QTest::addColumn<double>("light");   // 0 to 255
    QTest::addColumn<double>("tone");
    QTest::addColumn<double>("level");   // 255 (light / 255)^tone, by hand

    QTest::newRow("linear, dark") << 3.0 << 1.0 << 3.0;
    QTest::newRow("linear, bright") << 240.0 << 1.0 << 240.0;
    QTest::newRow("gamma 2.2, a fifth") << 51.0 << 1 / 2.2 << 122.695;
    QTest::newRow("gamma 2.2, full") << 255.0 << 1 / 2.2 << 255.0;
    QTest::newRow("gamma 2.2, dark sky") << 2.0 << 1 / 2.2 << 28.151;
}

// Levels encoded with a tone decode to the light again, and the derivatives the fits take match
// the functions' own change.
void TestLimbFit::levelsDecodeAsEncoded()
{
    QFETCH(double, light);
    QFETCH(double, tone);
    QFETCH(double, level);
    const limbfit::Conversion encoded = limbfit::Encode(light, tone);
    QVERIFY_WITHIN(encoded.value - level, 0.01, "level");
    const limbfit::Conversion decoded = limbfit::Decode(encoded.value, tone);
    QVERIFY_WITHIN(decoded.value - light, 1e-9 * 255, "light again");

    const double h = 1e-5;
    auto numeric = [h](auto f) { return (f(+h) - f(-h)) / (2 * h); };
    QVERIFY_WITHIN(encoded.byInput - numeric([&](double d) { return limbfit::Encode(light + d, tone).value; }), 1e-5,
                   "encoded by light");
    QVERIFY_WITHIN(decoded.byInput - numeric([&](double d) { return limbfit::Decode(level + d, tone).value; }), 1e-5,
                   "decoded by level");
}

void TestLimbFit::encodedLevelsAreCounted_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<bool>("encoded");   // the levels gamma-encoded

    QTest::newRow("linear levels") << MercurySun() << false;
    SampleSpec gamma = MercurySun();
    gamma.processing.gamma = 2.2;
    QTest::newRow("levels encoded with gamma 2.2") << gamma << true;
    SampleSpec phone = MercurySun();
    MakePhonePhotograph(phone);
    phone.seed = 8003;
    QTest::newRow("a phone's sharpened photograph of a projection") << phone << true;
    // Read linear, this one's limb looks squeezed; read encoded, round.
    SampleSpec squeezedLooking;
    MakePhonePhotograph(squeezedLooking);
    squeezedLooking.rho = 0.45;
    squeezedLooking.thetaDegrees = 230;
    squeezedLooking.seed = 24;
    QTest::newRow("a phone's photograph that looks squeezed read linear") << squeezedLooking << true;
}

// The fits read the levels as linear; where they are gamma-encoded (by a phone or a camera) the
// limb makes that likely, and the Sun's and Mercury's 1-sigmas then reach the errors the linear
// reading makes (up to half a pixel in the Sun's radius), without growing on linear pictures.
void TestLimbFit::encodedLevelsAreCounted()
{
    QFETCH(SampleSpec, spec);
    QFETCH(bool, encoded);
    TBitmap picture;
    SampleTruth truth;
    const SunFit sun = FitFirstSun(spec, 3, -2, picture, truth);
    const PixelView view = ViewOf(picture);
    QCOMPARE(sun.Failure, FitFailure::None);
    if (encoded)
        QVERIFY2(sun.EncodedChance > 0.5, qPrintable(QString("chance %1").arg(sun.EncodedChance)));
    else
        QVERIFY2(sun.EncodedChance < 0.01, qPrintable(QString("chance %1").arg(sun.EncodedChance)));
    const double sunErrors[3] = {sun.Circle.X - truth.sunCentres[0].x, sun.Circle.Y - truth.sunCentres[0].y,
                                 sun.Circle.Radius - truth.sunRadius};
    const double sunLargest[3] = {0.2, 0.2, encoded ? 0.8 : 0.1};   // 1-sigma, pixels
    for (int i = 0; i < 3; ++i) {
        const double sigma = std::sqrt(sun.Circle.Covariance[i][i]);
        QVERIFY2(std::fabs(sunErrors[i]) <= 3 * sigma && sigma <= sunLargest[i],
                 qPrintable(QString("Sun %1: error %2 at 1-sigma %3").arg(i).arg(sunErrors[i]).arg(sigma)));
    }

    const QString wrong = MercuryBeyondThreeSigma(view, truth, sun);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestLimbFit::levelsAreReadAsTheFileSays_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<bool>("encoded");   // the levels gamma-encoded

    SampleSpec gamma = MercurySun();
    gamma.processing.gamma = 2.2;
    QTest::newRow("levels encoded with gamma 2.2") << gamma << true;
    for (int seed : {8003, 8017}) {
        SampleSpec phone = MercurySun();
        MakePhonePhotograph(phone);
        phone.seed = seed;
        QTest::addRow("a phone's sharpened photograph, seed %d", seed) << phone << true;
    }
    QTest::newRow("linear levels, the file wrongly saying sRGB") << MercurySun() << false;
}

// Where the file says its levels are sRGB, the encoded reading is kept: on encoded pictures the
// Sun's radius comes out as it is (read linear, 0.24 to 0.45 pixels out) and its 1-sigma small;
// on a linear picture whose file says so wrongly, the linear reading's move is counted at the
// chance the limb gives it, and the errors stay within 3 sigma.
void TestLimbFit::levelsAreReadAsTheFileSays()
{
    QFETCH(SampleSpec, spec);
    QFETCH(bool, encoded);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    PixelView view = ViewOf(picture);
    view.LevelsEncoded = true;
    const Start start = KeyStart(truth.sunCentres[0], truth.sunRadius, 2, 3, -2, 1.05);
    const SunFit sun = FitSun(view, start.x, start.y, start.r);
    QCOMPARE(sun.Failure, FitFailure::None);
    QVERIFY(sun.ReadEncoded);
    const QString sunWrong = SunBeyondThreeSigma(sun, truth);
    QVERIFY2(sunWrong.isEmpty(), qPrintable(sunWrong));
    if (encoded) {
        QVERIFY_WITHIN(sun.Circle.Radius - truth.sunRadius, 0.1, "radius");
        QVERIFY_WITHIN(std::sqrt(sun.Circle.Covariance[2][2]), 0.15, "radius's 1-sigma");
    }

    const QString wrong = MercuryBeyondThreeSigma(view, truth, sun);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestLimbFit::overexposedPhotographsAreMeasured_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<bool>("sizeKnown");   // Mercury's size relative to the Sun's known, as from the transit's date
    QTest::addColumn<bool>("limbClipped"); // the disc's light clipped at the limb too, not only inside

    auto overexposed = [](double level, bool grey, int seed) {
        SampleSpec spec = MercurySun();
        spec.width = spec.height = 1100;
        spec.sunRadius = 500;
        spec.rho = 0.6;
        spec.thetaDegrees = 200;
        spec.discLevel = level;
        spec.colour = grey ? SampleColour::Grey : SampleColour::Warm;
        spec.seed = seed;
        return spec;
    };
    QTest::newRow("1.5 times what the levels hold, colour") << overexposed(1.5, false, 21) << false << false;
    QTest::newRow("2.5 times, colour, Mercury's size known") << overexposed(2.5, false, 22) << true << true;
    QTest::newRow("2.5 times, grey") << overexposed(2.5, true, 23) << false << true;
    QTest::newRow("3.5 times, grey, Mercury's size known") << overexposed(3.5, true, 24) << true << true;
}

// An overexposed photograph (the disc's light beyond the top of the scale, clipped): the Sun's
// fit says so where the limb is clipped, and every error of the Sun's circle and of Mercury's lies within 3 sigma, Mercury
// within a tenth of a pixel. (Read as exact, the clipped levels put the Sun's centre off by up to
// 50 sigma, and Mercury's radius by 15 sigma, or a sunspot's umbra was taken for Mercury.)
void TestLimbFit::overexposedPhotographsAreMeasured()
{
    QFETCH(SampleSpec, spec);
    QFETCH(bool, sizeKnown);
    QFETCH(bool, limbClipped);
    TBitmap picture;
    SampleTruth truth;
    const SunFit sun = FitFirstSun(spec, 3, -2, picture, truth);
    QCOMPARE(sun.Failure, FitFailure::None);
    QCOMPARE(sun.Overexposed, limbClipped);
    const QString sunWrong = SunBeyondThreeSigma(sun, truth);
    QVERIFY2(sunWrong.isEmpty(), qPrintable(sunWrong));

    const SamplePoint centre = truth.mercuryCentres[0];
    KnownMercuryShare known;
    if (sizeKnown)
        known = {truth.mercuryRadius / truth.sunRadius, 0.01 * truth.mercuryRadius / truth.sunRadius};
    const PixelView view = ViewOf(picture);
    const QString mercuryWrong = MercuryBeyondThreeSigma(view, truth, sun, known);
    QVERIFY2(mercuryWrong.isEmpty(), qPrintable(mercuryWrong));
    const MercuryFit mercury = FitMercury(view, centre.x + 1, centre.y - 1, 6, sun.Circle, &sun, known);
    QVERIFY_WITHIN(std::hypot(mercury.Circle.X - centre.x, mercury.Circle.Y - centre.y), 0.1, "Mercury's centre");
}

void TestLimbFit::clippedLimbIsReadWithTheSunsDarkening_data()
{
    QTest::addColumn<SampleSpec>("spec");

    auto clipped = [](double level, SampleLimbLaw law, double u, int seed) {
        SampleSpec spec = MercurySun();
        spec.width = spec.height = 1100;
        spec.sunRadius = 500;
        spec.seeingPixels = 1.5;
        spec.discLevel = level;
        spec.limbLaw = law;
        spec.limbDarkening = u;
        spec.seed = seed;
        return spec;
    };
    QTest::newRow("the Sun's darkening, 2 times what the levels hold") << clipped(2, SampleLimbLaw::Solar, 0, 31);
    QTest::newRow("the Sun's darkening, 3.5 times") << clipped(3.5, SampleLimbLaw::Solar, 0, 32);
    QTest::newRow("linear, u 0.4, 2.5 times") << clipped(2.5, SampleLimbLaw::Linear, 0.4, 33);
    QTest::newRow("linear, u 0.7, 4 times") << clipped(4, SampleLimbLaw::Linear, 0.7, 34);
}

// Where the disc's light is clipped at the limb, the limb darkening behind the step's foot is not
// measured; taken as the Sun's within its colours' spread, the radius's 1-sigma stays within a
// quarter of a pixel and still covers its error three times over, also where the limb darkens
// otherwise.
void TestLimbFit::clippedLimbIsReadWithTheSunsDarkening()
{
    QFETCH(SampleSpec, spec);
    TBitmap picture;
    SampleTruth truth;
    const SunFit sun = FitFirstSun(spec, 3, -2, picture, truth);
    QCOMPARE(sun.Failure, FitFailure::None);
    QVERIFY(sun.Overexposed);
    // (With the darkening's terms free, the radius's 1-sigma came out 0.9 and 1.8 pixels at 3.5
    // times and at u 0.4; so taken, 0.04 to 0.16.)
    QVERIFY_WITHIN(std::sqrt(sun.Circle.Covariance[2][2]), 0.25, "radius's 1-sigma");
    const QString wrong = SunBeyondThreeSigma(sun, truth);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestLimbFit::hardClippedRadiusIsHonest_data()
{
    QTest::addColumn<SampleSpec>("spec");

    auto clipped = [](double level, double sunRadius, double seeing, int quality, double noise, SampleColour colour,
                      int seed) {
        SampleSpec spec = RealisticSampleSpec();
        spec.exposure = SampleExposure::Single;
        spec.sunRadius = sunRadius;
        spec.width = spec.height = int(2 * sunRadius + 160);
        spec.seeingPixels = seeing;
        spec.quality = quality;
        spec.noise = noise;
        spec.discLevel = level;
        spec.colour = colour;
        spec.seed = seed;
        return spec;
    };
    QTest::newRow("4 times, small Sun, quality 63") << clipped(3.98, 169, 1.13, 63, 2.4, SampleColour::Warm, 1242);
    QTest::newRow("3.75 times, hardly blurred, quality 100")
        << clipped(3.75, 682, 0.71, 100, 2, SampleColour::Warm, 1227);
    QTest::newRow("3.7 times, quality 72") << clipped(3.7, 614, 1.07, 72, 3.2, SampleColour::Warm, 1109);
    QTest::newRow("3.3 times, grey, quality 95") << clipped(3.33, 932, 0.82, 95, 2.9, SampleColour::Grey, 1332);
}

// Where the disc is so bright that the levels are clipped below the height of the limb's sharp
// step, only its foot tells the edge, and what the limb model misses of it moves the radius the
// more: still within 3 sigma. (Counted as on an unclipped limb, these radii came out 0.1 to 0.4
// pixels off, 4 to 9 sigma.)
void TestLimbFit::hardClippedRadiusIsHonest()
{
    QFETCH(SampleSpec, spec);
    TBitmap picture;
    SampleTruth truth;
    const PixelView view = ViewThroughJpeg(spec, picture, truth);
    const SamplePoint centre = truth.sunCentres[0];
    const SunFit sun = FitSun(view, centre.x + 3, centre.y - 2, 1.02 * truth.sunRadius);
    QCOMPARE(sun.Failure, FitFailure::None);
    QVERIFY(sun.Overexposed);
    const QString wrong = SunBeyondThreeSigma(sun, truth);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// Where the light around Mercury is so overexposed that its blurred shadow hardly dips below the
// top of the scale, nothing is fitted, and the fit says why; so too where the Sun's limb is
// clipped so far down that its radius cannot be told.
void TestLimbFit::washedOutMercuryIsRefused()
{
    SampleSpec spec = MercurySun();
    spec.discLevel = 3.5;
    TBitmap picture;
    SampleTruth truth;
    const SunFit sun = FitFirstSun(spec, 3, -2, picture, truth);
    QCOMPARE(sun.Failure, FitFailure::None);
    const SamplePoint centre = truth.mercuryCentres[0];
    const MercuryFit mercury = FitMercury(ViewOf(picture), centre.x + 1, centre.y - 1, 6, sun.Circle, &sun);
    QCOMPARE(mercury.Failure, FitFailure::Overexposed);
    QCOMPARE(mercury.Circle.X, centre.x + 1);
    QCOMPARE(mercury.Circle.Radius, 6.0);

    spec.discLevel = 8;
    QCOMPARE(FitFirstSun(spec, 3, -2, picture, truth).Failure, FitFailure::Overexposed);
}

void TestLimbFit::mercuryWhereverItFallsInItsPixels_data()
{
    QTest::addColumn<double>("level");    // the disc centre's light, times what the levels hold
    QTest::addColumn<double>("rightPx");  // Mercury's place within its pixel
    QTest::addColumn<double>("downPx");

    QTest::newRow("clipped light, a quarter down") << 3.1 << 0.0 << 0.25;
    QTest::newRow("clipped light, three quarters down") << 3.1 << 0.0 << 0.75;
    QTest::newRow("clipped light, a quarter right, half down") << 3.1 << 0.25 << 0.5;
    QTest::newRow("light within the levels, a quarter right") << 1.0 << 0.25 << 0.0;
}

// Wherever Mercury falls within its pixels, its circle is found where it is, within 3 sigma and
// 0.004 pixels, on a photograph with hardly any noise and no JPEG, whose few pixels of the
// shadow's bottom tell the place when the light around is clipped. (A photograph whose blur was
// applied to the pixels' means put the shadow off by up to 0.01 pixels, as the shadow fell in
// its pixels.)
void TestLimbFit::mercuryWhereverItFallsInItsPixels()
{
    QFETCH(double, level);
    QFETCH(double, rightPx);
    QFETCH(double, downPx);
    SampleSpec spec = RealisticSampleSpec();
    spec.exposure = SampleExposure::Single;
    spec.width = spec.height = 1700;
    spec.sunRadius = 800;
    spec.sunX = 849 + rightPx;
    spec.sunY = 849 + downPx;
    spec.rho = 0;   // Mercury at the Sun's centre, in its pixels as the Sun is
    spec.seeingPixels = 1.5;
    spec.spots.clear();
    spec.skyGradient = spec.scatteredLight = 0;
    spec.colour = SampleColour::Grey;
    spec.noise *= 0.01;
    spec.discLevel = level;
    TBitmap picture;
    const SampleTruth truth = RenderSample(spec, picture);
    const PixelView view = ViewOf(picture);
    const Start start = KeyStart(truth.sunCentres[0], truth.sunRadius, 2, 3, -2, 1.05);
    const SunFit sun = FitSun(view, start.x, start.y, start.r);
    QCOMPARE(sun.Failure, FitFailure::None);

    const SamplePoint centre = truth.mercuryCentres[0];
    const KnownMercuryShare known{truth.mercuryRadius / truth.sunRadius, 0.01 * truth.mercuryRadius / truth.sunRadius};
    const MercuryFit mercury = FitMercury(view, centre.x + 1, centre.y - 1, 8, sun.Circle, &sun, known);
    QCOMPARE(mercury.Failure, FitFailure::None);
    const double errors[2] = {mercury.Circle.X - centre.x, mercury.Circle.Y - centre.y};
    for (int i = 0; i < 2; ++i) {
        const double sigma = std::sqrt(mercury.Circle.Covariance[i][i]);
        QVERIFY_WITHIN(errors[i], std::min(0.004, 3 * sigma), i == 0 ? "Mercury's x" : "Mercury's y");
    }
}

void TestLimbFit::limbsWithoutStepAreCounted_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<bool>("stepless");   // the limb's light falls to nothing at the edge

    QTest::newRow("the Sun's limb") << MercurySun() << false;
    SampleSpec other = MercurySun();
    other.seed = 12;
    other.sunRadius = 300;
    other.seeingPixels = 2;
    QTest::newRow("the Sun's limb, more blurred") << other << false;
    for (double a : {0.5, 0.7}) {
        SampleSpec power = MercurySun();
        power.limbLaw = SampleLimbLaw::Power;
        power.limbDarkening = a;
        power.seed = 13 + int(10 * a);
        QTest::addRow("light as mu^%.1f", a) << power << true;
    }
}

// A limb whose light falls to nothing at the edge (a limb darkening like mu^a) is fitted with its
// edge up to a third of a pixel inside; the fit finds it likely that the limb has no step, and
// the radius's 1-sigma then reaches the error, without growing much on the Sun's own limb.
void TestLimbFit::limbsWithoutStepAreCounted()
{
    QFETCH(SampleSpec, spec);
    QFETCH(bool, stepless);
    TBitmap picture;
    SampleTruth truth;
    const SunFit sun = FitFirstSun(spec, -2, 3, picture, truth);
    QCOMPARE(sun.Failure, FitFailure::None);
    if (stepless)
        QVERIFY2(sun.RampChance > 0.5, qPrintable(QString("chance %1").arg(sun.RampChance)));
    const double error = sun.Circle.Radius - truth.sunRadius;
    const double sigma = std::sqrt(sun.Circle.Covariance[2][2]);
    QVERIFY2(std::fabs(error) <= 3 * sigma && sigma <= (stepless ? 0.5 : 0.25),
             qPrintable(QString("radius: error %1 at 1-sigma %2").arg(error).arg(sigma)));
}

void TestLimbFit::darkSpotsStandApart_data()
{
    QTest::addColumn<QList<QPointF>>("hills");     // centres on a 32 x 24 map, Gaussian of width 2 cells
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<int>("apart");
    QTest::addColumn<double>("least");
    QTest::addColumn<int>("most");
    QTest::addColumn<QList<QPoint>>("peaks");      // highest first

    QTest::newRow("two spots far apart") << QList<QPointF>{{6, 6}, {24, 16}} << QList<double>{0.5, 0.8} << 4 << 0.1
                                         << 5 << QList<QPoint>{{24, 16}, {6, 6}};
    // Mercury beside a larger, darker spot: its own maximum lies on the spot's flank, within a
    // square of the spot's higher cells, but 6 cells from the spot's peak.
    QTest::newRow("small spot on a larger one's flank") << QList<QPointF>{{10, 12}, {16, 12}} << QList<double>{1.0, 0.4}
                                                        << 4 << 0.1 << 5 << QList<QPoint>{{10, 12}, {16, 12}};
    QTest::newRow("two spots closer than apart") << QList<QPointF>{{10, 12}, {13, 12}} << QList<double>{1.0, 0.9} << 4
                                                 << 0.1 << 5 << QList<QPoint>{{11, 12}};
    QTest::newRow("a spot too faint") << QList<QPointF>{{6, 6}, {24, 16}} << QList<double>{0.05, 0.8} << 4 << 0.1 << 5
                                      << QList<QPoint>{{24, 16}};
    QTest::newRow("no more than most") << QList<QPointF>{{4, 4}, {16, 12}, {28, 20}} << QList<double>{0.5, 0.7, 0.6}
                                       << 4 << 0.1 << 2 << QList<QPoint>{{16, 12}, {28, 20}};
    QTest::newRow("a flat top counts once") << QList<QPointF>{} << QList<double>{} << 4 << 0.1 << 5
                                            << QList<QPoint>{{12, 8}};
}

// The dark spots searched are the separate peaks of a contrast map: each of its local maxima,
// highest first, unless a higher one kept is within apart cells.
void TestLimbFit::darkSpotsStandApart()
{
    QFETCH(QList<QPointF>, hills);
    QFETCH(QList<double>, heights);
    QFETCH(int, apart);
    QFETCH(double, least);
    QFETCH(int, most);
    QFETCH(QList<QPoint>, peaks);
    constexpr int Width = 32, Height = 24;
    std::vector<float> map(size_t(Width) * Height, 0.0f);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            double value = 0;
            for (qsizetype h = 0; h < hills.size(); ++h) {
                const double r2 = std::pow(x - hills[h].x(), 2) + std::pow(y - hills[h].y(), 2);
                value += heights[h] * std::exp(-r2 / (2 * 2.0 * 2.0));
            }
            map[size_t(y) * Width + x] = float(value);
        }
    if (hills.isEmpty())   // a plateau of equal cells, 4 x 3
        for (int y = 8; y < 11; ++y)
            for (int x = 12; x < 16; ++x)
                map[size_t(y) * Width + x] = 0.5f;

    const std::vector<limbfit::MapPeak> found = limbfit::SeparatePeaks(map, Width, Height, apart, least, most);
    QCOMPARE(qsizetype(found.size()), peaks.size());
    for (qsizetype k = 0; k < peaks.size(); ++k) {
        QVERIFY2(std::abs(found[k].x - peaks[k].x()) <= 1 && std::abs(found[k].y - peaks[k].y()) <= 1,
                 qPrintable(QString("peak %1 at %2, %3").arg(k).arg(found[k].x).arg(found[k].y)));
        if (k > 0)
            QVERIFY(found[k].value <= found[k - 1].value);
    }
}

// Small, dim, blurred Suns without sunspots, Mercury a faint dot on them: the search on the
// whole disc names Mercury first. The limb's light falls by much of the disc's within a ring of
// the search's map, so that against the ring's light alone the ring's outer pixels looked as
// dark as Mercury, and filled the places of the candidates.
void TestLimbFit::faintMercuryOutranksTheLimb_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::newRow("radius 154, blur 1.9, near the limb") << SpotlessSun({154, 1.86, 0.47, 1.5, 95, 0.908, 86, 1});
    QTest::newRow("radius 154, blur 1.9, halfway") << SpotlessSun({154, 1.86, 0.47, 1.5, 95, 0.5, 200, 2});
    QTest::newRow("radius 200, blur 2.4, noisy") << SpotlessSun({200, 2.4, 0.87, 4, 95, 0.8, 170, 3});
    QTest::newRow("radius 250, blur 2.4, dim") << SpotlessSun({250, 2.4, 0.5, 2.5, 95, 0.9, 300, 4});
    // Mercury of 0.9 pixels' radius under a blur of 2.4: its shadow takes only some 0.07 of the
    // light over its square.
    QTest::newRow("radius 156, blur 2.4, Mercury under a pixel") << SpotlessSun({156, 2.4, 0.92, 0.8, 95, 0.6, 120, 5});
    QTest::newRow("radius 160, blur 2.5, halfway") << SpotlessSun({160, 2.5, 0.7, 1.5, 95, 0.4, 250, 6});
}

void TestLimbFit::faintMercuryOutranksTheLimb()
{
    QFETCH(SampleSpec, spec);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    FittedCircle sun;
    sun.X = truth.sunCentres[0].x;
    sun.Y = truth.sunCentres[0].y;
    sun.Radius = truth.sunRadius;
    const std::vector<MercuryCandidate> candidates = FindMercuryCandidates(ViewOf(picture), sun);
    QVERIFY(!candidates.empty());
    const double miss = std::hypot(candidates[0].X - truth.mercuryCentres[0].x, candidates[0].Y - truth.mercuryCentres[0].y);
    QVERIFY2(miss < 2, qPrintable(QString("the first candidate %1 pixels from Mercury").arg(miss)));
}

QTEST_GUILESS_MAIN(TestLimbFit)
#include "test_limbfit.moc"
