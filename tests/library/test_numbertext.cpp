// Number text: the width codes the program writes numbers with, and the readers of typed
// integers and reals.
#include <QtTest>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale.h>

#include "library/numbertext.h"

// Lets Real travel through the test tables. It must stand before the first addColumn or QFETCH
// that uses the type.
Q_DECLARE_METATYPE(Real)

namespace {

// Shortest text that reads back as the same Real, so that a QCOMPARE shows exact values.
QString Show(Real value)
{
    // to_chars writes no terminating zero, so the length is taken from the end pointer. The
    // shortest form of a Real, with sign, digits and exponent, fits easily into 64 characters.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

const Real NaN = std::numeric_limits<Real>::quiet_NaN();
const Real Infinity = std::numeric_limits<Real>::infinity();

// printf's fixed-point text in the C locale, to check values too long to write out here.
std::string PrintfFixed(Real value, int decimals)
{
    // uselocale switches the calling thread alone, and the previous locale is put back before the
    // new one is freed, as a locale in use must not be freed.
    const locale_t cLocale = ::newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const locale_t previous = ::uselocale(cLocale);
    // Room for the longest text of the table: with an 80-bit extended Real, the largest value has
    // 4933 digits, plus sign, point and two decimals.
    std::string text(6000, '\0');
    const int length = std::snprintf(text.data(), text.size(), "%.*Lf", decimals, value);
    ::uselocale(previous);
    ::freelocale(cLocale);
    // snprintf returns the length without the terminator, so this drops the unused zeros that
    // would spoil the comparison.
    text.resize(length);
    return text;
}

} // namespace

// The table rows are the specification of the number format and of both readers. They cover exact
// texts, exact values and exact error positions, so a change in any of these shows up as a named
// row.
class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void formatNumber_data();
    void formatNumber();
    void formatNumberOfExtremeValues_data();
    void formatNumberOfExtremeValues();

    void parseInteger_data();
    void parseInteger();
    void parseReal_data();
    void parseReal();
    void numbersIgnoreCommaLocale();

};

void TestNumberText::formatNumber_data()
{
    QTest::addColumn<Real>("value");
    QTest::addColumn<Real>("code");
    QTest::addColumn<QString>("expected");

    // The code is width.decimals. Without decimals the width is the whole field: 3.0 gives three
    // characters. With decimals, two more are added for point and sign: 3.1 gives 3 + 1 + 2 = 6
    // characters, as in "   0.7". Ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes
    // 4.
    QTest::newRow("half goes down to even") << Real(2.5) << Real(3.0) << "  2";
    QTest::newRow("half goes up to even") << Real(3.5) << Real(3.0) << "  4";
    QTest::newRow("negative half to even") << Real(-2.5) << Real(3.0) << " -2";
    QTest::newRow("negative integer") << Real(-7) << Real(3.0) << " -7";
    QTest::newRow("longer than field is not cut") << Real(12.6) << Real(1.0) << "13";
    // Without decimals a negative value that rounds to zero loses its sign. With decimals, -0.001
    // keeps it as "-0.00", while a true negative zero is written without one.
    QTest::newRow("small negative rounds to plain zero") << Real(-0.4) << Real(2.0) << " 0";
    QTest::newRow("one decimal") << Real(0.67) << Real(3.1) << "   0.7";
    QTest::newRow("six decimals") << Real(0.5) << Real(1.6) << " 0.500000";
    // The double nearest to 3.3 lies slightly below it, so ten times its fraction is 2.999... and
    // cutting that off would give two decimals. The digit has to be rounded, whether the code
    // arrives as double or as Real.
    QTest::newRow("code 3.3 as double") << Real(1.23456) << Real(3.3) << "   1.235";
    QTest::newRow("code 3.3 as Real") << Real(1.23456) << 3.3L << "   1.235";
    // Not a tie: the double nearest to 12.345 lies just above it, hence 12.35. In contrast, 0.125
    // is exact in binary and goes to the even 0.12.
    QTest::newRow("code 2.2") << Real(-12.345) << Real(2.2) << "-12.35";
    QTest::newRow("exact tie in decimals to even") << Real(0.125) << Real(1.2) << " 0.12";
    QTest::newRow("negative zero") << Real(-0.0) << Real(1.2) << " 0.00";
    QTest::newRow("tiny negative keeps its sign") << Real(-0.001) << Real(1.2) << "-0.00";
    QTest::newRow("NaN as integer") << NaN << Real(4.0) << " n/a";
    QTest::newRow("NaN with decimals") << NaN << Real(3.2) << "    n/a";
    QTest::newRow("infinity") << Infinity << Real(2.2) << "   n/a";
    QTest::newRow("negative infinity in narrow field") << -Infinity << Real(1.0) << "n/a";
    // 2 to the power of 70, beyond any 64-bit integer, so the digits cannot come from a conversion
    // to one. The field of four is too short and the text still appears in full.
    QTest::newRow("integer beyond 64 bits") << std::ldexp(Real(1), 70) << Real(4.0)
                                            << "1180591620717411303424";
    QTest::newRow("negative integer beyond 64 bits") << -1e25L << Real(3.0)
                                                     << "-10000000000000000000000000";
    QTest::newRow("large value with decimals") << 1e20L << Real(1.2)
                                               << "100000000000000000000.00";
}

void TestNumberText::formatNumber()
{
    QFETCH(Real, value);
    QFETCH(Real, code);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(FormatNumber(value, code)), expected);
}

void TestNumberText::formatNumberOfExtremeValues_data()
{
    QTest::addColumn<Real>("value");
    QTest::addColumn<int>("decimals");

    QTest::newRow("largest Real") << LDBL_MAX << 0;
    QTest::newRow("most negative Real with decimals") << -LDBL_MAX << 2;
    QTest::newRow("beyond double range") << 1.5e4000L << 6;
    // Prints as 0.000000. Its eight characters exactly fill the field of code 0.6, which is 0 + 6
    // + 2.
    QTest::newRow("smallest subnormal") << std::numeric_limits<Real>::denorm_min() << 6;
}

// Texts of thousands of digits: compared with the C library's correctly rounded printf.
void TestNumberText::formatNumberOfExtremeValues()
{
    QFETCH(Real, value);
    QFETCH(int, decimals);
    // Six decimals become the code 0.6 and two become 0.2. This works for a single digit of
    // decimals.
    const Real code = Real(decimals) / 10;   // width 0: no padding
    QCOMPARE(QString::fromStdString(FormatNumber(value, code)),
             QString::fromStdString(PrintfFixed(value, decimals)));
}

void TestNumberText::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("errorPos");

    // An error position of 0 means success. Otherwise it is the place, counted from 1, of the
    // first character that does not fit, or one past the end when something is still expected. The
    // value is 0 on each error.
    QTest::newRow("empty") << "" << 0 << 1;
    QTest::newRow("blanks only") << "   " << 0 << 4;
    // Leading blanks are skipped but still counted, so the letter in "  abc" is reported at 3.
    // Blanks after the number or after a sign are errors.
    QTest::newRow("leading blanks") << "   42" << 42 << 0;
    QTest::newRow("trailing blank") << "42 " << 0 << 3;
    QTest::newRow("decimal point") << "12.0" << 0 << 3;
    QTest::newRow("decimal comma") << "1,5" << 0 << 2;
    QTest::newRow("plus sign") << "+17" << 17 << 0;
    QTest::newRow("minus sign") << "-17" << -17 << 0;
    QTest::newRow("blank after sign") << "- 1" << 0 << 2;
    QTest::newRow("two signs") << "+-1" << 0 << 2;
    QTest::newRow("lone sign") << "-" << 0 << 2;
    QTest::newRow("letter") << "  abc" << 0 << 3;
    QTest::newRow("leading zeros") << "007" << 7 << 0;
    QTest::newRow("dollar hex") << "$ff" << 255 << 0;
    QTest::newRow("x hex") << "x1A" << 26 << 0;
    QTest::newRow("X hex") << "X1a" << 26 << 0;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << 2147483647 << 0;
    QTest::newRow("0X hex") << "0XfF" << 255 << 0;
    QTest::newRow("negative hex") << "-$10" << -16 << 0;
    // Hexadecimal digits fill a 32-bit pattern, which is then read as signed: eight F digits give
    // -1 and $80000000 the smallest integer.
    QTest::newRow("all bits set") << "$FFFFFFFF" << -1 << 0;
    QTest::newRow("sign bit only") << "$80000000" << INT32_MIN << 0;
    // The ninth digit, at position 10 after the dollar sign, no longer fits into 32 bits. Leading
    // zeros do not use up the eight digits, as the next row shows.
    QTest::newRow("nine hex digits") << "$123456789" << 0 << 10;
    QTest::newRow("nine hex digits with leading zero") << "$012345678" << 0x12345678 << 0;
    QTest::newRow("hex prefix without digits") << "$" << 0 << 2;
    QTest::newRow("0x without digits") << "0x" << 0 << 3;
    QTest::newRow("not a hex digit") << "$1G" << 0 << 3;
    QTest::newRow("hex digit in decimal") << "12A" << 0 << 3;
    QTest::newRow("largest") << "2147483647" << 2147483647 << 0;
    QTest::newRow("one too large") << "2147483648" << 0 << 10;
    QTest::newRow("smallest") << "-2147483648" << INT32_MIN << 0;
    QTest::newRow("one too small") << "-2147483649" << 0 << 11;
    // The reader stops at the digit that overflows: 999999999 still fits, the tenth 9 does not,
    // hence 10 and not the end of the text.
    QTest::newRow("overflow long before the end") << "99999999999999" << 0 << 10;
}

void TestNumberText::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(int, errorPos);
    // Odd starting values, so that an output the reader forgot to set fails the comparison.
    int32_t actualValue = 12345;
    int actualErrorPos = -1;
    ParseInteger(text.toStdString(), actualValue, actualErrorPos);
    QCOMPARE(actualErrorPos, errorPos);
    QCOMPARE(actualValue, value);
}

void TestNumberText::parseReal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Real>("value");
    QTest::addColumn<int>("errorPos");

    QTest::newRow("empty") << "" << Real(0) << 1;
    QTest::newRow("blanks only") << "   " << Real(0) << 4;
    QTest::newRow("leading blanks") << "   42" << Real(42) << 0;
    QTest::newRow("trailing blank") << "12.5 " << Real(0) << 5;
    // The expected value is a Real literal. Reading through double would give different digits and
    // fail.
    QTest::newRow("fraction") << "0.1" << 0.1L << 0;
    QTest::newRow("plus sign") << "+3" << Real(3) << 0;
    QTest::newRow("minus sign") << "-3.25" << Real(-3.25) << 0;
    QTest::newRow("lone sign") << "-" << Real(0) << 2;
    QTest::newRow("two signs") << "+-1" << Real(0) << 2;
    QTest::newRow("decimal comma") << "1,5" << Real(0) << 2;
    QTest::newRow("two points") << "1.5.0" << Real(0) << 4;
    // At least one digit is needed before or after the point, and after an exponent letter too.
    QTest::newRow("point alone") << "." << Real(0) << 2;
    QTest::newRow("leading point") << ".5" << Real(0.5) << 0;
    QTest::newRow("trailing point") << "1." << Real(1) << 0;
    QTest::newRow("upper case exponent") << "1.5E3" << Real(1500) << 0;
    QTest::newRow("negative exponent") << "25e-1" << Real(2.5) << 0;
    QTest::newRow("sign, point and exponent") << "+.5e-3" << 0.0005L << 0;
    QTest::newRow("exponent without digits") << "1e" << Real(0) << 3;
    QTest::newRow("exponent sign without digits") << "1e+" << Real(0) << 4;
    QTest::newRow("exponent without mantissa") << "e5" << Real(0) << 1;
    QTest::newRow("point before exponent only") << ".e5" << Real(0) << 2;
    QTest::newRow("letter after number") << "12a" << Real(0) << 3;
    // Words and hexadecimal floats, which the C library's strtold accepts, are rejected here.
    // "0x1p3" stops at the x, position 2.
    QTest::newRow("infinity word") << "inf" << Real(0) << 1;
    QTest::newRow("nan word") << "nan" << Real(0) << 1;
    QTest::newRow("hex float") << "0x1p3" << Real(0) << 2;
    QTest::newRow("beyond double range") << "1e4000" << 1e4000L << 0;
    // An overflow is reported at the exponent letter, the sixth character here, or one past the
    // end when there is no exponent. Underflow is not an error and gives plain zero.
    QTest::newRow("too large for Real") << "-12.5e5000" << Real(0) << 6;
    QTest::newRow("too large without exponent") << QString(5000, '9') << Real(0) << 5001;
    QTest::newRow("too small for Real reads as zero") << "1e-5000" << Real(0) << 0;
}

void TestNumberText::parseReal()
{
    QFETCH(QString, text);
    QFETCH(Real, value);
    QFETCH(int, errorPos);
    Real actualValue = 12345;
    int actualErrorPos = -1;
    ParseReal(text.toStdString(), actualValue, actualErrorPos);
    QCOMPARE(actualErrorPos, errorPos);
    // Comparing the shortest texts makes a failure show the exact values, and it also tells -0
    // from 0.
    QCOMPARE(Show(actualValue), Show(value));
}

// Qt takes the user's locale for the C library at start; number text must not follow it.
void TestNumberText::numbersIgnoreCommaLocale()
{
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    // Copied into a string because the buffer behind setlocale's result may be overwritten by the
    // next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool found = false;
    // Names differ between systems, so several are tried. Once one is accepted, the || skips the
    // remaining calls and that locale stays in force.
    for (const char* name : commaLocales)
        found = found || std::setlocale(LC_NUMERIC, name) != nullptr;
    if (!found)
        QSKIP("no locale with a decimal comma is installed");

    Real value = 0;
    int errorPos = -1;
    ParseReal("1.25", value, errorPos);
    const std::string text = FormatNumber(1.25L, 1.2L);
    int commaErrorPos = -1;
    Real commaValue = 0;
    ParseReal("1,25", commaValue, commaErrorPos);
    // Restored before the checks, since a failing QCOMPARE returns early and would leave the comma
    // locale to whatever runs next.
    std::setlocale(LC_NUMERIC, previous.c_str());

    QCOMPARE(errorPos, 0);
    QCOMPARE(Show(value), Show(1.25L));
    QCOMPARE(QString::fromStdString(text), QString(" 1.25"));
    QCOMPARE(commaErrorPos, 2);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "test_numbertext.moc"
