// Values with their 1-sigma as the program writes them: the 1-sigma to two significant digits,
// the value to the same decimals, no minus sign on zero, angles within one turn.
#include <QtTest>

#include "app/valuetext.h"

Q_DECLARE_METATYPE(Real)

class TestValueText : public QObject {
    Q_OBJECT

private slots:
    void valueWithSigma_data()
    {
        QTest::addColumn<Real>("value");
        QTest::addColumn<Real>("sigma");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("a fitted centre") << Real(420.13249) << Real(0.01834) << 1 << "" << "420.132 \u00B1 0.018";
        QTest::newRow("rho' to a few millionths") << Real(0.8201371) << Real(0.0000482) << 4 << ""
                                                  << "0.820137 \u00B1 0.000048";
        QTest::newRow("x' to fewer decimals than its row") << Real(0.5) << Real(0.00226946) << 6 << ""
                                                           << "0.5000 \u00B1 0.0023";
        QTest::newRow("sigma rounding up to a power of ten") << Real(1.23456) << Real(0.0996) << 2 << ""
                                                             << "1.23 \u00B1 0.10";
        QTest::newRow("a unit behind both") << Real(16) << Real(0.0272) << 2 << "'" << "16.000' \u00B1 0.027'";
        QTest::newRow("a large sigma: whole numbers") << Real(337.3) << Real(3573.1) << 1 << "" << "337 \u00B1 3573";
        QTest::newRow("a small negative value: no minus on zero") << Real(-0.00001) << Real(0.0023) << 6 << ""
                                                                  << "0.0000 \u00B1 0.0023";
        QTest::newRow("a negative value keeps its sign") << Real(-0.81957) << Real(0.0023) << 6 << ""
                                                         << "-0.8196 \u00B1 0.0023";
        QTest::newRow("no sigma: the fallback decimals") << Real(0.5) << Real(0) << 6 << "" << "0.500000 \u00B1 0.000000";
        QTest::newRow("sigma not computable") << Real(0.7071) << std::numeric_limits<Real>::quiet_NaN() << 4 << ""
                                              << "0.7071 \u00B1 n/a";
        QTest::newRow("value not computable") << std::numeric_limits<Real>::quiet_NaN() << Real(0.01) << 4 << ""
                                              << "n/a \u00B1 0.010";
    }
    void valueWithSigma()
    {
        QFETCH(Real, value);
        QFETCH(Real, sigma);
        QFETCH(int, fallback);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ValueWithSigmaText(value, sigma, fallback, unit.toStdString())), text);
    }

    void angleWithSigma_data()
    {
        QTest::addColumn<Real>("degrees");
        QTest::addColumn<Real>("sigma");
        QTest::addColumn<QString>("text");
        QTest::newRow("within the turn") << Real(45) << Real(0.156) << "45.00° \u00B1 0.16°";
        QTest::newRow("negative: one turn added") << Real(-180.29) << Real(0.0123) << "179.710° \u00B1 0.012°";
        QTest::newRow("beyond a turn") << Real(725.5) << Real(0.21) << "5.50° \u00B1 0.21°";
        QTest::newRow("just below zero") << Real(-0.001) << Real(0.16) << "0.00° \u00B1 0.16°";
        QTest::newRow("rounding up to a full turn is zero") << Real(359.996) << Real(0.16) << "0.00° \u00B1 0.16°";
        QTest::newRow("a full turn is zero") << Real(360) << Real(0.16) << "0.00° \u00B1 0.16°";
    }
    void angleWithSigma()
    {
        QFETCH(Real, degrees);
        QFETCH(Real, sigma);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(AngleWithSigmaText(degrees, sigma, 2, "\u00B0")), text);
    }

    void decimalTextNeverWritesMinusZero_data()
    {
        QTest::addColumn<Real>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("minus zero") << Real(-0.0) << 2 << "0.00";
        QTest::newRow("rounds to zero") << Real(-0.004) << 2 << "0.00";
        QTest::newRow("rounds to zero, no decimals") << Real(-0.4) << 0 << "0";
        QTest::newRow("rounds away from zero") << Real(-0.005001) << 2 << "-0.01";
    }
    void decimalTextNeverWritesMinusZero()
    {
        QFETCH(Real, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(DecimalText(value, decimals)), text);
    }

    // In a field of the width code, as wide as FormatNumber makes it.
    void numberTextInItsField_data()
    {
        QTest::addColumn<Real>("value");
        QTest::addColumn<Real>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("a fitted centre just left of 0") << Real(-0.04) << Real(3.1) << "   0.0";
        QTest::newRow("a fitted centre left of 0") << Real(-0.06) << Real(3.1) << "  -0.1";
        QTest::newRow("a long number keeps its digits") << Real(-1234.5) << Real(3.1) << "-1234.5";
        QTest::newRow("whole pixels") << Real(-0.4) << Real(3.0) << "  0";
    }
    void numberTextInItsField()
    {
        QFETCH(Real, value);
        QFETCH(Real, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(NumberText(value, code)), text);
    }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "test_valuetext.moc"
