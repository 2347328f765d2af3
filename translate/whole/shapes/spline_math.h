/* spline_math.h -- B-splines of the whole-drawing reading: a SPLINE entity
 * checked and turned into a spline_curve (the cubic through its fit points
 * when it has no control points), and a spline's Bezier pieces.
 *
 * A spline_curve that spline_of_entity answers is sound: degree 1 to
 * MAX_SPLINE_DEGREE, finite non-decreasing knots, control.size() + degree
 * + 1 of them, a non-empty domain [knots[degree], knots[n]], positive
 * finite weights (none when all are equal), finite control points. */
#ifndef CADSCRIBE_SHAPES_SPLINE_MATH_H
#define CADSCRIBE_SHAPES_SPLINE_MATH_H

#include <vector>

#include "primitive.h"

/* Degrees above this are refused as broken input (real drawings stay
 * far below; a piece costs about degree^3 / 6 steps). */
enum { MAX_SPLINE_DEGREE = 25 };

/* The spline of a SPLINE entity into *out; false when it is degenerate
 * (values out of range, too few points, inconsistent knots). */
bool spline_of_entity(const entity &e, spline_curve *out);

/* True when s satisfies the invariants above (map_primitive's results and
 * hand-made curves are checked again before they are emitted). */
bool spline_is_sound(const spline_curve &s);

/* One Bezier piece: degree + 1 control points in homogeneous form (x w,
 * y w, z w, w); w is 1 for a non-rational spline. */
struct bezier_piece {
    std::vector<double> points; /* 4 * (degree + 1) */
    bool joins_previous;        /* starts where the piece before ends (continuous knot) */
};

/* Calls take(context, piece) for the Bezier piece of every non-empty knot
 * span of s (sound), in order of the parameter; exact up to rounding (the
 * blossom of the span at its ends, which is what inserting its end knots
 * up to the degree gives). */
void spline_bezier_pieces(const spline_curve &s, void *context,
                          void (*take)(void *context, const bezier_piece &piece));

#endif
