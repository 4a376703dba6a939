// Text files written line by line: Windows-1252 with CR LF, appended to, and committed to the
// disk so that an evaluation's lines survive a power cut.
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "harness/Checks.h"
#include "harness/TestFiles.h"
#include "library/textfile.h"

// The test is linked with fsync wrapped, so it can count what a commit asks of the disk.
namespace {
int SyncCalls = 0;
}
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd)
{
    ++SyncCalls;
    return __real_fsync(fd);
}

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void linesAreWindows1252WithCrLf()
    {
        auto file = TTextFile::Create(Path("a.txt").toStdString());
        file->WriteLine("45.00\u00B0 R\u00fcckkehr");
        file->Write("no end");
        file->Close();
        QCOMPARE(ReadFileBytes(Path("a.txt")), QByteArray("45.00\xb0 R\xfc" "ckkehr\r\nno end"));
    }

    void appendContinuesAndCreateReplaces()
    {
        WriteFileBytes(Path("b.txt"), "first\r\n");
        auto appended = TTextFile::Append(Path("b.txt").toStdString());
        appended->WriteLine("second");
        appended->Close();
        QCOMPARE(ReadFileBytes(Path("b.txt")), QByteArray("first\r\nsecond\r\n"));
        auto created = TTextFile::Create(Path("b.txt").toStdString());
        created->Close();
        QCOMPARE(ReadFileBytes(Path("b.txt")), QByteArray());
    }

    void commitReachesTheDisk()
    {
        auto file = TTextFile::Create(Path("c.txt").toStdString());
        file->WriteLine("  12:00:00      0.7071");
        QCOMPARE(ReadFileBytes(Path("c.txt")), QByteArray());   // still in the buffer
        SyncCalls = 0;
        file->Commit();
        QCOMPARE(SyncCalls, 1);
        QCOMPARE(ReadFileBytes(Path("c.txt")), QByteArray("  12:00:00      0.7071\r\n"));
        file->WriteLine("more");
        file->Commit();
        QCOMPARE(SyncCalls, 2);
    }

    void failuresCarryTheSystemsText()
    {
        QString created = ErrorOf([&] { TTextFile::Create(Path("no/such/folder/d.txt").toStdString()); });
        QVERIFY2(created.contains("No such file or directory"), qPrintable(created));
        auto file = TTextFile::Create(Path("e.txt").toStdString());
        file->Close();
        QString written = ErrorOf([&] { file->WriteLine("late"); });
        QVERIFY2(written.startsWith("Cannot write file"), qPrintable(written));
        QString committed = ErrorOf([&] { file->Commit(); });
        QVERIFY2(committed.startsWith("Cannot write file"), qPrintable(committed));
    }

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
