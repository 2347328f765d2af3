/* shapes.h -- what the entities of the whole-drawing reading become: the
 * world-coordinate primitives of one entity, the affine maps of block
 * inserts applied to them, and their numbered points and curves.
 *
 * entity_primitives never stores anything; emit_primitive is the one place
 * where points are merged and curves numbered (geometry.h). */
#ifndef CADSCRIBE_SHAPES_SHAPES_H
#define CADSCRIBE_SHAPES_SHAPES_H

#include <cstdint>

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
 * primitive and count as degenerate as the classic test does. */
int entity_primitives(const entity &e, int32_t layer, primitive_sink sink);

/* p carried by m into *out (exact: conic arcs stay conic, circular only
 * under a similarity; splines by their control points). False when the
 * result is degenerate or not finite. */
bool map_primitive(const affine_map &m, const primitive &p, primitive *out);

struct point_index; /* the spatial hash behind find_or_add_point */

/* The run's numbered points and curves as primitives arrive. */
struct curve_emitter {
    geometry *out;
    double tol;
    point_index *index;
    int degenerates; /* pieces found degenerate while emitting */
};

/* A new emitter on out (empty) for merge tolerance tol; false when memory
 * could not be had. emitter_release frees what emitter_start took. */
bool emitter_start(curve_emitter *e, geometry *out, double tol);
void emitter_release(curve_emitter *e);

/* The number of the stored point within tol of (x, y, z) on every axis (the
 * first stored when several are), or of the point itself, newly stored. */
int32_t find_or_add_point(curve_emitter *e, double x, double y, double z);

/* Numbers the points and curves of p: arcs in pieces strictly below 180
 * degrees counter-clockwise about +z (full circles as four quarters), conic
 * arcs in quadrant pieces, splines as Bezier pieces (rational ones as lines
 * within the chord bound); a point primitive becomes a lone point. */
void emit_primitive(curve_emitter *e, const primitive &p);

#endif
