#include "tools/honesty.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace honesty {

double ChanceOfAtLeast(int n, int k, double p)
{
    if (k <= 0)
        return 1;
    if (k > n)
        return 0;
    // Summed from the term of k outwards in logarithms, so that counts of thousands neither
    // overflow nor lose the tail.
    double chance = 0;
    for (int j = k; j <= n; ++j)
        chance += std::exp(std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0)
                           + j * std::log(p) + (n - j) * std::log1p(-p));
    return std::min(1.0, chance);
}

double ShareChance(int n, int covered)
{
    if (n <= 0)
        return 1;
    const double atMost = 1 - ChanceOfAtLeast(n, covered + 1, NormalWithin);
    const double atLeast = ChanceOfAtLeast(n, covered, NormalWithin);
    return std::min(1.0, 2 * std::min(atMost, atLeast));
}

double BeyondChance(int n, int beyond)
{
    return ChanceOfAtLeast(n, beyond, NormalBeyond);
}

double LargestChance(int n, double largestInSigmas)
{
    if (n <= 0)
        return 1;
    if (!(largestInSigmas < HUGE_VAL))
        return 0;
    const double outside = std::min(1.0, std::erfc(largestInSigmas / std::numbers::sqrt2));   // one error, either side
    return -std::expm1(n * std::log1p(-outside));
}

} // namespace honesty
