// The command tessaro-series: summary, JSON, plots and bad input, through RunSeriesCommand and
// once through the real executable.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <sstream>

#include "series/seriescommand.h"
#include "harness/SeriesFiles.h"
#include "harness/TestFiles.h"
#include "tools/seriessamples.h"

namespace {

// The result of one run of the command. The code starts at -1, which is neither the 0 nor the 1
// that the tests expect, so an Outcome that was never filled cannot pass for a finished run.
struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Calls the command inside the test process, with string streams in place of standard output and
// standard error, so that a test can check both texts separately. The program name is put in front
// because the argument list follows the layout of argv, where the first entry is not an argument.
Outcome Run(const QStringList& args)
{
    std::ostringstream out, err;
    Outcome o;
    o.code = RunSeriesCommand(QStringList{"tessaro-series"} + args, out, err);
    o.out = QString::fromStdString(out.str());
    o.err = QString::fromStdString(err.str());
    return o;
}

// Parses the standard output of a run made with --json. If the text is not JSON, it logs the
// parser's message with the first 400 characters and returns an empty object. The caller's checks
// then see 0, empty strings or undefined values and fail there, with the reason already in the
// log.
QJsonObject Json(const Outcome& o)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(o.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << error.errorString() << o.out.left(400);
    return document.object();
}

// A double-exposure series along the 2016 transit's geocentric path, seen from the Earth's
// centre: x' west and y' north in solar radii of 950.4".
TestSeries Transit2016(int photographs = 12, double noise = 0.0005)
{
    // The number of photographs must be at least 2, since the step below divides by one less than
    // it. Fields not set here keep the defaults of TestSeries.
    TestSeries s;
    // On the predicted path: 318.5" from the centre at 14:57:26 towards position angle 153.8,
    // moving towards position angle 243.8 at 4.0068" a minute.
    const double pa = 153.8 * M_PI / 180, motion = 243.8 * M_PI / 180;
    // The distance is 318.5 / 950.4 = 0.3351 solar radii, and the speed 4.0068 / 60 / 950.4 =
    // 0.0000703 solar radii a second. The two position angles differ by exactly 90 degrees, so the
    // motion is square to the line from the centre and t0 is truly the moment of least distance.
    const double d = 318.5 / 950.4, speed = 4.0068 / 60 / 950.4;
    s.path.t0 = 14 * 3600 + 57 * 60 + 26;
    // Position angles count from north through east while x' points west, hence the minus sign
    // before the sine. For 153.8 degrees this gives x0 = -0.148 and y0 = -0.301, a point south and
    // slightly east of the centre. The velocity follows the same rule: 243.8 degrees gives a
    // positive vx and a negative vy, towards the south-west.
    s.path.x0 = -std::sin(pa) * d;
    s.path.y0 = std::cos(pa) * d;
    s.path.vx = -std::sin(motion) * speed;
    s.path.vy = std::cos(motion) * speed;
    s.first = 11 * 3600 + 20 * 60;
    // This is integer division: 12 photographs give 25200 / 11 = 2290 s. Eleven such steps from
    // 11:20:00 end at 18:19:50, before contact III at 18:39, so the whole series lies within the
    // transit.
    s.step = 7 * 3600 / (photographs - 1);
    s.photographs = photographs;
    // In arc minutes this is 15.84, which has just two decimals. Rounding to 0.01' therefore does
    // not change it, and the semidiameter can come back as exactly 950.40".
    s.rhoSArcmin = 950.4 / 60;
    s.noise = noise;
    return s;
}

// Turns a clock time into seconds since midnight, so that two times can be subtracted. Text that
// does not fit the format gives an invalid QTime, which counts as 0. A missing time thus shows up
// as a difference of many hours and fails the comparison.
double Seconds(const QString& clock)
{
    return QTime::fromString(clock, "hh:mm:ss").msecsSinceStartOfDay() / 1000.0;
}

// A temporary folder for one test. It is deleted with its contents when the object goes out of
// scope, so the object must live until the last run that reads or writes there.
class Files {
public:
    QString Write(const QString& name, const std::string& bytes)
    {
        const QString path = folder_.filePath(name);
        WriteFileBytes(path, QByteArray::fromStdString(bytes));
        return path;
    }
    // Gives the full path without creating anything. Tests use it for plots that the command is to
    // write and for input files that must not exist.
    QString Path(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
};

} // namespace

// Qt Test calls the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once for each row. The tests keep no state
// in the class: those that need files create their own folder, so they can be run singly or in
// another order.
class TestSeriesCommand : public QObject {
    Q_OBJECT

private slots:
    void summary()
    {
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const Outcome o = Run({path});
        QCOMPARE(o.code, 0);
        QCOMPARE(o.err, QString());
        // Each photograph is a double exposure and gives two positions, so 12 photographs give 24.
        QVERIFY(o.out.contains("24 positions from 12 photographs"));
        QVERIFY(o.out.contains("Least distance from the Sun's centre: 0.335"));
        // Only hours and minutes are compared, because the noise in the positions shifts the
        // fitted time of 14:57:26 by some seconds. The position angle below is cut after the point
        // for the same reason.
        QVERIFY(o.out.contains("Time of least distance:               14:57:"));
        QVERIFY(o.out.contains("position angle 243."));
        // k: no circles in a results file and no prediction chosen.
        QVERIFY(o.out.contains("k = 0.00580 (Mercury's radius over the Sun's; assumed"));
        QVERIFY(o.out.contains("the mean rhoS of the double exposures"));
        QVERIFY(!o.out.contains("parallax"));
        // Every position has its residual row, with its picture.
        QCOMPARE(o.out.count("transit photos/transit "), 24);
    }

    void json()
    {
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const Outcome o = Run({path, "--json"});
        QCOMPARE(o.code, 0);
        const QJsonObject j = Json(o);
        QCOMPARE(j["points"].toInt(), 24);
        // The noise of 0.0005 solar radii is about 0.48" in a single position. The fit over 24
        // positions averages much of it out, so 1.5" is a wide margin that still catches an error
        // in scale or sign.
        QVERIFY(std::abs(j["min_separation_arcsec"].toDouble() - 318.5) < 1.5);
        QVERIFY(j["min_separation_sigma_arcsec"].toDouble() > 0.05 && j["min_separation_sigma_arcsec"].toDouble() < 1);
        QVERIFY(j["time_of_minimum_ut"].toString().startsWith("14:5"));
        QVERIFY(j["time_of_minimum_sigma_s"].toDouble() > 0);
        QVERIFY(std::abs(j["path_position_angle_deg"].toDouble() - 243.8) < 0.2);
        QVERIFY(j["path_position_angle_sigma_deg"].toDouble() > 0);
        // The scatter about the fitted path should be of the size of the noise put in, about
        // 0.48". The lower limit catches residuals that are wrongly near zero, the upper one a
        // path that does not fit.
        QVERIFY(j["residual_rms_arcsec"].toDouble() > 0.2 && j["residual_rms_arcsec"].toDouble() < 1.2);
        const QJsonObject contacts = j["contacts"].toObject();
        // QJsonObject returns its keys sorted. For these four names the alphabetical order happens
        // to be the order of the contacts, so the list can be compared directly.
        QCOMPARE(contacts.keys(), (QStringList{"I", "II", "III", "IV"}));
        for (const QString& c : contacts.keys()) {
            const QJsonObject contact = contacts[c].toObject();
            QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(contact["ut"].toString()).hasMatch());
            QVERIFY(contact["sigma_s"].toDouble() > 0);
        }
        QCOMPARE(j["k_source"].toString(), QString("default"));
        QCOMPARE(j["semidiameter_source"].toString(), QString("measured"));
        QCOMPARE(j["residuals"].toArray().size(), 24);
        // The key must be present with the value null. For an absent key QJsonObject returns an
        // undefined value, and isNull() is false for that.
        QVERIFY(j["prediction"].isNull());
    }

    // --prediction 2016 is the computed geocentric prediction of 2016-05-09: its contacts and
    // least distance as published (Espenak, Observer's Handbook 2016: contact III at 18:39:14 UT,
    // 318.5"; the published Delta T and the model's differ by about 1.5 s).
    void prediction()
    {
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const Outcome o = Run({path, "--json", "--prediction", "2016"});
        QCOMPARE(o.code, 0);
        const QJsonObject j = Json(o);
        QCOMPARE(j["k_source"].toString(), QString("prediction"));
        QCOMPARE(j["path_model"].toString(), QString("prediction"));
        const QJsonObject p = j["prediction"].toObject();
        QCOMPARE(p["name"].toString(), QString("2016-05-09"));
        QCOMPARE(p["kind"].toString(), QString("geocentric"));
        QVERIFY(p["site"].isNull());
        QVERIFY(std::abs(p["min_separation_predicted_arcsec"].toDouble() - 318.5) < 0.1);
        // The observed side carries the series' noise, so the margin is the same 1.5" as for the
        // fitted distance in json(). The predicted value above has no noise and is held to 0.1".
        QVERIFY(std::abs(p["min_separation_observed_minus_predicted_arcsec"].toDouble()) < 1.5);
        QVERIFY(std::abs(p["path_position_angle_observed_minus_predicted_deg"].toDouble()) < 0.2);
        const QJsonObject contacts = p["contacts"].toObject();
        // The predicted time is read as whole seconds, so the margin of 4 s covers that rounding
        // as well as the difference in Delta T.
        QVERIFY(std::abs(Seconds(contacts["III"].toObject()["predicted_ut"].toString()) - Seconds("18:39:14")) <= 4);
        QVERIFY(std::abs(contacts["III"].toObject()["observed_minus_predicted_s"].toDouble()) < 30);
        QVERIFY(contacts["III"].toObject()["observed_minus_predicted_sigma_s"].toDouble() > 0);
        QVERIFY(p["note"].toString().contains("two minutes"));

        const Outcome text = Run({path, "--prediction=2016"});
        QVERIFY(text.out.contains("Observed minus predicted (2016-05-09, geocentric)"));
        QVERIFY(text.out.contains("parallax moves the topocentric path by several arc seconds"));
        QVERIFY(text.out.contains("contacts by up to about two minutes"));
        // The same as --transit with the date.
        QCOMPARE(Run({path, "--json", "--transit", "2016-05-09"}).out, o.out);
    }

    // A series seen from a place (generated on the ephemeris' topocentric path, positions as the
    // results file holds them): against its place's prediction, observed minus predicted is the
    // file's rounding; against the geocentric one it shows the parallax.
    void observedMinusPredictedForAPlace_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("site");
        QTest::newRow("2016 from Hannover") << "2016-05-09" << "52.37,9.73,50";
        // This site has no third number, the height, so the row also covers the form with two
        // values. The row after it has a negative longitude, for a place west of Greenwich.
        QTest::newRow("2019 from Cologne") << "2019-11-11" << "50.94,6.96";
        QTest::newRow("2016 from Philadelphia") << "2016-05-09" << "39.95,-75.17,10";
    }

    void observedMinusPredictedForAPlace()
    {
        QFETCH(QString, date);
        QFETCH(QString, site);
        const QStringList parts = site.split(',');
        // A site is latitude, longitude and an optional height, which counts as 0 when left out.
        // The test splits the text itself, so that the series is generated for the same place that
        // the command is given.
        const predict::Site place{parts[0].toDouble(), parts[1].toDouble(), parts.size() > 2 ? parts[2].toDouble() : 0};
        const QStringList ymd = date.split('-');
        SeriesSampleSettings settings = SeriesSettingsFor({ymd[0].toInt(), ymd[1].toInt(), ymd[2].toInt()}, place);
        settings.count = 12;
        const SeriesSample sample = MakeSeriesSample(settings);
        Files files;
        const QString path = files.Write("mercury.txt", SeriesResultsText(sample, "/transit/"));

        const QJsonObject local = Json(Run({path, "--json", "--transit", date, "--site", site}));
        const QJsonObject p = local["prediction"].toObject();
        QCOMPARE(p["kind"].toString(), QString("topocentric"));
        QCOMPARE(p["site"].toObject()["lat"].toDouble(), place.latitudeDegrees);
        const QJsonObject contacts = local["contacts"].toObject();
        double parallax = 0;
        // The same file is analysed again without --site. The observed times stay the same, so any
        // larger offset in this second result comes from the prediction being for the Earth's
        // centre.
        const QJsonObject geocentric = Json(Run({path, "--json", "--transit", date}))["prediction"].toObject();
        for (const QString& c : QStringList{"I", "II", "III", "IV"}) {
            // The analysis finds the generated truth's contacts...
            const int index = QStringList{"I", "II", "III", "IV"}.indexOf(c);
            const double observed = Seconds(contacts[c].toObject()["ut"].toString());
            QVERIFY2(std::abs(observed - *sample.truth.contacts[index]) <= 1.5, qPrintable(c));
            // ... and observed minus predicted for the place is nothing.
            const double offset = p["contacts"].toObject()[c].toObject()["observed_minus_predicted_s"].toDouble();
            // This offset comes from the JSON as a number and not as a clock time, so it is not
            // cut to whole seconds and can be held to a tighter limit.
            QVERIFY2(std::abs(offset) < 1, qPrintable(QString("%1: %2 s").arg(c).arg(offset)));
            // Keeps the largest of the four offsets. Parallax can shift one contact much less than
            // another, so the check after the loop asks for more than 5 s at one contact at least,
            // not at all of them.
            parallax = std::max(parallax, std::abs(geocentric["contacts"].toObject()[c].toObject()["observed_minus_predicted_s"].toDouble()));
        }
        QVERIFY(std::abs(p["min_separation_observed_minus_predicted_arcsec"].toDouble()) < 0.05);
        QVERIFY(std::abs(p["time_of_minimum_observed_minus_predicted_s"].toDouble()) < 1);
        QVERIFY(std::abs(p["path_position_angle_observed_minus_predicted_deg"].toDouble()) < 0.01);
        // The geocentric prediction is off by the place's parallax: seconds to minutes.
        QVERIFY2(parallax > 5, qPrintable(QString::number(parallax)));

        const Outcome text = Run({path, "--transit", date, "--site", site});
        QVERIFY(text.out.contains("Observed minus predicted (" + date + ", for "));
        QVERIFY(!text.out.contains("parallax"));
    }

    void recordFileGivesCirclesAndSigmas()
    {
        Files files;
        // The stated sigma of 0.0005 equals the default noise of Transit2016(), so the reduced
        // chi-square should come out near 1. The k of 0.0064 differs from the assumed 0.00580, so
        // finding it in the result shows that it was taken from the circles.
        const QString path = files.Write("mercury.csv", RecordFileText(Transit2016(), 0.0005, 0.0064));
        const QJsonObject j = Json(Run({path, "--json"}));
        QCOMPARE(j["kind"].toString(), QString("record"));
        QCOMPARE(j["k_source"].toString(), QString("circles"));
        QVERIFY(std::abs(j["k"].toDouble() - 0.0064) < 1e-9);
        QCOMPARE(j["weights"].toString(), QString("stated sigmas"));
        QVERIFY(std::abs(j["reduced_chi_square"].toDouble() - 1) < 0.6);
    }

    void outlierIsReported()
    {
        Files files;
        // Less noise than usual makes the case clear: the error of 0.05 added below is more than
        // 160 times 0.0003, while the other positions have nothing that could pass for an outlier.
        const std::string text = ResultsFileText(Transit2016(12, 0.0003));
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        // Lines 3 and 4 are the first photograph; line 11 is Mercury 1 of the fifth: its y'
        // (columns 47 to 58) read 0.05 solar radii too far north.
        std::string& wrong = lines[10];
        // Column 47 counted from one is offset 46. The new number is printed in the same width of
        // 12 characters, so the columns after it stay where they were. A shifted column would
        // spoil the line instead of giving one wrong position.
        const double y = std::stod(wrong.substr(46, 12));
        char field[16];
        std::snprintf(field, sizeof field, "%12.6f", y + 0.05);
        wrong.replace(46, 12, field);
        std::string changed;
        for (const std::string& l : lines)
            changed += l + "\n";
        const QString path = files.Write("mercury.txt", changed);
        const Outcome o = Run({path, "--json"});
        QCOMPARE(o.code, 0);
        const QJsonArray outliers = Json(o)["outliers"].toArray();
        QCOMPARE(outliers.size(), 1);
        QCOMPARE(outliers[0].toObject()["line"].toInt(), 11);
        QVERIFY(Run({path}).out.contains("1 outlier\n  outlier: line 11, "));
    }

    void plots()
    {
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const QString svg = files.Path("path.svg"), png = files.Path("path.png");
        // The prediction is needed for the dashed line checked below, which stands for the
        // predicted path.
        QCOMPARE(Run({path, "--plot", svg, "--prediction", "2016"}).code, 0);
        const QString text = QString::fromUtf8(ReadFileBytes(svg));
        QVERIFY(text.startsWith("<?xml"));
        QVERIFY(text.contains("<svg") && text.trimmed().endsWith("</svg>"));
        // On the disc, along and across in the residuals, and one in the legend.
        QCOMPARE(text.count("class=\"errorbar\""), 24 * 3 + 1);
        QVERIFY(text.contains(">N</text>") && text.contains(">S</text>") && text.contains(">E</text>") &&
                text.contains(">W</text>"));
        QVERIFY(text.contains("stroke-dasharray"));   // the predicted path
        QVERIFY(text.contains(">III 18:3"));
        QCOMPARE(Run({path, "--plot", png, "--language", "de"}).code, 0);
        const QImage image(png);
        QCOMPARE(image.size(), QSize(1000, 1400));
        // The yellow limb and the brown disc are there.
        int limb = 0, disc = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The mask removes the alpha byte, so that the pixel can be compared with a plain
                // red, green and blue value. Pixels blended at an edge match neither colour and
                // are not counted, so the limits below are minimum areas: 300000 is about a fifth
                // of the 1.4 million pixels.
                const QRgb p = image.pixel(x, y) & 0xffffff;
                limb += p == 0xfcfc48;
                disc += p == 0xa07800;
            }
        QVERIFY(limb > 1000);
        QVERIFY(disc > 300000);
        const QString german = files.Path("de.svg");
        QCOMPARE(Run({path, "--plot", german, "--language", "de"}).code, 0);
        const QString deText = QString::fromUtf8(ReadFileBytes(german));
        // East is Ost in German, so the label must change from E to O. Checking that E is gone
        // shows that the letter was replaced and not added.
        QVERIFY(deText.contains("Merkurs Bahn") && deText.contains(">O</text>") && !deText.contains(">E</text>"));
    }

    // In these rows "@/" stands for the test's folder, whose name is known only at run time;
    // badInput() puts it in. Rows that name m.txt, a.txt or b.txt expect a complaint about the
    // arguments and not about reading, so the options have to be checked before the file is
    // opened.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"--json"} << "which file?";
        QTest::newRow("unknown option") << QStringList{"m.txt", "--fast"} << "Unknown option 'fast'";
        QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "one file only";
        QTest::newRow("unknown prediction") << QStringList{"m.txt", "--prediction", "2017"} << "--prediction wants 2016 or 2019";
        QTest::newRow("plot without value") << QStringList{"m.txt", "--plot"} << "Missing value after '--plot'";
        QTest::newRow("plot of another kind") << QStringList{"m.txt", "--plot", "p.gif"} << "ending in .png or .svg";
        QTest::newRow("transit on no date") << QStringList{"m.txt", "--transit", "2016-05-32"} << "--transit wants a date";
        // A real date, unlike the 32nd of May in the row before, but outside the years covered.
        // The two rows keep the two messages apart.
        QTest::newRow("transit beyond 2200") << QStringList{"m.txt", "--transit", "2207-11-15"} << "from 1700-01-01 to 2200-12-31";
        QTest::newRow("prediction and transit") << QStringList{"m.txt", "--prediction", "2016", "--transit", "2016-05-09"}
                                                << "give one";
        QTest::newRow("site without transit") << QStringList{"m.txt", "--site", "52,9"} << "--site needs the transit";
        QTest::newRow("latitude beyond 90") << QStringList{"m.txt", "--transit", "2016-05-09", "--site", "95,9"} << "latitude";
        QTest::newRow("no transit on the date") << QStringList{"@/good.txt", "--transit", "2021-02-03"}
                                                << "no transit of Mercury on 2021-02-03; the nearest are on 2019-11-11 (before) "
                                                   "and on 2032-11-13 (after)";
        QTest::newRow("series outside the transit") << QStringList{"@/good.txt", "--transit", "2019-11-11"}
                                                    << "the series' times lie outside the transit of 2019-11-11 (contact I 12:35:";
        QTest::newRow("missing file") << QStringList{"@/missing.txt"} << "cannot read @/missing.txt";
        // One double exposure gives two positions, one fewer than the path needs.
        QTest::newRow("too few") << QStringList{"@/few.txt"} << "@/few.txt: only 2 usable positions; the path needs at least 3";
        QTest::newRow("one time") << QStringList{"@/same.txt"} << "all positions have the same time";
        QTest::newRow("neither kind") << QStringList{"@/prose.txt"} << "is neither a results file";
        QTest::newRow("bad time") << QStringList{"@/time.txt"} << "@/time.txt, line 3: the time \"12:61:00\" is not hh:mm:ss";
        QTest::newRow("plot not writable") << QStringList{"@/good.txt", "--plot", "@/no/such/folder/p.svg"}
                                           << "cannot write the plot";
    }

    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Files files;
        TestSeries few;
        few.photographs = 1;
        files.Write("few.txt", ResultsFileText(few));
        TestSeries same;
        // Without a step between photographs and without a difference between the two exposures,
        // all positions fall at one moment. There are enough of them, but no motion can be found.
        same.step = 0;
        same.timeDifference = 0;
        files.Write("same.txt", ResultsFileText(same));
        files.Write("prose.txt", "Dear Ann,\nthe transit was lovely.\n");
        std::string bad = ResultsFileText(TestSeries());
        // The default series must contain the time 10:00:00: if find() had no match, replace()
        // would throw. The new text also has eight characters, so the columns hold and the minute
        // 61 is the one thing wrong with the line.
        bad.replace(bad.find("10:00:00"), 8, "12:61:00");
        files.Write("time.txt", bad);
        files.Write("good.txt", ResultsFileText(TestSeries()));
        // QDir drops a trailing slash and one is added again, so the folder ends in exactly one.
        // Arguments and expected message get the same text, which lets the paths in them match
        // character by character.
        const QString folder = QDir(files.Path("")).path() + "/";
        for (QString& a : args)
            a.replace("@/", folder);
        message.replace("@/", folder);
        const Outcome o = Run(args);
        // Whatever the cause, a failed run must end with code 1, name the program on standard
        // error and leave standard output empty, so that a caller who pipes the result never gets
        // half of one.
        QCOMPARE(o.code, 1);
        QVERIFY2(o.err.startsWith("tessaro-series: "), qPrintable(o.err));
        QVERIFY2(o.err.contains(message), qPrintable(o.err));
        QCOMPARE(o.out, QString());
    }

    void helpAndVersion()
    {
        const Outcome help = Run({"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.startsWith("Usage: tessaro-series FILE"));
        for (const char* option : {"--json", "--plot", "--transit", "--site", "--prediction", "--mirrored", "--language"})
            QVERIFY2(help.out.contains(option), option);
        const Outcome version = Run({"--version"});
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out, QString("tessaro-series 1.0\n"));
    }

    // File names with quotes, backslashes and umlauts come back from the JSON as they were; a
    // number that cannot be given is null.
    void jsonStrings()
    {
        Files files;
        const QString path = files.Write("Müller \"2016\" a\\b.txt", ResultsFileText(Transit2016()));
        const QJsonObject j = Json(Run({path, "--json"}));
        QCOMPARE(j["file"].toString(), path);
        QVERIFY(j["prediction"].isNull());
        TestSeries single = Transit2016();
        // Without double exposures the series gives no scale in arc seconds. The least distance is
        // then null in arc seconds but still a number in solar radii, which needs no scale.
        single.doubleExposures = false;
        const QJsonObject noScale = Json(Run({files.Write("single.txt", ResultsFileText(single)), "--json"}));
        QVERIFY(noScale["min_separation_arcsec"].isNull());
        QVERIFY(noScale["min_separation_radii"].isDouble());
    }

    // The summary in German with --language de, as the plot.
    void germanSummary()
    {
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const Outcome o = Run({path, "--language", "de", "--prediction", "2016"});
        QCOMPARE(o.code, 0);
        for (const char* text : {"Merkurs Bahn aus ", "24 Positionen aus 12 Aufnahmen", "Kleinster Abstand von der Sonnenmitte",
                                 "Kontakte mit k = ", "Beobachtet minus vorhergesagt (2016-05-09, geozentrisch)",
                                 "Residuen je Position"})
            QVERIFY2(o.out.contains(QString::fromUtf8(text)), text);
        // These are pieces of the English summary. Finding one would mean that a phrase was left
        // untranslated, which the German list above could miss.
        for (const char* english : {"Least distance", "Contacts with", "Observed minus", "positions from", "Residuals"})
            QVERIFY2(!o.out.contains(english), english);
        const Outcome error = Run({files.Path("fehlt.txt"), "--language", "de"});
        QVERIFY(error.err.contains("kann nicht gelesen werden"));
    }

    // The same series appended twice counts each photograph once, and says so; the
    // semidiameter from the results file's rhoS is no more certain than its rounding to 0.01'.
    void repeatedSeriesAndRoundedRhoS()
    {
        Files files;
        const std::string once = ResultsFileText(Transit2016());
        const QString path = files.Write("mercury.txt", once + once);
        const Outcome o = Run({path});
        QVERIFY(o.out.contains("24 positions from 12 photographs; 12 photographs held twice (same time and picture) counted once"));
        const QJsonObject j = Json(Run({path, "--json"}));
        QCOMPARE(j["duplicates"].toInt(), 12);
        QCOMPARE(j["points"].toInt(), 24);
        const QJsonObject single = Json(Run({files.Write("once.txt", once), "--json"}));
        // Counting the photographs twice would leave the path unchanged but make its sigma too
        // small, by about the square root of 2. Equal sigmas show that the copies carry no weight.
        QCOMPARE(j["min_separation_sigma_arcsec"].toDouble(), single["min_separation_sigma_arcsec"].toDouble());
        // A value rounded to 0.01' = 0.6" has an even error over that width, whose standard
        // deviation is 0.6 / sqrt(12) = 0.173", shown as 0.17" below. This 12 belongs to that
        // formula and is not the number of photographs.
        QVERIFY(j["semidiameter_sigma_arcsec"].toDouble() >= 0.6 / std::sqrt(12.0) - 1e-9);
        QVERIFY(o.out.contains("the Sun's semidiameter 950.40\" ± 0.17\""));
    }

    void realExecutable()
    {
        // The variable TESSARO_BUILD_DIR must name the folder with the built program. If it is not
        // set, the path becomes "/tessaro-series" and the next check fails with that path as its
        // message.
        const QString program = qEnvironmentVariable("TESSARO_BUILD_DIR") + "/tessaro-series";
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const QString png = files.Path("plot.png");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program sets the offscreen platform and its runtime folder itself, and says nothing
        // of them.
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("XDG_RUNTIME_DIR");
        process.setProcessEnvironment(environment);
        process.start(program, {path, "--json", "--plot", png});
        // Waits for up to a minute and returns false if the program is still running then, so a
        // hang becomes a failed test.
        QVERIFY(process.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        const QJsonObject j = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(j["points"].toInt(), 24);
        QCOMPARE(QImage(png).size(), QSize(1000, 1400));

        // The same QProcess can be started again because the first run has finished. It keeps the
        // environment set above, and both outputs of the first run have been read, so what is read
        // below belongs to this one.
        process.start(program, {files.Path("missing.csv")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("cannot read"));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

// Provides main() with the Qt application object and runs the slots. The .moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSeriesCommand)
#include "test_seriescommand.moc"
