// The record file's header and rows: the columns, the numbers, the empty fields and quoting; and
// rows read back by their columns' names.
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
    // Every sigma of a circle differs from the others, so that none can stand in another's place.
    row.sun1 = {1200.5, 700, 400, 0.25, 0.375, 0.1, true};
    row.mercury1 = {1483.5, 516, 3, 0.5, 0.0625, 0.3, false};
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
        QCOMPARE(columns.size(), 56);
        QCOMPARE(columns.first(), QString("ut"));
        QCOMPARE(columns.mid(11, 3), (QStringList{"sun1_sigma_x", "sun1_sigma_y", "sun1_sigma_r"}));
        QCOMPARE(columns[14], QString("sun1_fitted"));
        QCOMPARE(columns[36], QString("psi_deg"));
        QCOMPARE(columns.mid(42, 4), (QStringList{"x", "x_sigma", "y", "y_sigma"}));
        QCOMPARE(columns[47], QString("rhos_sigma_arcmin"));
        // The squeezes, added after the columns of the first versions.
        QCOMPARE(columns.mid(48, 4),
                 (QStringList{"sun1_squeeze", "sun1_squeeze_sigma", "sun1_squeeze_deg", "sun1_squeeze_sigma_deg"}));
        QCOMPARE(columns.last(), QString("sun2_squeeze_sigma_deg"));
    }

    void singleImageRow()
    {
        const QStringList f = Fields(RecordLine(SingleRow()));
        QCOMPARE(f.size(), 56);
        QCOMPARE(f.mid(0, 8), (QStringList{"12:40:00", "/home/ann/single.jpg", "1", "1", "2", "", "17.5", "12.25"}));
        QCOMPARE(f.mid(8, 7), (QStringList{"1200.5", "700", "400", "0.25", "0.375", "0.1", "1"}));
        QCOMPARE(f.mid(15, 7), QStringList(7, ""));   // no Sun 2
        QCOMPARE(f.mid(22, 7), (QStringList{"1483.5", "516", "3", "0.5", "0.0625", "0.3", "0"}));
        QCOMPARE(f.mid(29, 7), QStringList(7, ""));   // no Mercury 2
        QCOMPARE(f.mid(36, 12), (QStringList{"12.25", "0", "0.707107", "0.001", "15", "0.08", "0.683013", "1e-05", "nan",
                                             "0.0012", "", ""}));
        QCOMPARE(f.mid(48, 4), (QStringList{"0", "0", "", ""}));   // a round Sun
        QCOMPARE(f.mid(52, 4), QStringList(4, ""));                 // no Sun 2
    }

    void doubleExposureRow()
    {
        RecordRow row = SingleRow();
        row.sunImages = 2;
        row.mercury = 2;
        row.rotationDegrees.reset();
        row.timeDifferenceSeconds = 150;
        row.sun2 = RecordCircle{2103.25, 700, 400, 0.125, 0.25, 0.1, true};
        row.mercury2 = RecordCircle{2386.25, 516, 3, 0.5, 0.75, 0.3, true};
        row.rhosArcmin = 15.86;
        row.rhosSigmaArcmin = 0.02;
        row.sun2Squeeze = RecordSqueeze{0.03, 0.0001, 90, 0.25};
        const QStringList f = Fields(RecordLine(row));
        QCOMPARE(f[5], QString("150"));
        QCOMPARE(f[7], QString(""));
        QCOMPARE(f.mid(15, 7), (QStringList{"2103.25", "700", "400", "0.125", "0.25", "0.1", "1"}));
        QCOMPARE(f.mid(29, 7), (QStringList{"2386.25", "516", "3", "0.5", "0.75", "0.3", "1"}));
        QCOMPARE(f.mid(46, 2), (QStringList{"15.86", "0.02"}));
        QCOMPARE(f.mid(52, 4), (QStringList{"0.03", "1e-04", "90", "0.25"}));
    }

    // A row written and read back by the header's names gives every field again, each in its
    // place: circles' sigmas in x, y and r, the position's in x' and y', the squeezes.
    void rowsReadBack()
    {
        RecordRow row = SingleRow();
        row.picture = "/home/ann/a \"b\", c.jpg";
        row.sunImages = 2;
        row.mercury = 2;
        row.rotationDegrees.reset();
        row.timeDifferenceSeconds = 150;
        row.sun2 = RecordCircle{2103.25, 701, 399, 0.125, 0.5, 0.0625, true};
        row.mercury2 = RecordCircle{2386.25, 517, 3.5, 0.03125, 0.75, 0.3, true};
        row.y = -0.25;
        row.rhosArcmin = 15.86;
        row.rhosSigmaArcmin = 0.02;
        row.sun1Squeeze = RecordSqueeze{0.004, 0.00002, 30, 0.5};
        row.sun2Squeeze = RecordSqueeze{};
        const std::vector<std::string> header = RecordFields(RecordHeader());
        const RecordRow back = ParseRecordLine(header, RecordLine(row));
        QCOMPARE(back.picture, row.picture);
        QCOMPARE(back.timeDifferenceSeconds, row.timeDifferenceSeconds);
        QVERIFY(!back.rotationDegrees);
        for (const auto& [read, written] : {std::pair{back.sun1, row.sun1}, std::pair{*back.sun2, *row.sun2},
                                            std::pair{back.mercury1, row.mercury1}, std::pair{*back.mercury2, *row.mercury2}}) {
            QCOMPARE(read.x, written.x);
            QCOMPARE(read.y, written.y);
            QCOMPARE(read.r, written.r);
            QCOMPARE(read.sigmaX, written.sigmaX);
            QCOMPARE(read.sigmaY, written.sigmaY);
            QCOMPARE(read.sigmaR, written.sigmaR);
            QCOMPARE(read.fitted, written.fitted);
        }
        QCOMPARE(back.x, row.x);
        QCOMPARE(back.xSigma, row.xSigma);
        QCOMPARE(back.y, row.y);
        QCOMPARE(back.ySigma, row.ySigma);
        QCOMPARE(back.thetaSigmaDegrees, row.thetaSigmaDegrees);
        QCOMPARE(back.rhosSigmaArcmin, row.rhosSigmaArcmin);
        QCOMPARE(back.sun1Squeeze.share, 0.004);
        QCOMPARE(back.sun1Squeeze.shareSigma, 0.00002);
        QCOMPARE(back.sun1Squeeze.directionDegrees, std::optional<double>(30));
        QCOMPARE(back.sun1Squeeze.directionSigmaDegrees, std::optional<double>(0.5));
        QVERIFY(back.sun2Squeeze && !back.sun2Squeeze->directionDegrees);
    }

    // A file begun by a version with fewer columns ends under another header: rows appended to it
    // need this version's header first.
    void headerOfAFileContinued_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("current");
        const QString now = QString::fromStdString(RecordHeader());
        const QString earlier = now.section(',', 0, 47);
        QTest::newRow("this version's") << now + "\n1,2\n" << true;
        QTest::newRow("this version's, CR LF") << now + "\r\n" << true;
        QTest::newRow("an earlier version's") << earlier + "\nrow\n" << false;
        QTest::newRow("this version's after an earlier one") << earlier + "\nrow\n" + now + "\nrow\n" << true;
        QTest::newRow("no header") << "12:00:00,a.jpg\n" << false;
    }

    void headerOfAFileContinued()
    {
        QFETCH(QString, text);
        QFETCH(bool, current);
        QCOMPARE(EndsUnderCurrentHeader(text.toStdString()), current);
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
