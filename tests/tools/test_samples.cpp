#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

#include "core/picturefile.h"
#include "harness/TestFiles.h"
#include "library/bitmap.h"
#include "tools/samples.h"

Q_DECLARE_METATYPE(SampleSpec)
Q_DECLARE_METATYPE(SampleTables)

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;

int Green(const TBitmap& picture, int x, int y)
{
    return int((picture.ScanLine(y)[x] >> 8) & 0xff);
}

// A small picture that renders quickly: R = 100 px, both Suns inside 700 x 400 pixels.
SampleSpec SmallSpec()
{
    SampleSpec spec;
    spec.width = 700;
    spec.height = 400;
    spec.sunRadius = 100;
    spec.noise = 0;
    return spec;
}

SampleSpec Noiseless(SampleSpec spec)
{
    spec.noise = 0;
    return spec;
}

// Where a row through the Sun's centre leaves the disc on the side direction (+1 right, -1
// left): the crossing of the level halfway between the sky and the light just inside the limb,
// interpolated between pixels. Starts 3 pixels inside the limb and walks outwards.
double LimbCrossing(const TBitmap& picture, SamplePoint sun, double radius, int direction)
{
    const int y = int(std::lround(sun.y));
    const int inside = int(std::lround(sun.x + direction * (radius - 3)));
    const double sky = Green(picture, 0, 0);
    const double threshold = (sky + Green(picture, inside, y)) / 2;
    int x = inside;
    while (Green(picture, x + direction, y) >= threshold)
        x += direction;
    const double before = Green(picture, x, y);
    const double after = Green(picture, x + direction, y);
    return x + direction * (before - threshold) / (before - after);
}

// Half-width of the square searched around Mercury, pixels.
int MercuryReach(double mercuryRadius)
{
    return int(std::ceil(2 * mercuryRadius)) + 3;
}

// The darkest value in the square around Mercury's rounded centre.
int DarkestAround(const TBitmap& picture, int cx, int cy, int reach)
{
    int darkest = 255;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
            darkest = std::min(darkest, Green(picture, x, y));
    return darkest;
}

// Centre of the light that Mercury takes away: the deficit against the mean of the square's
// border, counted above a tenth of the deepest deficit so that the slope of the limb darkening
// across the square adds nothing.
SamplePoint DarkCentroid(const TBitmap& picture, int cx, int cy, int reach)
{
    double border = 0;
    int borderCount = 0;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
            if (std::abs(x - cx) == reach || std::abs(y - cy) == reach) {
                border += Green(picture, x, y);
                ++borderCount;
            }
    border /= borderCount;
    const double floor = (border - DarkestAround(picture, cx, cy, reach)) / 10;
    double sum = 0, sumX = 0, sumY = 0;
    for (int y = cy - reach + 1; y < cy + reach; ++y)
        for (int x = cx - reach + 1; x < cx + reach; ++x) {
            const double weight = std::max(0.0, border - Green(picture, x, y) - floor);
            sum += weight;
            sumX += weight * x;
            sumY += weight * y;
        }
    return {sumX / sum, sumY / sum};
}

// The first pixel where the image read back differs from the rendered one, as text; empty when
// none does.
QString FirstDifference(const QImage& image, const TBitmap& rendered)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rendered.Height(); ++y)
        for (int x = 0; x < rendered.Width(); ++x)
            if (rgb.pixel(x, y) != rendered.ScanLine(y)[x])
                return QString("(%1, %2): %3 read, %4 rendered")
                    .arg(x).arg(y).arg(rgb.pixel(x, y), 8, 16).arg(rendered.ScanLine(y)[x], 8, 16);
    return {};
}

// Direction from a to b in degrees, y up, in (-180, 180].
double Direction(SamplePoint a, SamplePoint b)
{
    const double degrees = std::atan2(a.y - b.y, b.x - a.x) / RadiansPerDegree;
    return degrees == -180 ? 180 : degrees;
}

QMap<QString, QString> ParseTruth(const QString& text)
{
    QMap<QString, QString> values;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(" = ");
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 3));
    }
    return values;
}

QString Near(double actual, double expected, double tolerance)
{
    if (std::abs(actual - expected) <= tolerance)
        return {};
    return QString("%1 is not within %2 of %3").arg(actual, 0, 'f', 6).arg(tolerance).arg(expected, 0, 'f', 6);
}

#define QVERIFY_NEAR(actual, expected, tolerance)                                      \
    do {                                                                               \
        const QString failure = Near((actual), (expected), (tolerance));               \
        QVERIFY2(failure.isEmpty(), qPrintable(#actual ": " + failure));               \
    } while (false)

} // namespace

class TestSamples : public QObject {
    Q_OBJECT

private slots:
    void defaultsShowTheTransitOf2016();
    void truthAgreesWithPixels_data();
    void truthAgreesWithPixels();
    void positionMatchesDirectComputation_data();
    void positionMatchesDirectComputation();
    void writtenFilesReadBack_data();
    void writtenFilesReadBack();
    void truthFileNamesWhatTheExposureNeeds_data();
    void truthFileNamesWhatTheExposureNeeds();
    void seedDecidesTheBytes_data();
    void seedDecidesTheBytes();
    void impossibleSpecsAreRefused_data();
    void impossibleSpecsAreRefused();
    void solarLimbDarkeningFollowsNeckelAndLabs_data();
    void solarLimbDarkeningFollowsNeckelAndLabs();
    void spotsLieAlikeOnBothImages();
    void skyBrightensAcrossThePicture();
    void limbOutsideThePictureIsCounted_data();
    void limbOutsideThePictureIsCounted();
    void realisticTruthNamesItsFeatures();
    void jpegRoundTripKeepsThePicture();
    void jpegTablesOfAnotherShapeQuantizeAsCoarsely_data();
    void jpegTablesOfAnotherShapeQuantizeAsCoarsely();
};

void TestSamples::defaultsShowTheTransitOf2016()
{
    const SampleTruth truth = SampleGeometry(SampleSpec{});
    // 15"/s x cos 17.5 deg x 150 s = 2145.86", at 400 px per 15.84'.
    QCOMPARE(std::lround(truth.shiftPixels * 100), 90314L);
    QCOMPARE(std::lround(truth.mercuryRadius * 1000), 2540L);
    QCOMPARE(truth.sunCentres.size(), size_t(2));
    // The two Suns lie symmetrically about the picture's middle, inside it.
    QCOMPARE(truth.sunCentres[0].x + truth.sunCentres[1].x, double(truth.width - 1));
    QCOMPARE(truth.sunCentres[0].y + truth.sunCentres[1].y, double(truth.height - 1));
    QVERIFY(SunsInsidePicture(truth));
    // Larger than a 1280 x 1024 screen, so the picture is decoded at a reduced size.
    QVERIFY(truth.width > 1280 || truth.height > 1024);
}

void TestSamples::truthAgreesWithPixels_data()
{
    QTest::addColumn<SampleSpec>("spec");

    QTest::newRow("2016-05-09 double exposure") << Noiseless(SampleSpec{});

    SampleSpec single = SmallSpec();
    single.exposure = SampleExposure::Single;
    single.colour = SampleColour::Grey;
    single.sunX = 301.3;
    single.sunY = 180.8;
    single.psiDegrees = 30;
    single.thetaDegrees = 100;
    single.rho = 0.5;
    QTest::newRow("single exposure, grey, off centre") << single;

    SampleSpec diagonal = SmallSpec();
    diagonal.height = 700;
    diagonal.psiDegrees = -120;
    diagonal.thetaDegrees = 45;
    diagonal.declinationDegrees = -5;
    diagonal.timeDifferenceSeconds = 300;
    QTest::newRow("double exposure shifted down and left") << diagonal;

    SampleSpec sharp = SmallSpec();
    sharp.seeingPixels = 0;
    sharp.sunRadius = 130;
    sharp.rho = 0.95;
    sharp.thetaDegrees = 260;
    QTest::newRow("no seeing, Mercury near the limb") << sharp;
}

void TestSamples::truthAgreesWithPixels()
{
    QFETCH(SampleSpec, spec);
    TBitmap picture;
    const SampleTruth truth = RenderSample(spec, picture);
    QCOMPARE(picture.Width(), spec.width);
    QCOMPARE(picture.Height(), spec.height);
    QVERIFY(SunsInsidePicture(truth));

    for (size_t k = 0; k < truth.sunCentres.size(); ++k) {
        const SamplePoint sun = truth.sunCentres[k];
        const double dy = std::lround(sun.y) - sun.y;
        const double halfChord = std::sqrt(truth.sunRadius * truth.sunRadius - dy * dy);
        QVERIFY_NEAR(LimbCrossing(picture, sun, truth.sunRadius, -1), sun.x - halfChord, 0.5);
        QVERIFY_NEAR(LimbCrossing(picture, sun, truth.sunRadius, +1), sun.x + halfChord, 0.5);

        const SamplePoint mercury = truth.mercuryCentres[k];
        const int cx = int(std::lround(mercury.x));
        const int cy = int(std::lround(mercury.y));
        const int reach = MercuryReach(truth.mercuryRadius);
        QCOMPARE(Green(picture, cx, cy), DarkestAround(picture, cx, cy, reach));
        const SamplePoint centroid = DarkCentroid(picture, cx, cy, reach);
        QVERIFY_NEAR(centroid.x, mercury.x, 0.15);
        QVERIFY_NEAR(centroid.y, mercury.y, 0.15);
    }

    if (spec.exposure == SampleExposure::Double) {
        const double arcsec = 15 * std::cos(spec.declinationDegrees * RadiansPerDegree) * spec.timeDifferenceSeconds;
        const double pixels = arcsec * spec.sunRadius / (spec.sunAngularRadiusArcmin * 60);
        const double psi = spec.psiDegrees * RadiansPerDegree;   // radians
        QVERIFY_NEAR(truth.sunCentres[1].x - truth.sunCentres[0].x, pixels * std::cos(psi), 1e-9);
        QVERIFY_NEAR(truth.sunCentres[1].y - truth.sunCentres[0].y, -pixels * std::sin(psi), 1e-9);
    }
}

void TestSamples::positionMatchesDirectComputation_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<double>("psi");     // degrees, as measured
    QTest::addColumn<double>("theta");   // degrees, as the measurement states it

    auto spec = [](SampleExposure exposure, double psi, double theta, double rho) {
        SampleSpec s = SmallSpec();
        s.exposure = exposure;
        s.psiDegrees = psi;
        s.thetaDegrees = theta;
        s.rho = rho;
        return s;
    };
    const auto two = SampleExposure::Double;
    const auto one = SampleExposure::Single;
    QTest::newRow("defaults") << SampleSpec{} << 0.0 << 178.0;
    QTest::newRow("double, psi -120") << spec(two, -120, 45, 0.3) << -120.0 << 45.0;
    QTest::newRow("double, psi 400 measured as 40") << spec(two, 400, 10, 0.7) << 40.0 << 10.0;
    QTest::newRow("double, direction past 180 is not reduced") << spec(two, 170, 20, 0.6) << 170.0 << -340.0;
    QTest::newRow("single, reduced into 0 to 360") << spec(one, 30, 300, 0.4) << 30.0 << 300.0;
    QTest::newRow("single, negative rotation") << spec(one, -30, 350, 0.9) << -30.0 << 350.0;
    SampleSpec moved = spec(two, 0, 120, 0.5);   // Mercury 2 has moved on along its path
    moved.rho2 = 0.55;
    moved.theta2Degrees = 118;
    QTest::newRow("double, Mercury 2 elsewhere") << moved << 0.0 << 120.0;
}

void TestSamples::positionMatchesDirectComputation()
{
    QFETCH(SampleSpec, spec);
    QFETCH(double, psi);
    QFETCH(double, theta);
    const SampleTruth truth = SampleGeometry(spec);
    QVERIFY_NEAR(truth.psiDegrees, psi, 1e-9);

    const bool twoSuns = spec.exposure == SampleExposure::Double;
    const double measuredPsi =   // degrees
        twoSuns ? Direction(truth.sunCentres[0], truth.sunCentres[1]) : spec.psiDegrees;
    for (size_t k = 0; k < truth.sunCentres.size(); ++k) {
        const SamplePoint sun = truth.sunCentres[k];
        const SamplePoint mercury = truth.mercuryCentres[k];
        const double rho = std::hypot(mercury.x - sun.x, mercury.y - sun.y) / truth.sunRadius;
        double directTheta = Direction(sun, mercury) - measuredPsi;   // degrees
        if (!twoSuns && directTheta < 0)
            directTheta += 360;
        const double specRho = k == 1 ? spec.rho2.value_or(spec.rho) : spec.rho;
        const double specTheta = k == 1 ? spec.theta2Degrees.value_or(theta) : theta;   // degrees
        QVERIFY_NEAR(rho, specRho, 1e-9);
        QVERIFY_NEAR(k == 1 ? truth.rho2 : truth.rho, rho, 1e-9);
        QVERIFY_NEAR(directTheta, specTheta, 1e-9);
        QVERIFY_NEAR(k == 1 ? truth.theta2Degrees : truth.thetaDegrees, directTheta, 1e-9);
    }
    QVERIFY_NEAR(truth.xPrime2, truth.rho2 * std::cos(truth.theta2Degrees * RadiansPerDegree), 1e-9);
    QVERIFY_NEAR(truth.yPrime2, truth.rho2 * std::sin(truth.theta2Degrees * RadiansPerDegree), 1e-9);
    QVERIFY_NEAR(truth.xPrime, spec.rho * std::cos(theta * RadiansPerDegree), 1e-9);
    QVERIFY_NEAR(truth.yPrime, spec.rho * std::sin(theta * RadiansPerDegree), 1e-9);
    if (twoSuns) {
        // The Sun's angular radius as a measurement of the exact centres computes it.
        const double shift = std::hypot(truth.sunCentres[1].x - truth.sunCentres[0].x,
                                        truth.sunCentres[1].y - truth.sunCentres[0].y);
        const double rhoS = std::cos(spec.declinationDegrees * RadiansPerDegree) * 15 * spec.timeDifferenceSeconds
                            / 60 / shift * truth.sunRadius;
        QVERIFY_NEAR(rhoS, truth.sunAngularRadiusArcmin, 1e-9);
    }
}

void TestSamples::writtenFilesReadBack_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("JPEG in colour") << "Hannover1200.jpg" << false << QByteArray("jpeg");
    QTest::newRow("grey JPEG, upper-case .JPEG") << "grey.JPEG" << true << QByteArray("jpeg");
    QTest::newRow("BMP") << "sample.bmp" << false << QByteArray("bmp");
    QTest::newRow("any other ending gives BMP") << "sample.jpg.dat" << true << QByteArray("bmp");
}

void TestSamples::writtenFilesReadBack()
{
    QFETCH(QString, fileName);
    QFETCH(bool, grey);
    QFETCH(QByteArray, format);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(fileName);
    SampleSpec spec = SmallSpec();
    spec.colour = grey ? SampleColour::Grey : SampleColour::Warm;
    const SampleTruth truth = WriteSample(spec, path.toStdString());
    QCOMPARE(QString::fromStdString(truth.pictureFile), path);

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(spec.width, spec.height));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.isGrayscale(), grey);

    // The written pixels are the rendered ones: exactly for BMP, within JPEG's loss in the
    // smooth middle of the disc.
    TBitmap rendered;
    RenderSample(spec, rendered);
    const int tolerance = format == "bmp" ? 0 : 3;
    const int x = int(std::lround(truth.sunCentres[0].x));
    const int y = int(std::lround(truth.sunCentres[0].y));
    const int written = qGreen(image.pixel(x, y));
    QVERIFY2(std::abs(written - Green(rendered, x, y)) <= tolerance,
             qPrintable(QString("green %1 written, %2 rendered").arg(written).arg(Green(rendered, x, y))));
    if (format == "bmp")
        QCOMPARE(FirstDifference(image, rendered), QString());

    const QMap<QString, QString> values = ParseTruth(QString::fromLatin1(ReadFileBytes(path + ".truth.txt")));
    QCOMPARE(values.value("picture"), path);
    QCOMPARE(values.value("width").toInt(), spec.width);
    QCOMPARE(values.value("height").toInt(), spec.height);
}

void TestSamples::truthFileNamesWhatTheExposureNeeds_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<QStringList>("keys");

    const QStringList common{"width", "height", "exposure", "sun_images", "sun1_x", "sun1_y", "sun_radius",
                             "mercury1_x", "mercury1_y", "mercury_radius", "psi", "rho'", "theta'", "x'", "y'",
                             "time", "noise", "seed"};
    SampleSpec single = SmallSpec();
    single.exposure = SampleExposure::Single;
    QTest::newRow("single exposure") << single << common;
    QTest::newRow("double exposure")
        << SmallSpec()
        << common + QStringList{"sun2_x", "sun2_y", "mercury2_x", "mercury2_y", "shift", "rhoS", "declination",
                                "time_difference"};
}

void TestSamples::truthFileNamesWhatTheExposureNeeds()
{
    QFETCH(SampleSpec, spec);
    QFETCH(QStringList, keys);
    const SampleTruth truth = SampleGeometry(spec);
    const std::string text = TruthText(truth);
    QVERIFY(std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 32 && c < 127); }));
    const QMap<QString, QString> values = ParseTruth(QString::fromStdString(text));
    QStringList actual = values.keys();
    actual.sort();
    keys.sort();
    QCOMPARE(actual, keys);
    QCOMPARE(values.value("sun_images").toInt(), int(truth.sunCentres.size()));
    QCOMPARE(values.value("sun1_x"), QString::number(truth.sunCentres[0].x, 'f', 4));
    QCOMPARE(values.value("mercury1_y"), QString::number(truth.mercuryCentres[0].y, 'f', 4));
    QCOMPARE(values.value("theta'"), QString::number(truth.thetaDegrees, 'f', 6));
    QCOMPARE(values.value("time"), QString("12:00:00"));
}

void TestSamples::seedDecidesTheBytes_data()
{
    QTest::addColumn<quint64>("secondSeed");
    QTest::addColumn<bool>("identical");

    QTest::newRow("same seed") << quint64(7) << true;
    QTest::newRow("other seed") << quint64(8) << false;
}

void TestSamples::seedDecidesTheBytes()
{
    QFETCH(quint64, secondSeed);
    QFETCH(bool, identical);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SampleSpec spec = SmallSpec();
    spec.noise = 3;
    spec.seed = 7;
    WriteSample(spec, folder.filePath("first.jpg").toStdString());
    spec.seed = secondSeed;
    WriteSample(spec, folder.filePath("second.jpg").toStdString());
    const QByteArray first = ReadFileBytes(folder.filePath("first.jpg"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(first == ReadFileBytes(folder.filePath("second.jpg")), identical);
}

void TestSamples::impossibleSpecsAreRefused_data()
{
    QTest::addColumn<SampleSpec>("spec");

    auto changed = [](auto change) {
        SampleSpec spec = SmallSpec();
        change(spec);
        return spec;
    };
    QTest::newRow("no width") << changed([](SampleSpec& s) { s.width = 0; });
    QTest::newRow("Sun radius 0") << changed([](SampleSpec& s) { s.sunRadius = 0; });
    QTest::newRow("negative rho'") << changed([](SampleSpec& s) { s.rho = -0.1; });
    QTest::newRow("quality 101") << changed([](SampleSpec& s) { s.quality = 101; });
    QTest::newRow("time without seconds") << changed([](SampleSpec& s) { s.time = "12:00"; });
    QTest::newRow("double exposure without time between") << changed([](SampleSpec& s) { s.timeDifferenceSeconds = 0; });
    QTest::newRow("double exposure at the pole") << changed([](SampleSpec& s) { s.declinationDegrees = 90; });
    QTest::newRow("psi not a number") << changed([](SampleSpec& s) { s.psiDegrees = std::nan(""); });
    QTest::newRow("negative sky gradient") << changed([](SampleSpec& s) { s.skyGradient = -0.1; });
    QTest::newRow("scattered light without scale") << changed([](SampleSpec& s) { s.scatteredLightScale = 0; });
    QTest::newRow("Mercury of no size") << changed([](SampleSpec& s) { s.mercuryAngularRadiusArcsec = 0; });
    QTest::newRow("dark disc") << changed([](SampleSpec& s) { s.discLevel = 0; });
    QTest::newRow("penumbra inside its umbra")
        << changed([](SampleSpec& s) { s.spots.push_back(SampleSpot{0.5, 0, 0.02, 0.01, 0.2, 0.7, 0}); });
    QTest::newRow("spot beyond the limb")
        << changed([](SampleSpec& s) { s.spots.push_back(SampleSpot{1.2, 0, 0.01, 0.02, 0.2, 0.7, 0}); });
}

void TestSamples::impossibleSpecsAreRefused()
{
    QFETCH(SampleSpec, spec);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SampleGeometry(spec));
    TBitmap picture;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RenderSample(spec, picture));
    QVERIFY(picture.Empty());
}

void TestSamples::solarLimbDarkeningFollowsNeckelAndLabs_data()
{
    QTest::addColumn<double>("mu");
    QTest::addColumn<double>("light");   // I(mu) / I(1)

    // Neckel & Labs (1994) at 559.95 nm: A0 = 0.26892 at the limb, the polynomial's sum 1 at the
    // centre; in between as the table's coefficients give it (half way out in mu about 0.71, as
    // the Sun shows in green light).
    QTest::newRow("limb") << 0.0 << 0.26892;
    QTest::newRow("mu 0.1") << 0.1 << 0.38918;
    QTest::newRow("mu 0.5") << 0.5 << 0.7131;
    QTest::newRow("mu 0.6, 0.8 solar radii out") << 0.6 << 0.7764;
    QTest::newRow("centre") << 1.0 << 1.0;
}

void TestSamples::solarLimbDarkeningFollowsNeckelAndLabs()
{
    QFETCH(double, mu);
    QFETCH(double, light);
    QVERIFY_NEAR(SolarLimbLight(mu), light, 5e-5);

    // The rendered disc follows the law: at mu, i.e. sqrt(1 - mu^2) solar radii out to the right.
    SampleSpec spec = SmallSpec();
    spec.exposure = SampleExposure::Single;
    spec.colour = SampleColour::Grey;
    spec.limbLaw = SampleLimbLaw::Solar;
    spec.seeingPixels = 0;
    spec.sunRadius = 150;
    spec.sunX = 300;
    spec.sunY = 200;
    spec.rho = 0.5;
    spec.thetaDegrees = 90;
    TBitmap picture;
    RenderSample(spec, picture);
    const double sky = Green(picture, 0, 0);
    const double centre = Green(picture, 300, 200) - sky;
    const int x = int(std::lround(300 + 150 * std::sqrt(1 - mu * mu)));
    if (x < 450)   // the limb's own pixel is only partly covered
        QVERIFY_NEAR((Green(picture, x, 200) - sky) / centre, SolarLimbLight(std::sqrt(1 - std::pow((x - 300) / 150.0, 2))),
                     0.01);
}

void TestSamples::spotsLieAlikeOnBothImages()
{
    SampleSpec spec = Noiseless(SmallSpec());
    spec.seeingPixels = 0;
    spec.spots = {SampleSpot{0.4, 60, 0.06, 0.14, 0.2, 0.7, 1}};
    TBitmap picture;
    const SampleTruth truth = RenderSample(spec, picture);
    QCOMPARE(truth.spotCentres.size(), size_t(2));
    for (size_t k = 0; k < 2; ++k) {
        const SamplePoint expected{truth.sunCentres[k].x + 40 * std::cos(60 * RadiansPerDegree),
                                   truth.sunCentres[k].y - 40 * std::sin(60 * RadiansPerDegree)};
        QVERIFY_NEAR(truth.spotCentres[k][0].x, expected.x, 1e-9);
        QVERIFY_NEAR(truth.spotCentres[k][0].y, expected.y, 1e-9);
    }
    // The same darkness on both images: the umbra at its centre, the penumbra beyond it, the
    // photosphere untouched on the other side of the Sun's centre.
    const SamplePoint sun1 = truth.sunCentres[0];
    const SamplePoint sun2 = truth.sunCentres[1];
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {9.0, 0.0}, {-20.0, 34.6}}) {
        const int x1 = int(std::lround(truth.spotCentres[0][0].x + dx)), y1 = int(std::lround(truth.spotCentres[0][0].y + dy));
        const int x2 = int(std::lround(x1 + sun2.x - sun1.x)), y2 = int(std::lround(y1 + sun2.y - sun1.y));
        QCOMPARE(Green(picture, x1, y1), Green(picture, x2, y2));
    }
    const int cx = int(std::lround(truth.spotCentres[0][0].x)), cy = int(std::lround(truth.spotCentres[0][0].y));
    const int mirrorX = int(std::lround(2 * sun1.x - cx)), mirrorY = int(std::lround(2 * sun1.y - cy));
    const double photosphere = Green(picture, mirrorX, mirrorY) - 10;   // the same distance from the centre
    QVERIFY_NEAR((Green(picture, cx, cy) - 10) / photosphere, 0.2, 0.02);
    QVERIFY_NEAR((Green(picture, cx + 9, cy) - 10) / photosphere, 0.7, 0.03);
}

void TestSamples::skyBrightensAcrossThePicture()
{
    SampleSpec spec = Noiseless(SmallSpec());
    spec.exposure = SampleExposure::Single;
    spec.skyGradient = 0.1;
    spec.skyGradientDegrees = 0;   // rising to the right
    TBitmap picture;
    RenderSample(spec, picture);
    // Green: sky 10, disc 226; the sky gains a tenth of the difference from left to right.
    QCOMPARE(Green(picture, 0, 5), 10);
    QCOMPARE(Green(picture, spec.width - 1, 5), 32);
    QCOMPARE(Green(picture, spec.width / 2, 5), 21);
    QCOMPARE(Green(picture, spec.width - 1, 5), Green(picture, spec.width - 1, spec.height - 6));

    // Scattered light: as bright as the gradient's step at the limb, half of it a tenth of the
    // Sun's radius beyond, nothing to speak of far away.
    spec.skyGradient = 0;
    spec.scatteredLight = 0.1;
    spec.scatteredLightScale = 0.1;
    const SampleTruth truth = RenderSample(spec, picture);
    const int x = int(std::lround(truth.sunCentres[0].x + 1.1 * truth.sunRadius));
    const int y = int(std::lround(truth.sunCentres[0].y));
    QVERIFY(std::abs(Green(picture, x, y) - (10 + 216 * 0.05)) <= 1);
    QCOMPARE(Green(picture, 0, 0), 10 + int(std::lround(216 * 0.1 / (1 + std::pow(std::hypot(truth.sunCentres[0].x,
                                                                                                truth.sunCentres[0].y)
                                                                                     / truth.sunRadius - 1, 2) / 0.01))));
}

void TestSamples::limbOutsideThePictureIsCounted_data()
{
    QTest::addColumn<double>("sunX");
    QTest::addColumn<double>("sunY");
    QTest::addColumn<double>("share");

    // Pixels cover [-0.5, width - 0.5]; with the centre d inside an edge, acos(d / R) / pi of
    // the limb lies beyond it.
    QTest::newRow("inside") << 350.0 << 200.0 << 0.0;
    QTest::newRow("a fifth beyond the left side") << 100 * std::cos(0.2 * std::numbers::pi) - 0.5 << 200.0 << 0.2;
    QTest::newRow("half beyond the top") << 350.0 << -0.5 << 0.5;
    QTest::newRow("centre on the corner") << -0.5 << -0.5 << 0.75;
}

void TestSamples::limbOutsideThePictureIsCounted()
{
    QFETCH(double, sunX);
    QFETCH(double, sunY);
    QFETCH(double, share);
    SampleSpec spec = SmallSpec();
    spec.exposure = SampleExposure::Single;
    spec.sunX = sunX;
    spec.sunY = sunY;
    const SampleTruth truth = SampleGeometry(spec);
    QCOMPARE(truth.limbOutside.size(), size_t(1));
    QVERIFY_NEAR(truth.limbOutside[0], share, 0.001);
    QCOMPARE(SunsInsidePicture(truth), share == 0);
    const QMap<QString, QString> values = ParseTruth(QString::fromStdString(TruthText(truth)));
    QCOMPARE(values.contains("sun1_limb_outside"), share > 0);
}

void TestSamples::realisticTruthNamesItsFeatures()
{
    SampleSpec spec = RealisticSampleSpec();
    QCOMPARE(spec.spots.size(), size_t(2));
    QVERIFY(std::any_of(spec.spots.begin(), spec.spots.end(), [](const SampleSpot& s) { return s.rho > 0.9; }));
    const SampleTruth truth = SampleGeometry(spec);
    QVERIFY_NEAR(truth.mercuryRadius, 400 * 6.035 / 60 / 15.84, 1e-9);   // no least size
    const QMap<QString, QString> values = ParseTruth(QString::fromStdString(TruthText(truth)));
    for (const char* key : {"limb_darkening", "sky_gradient", "scattered_light", "sun1_spot1_x", "sun1_spot2_y",
                            "sun2_spot1_x", "sun2_spot2_y"})
        QVERIFY2(values.contains(key), key);
    QCOMPARE(values.value("limb_darkening"), QString("Neckel & Labs 1994, 559.95 nm"));

    // Mercury's least size applies to the plain samples only.
    spec.mercuryMinimumRadius = MercuryMinimumRadiusPixels;
    spec.sunRadius = 100;
    QCOMPARE(SampleGeometry(spec).mercuryRadius, MercuryMinimumRadiusPixels);
}

void TestSamples::jpegRoundTripKeepsThePicture()
{
    SampleSpec spec = SmallSpec();
    spec.noise = 2;
    TBitmap rendered, decoded;
    const SampleTruth truth = RenderSample(spec, rendered);
    const SampleTruth again = RenderSampleThroughJpeg(spec, decoded);
    QCOMPARE(TruthText(again), TruthText(truth));
    QCOMPARE(decoded.Width(), rendered.Width());
    QCOMPARE(decoded.Height(), rendered.Height());
    // Within JPEG's loss everywhere, and not the same pixels.
    int largest = 0;
    bool differs = false;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            largest = std::max(largest, std::abs(Green(decoded, x, y) - Green(rendered, x, y)));
            differs |= decoded.ScanLine(y)[x] != rendered.ScanLine(y)[x];
        }
    QVERIFY(differs);
    QVERIFY2(largest <= 16, qPrintable(QString("green differs by %1").arg(largest)));
}

// The luminance quantization table a JPEG file holds, in natural order.
std::vector<int> LuminanceTableOf(const std::vector<unsigned char>& file)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    std::vector<int> table;
    if (const JQUANT_TBL* t = cinfo.quant_tbl_ptrs[0])
        table.assign(t->quantval, t->quantval + DCTSIZE2);
    jpeg_destroy_decompress(&cinfo);
    return table;
}

void TestSamples::jpegTablesOfAnotherShapeQuantizeAsCoarsely_data()
{
    QTest::addColumn<SampleTables>("tables");
    QTest::addColumn<int>("quality");
    QTest::newRow("flat, quality 70") << SampleTables::Flat << 70;
    QTest::newRow("steep, quality 70") << SampleTables::Steep << 70;
    QTest::newRow("flat, quality 90") << SampleTables::Flat << 90;
    QTest::newRow("steep, quality 90") << SampleTables::Steep << 90;
}

// A flat or steep luminance table quantizes as coarsely on the whole as libjpeg's standard one at
// the same quality (the scale the fits read from the file), and has its shape: every entry alike,
// or the finest detail (the last entry) far coarser against the coarsest (the first) than the
// standard table's 99 against 16.
void TestSamples::jpegTablesOfAnotherShapeQuantizeAsCoarsely()
{
    QFETCH(SampleTables, tables);
    QFETCH(int, quality);
    SampleSpec spec = SmallSpec();
    spec.quality = quality;
    TBitmap picture;
    std::vector<unsigned char> standardFile, shapedFile;
    RenderSampleThroughJpeg(spec, picture, standardFile);
    spec.processing.tables = tables;
    RenderSampleThroughJpeg(spec, picture, shapedFile);
    const double standard = JpegQuantizationScale(standardFile), shaped = JpegQuantizationScale(shapedFile);
    // Entries are whole numbers: a flat table's at quality 90, all about 6.6, come out 7.
    QVERIFY2(std::fabs(shaped / standard - 1) < 0.08,
             qPrintable(QString("scale %1 against the standard table's %2").arg(shaped).arg(standard)));
    const std::vector<int> table = LuminanceTableOf(shapedFile);
    QCOMPARE(int(table.size()), DCTSIZE2);
    if (tables == SampleTables::Flat)
        QCOMPARE(*std::max_element(table.begin(), table.end()), *std::min_element(table.begin(), table.end()));
    else
        QVERIFY2(double(table[63]) / table[0] > 1.5 * 99.0 / 16,
                 qPrintable(QString("finest %1 against coarsest %2").arg(table[63]).arg(table[0])));
}

QTEST_GUILESS_MAIN(TestSamples)
#include "test_samples.moc"
