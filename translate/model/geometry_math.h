/* geometry_math.h -- pi and the small arithmetic of points every stage
 * shares: points of a plane (xy) and of space (vec3), their differences,
 * products and lengths; the cosine and sine of an angle, exact at the axes,
 * so that quadrant points of circles, arc ends at 0, 90, 180, 270 degrees
 * and inserts turned by quarters land on exact coordinates.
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
/* The largest coordinate, radius or axis the stages measure: the mesh
 * generator squares them (a radius, a distance), and past about 1.3e154 the
 * square is no longer a number it can use (a circle of radius 1e155 reads
 * as of zero radius). Within it, sums of a few such squares stay finite. */
constexpr double MAGNITUDE_MAX = 1e150;

/* Unscaled: finite for coordinates up to MAGNITUDE_MAX, which the regions
 * stage keeps to (make_shape). */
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

/* cos(t) and sin(t) of t in radians, exact at k pi/2 to within the
 * rounding of t (an arc ending at 90 degrees meets the circle's quarter
 * point exactly). */
inline void cos_sin(double t, double *c, double *s) {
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

/* cos and sin of an angle in degrees, exact at multiples of 90 (taken
 * modulo 360 first); any other angle through PI / 180. */
inline void cos_sin_degrees(double degrees, double *c, double *s) {
    double d = std::fmod(degrees, 360);
    if (d < 0) d += 360;
    static const double axis_cos[4] = {1, 0, -1, 0}, axis_sin[4] = {0, 1, 0, -1};
    for (int k = 0; k < 4; ++k)
        if (d == 90.0 * k) {
            *c = axis_cos[k];
            *s = axis_sin[k];
            return;
        }
    double radians = d * (PI / 180);
    *c = std::cos(radians);
    *s = std::sin(radians);
}

/* centre + cos(t) u + sin(t) v, the point of a conic arc (cos_sin). */
inline vec3 conic_point(const vec3 &centre, const vec3 &u, const vec3 &v, double t) {
    double c, s;
    cos_sin(t, &c, &s);
    return {centre.x + c * u.x + s * v.x, centre.y + c * u.y + s * v.y,
            centre.z + c * u.z + s * v.z};
}

#endif
