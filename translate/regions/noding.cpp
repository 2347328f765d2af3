/* noding.cpp -- the splitting of a plane's lines and circular arcs where
 * they meet, and the rebuilt curve list (stages.h).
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
 * the storing of its findings. */
struct plane_work {
    std::vector<shape> shapes;
    std::vector<xy> ctrl;
    double te = 0;
    std::unordered_multimap<uint64_t, std::pair<xy, int32_t>> known; /* below the floor */
    plane_search search;
};

/* The noding of one run: the planes' work, the end points made one below
 * the rounding floor, the splits and which curves could be measured. */
struct noding_run {
    geometry *g;
    const regions_options *o;
    planes *p;
    std::vector<plane_work> work;
    std::vector<int32_t> same_as; /* end points made one below the rounding floor */
    std::vector<uint8_t> measurable;
    std::vector<split> splits;    /* by curve index */
    std::vector<double> te_of_plane;

    int32_t end_point(int32_t n) const {
        return size_t(n) < same_as.size() && same_as[size_t(n)] > 0 ? same_as[size_t(n)] : n;
    }
};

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
    run->measurable.assign(ncurves, 0);
    run->work = std::vector<plane_work>(by_plane.size());
    int64_t limit = o.max_curves > ncurves
                        ? int64_t(std::min<uint64_t>(o.max_curves - ncurves, uint64_t(INT64_MAX / 4)))
                        : 0;
    int64_t counted = 0;
    for (size_t k = 0; k < by_plane.size(); k++) {
        plane_work &w = run->work[k];
        w.shapes.reserve(by_plane[k].size());
        for (int32_t c : by_plane[k]) {
            shape s;
            if (make_shape(g, c, &w.ctrl, &s)) {
                w.shapes.push_back(s);
                run->measurable[size_t(c)] = 1;
            }
        }
        w.te = effective_tol(o.tol, w.shapes);
        if (!(o.tol >= w.te)) snap_ends(g, w.te, &w.shapes, &run->same_as, &w.known);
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
    return regions_status::ok;
}

/* Every plane's findings stored in plane order (the crossings' points
 * made), into run->splits by curve index and sorted; the planes' shapes
 * and findings released. False when no point could be had. */
bool store_planes(noding_run *run, find_or_add_fn add_point, void *ctx, regions_result *out) {
    run->te_of_plane.assign(run->work.size(), 0);
    for (size_t k = 0; k < run->work.size(); k++) {
        plane_work &w = run->work[k];
        run->te_of_plane[k] = w.te;
        pass storing;
        storing.points = &run->g->points;
        storing.add_point = add_point;
        storing.ctx = ctx;
        storing.z = run->p->plane_z[k];
        storing.merge_crossings = !(run->o->tol >= w.te);
        storing.cell = 2 * w.te > 0 ? 2 * w.te : 1;
        storing.made.swap(w.known);
        if (!store_findings(w.search, &storing, w.te)) return false;
        out->crossings_left += storing.left;
        for (split &s : storing.splits) {
            s.shape = w.shapes[size_t(s.shape)].curve;
            run->splits.push_back(s);
        }
        w.shapes = std::vector<shape>();
        w.ctrl = std::vector<xy>();
        w.search.found = std::vector<findings>();
    }
    sort_splits(&run->splits, run->g->curves.size());
    return true;
}

/* The rebuilt curve list, before its duplicates are dropped. */
struct piece_list {
    std::vector<geo_curve> curves;
    std::vector<int32_t> points;
    std::vector<int32_t> plane_of;

    void add(curve_kind kind, int32_t layer, const int32_t *pts, uint32_t count, int32_t plane) {
        curves.push_back({kind, layer, uint32_t(points.size()), count});
        points.insert(points.end(), pts, pts + count);
        plane_of.push_back(plane);
    }
};

/* Every curve in place, a split one by its pieces along the chain of its
 * points (start, splits by parameter, end, without repeats); pieces
 * shorter than the plane's te are left out and counted. */
void rebuild_curves(const noding_run &run, piece_list *pieces, regions_result *out) {
    const geometry &g = *run.g;
    const std::vector<split> &splits = run.splits;
    const size_t ncurves = g.curves.size();
    pieces->curves.reserve(ncurves + splits.size());
    pieces->plane_of.reserve(ncurves + splits.size());
    pieces->points.reserve(g.curve_points.size() + 3 * splits.size());
    auto coords = [&](int32_t n) {
        const geo_point &q = g.points[size_t(n) - 1];
        return xy{q.x, q.y};
    };
    std::vector<int32_t> chain;
    size_t next = 0;
    for (size_t c = 0; c < ncurves; c++) {
        const geo_curve k = g.curves[c];
        const int32_t *pts = g.curve_points.data() + k.first;
        int32_t plane = run.p->plane_of[c];
        size_t first_split = next;
        while (next < splits.size() && splits[next].shape == int32_t(c)) next++;
        if (plane < 0 || !run.measurable[c]) {
            pieces->add(k.kind, k.layer, pts, k.count, plane);
            continue;
        }
        double te = run.te_of_plane[size_t(plane)];
        int32_t start = run.end_point(pts[0]), end = run.end_point(pts[k.count - 1]);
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
                pieces->add(k.kind, k.layer, pts, k.count, plane);
                pieces->points[pieces->curves.back().first] = a;
                pieces->points[pieces->curves.back().first + k.count - 1] = b;
            } else if (k.kind == curve_kind::line) {
                int32_t piece[2] = {a, b};
                pieces->add(k.kind, k.layer, piece, 2, plane);
            } else {
                int32_t piece[3] = {a, pts[1], b};
                pieces->add(k.kind, k.layer, piece, 3, plane);
            }
        }
    }
}

/* The key of piece c of the list (piece_key). */
piece_key key_of(const piece_list &pieces, size_t c) {
    const geo_curve &k = pieces.curves[c];
    const int32_t *q = pieces.points.data() + k.first;
    piece_key key{pieces.plane_of[c], int32_t(k.kind), {0, 0, 0, 0}, k.count, uint32_t(c)};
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
}

/* The keys of the plane pieces in key_less order. Equal keys share their
 * first point: the keys are counted into one bucket per first point (in
 * curve order), then each bucket sorted; keys of a bucket are then in
 * key_less order and equal keys next to one another, as in a sort of them
 * all. */
std::vector<piece_key> sorted_keys(const piece_list &pieces, size_t npoints) {
    auto bucket = [&](const piece_key &key) {
        return key.p[0] >= 1 && size_t(key.p[0]) < npoints ? size_t(key.p[0]) : size_t(0);
    };
    std::vector<uint32_t> at(npoints + 1, 0);
    for (size_t c = 0; c < pieces.curves.size(); c++)
        if (pieces.plane_of[c] >= 0) at[bucket(key_of(pieces, c)) + 1]++;
    for (size_t b = 0; b < npoints; b++) at[b + 1] += at[b];
    std::vector<piece_key> keys(at[npoints]);
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (size_t c = 0; c < pieces.curves.size(); c++) {
            if (pieces.plane_of[c] < 0) continue;
            piece_key key = key_of(pieces, c);
            keys[fill[bucket(key)]++] = key;
        }
    }
    for (size_t b = 0; b < npoints; b++)
        if (at[b + 1] - at[b] > 1) std::sort(keys.begin() + at[b], keys.begin() + at[b + 1], key_less);
    return keys;
}

/* Overlapping duplicates: of equal pieces the first stays. Writes the kept
 * curves into g (and p->plane_of) and counts what was dropped. */
void drop_duplicates(piece_list *pieces, geometry *g, planes *p, regions_result *out) {
    const size_t ncurves = g->curves.size();
    std::vector<piece_key> keys = sorted_keys(*pieces, g->points.size() + 2);
    std::vector<uint8_t> drop(pieces->curves.size(), 0);
    for (size_t i = 1; i < keys.size(); i++) {
        if (!key_same(keys[i], keys[i - 1])) continue;
        if (keys[i].kind == int32_t(curve_kind::bezier)) {
            /* Equal keys are a duplicate only when every control point is. */
            const geo_curve &x = pieces->curves[keys[i].index], &y = pieces->curves[keys[i - 1].index];
            bool same = true, reversed = true;
            for (uint32_t m = 0; m < x.count; m++) {
                same = same && pieces->points[x.first + m] == pieces->points[y.first + m];
                reversed = reversed && pieces->points[x.first + m] == pieces->points[y.first + x.count - 1 - m];
            }
            if (!same && !reversed) continue;
        }
        /* keys[i - 1] is the earlier (or an equal, already dropped one that
         * in turn had an earlier twin): drop the later. */
        drop[keys[i].index] = 1;
    }
    std::vector<geo_curve> kept;
    std::vector<int32_t> kept_plane;
    kept.reserve(pieces->curves.size());
    for (size_t c = 0; c < pieces->curves.size(); c++) {
        if (drop[c]) {
            out->duplicates_removed++;
            continue;
        }
        kept.push_back(pieces->curves[c]);
        kept_plane.push_back(pieces->plane_of[c]);
    }
    out->pieces_added = int64_t(kept.size()) - int64_t(ncurves);
    g->curves.swap(kept);
    g->curve_points.swap(pieces->points);
    p->plane_of.swap(kept_plane);
}

} // namespace

regions_status node_curves(geometry *g, const regions_options &o, find_or_add_fn add_point,
                           void *ctx, planes *p, regions_result *out) {
    noding_run run{g, &o, p, {}, {}, {}, {}, {}};
    regions_status status = search_planes(&run);
    if (status != regions_status::ok) return status;
    if (!store_planes(&run, add_point, ctx, out)) return regions_status::out_of_memory;
    piece_list pieces;
    rebuild_curves(run, &pieces, out);
    run = noding_run{g, &o, p, {}, {}, {}, {}, {}};
    drop_duplicates(&pieces, g, p, out);
    return regions_status::ok;
}

} // namespace regions_detail
