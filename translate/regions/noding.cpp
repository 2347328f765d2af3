/* noding.cpp -- the search for the places where a plane's curves meet,
 * and the splits it makes of them (stages.h); pieces.cpp rebuilds the
 * curve list from the splits.
 *
 * Every shape is entered in the grid cells its boxes meet; two shapes can
 * only meet inside a cell both are in, so only the pairs of a cell are
 * tested. A pair is tested in every cell the two share, but each finding is
 * kept only in the one cell that holds its place (the end point of a
 * T-junction, the crossing point): no finding twice, and no sort of pairs.
 * The few long shapes kept out of the cells are tested against every shape,
 * each pair once, their findings kept wherever they lie. The cost is the
 * number of (cell, shape) entries plus the pairs within cells, near linear
 * for drawings whose curves are spread out. A curve drawn again point for
 * point is searched once: it is split as the curve it repeats. Lines and
 * circular arcs meet as their whole lines and circles do; a pair with an
 * elliptic or Bezier shape is searched by subdivision (meeting.cpp), and
 * every Bezier shape against itself.
 *
 * The plane is searched band by band of grid rows, each band with a grid
 * of the plane's frame (origin, cell side) restricted to its rows, made of
 * the shapes that may meet them: only one band's boxes and entries are
 * held at once. A long shape's pair is searched in the band of the row
 * where the two boxes' overlap begins, so once, and its bands' findings
 * are merged in the order of the other shape.
 *
 * The pairs are searched once, in stretches of whole cells (then one long
 * shape each, then runs of shapes for the crossings of a shape with
 * itself) shared out over the run's threads, every stretch into its own
 * list of findings; the pieces are counted as they are found, so that a
 * drawing needing more pieces than the limit stops before any point is
 * stored. Past a few million pieces in a plane the findings are only
 * counted, their memory let go, so that a drawing on its way to the limit
 * stays small; the cells' pairs are then counted by a cheaper test that
 * never counts more than the search would find (count_pair_at_least), and
 * a drawing that ends below the limit so is searched again, keeping all.
 * Many pairs to test start the run's work helpers, whatever the input's
 * size (a small drawing of curves all through one point). The findings
 * are then stored stretch after stretch (bands in row order), which is
 * the order of one walk over all the pairs of the plane's grid: the
 * crossings' points are numbered and the splits ordered the same for any
 * number of threads. */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <unordered_map>

#include "work_items.h"
#include "meeting.h"
#include "stages.h"

namespace regions_detail {

namespace {

/* Elliptic and Bezier shapes: they meet others as shapes_meet finds. */
bool flat(const shape &s) {
    return s.kind == curve_kind::ellipse_arc || s.kind == curve_kind::bezier;
}

/* Where p lies on the line or circular arc s: the parameter (line: 0..1,
 * arc: angle from the start) and the distance; true when p lies within te
 * of s and its foot is on the interior, farther than te along the curve
 * from both ends (farther than te from s: false, *param not set). */
bool on_interior(const shape &s, xy p, double te, double *param, double *dist) {
    if (s.kind == curve_kind::line) {
        xy d = sub(s.pb, s.pa);
        double len2 = dot(d, d);
        if (!(len2 > 0)) return false;
        double len = std::sqrt(len2);
        *dist = std::fabs(cross(d, sub(p, s.pa))) / len;
        if (!(*dist <= te)) return false;
        double t = dot(sub(p, s.pa), d) / len2;
        *param = t;
        return t * len > te && (1 - t) * len > te;
    }
    xy v = sub(p, s.centre);
    double r = norm(v);
    if (!(r > 0)) return false;
    *dist = std::fabs(r - s.r);
    if (!(*dist <= te)) return false;
    if (s.dt < PI) {
        /* Below half a turn, a point clearly clockwise of the start or
         * counter-clockwise of the end lies outside: no angle needed. */
        xy a = sub(s.pa, s.centre), b = sub(s.pb, s.centre);
        if (cross(a, v) < -1e-9 * norm(a) * r || cross(v, b) < -1e-9 * norm(b) * r) return false;
    }
    double phi = ccw_angle(s.t0, std::atan2(v.y, v.x));
    *param = phi;
    return phi < s.dt && s.r * phi > te && s.r * (s.dt - phi) > te;
}

/* The points where two lines/arcs meet as whole lines and circles: up to
 * two, one where they touch. They touch when the two meetings lie within
 * te of their middle, or within what rounding alone moves them: a circle
 * of radius r tangent to another curve meets it, after rounding steps of
 * size f in the data, at two points up to sqrt(2 r f) from the tangent
 * point. */
int meeting_points(const shape &s, const shape &t, double te, double f, xy out[2]) {
    if (s.kind == curve_kind::line && t.kind == curve_kind::line) {
        xy d1 = sub(s.pb, s.pa), d2 = sub(t.pb, t.pa);
        double den = cross(d1, d2);
        if (!(std::fabs(den) > 1e-14 * norm(d1) * norm(d2))) return 0;
        double u = cross(sub(t.pa, s.pa), d2) / den;
        out[0] = {s.pa.x + u * d1.x, s.pa.y + u * d1.y};
        return 1;
    }
    if (s.kind != curve_kind::line && t.kind == curve_kind::line) return meeting_points(t, s, te, f, out);
    if (s.kind == curve_kind::line) { /* line s, circle t */
        xy d = sub(s.pb, s.pa);
        double len = norm(d);
        if (!(len > 0)) return 0;
        xy u{d.x / len, d.y / len};
        double along = dot(sub(t.centre, s.pa), u);
        xy foot{s.pa.x + along * u.x, s.pa.y + along * u.y};
        double h = norm(sub(foot, t.centre));
        if (h > t.r + te) return 0;
        double w = std::sqrt(std::max(0.0, (t.r - h) * (t.r + h)));
        if (w <= std::max(te, std::sqrt(2 * t.r * f))) {
            if (h > 0) {
                xy v = sub(foot, t.centre);
                out[0] = {t.centre.x + v.x * (t.r / h), t.centre.y + v.y * (t.r / h)};
            } else {
                out[0] = foot;
            }
            return 1;
        }
        out[0] = {foot.x - w * u.x, foot.y - w * u.y};
        out[1] = {foot.x + w * u.x, foot.y + w * u.y};
        return 2;
    }
    /* two circles */
    xy d = sub(t.centre, s.centre);
    double dist = norm(d);
    if (!(dist > te)) return 0; /* concentric: they overlap or never meet */
    if (dist > s.r + t.r + te || dist < std::fabs(s.r - t.r) - te) return 0;
    double a = (dist * dist + s.r * s.r - t.r * t.r) / (2 * dist);
    double h = std::sqrt(std::max(0.0, (s.r - a) * (s.r + a)));
    xy u{d.x / dist, d.y / dist};
    xy base{s.centre.x + a * u.x, s.centre.y + a * u.y};
    if (h <= std::max(te, std::sqrt(2 * std::max(s.r, t.r) * f))) {
        out[0] = base;
        return 1;
    }
    out[0] = {base.x - h * u.y, base.y + h * u.x};
    out[1] = {base.x + h * u.y, base.y - h * u.x};
    return 2;
}

/* The cell given for a pair tested outside the grid: every place is its. */
const int64_t any_cell = INT64_MIN;

/* Whether p lies within te of the interior of the elliptic or Bezier
 * shape s, its nearest point farther than te from both ends; *param: that
 * point's parameter. */
bool on_flat_interior(const shape &s, const std::vector<xy> &ctrl, xy p, double te, double *param) {
    double u, dist;
    if (!nearest_point(s, ctrl, p, te, &u, &dist)) return false;
    xy foot = shape_point(s, ctrl, u);
    *param = u;
    return norm(sub(foot, s.pa)) > te && norm(sub(foot, s.pb)) > te;
}

/* The split parameter of meeting place x on s, u along it (meeting.h): u
 * itself for a flat shape, else as on_interior measures it; false when x
 * lies within te of an end of a line or arc along it. */
bool split_param(const shape &s, double u, xy x, double te, double *param) {
    if (flat(s)) {
        *param = u;
        return true;
    }
    double dist;
    return on_interior(s, x, te, param, &dist) && dist <= te;
}

/* The storing of one plane's findings: the splits, and the points of the
 * crossings. */
struct findings_store {
    int64_t left = 0;        /* crossings with flat shapes */
    std::vector<split> splits;
    find_or_add_fn add_point = nullptr;
    void *ctx = nullptr;
    double z = 0;
    const std::vector<geo_point> *points = nullptr; /* the set add_point adds to */
    /* Below the rounding floor (tol 0) the run's set merges nothing but
     * equal points, yet crossings of three curves through one place, or a
     * crossing at another curve's end, come out a few rounding steps apart:
     * a crossing within te of an end or of a crossing made before is that
     * point (a hash of cells of 2 te over both). */
    bool merge_crossings = false;
    double cell = 1;
    std::unordered_multimap<uint64_t, std::pair<xy, int32_t>> made;
};

uint64_t crossing_cell(double x, double y, double cell, int dx, int dy) {
    int64_t i = int64_t(std::floor(x / cell)) + dx, j = int64_t(std::floor(y / cell)) + dy;
    return (uint64_t(i) * 0x9e3779b97f4a7c15ull) ^ uint64_t(j);
}

/* The point number of crossing x: one made before within te, or the run's. */
int32_t crossing_point(findings_store *store, xy x, double te) {
    if (store->merge_crossings) {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++) {
                auto range = store->made.equal_range(crossing_cell(x.x, x.y, store->cell, dx, dy));
                for (auto it = range.first; it != range.second; ++it)
                    if (norm(sub(it->second.first, x)) <= te) return it->second.second;
            }
    }
    int32_t number = store->add_point(store->ctx, x.x, x.y, store->z);
    if (size_t(number) > store->points->size()) number = 0; /* not a point of the set */
    if (number > 0 && store->merge_crossings) store->made.insert({crossing_cell(x.x, x.y, store->cell, 0, 0), {x, number}});
    return number;
}


/* One thing a pair of shapes showed: a T-junction (other < 0: the end
 * point `point` on the interior of shape `on`, at param), a crossing of
 * `on` and `other` at `at` (param along on, other_param along other), or
 * a crossing of `on` with itself (other == on, at params param <
 * other_param). */
struct finding {
    int32_t on, other, point;
    double param, other_param;
    xy at;
};

/* What the pairs of one stretch of the search found, in the order the
 * pairs come in: the findings, the pieces they add, the pairs whose search
 * stopped short (left), and room for a pair's meetings. A long shape's
 * stretch also keeps, finding by finding, the other shape of its pair
 * (keys): its bands' findings are put in the order of those. */
struct findings {
    std::deque<finding> list; /* in blocks: no copy, no room to spare as it grows */
    std::vector<int32_t> keys;
    int64_t count = 0;
    int64_t left = 0;
    std::vector<meeting> meets;
};

/* What every pair test of one plane reads: the shapes, their grid, and
 * the lengths that count as one place (te) and as rounding (floor: the
 * plane's rounding_floor). */
struct plane_pairs {
    const std::vector<shape> *shapes;
    const std::vector<xy> *ctrl;
    const grid *gr;
    double te, floor;
};

/* T-junctions of shapes i and j: an end of one on the interior of the
 * other, kept where the end lies in cell (cx, cy) (or anywhere: any_cell). */
void end_on_interior(const plane_pairs &pp, int32_t i, int32_t j, int64_t cx, int64_t cy, findings *out) {
    const shape &s = (*pp.shapes)[size_t(i)], &t = (*pp.shapes)[size_t(j)];
    const double te = pp.te;
    for (int side = 0; side < 2; side++) {
        const shape &end_of = side ? t : s, &on = side ? s : t;
        int32_t on_index = side ? i : j;
        for (int e = 0; e < 2; e++) {
            int32_t number = e ? end_of.b : end_of.a;
            xy p = e ? end_of.pb : end_of.pa;
            if (number == on.a || number == on.b) continue;
            if (cx != any_cell && (pp.gr->col(p.x) != cx || pp.gr->row(p.y) != cy)) continue;
            if (norm(sub(p, on.pa)) <= te || norm(sub(p, on.pb)) <= te) continue;
            double param, dist;
            bool on_it = flat(on) ? on_flat_interior(on, *pp.ctrl, p, te, &param)
                                  : on_interior(on, p, te, &param, &dist) && dist <= te;
            if (on_it) {
                out->count++;
                out->list.push_back({on_index, -1, number, param, 0, {0, 0}});
            }
        }
    }
}

/* Whether the overlap of boxes a and b meets cell (cx, cy) (any_cell:
 * always), a little widened against rounding: two shapes meet only
 * inside both their boxes, so a pair whose overlap misses the cell has no
 * crossing to keep there. */
bool overlap_meets_cell(const grid &gr, const box &a, const box &b, int64_t cx, int64_t cy) {
    if (cx == any_cell) return true;
    const double side = gr.cell;
    const double slack = 1e-12 * (std::fabs(gr.x0) + std::fabs(gr.y0) +
                                  (std::fabs(double(cx)) + std::fabs(double(cy)) + 2) * side);
    const double x0 = gr.x0 + double(cx) * side - slack, x1 = gr.x0 + double(cx + 1) * side + slack;
    const double y0 = gr.y0 + double(cy) * side - slack, y1 = gr.y0 + double(cy + 1) * side + slack;
    return std::max(a.x0, b.x0) <= x1 && std::min(a.x1, b.x1) >= x0 && std::max(a.y0, b.y0) <= y1 &&
           std::min(a.y1, b.y1) >= y0;
}

/* Tests shapes i < j where the pair meets in cell (cx, cy) (or anywhere:
 * any_cell) and appends what they show to *out. Lines and circular arcs meet as their whole lines and
 * circles do (meeting_points); a pair with an elliptic or Bezier shape is
 * searched by subdivision (shapes_meet). */
void test_pair(const plane_pairs &pp, int32_t i, int32_t j, int64_t cx, int64_t cy, findings *out) {
    const shape &s = (*pp.shapes)[size_t(i)], &t = (*pp.shapes)[size_t(j)];
    const grid &gr = *pp.gr;
    const double te = pp.te;
    /* Shapes meet only where their (widened) boxes do. */
    const box &bi = gr.bounds[size_t(i)], &bj = gr.bounds[size_t(j)];
    if (bi.x1 < bj.x0 || bj.x1 < bi.x0 || bi.y1 < bj.y0 || bj.y1 < bi.y0) return;
    auto in_cell = [&](xy p) { return cx == any_cell || (gr.col(p.x) == cx && gr.row(p.y) == cy); };
    end_on_interior(pp, i, j, cx, cy, out);
    if (!overlap_meets_cell(gr, bi, bj, cx, cy)) return;
    if (flat(s) || flat(t)) {
        out->meets.clear();
        if (!shapes_meet(s, t, *pp.ctrl, te, &out->meets)) out->left++;
        for (const meeting &m : out->meets) {
            double ps_param, pt_param;
            if (!in_cell(m.at) || !split_param(s, m.u, m.at, te, &ps_param) ||
                !split_param(t, m.v, m.at, te, &pt_param))
                continue;
            out->count += 2;
            out->list.push_back({i, j, 0, ps_param, pt_param, m.at});
        }
        return;
    }
    /* Two lines sharing an end meet nowhere else (overlaps are the
     * T-junctions above). */
    if (s.kind == curve_kind::line && t.kind == curve_kind::line &&
        (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b))
        return;
    xy meet[2];
    int n = meeting_points(s, t, te, pp.floor, meet);
    for (int k = 0; k < n; k++) {
        xy x = meet[k];
        if (!in_cell(x)) continue;
        double ps_param, pt_param, ds, dt;
        if (!on_interior(s, x, te, &ps_param, &ds) || !on_interior(t, x, te, &pt_param, &dt)) continue;
        if (ds > te || dt > te) continue;
        out->count += 2;
        out->list.push_back({i, j, 0, ps_param, pt_param, x});
    }
}

/* The inside of a cell shrunk by a margin well beyond rounding: a point
 * in it is the cell's by grid::col and grid::row. */
box cell_core(const grid &gr, int64_t cx, int64_t cy) {
    const double side = gr.cell;
    const double slack = 1e-9 * (std::fabs(gr.x0) + std::fabs(gr.y0) +
                                 (std::fabs(double(cx)) + std::fabs(double(cy)) + 2) * side);
    return {gr.x0 + double(cx) * side + slack, gr.y0 + double(cy) * side + slack,
            gr.x0 + double(cx + 1) * side - slack, gr.y0 + double(cy + 1) * side - slack};
}

/* Whether x lies surely where on_interior would find it: within te of the
 * line or arc s and farther than te from both ends along it (a line: as
 * on_interior finds it); for an arc with a margin for rounding and without
 * angles (below half a turn: x strictly between its ends' rays, and its
 * chords to the ends, less its distance from the arc, longer than te).
 * False when unsure. */
bool surely_on_interior(const shape &s, xy x, double te) {
    const double margin = 1 + 1e-6;
    if (s.kind == curve_kind::line) { /* as test_pair asks it: no angle there */
        double param, dist;
        return on_interior(s, x, te, &param, &dist) && dist <= te;
    }
    if (!(s.dt < 3.1415926)) return false;
    xy v = sub(x, s.centre), a = sub(s.pa, s.centre), b = sub(s.pb, s.centre);
    double av = cross(a, v), vb = cross(v, b);
    if (!(av > 0) || !(vb > 0)) return false;
    double rx = norm(v), dist = std::fabs(rx - s.r);
    if (!(dist * margin <= te) || !(av > 1e-6 * norm(a) * rx) || !(vb > 1e-6 * norm(b) * rx)) return false;
    return norm(sub(x, s.pa)) - dist > te * margin && norm(sub(x, s.pb)) - dist > te * margin;
}

/* At most the pieces test_pair adds for lines and circular arcs i < j in
 * cell (cx, cy) (core: cell_core of it), counted into out->count only:
 * the crossings surely in the cell and surely on both interiors. Nothing
 * for pairs with an elliptic or Bezier shape, and no T-junctions. A
 * search that only counts, on its way to the limit, counts so: passing
 * the limit so still proves the drawing needs more. */
void count_pair_at_least(const plane_pairs &pp, int32_t i, int32_t j, const box &core, findings *out) {
    const shape &s = (*pp.shapes)[size_t(i)], &t = (*pp.shapes)[size_t(j)];
    if (flat(s) || flat(t)) return;
    const box &bi = pp.gr->bounds[size_t(i)], &bj = pp.gr->bounds[size_t(j)];
    if (std::max(bi.x0, bj.x0) >= core.x1 || std::min(bi.x1, bj.x1) <= core.x0 ||
        std::max(bi.y0, bj.y0) >= core.y1 || std::min(bi.y1, bj.y1) <= core.y0)
        return; /* they meet only in both boxes */
    if (s.kind == curve_kind::line && t.kind == curve_kind::line &&
        (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b))
        return;
    xy meet[2];
    int n = meeting_points(s, t, pp.te, pp.floor, meet);
    for (int k = 0; k < n; k++) {
        xy x = meet[k];
        if (!(x.x > core.x0 && x.x < core.x1 && x.y > core.y0 && x.y < core.y1)) continue;
        if (surely_on_interior(s, x, pp.te) && surely_on_interior(t, x, pp.te)) out->count += 2;
    }
}

/* How a plane's shapes are made where they are needed (none is kept for
 * the whole plane): shape i is that of curve curves[i], its ends made one
 * as same_as says where snapped (snap_ends). */
struct plane_shapes {
    const geometry *g = nullptr;
    std::vector<int32_t> curves; /* the plane's measurable curves, in order */
    const std::vector<int32_t> *same_as = nullptr;
    bool snapped = false;

    size_t size() const { return curves.size(); }
    curve_kind kind(size_t i) const { return g->curves[size_t(curves[i])].kind; }
    xy coords(int32_t n) const { return {g->points[size_t(n) - 1].x, g->points[size_t(n) - 1].y}; }
    /* Shape i, its Bezier control points or ellipse axes appended to ctrl. */
    void make(size_t i, std::vector<xy> *ctrl, shape *s) const {
        make_shape(*g, curves[i], ctrl, s);
        if (!snapped) return;
        s->a = (*same_as)[size_t(s->a)], s->b = (*same_as)[size_t(s->b)];
        s->pa = coords(s->a), s->pb = coords(s->b);
    }
};

/* Whether make_shape appends to ctrl for a curve of this kind. */
bool appends_ctrl(curve_kind kind) { return kind == curve_kind::ellipse_arc || kind == curve_kind::bezier; }

/* The shapes listed (numbers of src's shapes, count of them), in list
 * order, into *shapes, their control points into *ctrl in list order (as
 * make_shapes makes them), on 1 + helpers threads. */
void make_listed(const plane_shapes &src, const int32_t *list, size_t count, int helpers,
                 std::vector<shape> *shapes, std::vector<xy> *ctrl) {
    shapes->resize(count);
    ctrl->clear();
    for_each_stretch(count, items_for(int64_t(count), helpers, 1 << 15), helpers,
                     [&](int64_t, size_t first, size_t last) {
                         std::vector<xy> unused;
                         for (size_t i = first; i < last; i++)
                             if (!appends_ctrl(src.kind(size_t(list[i])))) src.make(size_t(list[i]), &unused, &(*shapes)[i]);
                     });
    for (size_t i = 0; i < count; i++)
        if (appends_ctrl(src.kind(size_t(list[i])))) src.make(size_t(list[i]), ctrl, &(*shapes)[i]);
}

/* The crossings of Bezier shape s (number i) with itself, appended to *out. */
void test_self(const shape &s, const std::vector<xy> &ctrl, int32_t i, double te, findings *out) {
    out->meets.clear();
    if (!self_crossings(s, ctrl, te, &out->meets)) out->left++;
    for (const meeting &m : out->meets) {
        out->count += 3; /* the loop between the two passes is split once more */
        out->list.push_back({i, i, 0, m.u, m.v, m.at});
    }
}

/* The search of one plane: every pair of shapes that share a cell, in the
 * cells' order, then every long shape against every other shape, then
 * every Bezier shape against itself. The plane is searched band by band
 * of grid rows (plane_bands), each band with the shapes and the grid of
 * its own rows: its cells' pairs, then its long shapes' pairs that the
 * band claims (claim_lo .. claim_hi: the row where the two boxes' overlap
 * begins), then, over the whole plane, the Bezier shapes against
 * themselves. The pairs are cut into stretches (runs of whole cells of
 * about equal work, then one long shape each, then runs of shapes),
 * searched on the run's threads, each into its own findings, so the
 * findings in stretch order (bands in row order, a long shape's findings
 * of all bands in the order of the other shapes) are those of one walk
 * over all the pairs. Shapes marked in `repeats` (a curve drawn again,
 * point for point) are left out: they are split as the curve they
 * repeat. The search stops early once more than `limit` pieces were
 * found in all (then `exceeded`). */
struct plane_search {
    plane_pairs pairs;                 /* of the band searched */
    const plane_shapes *source = nullptr;
    const std::vector<uint8_t> *repeats;
    std::vector<size_t> stretch_first; /* cell stretches: first cell of each, and the end */
    std::vector<uint8_t> is_long;
    int64_t claim_lo = INT64_MIN, claim_hi = INT64_MAX;
    int64_t cell_stretches = 0, long_items = 0, self_stretches = 0;
    std::deque<findings> found;        /* one per stretch (a deque: a vector copies its findings as it grows) */
    int64_t limit = 0;
    int64_t kept_most = INT64_MAX;     /* pieces past which findings are only counted */
    std::atomic<int64_t> total{0};
    std::atomic<bool> exceeded{false};
    std::atomic<bool> dropped{false};  /* findings let go: search again to keep them */
};

/* Adds what a stretch found since the last call to the plane's total;
 * whether the search is over the limit. Past kept_most pieces the
 * findings are let go as they come (every few thousand pairs), so that a
 * drawing on its way to the limit holds no more than that many. */
bool report_pieces(plane_search *ps, findings &out, int64_t *reported) {
    if (out.count != *reported) { /* the shared total only as it grows: most cells add nothing */
        int64_t now = ps->total.fetch_add(out.count - *reported) + (out.count - *reported);
        *reported = out.count;
        if (now > ps->limit) ps->exceeded.store(true);
        if (now > ps->kept_most) ps->dropped.store(true);
    }
    if (ps->dropped.load(std::memory_order_relaxed) && !out.list.empty()) {
        std::deque<finding>().swap(out.list);
        std::vector<int32_t>().swap(out.keys);
    }
    return ps->exceeded.load(std::memory_order_relaxed);
}

/* The pairs of the cells of cell stretch `item`. */
void search_cells(plane_search *ps, int64_t item) {
    const grid &gr = *ps->pairs.gr;
    findings &out = ps->found[size_t(item)];
    int64_t reported = 0;
    uint64_t tested = 0;
    /* Once the findings are let go, a cheaper count that never exceeds the
     * true one (count_pair_at_least) is enough to pass the limit. */
    bool counting = ps->dropped.load(std::memory_order_relaxed);
    /* The boxes of a cell's shapes side by side: most pairs end at the test
     * of their boxes, which then reads nothing else. */
    std::vector<box> boxes;
    for (size_t c = ps->stretch_first[size_t(item)]; c < ps->stretch_first[size_t(item) + 1]; c++) {
        const uint64_t first = gr.start[c], count = gr.start[c + 1] - first;
        const int64_t cx = gr.col_at(c), cy = gr.row_at(c);
        boxes.resize(count);
        for (uint64_t a = 0; a < count; a++) boxes[a] = gr.bounds[size_t(gr.items[first + a])];
        const box core = cell_core(gr, cx, cy);
        for (uint64_t a = 0; a < count; a++) {
            const box bi = boxes[a];
            for (uint64_t b = a + 1; b < count; b++) {
                const box &bj = boxes[b];
                if (bi.x1 < bj.x0 || bj.x1 < bi.x0 || bi.y1 < bj.y0 || bj.y1 < bi.y0) continue;
                if (counting) count_pair_at_least(ps->pairs, gr.items[first + a], gr.items[first + b], core, &out);
                else test_pair(ps->pairs, gr.items[first + a], gr.items[first + b], cx, cy, &out);
                if ((++tested & 4095) == 0) {
                    if (report_pieces(ps, out, &reported)) return;
                    counting = ps->dropped.load(std::memory_order_relaxed);
                }
            }
        }
        if (report_pieces(ps, out, &reported)) return;
    }
}

/* A long shape of the band against every shape of the band whose box
 * meets its box where the band claims the pair (the row where the boxes'
 * overlap begins is one of claim_lo .. claim_hi: every pair in one band),
 * each pair once (two long ones when the first comes first), with no cell
 * to keep a finding in: any place counts. */
void search_long(plane_search *ps, int64_t item, int32_t l) {
    const std::vector<shape> &shapes = *ps->pairs.shapes;
    const grid &gr = *ps->pairs.gr;
    findings &out = ps->found[size_t(item)];
    int64_t reported = 0;
    for (size_t other = 0; other < shapes.size(); other++) {
        if (int32_t(other) == l || (ps->is_long[other] && int32_t(other) < l)) continue;
        const int64_t claim = gr.row(std::max(gr.bounds[size_t(l)].y0, gr.bounds[other].y0));
        if (claim < ps->claim_lo || claim > ps->claim_hi) continue;
        test_pair(ps->pairs, std::min(l, int32_t(other)), std::max(l, int32_t(other)), any_cell, any_cell, &out);
        out.keys.resize(out.list.size(), int32_t(other));
        if ((other & 4095) == 0 && report_pieces(ps, out, &reported)) return;
    }
    report_pieces(ps, out, &reported);
}

/* Self stretch k: its shapes' crossings with themselves. */
void search_selves(plane_search *ps, int64_t item, int64_t k) {
    const plane_shapes &src = *ps->source;
    findings &out = ps->found[size_t(item)];
    int64_t reported = 0;
    size_t first = stretch_begin(src.size(), k, ps->self_stretches);
    size_t last = stretch_begin(src.size(), k + 1, ps->self_stretches);
    std::vector<xy> ctrl;
    shape s;
    for (size_t i = first; i < last; i++) {
        if ((*ps->repeats)[i] || src.kind(i) != curve_kind::bezier) continue;
        ctrl.clear();
        src.make(i, &ctrl, &s);
        test_self(s, ctrl, int32_t(i), ps->pairs.te, &out);
        if (report_pieces(ps, out, &reported)) return;
    }
}

void search_stretch(plane_search *ps, int64_t item) {
    const int64_t long_end = ps->cell_stretches + ps->long_items;
    if (item < ps->cell_stretches) search_cells(ps, item);
    else if (item < long_end) search_long(ps, item, ps->pairs.gr->long_shapes[size_t(item - ps->cell_stretches)]);
    else search_selves(ps, item, item - long_end);
}

/* Pairs to test past which the search starts work_helpers threads (where
 * more than helpers) whatever the input's size: a few tenths of a second
 * of work at the least, a dense cluster of a small drawing among them. */
const uint64_t many_pairs = uint64_t(1) << 22;

/* Searches the pairs of one band's grid (its cells, then its long shapes)
 * on 1 + helpers threads, or on 1 + work_helpers where the pairs are many. */
void search_band(plane_search *ps, int helpers, int work_helpers) {
    const grid &gr = *ps->pairs.gr;
    const std::vector<shape> &shapes = *ps->pairs.shapes;
    const size_t ncells = gr.cells();
    uint64_t work = 0;
    for (size_t c = 0; c < ncells; c++) {
        uint64_t n = gr.start[c + 1] - gr.start[c];
        work += n * (n - 1) / 2 + 1;
    }
    if (work > many_pairs) helpers = std::max(helpers, work_helpers);
    int64_t stretches = items_for(int64_t(work), helpers, 1 << 14);
    ps->stretch_first.assign(1, 0);
    uint64_t done = 0, next_cut = work / uint64_t(stretches);
    for (size_t c = 0; c < ncells; c++) {
        uint64_t n = gr.start[c + 1] - gr.start[c];
        done += n * (n - 1) / 2 + 1;
        if (done >= next_cut && c + 1 < ncells && int64_t(ps->stretch_first.size()) < stretches) {
            ps->stretch_first.push_back(c + 1);
            next_cut = work / uint64_t(stretches) * uint64_t(ps->stretch_first.size());
        }
    }
    ps->stretch_first.push_back(ncells);
    ps->is_long.assign(shapes.size(), 0);
    for (int32_t l : gr.long_shapes) ps->is_long[size_t(l)] = 1;
    ps->cell_stretches = int64_t(ps->stretch_first.size()) - 1;
    ps->long_items = int64_t(gr.long_shapes.size());
    ps->self_stretches = 0;
    const int64_t items = ps->cell_stretches + ps->long_items;
    ps->found.assign(size_t(items), findings{});
    for_each_item(items, helpers, [ps](int64_t item) { search_stretch(ps, item); });
}

/* Searches every Bezier shape of the plane (ps->source) against itself,
 * in runs of shapes on 1 + helpers threads. */
void search_plane_selves(plane_search *ps, int helpers) {
    const plane_shapes &src = *ps->source;
    size_t beziers = 0;
    for (size_t i = 0; i < src.size(); i++) beziers += src.kind(i) == curve_kind::bezier;
    ps->cell_stretches = 0, ps->long_items = 0;
    ps->self_stretches = beziers ? items_for(int64_t(src.size()), helpers, 1 << 12) : 0;
    ps->found.assign(size_t(ps->self_stretches), findings{});
    for_each_item(ps->self_stretches, helpers, [ps](int64_t item) { search_stretch(ps, item); });
}

/* Stores what a plane's search found, in order: the splits, with a point
 * for every crossing (crossing_point) and, for a crossing of a shape with
 * itself, one more halfway along the loop between its two passes; each
 * stretch's findings let go once stored. False when no point could be
 * had. */
bool store_findings(plane_search *search, findings_store *store, double te) {
    std::vector<xy> ctrl;
    shape s;
    for (findings &f : search->found) {
        store->left += f.left;
        for (const finding &x : f.list) {
            if (x.other < 0) {
                store->splits.push_back({x.on, x.point, x.param});
                continue;
            }
            int32_t number = crossing_point(store, x.at, te);
            if (number <= 0) return false;
            store->splits.push_back({x.on, number, x.param});
            if (x.other == x.on) {
                double half = x.param + (x.other_param - x.param) / 2;
                ctrl.clear();
                search->source->make(size_t(x.on), &ctrl, &s);
                int32_t loop = crossing_point(store, shape_point(s, ctrl, half), te);
                if (loop <= 0) return false;
                store->splits.push_back({x.on, loop, half});
            }
            store->splits.push_back({x.other, number, x.other_param});
        }
        f = findings();
    }
    return true;
}

/* Below the rounding floor (tol 0), end points a few rounding steps apart
 * (an arc's end at 90 degrees, x = 6e-17, and a line's end at x = 0) are
 * one node: each end of src's shapes, shape after shape, is mapped to the
 * first end within te (*same_as[n], 0 for none), and the shapes take the
 * mapped ends (src.snapped); *firsts keeps the ends kept, by cells of 2
 * te, for the crossings to meet them too. The ends are read on 1 +
 * helpers threads. */
void snap_ends(const geometry &g, double te, int helpers, plane_shapes *src, std::vector<int32_t> *same_as,
               std::unordered_multimap<uint64_t, std::pair<xy, int32_t>> *firsts) {
    const size_t n = src->size();
    std::vector<std::pair<int32_t, int32_t>> ends(n);
    for_each_stretch(n, items_for(int64_t(n), helpers, 1 << 15), helpers, [&](int64_t, size_t first, size_t last) {
        std::vector<xy> ctrl;
        shape s;
        for (size_t i = first; i < last; i++) {
            ctrl.clear();
            src->make(i, &ctrl, &s);
            ends[i] = {s.a, s.b};
        }
    });
    if (same_as->size() < g.points.size() + 1) same_as->resize(g.points.size() + 1, 0);
    const double cell = 2 * te > 0 ? 2 * te : 1;
    auto coords = [&](int32_t n) {
        const geo_point &q = g.points[size_t(n) - 1];
        return xy{q.x, q.y};
    };
    auto map = [&](int32_t n) {
        if ((*same_as)[size_t(n)] > 0) return (*same_as)[size_t(n)];
        xy p = coords(n);
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++) {
                auto range = firsts->equal_range(crossing_cell(p.x, p.y, cell, dx, dy));
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second.second == n || norm(sub(it->second.first, p)) <= te) {
                        (*same_as)[size_t(n)] = it->second.second;
                        return it->second.second;
                    }
            }
        firsts->insert({crossing_cell(p.x, p.y, cell, 0, 0), {p, n}});
        (*same_as)[size_t(n)] = n;
        return n;
    };
    for (const auto &e : ends) map(e.first), map(e.second);
    src->same_as = same_as;
    src->snapped = true;
}


} // namespace

/* Each curve's splits counted into place, then sorted by parameter. That
 * order is the only one where no two splits of a curve share a parameter
 * with different points (equal splits are alike); where some do, or a
 * parameter is not a number, the splits are sorted whole, so that they
 * come out in the order std::sort gives them. */
void sort_splits(std::vector<split> *splits, size_t ncurves) {
    std::vector<uint32_t> at(ncurves + 2, 0);
    for (const split &s : *splits) {
        if (s.shape < 0 || size_t(s.shape) >= ncurves || std::isnan(s.param)) {
            std::sort(splits->begin(), splits->end(), split_less);
            return;
        }
        at[size_t(s.shape) + 1]++;
    }
    for (size_t c = 0; c <= ncurves; c++) at[c + 1] += at[c];
    std::vector<split> placed(splits->size());
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (const split &s : *splits) placed[fill[size_t(s.shape)]++] = s;
    }
    for (size_t c = 0; c < ncurves; c++) {
        auto b = placed.begin() + at[c], e = placed.begin() + at[c + 1];
        if (e - b < 2) continue;
        std::sort(b, e, split_less);
        for (auto i = b + 1; i != e; ++i)
            if (i->param == (i - 1)->param && i->point != (i - 1)->point) {
                std::sort(splits->begin(), splits->end(), split_less);
                return;
            }
    }
    splits->swap(placed);
}

namespace {

/* One plane's shapes and what its search found, kept from the search to
 * the storing of its findings; from the making of the shapes to the
 * cutting of the bands, every shape's size and the y range of its whole
 * box (as shape_bounds makes them) and the box of them all. */
struct plane_work {
    plane_shapes shapes;
    std::vector<uint8_t> repeats; /* shapes left out of the search */
    double te = 0, floor = 0;     /* floor: rounding_floor of the (snapped) shapes */
    std::vector<double> sizes, y_lo, y_hi;
    box all{0, 0, 0, 0};
    std::unordered_multimap<uint64_t, std::pair<xy, int32_t>> known; /* below the floor */
    plane_search search;
};

/* The noding of one run: the planes' work and what it hands on. */
struct noding_run {
    geometry *g;
    const regions_options *o;
    planes *p;
    std::vector<plane_work> work;
    noded_curves noded;
};

/* The point numbers that say which curve c of g is, whichever way an
 * elliptic or Bezier one runs (a line's or an arc's as they stand: the
 * noding's own tests tell those apart): the curve's points, an ellipse's
 * two ends swapped where the first is the greater, a Bezier piece's
 * reversed where that reads lexicographically less. */
struct curve_identity {
    const int32_t *p;
    uint32_t count;
    bool reversed, ends_swapped;

    curve_identity(const geometry &g, int32_t c) {
        const geo_curve &k = g.curves[size_t(c)];
        p = g.curve_points.data() + k.first;
        count = k.count;
        ends_swapped = k.kind == curve_kind::ellipse_arc && count == 4 && p[0] > p[3];
        reversed = k.kind == curve_kind::bezier &&
                   std::lexicographical_compare(std::reverse_iterator<const int32_t *>(p + count),
                                                std::reverse_iterator<const int32_t *>(p), p, p + count);
    }
    int32_t operator[](uint32_t j) const {
        if (reversed) return p[count - 1 - j];
        if (ends_swapped && (j == 0 || j == 3)) return p[3 - j];
        return p[j];
    }
};

/* Whether curve c comes before curve d in the order of kind, then
 * identity (its length first, then point by point), then index. */
bool identity_less(const geometry &g, int32_t c, int32_t d) {
    const curve_kind kc = g.curves[size_t(c)].kind, kd = g.curves[size_t(d)].kind;
    if (kc != kd) return kc < kd;
    const curve_identity x(g, c), y(g, d);
    if (x.count != y.count) return x.count < y.count;
    for (uint32_t j = 0; j < x.count; j++)
        if (x[j] != y[j]) return x[j] < y[j];
    return c < d;
}

bool identity_same(const geometry &g, int32_t c, int32_t d) {
    if (g.curves[size_t(c)].kind != g.curves[size_t(d)].kind) return false;
    const curve_identity x(g, c), y(g, d);
    if (x.count != y.count) return false;
    for (uint32_t j = 0; j < x.count; j++)
        if (x[j] != y[j]) return false;
    return true;
}

/* Marks every shape that repeats an earlier one of its plane point for
 * point (the same kind and point numbers; an elliptic or Bezier one also
 * the other way round): (*repeats)[i] = 1, and repeat_of of its curve is
 * the earliest curve of its kind and identity. The shapes are counted
 * into buckets by the first point of their identity, in shape order
 * (curve order); a bucket of more is sorted by kind, identity and curve,
 * so that each run of equal identities starts with the earliest curve.
 * The buckets are shared out over 1 + helpers threads. */
void mark_repeats(const geometry &g, const std::vector<int32_t> &curves, int helpers,
                  std::vector<uint8_t> *repeats, std::vector<int32_t> *repeat_of) {
    const size_t n = curves.size(), nbuckets = g.points.size() + 1;
    repeats->assign(n, 0);
    std::vector<uint32_t> at(nbuckets + 1, 0);
    for (int32_t c : curves) at[size_t(curve_identity(g, c)[0]) + 1]++;
    for (size_t b = 0; b < nbuckets; b++) at[b + 1] += at[b];
    std::vector<int32_t> order(n); /* curve numbers, bucket after bucket */
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (int32_t c : curves) order[fill[size_t(curve_identity(g, c)[0])]++] = c;
    }
    const int64_t stretches = items_for(int64_t(nbuckets), helpers, 1 << 16);
    std::vector<uint8_t> any(size_t(stretches), 0); /* a repeat in the stretch */
    for_each_stretch(nbuckets, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        for (size_t b = first; b < last; b++) {
            if (at[b + 1] - at[b] < 2) continue;
            int32_t *lo = order.data() + at[b], *hi = order.data() + at[b + 1];
            std::sort(lo, hi, [&](int32_t c, int32_t d) { return identity_less(g, c, d); });
            for (int32_t *run = lo; run != hi;) {
                int32_t *next = run + 1;
                for (; next != hi && identity_same(g, *run, *next); next++) {
                    (*repeat_of)[size_t(*next)] = *run;
                    any[size_t(k)] = 1;
                }
                run = next;
            }
        }
    });
    if (std::find(any.begin(), any.end(), 1) == any.end()) return;
    for (size_t i = 0; i < n; i++) (*repeats)[i] = (*repeat_of)[size_t(curves[i])] >= 0;
}

/* What a pass over shapes measured: the magnitude of their coordinates
 * (as rounding_floor takes it) and, where boxes were asked for, the box of
 * them all. */
struct shapes_measured {
    double magnitude = 0;
    box all{INFINITY, INFINITY, -INFINITY, -INFINITY};
};

void add_measured(shapes_measured *to, const shapes_measured &m) {
    to->magnitude = std::max(to->magnitude, m.magnitude);
    extend_box(&to->all, m.all);
}

/* Makes shape i (make(i, ctrl, s): false where it cannot be had) for i
 * in [0, n), on 1 + helpers threads, and measures them: the magnitude,
 * and where margin >= 0 each shape's whole box widened by margin
 * (w->sizes, y_lo, y_hi at i) and the box of them all; made[i] = 1 for
 * the shapes had (made may be null when all are). */
template <typename F>
shapes_measured measure_shapes(size_t n, double margin, int helpers, F &&make, plane_work *w,
                               std::vector<uint8_t> *made) {
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 15);
    std::vector<shapes_measured> parts(static_cast<size_t>(stretches));
    if (margin >= 0) w->sizes.resize(n), w->y_lo.resize(n), w->y_hi.resize(n);
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<xy> ctrl;
        std::vector<box> boxes;
        shape s;
        shapes_measured m;
        for (size_t i = first; i < last; i++) {
            ctrl.clear();
            if (!make(i, &ctrl, &s)) continue;
            if (made) (*made)[i] = 1;
            m.magnitude = shape_magnitude(m.magnitude, s);
            if (margin < 0) continue;
            const box b = whole_box(s, ctrl, margin, &boxes);
            w->sizes[i] = std::max(b.x1 - b.x0, b.y1 - b.y0), w->y_lo[i] = b.y0, w->y_hi[i] = b.y1;
            add_measured(&m, shapes_measured{0, b});
        }
        parts[size_t(k)] = m;
    });
    shapes_measured all;
    for (const shapes_measured &m : parts) add_measured(&all, m);
    return all;
}

/* Plane k's measurable curves listed (w.shapes), its repeated shapes
 * marked, its te, its ends made one below the rounding floor, then every
 * shape's box measured (w.sizes, y_lo, y_hi, all) and its rounding floor.
 * The shapes are made and let go on the helpers; the boxes are measured
 * in the first pass where the run's tol is surely te (above the floor of
 * any shape), else in a second one. */
void make_plane_shapes(noding_run *run, const std::vector<int32_t> &curves, size_t k) {
    const geometry &g = *run->g;
    const double tol = run->o->tol;
    const int helpers = run->o->helpers;
    plane_work &w = run->work[k];
    w.shapes.g = &g;
    const size_t n = curves.size();
    std::vector<uint8_t> made(n, 0);
    const double guess = std::isfinite(tol) && tol > 0 ? tol * 1.01 : -1;
    shapes_measured m = measure_shapes(n, guess, helpers, [&](size_t i, std::vector<xy> *ctrl, shape *s) {
        return make_shape(g, curves[i], ctrl, s);
    }, &w, &made);
    size_t kept = 0;
    for (size_t i = 0; i < n; i++) {
        if (!made[i]) continue;
        run->noded.measurable[size_t(curves[i])] = 1;
        if (guess >= 0) w.sizes[kept] = w.sizes[i], w.y_lo[kept] = w.y_lo[i], w.y_hi[kept] = w.y_hi[i];
        kept++;
    }
    w.shapes.curves.reserve(kept);
    for (size_t i = 0; i < n; i++)
        if (made[i]) w.shapes.curves.push_back(curves[i]);
    std::vector<uint8_t>().swap(made);
    mark_repeats(g, w.shapes.curves, helpers, &w.repeats, &run->noded.repeat_of);
    w.te = tol_above_floor(tol, floor_of_magnitude(m.magnitude)); /* effective_tol */
    if (!(tol >= w.te)) snap_ends(g, w.te, helpers, &w.shapes, &run->noded.same_as, &w.known);
    if (!(guess >= 0 && w.te * 1.01 == guess && !w.shapes.snapped)) {
        m = measure_shapes(kept, w.te * 1.01, helpers, [&](size_t i, std::vector<xy> *ctrl, shape *s) {
            w.shapes.make(i, ctrl, s);
            return true;
        }, &w, nullptr);
    }
    w.sizes.resize(kept), w.y_lo.resize(kept), w.y_hi.resize(kept);
    w.sizes.shrink_to_fit(), w.y_lo.shrink_to_fit(), w.y_hi.shrink_to_fit();
    w.floor = floor_of_magnitude(m.magnitude);
    w.all = m.all;
}

/* A plane's grid frame (the origin and cell side build_grid takes over all
 * its shapes) and its bands of rows: band b holds rows first_row[b] ..
 * first_row[b + 1] - 1, the first band also every row below them, the
 * last every row above; members[members_first[b] .. members_first[b + 1])
 * are the shapes of band b (in order, no repeats): those whose rows
 * (rough_rows) meet it, a superset of the shapes entered in its rows. */
struct plane_bands {
    grid frame; /* x0, y0 and cell: the rows and columns of the plane's grid */
    std::vector<int64_t> first_row;
    std::vector<size_t> members_first;
    std::vector<int32_t> members;

    size_t count() const { return first_row.size() - 1; }
    size_t band_of(int64_t row) const {
        size_t b = size_t(std::upper_bound(first_row.begin(), first_row.end(), row) - first_row.begin());
        return std::min(b > 0 ? b - 1 : 0, count() - 1);
    }
    grid_band rows(size_t b) const {
        return {frame.x0, frame.y0, frame.cell, b > 0 ? first_row[b] : INT64_MIN,
                b + 1 < count() ? first_row[b + 1] - 1 : INT64_MAX};
    }
};

/* The rows of shape i of plane w, two more each side than those of its
 * whole box: cells_of enters its finer boxes, each within less than a
 * cell of the whole box. */
void rough_rows(const grid &frame, const plane_work &w, size_t i, int64_t *r0, int64_t *r1) {
    *r0 = frame.row(w.y_lo[i]) - 2, *r1 = frame.row(w.y_hi[i]) + 2;
}

/* Shapes per band at least: fewer bands would hold more at once, more
 * would make each band's grid and search too small to share out. */
const size_t band_shapes = size_t(1) << 18;

/* Cuts rows lo .. hi into bands of about equal numbers of shapes (by the
 * row each begins in), each of at least 32 rows, at most 64 bands: the
 * same bands for any number of threads. One band where the rows are too
 * many to count. */
void cut_rows(const plane_work &w, int64_t lo, int64_t hi, plane_bands *pb) {
    const size_t n = w.shapes.size();
    const uint64_t span = uint64_t(hi - lo) + 1;
    const size_t nb = size_t(std::max<uint64_t>(1, std::min<uint64_t>({n / band_shapes, span / 32, 64})));
    pb->first_row.assign(1, lo);
    if (nb > 1 && span <= 4 * uint64_t(n) + 65536) {
        std::vector<uint32_t> count(span, 0);
        uint64_t total = 0;
        for (size_t i = 0; i < n; i++) {
            if (w.repeats[i]) continue;
            int64_t r0, r1;
            rough_rows(pb->frame, w, i, &r0, &r1);
            count[size_t(std::min(hi, std::max(lo, r0 + 2)) - lo)]++, total++;
        }
        uint64_t running = 0;
        size_t b = 1;
        for (uint64_t i = 0; i < span && b < nb; i++) {
            running += count[i];
            for (; b < nb && running >= total * b / nb; b++)
                if (lo + int64_t(i) + 1 > pb->first_row.back()) pb->first_row.push_back(lo + int64_t(i) + 1);
        }
        if (pb->first_row.back() > hi) pb->first_row.pop_back();
    }
    pb->first_row.push_back(hi + 1);
}

/* Every band's shapes (plane_bands::members), counted by band and run of
 * shapes, then placed, on 1 + helpers threads. */
void band_members(const plane_work &w, int helpers, plane_bands *pb) {
    const size_t n = w.shapes.size(), nb = pb->count();
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 15);
    std::vector<size_t> at(nb * size_t(stretches) + 1, 0); /* [band][stretch] */
    auto each_band = [&](size_t first, size_t last, auto &&take) {
        for (size_t i = first; i < last; i++) {
            if (w.repeats[i]) continue;
            int64_t r0, r1;
            rough_rows(pb->frame, w, i, &r0, &r1);
            for (size_t b = pb->band_of(r0), b1 = pb->band_of(r1); b <= b1; b++) take(b, i);
        }
    };
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<size_t> mine(nb, 0);
        each_band(first, last, [&](size_t b, size_t) { mine[b]++; });
        for (size_t b = 0; b < nb; b++) at[b * size_t(stretches) + size_t(k) + 1] = mine[b];
    });
    for (size_t i = 1; i < at.size(); i++) at[i] += at[i - 1];
    pb->members.resize(at.back());
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<size_t> next(nb);
        for (size_t b = 0; b < nb; b++) next[b] = at[b * size_t(stretches) + size_t(k)];
        each_band(first, last, [&](size_t b, size_t i) { pb->members[next[b]++] = int32_t(i); });
    });
    pb->members_first.resize(nb + 1);
    for (size_t b = 0; b <= nb; b++) pb->members_first[b] = at[b * size_t(stretches)];
}

/* The frame of plane w's grid (as build_grid makes it of all the plane's
 * shapes, from w's sizes and boxes, which are let go), its bands and their
 * shapes. */
void cut_plane_bands(plane_work *w, double margin, int helpers, plane_bands *pb) {
    const box all = w->all;
    pb->frame.cell = cell_side(std::move(w->sizes), all, margin);
    w->sizes = std::vector<double>();
    pb->frame.x0 = all.x0, pb->frame.y0 = all.y0;
    cut_rows(*w, pb->frame.row(all.y0), pb->frame.row(all.y1), pb);
    band_members(*w, helpers, pb);
    std::vector<double>().swap(w->y_lo);
    std::vector<double>().swap(w->y_hi);
}

/* The findings of each long shape (by shape number), band after band. */
typedef std::map<int32_t, std::deque<findings>> long_findings;

/* Band b of plane w searched (plane_search) with a grid of its rows and
 * shapes only; its findings in the plane's shape numbers appended: its
 * cell stretches' to *cells, each long shape's to (*longs)[the shape]. */
void search_one_band(plane_work *w, const plane_bands &pb, size_t b, int helpers, int work_helpers,
                     std::deque<findings> *cells, long_findings *longs) {
    const int32_t *member = pb.members.data() + pb.members_first[b];
    const size_t count = pb.members_first[b + 1] - pb.members_first[b];
    std::vector<shape> local;
    std::vector<xy> ctrl;
    make_listed(w->shapes, member, count, helpers, &local, &ctrl);
    grid gr;
    const grid_band rows = pb.rows(b);
    build_grid(local, ctrl, w->te * 1.01, helpers, &gr, nullptr, &rows, 2); /* a cell of one shape has no pairs */
    plane_search &ps = w->search;
    ps.pairs.shapes = &local, ps.pairs.ctrl = &ctrl, ps.pairs.gr = &gr;
    ps.claim_lo = rows.row_lo, ps.claim_hi = rows.row_hi;
    search_band(&ps, helpers, work_helpers);
    ps.pairs.shapes = nullptr, ps.pairs.ctrl = nullptr, ps.pairs.gr = nullptr;
    for (size_t item = 0; item < ps.found.size(); item++) {
        findings &f = ps.found[item];
        for (finding &x : f.list) {
            x.on = member[size_t(x.on)];
            if (x.other >= 0) x.other = member[size_t(x.other)];
        }
        for (int32_t &key : f.keys) key = member[size_t(key)];
        f.meets = std::vector<meeting>();
        if (int64_t(item) < ps.cell_stretches) {
            cells->push_back(std::move(f));
            continue;
        }
        (*longs)[member[size_t(gr.long_shapes[size_t(item - uint64_t(ps.cell_stretches))])]].push_back(std::move(f));
    }
    ps.found.clear();
}

/* A long shape's findings of every band (parts, in band order) merged in
 * the order of the other shape of their pairs (each pair's findings come
 * from one band, in order), each part let go as it is taken. */
findings merge_long_findings(std::deque<findings> *parts) {
    findings merged;
    for (findings &part : *parts) merged.count += part.count, merged.left += part.left;
    std::vector<size_t> at(parts->size(), 0); /* the keys taken */
    for (;;) {
        size_t from = parts->size();
        for (size_t k = 0; k < parts->size(); k++)
            if (at[k] < (*parts)[k].keys.size() &&
                (from == parts->size() || (*parts)[k].keys[at[k]] < (*parts)[from].keys[at[from]]))
                from = k;
        if (from == parts->size()) break;
        findings &part = (*parts)[from];
        const int32_t key = part.keys[at[from]];
        for (; at[from] < part.keys.size() && part.keys[at[from]] == key; at[from]++) {
            merged.list.push_back(part.list.front());
            part.list.pop_front();
        }
        if (at[from] == part.keys.size()) part = findings();
    }
    std::deque<findings>().swap(*parts);
    return merged;
}

/* Plane w searched band by band (plane_search), then its Bezier shapes
 * against themselves; w->search.found the findings of every stretch in
 * order, w->search.pairs the plane's. Stops once the search is over the
 * limit. */
void search_plane(plane_work *w, const plane_bands &pb, int helpers, int work_helpers) {
    plane_search &ps = w->search;
    ps.pairs = plane_pairs{nullptr, nullptr, nullptr, w->te, w->floor};
    ps.source = &w->shapes;
    std::deque<findings> cells;
    long_findings longs;
    for (size_t b = 0; b < pb.count() && !ps.exceeded.load(); b++)
        search_one_band(w, pb, b, helpers, work_helpers, &cells, &longs);
    if (!ps.exceeded.load()) search_plane_selves(&ps, helpers);
    for (auto &parts : longs) cells.push_back(merge_long_findings(&parts.second));
    for (findings &f : ps.found) cells.push_back(std::move(f));
    ps.found.swap(cells);
}

/* Every plane's shapes made and its pairs searched, the pieces counted
 * against the limit, before any point is stored: too_many_pieces when the
 * noded drawing would hold more than o.max_curves curves. */
regions_status search_planes(noding_run *run) {
    const geometry &g = *run->g;
    const regions_options &o = *run->o;
    const size_t ncurves = g.curves.size();
    std::vector<std::vector<int32_t>> by_plane(run->p->plane_z.size());
    for (size_t c = 0; c < ncurves; c++)
        if (run->p->plane_of[c] >= 0) by_plane[size_t(run->p->plane_of[c])].push_back(int32_t(c));
    run->noded.measurable.assign(ncurves, 0);
    run->noded.repeat_of.assign(ncurves, -1);
    run->work = std::vector<plane_work>(by_plane.size());
    int64_t limit = o.max_curves > ncurves
                        ? int64_t(std::min<uint64_t>(o.max_curves - ncurves, uint64_t(INT64_MAX / 4)))
                        : 0;
    int64_t counted = 0;
    for (size_t k = 0; k < by_plane.size(); k++) {
        make_plane_shapes(run, by_plane[k], k);
        std::vector<int32_t>().swap(by_plane[k]);
        plane_work &w = run->work[k];
        if (w.shapes.size() == 0) continue;
        plane_bands bands;
        cut_plane_bands(&w, w.te * 1.01, o.helpers, &bands);
        plane_search &search = w.search;
        search.repeats = &w.repeats;
        search.limit = limit - counted;
        search.kept_most = o.pieces_kept; /* some 100 MB of findings by default */
        search_plane(&w, bands, o.helpers, o.work_helpers);
        if (!search.exceeded.load() && search.dropped.load()) {
            /* Below the limit after all: searched again, every finding kept. */
            search.total.store(0);
            search.dropped.store(false);
            search.kept_most = INT64_MAX;
            search_plane(&w, bands, o.helpers, o.work_helpers);
        }
        if (search.exceeded.load()) return regions_status::too_many_pieces;
        counted += search.total.load();
    }
    return regions_status::ok;
}

/* Every plane's findings stored in plane order (the crossings' points
 * made), into noded.splits by curve index and sorted; the planes' shapes
 * and findings released. False when no point could be had. */
bool store_planes(noding_run *run, find_or_add_fn add_point, void *ctx, regions_result *out) {
    noded_curves &n = run->noded;
    n.te_of_plane.assign(run->work.size(), 0);
    for (size_t k = 0; k < run->work.size(); k++) {
        plane_work &w = run->work[k];
        n.te_of_plane[k] = w.te;
        findings_store storing;
        storing.points = &run->g->points;
        storing.add_point = add_point;
        storing.ctx = ctx;
        storing.z = run->p->plane_z[k];
        storing.merge_crossings = !(run->o->tol >= w.te);
        storing.cell = 2 * w.te > 0 ? 2 * w.te : 1;
        storing.made.swap(w.known);
        storing.splits.reserve(size_t(w.search.total.load()));
        if (!store_findings(&w.search, &storing, w.te)) return false;
        out->crossings_left += storing.left;
        for (split &s : storing.splits) s.shape = w.shapes.curves[size_t(s.shape)];
        if (n.splits.empty()) n.splits.swap(storing.splits);
        else n.splits.insert(n.splits.end(), storing.splits.begin(), storing.splits.end());
        w.shapes = plane_shapes();
        w.repeats = std::vector<uint8_t>();
        w.search.found = std::deque<findings>();
    }
    sort_splits(&n.splits, run->g->curves.size());
    return true;
}

} // namespace

regions_status node_curves(geometry *g, const regions_options &o, find_or_add_fn add_point,
                           void *ctx, planes *p, regions_result *out) {
    noding_run run{g, &o, p, {}, {}};
    regions_status status = search_planes(&run);
    if (status != regions_status::ok) return status;
    if (!store_planes(&run, add_point, ctx, out)) return regions_status::out_of_memory;
    noded_curves noded = std::move(run.noded);
    run = noding_run{g, &o, p, {}, {}};
    if (!rebuild_curves(g, noded, add_point, ctx, o.helpers, p, out)) return regions_status::out_of_memory;
    return regions_status::ok;
}

} // namespace regions_detail
