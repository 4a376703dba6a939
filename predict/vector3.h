#pragma once
// Three-vectors and 3x3 rotation matrices for the ephemeris: plain arrays with the few
// operations the computation needs.
#include <array>
#include <cmath>

namespace predict {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;   // rows

inline Vector3 operator+(const Vector3& a, const Vector3& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

inline Vector3 operator-(const Vector3& a, const Vector3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline Vector3 operator*(double factor, const Vector3& a)
{
    return {factor * a[0], factor * a[1], factor * a[2]};
}

inline double Dot(const Vector3& a, const Vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double Norm(const Vector3& a)
{
    return std::sqrt(Dot(a, a));
}

inline Vector3 operator*(const Matrix3& m, const Vector3& a)
{
    return {Dot(m[0], a), Dot(m[1], a), Dot(m[2], a)};
}

inline Matrix3 Transposed(const Matrix3& m)
{
    return {Vector3{m[0][0], m[1][0], m[2][0]}, Vector3{m[0][1], m[1][1], m[2][1]},
            Vector3{m[0][2], m[1][2], m[2][2]}};
}

// From and to ERFA's double[3][3].
inline Matrix3 FromErfa(const double m[3][3])
{
    return {Vector3{m[0][0], m[0][1], m[0][2]}, Vector3{m[1][0], m[1][1], m[1][2]},
            Vector3{m[2][0], m[2][1], m[2][2]}};
}

}  // namespace predict
