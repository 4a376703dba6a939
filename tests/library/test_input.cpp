/*
 * Checks FileReadable on real files in a temporary folder and WaitMs against a steady clock. The
 * shared files and the subfolder are created once before the first test, and the table rows name
 * either these or paths that do not exist. The tests on unchanged content and on missing
 * permission write files of their own, so they leave the shared ones alone.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <unistd.h>

#include "harness/TestFiles.h"
#include "library/input.h"

class TestInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void fileReadable_data();
    void fileReadable();
    void fileReadableChangesNothing();
    void fileWithoutReadPermission();

    void waitMs_data();
    void waitMs();
    void waitMsNegativeReturns();

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

void TestInput::initTestCase()
{
    QVERIFY(dir_.isValid());
    WriteFileBytes(Path("plain.txt"), "text\r\n");
    WriteFileBytes(Path("Bild_äöü.bmp"), "BM");
    WriteFileBytes(Path("empty.txt"), "");
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
}

void TestInput::fileReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");

    QTest::newRow("empty name") << "" << false;
    // On Linux a folder can be opened for reading, so a successful open alone does not prove that
    // the path is a file.
    QTest::newRow("folder") << Path("folder") << false;
    QTest::newRow("missing file") << Path("missing.txt") << false;
    QTest::newRow("file in missing folder") << Path("nowhere/plain.txt") << false;
    QTest::newRow("existing file") << Path("plain.txt") << true;
    QTest::newRow("empty file") << Path("empty.txt") << true;
    QTest::newRow("name with umlauts") << Path("Bild_äöü.bmp") << true;
}

void TestInput::fileReadable()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);
    QCOMPARE(FileReadable(name.toStdString()), readable);
}

void TestInput::fileReadableChangesNothing()
{
    const QString name = Path("unchanged.txt");
    const QByteArray bytes("line 1\r\nline 2\r\n");
    WriteFileBytes(name, bytes);
    // A time far in the past, so that any write during the check would show up as a newer
    // modification time.
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    }

    QVERIFY(FileReadable(name.toStdString()));

    QCOMPARE(ReadFileBytes(name), bytes);
    QCOMPARE(QFileInfo(name).lastModified(), past);
}

void TestInput::fileWithoutReadPermission()
{
    if (::geteuid() == 0)
        QSKIP("root may read every file");
    const QString name = Path("secret.txt");
    WriteFileBytes(name, "secret");
    QVERIFY(QFile::setPermissions(name, QFileDevice::WriteOwner));
    const bool readable = FileReadable(name.toStdString());
    // The result is kept and the permissions are restored before the comparison, because a failing
    // QCOMPARE returns at once.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readable, false);
}

void TestInput::waitMs_data()
{
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("one millisecond") << 1;
    QTest::newRow("thirty milliseconds") << 30;
}

void TestInput::waitMs()
{
    QFETCH(int, milliseconds);
    // Only the lower bound is checked, since a busy machine may stretch a wait. The steady clock
    // is immune to changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    WaitMs(milliseconds);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    QVERIFY2(elapsed >= std::chrono::milliseconds(milliseconds),
             qPrintable(QString("waited only %1 us")
                            .arg(std::chrono::duration_cast<std::chrono::microseconds>(elapsed)
                                     .count())));
}

// A negative wait that were taken as a huge unsigned one would hang until the test times out.
void TestInput::waitMsNegativeReturns()
{
    // Taken as unsigned, -1 would be 4294967295 ms, almost 50 days. INT32_MIN is tested too
    // because it has no positive counterpart in 32 bits.
    WaitMs(-1);
    WaitMs(INT32_MIN);
}

QTEST_GUILESS_MAIN(TestInput)
#include "test_input.moc"
