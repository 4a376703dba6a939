// How honest a reported 1-sigma is, judged by what an exact normal 1-sigma gives: the chances,
// at a count of errors, of the share within 1 sigma, of the errors beyond 3 sigma and of the
// largest error in sigmas. Used by the fits' benchmark (bench_fit).
#pragma once

namespace honesty {

constexpr double NormalWithin = 0.682689;   // share of a normal distribution within 1 sigma
constexpr double NormalBeyond = 0.0026998;  // and beyond 3 sigma

// The chance of k or more successes in n tries of chance p each (binomial).
double ChanceOfAtLeast(int n, int k, double p);

// Of n errors with an exact normal 1-sigma: the chance of a count within 1 sigma as far from
// the expected n NormalWithin as covered is, on either side (two-sided, at most 1).
double ShareChance(int n, int covered);

// The chance of beyond or more of n errors beyond 3 sigma.
double BeyondChance(int n, int beyond);

// The chance that the largest of n errors lies at least largestInSigmas sigmas out.
double LargestChance(int n, double largestInSigmas);

} // namespace honesty
