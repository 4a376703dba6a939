// The record file's header and rows: the columns, the numbers, the empty fields and quoting.
#include <QtTest>

#include <cmath>
#include <limits>

#include "core/records.h"

namespace {

QStringList Fields(const std::string& line)
{
    return QString::fromStdString(line).split(',');
}

RecordRow SingleRow()
{
    RecordRow row;
    row.ut = "12:40:00";
    row.picture = "/home/ann/single.jpg";
    row.sunImages = 1;
    row.mercury = 1;
    row.reductionFactor = 2;
    row.declinationDegrees = 17.5;
    row.rotationDegrees = 12.25;
    row.sun1 = {1200.5, 700, 400, 0.25, 0.25, 0.1, true};
    row.mercury1 = {1483.5, 516, 3, 0.5, 0.5, 0.3, false};
    row.psiDegrees = 12.25;
    row.psiSigmaDegrees = 0;
    row.rho = 0.707107;
    row.rhoSigma = 0.001;
    row.thetaDegrees = 15;
    row.thetaSigmaDegrees = 0.08;
    row.x = 0.683013;
    row.xSigma = 1e-05;
    row.y = std::numeric_limits<double>::quiet_NaN();
    row.ySigma = 0.0012;
    return row;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void header()
    {
        const QStringList columns = Fields(RecordHeader());
        QCOMPARE(columns.size(), 48);
        QCOMPARE(columns.first(), QString("ut"));
        QCOMPARE(columns[14], QString("sun1_fitted"));
        QCOMPARE(columns[36], QString("psi_deg"));
        QCOMPARE(columns.last(), QString("rhos_sigma_arcmin"));
    }

    void singleImageRow()
    {
        const QStringList f = Fields(RecordLine(SingleRow()));
        QCOMPARE(f.size(), 48);
        QCOMPARE(f.mid(0, 8), (QStringList{"12:40:00", "/home/ann/single.jpg", "1", "1", "2", "", "17.5", "12.25"}));
        QCOMPARE(f.mid(8, 7), (QStringList{"1200.5", "700", "400", "0.25", "0.25", "0.1", "1"}));
        QCOMPARE(f.mid(15, 7), QStringList(7, ""));   // no Sun 2
        QCOMPARE(f.mid(22, 7), (QStringList{"1483.5", "516", "3", "0.5", "0.5", "0.3", "0"}));
        QCOMPARE(f.mid(29, 7), QStringList(7, ""));   // no Mercury 2
        QCOMPARE(f.mid(36, 12), (QStringList{"12.25", "0", "0.707107", "0.001", "15", "0.08", "0.683013", "1e-05", "nan",
                                             "0.0012", "", ""}));
    }

    void doubleExposureRow()
    {
        RecordRow row = SingleRow();
        row.sunImages = 2;
        row.mercury = 2;
        row.rotationDegrees.reset();
        row.timeDifferenceSeconds = 150;
        row.sun2 = RecordCircle{2103.25, 700, 400, 0.25, 0.25, 0.1, true};
        row.mercury2 = RecordCircle{2386.25, 516, 3, 0.5, 0.5, 0.3, true};
        row.rhosArcmin = 15.86;
        row.rhosSigmaArcmin = 0.02;
        const QStringList f = Fields(RecordLine(row));
        QCOMPARE(f[5], QString("150"));
        QCOMPARE(f[7], QString(""));
        QCOMPARE(f.mid(15, 7), (QStringList{"2103.25", "700", "400", "0.25", "0.25", "0.1", "1"}));
        QCOMPARE(f.mid(46, 2), (QStringList{"15.86", "0.02"}));
    }

    void shortestNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("small") << 1e-5 << "1e-05";
        QTest::newRow("integer") << 400.0 << "400";
        QTest::newRow("negative") << -0.82 << "-0.82";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }

    void shortestNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(RecordNumber(value)), text);
        if (!std::isnan(value))
            QCOMPARE(text.toDouble(), value);   // round trip
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/home/ann/a.jpg" << "/home/ann/a.jpg";
        QTest::newRow("blank inside") << "/home/ann/my transit.jpg" << "/home/ann/my transit.jpg";
        QTest::newRow("comma") << "/a,b.jpg" << "\"/a,b.jpg\"";
        QTest::newRow("quote") << "/a \"b\".jpg" << "\"/a \"\"b\"\".jpg\"";
        QTest::newRow("line feed") << "/a\nb.jpg" << "\"/a\nb.jpg\"";
        QTest::newRow("leading blank") << " a.jpg" << "\" a.jpg\"";
        QTest::newRow("empty") << "" << "";
    }

    void quoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(QString::fromStdString(QuoteRecordField(field.toStdString())), written);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
