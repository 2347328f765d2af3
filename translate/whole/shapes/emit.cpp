/* emit.cpp -- numbered points and curves: the spatial hash that merges
 * points, and the pieces every primitive is written in.
 *
 * Merging: a point merges with a stored point when they differ by less
 * than tol on every axis (|a - b| < tol as computed), or, for tol 0, when
 * they are equal; of several stored points that qualify, the one stored
 * first. The hash keeps every stored point in a cell of a grid of side
 * 3 tol and looks, per axis, at the cells from that of x - tol to that of
 * x + tol: every point that can qualify lies there whatever the rounding,
 * since a coordinate's cell never decreases as the coordinate grows (the
 * cell is floor(v / (3 tol) + 1/2), the division done as a product by the
 * reciprocal where that is finite: rounded products by a positive constant
 * are monotone too). Far from the origin (|x| >= far, a power of 2 above
 * 2^54 tol, where neighbouring doubles lie 2 tol or more apart) a
 * coordinate qualifies only when equal, and is its own cell, so grid
 * numbers stay below 2^55 and never overflow; with tol 0 every coordinate
 * is its own cell.
 *
 * The table is keyed by 32 bits of the cell's hash, not by the cell: cells
 * whose hashes agree in those bits share one slot and one list of points.
 * A query then also meets points of other cells, but every point it takes
 * is tested against the merge rule itself, and every point of the cells it
 * looks at is on the lists it walks, so the answer is the same.
 *
 * The answer for given coordinates never changes once given (later points
 * have higher numbers), so the last answers are kept by their exact
 * coordinates, for the many points asked for again at once (a chain's
 * shared ends). */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "large_pages.h"
#include "shapes.h"
#include "spline_math.h"
#include "vector_math.h"

using namespace shapes;

namespace {

/* One axis of a cell: a grid number, or (far) the coordinate's bits. */
struct axis_key {
    int64_t value;
    bool far;
};

struct cell_key {
    axis_key axis[3];
};

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

uint64_t axis_word(const axis_key &k) {
    return static_cast<uint64_t>(k.value) + (k.far ? 0x5bd1e995u : 0u);
}

/* The axes' words spread by odd multipliers and rotations, then mixed
 * once: neighbouring cells differ in every bit of the slot and tag. */
uint64_t hash_key(const cell_key &k) {
    uint64_t a = axis_word(k.axis[0]) * 0x9e3779b97f4a7c15ULL;
    uint64_t b = axis_word(k.axis[1]) * 0xc2b2ae3d27d4eb4fULL;
    uint64_t c = axis_word(k.axis[2]) * 0x165667b19e3779f9ULL;
    return mix(a ^ ((b << 21) | (b >> 43)) ^ ((c << 42) | (c >> 22)));
}

/* A slot of the table: the last stored point of the cells of its tag, and
 * the tag, the lower half of the cells' hash, which places the slot in any
 * table of up to 2^32 slots (points are numbered in 31 bits, so the table
 * never grows beyond). */
struct cell_slot {
    int32_t head; /* index into points; -1: the slot is free */
    uint32_t tag;
};

/* A recent answer: exact coordinates (-0 as 0) and the point's number. */
struct recent_answer {
    double x, y, z;
    int32_t number; /* 0: none */
};

enum { RECENT_ANSWERS = 64 };

} // namespace

struct point_index {
    double tol = 0;  /* > 0, or 0: exact merging */
    double cell = 0; /* 3 tol */
    double inverse = 0; /* 1 / cell when finite and nonzero, else 0 (divide) */
    double far = 0;  /* a power of 2 above 2^54 tol (inf when beyond) */
    std::vector<cell_slot> slots; /* open addressing, a power of 2 of them */
    size_t used = 0;
    std::vector<int32_t> next; /* per stored point: the slot's point stored before it, -1 */
    std::vector<int32_t> scratch; /* an arc's piece ends */
    recent_answer recent[RECENT_ANSWERS] = {};
};

namespace {

int64_t bits_of(double v) {
    v += 0.0; /* -0 and 0 are one key */
    int64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

bool is_far(const point_index &ix, double v) { return ix.tol == 0 || !(std::fabs(v) < ix.far); }

/* The grid number of v (within far, or its bounds x -+ tol): cells of
 * 3 tol centred on multiples of 3 tol, so that a query at 0 (the z of a
 * flat drawing) looks at one cell only. */
int64_t grid_number(const point_index &ix, double v) {
    if (v > DBL_MAX) v = DBL_MAX;
    if (v < -DBL_MAX) v = -DBL_MAX;
    double scaled = ix.inverse != 0 ? v * ix.inverse : v / ix.cell;
    return static_cast<int64_t>(std::floor(scaled + 0.5));
}

axis_key key_of(const point_index &ix, double v) {
    if (is_far(ix, v)) return {bits_of(v), true};
    return {grid_number(ix, v), false};
}

/* The slot of tag h's lower half, or the free slot where it goes. */
cell_slot *find_slot(point_index &ix, uint64_t h) {
    size_t mask = ix.slots.size() - 1;
    uint32_t tag = static_cast<uint32_t>(h);
    for (size_t at = tag & mask;; at = (at + 1) & mask) {
        cell_slot &s = ix.slots[at];
        if (s.head < 0 || s.tag == tag) return &s;
    }
}

void grow_slots(point_index &ix) {
    std::vector<cell_slot> old;
    old.swap(ix.slots);
    size_t count = old.empty() ? 1024 : old.size() * 2;
    ix.slots.reserve(count);
    prefer_large_pages(ix.slots);
    ix.slots.assign(count, cell_slot{-1, 0});
    size_t mask = ix.slots.size() - 1;
    for (const cell_slot &s : old) {
        if (s.head < 0) continue;
        size_t at = s.tag & mask;
        while (ix.slots[at].head >= 0) at = (at + 1) & mask;
        ix.slots[at] = s;
    }
}

bool merges(double a, double b, double tol) {
    return tol == 0 ? a == b : std::fabs(a - b) < tol;
}

recent_answer &recent_slot(point_index &ix, double x, double y, double z) {
    uint64_t h = static_cast<uint64_t>(bits_of(x)) * 0x9e3779b97f4a7c15ULL ^
                 static_cast<uint64_t>(bits_of(y)) * 0xc2b2ae3d27d4eb4fULL ^
                 static_cast<uint64_t>(bits_of(z)) * 0x165667b19e3779f9ULL;
    return ix.recent[(h ^ (h >> 29)) >> 58];
}

} // namespace

bool emitter_start(curve_emitter *e, geometry *out, double tol) {
    e->out = out;
    e->tol = tol > 0 ? tol : 0; /* 0, negatives and nan: exact merging */
    e->degenerates = 0;
    e->failed = false;
    e->index = new (std::nothrow) point_index;
    if (e->index == nullptr) return false;
    point_index &ix = *e->index;
    ix.tol = e->tol;
    ix.cell = 3 * ix.tol;
    double inverse = 1 / ix.cell;
    ix.inverse = std::isfinite(inverse) && inverse > 0 ? inverse : 0;
    ix.far = !(ix.tol > 0) ? 0 : std::isfinite(ix.tol) ? std::ldexp(1.0, std::ilogb(ix.tol) + 55) : HUGE_VAL;
    try {
        grow_slots(ix);
    } catch (const std::bad_alloc &) {
        delete e->index;
        e->index = nullptr;
        return false;
    }
    *out = geometry{};
    return true;
}

void emitter_expect(curve_emitter *e, size_t points, size_t curves) {
    geometry &g = *e->out;
    try {
        g.points.reserve(points);
        e->index->next.reserve(points);
        g.curves.reserve(curves);
        g.curve_points.reserve(curves * 3);
        prefer_large_pages(g.points);
        prefer_large_pages(e->index->next);
        prefer_large_pages(g.curves);
        prefer_large_pages(g.curve_points);
    } catch (const std::bad_alloc &) { /* they grow as they go */
    } catch (const std::length_error &) {
    }
}

void emitter_release(curve_emitter *e) {
    delete e->index;
    e->index = nullptr;
}

namespace {

/* The cells an axis of a query looks at: from lo to hi, or the one key. */
struct axis_range {
    axis_key first;
    int64_t count;
};

axis_range range_of(const point_index &ix, double v) {
    if (is_far(ix, v)) return {{bits_of(v), true}, 1};
    int64_t lo = grid_number(ix, v - ix.tol), hi = grid_number(ix, v + ix.tol);
    return {{lo, false}, hi - lo + 1};
}

/* The point's number as find_or_add_point answers it; 0 for a point that
 * is not finite (stored never: the script must read back). */
int32_t find_or_add(curve_emitter *e, double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    point_index &ix = *e->index;
    recent_answer &recent = recent_slot(ix, x, y, z);
    if (recent.number != 0 && recent.x == x && recent.y == y && recent.z == z) return recent.number;
    std::vector<geo_point> &points = e->out->points;
    const double v[3] = {x, y, z};
    axis_range r[3];
    for (int a = 0; a < 3; ++a) r[a] = range_of(ix, v[a]);
    int32_t best = -1;
    auto visit = [&](uint64_t h) {
        const cell_slot *s = find_slot(ix, h);
        for (int32_t p = s->head; p >= 0; p = ix.next[p]) {
            const geo_point &q = points[p];
            if ((best < 0 || p < best) && merges(x, q.x, ix.tol) && merges(y, q.y, ix.tol) &&
                merges(z, q.z, ix.tol))
                best = p;
        }
    };
    /* the cells' slots are fetched from memory together, then looked at */
    enum { PROBES_MAX = 27 };
    uint64_t hashes[PROBES_MAX];
    int probes = 0;
    bool gather = r[0].count * r[1].count * r[2].count <= PROBES_MAX;
    cell_key k;
    for (int64_t i = 0; i < r[0].count; ++i)
        for (int64_t j = 0; j < r[1].count; ++j)
            for (int64_t l = 0; l < r[2].count; ++l) {
                const int64_t step[3] = {i, j, l};
                for (int a = 0; a < 3; ++a)
                    k.axis[a] = {r[a].first.value + (r[a].first.far ? 0 : step[a]), r[a].first.far};
                uint64_t h = hash_key(k);
                if (!gather) {
                    visit(h);
                    continue;
                }
#if defined(__GNUC__)
                __builtin_prefetch(&ix.slots[static_cast<uint32_t>(h) & (ix.slots.size() - 1)]);
#endif
                hashes[probes++] = h;
            }
    for (int n = 0; n < probes; ++n) visit(hashes[n]);
    if (best >= 0) {
        recent = recent_answer{x + 0.0, y + 0.0, z + 0.0, best + 1};
        return best + 1;
    }

    int32_t added = static_cast<int32_t>(points.size());
    points.push_back(geo_point{x, y, z});
    ix.next.push_back(-1);
    for (int a = 0; a < 3; ++a) k.axis[a] = key_of(ix, v[a]);
    /* grown past three quarters full: a slot is 8 bytes, so even the
     * longer runs of linear probing end within a cache line or two, and a
     * smaller table misses the caches less */
    if (4 * (ix.used + 1) > 3 * ix.slots.size()) grow_slots(ix);
    uint64_t h = hash_key(k);
    cell_slot *s = find_slot(ix, h);
    if (s->head < 0) {
        s->tag = static_cast<uint32_t>(h);
        ++ix.used;
    }
    ix.next[added] = s->head;
    s->head = added;
    recent = recent_answer{x + 0.0, y + 0.0, z + 0.0, added + 1};
    return added + 1;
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
    double size = length(arc.major) + length(arc.minor);
    double place = std::fabs(arc.centre.x) + std::fabs(arc.centre.y) + std::fabs(arc.centre.z);
    return length(sub(own, given)) <= 1e-6 * size + 1e-9 * place ? given : own;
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
    std::vector<int32_t> &ends = e->index->scratch;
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
                             std::fmin(e->tol / length(arc.major), PI / 8));
    double k = std::floor(start / HALF_PI) + 1;
    std::vector<int32_t> &ends = e->index->scratch; /* the pieces' ends, in order */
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
    return length(sub(w, scale(d, t)));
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
    double extent = length(sub(hi, lo));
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
        double gap = length(vec3{p.x - q.x, p.y - q.y, p.z - q.z});
        if (gap <= 1e-12 * extent) end = s.first;
    }
}

/* Coordinates, radii and axes beyond this size make a primitive
 * degenerate: the mesh generator squares them (a radius, a distance), and
 * past about 1.3e154 the square is no longer a number it can use (a circle
 * of radius 1e155 reads as of zero radius). Within it, sums of a few such
 * squares stay finite. */
const double MAGNITUDE_MAX = 1e150;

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
            !(length(cross(arc.major, arc.minor)) > 0))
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
