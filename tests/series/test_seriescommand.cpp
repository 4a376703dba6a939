// The command tessaro-series: summary, JSON, plots and bad input, through RunSeriesCommand and
// once through the real executable.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

#include "series/seriescommand.h"
#include "harness/SeriesFiles.h"
#include "harness/TestFiles.h"

namespace {

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome Run(const QStringList& args)
{
    std::vector<std::string> arguments;
    for (const QString& a : args)
        arguments.push_back(a.toStdString());
    std::ostringstream out, err;
    Outcome o;
    o.code = RunSeriesCommand(arguments, out, err);
    o.out = QString::fromStdString(out.str());
    o.err = QString::fromStdString(err.str());
    return o;
}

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
    TestSeries s;
    // On the predicted path: 318.5" from the centre at 14:57:26 towards position angle 153.8,
    // moving towards position angle 243.8 at 4.0068" a minute.
    const double pa = 153.8 * M_PI / 180, motion = 243.8 * M_PI / 180;
    const double d = 318.5 / 950.4, speed = 4.0068 / 60 / 950.4;
    s.path.t0 = 14 * 3600 + 57 * 60 + 26;
    s.path.x0 = -std::sin(pa) * d;
    s.path.y0 = std::cos(pa) * d;
    s.path.vx = -std::sin(motion) * speed;
    s.path.vy = std::cos(motion) * speed;
    s.first = 11 * 3600 + 20 * 60;
    s.step = 7 * 3600 / (photographs - 1);
    s.photographs = photographs;
    s.rhoSArcmin = 950.4 / 60;
    s.noise = noise;
    return s;
}

class Files {
public:
    QString Write(const QString& name, const std::string& bytes)
    {
        const QString path = folder_.filePath(name);
        WriteFileBytes(path, QByteArray::fromStdString(bytes));
        return path;
    }
    QString Path(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
};

} // namespace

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
        QVERIFY(o.out.contains("24 positions from 12 photographs"));
        QVERIFY(o.out.contains("Least distance from the Sun's centre: 0.335"));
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
        QVERIFY(std::abs(j["min_separation_arcsec"].toDouble() - 318.5) < 1.5);
        QVERIFY(j["min_separation_sigma_arcsec"].toDouble() > 0.05 && j["min_separation_sigma_arcsec"].toDouble() < 1);
        QVERIFY(j["time_of_minimum_ut"].toString().startsWith("14:5"));
        QVERIFY(j["time_of_minimum_sigma_s"].toDouble() > 0);
        QVERIFY(std::abs(j["path_position_angle_deg"].toDouble() - 243.8) < 0.2);
        QVERIFY(j["path_position_angle_sigma_deg"].toDouble() > 0);
        QVERIFY(j["residual_rms_arcsec"].toDouble() > 0.2 && j["residual_rms_arcsec"].toDouble() < 1.2);
        const QJsonObject contacts = j["contacts"].toObject();
        QCOMPARE(contacts.keys(), (QStringList{"I", "II", "III", "IV"}));
        for (const QString& c : contacts.keys()) {
            const QJsonObject contact = contacts[c].toObject();
            QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(contact["ut"].toString()).hasMatch());
            QVERIFY(contact["sigma_s"].toDouble() > 0);
        }
        QCOMPARE(j["k_source"].toString(), QString("default"));
        QCOMPARE(j["semidiameter_source"].toString(), QString("measured"));
        QCOMPARE(j["residuals"].toArray().size(), 24);
        QVERIFY(j["prediction"].isNull());
    }

    void prediction()
    {
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const Outcome o = Run({path, "--json", "--prediction", "2016"});
        QCOMPARE(o.code, 0);
        const QJsonObject j = Json(o);
        QCOMPARE(j["k_source"].toString(), QString("prediction"));
        const QJsonObject p = j["prediction"].toObject();
        QCOMPARE(p["name"].toString(), QString("2016-05-09"));
        QVERIFY(std::abs(p["min_separation_observed_minus_predicted_arcsec"].toDouble()) < 1.5);
        QVERIFY(std::abs(p["path_position_angle_observed_minus_predicted_deg"].toDouble()) < 0.2);
        const QJsonObject contacts = p["contacts"].toObject();
        QCOMPARE(contacts["III"].toObject()["predicted_ut"].toString(), QString("18:39:14"));
        QVERIFY(std::abs(contacts["III"].toObject()["observed_minus_predicted_s"].toDouble()) < 30);
        QVERIFY(p["note"].toString().contains("two minutes"));

        const Outcome text = Run({path, "--prediction=2016"});
        QVERIFY(text.out.contains("Observed minus predicted (2016-05-09, geocentric)"));
        QVERIFY(text.out.contains("parallax moves the topocentric path by several arc seconds"));
        QVERIFY(text.out.contains("contacts by up to about two minutes"));
    }

    void recordFileGivesCirclesAndSigmas()
    {
        Files files;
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
        const std::string text = ResultsFileText(Transit2016(12, 0.0003));
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        // Lines 3 and 4 are the first photograph; line 11 is Mercury 1 of the fifth: its y'
        // (columns 47 to 58) read 0.05 solar radii too far north.
        std::string& wrong = lines[10];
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
                const QRgb p = image.pixel(x, y) & 0xffffff;
                limb += p == 0xfcfc48;
                disc += p == 0xa07800;
            }
        QVERIFY(limb > 1000);
        QVERIFY(disc > 300000);
        const QString german = files.Path("de.svg");
        QCOMPARE(Run({path, "--plot", german, "--language", "de"}).code, 0);
        const QString deText = QString::fromUtf8(ReadFileBytes(german));
        QVERIFY(deText.contains("Merkurs Bahn") && deText.contains(">O</text>") && !deText.contains(">E</text>"));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"--json"} << "which file?";
        QTest::newRow("unknown option") << QStringList{"m.txt", "--fast"} << "unknown option --fast";
        QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "one file only";
        QTest::newRow("unknown prediction") << QStringList{"m.txt", "--prediction", "2017"} << "--prediction wants 2016 or 2019";
        QTest::newRow("plot without value") << QStringList{"m.txt", "--plot"} << "--plot wants a value";
        QTest::newRow("plot of another kind") << QStringList{"m.txt", "--plot", "p.gif"} << "ending in .png or .svg";
        QTest::newRow("missing file") << QStringList{"@/missing.txt"} << "cannot read @/missing.txt";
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
        same.step = 0;
        same.timeDifference = 0;
        files.Write("same.txt", ResultsFileText(same));
        files.Write("prose.txt", "Dear Ann,\nthe transit was lovely.\n");
        std::string bad = ResultsFileText(TestSeries());
        bad.replace(bad.find("10:00:00"), 8, "12:61:00");
        files.Write("time.txt", bad);
        files.Write("good.txt", ResultsFileText(TestSeries()));
        const QString folder = QDir(files.Path("")).path() + "/";
        for (QString& a : args)
            a.replace("@/", folder);
        message.replace("@/", folder);
        const Outcome o = Run(args);
        QCOMPARE(o.code, 1);
        QVERIFY2(o.err.startsWith("tessaro-series: "), qPrintable(o.err));
        QVERIFY2(o.err.contains(message), qPrintable(o.err));
        QCOMPARE(o.out, QString());
    }

    void help()
    {
        const Outcome o = Run({"--help"});
        QCOMPARE(o.code, 0);
        QVERIFY(o.out.startsWith("Usage: tessaro-series FILE"));
    }

    void jsonStrings()
    {
        QCOMPARE(QString::fromStdString(JsonString("a\"b\\c\nd\te\x01")), QString("\"a\\\"b\\\\c\\nd\\te\\u0001\""));
        QCOMPARE(QString::fromStdString(JsonString("Müller")), QString("\"Müller\""));
        QCOMPARE(QString::fromStdString(JsonNumber(std::nan(""))), QString("null"));
        QCOMPARE(QString::fromStdString(JsonNumber(0.25)), QString("0.25"));
    }

    void realExecutable()
    {
        const QString program = qEnvironmentVariable("TESSARO_BUILD_DIR") + "/tessaro-series";
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        Files files;
        const QString path = files.Write("mercury.txt", ResultsFileText(Transit2016()));
        const QString png = files.Path("plot.png");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");   // the program sets the offscreen platform itself
        process.setProcessEnvironment(environment);
        process.start(program, {path, "--json", "--plot", png});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QJsonObject j = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(j["points"].toInt(), 24);
        QCOMPARE(QImage(png).size(), QSize(1000, 1400));

        process.start(program, {files.Path("missing.csv")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("cannot read"));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

QTEST_MAIN(TestSeriesCommand)
#include "test_seriescommand.moc"
