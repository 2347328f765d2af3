/* open_ends.cpp -- the open ends of a traced drawing and their report
 * (open_ends.h).
 *
 * Every point where a plane curve ends is marked with the curve ends met
 * there; those met once are the open ends. The nearest end of each is
 * searched in a k-d tree over all the end points (split at the median, the
 * axes in turn; its subtrees split on the run's threads), so that ends
 * crowded into one small place cost a logarithmic search each, like
 * scattered ones; the search starts with the reach as its bound. Ties in
 * distance go to the lower point number, so the nearest end is the one
 * point it names whatever the tree's shape, and the report is the same on
 * every run and for any number of threads. */
#include "open_ends.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>

#include "stages.h"
#include "work_items.h"

namespace {

double coordinate(const geo_point &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

/* An end point in the k-d tree, its coordinates beside its number so that
 * the tree's work stays in its own array. */
struct kd_item {
    geo_point p;
    int32_t number;
    int32_t other_end; /* of an open end, the other end of its curve; else 0 */
};

/* The k-d tree: items[lo, hi) holds a subtree whose root is the middle
 * item; the lower half lies at or below the root's coordinate on its axis,
 * the upper half at or above it. The axes taken are those on which the
 * ends differ at all (a flat drawing's are x and y), in turn by depth:
 * a subtree at depth d splits on axes[d % axis_count] (axis_at). */
struct kd_tree {
    std::vector<kd_item> items;
    int axes[3] = {0, 1, 2};
    int axis_count = 3;

    int axis_at(int depth) const { return axes[depth % axis_count]; }
};

/* Puts the root of the subtree items[lo, hi) at depth in the middle, its
 * lower half below and its upper half above it; returns the middle. */
size_t split_subtree(kd_tree *t, size_t lo, size_t hi, int depth) {
    const int axis = t->axis_at(depth);
    const size_t middle = lo + (hi - lo) / 2;
    auto first = t->items.begin();
    std::nth_element(first + static_cast<std::ptrdiff_t>(lo), first + static_cast<std::ptrdiff_t>(middle),
                     first + static_cast<std::ptrdiff_t>(hi), [axis](const kd_item &a, const kd_item &b) {
                         return coordinate(a.p, axis) < coordinate(b.p, axis);
                     });
    return middle;
}

void build(kd_tree *t, size_t lo, size_t hi, int depth) {
    while (hi - lo > 1) {
        size_t middle = split_subtree(t, lo, hi, depth);
        build(t, lo, middle, depth + 1);
        lo = middle + 1;
        ++depth;
    }
}

/* build over the whole tree on 1 + helpers threads: the top levels' subtrees
 * split level by level, those of one level on the threads, then the
 * subtrees below built one per item. Every subtree is split by the same
 * calls as build makes, in its own range, so the tree is the same. */
void build_tree(kd_tree *t, int helpers) {
    struct subtree {
        size_t lo, hi;
        int depth;
    };
    std::vector<subtree> level{{0, t->items.size(), 0}};
    const size_t few = 64, small = size_t(1) << 14;
    while (level.size() < few && level.front().hi - level.front().lo > small) {
        std::vector<subtree> below(2 * level.size());
        for_each_item(int64_t(level.size()), helpers, [&](int64_t i) {
            const subtree &s = level[size_t(i)];
            size_t middle = s.hi - s.lo > 1 ? split_subtree(t, s.lo, s.hi, s.depth) : s.lo;
            below[2 * size_t(i)] = {s.lo, middle, s.depth + 1};
            below[2 * size_t(i) + 1] = {std::min(middle + 1, s.hi), s.hi, s.depth + 1};
        });
        level.swap(below);
    }
    for_each_item(int64_t(level.size()), helpers, [&](int64_t i) {
        build(t, level[size_t(i)].lo, level[size_t(i)].hi, level[size_t(i)].depth);
    });
}

/* Chooses the tree's axes: those on which the items differ (x alone when
 * they differ on none). */
void choose_axes(kd_tree *t) {
    t->axis_count = 0;
    for (int a = 0; a < 3; ++a) {
        bool differ = false;
        for (const kd_item &i : t->items)
            if (coordinate(i.p, a) != coordinate(t->items[0].p, a)) {
                differ = true;
                break;
            }
        if (differ) t->axes[t->axis_count++] = a;
    }
    if (t->axis_count == 0) t->axes[t->axis_count++] = 0;
}

/* The nearest-end query: the point, the two numbers it may not answer, and
 * the best found so far (number 0 for none yet: best_squared is then the
 * reach squared, which a point at that distance still meets). */
struct nearest_query {
    geo_point q;
    int32_t self, other_end;
    double best_squared;
    int32_t best = 0;
    geo_point best_point{0, 0, 0};
};

void search(const kd_tree &t, size_t lo, size_t hi, int depth, nearest_query *n) {
    for (; hi > lo; ++depth) {
        const int axis = t.axis_at(depth);
        size_t middle = lo + (hi - lo) / 2;
        const kd_item &item = t.items[middle];
        if (item.number != n->self && item.number != n->other_end) {
            double dx = item.p.x - n->q.x, dy = item.p.y - n->q.y, dz = item.p.z - n->q.z;
            double d = dx * dx + dy * dy + dz * dz;
            if (d < n->best_squared ||
                (d == n->best_squared && (n->best == 0 || item.number < n->best))) {
                n->best_squared = d;
                n->best = item.number;
                n->best_point = item.p;
            }
        }
        double off = coordinate(n->q, axis) - coordinate(item.p, axis);
        /* the near side first; the far side only when the splitting plane
         * lies within the best distance */
        size_t near_lo = off <= 0 ? lo : middle + 1, near_hi = off <= 0 ? middle : hi;
        size_t far_lo = off <= 0 ? middle + 1 : lo, far_hi = off <= 0 ? hi : middle;
        search(t, near_lo, near_hi, depth + 1, n);
        if (off * off > n->best_squared) return;
        lo = far_lo;
        hi = far_hi;
    }
}

/* Calls end(number, other) for both ends of every plane curve of g among
 * curve indices [first, last), start first. */
template <typename F>
void each_plane_curve_end(const geometry &g, const regions_detail::planes &planes, size_t first, size_t last,
                          F &&end) {
    for (size_t c = first; c < last; ++c) {
        if (planes.plane_of[c] < 0) continue;
        const geo_curve &k = g.curves[c];
        int32_t start = g.curve_points[k.first], finish = g.curve_points[k.first + k.count - 1];
        end(start, finish);
        end(finish, start);
    }
}

/* Curve end bits of a point (met_once is set by the first end there,
 * met_again by any later one). */
const uint8_t met_once = 1, met_again = 2;

/* The tree's items: the points where plane curves end, in number order;
 * empty when no point is an open end. The curves' ends are marked at their
 * points in stretches of curves on 1 + helpers threads (the bits are the
 * same in any order), then an open end's other end is noted by the one
 * curve ending there. */
std::vector<kd_item> plane_curve_ends(const geometry &g, double tol, int helpers) {
    regions_detail::planes planes;
    regions_detail::find_planes(g, tol, helpers, &planes);
    const size_t npoints = g.points.size() + 1, ncurves = g.curves.size();
    std::unique_ptr<std::atomic<uint8_t>[]> met(new std::atomic<uint8_t>[npoints]);
    std::vector<int32_t> other_end(npoints, 0);
    const int64_t point_stretches = items_for(int64_t(npoints), helpers, 1 << 16);
    for_each_stretch(npoints, point_stretches, helpers, [&](int64_t, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) met[i].store(0, std::memory_order_relaxed);
    });
    const int64_t curve_stretches = items_for(int64_t(ncurves), helpers, 1 << 15);
    for_each_stretch(ncurves, curve_stretches, helpers, [&](int64_t, size_t first, size_t last) {
        each_plane_curve_end(g, planes, first, last, [&](int32_t number, int32_t) {
            if (met[size_t(number)].fetch_or(met_once, std::memory_order_relaxed) & met_once)
                met[size_t(number)].fetch_or(met_again, std::memory_order_relaxed);
        });
    });
    std::vector<size_t> listed(size_t(point_stretches) + 1, 0); /* points with ends, then where they go */
    for_each_stretch(npoints, point_stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) listed[size_t(k) + 1] += met[i].load(std::memory_order_relaxed) != 0;
    });
    for (size_t k = 0; k < size_t(point_stretches); ++k) listed[k + 1] += listed[k];
    for_each_stretch(ncurves, curve_stretches, helpers, [&](int64_t, size_t first, size_t last) {
        each_plane_curve_end(g, planes, first, last, [&](int32_t number, int32_t other) {
            if (met[size_t(number)].load(std::memory_order_relaxed) == met_once) other_end[size_t(number)] = other;
        });
    });
    std::vector<kd_item> items;
    if (std::all_of(other_end.begin(), other_end.end(), [](int32_t n) { return n == 0; })) return items;
    items.resize(listed.back());
    for_each_stretch(npoints, point_stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t at = listed[size_t(k)];
        for (size_t i = first; i < last; ++i)
            if (met[i].load(std::memory_order_relaxed) != 0)
                items[at++] = kd_item{g.points[i - 1], int32_t(i), other_end[i]};
    });
    return items;
}

/* Whether a comes before b in the report: nearest gaps first, then by
 * place (of the end, then of its nearest); ends without a nearest one
 * last, by place. */
bool reported_before(const open_end &a, const open_end &b) {
    if (a.has_nearest != b.has_nearest) return a.has_nearest;
    if (a.has_nearest && a.distance != b.distance) return a.distance < b.distance;
    const geo_point *pa[2] = {&a.at, &a.nearest}, *pb[2] = {&b.at, &b.nearest};
    for (int k = 0; k < 2; ++k) {
        if (pa[k]->x != pb[k]->x) return pa[k]->x < pb[k]->x;
        if (pa[k]->y != pb[k]->y) return pa[k]->y < pb[k]->y;
        if (pa[k]->z != pb[k]->z) return pa[k]->z < pb[k]->z;
    }
    return false;
}

/* The smallest number of two significant digits above gap. */
double two_digits_above(double gap) {
    double unit = std::pow(10.0, std::floor(std::log10(gap)) - 1);
    double above = (std::floor(gap / unit) + 1) * unit;
    while (!(above > gap)) above += unit;
    return above;
}

/* -0 as 0, for the text. */
double shown(double v) { return v + 0.0; }

/* The open end item with its nearest end within reach (squared). */
open_end nearest_end(const kd_tree &t, const kd_item &item, double reach_squared) {
    open_end o;
    o.at = item.p;
    nearest_query n{item.p, item.number, item.other_end, reach_squared};
    search(t, 0, t.items.size(), 0, &n);
    if (n.best != 0) {
        o.has_nearest = true;
        o.nearest = n.best_point;
        o.distance = std::sqrt(n.best_squared);
        o.axis_gap = std::max({std::fabs(o.nearest.x - o.at.x), std::fabs(o.nearest.y - o.at.y),
                               std::fabs(o.nearest.z - o.at.z)});
    }
    return o;
}

} // namespace

open_end_report find_open_ends(const geometry &g, double tol, double reach, int helpers) {
    open_end_report r;
    kd_tree tree;
    tree.items = plane_curve_ends(g, tol, helpers);
    if (tree.items.empty()) return r;
    choose_axes(&tree);
    build_tree(&tree, helpers);
    /* the open ends in the tree's order, where neighbours are near: their
     * searches then walk the same parts of the tree one after another */
    std::vector<size_t> open;
    for (size_t i = 0; i < tree.items.size(); ++i)
        if (tree.items[i].other_end != 0) open.push_back(i);
    const double within = reach >= 0 ? reach : 0;
    r.ends.resize(open.size());
    int64_t stretches = items_for(static_cast<int64_t>(open.size()), helpers, 4096);
    for_each_stretch(open.size(), stretches, helpers, [&](int64_t, size_t first, size_t last) {
        for (size_t k = first; k < last; ++k)
            r.ends[k] = nearest_end(tree, tree.items[open[k]], within * within);
    });
    std::sort(r.ends.begin(), r.ends.end(), reported_before);
    double widest = 0; /* the widest gap a little over tol */
    for (const open_end &o : r.ends)
        if (o.has_nearest && o.axis_gap <= 10 * tol && o.axis_gap > widest) widest = o.axis_gap;
    if (widest > 0) {
        r.closing_tol = two_digits_above(widest);
        for (const open_end &o : r.ends) r.closed += o.has_nearest && o.axis_gap < r.closing_tol;
    }
    return r;
}

std::string open_end_lines(const open_end_report &r) {
    std::string text;
    char line[256];
    const size_t shown_ends = std::min<size_t>(r.ends.size(), 10);
    for (size_t k = 0; k < shown_ends; ++k) {
        const open_end &o = r.ends[k];
        if (o.has_nearest)
            snprintf(line, sizeof line, "cadscribe: open end at (%g, %g): %g from the end at (%g, %g)\n",
                     shown(o.at.x), shown(o.at.y), o.distance, shown(o.nearest.x), shown(o.nearest.y));
        else
            snprintf(line, sizeof line,
                     "cadscribe: open end at (%g, %g): no other end within 1%% of the drawing\n",
                     shown(o.at.x), shown(o.at.y));
        text += line;
    }
    if (r.closed > 0) {
        snprintf(line, sizeof line,
                 "cadscribe: %" PRId64 " open ends; a tolerance of %g would close %" PRId64 " of them\n",
                 static_cast<int64_t>(r.ends.size()), r.closing_tol, r.closed);
        text += line;
    }
    return text;
}
