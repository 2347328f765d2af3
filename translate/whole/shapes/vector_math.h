/* vector_math.h -- the angle arithmetic the shapes share (the vector
 * arithmetic is geometry_math.h's): the cosine and sine of an angle that are
 * exact at the axes (k times pi/2), so that quadrant points of circles and
 * arc ends at 0, 90, 180, 270 degrees coincide exactly. */
#ifndef CADSCRIBE_SHAPES_VECTOR_MATH_H
#define CADSCRIBE_SHAPES_VECTOR_MATH_H

#include <cmath>

#include "geometry_math.h"

namespace shapes {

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
