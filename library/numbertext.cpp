#include "library/numbertext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "library/ansi.h"

namespace {

// Width codes beyond this are no codes the program uses; they count as 0.0.
constexpr Real MaxWidthCode = 1000;

// Enough for any finite Real in fixed point: 4933 integer digits, sign, point, 10 decimals.
constexpr size_t MaxFixedChars = 5000;

// Splits the width code w.d into the field width w and the number of decimals d. The
// product 10 * (code - w) is rounded, not cut: for 3.3 it lies a hair below 3.
void DecodeWidthCode(Real code, int& width, int& decimals)
{
    width = 0;
    decimals = 0;
    if (!std::isfinite(code) || std::fabs(code) > MaxWidthCode)
        return;
    const Real whole = std::trunc(code);
    width = static_cast<int>(whole);
    decimals = static_cast<int>(std::llrint(10 * (code - whole)));
}

// Correctly rounded fixed-point text with '.' as separator, whatever the locale.
std::string FixedText(Real value, int decimals)
{
    std::array<char, MaxFixedChars> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSign(char c)
{
    return c == '+' || c == '-';
}

// Value of c as a digit of the base (10 or 16), or -1.
int DigitValue(char c, unsigned base)
{
    if (IsDigit(c))
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The start every number shares: leading blanks, then at most one sign. Returns the index of
// the first character after them.
size_t SkipBlanksAndSign(const std::string& text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    negative = false;
    if (i < text.size() && IsSign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Length of a hexadecimal prefix ("$", "x", "X", "0x", "0X") at text[i], or 0.
size_t HexPrefixLength(const std::string& text, size_t i)
{
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        return 1;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return 2;
    return 0;
}

// Error positions count from 1.
int PositionOf(size_t index)
{
    return static_cast<int>(index) + 1;
}

// Rough decimal order of magnitude of a number the grammar has accepted. Only its sign is
// used, to tell a number too large for Real from one too small (the limits lie near 1e4932
// and 1e-4951, far from 0). The exponent saturates so that no digit count can overflow.
long long DecimalOrder(std::string_view mantissa, std::string_view exponent)
{
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0;
    long long order = first < point ? static_cast<long long>(point - first) - 1
                                    : -static_cast<long long>(first - point);
    constexpr long long Saturation = 1'000'000'000'000LL;
    long long power = 0;
    bool negative = false;
    for (char c : exponent) {
        if (c == '-')
            negative = true;
        else if (IsDigit(c) && power < Saturation)
            power = power * 10 + (c - '0');
    }
    return order + (negative ? -power : power);
}

} // namespace

std::string FormatNumber(Real value, Real code)
{
    int width = 0;
    int decimals = 0;
    DecodeWidthCode(code, width, decimals);
    const int field = decimals > 0 ? width + decimals + 2 : width;
    if (!std::isfinite(value))
        return PadLeft("n/a", field);

    std::string text;
    if (decimals <= 0) {
        // Halves go to the even neighbour under the default rounding mode.
        const Real rounded = std::nearbyint(value);
        text = rounded == 0 ? "0" : FixedText(rounded, 0);
    } else {
        // -0.0 itself prints as 0; a small negative number keeps its minus sign.
        text = FixedText(value == 0 ? 0 : value, decimals);
    }
    return PadLeft(text, field);
}

void ParseInteger(const std::string& text, int32_t& value, int& errorPos)
{
    value = 0;
    const size_t n = text.size();
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    const size_t prefix = HexPrefixLength(text, i);
    const bool hex = prefix > 0;
    i += prefix;
    if (i == n) {
        errorPos = PositionOf(n);   // the text ends where a digit is required
        return;
    }

    // A hexadecimal number is a 32-bit pattern; a decimal one reaches -2^31 .. 2^31 - 1.
    const unsigned base = hex ? 16 : 10;
    const uint64_t limit = hex ? 0xFFFF'FFFFu : (negative ? 0x8000'0000u : 0x7FFF'FFFFu);
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) {
            errorPos = PositionOf(i);
            return;
        }
        magnitude = magnitude * base + static_cast<unsigned>(digit);
        if (magnitude > limit) {
            errorPos = PositionOf(i);
            return;
        }
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    errorPos = 0;
}

void ParseReal(const std::string& text, Real& value, int& errorPos)
{
    value = 0;
    const size_t n = text.size();
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);

    const size_t numberStart = i;
    size_t digits = 0;
    for (; i < n && IsDigit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == '.') {
        for (++i; i < n && IsDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0) {
        errorPos = PositionOf(i);
        return;
    }

    const size_t mantissaEnd = i;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && IsSign(text[i]))
            ++i;
        size_t exponentDigits = 0;
        for (; i < n && IsDigit(text[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0) {
            errorPos = PositionOf(i);
            return;
        }
    }
    if (i < n) {
        errorPos = PositionOf(i);
        return;
    }

    // The grammar is checked; from_chars converts correctly rounded and ignores the locale.
    const std::string_view number(text.data() + numberStart, n - numberStart);
    Real magnitude = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view mantissa = number.substr(0, mantissaEnd - numberStart);
        const std::string_view exponent = number.substr(mantissa.size());
        if (DecimalOrder(mantissa, exponent) > 0) {
            errorPos = PositionOf(mantissaEnd);
            return;
        }
        magnitude = 0;   // too small for Real
    } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        errorPos = PositionOf(numberStart);
        return;
    }
    value = negative ? -magnitude : magnitude;
    errorPos = 0;
}
