#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/records.h"
#include "folder/measurecommand.h"
#include "folder/run.h"
#include "harness/TestFiles.h"
#include "tools/exif.h"
#include "tools/seriessamples.h"

namespace {

// A short series of realistic double exposures along the 2016 transit from ten minutes after
// the second contact to ten minutes before the third, smaller than a camera's so that the test
// stays quick: Suns of radius 300 pixels in 1500 x 800 pixels.
SeriesSampleSettings SmallSeries(int count)
{
    SeriesSampleSettings settings = DefaultSeriesSettings();
    settings.firstTime += 600;
    settings.lastTime -= 600;
    settings.count = count;
    settings.picture = RealisticSampleSpec();
    settings.picture.width = 1500;
    settings.picture.height = 800;
    settings.picture.sunRadius = 300;
    settings.pointingJitterPixels = 20;
    return settings;
}

// "YYYY:MM:DD HH:MM:SS" of the camera's clock, offsetMinutes ahead of UT on the transit's date
// (the clock may have passed midnight; these transits are not at a month's end).
std::string CameraClock(const predict::CalendarDate& date, double utSecondsOfDay, int offsetMinutes)
{
    const long long s = std::llround(std::floor(utSecondsOfDay)) + offsetMinutes * 60;
    const int day = date.day + int(std::floor(double(s) / 86400));
    const long long inDay = ((s % 86400) + 86400) % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02lld:%02lld:%02lld", date.year, date.month, day, inDay / 3600,
                  inDay / 60 % 60, inDay % 60);
    return text;
}

// Writes the series into the folder with the camera's clock two hours ahead of UT (central
// European summer time), as the EXIF data states. spotted: the photograph with the spot on
// Mercury's path, where Mercury stands a quarter of an hour later.
SeriesSample WriteSeries(const SeriesSampleSettings& settings, const QString& folder, int spotted = -1,
                         SampleSpot spot = {})
{
    SeriesSample sample = MakeSeriesSample(settings);
    if (spotted >= 0) {
        SeriesPhotograph& photograph = sample.photographs[size_t(spotted)];
        const std::array<double, 2> later = SeriesPositionAt(settings, photograph.time + 900);
        spot.rho = std::hypot(later[0], later[1]);
        spot.directionDegrees = photograph.sample.psiDegrees + std::atan2(later[1], later[0]) * 180 / M_PI;
        photograph.sample.spots.push_back(spot);
    }
    const std::vector<std::string> paths = WriteSeriesSample(sample, folder.toStdString());
    // A gamma-encoded photograph's file says sRGB, as a camera's or a phone's does.
    const bool srgb = settings.picture.processing.gamma != 1;
    for (size_t i = 0; i < paths.size(); ++i)
        AddExifToJpegFile(paths[i],
                          {CameraClock(settings.transit, sample.photographs[i].time, 120), "00", "+02:00", srgb});
    return sample;
}

struct CommandResult {
    int exitCode = 0;
    QString out;
    QString err;
};

CommandResult Measure(const QStringList& options)
{
    std::ostringstream out, err;
    const std::atomic<bool> stop{false};
    CommandResult result;
    result.exitCode = RunMeasureCommand(QStringList{"tessaro-measure"} + options, out, err, stop);
    result.out = QString::fromStdString(out.str());
    result.err = QString::fromStdString(err.str());
    return result;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject PhotographNamed(const QJsonObject& outcome, const QString& name)
{
    for (const QJsonValue& row : outcome["photographs"].toArray())
        if (row.toObject()["name"].toString() == name) return row.toObject();
    return {};
}

// What is wrong with a measured photograph's first position (x' or y' beyond 3 sigma of the
// truth, or beyond largest solar radii), or its reason where it was not measured; empty when
// nothing is.
QString PositionWrong(const QJsonObject& row, const SampleTruth& truth, double largest)
{
    if (!row["measured"].toBool())
        return "not measured: " + row["reason"].toString();
    const QJsonObject p = row["positions"].toArray()[0].toObject();
    const double errors[2] = {p["x"].toDouble() - truth.xPrime, p["y"].toDouble() - truth.yPrime};
    const double sigmas[2] = {p["x_sigma"].toDouble(), p["y_sigma"].toDouble()};
    for (int j = 0; j < 2; ++j)
        if (!(std::fabs(errors[j]) <= 3 * sigmas[j] && std::fabs(errors[j]) < largest))
            return QString("%1' error %2 at 1-sigma %3").arg(j == 0 ? "x" : "y").arg(errors[j]).arg(sigmas[j]);
    return {};
}

// A realistic single image of 900 x 900 pixels taken at 14:00:00 UT of the 2016 transit, its
// west direction 20 degrees from +x, Mercury where the transit puts it then.
SampleSpec SingleImageAtTwo()
{
    SampleSpec single = RealisticSampleSpec();
    single.exposure = SampleExposure::Single;
    single.width = 900;
    single.height = 900;
    single.sunRadius = 330;
    single.psiDegrees = 20;
    single.time = "14:00:00";
    const std::array<double, 2> onPath = SeriesPositionAt(DefaultSeriesSettings(), 14 * 3600);
    single.rho = std::hypot(onPath[0], onPath[1]);
    single.thetaDegrees = std::atan2(onPath[1], onPath[0]) * 180 / M_PI;
    return single;
}

// The name a series' photograph i (from 0) is written under.
QString SeriesName(size_t i)
{
    return QString("series%1.jpg").arg(i + 1, 2, 10, QChar('0'));
}

// Stops the run once the first photograph is written.
class StopAfterFirst : public FolderProgress {
public:
    explicit StopAfterFirst(std::atomic<bool>& stop) : stop_(stop) {}
    void Decided(const PhotographOutcome&, int, int) override { stop_ = true; }

private:
    std::atomic<bool>& stop_;
};

} // namespace

class TestMeasureCommand : public QObject {
    Q_OBJECT

private slots:
    void measuresEveryPhotographWithoutAKey();
    void searchesAgainOnThePath();
    void judgesLoneSingleImagesByTheTransitsPath();
    void measuresMercuryAtTheLimb_data();
    void measuresMercuryAtTheLimb();
    void measuresPhonesPhotographsAtContact();
    void measuresOverexposedPhotographs();
    void measuresMercuryUnderTheBlur();
    void secondRunAddsNothing();
    void timesFileInsteadOfExif();
    void skipsWhatItCannotMeasure();
    void stoppedRunLeavesWholePhotographs();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    QTemporaryDir scratch_;
};

// Five double exposures with EXIF times in local time: every one measured, at its UT, in the
// order of the times, Mercury where the truth puts it; the review pictures beside them.
void TestMeasureCommand::measuresEveryPhotographWithoutAKey()
{
    const QString folder = scratch_.filePath("series");
    SampleSpot spot;
    spot.umbraRadius = 0.008;
    spot.penumbraRadius = 0.016;
    spot.shape = 4;
    const SeriesSample sample = WriteSeries(SmallSeries(5), folder, 2, spot);
    const CommandResult result = Measure({folder, "--interval", "150", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QVERIFY2(outcome["totals"].toObject()["measured"].toInt() == 5, qPrintable(result.err));
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const SampleTruth& truth = sample.photographs[i].truth;
        const QString name = SeriesName(i);
        const QJsonObject row = PhotographNamed(outcome, name);
        QVERIFY2(row["measured"].toBool(), qPrintable(name + ": " + row["reason"].toString()));
        QCOMPARE(row["ut"].toString().left(8), QString::fromStdString(ClockTimeText(sample.photographs[i].time)));
        const QJsonArray positions = row["positions"].toArray();
        QCOMPARE(positions.size(), 2);
        const double truthX[2] = {truth.xPrime, truth.xPrime2}, truthY[2] = {truth.yPrime, truth.yPrime2};
        for (int m = 0; m < 2; ++m) {
            const QJsonObject p = positions[m].toObject();
            QVERIFY2(std::fabs(p["x"].toDouble() - truthX[m]) < 0.001, qPrintable(name + QString(" x %1 truth %2 %3").arg(p["x"].toDouble()).arg(truthX[m]).arg(result.err)));
            QVERIFY2(std::fabs(p["y"].toDouble() - truthY[m]) < 0.001, qPrintable(name));
        }
        QVERIFY(QFile::exists(folder + "/review/" + name + ".png"));
    }
    // The results file: the header, then two lines per photograph in the order of the times.
    const QStringList lines = QString::fromLatin1(FileBytes(folder + "/mercury.txt")).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2 + 10);
    QCOMPARE(lines[0], QString("Position of Mercury (rho',theta',x',y') on the sun"));
    for (size_t i = 0; i < sample.photographs.size(); ++i)
        QVERIFY(lines[int(2 + 2 * i)].startsWith("  " + QString::fromStdString(ClockTimeText(sample.photographs[i].time))));
    // The record file: its header, then a row per Mercury position.
    QCOMPARE(QString::fromUtf8(FileBytes(folder + "/mercury.csv")).count("\r\n"), 1 + 10);
    QVERIFY(FileBytes(folder + "/mercuryPixel.txt").startsWith("Pixel positions of Sun 1"));
}

// Single images, one with a black spot like Mercury on its path, darker than Mercury: the spot
// is what that photograph shows first, off the path of the others; Mercury is searched again
// where their path puts it, and found.
void TestMeasureCommand::searchesAgainOnThePath()
{
    const QString folder = scratch_.filePath("path");
    SeriesSampleSettings settings = SmallSeries(5);
    settings.picture.exposure = SampleExposure::Single;
    settings.picture.psiDegrees = 0;
    SampleSpot blot;
    blot.umbraRadius = 0.0075;
    blot.penumbraRadius = 0.0078;
    blot.umbraLight = 0;
    blot.penumbraLight = 0;
    blot.shape = 1;
    const SeriesSample sample = WriteSeries(settings, folder, 2, blot);
    const CommandResult result = Measure({folder, "--rotation", "0", "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const QJsonObject row = PhotographNamed(outcome, "series03.jpg");
    QVERIFY2(row["measured"].toBool(), qPrintable(result.err));
    QVERIFY2(row["mercury_searched_again"].toBool(), qPrintable(result.err));
    const QJsonObject position = row["positions"].toArray()[0].toObject();
    QVERIFY(std::fabs(position["x"].toDouble() - sample.photographs[2].truth.xPrime) < 0.001);
    QVERIFY(std::fabs(position["y"].toDouble() - sample.photographs[2].truth.yPrime) < 0.001);
    QCOMPARE(outcome["totals"].toObject()["mercury_searched_again"].toInt(), 1);
}

// Two single images of the 2016 transit, too few for a path of their own, each with a black
// spot like Mercury off the transit's path, and a sunspot whose penumbra touches Mercury: the
// spot, clear of sunspots, is what the photograph shows first. On the one it is passed over for
// Mercury, where the day's path lies; on the other, Mercury off the Sun, nothing is measured,
// and the reason says why.
void TestMeasureCommand::judgesLoneSingleImagesByTheTransitsPath()
{
    const QString folder = scratch_.filePath("lone");
    QDir().mkpath(folder);
    SampleSpec single = SingleImageAtTwo();
    SampleSpot blot;
    blot.rho = 0.45;
    blot.directionDegrees = single.psiDegrees + single.thetaDegrees + 100;
    blot.umbraRadius = 0.0075;
    blot.penumbraRadius = 0.0078;
    blot.umbraLight = 0;
    blot.penumbraLight = 0;
    blot.shape = 1;
    single.spots.push_back(blot);
    SampleSpot beside;   // a sunspot whose penumbra touches Mercury
    beside.rho = single.rho + 0.03;
    beside.directionDegrees = single.psiDegrees + single.thetaDegrees;
    beside.umbraRadius = 0.008;
    beside.penumbraRadius = 0.02;
    single.spots.push_back(beside);
    SampleSpec lost = single;
    lost.rho = 1.5;   // Mercury on the sky: only the spot is on the Sun
    const SampleTruth truth = SampleGeometry(single);
    for (const auto& [name, spec] : {std::pair{"mercury.jpg", single}, std::pair{"spot.jpg", lost}}) {
        const std::string path = (folder + "/" + name).toStdString();
        WriteSample(spec, path);
        AddExifToJpegFile(path, {"2016:05:09 14:00:00", "", "+00:00"});
    }
    const CommandResult result = Measure({folder, "--rotation", "20", "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const QString wrong = PositionWrong(PhotographNamed(outcome, "mercury.jpg"), truth, 0.001);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QJsonObject spot = PhotographNamed(outcome, "spot.jpg");
    QVERIFY(!spot["measured"].toBool());
    QVERIFY2(spot["reason"].toString().contains("off the transit's path"), qPrintable(spot["reason"].toString()));
}

// Single images around the contacts, Mercury from partly outside the limb to wholly on the
// disc: where its centre lies at most half its radius outside the limb (the notch it makes is
// deep enough to tell), it is measured, its radius held at the transit's, found on the whole
// disc or else where the path of the others puts it; further out the photograph is listed with
// its reason, never measured.
void TestMeasureCommand::measuresMercuryAtTheLimb_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("contact");        // 1: from I to II; 2: the three minutes before II
    QTest::newRow("2016, before the second contact") << 2016 << 5 << 9 << 2;
    QTest::newRow("2019, from the first contact to the second") << 2019 << 11 << 11 << 1;
}

void TestMeasureCommand::measuresMercuryAtTheLimb()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, contact);
    const QString folder = scratch_.filePath(QString("limb%1").arg(year));
    SeriesSampleSettings settings = SmallSeries(7);
    const SeriesSampleSettings transit = SeriesSettingsFor({year, month, day});
    settings.transit = transit.transit;
    settings.picture.sunAngularRadiusArcmin = transit.picture.sunAngularRadiusArcmin;
    const double contactII = transit.firstTime;
    settings.firstTime = contact == 2 ? contactII - 180 : contactII - 100;
    settings.lastTime = contactII;
    settings.picture.exposure = SampleExposure::Single;
    settings.picture.psiDegrees = 0;
    const SeriesSample sample = WriteSeries(settings, folder);
    const CommandResult result = Measure({folder, "--rotation", "0", "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    const double k = sample.truth.radiusRatio;
    int inNotch = 0;
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const SampleTruth& truth = sample.photographs[i].truth;
        const double rho = std::hypot(truth.xPrime, truth.yPrime);
        const QString name = SeriesName(i);
        const QJsonObject row = PhotographNamed(outcome, name);
        const QString why = name + QString(" rho %1: ").arg(rho) + row["reason"].toString();
        if (!row["measured"].toBool()) {
            QVERIFY2(rho > 1 + 0.5 * k && !row["reason"].toString().isEmpty(), qPrintable(why));
            continue;
        }
        const QJsonObject p = row["positions"].toArray()[0].toObject();
        QVERIFY2(std::fabs(p["x"].toDouble() - truth.xPrime) < 0.003, qPrintable(why));
        QVERIFY2(std::fabs(p["y"].toDouble() - truth.yPrime) < 0.003, qPrintable(why));
        if (rho > 1) ++inNotch;
    }
    QVERIFY2(inNotch >= 1, "no photograph shows Mercury in the notch outside the limb");
}

// A phone's processed photographs of a projection (gamma-encoded, sharpened, resized) from the
// second contact to the third: Mercury at both internal contacts is measured too, every
// position within 3 sigma of the truth.
void TestMeasureCommand::measuresPhonesPhotographsAtContact()
{
    const QString folder = scratch_.filePath("phone");
    SeriesSampleSettings settings = DefaultSeriesSettings();
    settings.count = 4;
    MakePhonePhotograph(settings.picture);
    const SeriesSample sample = WriteSeries(settings, folder);
    const CommandResult result = Measure({folder, "--rotation", "0", "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const SampleTruth& truth = sample.photographs[i].truth;
        const QString wrong = PositionWrong(PhotographNamed(outcome, SeriesName(i)), truth, 0.003);
        QVERIFY2(wrong.isEmpty(), qPrintable(SeriesName(i) + QString(" rho %1: ").arg(std::hypot(truth.xPrime, truth.yPrime)) + wrong));
    }
    // The files say sRGB, so the levels are read encoded: the Sun's radius comes out as it is
    // (read linear, the gamma puts it 0.24 to 0.45 pixels out).
    const QStringList lines = QString::fromUtf8(FileBytes(folder + "/mercury.csv")).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(size_t(lines.size()), 1 + sample.photographs.size());
    const std::vector<std::string> header = RecordFields(lines[0].toStdString());
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const RecordRow row = ParseRecordLine(header, lines[int(1 + i)].toStdString());
        const double error = row.sun1.r - sample.photographs[i].truth.sunRadius;
        const QString why = QString("photograph %1: radius %2 off at a 1-sigma of %3").arg(i + 1).arg(error).arg(row.sun1.sigmaR);
        QVERIFY2(row.sun1.fitted, qPrintable(why));
        QVERIFY2(std::fabs(error) < 0.1 && std::fabs(error) <= 3 * row.sun1.sigmaR, qPrintable(why));
    }
}

// An overexposed series (the disc's light twice and more what the levels hold, clipped, with a
// spot's umbra beside Mercury's path, its penumbra lost in the clipped light): every photograph is
// measured, the positions within 3 sigma and a thousandth of a solar radius, and the record file
// says the Suns were overexposed; one much more overexposed, Mercury's shadow lost, is listed
// with the reason.
void TestMeasureCommand::measuresOverexposedPhotographs()
{
    const QString folder = scratch_.filePath("overexposed");
    SeriesSampleSettings settings = SmallSeries(4);
    settings.picture.width = 2700;
    settings.picture.height = 1440;
    settings.picture.sunRadius = 540;
    settings.picture.discLevel = 1.8;
    SampleSpot spot;
    spot.umbraRadius = 0.008;
    spot.penumbraRadius = 0.02;
    const SeriesSample sample = WriteSeries(settings, folder, 1, spot);
    // Blurred by 3 pixels and 3 times overexposed, Mercury's shadow hardly dips below the top.
    const std::string washedOut = (folder + "/washed out.jpg").toStdString();
    SampleSpec lost = sample.photographs[3].sample;
    lost.discLevel = 3;
    lost.seeingPixels = 3;
    WriteSample(lost, washedOut);
    AddExifToJpegFile(washedOut, {CameraClock(settings.transit, sample.photographs[3].time + 60, 120), "00", "+02:00", false});
    const CommandResult result = Measure({folder, "--interval", "150", "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const QString wrong = PositionWrong(PhotographNamed(outcome, SeriesName(i)), sample.photographs[i].truth, 0.001);
        QVERIFY2(wrong.isEmpty(), qPrintable(SeriesName(i) + ": " + wrong));
    }
    const QJsonObject refused = PhotographNamed(outcome, "washed out.jpg");
    QVERIFY(!refused["measured"].toBool());
    QVERIFY2(refused["reason"].toString().contains("overexposed"), qPrintable(refused["reason"].toString()));
    QVERIFY2(!QString::fromUtf8(FileBytes(folder + "/mercury.csv")).contains("washed out"),
             "the washed-out photograph in the record file");
}

// Small Suns (radius 250 pixels) under a blur of 2.4 pixels, the light dim: Mercury, 1.6 pixels
// in radius, shows only the light it takes, and each one is measured all the same.
void TestMeasureCommand::measuresMercuryUnderTheBlur()
{
    const QString folder = scratch_.filePath("blurred");
    SeriesSampleSettings settings = SmallSeries(8);
    settings.picture.width = 1250;
    settings.picture.height = 650;
    settings.picture.sunRadius = 250;
    settings.picture.seeingPixels = 2.4;
    settings.picture.discLevel = 0.55;
    settings.picture.noise = 2.6;
    settings.picture.quality = 99;
    const SeriesSample sample = WriteSeries(settings, folder);
    const CommandResult result = Measure({folder, "--interval", "150", "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    for (size_t i = 0; i < sample.photographs.size(); ++i) {
        const QString wrong = PositionWrong(PhotographNamed(outcome, SeriesName(i)), sample.photographs[i].truth, 0.002);
        QVERIFY2(wrong.isEmpty(), qPrintable(SeriesName(i) + ": " + wrong));
    }
}

void TestMeasureCommand::secondRunAddsNothing()
{
    const QString folder = scratch_.filePath("again");
    WriteSeries(SmallSeries(3), folder);
    QCOMPARE(Measure({folder, "--interval", "150", "--no-review"}).exitCode, 0);
    const QByteArray results = FileBytes(folder + "/mercury.txt");
    const QByteArray record = FileBytes(folder + "/mercury.csv");
    const CommandResult again = Measure({folder, "--interval", "150", "--no-review"});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("in the results already:       3"), qPrintable(again.out));
    QVERIFY(again.out.contains("measured now:                 0"));
    QCOMPARE(FileBytes(folder + "/mercury.txt"), results);
    QCOMPARE(FileBytes(folder + "/mercury.csv"), record);
}

// Photographs without EXIF times, timed by a file instead; one it does not name is not measured.
void TestMeasureCommand::timesFileInsteadOfExif()
{
    const QString folder = scratch_.filePath("timesfile");
    SeriesSampleSettings settings = SmallSeries(3);
    const SeriesSample sample = MakeSeriesSample(settings);
    WriteSeriesSample(sample, folder.toStdString());
    const QString times = scratch_.filePath("times.txt");
    {
        std::ofstream file(times.toStdString());
        file << "# name and UT\n";
        file << "series01.jpg " << ClockTimeText(sample.photographs[0].time) << ".0\n";
        file << "series02.jpg " << ClockTimeText(sample.photographs[1].time) << "\n";
    }
    const CommandResult result = Measure({folder, "--interval", "150", "--times", times, "--date", "2016-05-09",
                                          "--no-review", "--json"});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject outcome = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QVERIFY(PhotographNamed(outcome, "series01.jpg")["measured"].toBool());
    QVERIFY(PhotographNamed(outcome, "series02.jpg")["measured"].toBool());
    QCOMPARE(PhotographNamed(outcome, "series03.jpg")["reason"].toString(), QString("no time: not in the times file"));
}

// A double exposure needs the time between its exposures, a single image the direction of west;
// a photograph without them is listed with the reason, the run goes on.
void TestMeasureCommand::skipsWhatItCannotMeasure()
{
    const QString folder = scratch_.filePath("kinds");
    QDir().mkpath(folder);
    const SampleSpec single = SingleImageAtTwo();
    WriteSample(single, (folder + "/single.jpg").toStdString());
    AddExifToJpegFile((folder + "/single.jpg").toStdString(), {"2016:05:09 14:00:00", "", "+00:00"});
    WriteSample(single, (folder + "/notime.JPG").toStdString());   // without EXIF data
    const CommandResult without = Measure({folder, "--no-review", "--json"});
    QCOMPARE(without.exitCode, 1);
    const QJsonObject outcome = QJsonDocument::fromJson(without.out.toUtf8()).object();
    QVERIFY(PhotographNamed(outcome, "single.jpg")["reason"].toString().contains("--rotation"));
    QVERIFY(PhotographNamed(outcome, "notime.JPG")["reason"].toString().startsWith("no time"));
    const CommandResult with = Measure({folder, "--rotation", "20", "--no-review", "--json"});
    QCOMPARE(with.exitCode, 0);
    const QJsonObject measured = QJsonDocument::fromJson(with.out.toUtf8()).object();
    const QJsonObject row = PhotographNamed(measured, "single.jpg");
    QVERIFY(row["measured"].toBool());
    const SampleTruth truth = SampleGeometry(single);
    QVERIFY(std::fabs(row["positions"].toArray()[0].toObject()["x"].toDouble() - truth.xPrime) < 0.001);
}

// Stopped after the first photograph: the files hold that photograph whole and nothing more;
// a second run measures the rest.
void TestMeasureCommand::stoppedRunLeavesWholePhotographs()
{
    const QString folder = scratch_.filePath("stopped");
    WriteSeries(SmallSeries(4), folder);
    FolderSettings settings;
    settings.folder = folder.toStdString();
    settings.intervalSeconds = 150;
    settings.review = false;
    settings.batch = 1;
    std::atomic<bool> stop{false};
    StopAfterFirst progress(stop);
    const FolderOutcome outcome = MeasureFolder(settings, progress, stop);
    QVERIFY(outcome.interrupted);
    QCOMPARE(outcome.Count(PhotographStatus::Measured), 1);
    const QString record = QString::fromUtf8(FileBytes(folder + "/mercury.csv"));
    QCOMPARE(record.count("\r\n"), 1 + 2);
    QVERIFY(record.endsWith("\r\n"));
    QCOMPARE(QString::fromLatin1(FileBytes(folder + "/mercury.txt")).count("\r\n"), 2 + 2);
    const CommandResult rest = Measure({folder, "--interval", "150", "--no-review"});
    QCOMPARE(rest.exitCode, 0);
    QVERIFY2(rest.out.contains("measured now:                 3"), qPrintable(rest.out));
}

void TestMeasureCommand::refusesBadInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    const QString empty = scratch_.filePath("empty");
    QDir().mkpath(empty);
    QTest::newRow("no folder") << QStringList{} << "which folder?";
    QTest::newRow("missing folder") << QStringList{scratch_.filePath("missing")} << "there is no folder";
    QTest::newRow("no photographs") << QStringList{empty} << "there are no BMP or JPEG photographs";
    QTest::newRow("unknown option") << QStringList{empty, "--colour", "red"} << "Unknown option 'colour'";
    QTest::newRow("interval not a number") << QStringList{empty, "--interval", "2.5m"} << "not a whole number for --interval";
    QTest::newRow("bad offset") << QStringList{empty, "--utc-offset", "2"} << "--utc-offset wants +HH:MM";
    QTest::newRow("times without date") << QStringList{empty, "--times", "t.txt"} << "--times and --date go together";
    QTest::newRow("impossible date") << QStringList{empty, "--times", "t.txt", "--date", "2016-02-30"} << "--date wants a date";
}

void TestMeasureCommand::refusesBadInput()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const CommandResult result = Measure(options);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("tessaro-measure: ") && result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
}

QTEST_MAIN(TestMeasureCommand)
#include "test_measurecommand.moc"
