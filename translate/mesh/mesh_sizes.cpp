/* mesh_sizes.cpp -- the drawn extent, the points' size levels and the size
 * fields of a script (mesh_sizes.h).
 *
 * Lines and circular arcs are measured in space; elliptic arcs and Bezier
 * pieces in the x-y plane, as the regions stage sees them (shape.h), which
 * is exact in every plane z = c and never longer than the curve elsewhere,
 * so a size taken from it is never coarser than the curve needs. */
#include "mesh_sizes.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>

#include "geometry_math.h"
#include "shape.h"
#include "work_items.h"

using regions_detail::shape;

namespace {

/* The angle a mesh segment of a curved piece may turn through. */
const double STEP_ANGLE = PI / 12;
/* How fast a size field grows away from its curves: per unit of distance. */
const char GROWTH_TEXT[] = "2"; /* distance to lc is 2 (lc - lc_k): a growth of 1/2 */
/* Samples per curve of a distance field, at least and at most. */
const long SAMPLES_MIN = 20, SAMPLES_MAX = 100;

vec3 point_of(const geometry &g, int32_t number) {
    const geo_point &p = g.points[static_cast<size_t>(number) - 1];
    return {p.x, p.y, p.z};
}

struct bounds {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(vec3 p) {
        if (!finite(p)) return;
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
};

/* Whether the curve's point numbers all name points of g. */
bool points_valid(const geometry &g, const geo_curve &c) {
    if (c.count < 2) return false;
    for (uint32_t i = 0; i < c.count; i++) {
        int32_t n = g.curve_points[c.first + i];
        if (n < 1 || static_cast<size_t>(n) > g.points.size()) return false;
    }
    return true;
}

/* A circular arc (start, centre, end; counter-clockwise, below 180 degrees)
 * in its own plane: radius, sweep and the two unit axes from the centre,
 * e1 towards the start and e2 a quarter turn on. False when it has no
 * radius or no plane (start and end on one line with the centre). */
struct arc_frame {
    vec3 centre, e1, e2;
    double r, sweep;
};
bool arc_of(const geometry &g, const geo_curve &c, arc_frame *a) {
    const int32_t *p = g.curve_points.data() + c.first;
    vec3 s = point_of(g, p[0]), centre = point_of(g, p[1]), e = point_of(g, p[2]);
    vec3 u = sub(s, centre), v = sub(e, centre);
    a->r = norm(u);
    vec3 n = cross(u, v);
    double nn = norm(n);
    if (!(a->r > 0) || !std::isfinite(a->r) || !(nn > 0) || !std::isfinite(nn)) return false;
    a->sweep = std::atan2(nn, dot(u, v));
    a->centre = centre;
    a->e1 = {u.x / a->r, u.y / a->r, u.z / a->r};
    vec3 m = cross({n.x / nn, n.y / nn, n.z / nn}, a->e1);
    a->e2 = m;
    return true;
}

/* The arc's box: its ends, and each axis's extreme where the arc passes it
 * (x(t) = cx + r (e1x cos t + e2x sin t) is extreme at t = atan2(e2x, e1x)
 * and half a turn on). */
void add_arc(const arc_frame &a, vec3 s, vec3 e, bounds *b) {
    b->add(s);
    b->add(e);
    const double e1[3] = {a.e1.x, a.e1.y, a.e1.z}, e2[3] = {a.e2.x, a.e2.y, a.e2.z};
    for (int axis = 0; axis < 3; axis++) {
        if (e1[axis] == 0 && e2[axis] == 0) continue;
        double t = std::atan2(e2[axis], e1[axis]);
        for (int k = 0; k < 2; k++, t += PI) {
            double at = regions_detail::ccw_angle(0, t);
            if (at > a.sweep) continue;
            double ct = std::cos(at), st = std::sin(at);
            b->add({a.centre.x + a.r * (a.e1.x * ct + a.e2.x * st),
                    a.centre.y + a.r * (a.e1.y * ct + a.e2.y * st),
                    a.centre.z + a.r * (a.e1.z * ct + a.e2.z * st)});
        }
    }
}

/* The plane shape of curve index c (ellipse or Bezier), or false. */
bool plane_shape(const geometry &g, size_t c, std::vector<xy> *ctrl, shape *s) {
    ctrl->clear();
    return regions_detail::make_shape(g, static_cast<int32_t>(c), ctrl, s);
}

/* The turning of a polygon's edges, summed (zero-length edges skipped). */
double polygon_turning(const xy *p, uint32_t n) {
    double turning = 0;
    xy last{0, 0};
    bool have_last = false;
    for (uint32_t i = 1; i < n; i++) {
        xy d{p[i].x - p[i - 1].x, p[i].y - p[i - 1].y};
        if (d.x == 0 && d.y == 0) continue;
        if (have_last)
            turning += std::fabs(std::atan2(last.x * d.y - last.y * d.x, last.x * d.x + last.y * d.y));
        last = d;
        have_last = true;
    }
    return turning;
}

/* What curve index c needs at its start and at its end (HUGE_VAL: nothing
 * beyond lc), by the rules of mesh_sizes.h but for the layer's. */
void curve_needs(const geometry &g, size_t c, double lc, std::vector<xy> *ctrl, double *at_start,
                 double *at_end) {
    const geo_curve &curve = g.curves[c];
    *at_start = *at_end = HUGE_VAL;
    double length = HUGE_VAL;
    const int32_t *p = g.curve_points.data() + curve.first;
    switch (curve.kind) {
    case curve_kind::line:
        length = norm(sub(point_of(g, p[1]), point_of(g, p[0])));
        break;
    case curve_kind::circle_arc: {
        arc_frame a;
        if (curve.count != 3 || !arc_of(g, curve, &a)) return;
        length = a.r * a.sweep;
        *at_start = *at_end = a.r * STEP_ANGLE;
        break;
    }
    case curve_kind::ellipse_arc: {
        shape s;
        if (!plane_shape(g, c, ctrl, &s)) return;
        length = regions_detail::shape_length(s, *ctrl);
        for (int end = 0; end < 2; end++) {
            xy tangent;
            double curvature;
            regions_detail::shape_tangent(s, *ctrl, end == 1, &tangent, &curvature);
            double radius = 1 / std::fabs(curvature);
            (end == 0 ? *at_start : *at_end) = radius * STEP_ANGLE;
        }
        break;
    }
    case curve_kind::bezier: {
        shape s;
        if (!plane_shape(g, c, ctrl, &s)) return;
        length = regions_detail::shape_length(s, *ctrl);
        double steps = std::ceil(polygon_turning(ctrl->data() + s.ctrl, s.nctrl) / STEP_ANGLE);
        if (steps >= 1) *at_start = *at_end = length / steps;
        break;
    }
    }
    if (length < lc && length > 0) {
        *at_start = std::min(*at_start, length);
        *at_end = std::min(*at_end, length);
    }
}

/* A circular arc in a plane z = c, as concentric_needs compares them
 * (ring_magnitude: the size its coordinates round at). */
struct ring {
    int32_t centre;
    uint32_t curve;
    double r, from, sweep; /* from: the start's angle, counter-clockwise */
};

double ring_magnitude(const geometry &g, const ring &x) {
    vec3 centre = point_of(g, x.centre);
    return x.r + std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z);
}

bool ring_before(const ring &x, const ring &y) {
    return x.centre != y.centre ? x.centre < y.centre : x.r != y.r ? x.r < y.r : x.curve < y.curve;
}

/* The arcs of curve indices [first, last) of g in planes z = c, in curve
 * order, appended to *rings (room made for one a curve first). */
void collect_rings(const geometry &g, size_t first, size_t last, std::vector<ring> *rings) {
    rings->reserve(rings->size() + (last - first));
    for (size_t c = first; c < last; c++) {
        const geo_curve &curve = g.curves[c];
        arc_frame a;
        if (curve.kind != curve_kind::circle_arc || curve.count != 3 || !points_valid(g, curve) ||
            !arc_of(g, curve, &a))
            continue;
        vec3 n = cross(a.e1, a.e2); /* the arc's normal: +z or -z in a plane z = c */
        if (!(std::fabs(n.z) > 1 - 1e-9)) continue;
        const int32_t *p = g.curve_points.data() + curve.first;
        vec3 start = point_of(g, n.z > 0 ? p[0] : p[2]);
        double from = std::atan2(start.y - a.centre.y, start.x - a.centre.x);
        rings->push_back({p[1], uint32_t(c), a.r, from, a.sweep});
    }
}

/* The arcs of g in planes z = c sorted by ring_before (a strict order, the
 * curve breaking ties, so the result is the one std::sort gives): found
 * in stretches of curves on 1 + helpers threads, placed by ranges of
 * centre point numbers (each stretch counting what it gives each range),
 * each range then sorted on a thread. The list is not filled before the
 * arcs are placed in it (the placing on the threads first touches it). */
struct ring_list {
    std::unique_ptr<ring[]> at;
    size_t size = 0;
};

ring_list sorted_rings(const geometry &g, int helpers) {
    const size_t ncurves = g.curves.size();
    const int64_t stretches = items_for(int64_t(ncurves), helpers, 1 << 14);
    std::vector<std::vector<ring>> found(static_cast<size_t>(stretches));
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        collect_rings(g, first, last, &found[size_t(k)]);
    });
    const size_t ranges = size_t(stretches), points = g.points.size() + 1;
    auto range_of = [&](int32_t centre) {
        return size_t(uint64_t(uint32_t(centre)) * ranges / points); /* centre in 1 .. points - 1 */
    };
    std::vector<size_t> at(ranges * ranges + 1, 0); /* stretch k's place in range q: at[q * ranges + k] */
    for_each_item(stretches, helpers, [&](int64_t k) {
        for (const ring &x : found[size_t(k)]) ++at[range_of(x.centre) * ranges + size_t(k) + 1];
    });
    for (size_t i = 1; i < at.size(); i++) at[i] += at[i - 1];
    ring_list list;
    list.size = at.back();
    list.at.reset(new ring[list.size]);
    ring *rings = list.at.get();
    for_each_item(stretches, helpers, [&](int64_t k) {
        for (const ring &x : found[size_t(k)]) rings[at[range_of(x.centre) * ranges + size_t(k)]++] = x;
        std::vector<ring>().swap(found[size_t(k)]);
    });
    /* range q now ends at at[q * ranges + ranges - 1], the place its last stretch reached */
    for_each_item(int64_t(ranges), helpers, [&](int64_t q) {
        size_t begin = q == 0 ? 0 : at[size_t(q) * ranges - 1], end = at[size_t(q) * ranges + ranges - 1];
        std::sort(rings + begin, rings + end, ring_before);
    });
    return list;
}

/* Concentric circular arcs (mesh_sizes.h): for each arc of g in a plane
 * z = c, the nearest radius of another arc about the same centre point
 * whose sweep overlaps its own (elsewhere their segments cannot cross) and
 * which is another circle: radii apart by more than tol and by more than
 * a millionth of their magnitude (what rounding moves the radius of one
 * circle's pieces, in the classic reading's floats too). That gap g goes
 * into *need at the arc's ends as 2 sqrt(r g). The arcs are sorted by
 * centre point and radius; each looks at most rings_looked arcs either
 * way, on 1 + helpers threads, each arc's size in its own slot, then
 * taken into its ends in order. */
void concentric_needs(const geometry &g, double tol, int helpers, std::vector<double> *need) {
    const size_t rings_looked = 64;
    const ring_list list = sorted_rings(g, helpers);
    const ring *rings = list.at.get();
    const size_t nrings = list.size;
    auto other_ring = [&](const ring &x, const ring &y) {
        const double apart = std::max(tol, 1e-6 * std::max(ring_magnitude(g, x), ring_magnitude(g, y)));
        if (!(std::fabs(x.r - y.r) > apart)) return false;
        return regions_detail::ccw_angle(x.from, y.from) < x.sweep ||
               regions_detail::ccw_angle(y.from, x.from) < y.sweep;
    };
    std::vector<double> sizes(nrings, HUGE_VAL);
    for_each_stretch(nrings, items_for(int64_t(nrings), helpers, 1 << 14), helpers,
                     [&](int64_t, size_t first, size_t last) {
        for (size_t i = first; i < last; i++) {
            double gap = HUGE_VAL;
            for (size_t j = i, k = 0; j-- > 0 && k < rings_looked && rings[j].centre == rings[i].centre; k++)
                if (other_ring(rings[i], rings[j])) {
                    gap = rings[i].r - rings[j].r;
                    break;
                }
            for (size_t j = i + 1, k = 0;
                 j < nrings && k < rings_looked && rings[j].centre == rings[i].centre; j++, k++)
                if (other_ring(rings[i], rings[j])) {
                    gap = std::min(gap, rings[j].r - rings[i].r);
                    break;
                }
            if (std::isfinite(gap)) sizes[i] = 2 * std::sqrt(rings[i].r * gap);
        }
    });
    for (size_t i = 0; i < nrings; i++) {
        if (!std::isfinite(sizes[i])) continue;
        const geo_curve &curve = g.curves[rings[i].curve];
        for (uint32_t end : {0u, 2u}) {
            double &n = (*need)[size_t(g.curve_points[curve.first + end]) - 1];
            n = std::min(n, sizes[i]);
        }
    }
}

/* The level of a size: the smallest k with lc / 2^k <= size, but no finer
 * than the finest level whose size is at least lc_min. */
int level_of(double size, double lc, double lc_min) {
    if (!(size < lc)) return 0;
    int k = 0;
    double at = lc;
    while (at > size && k < MESH_LEVEL_MAX && at / 2 >= lc_min) {
        at /= 2;
        k++;
    }
    return k;
}

void append_number(std::string *s, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s->append(buf, r.ptr);
}

void append_size_name(std::string *s, int level) {
    char buf[8];
    s->append(buf, put_size_name(buf, level));
}

/* "{a, b, c}": a long list in stretches on 1 + helpers threads, each
 * into a text of its own, joined in order. */
void append_list(std::string *s, const std::vector<int32_t> &v, int helpers = 0) {
    const int64_t stretches = items_for(int64_t(v.size()), helpers, 1 << 16);
    std::vector<std::string> texts(static_cast<size_t>(stretches));
    for_each_stretch(v.size(), stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::string &t = texts[size_t(k)];
        t.reserve((last - first) * 12);
        for (size_t i = first; i < last; i++) {
            if (i) t.append(", ");
            append_number(&t, v[i]);
        }
    });
    s->push_back('{');
    for (const std::string &t : texts) s->append(t);
    s->push_back('}');
}

/* Field statement "Field[n].NAME = " */
void field_option(std::string *s, long long n, const char *name) {
    s->append("Field[");
    append_number(s, n);
    s->append("].");
    s->append(name);
    s->append(" = ");
}

/* What each level's distance field runs from: the curves whose coarser
 * end is at level k (both ends at k or finer), with the longest of their
 * measured lengths, and the points at level k that no such curve ends at. */
struct level_members {
    std::vector<std::vector<int32_t>> curves, points; /* numbers, per level */
    std::vector<double> longest;                      /* per level, 0 when none measured */
};

/* The level of curve index c (the coarser of its ends' levels; 0 for a
 * curve that is not measured), its end points' indices into *a and *b. */
int curve_level(const geometry &g, const std::vector<uint8_t> &level, size_t c, size_t *a, size_t *b) {
    const geo_curve &curve = g.curves[c];
    if (!points_valid(g, curve)) return 0;
    *a = size_t(g.curve_points[curve.first]) - 1, *b = size_t(g.curve_points[curve.first + curve.count - 1]) - 1;
    return std::min(level[*a], level[*b]);
}

/* The members in stretches of curves on 1 + helpers threads: each stretch
 * counts its curves of each level, then places them from where the
 * stretches before it end, so every level's list is in curve order. A
 * point's mark of being covered is the same whichever curve sets it, and
 * the longest length the same in any order. */
level_members members_by_level(const geometry &g, const std::vector<double> &lengths,
                               const mesh_sizes &sizes, int helpers) {
    const std::vector<uint8_t> &level = sizes.level;
    const size_t nlevels = size_t(sizes.finest) + 1, ncurves = g.curves.size(), npoints = level.size();
    level_members m;
    m.curves.resize(nlevels);
    m.points.resize(nlevels);
    m.longest.assign(nlevels, 0);
    std::unique_ptr<std::atomic<uint8_t>[]> covered(new std::atomic<uint8_t>[npoints]);
    for_each_stretch(npoints, items_for(int64_t(npoints), helpers, 1 << 16), helpers,
                     [&](int64_t, size_t first, size_t last) {
        for (size_t i = first; i < last; i++) covered[i].store(0, std::memory_order_relaxed);
    });
    const int64_t stretches = items_for(int64_t(ncurves), helpers, 1 << 15);
    std::vector<size_t> at(size_t(stretches) * nlevels, 0); /* [stretch][level] */
    std::vector<double> longest(size_t(stretches) * nlevels, 0);
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t a = 0, b = 0;
        for (size_t c = first; c < last; c++) {
            const size_t lv = size_t(curve_level(g, level, c, &a, &b));
            if (lv == 0) continue;
            at[size_t(k) * nlevels + lv]++;
            double &most = longest[size_t(k) * nlevels + lv];
            if (std::isfinite(lengths[c])) most = std::max(most, lengths[c]);
            if (level[a] == lv) covered[a].store(1, std::memory_order_relaxed);
            if (level[b] == lv) covered[b].store(1, std::memory_order_relaxed);
        }
    });
    for (size_t lv = 1; lv < nlevels; lv++) {
        size_t running = 0;
        for (size_t k = 0; k < size_t(stretches); k++) {
            const size_t n = at[k * nlevels + lv];
            at[k * nlevels + lv] = running;
            running += n;
            m.longest[lv] = std::max(m.longest[lv], longest[k * nlevels + lv]);
        }
        m.curves[lv].resize(running);
    }
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t a = 0, b = 0;
        for (size_t c = first; c < last; c++) {
            const size_t lv = size_t(curve_level(g, level, c, &a, &b));
            if (lv != 0) m.curves[lv][at[size_t(k) * nlevels + lv]++] = static_cast<int32_t>(c + 1);
        }
    });
    for (size_t i = 0; i < npoints; i++)
        if (level[i] > 0 && covered[i].load(std::memory_order_relaxed) == 0)
            m.points[level[i]].push_back(static_cast<int32_t>(i + 1));
    return m;
}

/* Field[distance], the Distance field of level k's members (their lists
 * on 1 + helpers threads). */
void write_distance_field(std::string *s, long long distance, const level_members &m, int k, double lc,
                          int helpers) {
    s->append("Field[");
    append_number(s, distance);
    s->append("] = Distance ;\n");
    if (!m.points[size_t(k)].empty()) {
        field_option(s, distance, "PointsList");
        append_list(s, m.points[size_t(k)], helpers);
        s->append(" ;\n");
    }
    if (m.curves[size_t(k)].empty()) return;
    /* samples no farther apart than twice the level's size */
    double h = std::ldexp(lc, -k);
    double wanted = std::ceil(m.longest[size_t(k)] / (2 * h));
    long samples = wanted > double(SAMPLES_MAX) ? SAMPLES_MAX
                   : wanted < double(SAMPLES_MIN) ? SAMPLES_MIN
                                                  : static_cast<long>(wanted);
    field_option(s, distance, "CurvesList");
    append_list(s, m.curves[size_t(k)], helpers);
    s->append(" ;\n");
    field_option(s, distance, "NumPointsPerCurve");
    append_number(s, samples);
    s->append(" ;\n");
}

/* Field[threshold], level k's size at its members growing to lc away
 * from them, over Field[distance]. */
void write_threshold_field(std::string *s, long long threshold, long long distance, int k) {
    s->append("Field[");
    append_number(s, threshold);
    s->append("] = Threshold ;\n");
    field_option(s, threshold, "InField");
    append_number(s, distance);
    s->append(" ;\n");
    field_option(s, threshold, "SizeMin");
    append_size_name(s, k);
    s->append(" ;\n");
    field_option(s, threshold, "SizeMax");
    s->append("lc ;\n");
    field_option(s, threshold, "DistMin");
    s->append("0 ;\n");
    field_option(s, threshold, "DistMax");
    s->append(GROWTH_TEXT).append(" * (lc - ");
    append_size_name(s, k);
    s->append(") ;\n");
}

/* The fields of mesh_sizes.h for the levels of out->level: per level a
 * distance field from its members and a threshold over it, and their
 * minimum the background field. */
void write_fields(const geometry &g, const std::vector<double> &lengths, double lc, int helpers,
                  mesh_sizes *out) {
    const level_members m = members_by_level(g, lengths, *out, helpers);
    std::string &s = out->fields;
    s.append("Mesh.MeshSizeExtendFromBoundary = 0 ;\n");
    /* the mesh generator's default (1e-9) integrates the fields along each
     * curve so finely that meshing the curves of a large drawing takes
     * minutes; 1e-3 places the same nodes within a few in a thousand */
    s.append("Mesh.LcIntegrationPrecision = 1e-3 ;\n");
    std::vector<int32_t> thresholds;
    long long n = 0;
    for (int k = 1; k <= out->finest; k++) {
        if (m.curves[size_t(k)].empty() && m.points[size_t(k)].empty()) continue;
        long long distance = ++n, threshold = ++n;
        write_distance_field(&s, distance, m, k, lc, helpers);
        write_threshold_field(&s, threshold, distance, k);
        thresholds.push_back(static_cast<int32_t>(threshold));
    }
    long long minimum = ++n;
    s.append("Field[");
    append_number(&s, minimum);
    s.append("] = Min ;\n");
    field_option(&s, minimum, "FieldsList");
    append_list(&s, thresholds);
    s.append(" ;\nBackground Field = ");
    append_number(&s, minimum);
    s.append(" ;\n");
}

} // namespace

char *put_size_name(char *to, int level) {
    *to++ = 'l';
    *to++ = 'c';
    if (level <= 0) return to;
    *to++ = '_';
    return std::to_chars(to, to + 3, level).ptr;
}

std::string script_size_header(const std::string &lc, const script_sizes &sizes) {
    std::string text = "u = " + sizes.u + "; \nlc = " + lc;
    if (sizes.lc_scaled) text += " *u";
    text += " ;\n";
    text += sizes.lines;
    text += "\n";
    return text;
}

namespace {

/* The box of curve indices [first, last) of g as drawn, into *b. */
void add_drawn_curves(const geometry &g, size_t first, size_t last, bounds *b) {
    std::vector<xy> ctrl, line;
    for (size_t c = first; c < last; c++) {
        const geo_curve &curve = g.curves[c];
        if (!points_valid(g, curve)) continue;
        const int32_t *p = g.curve_points.data() + curve.first;
        vec3 start = point_of(g, p[0]), end = point_of(g, p[curve.count - 1]);
        arc_frame a;
        shape s;
        if (curve.kind == curve_kind::circle_arc && curve.count == 3 && arc_of(g, curve, &a)) {
            add_arc(a, start, end, b);
        } else if ((curve.kind == curve_kind::ellipse_arc || curve.kind == curve_kind::bezier) &&
                   plane_shape(g, c, &ctrl, &s)) {
            /* 64 chords of a quarter ellipse or a knot span: the sag left is
             * far below the two digits lc is rounded to */
            regions_detail::shape_polyline(s, ctrl, 64, &line);
            for (const xy &q : line) b->add({q.x, q.y, start.z});
            b->add(end);
        } else {
            b->add(start);
            b->add(end);
        }
    }
}

} // namespace

double drawn_extent(const geometry &g, int helpers) {
    /* Stretches of curves on the run's threads, each with a box of its own;
     * the least and greatest of exact values are the same in any order,
     * and a zero's sign cannot reach the extent (a difference of them). */
    const size_t ncurves = g.curves.size();
    const int64_t stretches = items_for(int64_t(ncurves), helpers, 1 << 14);
    std::vector<bounds> parts(static_cast<size_t>(stretches));
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        add_drawn_curves(g, first, last, &parts[size_t(k)]);
    });
    bounds b;
    for (const bounds &part : parts)
        for (int i = 0; i < 3; i++) {
            b.lo[i] = std::min(b.lo[i], part.lo[i]);
            b.hi[i] = std::max(b.hi[i], part.hi[i]);
        }
    for (int32_t n : g.lone_points)
        if (n >= 1 && static_cast<size_t>(n) <= g.points.size()) b.add(point_of(g, n));
    double extent = 0;
    for (int i = 0; i < 3; i++)
        if (b.hi[i] >= b.lo[i]) extent = std::max(extent, b.hi[i] - b.lo[i]);
    return std::isfinite(extent) ? extent : 0;
}

namespace {

/* The size --lc-layer gives the layer, or HUGE_VAL when none. */
double layer_size(const mesh_size_options &options, int32_t layer) {
    return layer >= 0 && static_cast<size_t>(layer) < options.layer_sizes.size() &&
                   options.layer_sizes[size_t(layer)] > 0
               ? options.layer_sizes[size_t(layer)]
               : HUGE_VAL;
}

/* What each point needs: the least of what the curves ending there need
 * at that end and what concentric arcs need (with features), of their
 * layers' sizes, and of the sizes of the layers of lone points. Lines' lengths go into *lengths
 * (the other curves' stay HUGE_VAL). */
void point_needs(const geometry &g, const mesh_size_options &options, std::vector<double> *need,
                 std::vector<double> *lengths) {
    /* What each curve needs at its ends, for blocks of curves on the run's
     * threads (each curve its own slots), then taken into its end points
     * in curve order: each thread takes those of the block's ends that lie
     * in its own range of points, so every point sees its curves in order,
     * as one thread would take them. */
    struct end_needs {
        int32_t a = 0, b = 0; /* the end points' indices + 1; 0: a curve that is not measured */
        double at_a = HUGE_VAL, at_b = HUGE_VAL, layer = HUGE_VAL;
    };
    const size_t ncurves = g.curves.size(), npoints = need->size(), block = size_t(1) << 20;
    std::vector<end_needs> ends(std::min(ncurves, block));
    const int64_t ranges = int64_t(options.helpers) + 1;
    for (size_t first = 0; first < ncurves; first += block) {
        const size_t count = std::min(block, ncurves - first);
        const int64_t stretches = items_for(int64_t(count), options.helpers, 1 << 14);
        for_each_stretch(count, stretches, options.helpers, [&](int64_t, size_t from, size_t to) {
            std::vector<xy> ctrl;
            for (size_t i = from; i < to; i++) {
                const size_t c = first + i;
                const geo_curve &curve = g.curves[c];
                ends[i] = end_needs();
                if (!points_valid(g, curve)) continue;
                ends[i].a = g.curve_points[curve.first];
                ends[i].b = g.curve_points[curve.first + curve.count - 1];
                ends[i].layer = layer_size(options, curve.layer);
                if (options.features) curve_needs(g, c, options.lc, &ctrl, &ends[i].at_a, &ends[i].at_b);
                if (curve.kind == curve_kind::line)
                    (*lengths)[c] = norm(sub(point_of(g, ends[i].b), point_of(g, ends[i].a)));
            }
        });
        for_each_stretch(npoints, ranges, options.helpers, [&](int64_t, size_t lo, size_t hi) {
            for (size_t i = 0; i < count; i++) {
                const end_needs &e = ends[i];
                if (e.a == 0) continue;
                const size_t a = size_t(e.a) - 1, b = size_t(e.b) - 1;
                if (a >= lo && a < hi) (*need)[a] = std::min({(*need)[a], e.at_a, e.layer});
                if (b >= lo && b < hi) (*need)[b] = std::min({(*need)[b], e.at_b, e.layer});
            }
        });
    }
    std::vector<end_needs>().swap(ends);
    if (options.features) concentric_needs(g, options.tol, options.helpers, need);
    for (size_t i = 0; i < g.lone_points.size(); i++) {
        int32_t n = g.lone_points[i];
        if (n < 1 || static_cast<size_t>(n) > g.points.size()) continue;
        int32_t layer = i < g.lone_point_layers.size() ? g.lone_point_layers[i] : 0;
        (*need)[size_t(n) - 1] = std::min((*need)[size_t(n) - 1], layer_size(options, layer));
    }
}

/* Each point's level from what it needs, the finest level, and the
 * header's statement of each level a point takes. The levels in stretches
 * on 1 + helpers threads, each noting the levels it used (MESH_LEVEL_MAX
 * < 64: a bit each). */
void take_levels(const std::vector<double> &need, double lc, double lc_min, int helpers,
                 mesh_sizes *out) {
    out->level.resize(need.size());
    const int64_t stretches = items_for(int64_t(need.size()), helpers, 1 << 14);
    std::vector<uint64_t> used_in(static_cast<size_t>(stretches), 0);
    for_each_stretch(need.size(), stretches, helpers, [&](int64_t s, size_t first, size_t last) {
        uint64_t used = 0;
        for (size_t i = first; i < last; i++) {
            int k = level_of(need[i], lc, lc_min);
            out->level[i] = static_cast<uint8_t>(k);
            used |= uint64_t{1} << k;
        }
        used_in[size_t(s)] = used;
    });
    uint64_t used = 0;
    for (uint64_t u : used_in) used |= u;
    for (int k = 0; k <= MESH_LEVEL_MAX; k++)
        if (used >> k & 1) out->finest = k;
    for (int k = 1; k <= out->finest; k++) {
        if (!(used >> k & 1)) continue;
        append_size_name(&out->header, k);
        out->header.append(" = lc / ");
        append_number(&out->header, static_cast<long long>(1) << k);
        out->header.append(" ;\n");
    }
}

/* The lengths of the curves but lines that the fields sample, on the
 * run's threads, each in its own slot of *lengths. */
void curved_lengths(const geometry &g, int helpers, std::vector<double> *lengths) {
    const size_t ncurves = g.curves.size();
    const int64_t stretches = items_for(int64_t(ncurves), helpers, 1 << 14);
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t, size_t first, size_t last) {
        std::vector<xy> ctrl;
        for (size_t c = first; c < last; c++) {
            const geo_curve &curve = g.curves[c];
            if (curve.kind == curve_kind::line || !points_valid(g, curve)) continue;
            arc_frame a;
            shape s;
            if (curve.kind == curve_kind::circle_arc && curve.count == 3 && arc_of(g, curve, &a))
                (*lengths)[c] = a.r * a.sweep;
            else if (curve.kind != curve_kind::circle_arc && plane_shape(g, c, &ctrl, &s))
                (*lengths)[c] = regions_detail::shape_length(s, ctrl);
        }
    });
}

} // namespace

void compute_mesh_sizes(const geometry &g, const mesh_size_options &options, mesh_sizes *out) {
    *out = mesh_sizes{};
    const double lc = options.lc;
    const double lc_min = options.lc_min > 0 ? options.lc_min : lc / 1000;
    std::vector<double> need(g.points.size(), HUGE_VAL), lengths(g.curves.size(), HUGE_VAL);
    point_needs(g, options, &need, &lengths);
    take_levels(need, lc, lc_min, options.helpers, out);
    if (out->finest == 0) return;
    curved_lengths(g, options.helpers, &lengths);
    write_fields(g, lengths, lc, options.helpers, out);
}
