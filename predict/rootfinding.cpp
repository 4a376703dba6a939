#include "predict/rootfinding.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace predict {

double FindRoot(const std::function<double(double)>& f, double a, double b, double toleranceX)
{
    double fa = f(a);
    double fb = f(b);
    if (fa == 0)
        return a;
    if (fb == 0)
        return b;
    if ((fa > 0) == (fb > 0))
        throw std::invalid_argument("FindRoot: the interval does not bracket a root");

    // b is the best estimate, a the previous one, c the point that brackets the root with b.
    double c = a, fc = fa;
    double step = b - a, previousStep = step;
    for (int iteration = 0; iteration < 200; ++iteration) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            step = previousStep = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b; b = c; c = a;
            fa = fb; fb = fc; fc = fa;
        }
        const double tolerance = 2 * 1e-16 * std::fabs(b) + 0.5 * toleranceX;
        const double halfInterval = 0.5 * (c - b);
        if (std::fabs(halfInterval) <= tolerance || fb == 0)
            return b;

        if (std::fabs(previousStep) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
            // Secant (two points) or inverse quadratic interpolation (three).
            double p = 0, q = 0;
            const double s = fb / fa;
            if (a == c) {
                p = 2 * halfInterval * s;
                q = 1 - s;
            } else {
                const double r = fb / fc;
                const double t = fa / fc;
                p = s * (2 * halfInterval * t * (t - r) - (b - a) * (r - 1));
                q = (t - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (2 * p < std::min(3 * halfInterval * q - std::fabs(tolerance * q),
                                 std::fabs(previousStep * q))) {
                previousStep = step;
                step = p / q;
            } else {
                step = previousStep = halfInterval;
            }
        } else {
            step = previousStep = halfInterval;
        }
        a = b;
        fa = fb;
        b += std::fabs(step) > tolerance ? step : (halfInterval > 0 ? tolerance : -tolerance);
        fb = f(b);
    }
    return b;
}

Minimum FindMinimum(const std::function<double(double)>& f, double a, double b,
                    double toleranceX)
{
    const double goldenSection = 0.5 * (3 - std::sqrt(5.0));
    double x = a + goldenSection * (b - a);   // the least value found
    double w = x, v = x;                      // the second and third least
    double fx = f(x), fw = fx, fv = fx;
    double step = 0, previousStep = 0;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double middle = 0.5 * (a + b);
        const double tolerance = 1e-16 * std::fabs(x) + toleranceX / 3;
        if (std::fabs(x - middle) <= 2 * tolerance - 0.5 * (b - a))
            break;

        bool parabolic = false;
        if (std::fabs(previousStep) > tolerance) {
            // A parabola through x, w and v.
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            else
                q = -q;
            if (std::fabs(p) < std::fabs(0.5 * q * previousStep) && p > q * (a - x)
                && p < q * (b - x)) {
                previousStep = step;
                step = p / q;
                parabolic = true;
                const double u = x + step;
                if (u - a < 2 * tolerance || b - u < 2 * tolerance)
                    step = x < middle ? tolerance : -tolerance;
            }
        }
        if (!parabolic) {
            previousStep = (x < middle ? b : a) - x;
            step = goldenSection * previousStep;
        }

        const double u = x + (std::fabs(step) >= tolerance ? step : (step > 0 ? tolerance : -tolerance));
        const double fu = f(u);
        if (fu <= fx) {
            (u < x ? b : a) = x;
            v = w; fv = fw;
            w = x; fw = fx;
            x = u; fx = fu;
        } else {
            (u < x ? a : b) = u;
            if (fu <= fw || w == x) {
                v = w; fv = fw;
                w = u; fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u; fv = fu;
            }
        }
    }
    return {x, fx};
}

}  // namespace predict
