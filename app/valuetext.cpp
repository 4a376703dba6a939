#include "app/valuetext.h"

#include <cmath>

#include "library/ansi.h"

namespace {

std::string SigmaText(Real sigma, int decimals, const std::string& unit)
{
    return std::isfinite(sigma) ? DecimalText(sigma, decimals) + unit : "n/a";
}

} // namespace

int SigmaDecimals(Real sigma, int fallback)
{
    if (!std::isfinite(sigma) || sigma <= 0) return fallback;
    // Two significant digits: the first digit's place, one further. A sigma that rounds up to
    // the next power of ten (0.0996 to 0.10) needs one decimal less.
    int decimals = 1 - int(std::floor(std::log10(sigma)));
    if (decimals > 0 && std::nearbyint(sigma * std::pow(Real(10), decimals)) >= 100) --decimals;
    if (decimals < 0) decimals = 0;
    return std::min(decimals, MostSigmaDecimals);
}

std::string NumberText(Real value, Real code)
{
    std::string text = FormatNumber(value, code);
    const size_t minus = text.find('-');
    if (minus == std::string::npos || text.find_first_of("123456789") != std::string::npos) return text;
    // The field as FormatNumber makes it: w characters, or w + d + 2 with d decimals.
    const int width = int(code);
    const int decimals = int(std::lround(10 * (code - width)));
    text.erase(minus, 1);
    return PadLeft(text, decimals > 0 ? width + decimals + 2 : width);
}

std::string DecimalText(Real value, int decimals) { return NumberText(value, Real(decimals) / 10); }

std::string ValueWithSigmaText(Real value, Real sigma, int fallbackDecimals, const std::string& unit)
{
    const int decimals = SigmaDecimals(sigma, fallbackDecimals);
    const std::string valueText = std::isfinite(value) ? DecimalText(value, decimals) + unit : "n/a";
    return valueText + " \u00B1 " + SigmaText(sigma, decimals, unit);
}

std::string AngleWithSigmaText(Real degrees, Real sigma, int fallbackDecimals, const std::string& unit)
{
    if (!std::isfinite(degrees)) return ValueWithSigmaText(degrees, sigma, fallbackDecimals, unit);
    const int decimals = SigmaDecimals(sigma, fallbackDecimals);
    // As written: 359.996 with two decimals is 0.00, not 360.00.
    const Real scale = std::pow(Real(10), decimals);
    Real shown = std::nearbyint(DegreesInOneTurn(degrees) * scale) / scale;
    if (shown >= 360) shown -= 360;
    return ValueWithSigmaText(shown, sigma, fallbackDecimals, unit);
}
