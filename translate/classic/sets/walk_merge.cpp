/* walk_merge.cpp -- the merge within tol through the walk (walk_merge.h).
 *
 * The merge rule on an axis, |a - b| < tol as computed (merge_cells.h),
 * holds for the b of an interval about a: the computed difference grows
 * with the distance. So in the walk the points within tol of p on x are a
 * stretch about p, made of runs of one x each ascending by y: p's own run
 * and the runs beside it whose x merges with p's (found once for every
 * point of the run). In each run the points within tol on y are again a
 * stretch, galloped to from p in its own run (most points look at a few
 * neighbours only), bisected in the others, and then read one by one, z
 * checked. A point with an infinite coordinate merges with none: it
 * stands, and the finite points' intervals never reach it. As through the
 * cells, the points with no earlier one within tol stand (found on the
 * threads, the walk in stretches), then the others, in number order, take
 * the first standing point within tol, or stand. */
#include "walk_merge.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "merge_cells.h"
#include "work_items.h"

namespace {

/* Runs of one x and points within tol on y that one point may look at
 * before the walk counts as crowded. */
enum { LOOKS_MOST = 256 };
enum { STRETCH_LEAST = 1 << 14 };
const int32_t NONE = -1;

/* The first position of [floor, ceiling] where below turns false, given
 * that it is true on a prefix and false at s: galloped down from s. */
template <typename Below>
size_t gallop_down(const walk_point *w, size_t floor, size_t s, Below below) {
    size_t lo = floor, hi = s;
    for (size_t step = 1; hi - floor >= step; step *= 2) {
        if (below(w[hi - step])) {
            lo = hi - step + 1;
            break;
        }
        hi -= step;
    }
    return size_t(std::partition_point(w + lo, w + hi, below) - w);
}

/* The first position of (s, ceiling] where within turns false, given that
 * it is true on a prefix and at s: galloped up from s. */
template <typename Within>
size_t gallop_up(const walk_point *w, size_t s, size_t ceiling, Within within) {
    size_t lo = s + 1, hi = ceiling;
    for (size_t step = 1; s + step < ceiling; step *= 2) {
        if (!within(w[s + step])) {
            hi = s + step;
            break;
        }
        lo = s + step + 1;
    }
    return size_t(std::partition_point(w + lo, w + hi, within) - w);
}

/* The merge rule's interval about v on one axis, as the two predicates
 * of the walk's order: below it, and below or in it. */
template <typename Axis> struct axis_interval {
    double v, tol;
    Axis axis;
    bool below(const walk_point &q) const {
        double b = axis(q);
        return b < v && !coordinates_merge(v, b, tol);
    }
    bool not_above(const walk_point &q) const {
        double b = axis(q);
        return b <= v || coordinates_merge(v, b, tol);
    }
};

struct y_axis {
    double operator()(const walk_point &q) const { return q.y; }
};

/* The runs of one x that the points of one run look at: the run itself,
 * [begin, end), and the other runs within tol of its x, each [first, last). */
struct run_view {
    size_t begin = 0, end = 0;
    std::vector<std::pair<size_t, size_t>> others;
};

/* The view of the run holding position s; *crowded set (view partial)
 * when more than LOOKS_MOST runs lie within tol of its x. */
void view_run(const std::vector<walk_point> &walk, size_t s, double tol, run_view *view,
              bool *crowded) {
    const walk_point *w = walk.data();
    const size_t n = walk.size();
    const float x = w[s].x;
    view->begin = gallop_down(w, 0, s, [x](const walk_point &q) { return q.x < x; });
    view->end = gallop_up(w, s, n, [x](const walk_point &q) { return !(x < q.x); });
    view->others.clear();
    for (size_t at = view->begin; at > 0 && coordinates_merge(x, w[at - 1].x, tol);) {
        const float other = w[at - 1].x;
        size_t first =
            gallop_down(w, 0, at - 1, [other](const walk_point &q) { return q.x < other; });
        view->others.emplace_back(first, at);
        at = first;
        if (view->others.size() > LOOKS_MOST) break;
    }
    for (size_t at = view->end; at < n && coordinates_merge(x, w[at].x, tol);) {
        const float other = w[at].x;
        size_t last = gallop_up(w, at, n, [other](const walk_point &q) { return !(other < q.x); });
        view->others.emplace_back(at, last);
        at = last;
        if (view->others.size() > LOOKS_MOST) break;
    }
    if (view->others.size() > LOOKS_MOST) *crowded = true;
}

/* The smallest index below `below` of a point within tol of the point at
 * position s with take(index), NONE when there is none; view is that of
 * s's run. *crowded set when it had to look at more than LOOKS_MOST runs
 * and points. In s's own run the stretch within tol on y holds s and is
 * galloped to from it; the other runs' stretches are bisected. */
template <typename Take>
int32_t first_near(const std::vector<walk_point> &walk, size_t s, const run_view &view, double tol,
                   int32_t below, Take take, bool *crowded) {
    const walk_point *w = walk.data();
    const walk_point &p = w[s];
    const axis_interval<y_axis> yi{p.y, tol, y_axis()};
    auto y_below = [&yi](const walk_point &q) { return yi.below(q); };
    auto y_not_above = [&yi](const walk_point &q) { return yi.not_above(q); };
    int32_t best = NONE;
    int looks = 0;
    auto look_at = [&](size_t first, size_t last) {
        looks += 1 + int(last - first);
        for (size_t k = first; k < last; ++k) {
            const walk_point &q = w[k];
            int32_t limit = best == NONE ? below : best;
            if (q.index < limit && coordinates_merge(p.z, q.z, tol) && take(q.index))
                best = q.index;
        }
    };
    look_at(gallop_down(w, view.begin, s, y_below), gallop_up(w, s, view.end, y_not_above));
    for (const std::pair<size_t, size_t> &run : view.others) {
        size_t first = size_t(std::partition_point(w + run.first, w + run.second, y_below) - w);
        look_at(first, size_t(std::partition_point(w + first, w + run.second, y_not_above) - w));
    }
    if (looks > LOOKS_MOST) *crowded = true;
    return looks > LOOKS_MOST ? NONE : best;
}

bool finite(const walk_point &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

bool merge_through_walk(std::vector<int32_t> *stand_for, const std::vector<walk_point> &walk,
                        double tol, int helpers) {
    const size_t n = walk.size();
    const int64_t stretches = items_for(int64_t(n), helpers, STRETCH_LEAST);
    stand_for->assign(n, 0);
    int32_t *stands = stand_for->data();
    std::vector<std::vector<int32_t>> others(
        static_cast<size_t>(stretches)); /* walk positions not alone */
    std::atomic<bool> crowded{false};
    auto any = [](int32_t) { return true; };
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        bool crowd = false;
        run_view view;
        for (size_t s = first; s < last && !crowd; ++s) {
            const walk_point &p = walk[s];
            if (s == first || s >= view.end) view_run(walk, s, tol, &view, &crowd);
            bool alone = !finite(p) || first_near(walk, s, view, tol, p.index, any, &crowd) == NONE;
            stands[p.index] = alone ? p.index + 1 : 0;
            if (!alone) others[size_t(k)].push_back(int32_t(s));
        }
        if (crowd) crowded = true;
    });
    if (crowded) return false;
    std::vector<int32_t> later; /* the others' walk positions, in number order */
    for (std::vector<int32_t> &part : others)
        later.insert(later.end(), part.begin(), part.end());
    std::sort(later.begin(), later.end(), [&walk](int32_t a, int32_t b) {
        return walk[size_t(a)].index < walk[size_t(b)].index;
    });
    auto standing = [stands](int32_t j) { return stands[j] == j + 1; };
    bool crowd = false; /* never: each looks as far as it did above */
    run_view view;
    for (int32_t s : later) {
        const walk_point &p = walk[size_t(s)];
        view_run(walk, size_t(s), tol, &view, &crowd);
        int32_t j = first_near(walk, size_t(s), view, tol, p.index, standing, &crowd);
        stands[p.index] = (j == NONE ? p.index : j) + 1;
    }
    return !crowd;
}
