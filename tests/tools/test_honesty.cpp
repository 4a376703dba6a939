// The chances by which the fits' benchmark judges a reported 1-sigma, against the binomial and
// normal distributions' values worked out by hand and from published tables.
#include <QtTest>

#include <cmath>

#include "tools/honesty.h"

class TestHonesty : public QObject {
    Q_OBJECT

private slots:
    void binomialTail_data();
    void binomialTail();
    void shareChance_data();
    void shareChance();
    void largestChance_data();
    void largestChance();
    void beyondChance();
};

void TestHonesty::binomialTail_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("chance");
    // 8 or more heads of 10 fair coins: (45 + 10 + 1) / 1024.
    QTest::newRow("8 of 10 coins") << 10 << 8 << 0.5 << 56.0 / 1024;
    QTest::newRow("none needed") << 10 << 0 << 0.3 << 1.0;
    QTest::newRow("more than tried") << 10 << 11 << 0.3 << 0.0;
    // All six of six within 1 sigma.
    QTest::newRow("6 of 6 within") << 6 << 6 << honesty::NormalWithin << std::pow(honesty::NormalWithin, 6);
    // At least one of 100 beyond 3 sigma: 1 - (1 - p)^100.
    QTest::newRow("one of 100 beyond")
        << 100 << 1 << honesty::NormalBeyond << 1 - std::pow(1 - honesty::NormalBeyond, 100);
    // Half or more of 2000 fair coins: a half plus half the middle term's chance.
    QTest::newRow("2000 coins") << 2000 << 1000 << 0.5 << 0.5 + 0.5 * 0.017839;
}

void TestHonesty::binomialTail()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(double, p);
    QFETCH(double, chance);
    QVERIFY2(std::fabs(honesty::ChanceOfAtLeast(n, k, p) - chance) <= 1e-5 * std::max(chance, 1e-3),
             qPrintable(QString::number(honesty::ChanceOfAtLeast(n, k, p), 'g', 8)));
}

void TestHonesty::shareChance_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("covered");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");
    // An exact 1-sigma's own shares pass; one that covers far too much or too little does not.
    QTest::newRow("two thirds of 60") << 60 << 41 << 0.5 << 1.0;
    QTest::newRow("4 of 6 rhoS") << 6 << 4 << 0.5 << 1.0;
    QTest::newRow("6 of 6 rhoS") << 6 << 6 << 0.20 << 0.21;       // 2 * 0.683^6 = 0.2025
    QTest::newRow("55 of 60, cautious") << 60 << 55 << 0.0 << 1e-4;
    QTest::newRow("25 of 60, too small") << 60 << 25 << 0.0 << 1e-4;
    QTest::newRow("no errors") << 0 << 0 << 1.0 << 1.0;
}

void TestHonesty::shareChance()
{
    QFETCH(int, n);
    QFETCH(int, covered);
    QFETCH(double, least);
    QFETCH(double, most);
    const double chance = honesty::ShareChance(n, covered);
    QVERIFY2(chance >= least && chance <= most, qPrintable(QString::number(chance, 'g', 6)));
}

void TestHonesty::largestChance_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("sigmas");
    QTest::addColumn<double>("chance");
    // One error: the normal distribution's two-sided tail (0.0455 beyond 2, 0.0027 beyond 3).
    QTest::newRow("one at 2 sigma") << 1 << 2.0 << 0.0455003;
    QTest::newRow("one at 3 sigma") << 1 << 3.0 << 0.0026998;
    // Of 2000 errors, the largest lies beyond 3 sigma almost always, beyond 6 sigma almost never.
    QTest::newRow("2000 at 3 sigma") << 2000 << 3.0 << 1 - std::pow(1 - 0.0026998, 2000);
    QTest::newRow("2000 at 6 sigma") << 2000 << 6.0 << 2000 * 1.973e-9;
}

void TestHonesty::largestChance()
{
    QFETCH(int, n);
    QFETCH(double, sigmas);
    QFETCH(double, chance);
    QVERIFY2(std::fabs(honesty::LargestChance(n, sigmas) - chance) <= 1e-3 * chance,
             qPrintable(QString::number(honesty::LargestChance(n, sigmas), 'g', 8)));
}

// As many errors beyond 3 sigma as an exact 1-sigma gives are likely; many more are not.
void TestHonesty::beyondChance()
{
    QCOMPARE(honesty::BeyondChance(2014, 0), 1.0);
    QVERIFY(honesty::BeyondChance(2014, 6) > 0.3);
    QVERIFY(honesty::BeyondChance(2014, 20) < 1e-4);
    QVERIFY(honesty::BeyondChance(66, 1) > 0.1);
}

QTEST_APPLESS_MAIN(TestHonesty)
#include "test_honesty.moc"
