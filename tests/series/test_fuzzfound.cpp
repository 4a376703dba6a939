// Rows the fuzz targets of the series' readers found (tests/data/fuzz) or started from
// (fuzz/seeds), read and analysed again: every property of the targets holds.
#include <QDir>
#include <QTest>

#include "fuzz/seriesfiles.h"

namespace {

QString TestData() { return QString::fromLocal8Bit(qgetenv("TESSARO_TEST_DATA")); }

QStringList InputsOf(const QString& target)
{
    QStringList inputs;
    for (const QString& folder : {TestData() + "/fuzz/" + target, TestData() + "/../../fuzz/seeds/" + target})
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) inputs << file.absoluteFilePath();
    return inputs;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFuzzFound : public QObject {
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        for (const QString& target : {QString("recordfile"), QString("resultsfile")}) {
            const QStringList inputs = InputsOf(target);
            QVERIFY2(!inputs.isEmpty(), qPrintable("no inputs of " + target));
            for (const QString& path : inputs)
                QTest::newRow(qPrintable(target + "/" + QFileInfo(path).fileName()))
                    << path << int(target == "recordfile" ? SeriesFileKind::Record : SeriesFileKind::Results);
        }
    }
    void replay()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        const QByteArray bytes = Bytes(path);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const std::string text = SeriesFileKind(kind) == SeriesFileKind::Record ? fuzzing::RecordFileText(data, size_t(bytes.size()))
                                                                                : fuzzing::ResultsFileText(data, size_t(bytes.size()));
        const std::string broken = fuzzing::CheckSeriesText(text, SeriesFileKind(kind));
        QVERIFY2(broken.empty(), broken.c_str());
    }
};

QTEST_GUILESS_MAIN(TestFuzzFound)
#include "test_fuzzfound.moc"
