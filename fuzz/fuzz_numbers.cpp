// Number and angle text as the user may type it: ParseInteger, ParseReal and ParseAngle on
// arbitrary bytes, with the properties every answer must have.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

#include "fuzz/fuzzing.h"
#include "library/angles.h"
#include "library/input.h"

using fuzzing::Require;

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool ErrorPositionInRange(int errorPos, const std::string& text)
{
    return errorPos >= 0 && errorPos <= static_cast<int>(text.size()) + 1;
}

// The value of a text made of blanks, one sign and decimal digits only, saturated just beyond
// the 32-bit range; nothing for a text of any other form.
std::optional<int64_t> DecimalValue(const std::string& text)
{
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;
    if (i == text.size())
        return std::nullopt;
    constexpr int64_t Beyond = int64_t(1) << 32;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        magnitude = std::min(Beyond, magnitude * 10 + (text[i] - '0'));
    }
    return negative ? -magnitude : magnitude;
}

void CheckInteger(const std::string& text)
{
    int32_t value = 1;
    int errorPos = -1;
    ParseInteger(text, value, errorPos);
    Require(ErrorPositionInRange(errorPos, text), "ParseInteger's error position lies in 0 .. length + 1");
    Require(errorPos == 0 || value == 0, "ParseInteger gives 0 after an error");
    if (text.empty())
        Require(errorPos == 1, "ParseInteger of the empty text fails at position 1");

    if (const auto decimal = DecimalValue(text)) {
        const bool fits = *decimal >= INT32_MIN && *decimal <= INT32_MAX;
        Require((errorPos == 0) == fits, "a decimal text is read exactly when it fits 32 bits");
        Require(!fits || value == *decimal, "a decimal text gives its value");
    }
    if (errorPos == 0) {
        int32_t again = 1;
        int againPos = -1;
        ParseInteger(std::to_string(value), again, againPos);
        Require(againPos == 0 && again == value, "ParseInteger's value round-trips through its decimal text");
    }
}

// True when the text holds only what strtold and ParseReal read alike: blanks, digits,
// signs, points and exponent letters.
bool PlainNumberCharacters(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    });
}

void CheckReal(const std::string& text, Real& value, int& errorPos)
{
    value = 1;
    errorPos = -1;
    ParseReal(text, value, errorPos);
    Require(ErrorPositionInRange(errorPos, text), "ParseReal's error position lies in 0 .. length + 1");
    Require(errorPos == 0 || value == 0, "ParseReal gives 0 after an error");
    Require(errorPos != 0 || std::isfinite(value), "ParseReal's value is finite");
    if (text.empty())
        Require(errorPos == 1, "ParseReal of the empty text fails at position 1");

    // strtold reads the same notation, and converts correctly rounded as well.
    if (!PlainNumberCharacters(text) || text.find('\0') != std::string::npos)
        return;
    errno = 0;
    char* end = nullptr;
    const Real reference = std::strtold(text.c_str(), &end);
    const bool whole = end == text.c_str() + text.size() && !text.empty() && text.back() != ' ';
    if (errno == ERANGE)
        return;   // overflow is an error here, underflow 0: both checked above
    Require((errorPos == 0) == whole, "ParseReal reads what strtold reads to the end");
    Require(errorPos != 0 || value == reference, "ParseReal gives strtold's value");
}

bool LeadsWithMinus(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first != std::string::npos && text[first] == '-';
}

void CheckAngle(const std::string& text, const Real& real, int realErrorPos)
{
    bool ok = true;
    const Real angle = ParseAngle(text, ok);
    Require(ok || angle == 0, "ParseAngle gives 0 when the text is not understood");
    Require(!ok || !std::isnan(angle), "ParseAngle gives a number");

    // A decimal comma reads as the point.
    std::string points = text;
    std::replace(points.begin(), points.end(), ',', '.');
    bool pointsOk = false;
    const Real pointsAngle = ParseAngle(points, pointsOk);
    Require(pointsOk == ok && (pointsAngle == angle || std::isnan(angle)),
            "ParseAngle reads a comma as a point");

    // A leading minus negates the whole angle.
    if (ok && !LeadsWithMinus(text)) {
        bool negatedOk = false;
        const Real negated = ParseAngle("-" + text.substr(text.find_first_not_of(' ')), negatedOk);
        Require(negatedOk && negated == -angle, "a leading minus negates the angle");
    }

    // Without markers, commas or a leading minus the text is one number of degrees.
    const bool plain = text.find_first_of(",dgh") == std::string::npos && !LeadsWithMinus(text);
    if (plain && text.find_first_not_of(' ') != std::string::npos) {
        Require(ok == (realErrorPos == 0), "a plain angle is read exactly when it is a number");
        Require(!ok || angle == real * std::numbers::pi_v<Real> / 180, "a plain angle is its degrees");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckInteger(text);
    Real real = 0;
    int realErrorPos = 0;
    CheckReal(text, real, realErrorPos);
    CheckAngle(text, real, realErrorPos);
    return 0;
}
