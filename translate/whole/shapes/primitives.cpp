/* primitives.cpp -- the primitives of one entity in world coordinates, the
 * object coordinate systems of DXF, and the affine maps of block inserts.
 *
 * An entity either gives all of its primitives or, when any of its values
 * is unusable (not finite, out of range), none: it then counts as one
 * degenerate entity. A polyline's zero-length segments are dropped one by
 * one, each counted. Nothing here stores anything; primitives go to the
 * sink as they are formed. */
#include <cmath>
#include <vector>

#include "geometry_math.h"
#include "shapes.h"
#include "spline_math.h"

namespace {

/* The largest bulge taken: tan(theta / 4) = 1e6 is an arc of 360 degrees
 * less 4e-6 radians, a circle 250,000 times its chord; beyond lie only
 * broken values. Below the smallest, the arc's sagitta (chord * bulge / 2)
 * is below 5e-11 of its chord: a straight segment. */
const double MAX_BULGE = 1e6;
const double MIN_BULGE = 1e-10;

vec3 apply(const affine_map &m, const vec3 &p) {
    return {m.linear[0][0] * p.x + m.linear[0][1] * p.y + m.linear[0][2] * p.z + m.offset.x,
            m.linear[1][0] * p.x + m.linear[1][1] * p.y + m.linear[1][2] * p.z + m.offset.y,
            m.linear[2][0] * p.x + m.linear[2][1] * p.y + m.linear[2][2] * p.z + m.offset.z};
}

vec3 apply_linear(const affine_map &m, const vec3 &p) {
    return {m.linear[0][0] * p.x + m.linear[0][1] * p.y + m.linear[0][2] * p.z,
            m.linear[1][0] * p.x + m.linear[1][1] * p.y + m.linear[1][2] * p.z,
            m.linear[2][0] * p.x + m.linear[2][1] * p.y + m.linear[2][2] * p.z};
}

void give(primitive_sink sink, const primitive &p) { sink.take(sink.context, p); }

/* The sweep in (0, period] of an arc from start to end counter-clockwise
 * (start == end: the whole turn); false when not finite. A sweep within
 * rounding below a whole turn is one, and so is a difference of half a
 * turn or more that leaves less than 2e-6 of a turn: an end written with
 * few digits, a rounding past the whole turn (6.28319 for 2 pi). */
bool sweep_of(double start, double end, double period, double *sweep) {
    double d = end - start;
    if (!std::isfinite(d)) return false;
    double s = std::fmod(d, period);
    if (s <= 0) s += period;
    double close = period * 1e-9;
    if (s > period - close) s = period;
    if (std::fabs(d) >= period / 2 && s < period * 2e-6) s = period;
    *sweep = s;
    return true;
}

/* A circular arc primitive in the OCS of m: centre c (OCS), radius r, from
 * angle start over sweep radians; its ends given exactly when known. */
primitive circular_arc(const affine_map &m, const vec3 &c, double r, double start, double sweep,
                       int32_t layer) {
    primitive p;
    p.kind = primitive_kind::conic_arc;
    p.layer = layer;
    p.arc.centre = apply(m, c);
    p.arc.major = apply_linear(m, vec3{r, 0, 0});
    p.arc.minor = apply_linear(m, vec3{0, r, 0});
    p.arc.start = start;
    p.arc.end = start + sweep;
    p.arc.circular = true;
    p.a = conic_point(p.arc.centre, p.arc.major, p.arc.minor, p.arc.start);
    p.b = conic_point(p.arc.centre, p.arc.major, p.arc.minor, p.arc.end);
    return p;
}

int circle_primitives(const entity &e, int32_t layer, primitive_sink sink) {
    double r = e.radius;
    double start_degrees = e.kind == entity_kind::arc ? e.start_angle : 0;
    double end_degrees = e.kind == entity_kind::arc ? e.end_angle : 360;
    if (!finite(e.at) || !std::isfinite(r) || r == 0) return 1;
    if (r < 0) { /* centre + r (cos a, sin a): the arc half a turn on */
        r = -r;
        start_degrees += 180;
        end_degrees += 180;
    }
    double sweep_degrees;
    if (!std::isfinite(start_degrees) || !sweep_of(start_degrees, end_degrees, 360, &sweep_degrees))
        return 1;
    double start = std::fmod(start_degrees, 360) * (PI / 180);
    double sweep = sweep_degrees == 360 ? TWO_PI : sweep_degrees * (PI / 180);
    affine_map m = ocs_to_world(e.extrusion);
    primitive p = circular_arc(m, e.at, r, start, sweep, layer);
    if (!finite(p.arc.centre) || !finite(p.arc.major)) return 1;
    give(sink, p);
    return 0;
}

/* The vertices a polyline's segments run through: a 2D POLYLINE's spline
 * frame points are not on its path. */
bool vertex_on_path(const entity &e, const polyline_vertex &v) {
    return e.kind == entity_kind::lwpolyline || (v.flags & 16) == 0;
}

/* The segment or bulge arc from p to q (OCS of m, or world when m is the
 * identity and bulges are 0); false when it has zero length. */
bool polyline_piece(const affine_map &m, const vec3 &p, const vec3 &q, double bulge, int32_t layer,
                    primitive_sink sink) {
    if (same(p, q)) return false;
    if (std::fabs(bulge) < MIN_BULGE) {
        primitive s;
        s.kind = primitive_kind::segment;
        s.layer = layer;
        s.a = apply(m, p);
        s.b = apply(m, q);
        if (same(s.a, s.b)) return false;
        give(sink, s);
        return true;
    }
    /* b = tan(theta / 4): the centre lies off the chord's midpoint along
     * its left normal by (1 - b^2) / (4 b) times the chord, on the left for
     * a counter-clockwise arc (b > 0) of less than half a turn */
    double dx = q.x - p.x, dy = q.y - p.y;
    double f = (1 - bulge * bulge) / (4 * bulge);
    vec3 c{(p.x + q.x) / 2 - f * dy, (p.y + q.y) / 2 + f * dx, p.z};
    double r = std::hypot(p.x - c.x, p.y - c.y);
    double sweep = 4 * std::atan(std::fabs(bulge));
    /* counter-clockwise from p for b > 0, else from q */
    const vec3 &from = bulge > 0 ? p : q;
    const vec3 &to = bulge > 0 ? q : p;
    double start = std::atan2(from.y - c.y, from.x - c.x);
    primitive a = circular_arc(m, c, r, start, sweep, layer);
    a.a = apply(m, from);
    a.b = apply(m, to);
    if (!finite(a.arc.centre) || !finite(a.arc.major) || r == 0) return false;
    give(sink, a);
    return true;
}

int polyline_primitives(const entity &e, int32_t layer, primitive_sink sink) {
    bool three_d = e.kind == entity_kind::polyline && (e.flags & 8) != 0;
    if (e.kind == entity_kind::polyline && (e.flags & (16 | 64)) != 0) return 0; /* meshes */
    double elevation = e.kind == entity_kind::lwpolyline ? e.elevation : e.at.z;
    bool closed = (e.flags & 1) != 0;

    /* every value first: an entity with a broken one gives nothing */
    size_t on_path = 0;
    for (const polyline_vertex &v : e.vertices) {
        if (!vertex_on_path(e, v)) continue;
        ++on_path;
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return 1;
        if (three_d && !std::isfinite(v.z)) return 1;
        if (!three_d && !(std::fabs(v.bulge) <= MAX_BULGE)) return 1;
    }
    if (!std::isfinite(elevation) || on_path < 2) return 1;

    affine_map m = three_d ? affine_map{} : ocs_to_world(e.extrusion);
    int degenerate = 0;
    const polyline_vertex *first = nullptr, *previous = nullptr;
    auto point_of = [&](const polyline_vertex &v) {
        return vec3{v.x, v.y, three_d ? v.z : elevation};
    };
    for (const polyline_vertex &v : e.vertices) {
        if (!vertex_on_path(e, v)) continue;
        if (previous != nullptr) {
            double bulge = three_d ? 0 : previous->bulge;
            if (!polyline_piece(m, point_of(*previous), point_of(v), bulge, layer, sink))
                ++degenerate;
        } else {
            first = &v;
        }
        previous = &v;
    }
    if (closed) {
        double bulge = three_d ? 0 : previous->bulge;
        if (!polyline_piece(m, point_of(*previous), point_of(*first), bulge, layer, sink))
            ++degenerate;
    }
    return degenerate;
}

int ellipse_primitives(const entity &e, int32_t layer, primitive_sink sink) {
    double ratio = e.ratio;
    if (!(ratio > 0) || !std::isfinite(ratio)) return 1;
    vec3 major = e.to;
    double major_length = norm(major);
    if (!finite(e.at) || !finite(major) || !(major_length > 0) || !std::isfinite(major_length))
        return 1;
    affine_map ocs = ocs_to_world(e.extrusion);
    vec3 normal{ocs.linear[0][2], ocs.linear[1][2], ocs.linear[2][2]};
    vec3 across = cross(normal, major);
    double across_length = norm(across);
    if (!(across_length > 1e-12 * major_length)) return 1; /* normal along the major axis */
    double sweep;
    if (!std::isfinite(e.start_parameter) ||
        !sweep_of(e.start_parameter, e.end_parameter, TWO_PI, &sweep))
        return 1;
    primitive p;
    p.kind = primitive_kind::conic_arc;
    p.layer = layer;
    p.arc.centre = e.at;
    p.arc.major = major;
    p.arc.minor = scale(across, ratio * major_length / across_length);
    p.arc.start = std::fmod(e.start_parameter, TWO_PI);
    p.arc.end = p.arc.start + sweep;
    p.arc.circular = false;
    if (ratio > 1) {
        /* a minor axis longer than the major (some writers): the same
         * points from the longer axis, c + cos(t - pi/2) v + sin(t - pi/2)(-u) */
        vec3 longer = p.arc.minor;
        p.arc.minor = scale(p.arc.major, -1);
        p.arc.major = longer;
        p.arc.start -= HALF_PI;
        p.arc.end -= HALF_PI;
    }
    p.a = conic_point(p.arc.centre, p.arc.major, p.arc.minor, p.arc.start);
    p.b = conic_point(p.arc.centre, p.arc.major, p.arc.minor, p.arc.end);
    if (!finite(p.arc.major) || !finite(p.arc.minor) || !finite(p.a) || !finite(p.b)) return 1;
    give(sink, p);
    return 0;
}

int spline_primitives(const entity &e, int32_t layer, primitive_sink sink) {
    primitive p;
    p.kind = primitive_kind::spline;
    p.layer = layer;
    if (!spline_of_entity(e, &p.spline)) return 1;
    give(sink, p);
    return 0;
}

/* Two of the corners i, j, k coincide exactly (the default conversion's test). */
bool corners_meet(const entity &e, int i, int j, int k) {
    return same(e.corners[i], e.corners[j]) || same(e.corners[j], e.corners[k]) ||
           same(e.corners[i], e.corners[k]);
}

} // namespace

affine_map ocs_to_world(const vec3 &n) {
    affine_map m;
    double len = norm(n);
    if (!finite(n) || !(len > 0) || !std::isfinite(len)) return m;
    vec3 nz = scale(n, 1 / len);
    vec3 ax = std::fabs(nz.x) < 1.0 / 64 && std::fabs(nz.y) < 1.0 / 64
                  ? cross(vec3{0, 1, 0}, nz)
                  : cross(vec3{0, 0, 1}, nz);
    ax = scale(ax, 1 / norm(ax));
    vec3 ay = cross(nz, ax);
    ay = scale(ay, 1 / norm(ay));
    const vec3 columns[3] = {ax, ay, nz};
    for (int c = 0; c < 3; ++c) {
        m.linear[0][c] = columns[c].x;
        m.linear[1][c] = columns[c].y;
        m.linear[2][c] = columns[c].z;
    }
    return m;
}

affine_map compose(const affine_map &outer, const affine_map &inner) {
    affine_map m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.linear[r][c] = outer.linear[r][0] * inner.linear[0][c] +
                             outer.linear[r][1] * inner.linear[1][c] +
                             outer.linear[r][2] * inner.linear[2][c];
    m.offset = apply(outer, inner.offset);
    return m;
}

int entity_primitives(const entity &e, int32_t layer, primitive_sink sink) {
    switch (e.kind) {
    case entity_kind::point: {
        if (!finite(e.at)) return 1;
        primitive p;
        p.kind = primitive_kind::point;
        p.layer = layer;
        p.a = e.at;
        give(sink, p);
        return 0;
    }
    case entity_kind::line: {
        if (!finite(e.at) || !finite(e.to) || same(e.at, e.to)) return 1;
        primitive p;
        p.kind = primitive_kind::segment;
        p.layer = layer;
        p.a = e.at;
        p.b = e.to;
        give(sink, p);
        return 0;
    }
    case entity_kind::circle:
    case entity_kind::arc: return circle_primitives(e, layer, sink);
    case entity_kind::lwpolyline:
    case entity_kind::polyline: return polyline_primitives(e, layer, sink);
    case entity_kind::ellipse: return ellipse_primitives(e, layer, sink);
    case entity_kind::spline: return spline_primitives(e, layer, sink);
    case entity_kind::trace: return corners_meet(e, 0, 1, 2) || corners_meet(e, 0, 3, 2) ? 1 : 0;
    case entity_kind::face:
        if (corners_meet(e, 0, 1, 2)) return 1;
        if (same(e.corners[2], e.corners[3])) return 0; /* a face with three corners */
        return corners_meet(e, 0, 3, 2) ? 1 : 0;
    case entity_kind::insert:
    case entity_kind::other: return 0;
    }
    return 0;
}

namespace {

/* The conic arc c + cos t u + sin t v (t in [start, end]) in principal
 * axes: u' = cos t0 u + sin t0 v and v' = -sin t0 u + cos t0 v are
 * perpendicular for tan 2 t0 = 2 u.v / (|u|^2 - |v|^2), u' then the longer,
 * and the same points are c + cos(t - t0) u' + sin(t - t0) v'. */
void principal_axes(conic_arc *arc) {
    const vec3 u = arc->major, v = arc->minor;
    double t0 = 0.5 * std::atan2(2 * dot(u, v), dot(u, u) - dot(v, v));
    double c = std::cos(t0), s = std::sin(t0);
    arc->major = add(scale(u, c), scale(v, s));
    arc->minor = sub(scale(v, c), scale(u, s));
    arc->start -= t0;
    arc->end -= t0;
}

} // namespace

bool map_primitive(const affine_map &m, const primitive &p, primitive *out) {
    *out = p;
    switch (p.kind) {
    case primitive_kind::point:
        out->a = apply(m, p.a);
        return finite(out->a);
    case primitive_kind::segment:
        out->a = apply(m, p.a);
        out->b = apply(m, p.b);
        return finite(out->a) && finite(out->b) && !same(out->a, out->b);
    case primitive_kind::conic_arc: {
        conic_arc &arc = out->arc;
        arc.centre = apply(m, p.arc.centre);
        arc.major = apply_linear(m, p.arc.major); /* conjugate semi-diameters */
        arc.minor = apply_linear(m, p.arc.minor);
        out->a = apply(m, p.a);
        out->b = apply(m, p.b);
        if (!finite(arc.centre) || !finite(arc.major) || !finite(arc.minor)) return false;
        double uu = dot(arc.major, arc.major), vv = dot(arc.minor, arc.minor);
        double uv = dot(arc.major, arc.minor);
        double area = norm(cross(arc.major, arc.minor));
        if (!(area > 1e-12 * std::sqrt(uu * vv)) || !std::isfinite(uu * vv)) return false;
        /* circular again only under a similarity of its plane */
        bool similar = std::fabs(uu - vv) <= 1e-12 * (uu + vv) && std::fabs(uv) <= 1e-12 * (uu + vv);
        arc.circular = p.arc.circular && similar;
        if (!arc.circular && !similar) principal_axes(&arc);
        return true;
    }
    case primitive_kind::spline:
        for (vec3 &c : out->spline.control) {
            c = apply(m, c);
            if (!finite(c)) return false;
        }
        return true;
    }
    return false;
}
