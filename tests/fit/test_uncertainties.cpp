// The 1-sigma uncertainties of the fits against the spread their results really show: outlines
// through edge points of known scatter, and the Sun's and Mercury's circles over many noisy
// copies of one small picture, each held to a few tens of per cent, so that a sigma off by a
// factor of two or three cannot pass. Besides, the coarse search's circle on a strongly darkened
// disc against the truth.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "fit/limbfit.h"
#include "fit/limbfit_detect.h"
#include "fit/limbfit_math.h"
#include "library/bitmap.h"
#include "tools/samples.h"

Q_DECLARE_METATYPE(SampleSpec)

namespace {

using limbfit::EdgePoint;
using limbfit::Outline;
using limbfit::OutlineCovariance;

constexpr double RadiansPerDegree = std::numbers::pi / 180;

PixelView ViewOf(const TBitmap& picture)
{
    const std::ptrdiff_t stride = picture.Height() > 1 ? picture.ScanLine(1) - picture.ScanLine(0) : picture.Width();
    return {picture.ScanLine(0), picture.Width(), picture.Height(), stride};
}

// Mean and variance of a value over the trials (Welford's sums).
class Spread {
public:
    void Add(double value)
    {
        ++count_;
        const double delta = value - mean_;
        mean_ += delta / count_;
        squares_ += delta * (value - mean_);
    }
    double Mean() const { return mean_; }
    double Variance() const { return count_ > 1 ? squares_ / (count_ - 1) : 0; }
    double Sigma() const { return std::sqrt(Variance()); }

private:
    int count_ = 0;
    double mean_ = 0;
    double squares_ = 0;
};

// A reported 1-sigma (the root of its variances' mean over the trials) against the spread the
// trials show; passes within the share tolerance of 1.
bool SigmaMatches(const Spread& reportedVariance, const Spread& values, double tolerance, QString& message,
                  const QString& what)
{
    const double ratio = std::sqrt(reportedVariance.Mean()) / values.Sigma();
    message = QString("%1: reported 1-sigma %2, the trials spread by %3 (ratio %4, allowed 1 +- %5)")
                  .arg(what)
                  .arg(std::sqrt(reportedVariance.Mean()), 0, 'g', 4)
                  .arg(values.Sigma(), 0, 'g', 4)
                  .arg(ratio, 0, 'f', 3)
                  .arg(tolerance);
    return std::fabs(ratio - 1) <= tolerance;
}

#define QVERIFY_SIGMA(reported, values, tolerance, what)                                         \
    do {                                                                                         \
        QString message_;                                                                        \
        QVERIFY2(SigmaMatches((reported), (values), (tolerance), message_, (what)), qPrintable(message_)); \
    } while (false)

// ---- edge points of known scatter ------------------------------------------------------------

struct PointSetting {
    Outline truth;
    double arcDegrees = 360;     // of the outline the points cover, centred on +x
    int points = 240;
    int groupSize = 8;           // neighbouring points sharing a group
    double pointScatter = 0;     // 1-sigma of each point's own offset along the radius, pixels
    double groupScatter = 0;     // 1-sigma of an offset all points of a group share, pixels
    double statedSigma = 1;      // the 1-sigma each point states (its variance's root), pixels
};

// Points along the true outline, each moved along its radius by its own and its group's offset.
std::vector<EdgePoint> ScatteredPoints(const PointSetting& s, std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    std::vector<EdgePoint> points;
    double groupOffset = 0;
    for (int k = 0; k < s.points; ++k) {
        if (k % s.groupSize == 0)
            groupOffset = s.groupScatter * normal(random);
        const double angle = ((k + 0.5) / s.points - 0.5) * s.arcDegrees * RadiansPerDegree;
        // The outline's point in this direction: the stretched frame's circle brought back.
        double dx, dy;
        s.truth.Unstretched(s.truth.r * std::cos(angle), s.truth.r * std::sin(angle), dx, dy);
        const double length = std::hypot(dx, dy);
        const double moved = length + groupOffset + s.pointScatter * normal(random);
        points.push_back({s.truth.x + dx * moved / length, s.truth.y + dy * moved / length,
                          s.statedSigma * s.statedSigma, k / s.groupSize});
    }
    return points;
}

// The outline the points are drawn on: a circle of radius 40 pixels, or an ellipse.
Outline TrueOutline(bool squeezed)
{
    return squeezed ? Outline{52.5, 47.25, 40, 0.02, -0.01} : Outline{52.5, 47.25, 40, 0, 0};
}

double Term(const Outline& o, int i)
{
    const double terms[5] = {o.x, o.y, o.r, o.p, o.q};
    return terms[i];
}

const char* const TermNames[5] = {"x", "y", "r", "p", "q"};

// ---- noisy copies of a picture ---------------------------------------------------------------

// The same Gaussian noise (1-sigma in grey levels) added to the three colours of every pixel of
// the region: independent from pixel to pixel, or correlated over neighbours (smoothed by
// [1 2 1] / 4 across and down, as demosaicing and compression leave it, and scaled back to the
// same 1-sigma).
void AddNoise(const TBitmap& clean, TBitmap& noisy, const QRect& region, double sigma, bool correlated,
              std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    const int width = region.width() + 2, height = region.height() + 2;
    std::vector<double> field(size_t(width) * height);
    for (double& value : field)
        value = normal(random);
    std::vector<double> noise(size_t(region.width()) * region.height());
    // [1 2 1] / 4 leaves 6 / 16 of the variance along each axis.
    constexpr double CorrelatedGain = 16.0 / 6;
    for (int j = 0; j < region.height(); ++j)
        for (int i = 0; i < region.width(); ++i) {
            double value = field[size_t(j + 1) * width + i + 1];
            if (correlated) {
                value = 0;
                for (int b = -1; b <= 1; ++b)
                    for (int a = -1; a <= 1; ++a)
                        value += (2 - std::abs(a)) * (2 - std::abs(b)) / 16.0 * field[size_t(j + 1 + b) * width + i + 1 + a];
                value *= CorrelatedGain;
            }
            noise[size_t(j) * region.width() + i] = sigma * value;
        }
    for (int j = 0; j < region.height(); ++j) {
        const int y = region.top() + j;
        const uint32_t* from = clean.ScanLine(y);
        uint32_t* to = noisy.ScanLine(y);
        for (int i = 0; i < region.width(); ++i) {
            const int x = region.left() + i;
            const double n = noise[size_t(j) * region.width() + i];
            uint32_t pixel = 0xff000000u;
            for (int shift : {16, 8, 0}) {
                const double level = double((from[x] >> shift) & 0xff) + n;
                pixel |= uint32_t(std::clamp(int(std::lround(level)), 0, 255)) << shift;
            }
            to[x] = pixel;
        }
    }
}

void CopyPicture(const TBitmap& from, TBitmap& to)
{
    to.SetSize(from.Width(), from.Height());
    for (int y = 0; y < from.Height(); ++y)
        std::copy(from.ScanLine(y), from.ScanLine(y) + from.Width(), to.ScanLine(y));
}

} // namespace

class TestUncertainties : public QObject {
    Q_OBJECT

private slots:
    void outlineCovariancesMatchTheSpread_data();
    void outlineCovariancesMatchTheSpread();
    void outlineNoiseMatchesTheSpread_data();
    void outlineNoiseMatchesTheSpread();
    void sunScatterMatchesTheSpread_data();
    void sunScatterMatchesTheSpread();
    void mercuryScatterMatchesTheSpread_data();
    void mercuryScatterMatchesTheSpread();
    void surveyFindsADarkenedDisc_data();
    void surveyFindsADarkenedDisc();
};

// ---- the outline through edge points ---------------------------------------------------------

void TestUncertainties::outlineCovariancesMatchTheSpread_data()
{
    QTest::addColumn<bool>("squeezed");
    QTest::addColumn<double>("arcDegrees");
    QTest::addColumn<double>("pointScatter");
    QTest::addColumn<double>("groupScatter");
    QTest::addColumn<double>("statedSigma");
    // Whether the points scatter independently: then the formal covariance holds too; where
    // groups of them share an offset it cannot see that, and the jackknife must take over.
    QTest::addColumn<bool>("independent");

    QTest::newRow("circle, points stating three times their scatter") << false << 360.0 << 0.3 << 0.0 << 1.0 << true;
    QTest::newRow("circle, points stating a fifth of their scatter") << false << 360.0 << 0.5 << 0.0 << 0.1 << true;
    QTest::newRow("circle on a third of its limb") << false << 120.0 << 0.3 << 0.0 << 1.0 << true;
    QTest::newRow("ellipse, points stating three times their scatter") << true << 360.0 << 0.3 << 0.0 << 1.0 << true;
    QTest::newRow("circle, neighbouring points sharing an offset") << false << 360.0 << 0.15 << 0.3 << 1.0 << false;
    QTest::newRow("ellipse, neighbouring points sharing an offset") << true << 360.0 << 0.15 << 0.3 << 1.0 << false;
}

void TestUncertainties::outlineCovariancesMatchTheSpread()
{
    QFETCH(bool, squeezed);
    QFETCH(double, arcDegrees);
    QFETCH(double, pointScatter);
    QFETCH(double, groupScatter);
    QFETCH(double, statedSigma);
    QFETCH(bool, independent);
    PointSetting setting;
    setting.truth = TrueOutline(squeezed);
    setting.arcDegrees = arcDegrees;
    setting.pointScatter = pointScatter;
    setting.groupScatter = groupScatter;
    setting.statedSigma = statedSigma;
    const int terms = squeezed ? 5 : 3;

    constexpr int Trials = 400;   // the spread's 1-sigma then known to 4 %
    std::mt19937_64 random(20240613);
    Spread values[5], formal[5], jackknife[5], chosen[5];
    for (int trial = 0; trial < Trials; ++trial) {
        const std::vector<EdgePoint> points = ScatteredPoints(setting, random);
        const limbfit::OutlineEstimate estimate = limbfit::RobustOutline(points, setting.truth, squeezed);
        QVERIFY(estimate.ok);
        const OutlineCovariance groups =
            limbfit::JackknifeOutline(points, estimate.weights, estimate.outline, squeezed);
        const OutlineCovariance scatter = limbfit::EdgeScatterCovariance(points, estimate, squeezed);
        for (int i = 0; i < terms; ++i) {
            values[i].Add(Term(estimate.outline, i));
            formal[i].Add(estimate.covariance(i, i));
            jackknife[i].Add(groups(i, i));
            chosen[i].Add(scatter(i, i));
        }
    }
    for (int i = 0; i < terms; ++i) {
        const QString name = TermNames[i];
        if (independent) {
            QVERIFY_SIGMA(formal[i], values[i], 0.15, "formal " + name);
        } else {
            // The fixture shows what it is for: the formal covariance misses the shared offsets.
            QVERIFY2(std::sqrt(formal[i].Mean()) < 0.7 * values[i].Sigma(), qPrintable("formal " + name));
        }
        // The jackknife holds the final Tukey weights, which shrink the larger residuals it
        // sees: on Gaussian scatter it reads some 15 % low.
        QVERIFY_SIGMA(jackknife[i], values[i], 0.25, "jackknife " + name);
        QVERIFY_SIGMA(chosen[i], values[i], 0.25, "edge scatter " + name);
    }
}

// The outline's noise from noise of each point's own (as a varied fit's fewer pixels add it),
// through weights that do not follow it, against the spread of outlines fitted with those
// weights.
void TestUncertainties::outlineNoiseMatchesTheSpread_data()
{
    QTest::addColumn<bool>("squeezed");
    QTest::addColumn<double>("arcDegrees");
    // The points' noise: its 1-sigma on the side towards +x, and towards -x (pixels).
    QTest::addColumn<double>("nearSigma");
    QTest::addColumn<double>("farSigma");

    QTest::newRow("circle, the same noise all round") << false << 360.0 << 0.2 << 0.2;
    QTest::newRow("circle, four times the noise on one side") << false << 360.0 << 0.1 << 0.4;
    QTest::newRow("circle on a third of its limb, noise growing along it") << false << 120.0 << 0.05 << 0.3;
    QTest::newRow("ellipse, four times the noise on one side") << true << 360.0 << 0.1 << 0.4;
}

void TestUncertainties::outlineNoiseMatchesTheSpread()
{
    QFETCH(bool, squeezed);
    QFETCH(double, arcDegrees);
    QFETCH(double, nearSigma);
    QFETCH(double, farSigma);
    PointSetting setting;
    setting.truth = TrueOutline(squeezed);
    setting.arcDegrees = arcDegrees;
    std::mt19937_64 unused(1);   // the setting scatters nothing
    const std::vector<EdgePoint> exact = ScatteredPoints(setting, unused);
    std::vector<double> noiseVariances, weights;
    for (size_t k = 0; k < exact.size(); ++k) {
        // From nearSigma at the first point to farSigma at the middle (the -x side of a whole
        // outline) and back.
        const double along = 1 - std::fabs(2.0 * k / (exact.size() - 1) - 1);
        const double sigma = nearSigma + (farSigma - nearSigma) * along;
        noiseVariances.push_back(sigma * sigma);
        weights.push_back(1 / exact[k].variance);
    }
    const OutlineCovariance predicted =
        limbfit::OutlineNoise(exact, weights, setting.truth, squeezed, noiseVariances);

    constexpr int Trials = 400;   // the spread's 1-sigma then known to 4 %
    std::mt19937_64 random(20270104);
    std::normal_distribution<double> normal;
    Spread values[5], reported[5];
    for (int trial = 0; trial < Trials; ++trial) {
        std::vector<EdgePoint> points = exact;
        for (size_t k = 0; k < points.size(); ++k) {
            const double offset = std::sqrt(noiseVariances[k]) * normal(random);
            const double dx = points[k].x - setting.truth.x, dy = points[k].y - setting.truth.y;
            const double length = std::hypot(dx, dy);
            points[k].x += offset * dx / length;
            points[k].y += offset * dy / length;
        }
        Outline fitted = setting.truth;
        QVERIFY(limbfit::WeightedOutline(points, weights, fitted, squeezed));
        for (int i = 0; i < (squeezed ? 5 : 3); ++i) {
            values[i].Add(Term(fitted, i));
            reported[i].Add(predicted(i, i));
        }
    }
    for (int i = 0; i < (squeezed ? 5 : 3); ++i)
        QVERIFY_SIGMA(reported[i], values[i], 0.12, QString("noise of ") + TermNames[i]);
}

// ---- the Sun's circle over noisy copies of a picture -----------------------------------------

namespace {

// One Sun of radius 60 pixels in 160 x 160 pixels, without noise of its own.
SampleSpec SmallCleanSun()
{
    SampleSpec spec;
    spec.exposure = SampleExposure::Single;
    spec.width = 160;
    spec.height = 160;
    spec.sunRadius = 60;
    spec.sunX = 81.3;
    spec.sunY = 78.6;
    spec.limbLaw = SampleLimbLaw::Solar;
    spec.seeingPixels = 1.2;
    spec.noise = 0;
    spec.rho = 0.3;
    return spec;
}

} // namespace

void TestUncertainties::sunScatterMatchesTheSpread_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<double>("noise");         // grey levels
    QTest::addColumn<bool>("correlated");

    QTest::newRow("solar limb, noise independent from pixel to pixel") << SmallCleanSun() << 6.0 << false;
    QTest::newRow("solar limb, noise shared by neighbours") << SmallCleanSun() << 6.0 << true;
    SampleSpec soft = SmallCleanSun();
    soft.limbLaw = SampleLimbLaw::Linear;
    soft.seeingPixels = 2;
    QTest::newRow("linear limb, blur 2") << soft << 6.0 << false;
}

// The part of the Sun centre's covariance that the pixels' scatter shows against the spread of
// the fits over many copies of the picture with fresh noise; the whole covariance covers both
// that spread and the error that stays the same in every copy, in the centre and the radius.
void TestUncertainties::sunScatterMatchesTheSpread()
{
    QFETCH(SampleSpec, spec);
    QFETCH(double, noise);
    QFETCH(bool, correlated);
    TBitmap clean, noisy;
    const SampleTruth truth = RenderSample(spec, clean);
    CopyPicture(clean, noisy);
    const double trueValues[3] = {truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius};
    const char* const names[3] = {"x", "y", "r"};

    constexpr int Trials = 120;   // the spread's 1-sigma then known to 7 %
    std::mt19937_64 random(17);
    Spread values[3], scatter[3], whole[3], squaredErrors[3];
    for (int trial = 0; trial < Trials; ++trial) {
        AddNoise(clean, noisy, QRect(0, 0, clean.Width(), clean.Height()), noise, correlated, random);
        const SunFit fit = FitSun(ViewOf(noisy), trueValues[0] + 3, trueValues[1] - 2, 0.95 * trueValues[2]);
        QCOMPARE(int(fit.Failure), int(FitFailure::None));
        const double fitted[3] = {fit.Circle.X, fit.Circle.Y, fit.Circle.Radius};
        for (int i = 0; i < 3; ++i) {
            values[i].Add(fitted[i]);
            scatter[i].Add(fit.ScatterCovariance[i][i]);
            whole[i].Add(fit.Circle.Covariance[i][i]);
            squaredErrors[i].Add((fitted[i] - trueValues[i]) * (fitted[i] - trueValues[i]));
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (i < 2)
            QVERIFY_SIGMA(scatter[i], values[i], 0.3, QString("scatter ") + names[i]);
        // The whole 1-sigma covers the error (its RMS over the trials, the bias in it) and is
        // no more than a few times it.
        const double rmsError = std::sqrt(squaredErrors[i].Mean());
        const double sigma = std::sqrt(whole[i].Mean());
        QVERIFY2(rmsError <= 1.3 * sigma && sigma <= 4 * rmsError,
                 qPrintable(QString("%1: error %2 RMS, 1-sigma %3").arg(names[i]).arg(rmsError).arg(sigma)));
    }
}

// ---- Mercury's circle over noisy copies of a picture -----------------------------------------

namespace {

// One Sun of radius 330 pixels in 720 x 720 pixels, Mercury at its true size (1.9 pixels) at
// rho' 0.5, without noise of its own.
SampleSpec CleanMercurySun()
{
    SampleSpec spec;
    spec.exposure = SampleExposure::Single;
    spec.width = 720;
    spec.height = 720;
    spec.sunRadius = 330;
    spec.limbLaw = SampleLimbLaw::Solar;
    spec.seeingPixels = 1.2;
    spec.noise = 0;
    spec.mercuryMinimumRadius = 0;
    spec.rho = 0.5;
    spec.thetaDegrees = 30;
    return spec;
}

} // namespace

void TestUncertainties::mercuryScatterMatchesTheSpread_data()
{
    QTest::addColumn<SampleSpec>("spec");
    QTest::addColumn<double>("noise");         // grey levels
    QTest::addColumn<bool>("correlated");

    // Whether the levels are linear in the light: else the radius is not Mercury's, only its
    // scatter is known.
    QTest::addColumn<bool>("linear");

    QTest::newRow("noise independent from pixel to pixel") << CleanMercurySun() << 8.0 << false << true;
    QTest::newRow("noise shared by neighbours") << CleanMercurySun() << 8.0 << true << true;
    SampleSpec soft = CleanMercurySun();
    soft.seeingPixels = 2;
    QTest::newRow("blur 2") << soft << 8.0 << false << true;
    SampleSpec encoded = CleanMercurySun();
    encoded.processing.gamma = 2.2;
    QTest::newRow("levels gamma-encoded, as a camera stores them") << encoded << 8.0 << false << false;
}

// The part of Mercury's covariance that the pixels' scatter shows against the spread of the
// fits over many copies of the picture with fresh noise around Mercury (its radius too, where
// half the time a disc blacker than black gives it through the light it takes); the whole
// covariance covers the error.
void TestUncertainties::mercuryScatterMatchesTheSpread()
{
    QFETCH(SampleSpec, spec);
    QFETCH(double, noise);
    QFETCH(bool, correlated);
    QFETCH(bool, linear);
    TBitmap clean, noisy;
    const SampleTruth truth = RenderSample(spec, clean);
    CopyPicture(clean, noisy);
    std::mt19937_64 random(29);
    AddNoise(clean, noisy, QRect(0, 0, clean.Width(), clean.Height()), noise, correlated, random);
    const PixelView view = ViewOf(noisy);
    const SunFit sun = FitSun(view, truth.sunCentres[0].x, truth.sunCentres[0].y, truth.sunRadius);
    QCOMPARE(int(sun.Failure), int(FitFailure::None));
    const SamplePoint mercury = truth.mercuryCentres[0];
    const QRect around(int(mercury.x) - 40, int(mercury.y) - 40, 80, 80);
    const double trueValues[3] = {mercury.x, mercury.y, truth.mercuryRadius};
    const char* const names[3] = {"x", "y", "r"};

    constexpr int Trials = 120;
    Spread values[3], scatter[3], whole[3], squaredErrors[3];
    for (int trial = 0; trial < Trials; ++trial) {
        AddNoise(clean, noisy, around, noise, correlated, random);
        const MercuryFit fit = FitMercury(view, mercury.x + 0.7, mercury.y - 0.4, 2, sun.Circle, &sun, {}, 0);
        QCOMPARE(int(fit.Failure), int(FitFailure::None));
        const double fitted[3] = {fit.Circle.X, fit.Circle.Y, fit.Circle.Radius};
        for (int i = 0; i < 3; ++i) {
            values[i].Add(fitted[i]);
            scatter[i].Add(fit.ScatterCovariance[i][i]);
            whole[i].Add(fit.Circle.Covariance[i][i]);
            squaredErrors[i].Add((fitted[i] - trueValues[i]) * (fitted[i] - trueValues[i]));
        }
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY_SIGMA(scatter[i], values[i], 0.3, QString("scatter ") + names[i]);
        if (i == 2 && !linear)
            continue;
        const double rmsError = std::sqrt(squaredErrors[i].Mean());
        const double sigma = std::sqrt(whole[i].Mean());
        // Noise shared by neighbours is seen some 25 % below its real weight (its correlation
        // is read tapered).
        QVERIFY2(rmsError <= 1.35 * sigma,
                 qPrintable(QString("%1: error %2 RMS, 1-sigma %3").arg(names[i]).arg(rmsError).arg(sigma)));
    }
}

// ---- the coarse search -----------------------------------------------------------------------

void TestUncertainties::surveyFindsADarkenedDisc_data()
{
    QTest::addColumn<SampleSpec>("spec");

    SampleSpec linear = SmallCleanSun();
    linear.width = 300;
    linear.height = 300;
    linear.sunRadius = 110;
    linear.sunX = 148.6;
    linear.sunY = 153.2;
    linear.noise = 2;
    linear.limbLaw = SampleLimbLaw::Power;   // I(mu) = mu: dark to the very edge
    linear.limbDarkening = 1;
    QTest::newRow("light falling as mu to the edge") << linear;
    SampleSpec soft = linear;
    soft.seeingPixels = 2.5;
    QTest::newRow("light falling as mu, blur 2.5") << soft;
    SampleSpec solar = linear;
    solar.limbLaw = SampleLimbLaw::Solar;
    QTest::newRow("the Sun's own limb") << solar;
}

// The coarse search's circle on a disc whose light fades towards the edge lies on the limb
// within a sample or two, not on a circle inside it.
void TestUncertainties::surveyFindsADarkenedDisc()
{
    QFETCH(SampleSpec, spec);
    TBitmap picture;
    const SampleTruth truth = RenderSampleThroughJpeg(spec, picture);
    const limbfit::DiscSurvey survey = limbfit::SurveyDiscs(ViewOf(picture));
    QVERIFY(survey.ok);
    QVERIFY(!survey.discs.empty());
    const limbfit::DiscCandidate& disc = survey.discs.front();
    QVERIFY2(std::hypot(disc.x - truth.sunCentres[0].x, disc.y - truth.sunCentres[0].y) <= 0.5 * survey.step,
             qPrintable(QString("centre off by %1, %2").arg(disc.x - truth.sunCentres[0].x).arg(disc.y - truth.sunCentres[0].y)));
    QVERIFY2(std::fabs(disc.radius - truth.sunRadius) <= 2.0 * survey.step,
             qPrintable(QString("radius off by %1").arg(disc.radius - truth.sunRadius)));
}

QTEST_GUILESS_MAIN(TestUncertainties)
#include "test_uncertainties.moc"
