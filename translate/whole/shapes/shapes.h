/* shapes.h -- what the entities of the whole-drawing reading become: the
 * world-coordinate primitives of one entity, the affine maps of block
 * inserts applied to them, and their numbered points and curves.
 *
 * entity_primitives never stores anything; emit_primitive is the one place
 * where curves are numbered (geometry.h), their points merged through the
 * point index (point_index.h). */
#ifndef CADSCRIBE_SHAPES_SHAPES_H
#define CADSCRIBE_SHAPES_SHAPES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"
#include "primitive.h"

/* The map from the object coordinate system of extrusion n to world
 * coordinates (the arbitrary-axis rule); a zero or non-finite n is 0,0,1. */
affine_map ocs_to_world(const vec3 &n);

/* The composition: first inner, then outer. */
affine_map compose(const affine_map &outer, const affine_map &inner);

/* Hands the primitives of e (any kind but INSERT) to sink, each with the
 * given layer, and answers how many degenerate pieces were dropped (an
 * entity dropped whole counts 1). TRACE, SOLID and 3DFACE give no
 * primitive and count as degenerate as the default conversion counts them. */
int entity_primitives(const entity &e, int32_t layer, primitive_sink sink);

/* p carried by m into *out (exact: conic arcs stay conic, circular only
 * under a similarity; splines by their control points). False when the
 * result is degenerate or not finite. */
bool map_primitive(const affine_map &m, const primitive &p, primitive *out);

struct point_index; /* the points' spatial hash (point_index.h) */

/* The run's numbered points and curves as primitives arrive. */
struct curve_emitter {
    geometry *out;
    double tol;         /* > 0, or 0: only equal points merge */
    point_index *index; /* numbers out->points */
    int degenerates;    /* pieces found degenerate while emitting */
    bool failed;        /* memory ran out: out is incomplete, nothing more is added */
    std::vector<int32_t> arc_ends; /* the piece ends of the arc being emitted */
};

/* A new emitter on out (emptied) for merge tolerance tol (0, negative or
 * nan: exact merging); false when memory could not be had. emitter_release
 * frees what emitter_start took (out stays). */
bool emitter_start(curve_emitter *e, geometry *out, double tol);
void emitter_release(curve_emitter *e);

/* A hint: room for about points points and curves curves is taken at once
 * (the lists then grow without copying until they pass it); nothing
 * happens when it cannot be had. */
void emitter_expect(curve_emitter *e, size_t points, size_t curves);

/* The number of the stored point within tol of (x, y, z) on every axis (the
 * first stored when several are; tol 0: an equal one; point_index.h), or
 * of the point itself, newly stored; 0 for a point that is not finite
 * (never stored) and once memory has run out (e->failed). */
int32_t find_or_add_point(curve_emitter *e, double x, double y, double z);

/* Numbers the points and curves of p: circular arcs in pieces strictly
 * below 180 degrees counter-clockwise about a normal on the +z side of
 * their plane (full circles as four quarters from the major axis), other
 * conic arcs in quadrant pieces (the same orientation), splines as one
 * Bezier per non-empty knot span (rational ones as lines within
 * max(tol, 1e-6 x extent) of the curve); a point primitive becomes a lone
 * point. Pieces whose points merge into one (a line's two ends, any two
 * points of an arc) are dropped and counted in e->degenerates, as is a
 * primitive that is not finite or not sound, or has a coordinate, radius
 * or axis beyond 1e150 in magnitude (past what the mesh generator's
 * arithmetic can square). */
void emit_primitive(curve_emitter *e, const primitive &p);

#endif
