// Text at the borders of the program: characters against bytes of Windows-1252, and padding
// that counts characters, not bytes.
#include <QtTest>

#include <string>

#include "library/ansi.h"

class TestAnsi : public QObject {
    Q_OBJECT

private slots:
    void padLeftCountsCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "ab" << 5 << "   ab";
        QTest::newRow("degree sign is one character") << "45.00\u00B0" << 8 << "  45.00\u00B0";
        QTest::newRow("umlauts") << "R\u00fcckkehr" << 10 << "  R\u00fcckkehr";
        QTest::newRow("only non-ASCII") << "\u00e4\u00f6\u00fc" << 4 << " \u00e4\u00f6\u00fc";
        QTest::newRow("exactly wide enough") << "\u00B0C" << 2 << "\u00B0C";
        QTest::newRow("longer text is never cut") << "Gr\u00f6\u00dfe" << 3 << "Gr\u00f6\u00dfe";
        QTest::newRow("empty") << "" << 3 << "   ";
    }
    void padLeftCountsCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const std::string padded = PadLeft(text.toStdString(), width);
        QCOMPARE(QString::fromStdString(padded), expected);
        QCOMPARE(CharCount(padded), std::max(width, int(text.size())));
    }

    void codePageBorders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << "rho'" << QByteArray("rho'");
        QTest::newRow("degree sign") << "45\u00B0" << QByteArray("45\xb0");
        QTest::newRow("umlaut") << "R\u00fcckkehr" << QByteArray("R\xfc" "ckkehr");
        QTest::newRow("euro sign in the 0x80 block") << "\u20ac" << QByteArray("\x80");
    }
    void codePageBorders()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::string ansi = ToAnsi(text.toStdString());
        QCOMPARE(QByteArray::fromStdString(ansi), bytes);
        QCOMPARE(QString::fromStdString(FromAnsi(ansi)), text);
    }

    void characterMissingFromTheCodePage()
    {
        QCOMPARE(QByteArray::fromStdString(ToAnsi("\u0394x")), QByteArray("?x"));   // Greek capital delta
    }

    void leftCharsCountsCharacters()
    {
        QCOMPARE(QString::fromStdString(LeftChars("\u00e4\u00f6\u00fcabc", 2)), QString("\u00e4\u00f6"));
        QCOMPARE(QString::fromStdString(LeftChars("ab", 5)), QString("ab"));
    }
};

QTEST_GUILESS_MAIN(TestAnsi)
#include "test_ansi.moc"
