#pragma once
// One-dimensional root finding and minimisation without derivatives, after R. P. Brent,
// "Algorithms for Minimization without Derivatives" (1973), procedures zero and localmin:
// inverse quadratic interpolation or parabolic steps where they help, bisection or golden
// section where they do not, so convergence is guaranteed and usually superlinear.
#include <functional>

namespace predict {

// A root of f in [a, b], where f(a) and f(b) differ in sign (or one is zero), to within
// toleranceX. Throws std::invalid_argument when the ends have the same sign.
double FindRoot(const std::function<double(double)>& f, double a, double b, double toleranceX);

struct Minimum {
    double x = 0;
    double value = 0;
};

// A local minimum of f in [a, b] to within about toleranceX.
Minimum FindMinimum(const std::function<double(double)>& f, double a, double b,
                    double toleranceX);

}  // namespace predict
