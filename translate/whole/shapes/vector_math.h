/* vector_math.h -- the small vector and angle arithmetic the shapes share:
 * sums, products, lengths, and the cosine and sine of an angle that are
 * exact at the axes (k times pi/2), so that quadrant points of circles and
 * arc ends at 0, 90, 180, 270 degrees coincide exactly. */
#ifndef CADSCRIBE_SHAPES_VECTOR_MATH_H
#define CADSCRIBE_SHAPES_VECTOR_MATH_H

#include <cmath>

#include "entity.h"

namespace shapes {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2 * PI;
constexpr double HALF_PI = PI / 2;

inline vec3 add(const vec3 &a, const vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 sub(const vec3 &a, const vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 scale(const vec3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const vec3 &a, const vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3 &a, const vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const vec3 &a) { return std::sqrt(dot(a, a)); }
inline bool finite(const vec3 &a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
inline bool same(const vec3 &a, const vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

/* cos(t) and sin(t), exact at the axes. */
inline void cos_sin(double t, double *c, double *s) {
    /* at k pi/2 (to within rounding of the angle) the exact values: an arc
     * ending at 90 degrees meets the circle's quarter point exactly */
    double quarters = t / HALF_PI;
    double k = std::nearbyint(quarters);
    if (std::fabs(quarters - k) < 1e-14 && std::fabs(k) < 1e15) {
        static const double cosines[4] = {1, 0, -1, 0};
        long long q = static_cast<long long>(k) % 4;
        if (q < 0) q += 4;
        *c = cosines[q];
        *s = cosines[(q + 3) % 4];
        return;
    }
    *c = std::cos(t);
    *s = std::sin(t);
}

/* centre + cos(t) u + sin(t) v, the point of a conic arc. */
inline vec3 conic_point(const vec3 &centre, const vec3 &u, const vec3 &v, double t) {
    double c, s;
    cos_sin(t, &c, &s);
    return {centre.x + c * u.x + s * v.x, centre.y + c * u.y + s * v.y,
            centre.z + c * u.z + s * v.z};
}

} // namespace shapes

#endif
