/* emit.cpp -- the pieces every primitive is numbered in (shapes.h): the
 * points through the run's point index (point_index.h), which merges them,
 * and the curves in order of arrival. */
#include <cmath>
#include <new>
#include <stdexcept>

#include "geometry_math.h"
#include "large_pages.h"
#include "point_index.h"
#include "shapes.h"
#include "spline_math.h"


bool emitter_start(curve_emitter *e, geometry *out, double tol) {
    e->out = out;
    e->tol = tol > 0 ? tol : 0; /* 0, negatives and nan: exact merging */
    e->degenerates = 0;
    e->failed = false;
    e->index = point_index_new(&out->points, e->tol);
    if (e->index == nullptr) return false;
    *out = geometry{};
    return true;
}

void emitter_expect(curve_emitter *e, size_t points, size_t curves) {
    point_index_expect(e->index, points);
    geometry &g = *e->out;
    try {
        g.curves.reserve(curves);
        g.curve_points.reserve(curves * 3);
        prefer_large_pages(g.curves);
        prefer_large_pages(g.curve_points);
    } catch (const std::bad_alloc &) { /* they grow as they go */
    } catch (const std::length_error &) {
    }
}

void emitter_release(curve_emitter *e) {
    point_index_free(e->index);
    e->index = nullptr;
}

namespace {

/* The number of the point at (x, y, z), through the run's index. */
int32_t find_or_add(curve_emitter *e, double x, double y, double z) {
    return point_index_find_or_add(e->index, x, y, z);
}

void add_curve(curve_emitter *e, curve_kind kind, int32_t layer, const int32_t *numbers,
               size_t count) {
    geometry &g = *e->out;
    g.curves.push_back(geo_curve{kind, layer, static_cast<uint32_t>(g.curve_points.size()),
                                 static_cast<uint32_t>(count)});
    g.curve_points.insert(g.curve_points.end(), numbers, numbers + count);
}

/* The end of an arc: the exact point given with it when it lies on the arc
 * (polyline vertices, their images), else the arc's own point. */
vec3 arc_end(const conic_arc &arc, double t, const vec3 &given) {
    vec3 own = conic_point(arc.centre, arc.major, arc.minor, t);
    /* on it up to the rounding of the arc's size and of its place */
    double size = norm(arc.major) + norm(arc.minor);
    double place = std::fabs(arc.centre.x) + std::fabs(arc.centre.y) + std::fabs(arc.centre.z);
    return norm(sub(own, given)) <= 1e-6 * size + 1e-9 * place ? given : own;
}

/* Turns the arc to run counter-clockwise about a normal on the side of +z
 * (or of +y, then +x, for a plane that holds the z axis): a mirrored arc
 * runs the other way, from its other end. */
void orient(conic_arc *arc, vec3 *a, vec3 *b) {
    vec3 n = cross(arc->major, arc->minor);
    bool reverse = n.z < 0 || (n.z == 0 && (n.y < 0 || (n.y == 0 && n.x < 0)));
    if (!reverse) return;
    arc->minor = scale(arc->minor, -1);
    double start = arc->start;
    arc->start = -arc->end;
    arc->end = -start;
    vec3 t = *a;
    *a = *b;
    *b = t;
}

void emit_circular(curve_emitter *e, const conic_arc &arc, const vec3 &a, const vec3 &b,
                   int32_t layer) {
    double sweep = arc.end - arc.start;
    bool full = sweep >= TWO_PI * (1 - 1e-12);
    /* a whole circle: quarters from its major axis; else pieces of equal
     * sweep, each strictly below half a turn */
    int pieces = full ? 4 : static_cast<int>(std::ceil(sweep / (PI * (1 - 1e-9))));
    if (pieces < 1) pieces = 1;
    std::vector<int32_t> &ends = e->arc_ends;
    ends.assign(pieces + 1, 0);
    /* numbered in the default conversion's order: the centre, then a circle's
     * left, right, bottom and top, an arc's start, end and the points
     * between */
    int32_t centre = find_or_add(e, arc.centre.x, arc.centre.y, arc.centre.z);
    if (full) {
        static const int quarter_order[4] = {2, 0, 3, 1};
        for (int q : quarter_order) {
            vec3 p = conic_point(arc.centre, arc.major, arc.minor, q * HALF_PI);
            ends[q] = find_or_add(e, p.x, p.y, p.z);
        }
        ends[4] = ends[0];
    } else {
        vec3 s = arc_end(arc, arc.start, a), t = arc_end(arc, arc.end, b);
        ends[0] = find_or_add(e, s.x, s.y, s.z);
        ends[pieces] = find_or_add(e, t.x, t.y, t.z);
        for (int k = 1; k < pieces; ++k) {
            vec3 p = conic_point(arc.centre, arc.major, arc.minor, arc.start + k * (sweep / pieces));
            ends[k] = find_or_add(e, p.x, p.y, p.z);
        }
    }
    /* one piece without three distinct points makes the whole arc
     * degenerate: counted once, none of its pieces written */
    for (int k = 0; k < pieces; ++k) {
        int32_t from = ends[k], to = ends[k + 1];
        if (from == 0 || to == 0 || centre == 0 || from == to || from == centre || to == centre) {
            ++e->degenerates;
            return;
        }
    }
    for (int k = 0; k < pieces; ++k) {
        const int32_t numbers[3] = {ends[k], centre, ends[k + 1]};
        add_curve(e, curve_kind::circle_arc, layer, numbers, 3);
    }
}

void emit_elliptic(curve_emitter *e, const conic_arc &arc, const vec3 &a, const vec3 &b,
                   int32_t layer) {
    double sweep = arc.end - arc.start;
    bool full = sweep >= TWO_PI * (1 - 1e-12);
    double start = full ? 0 : arc.start, end = full ? TWO_PI : arc.end;
    if (!full && std::fabs(start) > 16 * PI) { /* where k pi/2 still steps */
        start = std::fmod(start, TWO_PI);
        end = start + sweep;
    }
    int32_t centre = find_or_add(e, arc.centre.x, arc.centre.y, arc.centre.z);
    vec3 m = add(arc.centre, arc.major);
    int32_t major = find_or_add(e, m.x, m.y, m.z);
    vec3 start_point = full ? conic_point(arc.centre, arc.major, arc.minor, 0)
                            : arc_end(arc, arc.start, a);
    int32_t first = find_or_add(e, start_point.x, start_point.y, start_point.z);
    /* the pieces end at the axis vertices k pi/2 inside (start, end), at
     * most four of them; a vertex closer to an end than rounding, or than
     * the merge tolerance along the curve (|major| bounds its speed), is
     * that end: no sliver whose ends would merge (and no piece beyond
     * three quarters of a half turn) */
    double slack = std::fmax(1e-12 * (std::fabs(start) + std::fabs(end) + 1),
                             std::fmin(e->tol / norm(arc.major), PI / 8));
    double k = std::floor(start / HALF_PI) + 1;
    std::vector<int32_t> &ends = e->arc_ends; /* the pieces' ends, in order */
    ends.assign(1, first);
    for (;;) {
        double t = k * HALF_PI;
        bool last = !(t < end - slack);
        int32_t next;
        if (last) {
            vec3 p = full ? start_point : arc_end(arc, arc.end, b);
            next = full ? first : find_or_add(e, p.x, p.y, p.z);
        } else {
            k += 1;
            if (!(t > start + slack)) continue;
            vec3 p = conic_point(arc.centre, arc.major, arc.minor, t);
            next = find_or_add(e, p.x, p.y, p.z);
        }
        ends.push_back(next);
        if (last) break;
    }
    /* as a circular arc: one degenerate piece drops the whole arc, once */
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        int32_t from = ends[i], to = ends[i + 1];
        if (from == 0 || to == 0 || centre == 0 || major == 0 || from == to || from == centre ||
            to == centre || major == centre) {
            ++e->degenerates;
            return;
        }
    }
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        const int32_t numbers[4] = {ends[i], centre, major, ends[i + 1]};
        add_curve(e, curve_kind::ellipse_arc, layer, numbers, 4);
    }
}

/* A spline's pieces as they come from spline_bezier_pieces. */
struct spline_emission {
    curve_emitter *e;
    int32_t layer;
    int degree;
    bool rational;
    double bound;         /* chord deviation allowed for a rational spline */
    int32_t last = 0;     /* number of the point the previous piece ended at (0: none) */
    int32_t first = 0;    /* number of the spline's first point */
    std::vector<int32_t> numbers;
    std::vector<double> stack; /* rational subdivision: pieces still to flatten */
};

vec3 cartesian(const double *h) { return {h[0] / h[3], h[1] / h[3], h[2] / h[3]}; }

/* Distance of p from the segment a b. */
double distance_to_segment(const vec3 &p, const vec3 &a, const vec3 &b) {
    vec3 d = sub(b, a), w = sub(p, a);
    double dd = dot(d, d);
    double t = dd > 0 ? dot(w, d) / dd : 0;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return norm(sub(w, scale(d, t)));
}

void emit_line_to(spline_emission *s, const vec3 &p) {
    int32_t next = find_or_add(s->e, p.x, p.y, p.z);
    if (next == 0) {
        ++s->e->degenerates;
        return;
    }
    if (next == s->last) return; /* a flattening step within the tolerance */
    if (s->last == 0) { /* the start was not finite: the chain starts here */
        s->last = next;
        return;
    }
    const int32_t numbers[2] = {s->last, next};
    add_curve(s->e, curve_kind::line, s->layer, numbers, 2);
    s->last = next;
}

/* A rational Bezier piece as lines: a piece whose control points all lie
 * within the bound of its chord lies there itself (the curve keeps within
 * the hull of its control points for positive weights); else it is halved
 * (de Casteljau in homogeneous coordinates) and each half flattened. */
void flatten_rational(spline_emission *s, const double *piece) {
    const int n = 4 * (s->degree + 1);
    const int MAX_DEPTH = 16;
    std::vector<double> &stack = s->stack; /* pieces, each n values and its depth */
    stack.clear();
    stack.insert(stack.end(), piece, piece + n);
    stack.push_back(0);
    std::vector<double> left(n), right(n);
    while (!stack.empty()) {
        double depth = stack.back();
        std::vector<double> current(stack.end() - 1 - n, stack.end() - 1);
        stack.resize(stack.size() - n - 1);
        vec3 a = cartesian(&current[0]), b = cartesian(&current[n - 4]);
        double deviation = 0;
        for (int k = 1; k < s->degree; ++k)
            deviation = std::fmax(deviation, distance_to_segment(cartesian(&current[4 * k]), a, b));
        if (deviation <= s->bound || depth >= MAX_DEPTH) {
            emit_line_to(s, b);
            continue;
        }
        /* halve: left takes the first points of each level, right the last */
        std::vector<double> level = current;
        for (int r = 0; r <= s->degree; ++r) {
            for (int d = 0; d < 4; ++d) {
                left[4 * r + d] = level[d];
                right[4 * (s->degree - r) + d] = level[4 * (s->degree - r) + d];
            }
            for (int k = 0; k < s->degree - r; ++k)
                for (int d = 0; d < 4; ++d)
                    level[4 * k + d] = 0.5 * (level[4 * k + d] + level[4 * (k + 1) + d]);
        }
        /* the right half goes under the left, so the left comes out first */
        stack.insert(stack.end(), right.begin(), right.end());
        stack.push_back(depth + 1);
        stack.insert(stack.end(), left.begin(), left.end());
        stack.push_back(depth + 1);
    }
}

void take_bezier(void *context, const bezier_piece &piece) {
    spline_emission *s = static_cast<spline_emission *>(context);
    curve_emitter *e = s->e;
    const int count = s->degree + 1;
    int32_t start = s->last > 0 && piece.joins_previous
                        ? s->last
                        : find_or_add(e, piece.points[0] / piece.points[3],
                                      piece.points[1] / piece.points[3],
                                      piece.points[2] / piece.points[3]);
    if (s->first <= 0) s->first = start;
    if (s->rational) {
        s->last = start;
        flatten_rational(s, piece.points.data());
        return;
    }
    s->numbers.assign(1, start);
    bool all_one = true, broken = start == 0;
    for (int k = 1; k < count; ++k) {
        const double *h = &piece.points[4 * k];
        int32_t n = find_or_add(e, h[0], h[1], h[2]);
        all_one = all_one && n == start;
        broken = broken || n == 0;
        s->numbers.push_back(n);
    }
    s->last = s->numbers.back();
    if (all_one || broken) {
        ++e->degenerates;
        return;
    }
    add_curve(e, curve_kind::bezier, s->layer, s->numbers.data(), s->numbers.size());
}

void emit_spline(curve_emitter *e, const spline_curve &curve, int32_t layer) {
    if (!spline_is_sound(curve)) {
        ++e->degenerates;
        return;
    }
    spline_emission s;
    s.e = e;
    s.layer = layer;
    s.degree = curve.degree;
    s.rational = !curve.weights.empty();
    vec3 lo = curve.control[0], hi = curve.control[0];
    for (const vec3 &c : curve.control) {
        lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z)};
        hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z)};
    }
    double extent = norm(sub(hi, lo));
    s.bound = std::fmax(e->tol, 1e-6 * extent);
    size_t curves_before = e->out->curves.size();
    spline_bezier_pieces(curve, &s, take_bezier);
    if (e->out->curves.size() == curves_before) return;
    /* a closed spline ends where it starts: the two ends, computed from
     * different spans, made one point */
    geometry &g = *e->out;
    int32_t &end = g.curve_points.back();
    if (end != s.first && s.first > 0) {
        const geo_point &p = g.points[end - 1], &q = g.points[s.first - 1];
        double gap = norm(vec3{p.x - q.x, p.y - q.y, p.z - q.z});
        if (gap <= 1e-12 * extent) end = s.first;
    }
}

/* Coordinates, radii and axes beyond MAGNITUDE_MAX (geometry_math.h)
 * make a primitive degenerate. */
bool within_reach(const vec3 &v) {
    return std::fabs(v.x) <= MAGNITUDE_MAX && std::fabs(v.y) <= MAGNITUDE_MAX && std::fabs(v.z) <= MAGNITUDE_MAX;
}

/* Whether every coordinate of p (a conic's centre and axes, a spline's
 * control points) is finite and within MAGNITUDE_MAX. */
bool within_reach(const primitive &p) {
    switch (p.kind) {
    case primitive_kind::point: return within_reach(p.a);
    case primitive_kind::segment: return within_reach(p.a) && within_reach(p.b);
    case primitive_kind::conic_arc:
        return within_reach(p.arc.centre) && within_reach(p.arc.major) && within_reach(p.arc.minor);
    case primitive_kind::spline:
        for (const vec3 &c : p.spline.control)
            if (!within_reach(c)) return false;
        return true;
    }
    return false;
}

void emit(curve_emitter *e, const primitive &p) {
    if (!within_reach(p)) {
        ++e->degenerates;
        return;
    }
    switch (p.kind) {
    case primitive_kind::point: {
        if (!finite(p.a)) break;
        int32_t n = find_or_add(e, p.a.x, p.a.y, p.a.z);
        if (n == 0) break;
        e->out->lone_points.push_back(n);
        e->out->lone_point_layers.push_back(p.layer);
        return;
    }
    case primitive_kind::segment: {
        if (!finite(p.a) || !finite(p.b)) break;
        int32_t a = find_or_add(e, p.a.x, p.a.y, p.a.z);
        int32_t b = find_or_add(e, p.b.x, p.b.y, p.b.z);
        if (a == 0 || b == 0 || a == b) break;
        const int32_t numbers[2] = {a, b};
        add_curve(e, curve_kind::line, p.layer, numbers, 2);
        return;
    }
    case primitive_kind::conic_arc: {
        conic_arc arc = p.arc;
        vec3 a = p.a, b = p.b;
        if (!finite(arc.centre) || !finite(arc.major) || !finite(arc.minor) ||
            !std::isfinite(arc.start) || !std::isfinite(arc.end) || !(arc.end > arc.start) ||
            !(norm(cross(arc.major, arc.minor)) > 0))
            break;
        orient(&arc, &a, &b);
        if (arc.circular)
            emit_circular(e, arc, a, b, p.layer);
        else
            emit_elliptic(e, arc, a, b, p.layer);
        return;
    }
    case primitive_kind::spline: emit_spline(e, p.spline, p.layer); return;
    }
    ++e->degenerates;
}

} // namespace

int32_t find_or_add_point(curve_emitter *e, double x, double y, double z) {
    if (e->failed) return 0;
    try {
        return find_or_add(e, x, y, z);
    } catch (const std::bad_alloc &) {
        e->failed = true;
        return 0;
    }
}

void emit_primitive(curve_emitter *e, const primitive &p) {
    if (e->failed) return;
    try {
        emit(e, p);
    } catch (const std::bad_alloc &) {
        e->failed = true;
    }
}
