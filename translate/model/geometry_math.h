/* geometry_math.h -- pi and the small arithmetic of points every stage
 * shares: points of a plane (xy) and of space (vec3), their differences,
 * products and lengths.
 *
 * PI is the double nearest pi. The classic reading turns degrees with
 * CLASSIC_PI, pi to eleven decimals, and its output depends on that value:
 * the two are not interchangeable. Each helper is the plain expression
 * written out once (no fused or reordered terms), so that a result is the
 * same bits wherever it is used. */
#ifndef CADSCRIBE_MODEL_GEOMETRY_MATH_H
#define CADSCRIBE_MODEL_GEOMETRY_MATH_H

#include <cmath>

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2 * PI;
constexpr double HALF_PI = PI / 2;
constexpr double CLASSIC_PI = 3.14159265359;

struct xy {
    double x, y;
};

struct vec3 {
    double x = 0, y = 0, z = 0;
};

inline xy sub(xy p, xy q) { return {p.x - q.x, p.y - q.y}; }
/* p + t (q - p): p at t = 0, q at t = 1. */
inline xy lerp(xy p, xy q, double t) { return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}; }
inline double dot(xy p, xy q) { return p.x * q.x + p.y * q.y; }
/* The z of the cross product: positive when q lies counter-clockwise of p. */
inline double cross(xy p, xy q) { return p.x * q.y - p.y * q.x; }
/* Unscaled: finite for coordinates up to 1e150, which the regions stage
 * keeps to (make_shape). */
inline double norm(xy p) { return std::sqrt(p.x * p.x + p.y * p.y); }

inline vec3 add(const vec3 &a, const vec3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 sub(const vec3 &a, const vec3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 scale(const vec3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const vec3 &a, const vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3 &a, const vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/* Unscaled, as norm(xy). */
inline double norm(const vec3 &a) { return std::sqrt(dot(a, a)); }
inline bool finite(const vec3 &a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
inline bool same(const vec3 &a, const vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

#endif
