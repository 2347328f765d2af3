/* primitive.h -- the curves an entity of the whole-drawing reading becomes,
 * in world coordinates, before they are numbered: points, straight
 * segments, conic arcs (circular and elliptic) and B-splines, and the
 * affine maps block inserts apply to them.
 *
 * A conic arc is P(t) = centre + cos(t) major + sin(t) minor for t from
 * start to end, start < end <= start + 2 pi; major and minor are
 * perpendicular, |minor| <= |major| for an ellipse, and |minor| == |major|
 * (the radius) when circular is set. The arc runs counter-clockwise about
 * major x minor. An affine map carries it into another conic arc exactly
 * (conjugate semi-diameters, turned back to principal axes), circular again
 * only under a similarity. A B-spline maps exactly by its control points. */
#ifndef CADSCRIBE_MODEL_PRIMITIVE_H
#define CADSCRIBE_MODEL_PRIMITIVE_H

#include <cstdint>
#include <vector>

#include "entity.h"

enum class primitive_kind : uint8_t { point, segment, conic_arc, spline };

struct conic_arc {
    vec3 centre, major, minor;
    double start = 0, end = 0; /* radians */
    bool circular = false;
};

struct spline_curve {
    int32_t degree = 3;
    std::vector<double> knots;   /* non-decreasing, control.size() + degree + 1 of them */
    std::vector<vec3> control;
    std::vector<double> weights; /* empty: not rational; else one per control point, > 0 */
};

struct primitive {
    primitive_kind kind = primitive_kind::point;
    int32_t layer = 0; /* index into the run's layer names */
    vec3 a, b;         /* point: a; segment: a -> b; conic arc: its end points
                          P(start), P(end) as given exactly (polyline vertices),
                          taken in place of the computed ones when they lie on it */
    conic_arc arc;
    spline_curve spline;
};

/* world = linear * p + offset; linear[r][c], row r of the matrix. */
struct affine_map {
    double linear[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vec3 offset;
};

/* Receives the primitives of one entity, in order. */
struct primitive_sink {
    void *context;
    void (*take)(void *context, const primitive &p);
};

#endif
