// The tessaro-predict command, run in-process.
#include <QtTest>

#include <sstream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "predict/predictcommand.h"

namespace {

struct Run {
    int exitCode = 0;
    QString out;
    QString err;
};

Run RunCommand(const QStringList& arguments)
{
    std::ostringstream out, err;
    Run run;
    run.exitCode = RunPredictCommand(QStringList{"tessaro-predict"} + arguments, out, err);
    run.out = QString::fromStdString(out.str());
    run.err = QString::fromStdString(err.str());
    return run;
}

QJsonObject JsonOf(const Run& run)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("not a JSON object: %s", qPrintable(run.out));
    return document.object();
}

}  // namespace

class TestPredictCommand : public QObject {
    Q_OBJECT

private slots:
    void jsonOfGeocentricTransit();
    void jsonWithSite();
    void partialTransitHasNullInnerContacts();
    void readableText();
    void badInput_data();
    void badInput();
    void helpAndVersion();
};

// 2019 November 11 with Delta T 70.2 s: Espenak's contacts (Observer's Handbook 2019)
// 12:35:27, 12:37:08, 18:02:33, 18:04:14 UT, least distance 75.9" at 15:19:48; the command
// rounds to tenths of a second, the comparison allows 2 s.
void TestPredictCommand::jsonOfGeocentricTransit()
{
    const Run run = RunCommand({"2019-11-11", "--delta-t", "70.2", "--json"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    const QJsonObject json = JsonOf(run);
    QCOMPARE(json["date"].toString(), QString("2019-11-11"));
    QVERIFY(json["site"].isNull());
    QCOMPARE(json["delta_t_s"].toDouble(), 70.2);
    QVERIFY(std::fabs(json["least_distance_arcsec"].toDouble() - 75.9) < 0.1);
    QVERIFY(std::fabs(json["semidiameter_arcsec"].toDouble() - 969.3) < 0.06);
    QVERIFY(std::fabs(json["mercury_radius_arcsec"].toDouble() - 4.98) < 0.02);

    const QJsonObject contacts = json["contacts"].toObject();
    const QStringList names{"I", "II", "III", "IV"};
    const QStringList published{"12:35:27", "12:37:08", "18:02:33", "18:04:14"};
    for (int index = 0; index < 4; ++index) {
        const QJsonObject contact = contacts[names[index]].toObject();
        QVERIFY(!contact.contains("sun_altitude_deg"));
        const QTime time = QTime::fromString(contact["ut"].toString(), "hh:mm:ss.z");
        QVERIFY2(time.isValid(), qPrintable(contact["ut"].toString()));
        const int differenceMs = QTime::fromString(published[index], "hh:mm:ss").msecsTo(time);
        QVERIFY2(std::abs(differenceMs) < 2000, qPrintable(names[index]));
        const double positionAngle = contact["position_angle_deg"].toDouble();
        QVERIFY(positionAngle >= 0 && positionAngle < 360);
    }
    // Position angles of IOTA's Occult 4 prediction: 110.0 (I) and 298.6 (IV) deg.
    QVERIFY(std::fabs(contacts["I"].toObject()["position_angle_deg"].toDouble() - 110.0) < 0.2);
    QVERIFY(std::fabs(contacts["IV"].toObject()["position_angle_deg"].toDouble() - 298.6) < 0.2);
    const QJsonObject greatest = json["greatest"].toObject();
    QVERIFY(greatest["ut"].toString().startsWith("15:19:4"));
    QVERIFY(std::fabs(greatest["separation_arcsec"].toDouble() - 75.9) < 0.1);
}

// With a site: the site echoed, the Sun's altitude at each contact, and contacts below the
// horizon marked (Cologne, where the Sun set before contact III of 2019).
void TestPredictCommand::jsonWithSite()
{
    const Run run = RunCommand({"2019-11-11", "--site", "50.94,6.96,50", "--json"});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject json = JsonOf(run);
    const QJsonObject site = json["site"].toObject();
    QCOMPARE(site["lat"].toDouble(), 50.94);
    QCOMPARE(site["lon"].toDouble(), 6.96);
    QCOMPARE(site["height_m"].toDouble(), 50.0);
    const QJsonObject contacts = json["contacts"].toObject();
    QVERIFY(contacts["I"].toObject()["sun_altitude_deg"].toDouble() > 15);
    QCOMPARE(contacts["I"].toObject()["below_horizon"].toBool(), false);
    QVERIFY(contacts["III"].toObject()["sun_altitude_deg"].toDouble() < 0);
    QCOMPARE(contacts["III"].toObject()["below_horizon"].toBool(), true);

    // The height may be left out.
    const Run withoutHeight = RunCommand({"2019-11-11", "--site", "50.94,6.96", "--json"});
    QCOMPARE(withoutHeight.exitCode, 0);
    QCOMPARE(JsonOf(withoutHeight)["site"].toObject()["height_m"].toDouble(), 0.0);
}

// 1999 November 15 from Hobart: a partial transit (Espenak, Observer's Handbook 1999), so II
// and III are null.
void TestPredictCommand::partialTransitHasNullInnerContacts()
{
    const Run run = RunCommand({"1999-11-15", "--site", "-42.88,147.33", "--json"});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject contacts = JsonOf(run)["contacts"].toObject();
    QVERIFY(contacts["I"].isObject());
    QVERIFY(contacts["II"].isNull());
    QVERIFY(contacts["III"].isNull());
    QVERIFY(contacts["IV"].isObject());
}

void TestPredictCommand::readableText()
{
    const Run run = RunCommand({"2016-05-09", "--semidiameter", "959.63"});
    QCOMPARE(run.exitCode, 0);
    for (const char* text : {"I   (outer)", "II  (inner)", "III (inner)", "IV  (outer)", "Greatest",
                             "least distance 318.5", "959.63\" at 1 AU", "2439.7 km",
                             "Espenak & Meeus (2006)", "light time, aberration, precession-nutation"})
        QVERIFY2(run.out.contains(text), text);
}

void TestPredictCommand::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no transit on the date") << QStringList{"2021-02-03"} << "2019-11-11 (before)";
    QTest::newRow("impossible date") << QStringList{"2021-02-30"} << "no such date";
    QTest::newRow("bad date format") << QStringList{"9.5.2016"} << "YYYY-MM-DD";
    QTest::newRow("before 1700") << QStringList{"1690-11-10"} << "between";
    QTest::newRow("after 2200") << QStringList{"2207-11-15"} << "between";
    QTest::newRow("no date") << QStringList{"--json"} << "date";
    QTest::newRow("two dates") << QStringList{"2016-05-09", "2019-11-11"} << "one date";
    QTest::newRow("latitude beyond 90") << QStringList{"2016-05-09", "--site", "91,16"} << "latitude";
    QTest::newRow("longitude beyond 180") << QStringList{"2016-05-09", "--site", "48,181"} << "longitude";
    QTest::newRow("site with one number") << QStringList{"2016-05-09", "--site", "48"} << "--site";
    QTest::newRow("site not a number") << QStringList{"2016-05-09", "--site", "48,east"} << "longitude";
    QTest::newRow("Delta T not a number") << QStringList{"2016-05-09", "--delta-t", "abc"} << "--delta-t";
    QTest::newRow("semidiameter negative") << QStringList{"2016-05-09", "--semidiameter", "-5"} << "--semidiameter";
    QTest::newRow("unknown option") << QStringList{"2016-05-09", "--frobnicate"} << "frobnicate";
    QTest::newRow("option without value") << QStringList{"2016-05-09", "--site"} << "site";
}

void TestPredictCommand::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = RunCommand(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestPredictCommand::helpAndVersion()
{
    const Run help = RunCommand({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("--site"));
    QVERIFY(help.out.contains("--delta-t"));
    const Run version = RunCommand({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("tessaro-predict "));
}

QTEST_GUILESS_MAIN(TestPredictCommand)
#include "test_predictcommand.moc"
