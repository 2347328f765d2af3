/* noding.cpp -- planes, the sparse grid, and the splitting of a plane's
 * lines and circular arcs where they meet (stages.h).
 *
 * Every shape is entered in the grid cells its boxes meet; two shapes can
 * only meet inside a cell both are in, so only the pairs of a cell are
 * tested. A pair is tested in every cell the two share, but each finding is
 * kept only in the one cell that holds its place (the end point of a
 * T-junction, the crossing point): no finding twice, and no sort of pairs.
 * The few long shapes kept out of the cells are tested against every shape,
 * each pair once, their findings kept wherever they lie. The cost is the
 * number of (cell, shape) entries plus the pairs within cells, near linear
 * for drawings whose curves are spread out.
 *
 * The pairs are searched once, in stretches of whole cells (and one long
 * shape each) shared out over the run's threads, every stretch into its own
 * list of findings; the pieces are counted as they are found, so that a
 * drawing needing more pieces than the limit stops before any point is
 * stored. The findings are then stored stretch after stretch, which is the
 * order of one walk over all the pairs: the crossings' points are numbered
 * and the splits ordered the same for any number of threads. */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "work_items.h"
#include "stages.h"

namespace regions_detail {

namespace {

xy sub(xy p, xy q) { return {p.x - q.x, p.y - q.y}; }
double dot(xy p, xy q) { return p.x * q.x + p.y * q.y; }
double cross(xy p, xy q) { return p.x * q.y - p.y * q.x; }
/* Coordinates are finite and at most 1e150 (make_shape): no scaling needed. */
double norm(xy p) { return std::sqrt(p.x * p.x + p.y * p.y); }

bool splittable(const shape &s) {
    return s.kind == curve_kind::line || s.kind == curve_kind::circle_arc;
}

/* Where p lies on the line or circular arc s: the parameter (line: 0..1,
 * arc: angle from the start) and the distance; true when p's foot is on the
 * interior, farther than te along the curve from both ends. */
bool on_interior(const shape &s, xy p, double te, double *param, double *dist) {
    if (s.kind == curve_kind::line) {
        xy d = sub(s.pb, s.pa);
        double len2 = dot(d, d);
        if (!(len2 > 0)) return false;
        double len = std::sqrt(len2);
        double t = dot(sub(p, s.pa), d) / len2;
        *param = t;
        *dist = std::fabs(cross(d, sub(p, s.pa))) / len;
        return t * len > te && (1 - t) * len > te;
    }
    xy v = sub(p, s.centre);
    double r = norm(v);
    if (!(r > 0)) return false;
    double phi = ccw_angle(s.t0, std::atan2(v.y, v.x));
    *param = phi;
    *dist = std::fabs(r - s.r);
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

/* Proper crossings of two polylines, away (by more than te) from the four
 * end points; only those whose place lies in the given cell count. */
int64_t polyline_crossings(const std::vector<xy> &p, const std::vector<xy> &q, double te,
                           const grid &gr, int64_t cx, int64_t cy) {
    int64_t found = 0;
    xy ends[4] = {p.front(), p.back(), q.front(), q.back()};
    for (size_t i = 1; i < p.size(); i++)
        for (size_t j = 1; j < q.size(); j++) {
            xy d1 = sub(p[i], p[i - 1]), d2 = sub(q[j], q[j - 1]);
            double den = cross(d1, d2);
            if (den == 0) continue;
            double u = cross(sub(q[j - 1], p[i - 1]), d2) / den;
            double v = cross(sub(q[j - 1], p[i - 1]), d1) / den;
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            xy x{p[i - 1].x + u * d1.x, p[i - 1].y + u * d1.y};
            bool near_end = false;
            for (const xy &e : ends) near_end = near_end || norm(sub(x, e)) <= 2 * te;
            if (!near_end && (cx == any_cell || (gr.col(x.x) == cx && gr.row(x.y) == cy))) found++;
        }
    return found;
}

/* Whether p lies within te of the interior of the flat shape s: the
 * nearest piece of a 32-piece polyline, then the nearest point of the
 * curve itself around it (ternary search: the distance has one minimum
 * there), farther than te from both ends. */
bool near_polyline(const shape &s, const std::vector<xy> &ctrl, xy p, double te) {
    const int n = 32;
    std::vector<xy> line;
    shape_polyline(s, ctrl, n, &line);
    int best = 1;
    double best_dist = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= n; i++) {
        xy d = sub(line[size_t(i)], line[size_t(i) - 1]);
        double len2 = dot(d, d);
        double t = len2 > 0 ? std::min(1.0, std::max(0.0, dot(sub(p, line[size_t(i) - 1]), d) / len2)) : 0;
        xy foot{line[size_t(i) - 1].x + t * d.x, line[size_t(i) - 1].y + t * d.y};
        double dist = norm(sub(p, foot));
        if (dist < best_dist) best_dist = dist, best = i;
    }
    double lo = std::max(0.0, double(best - 2) / n), hi = std::min(1.0, double(best + 1) / n);
    for (int iter = 0; iter < 80; iter++) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (norm(sub(shape_point(s, ctrl, m1), p)) < norm(sub(shape_point(s, ctrl, m2), p))) hi = m2;
        else lo = m1;
    }
    xy foot = shape_point(s, ctrl, (lo + hi) / 2);
    return norm(sub(foot, p)) <= te && norm(sub(foot, s.pa)) > te && norm(sub(foot, s.pb)) > te;
}

/* The storing of one plane's findings: the splits, and the points of the
 * crossings. */
struct pass {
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
int32_t crossing_point(pass *ps, xy x, double te) {
    if (ps->merge_crossings) {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++) {
                auto range = ps->made.equal_range(crossing_cell(x.x, x.y, ps->cell, dx, dy));
                for (auto it = range.first; it != range.second; ++it)
                    if (norm(sub(it->second.first, x)) <= te) return it->second.second;
            }
    }
    int32_t number = ps->add_point(ps->ctx, x.x, x.y, ps->z);
    if (size_t(number) > ps->points->size()) number = 0; /* not a point of the set */
    if (number > 0 && ps->merge_crossings) ps->made.insert({crossing_cell(x.x, x.y, ps->cell, 0, 0), {x, number}});
    return number;
}

/* One thing a pair of shapes showed: a T-junction (other < 0: the end
 * point `point` on the interior of shape `on`, at param) or a crossing of
 * `on` and `other` at `at` (param along on, other_param along other). */
struct finding {
    int32_t on, other, point;
    double param, other_param;
    xy at;
};

/* What the pairs of one stretch of the search found, in the order the
 * pairs come in: the findings, the pieces they add, the crossings with
 * flat shapes (left). */
struct findings {
    std::vector<finding> list;
    int64_t count = 0;
    int64_t left = 0;
};

/* Tests shapes i < j where the pair meets in cell (cx, cy) (or anywhere:
 * any_cell) and appends what they show to *out. floor: rounding_floor of
 * the plane. */
void test_pair(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, int32_t i, int32_t j,
               double te, double floor, const grid &gr, int64_t cx, int64_t cy, findings *out) {
    const shape &s = shapes[size_t(i)], &t = shapes[size_t(j)];
    /* Shapes meet only where their (widened) boxes do. */
    const box &bi = gr.bounds[size_t(i)], &bj = gr.bounds[size_t(j)];
    if (bi.x1 < bj.x0 || bj.x1 < bi.x0 || bi.y1 < bj.y0 || bj.y1 < bi.y0) return;
    auto in_cell = [&](xy p) { return cx == any_cell || (gr.col(p.x) == cx && gr.row(p.y) == cy); };
    /* T-junctions: an end of one on the interior of the other. */
    for (int side = 0; side < 2; side++) {
        const shape &end_of = side ? t : s, &on = side ? s : t;
        int32_t on_index = side ? i : j;
        for (int e = 0; e < 2; e++) {
            int32_t number = e ? end_of.b : end_of.a;
            xy p = e ? end_of.pb : end_of.pa;
            if (number == on.a || number == on.b || !in_cell(p)) continue;
            if (norm(sub(p, on.pa)) <= te || norm(sub(p, on.pb)) <= te) continue;
            if (splittable(on)) {
                double param, dist;
                if (on_interior(on, p, te, &param, &dist) && dist <= te) {
                    out->count++;
                    out->list.push_back({on_index, -1, number, param, 0, {0, 0}});
                }
            } else if (near_polyline(on, ctrl, p, te)) {
                out->left++; /* would split a flat piece */
            }
        }
    }
    if (!splittable(s) || !splittable(t)) {
        /* A flat piece is never split: its crossings with others (and an
         * end of another on it) are counted and left. */
        std::vector<xy> p, q;
        shape_polyline(s, ctrl, splittable(s) && s.kind == curve_kind::line ? 1 : 32, &p);
        shape_polyline(t, ctrl, splittable(t) && t.kind == curve_kind::line ? 1 : 32, &q);
        out->left += polyline_crossings(p, q, te, gr, cx, cy);
        return;
    }
    /* Two lines sharing an end meet nowhere else (overlaps are the
     * T-junctions above). */
    if (s.kind == curve_kind::line && t.kind == curve_kind::line &&
        (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b))
        return;
    xy meet[2];
    int n = meeting_points(s, t, te, floor, meet);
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

/* The search of one plane: every pair of shapes that share a cell, in the
 * cells' order, then every long shape against every other shape. The
 * pairs are cut into stretches (runs of whole cells of about equal work,
 * then one long shape each), searched on the run's threads, each into its
 * own findings, so the findings in stretch order are those of one walk
 * over all the pairs. The search stops early once more than `limit`
 * pieces were found in all (then `exceeded`). */
struct plane_search {
    const std::vector<shape> *shapes;
    const std::vector<xy> *ctrl;
    const grid *gr;
    double te, floor;
    std::vector<size_t> stretch_first; /* cell stretches: first cell of each, and the end */
    std::vector<uint8_t> is_long;
    std::vector<findings> found;       /* one per stretch */
    int64_t limit = 0;
    std::atomic<int64_t> total{0};
    std::atomic<bool> exceeded{false};
};

void search_stretch(plane_search *ps, int64_t item) {
    const grid &gr = *ps->gr;
    const std::vector<shape> &shapes = *ps->shapes;
    findings &out = ps->found[size_t(item)];
    const int64_t cell_stretches = int64_t(ps->stretch_first.size()) - 1;
    int64_t reported = 0;
    auto over = [&]() {
        int64_t now = ps->total.fetch_add(out.count - reported) + (out.count - reported);
        reported = out.count;
        if (now > ps->limit) ps->exceeded.store(true);
        return ps->exceeded.load(std::memory_order_relaxed);
    };
    if (item < cell_stretches) {
        /* The boxes of a cell's shapes side by side: most pairs end at the
         * test of their boxes, which then reads nothing else. */
        std::vector<box> boxes;
        for (size_t c = ps->stretch_first[size_t(item)]; c < ps->stretch_first[size_t(item) + 1]; c++) {
            const uint64_t first = gr.start[c], count = gr.start[c + 1] - first;
            boxes.resize(count);
            for (uint64_t a = 0; a < count; a++) boxes[a] = gr.bounds[size_t(gr.items[first + a])];
            for (uint64_t a = 0; a < count; a++) {
                const box bi = boxes[a];
                for (uint64_t b = a + 1; b < count; b++) {
                    const box &bj = boxes[b];
                    if (bi.x1 < bj.x0 || bj.x1 < bi.x0 || bi.y1 < bj.y0 || bj.y1 < bi.y0) continue;
                    test_pair(shapes, *ps->ctrl, gr.items[first + a], gr.items[first + b], ps->te, ps->floor,
                              gr, gr.cols[c], gr.rows[c], &out);
                }
            }
            if (over()) return;
        }
        return;
    }
    /* A long shape against every shape whose box meets its box, each pair
     * once (two long ones when the first comes first), with no cell to
     * keep a finding in: any place counts. */
    int32_t l = gr.long_shapes[size_t(item - cell_stretches)];
    for (size_t other = 0; other < shapes.size(); other++) {
        if (int32_t(other) == l || (ps->is_long[other] && int32_t(other) < l)) continue;
        test_pair(shapes, *ps->ctrl, std::min(l, int32_t(other)), std::max(l, int32_t(other)), ps->te,
                  ps->floor, gr, any_cell, any_cell, &out);
        if ((other & 4095) == 0 && over()) return;
    }
    over();
}

/* Searches the pairs of one plane's grid on 1 + helpers threads. */
void search_plane(plane_search *ps, int helpers) {
    const grid &gr = *ps->gr;
    const size_t ncells = gr.rows.size();
    uint64_t work = 0;
    for (size_t c = 0; c < ncells; c++) {
        uint64_t n = gr.start[c + 1] - gr.start[c];
        work += n * (n - 1) / 2 + 1;
    }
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
    ps->is_long.assign(ps->shapes->size(), 0);
    for (int32_t l : gr.long_shapes) ps->is_long[size_t(l)] = 1;
    int64_t items = int64_t(ps->stretch_first.size()) - 1 + int64_t(gr.long_shapes.size());
    ps->found.assign(size_t(items), findings{});
    for_each_item(items, helpers, [ps](int64_t item) { search_stretch(ps, item); });
}

/* Stores what a plane's search found, in order: the splits, with a point
 * for every crossing (crossing_point). False when no point could be had. */
bool store_findings(const plane_search &search, pass *ps, double te) {
    for (const findings &f : search.found) {
        ps->left += f.left;
        for (const finding &x : f.list) {
            if (x.other < 0) {
                ps->splits.push_back({x.on, x.point, x.param});
                continue;
            }
            int32_t number = crossing_point(ps, x.at, te);
            if (number <= 0) return false;
            ps->splits.push_back({x.on, number, x.param});
            ps->splits.push_back({x.other, number, x.other_param});
        }
    }
    return true;
}

/* The key two duplicate pieces share: kind, plane, end points (a line's in
 * either order) and the arc's defining points. */
struct piece_key {
    int32_t plane;
    int32_t kind;
    int32_t p[4];
    uint32_t count;
    uint32_t index;
};

bool key_less(const piece_key &l, const piece_key &r) {
    if (l.plane != r.plane) return l.plane < r.plane;
    if (l.kind != r.kind) return l.kind < r.kind;
    for (int k = 0; k < 4; k++)
        if (l.p[k] != r.p[k]) return l.p[k] < r.p[k];
    if (l.count != r.count) return l.count < r.count;
    return l.index < r.index;
}

bool key_same(const piece_key &l, const piece_key &r) {
    return l.plane == r.plane && l.kind == r.kind && l.count == r.count &&
           std::memcmp(l.p, r.p, sizeof l.p) == 0;
}

/* Below the rounding floor (tol 0), end points a few rounding steps apart
 * (an arc's end at 90 degrees, x = 6e-17, and a line's end at x = 0) are
 * one node: each end is mapped to the first end within te (*same_as[n],
 * 0 for none), and the shapes take the mapped ends; *firsts keeps the
 * ends kept, by cells of 2 te, for the crossings to meet them too. */
void snap_ends(const geometry &g, double te, std::vector<shape> *shapes, std::vector<int32_t> *same_as,
               std::unordered_multimap<uint64_t, std::pair<xy, int32_t>> *firsts) {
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
    for (shape &s : *shapes) {
        s.a = map(s.a);
        s.b = map(s.b);
        s.pa = coords(s.a);
        s.pb = coords(s.b);
    }
}

} // namespace

namespace {

/* floor((v - origin) / cell), kept within +-2^60 so that neighbours and
 * products never overflow. */
int64_t cell_of(double v, double origin, double cell) {
    double c = std::floor((v - origin) / cell);
    const double limit = 1152921504606846976.0; /* 2^60 */
    if (!(c > -limit)) return -(int64_t(1) << 60);
    if (!(c < limit)) return int64_t(1) << 60;
    return int64_t(c);
}

} // namespace

int64_t grid::col(double x) const { return cell_of(x, x0, cell); }

int64_t grid::row(double y) const { return cell_of(y, y0, cell); }

int64_t grid::find(int64_t r, int64_t c) const {
    size_t lo = 0, hi = rows.size(); /* first cell after (r, c) */
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (rows[mid] < r || (rows[mid] == r && cols[mid] <= c)) lo = mid + 1;
        else hi = mid;
    }
    return int64_t(lo) - 1;
}

namespace {

bool is_long_shape(double size, double cell) { return size / cell > double(long_cells) || !std::isfinite(size); }

/* The occupied cells of a box of ncells cells, width a row, whose first
 * cell is (row0, col0), from the shapes counted in each: (*at)[c + 1] holds
 * cell c's count. Lists each occupied cell's row, column and start in
 * out->items, and turns *at into the running sums (at[c]: where cell c's
 * shapes go). */
void list_occupied_cells(std::vector<uint64_t> *at, uint64_t ncells, uint64_t width, int64_t row0,
                         int64_t col0, grid *out) {
    std::vector<uint64_t> &counts = *at;
    size_t occupied = 0;
    for (uint64_t c = 0; c < ncells; c++) occupied += counts[c + 1] != 0;
    out->rows.reserve(occupied);
    out->cols.reserve(occupied);
    out->start.reserve(occupied + 1);
    for (uint64_t c = 0; c < ncells; c++) {
        if (counts[c + 1] != 0) {
            out->rows.push_back(row0 + int64_t(c / width));
            out->cols.push_back(col0 + int64_t(c % width));
            out->start.push_back(counts[c] + counts[c + 1]);
        }
        counts[c + 1] += counts[c];
    }
}

/* The cells (row, col) of a shape of the grid (its boxes' cells, without
 * repeats, in order), into *cells. */
void cells_of(const grid &gr, const shape &s, const std::vector<xy> &ctrl, double margin,
              std::vector<box> *boxes, std::vector<std::pair<int64_t, int64_t>> *cells) {
    boxes->clear();
    cells->clear();
    shape_boxes(s, ctrl, gr.cell, margin, boxes);
    for (const box &b : *boxes)
        for (int64_t y = gr.row(b.y0); y <= gr.row(b.y1); y++)
            for (int64_t x = gr.col(b.x0); x <= gr.col(b.x1); x++) cells->push_back({y, x});
    if (boxes->size() > 1) { /* neighbouring boxes share cells */
        std::sort(cells->begin(), cells->end());
        cells->erase(std::unique(cells->begin(), cells->end()), cells->end());
    }
}

/* The cells and their shapes of out (whose x0, y0 and cell are set) where
 * the box of the drawing `all`, widened by two cells, holds few cells: a
 * shape's cells (within a cell of that box) are then numbered row by row
 * over it, 4 bytes each, and counted straight into place. False, with out
 * unchanged, where the box holds too many cells or a shape has a cell
 * outside it; then the general form does the work. */
bool numbered_cells(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                    int helpers, const box &all, const std::vector<double> &sizes, grid *out) {
    const grid &gr = *out;
    const size_t n = shapes.size();
    const int64_t r0 = gr.row(all.y0) - 2, r1 = gr.row(all.y1) + 2;
    const int64_t c0 = gr.col(all.x0) - 2, c1 = gr.col(all.x1) + 2;
    const uint64_t room = 16 * uint64_t(n) + 65536;
    if (!(r1 > r0 && c1 > c0) || uint64_t(r1 - r0) >= room || uint64_t(c1 - c0) >= room) return false;
    const uint64_t width = uint64_t(c1 - c0) + 1, ncells = (uint64_t(r1 - r0) + 1) * width;
    if (ncells > room || ncells >= UINT32_MAX) return false;
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 14);
    auto stretch_begin = [&](int64_t k) { return size_t(uint64_t(n) * uint64_t(k) / uint64_t(stretches)); };
    struct stretch_cells {
        std::vector<uint32_t> cells; /* shape after shape */
        bool outside = false;
    };
    std::vector<stretch_cells> parts(static_cast<size_t>(stretches));
    std::vector<uint32_t> count(n, 0); /* cells of each shape; 0 for a long one */
    std::atomic<bool> outside{false};
    for_each_item(stretches, helpers, [&](int64_t k) {
        stretch_cells &part = parts[size_t(k)];
        std::vector<box> boxes;
        std::vector<std::pair<int64_t, int64_t>> cells;
        size_t first = stretch_begin(k), last = stretch_begin(k + 1);
        part.cells.reserve(3 * (last - first));
        for (size_t i = first; i < last && !outside.load(std::memory_order_relaxed); i++) {
            if (is_long_shape(sizes[i], gr.cell)) continue;
            cells_of(gr, shapes[i], ctrl, margin, &boxes, &cells);
            for (const auto &c : cells) {
                if (c.first < r0 || c.first > r1 || c.second < c0 || c.second > c1) {
                    outside.store(true);
                    break;
                }
                part.cells.push_back(uint32_t(uint64_t(c.first - r0) * width + uint64_t(c.second - c0)));
            }
            count[i] = uint32_t(cells.size());
        }
    });
    if (outside.load()) return false;
    uint64_t nentries = 0;
    for (const stretch_cells &part : parts) nentries += part.cells.size();
    /* The counting and the placing in bands of cell numbers, one a thread:
     * each reads every entry and keeps to its own cells, so the shapes of
     * a cell still come in order. */
    const int64_t bands = helpers > 0 && nentries > (1u << 16) ? int64_t(helpers) + 1 : 1;
    auto band_begin = [&](int64_t b) { return uint64_t(ncells) * uint64_t(b) / uint64_t(bands); };
    std::vector<uint64_t> at(ncells + 1, 0);
    for_each_item(bands, helpers, [&](int64_t b) {
        const uint64_t lo = band_begin(b), hi = band_begin(b + 1);
        for (const stretch_cells &part : parts)
            for (uint32_t c : part.cells)
                if (c >= lo && c < hi) at[c + 1]++;
    });
    list_occupied_cells(&at, ncells, width, r0, c0, out);
    out->items.resize(nentries);
    for (size_t i = 0; i < n; i++)
        if (is_long_shape(sizes[i], gr.cell)) out->long_shapes.push_back(int32_t(i));
    for_each_item(bands, helpers, [&](int64_t b) {
        const uint64_t lo = band_begin(b), hi = band_begin(b + 1);
        for (int64_t k = 0; k < stretches; k++) {
            const std::vector<uint32_t> &cells = parts[size_t(k)].cells;
            size_t next = 0;
            for (size_t i = stretch_begin(k); i < stretch_begin(k + 1); i++)
                for (uint32_t m = 0; m < count[i]; m++) {
                    uint32_t c = cells[next++];
                    if (c >= lo && c < hi) out->items[at[c]++] = int32_t(i);
                }
        }
    });
    return true;
}

} // namespace

void build_grid(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                int helpers, grid *out) {
    *out = grid{};
    out->start.assign(1, 0);
    if (shapes.empty()) return;
    const double inf = std::numeric_limits<double>::infinity();
    const size_t n = shapes.size();
    /* The shapes are taken in stretches of consecutive shapes, on the
     * run's threads; what a stretch finds is its own, and the stretches in
     * order give the shapes in order. */
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 14);
    auto stretch_begin = [&](int64_t k) { return size_t(uint64_t(n) * uint64_t(k) / uint64_t(stretches)); };
    std::vector<box> whole(n);
    std::vector<double> sizes(n);
    std::vector<box> alls(size_t(stretches), box{inf, inf, -inf, -inf});
    for_each_item(stretches, helpers, [&](int64_t k) {
        std::vector<box> boxes;
        box &all = alls[size_t(k)];
        for (size_t i = stretch_begin(k); i < stretch_begin(k + 1); i++) {
            const shape &sh = shapes[i];
            box b{std::min(sh.pa.x, sh.pb.x) - margin, std::min(sh.pa.y, sh.pb.y) - margin,
                  std::max(sh.pa.x, sh.pb.x) + margin, std::max(sh.pa.y, sh.pb.y) + margin};
            if (sh.kind != curve_kind::line) {
                boxes.clear();
                shape_boxes(sh, ctrl, inf, margin, &boxes);
                for (const box &q : boxes) {
                    b.x0 = std::min(b.x0, q.x0), b.y0 = std::min(b.y0, q.y0);
                    b.x1 = std::max(b.x1, q.x1), b.y1 = std::max(b.y1, q.y1);
                }
            }
            whole[i] = b;
            sizes[i] = std::max(b.x1 - b.x0, b.y1 - b.y0);
            all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
            all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
        }
    });
    box all{inf, inf, -inf, -inf};
    for (const box &b : alls) {
        all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
    }
    /* The side: the median size, then as much larger as keeps the long
     * shapes few (a shape of size s meets about (s / side + 1)^2 cells at
     * most; a line only about s / side + 1). */
    std::vector<double> sorted = sizes;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    double cell = sorted[sorted.size() / 2];
    sorted = std::vector<double>();
    double largest = std::max(all.x1 - all.x0, all.y1 - all.y0);
    if (!(cell > 4 * margin)) cell = 4 * margin;
    if (!(cell > 0) || !std::isfinite(cell)) cell = largest > 0 && std::isfinite(largest) ? largest : 1;
    const size_t few_long = 64 + shapes.size() / 4096;
    for (;;) {
        size_t n_long = 0;
        for (double size : sizes) n_long += size / cell > double(long_cells);
        if (n_long <= few_long || !(cell < largest)) break;
        cell *= 4;
    }
    out->x0 = all.x0, out->y0 = all.y0, out->cell = cell;
    if (numbered_cells(shapes, ctrl, margin, helpers, all, sizes, out)) {
        out->bounds = std::move(whole);
        return;
    }
    /* (row, col, shape) entries, each shape's cells without repeats, shape
     * after shape. */
    struct entry {
        int64_t row, col;
        int32_t shape;
    };
    struct stretch_entries {
        std::vector<entry> entries;
        std::vector<int32_t> long_shapes;
        int64_t rmin = INT64_MAX, rmax = INT64_MIN, cmin = INT64_MAX, cmax = INT64_MIN;
    };
    std::vector<stretch_entries> parts(static_cast<size_t>(stretches));
    const grid &gr = *out;
    for_each_item(stretches, helpers, [&](int64_t k) {
        stretch_entries &part = parts[size_t(k)];
        std::vector<box> boxes;
        std::vector<std::pair<int64_t, int64_t>> cells;
        size_t first = stretch_begin(k), last = stretch_begin(k + 1);
        part.entries.reserve(3 * (last - first));
        for (size_t i = first; i < last; i++) {
            if (is_long_shape(sizes[i], cell)) {
                part.long_shapes.push_back(int32_t(i));
                continue;
            }
            cells_of(gr, shapes[i], ctrl, margin, &boxes, &cells);
            for (const auto &c : cells) {
                part.entries.push_back({c.first, c.second, int32_t(i)});
                part.rmin = std::min(part.rmin, c.first), part.rmax = std::max(part.rmax, c.first);
                part.cmin = std::min(part.cmin, c.second), part.cmax = std::max(part.cmax, c.second);
            }
        }
    });
    out->bounds = std::move(whole);
    int64_t rmin = INT64_MAX, rmax = INT64_MIN, cmin = INT64_MAX, cmax = INT64_MIN;
    uint64_t nentries = 0;
    for (const stretch_entries &part : parts) {
        out->long_shapes.insert(out->long_shapes.end(), part.long_shapes.begin(), part.long_shapes.end());
        nentries += part.entries.size();
        rmin = std::min(rmin, part.rmin), rmax = std::max(rmax, part.rmax);
        cmin = std::min(cmin, part.cmin), cmax = std::max(cmax, part.cmax);
    }
    const uint64_t room = 4 * nentries + 4096;
    if (nentries > 0 && uint64_t(rmax - rmin) < room && uint64_t(cmax - cmin) < room &&
        (uint64_t(rmax - rmin) + 1) * (uint64_t(cmax - cmin) + 1) <= room) {
        /* Few empty cells in the occupied box: a counting sort by cell,
         * which keeps the shapes of a cell in order. */
        uint64_t width = uint64_t(cmax - cmin) + 1, ncells = (uint64_t(rmax - rmin) + 1) * width;
        auto index = [&](const entry &e) { return uint64_t(e.row - rmin) * width + uint64_t(e.col - cmin); };
        std::vector<uint64_t> at(ncells + 1, 0);
        for (const stretch_entries &part : parts)
            for (const entry &e : part.entries) at[index(e) + 1]++;
        list_occupied_cells(&at, ncells, width, rmin, cmin, out);
        out->items.resize(nentries);
        for (stretch_entries &part : parts) {
            for (const entry &e : part.entries) out->items[at[index(e)]++] = e.shape;
            part.entries = std::vector<entry>();
        }
        return;
    }
    /* A sparse drawing (parts far apart): a comparison sort. */
    std::vector<entry> entries;
    entries.reserve(nentries);
    for (stretch_entries &part : parts) {
        entries.insert(entries.end(), part.entries.begin(), part.entries.end());
        part.entries = std::vector<entry>();
    }
    std::sort(entries.begin(), entries.end(), [&](const entry &a, const entry &b) {
        if (a.row != b.row) return a.row < b.row;
        return a.col != b.col ? a.col < b.col : a.shape < b.shape;
    });
    out->items.reserve(entries.size());
    for (size_t k = 0; k < entries.size(); k++) {
        if (k == 0 || entries[k].row != entries[k - 1].row || entries[k].col != entries[k - 1].col) {
            if (k) out->start.push_back(uint64_t(k));
            out->rows.push_back(entries[k].row);
            out->cols.push_back(entries[k].col);
        }
        out->items.push_back(entries[k].shape);
    }
    if (!entries.empty()) out->start.push_back(uint64_t(entries.size()));
}

double rounding_floor(const std::vector<shape> &shapes) {
    double magnitude = 0;
    for (const shape &s : shapes)
        magnitude = std::max({magnitude, std::fabs(s.pa.x), std::fabs(s.pa.y), std::fabs(s.pb.x),
                              std::fabs(s.pb.y), s.r});
    return 64 * std::numeric_limits<double>::epsilon() * magnitude;
}

double effective_tol(double tol, const std::vector<shape> &shapes) {
    double floor_tol = rounding_floor(shapes);
    return std::isfinite(tol) && tol > floor_tol ? tol : floor_tol;
}

void find_planes(const geometry &g, double tol, planes *out) {
    out->plane_of.assign(g.curves.size(), -1);
    out->plane_z.clear();
    if (!(tol >= 0) || !std::isfinite(tol)) tol = 0;
    struct span {
        double lo, hi;
        int32_t curve;
    };
    std::vector<span> spans;
    for (size_t c = 0; c < g.curves.size(); c++) {
        const geo_curve &k = g.curves[c];
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        bool ok = k.count >= 2;
        for (uint32_t i = 0; ok && i < k.count; i++) {
            int32_t n = g.curve_points[k.first + i];
            if (n < 1 || size_t(n) > g.points.size()) {
                ok = false;
                break;
            }
            const geo_point &p = g.points[size_t(n) - 1];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) ok = false;
            lo = std::min(lo, p.z), hi = std::max(hi, p.z);
        }
        if (ok && hi - lo <= 2 * tol) spans.push_back({lo, hi, int32_t(c)});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const span &a, const span &b) { return a.lo < b.lo; });
    /* Consecutive curves whose z ranges fit in 2 tol from the group's lowest
     * share the plane in the middle of the group's range. */
    for (size_t i = 0; i < spans.size();) {
        double lo = spans[i].lo, hi = spans[i].hi;
        size_t j = i;
        while (j < spans.size() && spans[j].hi <= lo + 2 * tol) hi = std::max(hi, spans[j].hi), j++;
        if (j == i) j = i + 1;
        int32_t plane = int32_t(out->plane_z.size());
        out->plane_z.push_back(lo + (hi - lo) / 2);
        for (size_t k = i; k < j; k++) out->plane_of[size_t(spans[k].curve)] = plane;
        i = j;
    }
}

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

regions_status node_curves(geometry *g, const regions_options &o, find_or_add_fn add_point,
                           void *ctx, planes *p, regions_result *out) {
    const size_t ncurves = g->curves.size();
    /* Shapes of every plane curve, plane by plane. */
    std::vector<std::vector<int32_t>> by_plane(p->plane_z.size());
    for (size_t c = 0; c < ncurves; c++)
        if (p->plane_of[c] >= 0) by_plane[size_t(p->plane_of[c])].push_back(int32_t(c));

    std::vector<split> splits; /* by curve index */
    std::vector<uint8_t> measurable(ncurves, 0);
    struct plane_work {
        std::vector<shape> shapes;
        std::vector<xy> ctrl;
        double te = 0;
        std::unordered_multimap<uint64_t, std::pair<xy, int32_t>> known; /* below the floor */
        plane_search search;
    };
    std::vector<plane_work> work(by_plane.size());
    int64_t limit = o.max_curves > ncurves
                        ? int64_t(std::min<uint64_t>(o.max_curves - ncurves, uint64_t(INT64_MAX / 4)))
                        : 0;
    int64_t counted = 0;
    std::vector<int32_t> same_as; /* end points made one below the rounding floor */
    auto end_point = [&](int32_t n) { return size_t(n) < same_as.size() && same_as[size_t(n)] > 0 ? same_as[size_t(n)] : n; };
    /* Every plane searched, and its pieces counted, before any point is
     * stored. */
    for (size_t k = 0; k < by_plane.size(); k++) {
        plane_work &w = work[k];
        w.shapes.reserve(by_plane[k].size());
        for (int32_t c : by_plane[k]) {
            shape s;
            if (make_shape(*g, c, &w.ctrl, &s)) {
                w.shapes.push_back(s);
                measurable[size_t(c)] = 1;
            }
        }
        w.te = effective_tol(o.tol, w.shapes);
        if (!(o.tol >= w.te)) snap_ends(*g, w.te, &w.shapes, &same_as, &w.known);
        grid gr;
        build_grid(w.shapes, w.ctrl, w.te * 1.01, o.helpers, &gr);
        plane_search &search = w.search;
        search.shapes = &w.shapes;
        search.ctrl = &w.ctrl;
        search.gr = &gr;
        search.te = w.te;
        search.floor = rounding_floor(w.shapes);
        search.limit = limit - counted;
        search_plane(&search, o.helpers);
        search.gr = nullptr;
        if (search.exceeded.load()) return regions_status::too_many_pieces;
        counted += search.total.load();
    }
    std::vector<double> te_of_plane(by_plane.size(), 0);
    for (size_t k = 0; k < by_plane.size(); k++) {
        plane_work &w = work[k];
        te_of_plane[k] = w.te;
        pass storing;
        storing.points = &g->points;
        storing.add_point = add_point;
        storing.ctx = ctx;
        storing.z = p->plane_z[k];
        storing.merge_crossings = !(o.tol >= w.te);
        storing.cell = 2 * w.te > 0 ? 2 * w.te : 1;
        storing.made.swap(w.known);
        if (!store_findings(w.search, &storing, w.te)) return regions_status::out_of_memory;
        out->crossings_left += storing.left;
        for (split &s : storing.splits) {
            s.shape = w.shapes[size_t(s.shape)].curve;
            splits.push_back(s);
        }
        w.shapes = std::vector<shape>();
        w.ctrl = std::vector<xy>();
        w.search.found = std::vector<findings>();
    }
    sort_splits(&splits, ncurves);

    /* The rebuilt list: every curve in place, split ones by their pieces. */
    std::vector<geo_curve> curves;
    std::vector<int32_t> points;
    std::vector<int32_t> plane_of;
    std::vector<int32_t> chain;
    curves.reserve(ncurves + splits.size());
    plane_of.reserve(ncurves + splits.size());
    points.reserve(g->curve_points.size() + 3 * splits.size());
    auto coords = [&](int32_t n) {
        const geo_point &q = g->points[size_t(n) - 1];
        return xy{q.x, q.y};
    };
    auto add_curve = [&](curve_kind kind, int32_t layer, const int32_t *pts, uint32_t count, int32_t plane) {
        curves.push_back({kind, layer, uint32_t(points.size()), count});
        points.insert(points.end(), pts, pts + count);
        plane_of.push_back(plane);
    };
    size_t next = 0;
    for (size_t c = 0; c < ncurves; c++) {
        const geo_curve k = g->curves[c];
        const int32_t *pts = g->curve_points.data() + k.first;
        int32_t plane = p->plane_of[c];
        size_t first_split = next;
        while (next < splits.size() && splits[next].shape == int32_t(c)) next++;
        if (plane < 0 || !measurable[c]) {
            add_curve(k.kind, k.layer, pts, k.count, plane);
            continue;
        }
        double te = te_of_plane[size_t(plane)];
        /* The chain of points along the curve: start, splits by parameter,
         * end, without repeats. */
        int32_t start = end_point(pts[0]), end = end_point(pts[k.count - 1]);
        chain.assign(1, start);
        for (size_t s = first_split; s < next; s++)
            if (splits[s].point != chain.back() && splits[s].point != end) chain.push_back(splits[s].point);
        chain.push_back(end);
        for (size_t s = 0; s + 1 < chain.size(); s++) {
            int32_t a = chain[s], b = chain[s + 1];
            if (a == b || norm(sub(coords(b), coords(a))) < te) {
                out->short_removed++;
                continue;
            }
            if (chain.size() == 2) {
                add_curve(k.kind, k.layer, pts, k.count, plane);
                points[curves.back().first] = a;
                points[curves.back().first + k.count - 1] = b;
            } else if (k.kind == curve_kind::line) {
                int32_t piece[2] = {a, b};
                add_curve(k.kind, k.layer, piece, 2, plane);
            } else {
                int32_t piece[3] = {a, pts[1], b};
                add_curve(k.kind, k.layer, piece, 3, plane);
            }
        }
    }

    /* Overlapping duplicates: the first of equal pieces stays. Equal keys
     * share their first point: the keys are counted into one bucket per
     * first point (in curve order), then each bucket sorted. Keys of a
     * bucket are then in key_less order and equal keys next to one
     * another, as in a sort of them all. */
    auto key_of = [&](size_t c) {
        const geo_curve &k = curves[c];
        const int32_t *q = points.data() + k.first;
        piece_key key{plane_of[c], int32_t(k.kind), {0, 0, 0, 0}, k.count, uint32_t(c)};
        int32_t a = q[0], b = q[k.count - 1];
        switch (k.kind) {
        case curve_kind::line:
            key.p[0] = std::min(a, b), key.p[1] = std::max(a, b);
            break;
        case curve_kind::circle_arc:
            key.p[0] = a, key.p[1] = b, key.p[2] = q[1];
            break;
        case curve_kind::ellipse_arc: /* the shorter way: either direction */
            key.p[0] = std::min(a, b), key.p[1] = std::max(a, b), key.p[2] = q[1], key.p[3] = q[2];
            break;
        case curve_kind::bezier: {
            bool flip = a > b;
            key.p[0] = flip ? b : a, key.p[1] = flip ? a : b;
            key.p[2] = flip ? q[k.count - 2] : q[1];
            key.p[3] = k.count > 3 ? (flip ? q[1] : q[k.count - 2]) : 0;
            break;
        }
        }
        return key;
    };
    const size_t npoints = g->points.size() + 2;
    auto bucket = [&](const piece_key &key) {
        return key.p[0] >= 1 && size_t(key.p[0]) < npoints ? size_t(key.p[0]) : size_t(0);
    };
    std::vector<uint32_t> at(npoints + 1, 0);
    for (size_t c = 0; c < curves.size(); c++)
        if (plane_of[c] >= 0) at[bucket(key_of(c)) + 1]++;
    for (size_t b = 0; b < npoints; b++) at[b + 1] += at[b];
    std::vector<piece_key> keys(at[npoints]);
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (size_t c = 0; c < curves.size(); c++) {
            if (plane_of[c] < 0) continue;
            piece_key key = key_of(c);
            keys[fill[bucket(key)]++] = key;
        }
    }
    for (size_t b = 0; b < npoints; b++)
        if (at[b + 1] - at[b] > 1) std::sort(keys.begin() + at[b], keys.begin() + at[b + 1], key_less);
    std::vector<uint32_t>().swap(at);
    std::vector<uint8_t> drop(curves.size(), 0);
    for (size_t i = 1; i < keys.size(); i++) {
        if (!key_same(keys[i], keys[i - 1])) continue;
        if (keys[i].kind == int32_t(curve_kind::bezier)) {
            /* Equal keys are a duplicate only when every control point is. */
            const geo_curve &x = curves[keys[i].index], &y = curves[keys[i - 1].index];
            bool same = true, reversed = true;
            for (uint32_t m = 0; m < x.count; m++) {
                same = same && points[x.first + m] == points[y.first + m];
                reversed = reversed && points[x.first + m] == points[y.first + x.count - 1 - m];
            }
            if (!same && !reversed) continue;
        }
        /* keys[i - 1] is the earlier (or an equal, already dropped one that
         * in turn had an earlier twin): drop the later. */
        drop[keys[i].index] = 1;
    }
    std::vector<geo_curve> kept;
    std::vector<int32_t> kept_plane;
    kept.reserve(curves.size());
    for (size_t c = 0; c < curves.size(); c++) {
        if (drop[c]) {
            out->duplicates_removed++;
            continue;
        }
        kept.push_back(curves[c]);
        kept_plane.push_back(plane_of[c]);
    }
    out->pieces_added = int64_t(kept.size()) - int64_t(ncurves);
    g->curves.swap(kept);
    g->curve_points.swap(points);
    p->plane_of.swap(kept_plane);
    return regions_status::ok;
}

} // namespace regions_detail
