// Pictures and start circles the fuzz target of the fits found (tests/data/fuzz/fit) or started
// from (fuzz/seeds/fit), fitted again: every property of the target holds.
#include <QDir>
#include <QTest>

#include "fuzz/fits.h"

namespace {

QString TestData() { return QString::fromLocal8Bit(qgetenv("TESSARO_TEST_DATA")); }

} // namespace

class TestFuzzFound : public QObject {
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString& folder : {TestData() + "/fuzz/fit", TestData() + "/../../fuzz/seeds/fit"})
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(file.fileName())) << file.absoluteFilePath();
    }
    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::string broken = fuzzing::CheckFits(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        QVERIFY2(broken.empty(), broken.c_str());
    }
};

QTEST_GUILESS_MAIN(TestFuzzFound)
#include "test_fuzzfound.moc"
