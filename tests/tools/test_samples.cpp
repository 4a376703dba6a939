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

#include "harness/TestFiles.h"
#include "library/bitmap.h"
#include "tools/samples.h"

Q_DECLARE_METATYPE(SampleSpec)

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
}

void TestSamples::impossibleSpecsAreRefused()
{
    QFETCH(SampleSpec, spec);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SampleGeometry(spec));
    TBitmap picture;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RenderSample(spec, picture));
    QVERIFY(picture.Empty());
}

QTEST_GUILESS_MAIN(TestSamples)
#include "test_samples.moc"
