/* shape.h -- one numbered curve of a plane in the plane's own terms: its
 * two end points by number and coordinates, and what the regions stage asks
 * of it (where a point lies along it, its tangent and curvature at an end,
 * the area its run adds to a loop, its length, the boxes that cover it).
 *
 * A circular arc runs counter-clockwise from angle start_angle through
 * sweep (0 < sweep < 2 pi); an elliptic arc is centre + a cos t major +
 * b sin t minor (major a unit vector, minor major turned a quarter
 * counter-clockwise) for t from t0 through dt (signed), its major axis and
 * b kept in the owner's control array (ellipse_axes); a Bezier piece keeps
 * its control points there. A shape is "flat" when it is elliptic or
 * Bezier: it takes part through its end points only. A shape is 96 bytes:
 * the regions stage makes them where it needs them (a band of grid rows'
 * at a time) rather than hold one for every curve of a plane. */
#ifndef CADSCRIBE_REGIONS_SHAPE_H
#define CADSCRIBE_REGIONS_SHAPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry.h"
#include "geometry_math.h"

namespace regions_detail {

struct box {
    double x0, y0, x1, y1;
};

/* Widens *to to hold b as well (a box of +inf lows and -inf highs holds
 * nothing and takes b whole). */
inline void extend_box(box *to, const box &b) {
    to->x0 = std::min(to->x0, b.x0), to->y0 = std::min(to->y0, b.y0);
    to->x1 = std::max(to->x1, b.x1), to->y1 = std::max(to->y1, b.y1);
}

struct shape {
    curve_kind kind;
    int32_t curve;     /* index into geometry::curves */
    int32_t a, b;      /* end point numbers */
    uint32_t ctrl = 0, nctrl = 0; /* Bezier: its control points in the owner's
                                     control array; ellipse: its axes there */
    xy pa, pb;         /* end point coordinates */
    xy centre;         /* arcs */
    double r = 0;      /* circle: radius; ellipse: semi-major a */
    double t0 = 0, dt = 0; /* circle: start angle and sweep; ellipse: parameters */
};
static_assert(sizeof(shape) == 96, "the shape record stays compact");

/* An ellipse's unit major axis and semi-minor b: ctrl[s.ctrl] and
 * ctrl[s.ctrl + 1].x. */
struct ellipse_axes {
    xy major;
    double rb;
};

inline ellipse_axes axes_of(const shape &s, const std::vector<xy> &ctrl) {
    return {ctrl[s.ctrl], ctrl[s.ctrl + 1].x};
}

/* The shape of curve index c of g, with Bezier control points (an
 * ellipse's axes) appended to ctrl; false when the curve is degenerate (zero radius, an ellipse that
 * fits no axes), refers to a point that is not there, or has a coordinate
 * that is not finite or beyond 1e150. */
bool make_shape(const geometry &g, int32_t c, std::vector<xy> *ctrl, shape *s);

/* The shapes of the curves listed (indices into g.curves), in list order,
 * into (*shapes)[i] with (*made)[i] = 1, or (*made)[i] = 0 where make_shape
 * fails; Bezier control points and ellipse axes appended to ctrl in list
 * order. The same
 * as make_shape curve after curve, on 1 + helpers threads. */
void make_shapes(const geometry &g, const std::vector<int32_t> &curves, int helpers,
                 std::vector<shape> *shapes, std::vector<xy> *ctrl, std::vector<uint8_t> *made);

/* The point at parameter u in [0, 1] of the shape's run. */
xy shape_point(const shape &s, const std::vector<xy> &ctrl, double u);

/* Unit tangent leaving the end (at_end: the end b, running backwards) and
 * the signed curvature seen in that direction (positive turns left). */
void shape_tangent(const shape &s, const std::vector<xy> &ctrl, bool at_end, xy *tangent,
                   double *curvature);

/* The integral of (x dy - y dx) / 2 along the shape from a to b (the part
 * it adds to the signed area of a loop); exact for every kind. */
double shape_area_term(const shape &s, const std::vector<xy> &ctrl);

/* Length along the shape. */
double shape_length(const shape &s, const std::vector<xy> &ctrl);

/* Boxes whose union covers the shape, each at most about step long, widened
 * by margin, appended to out. */
void shape_boxes(const shape &s, const std::vector<xy> &ctrl, double step, double margin,
                 std::vector<box> *out);

/* The shape as a polyline of n + 1 points from a to b (exact at the ends). */
void shape_polyline(const shape &s, const std::vector<xy> &ctrl, int n, std::vector<xy> *out);

/* The counter-clockwise angle in [0, 2 pi) from angle `from` to angle `to`. */
double ccw_angle(double from, double to);

} // namespace regions_detail

#endif
