#include <QtTest>

#include <cmath>
#include <numbers>
#include <vector>

#include "fit/solarlimb.h"

using namespace limbfit;

namespace {

constexpr double Pi = std::numbers::pi;

// Neckel & Labs (1994), the row for 559.95 nm, the middle of the visible light.
double VisibleMiddle(double mu)
{
    constexpr double A[6] = {0.26892, 1.34319, -1.58427, 1.91271, -1.31350, 0.37295};
    return A[0] + mu * (A[1] + mu * (A[2] + mu * (A[3] + mu * (A[4] + mu * A[5]))));
}

double Flat(double)
{
    return 1;
}

double NormalBelow(double u)
{
    return 0.5 * std::erfc(-u / std::sqrt(2.0));
}

// The light of a flat disc of the radius (pixels) blurred by a round Gaussian of sigma, at the
// distance r from its centre: the Gaussian's mass over the disc, summed along rays from the
// point (each ray's share 1 - exp(-rho^2 / 2 sigma^2) up to where it leaves the disc).
double BlurredDisc(double r, double radius, double sigma)
{
    constexpr int Rays = 20000;
    double sum = 0;
    for (int k = 0; k < Rays; ++k) {
        const double phi = (k + 0.5) * 2 * Pi / Rays;
        // Where the ray from (r, 0) in the direction phi meets the circle: rho^2 + 2 r rho cos phi
        // + r^2 - radius^2 = 0.
        const double b = r * std::cos(phi);
        const double discriminant = b * b - (r * r - radius * radius);
        if (discriminant <= 0)
            continue;
        const double nearRho = std::max(0.0, -b - std::sqrt(discriminant));
        const double farRho = -b + std::sqrt(discriminant);
        if (farRho <= 0)
            continue;
        auto mass = [sigma](double rho) { return std::exp(-rho * rho / (2 * sigma * sigma)); };
        sum += mass(nearRho) - mass(farRho);
    }
    return sum / Rays;
}

} // namespace

class TestSolarLimb : public QObject {
    Q_OBJECT

private slots:
    void lawDarkensBlueMost();
    void luminanceFollowsTheVisibleMiddle();
    void straightStepIsBlurredAndTakenIn_data();
    void straightStepIsBlurredAndTakenIn();
    void roundDiscIsBlurredInTwoDimensions();
    void darkeningIsFollowedInside();
};

// At the limb the Sun is darker the shorter the wavelength; at the disc's centre every band is 1.
void TestSolarLimb::lawDarkensBlueMost()
{
    for (SolarBand band : {SolarBand::Blue, SolarBand::Green, SolarBand::Red}) {
        QVERIFY(std::fabs(SolarLimbDarkening(1, band) - 1) < 1e-4);
        for (double mu = 0; mu < 1; mu += 0.05)
            QVERIFY(SolarLimbDarkening(mu + 0.05, band) > SolarLimbDarkening(mu, band));
    }
    QVERIFY(SolarLimbDarkening(0, SolarBand::Blue) < SolarLimbDarkening(0, SolarBand::Green));
    QVERIFY(SolarLimbDarkening(0, SolarBand::Green) < SolarLimbDarkening(0, SolarBand::Red));
    QVERIFY(std::fabs(SolarLimbLuminance(1) - 1) < 1e-4);
}

// A picture's luminance weighs green most: its darkening lies near the visible light's middle.
void TestSolarLimb::luminanceFollowsTheVisibleMiddle()
{
    for (double mu = 0; mu <= 1; mu += 0.02)
        QVERIFY2(std::fabs(SolarLimbLuminance(mu) - VisibleMiddle(mu)) < 0.02, qPrintable(QString::number(mu)));
}

// A flat disc far larger than the blur: its edge a straight step, blurred by the Gaussian and
// averaged over a square pixel turned by the angle, against the mean over the pixel's area.
void TestSolarLimb::straightStepIsBlurredAndTakenIn_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("angle");   // radians

    QTest::newRow("sharp, pixel along the edge") << 0.3 << 0.0;
    QTest::newRow("sharp, pixel turned") << 0.3 << Pi / 7;
    QTest::newRow("blurred, pixel along the edge") << 1.2 << 0.0;
    QTest::newRow("blurred, pixel on its corner") << 1.2 << Pi / 4;
    QTest::newRow("wide blur") << 3.0 << 0.3;
}

void TestSolarLimb::straightStepIsBlurredAndTakenIn()
{
    QFETCH(double, sigma);
    QFETCH(double, angle);
    std::vector<double> offsets;
    for (double offset = -4 * sigma - 1; offset <= 4 * sigma + 1; offset += 0.173)
        offsets.push_back(offset);
    const std::vector<double> taken = TakenInLimb(offsets, 1e7, sigma, {angle}, Flat).front();
    constexpr int Steps = 200;
    for (size_t b = 0; b < offsets.size(); ++b) {
        double sum = 0;
        for (int i = 0; i < Steps; ++i)
            for (int j = 0; j < Steps; ++j) {
                const double u = (i + 0.5) / Steps - 0.5, v = (j + 0.5) / Steps - 0.5;
                sum += NormalBelow(-(offsets[b] + u * std::cos(angle) + v * std::sin(angle)) / sigma);
            }
        const double expected = sum / (Steps * Steps);
        QVERIFY2(std::fabs(taken[b] - expected) < 3e-4,
                 qPrintable(QString("offset %1: %2 against %3").arg(offsets[b]).arg(taken[b]).arg(expected)));
    }
}

// A small flat disc: blurred round, its light at the edge falls below a straight edge's by about
// (sigma^2 / 2 r) of its slope.
void TestSolarLimb::roundDiscIsBlurredInTwoDimensions()
{
    constexpr double Radius = 60, Sigma = 2;
    std::vector<double> offsets;
    for (double offset = -7; offset <= 7; offset += 0.5)
        offsets.push_back(offset);
    const std::vector<double> taken = TakenInLimb(offsets, Radius, Sigma, {Pi / 8}, Flat).front();
    // The pixel's square adds a twelfth of a pixel squared to the blur's variance; at this blur
    // the rest of its shape changes the light by less than 1e-4.
    const double spread = std::sqrt(Sigma * Sigma + 1.0 / 12);
    for (size_t b = 0; b < offsets.size(); ++b) {
        const double expected = BlurredDisc(Radius + offsets[b], Radius, spread);
        QVERIFY2(std::fabs(taken[b] - expected) < 5e-4,
                 qPrintable(QString("offset %1: %2 against %3").arg(offsets[b]).arg(taken[b]).arg(expected)));
    }
}

// Well inside, where the blur no longer reaches the edge, the light is the law's at that depth,
// as a share of the edge's.
void TestSolarLimb::darkeningIsFollowedInside()
{
    constexpr double Radius = 500;
    const std::vector<double> offsets{-12, -20, -40};
    const std::vector<double> taken = TakenInLimb(offsets, Radius, 1.0, {0.1}, SolarLimbLuminance).front();
    for (size_t b = 0; b < offsets.size(); ++b) {
        const double fromCentre = 1 + offsets[b] / Radius;
        const double mu = std::sqrt(1 - fromCentre * fromCentre);
        const double expected = SolarLimbLuminance(mu) / SolarLimbLuminance(0);
        QVERIFY2(std::fabs(taken[b] / expected - 1) < 2e-3,
                 qPrintable(QString("offset %1: %2 against %3").arg(offsets[b]).arg(taken[b]).arg(expected)));
    }
}

QTEST_GUILESS_MAIN(TestSolarLimb)
#include "test_solarlimb.moc"
