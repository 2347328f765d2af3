/* point_walk.cpp -- the point table's walk kept as numbers (point_walk.h). */
#include "point_walk.h"

#include <algorithm>
#include <cmath>

#include "point_curve_sets.h"
#include "work_items.h"

namespace {

/* Records of the walk's whole subtrees at most, and the pieces a thread
 * takes at least at a time. */
enum { PIECE_RECORDS = 1 << 12, STRETCH_PIECES = 16 };

/* The point order's nonzero answers for points that do not merge: by x,
 * then y, then z, on the coordinates as floats (doubles widened from
 * floats compare alike). */
struct before_in_walk {
    const std::vector<geo_point> *points;
    bool operator()(int32_t a, int32_t b) const {
        // Numbers count from 1, so number 1 reads index 0; a number of 0 would wrap round to a
        // huge index.
        const geo_point &p = (*points)[static_cast<size_t>(a) - 1];
        const geo_point &q = (*points)[static_cast<size_t>(b) - 1];
        // A NaN differs from everything yet is below nothing, so it would tie with every value and
        // break the strict order that std::sort and std::merge need.
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        return p.z < q.z;
    }
};

} // namespace

// True only when point number k + 1 stands at points[k] for every stored point, with standing the
// plain run 1, 2, ..., n, and no coordinate is NaN.
bool walk_may_replace_table(const point_curve_sets &sets, const std::vector<geo_point> &points,
                            const std::vector<int32_t> &standing, float tol) {
    // Written as a negation so that a NaN tolerance is refused along with a negative one.
    if (sets.points == nullptr || !(tol >= 0)) return false;
    const size_t n = static_cast<size_t>(compact_count(sets.points));
    if (points.size() != n || standing.size() != n) return false;
    for (size_t k = 0; k < n; ++k)
        if (standing[k] != static_cast<int32_t>(k + 1)) return false;
    return !any_nan(points);
}

bool any_nan(const std::vector<geo_point> &points) {
    for (const geo_point &p : points)
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return true;
    return false;
}

void walk_of_table(const point_curve_sets &sets, std::vector<int32_t> *order,
                   std::vector<walk_point> *points, int helpers) {
    const compact_table *table = sets.points;
    // The call with a null array only answers the number of pieces; the next, with the same record
    // limit, fills them in.
    std::vector<compact_piece> pieces(
        static_cast<size_t>(compact_split_walk(table, PIECE_RECORDS, nullptr)));
    compact_split_walk(table, PIECE_RECORDS, pieces.data());
    const int64_t stretches = items_for(int64_t(pieces.size()), helpers, STRETCH_PIECES);
    /* the stretches' sizes counted, then each walked again into its place */
    std::vector<size_t> starts(size_t(stretches) + 1, 0);
    for_each_stretch(pieces.size(), stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t count = 0;
        auto tally = [&count](const void *) { ++count; };
        for (size_t p = first; p < last; ++p)
            compact_walk_piece_with(table, &pieces[p], tally);
        // Each stretch writes just its own slot, one past its index, so starts[0] stays 0 and no
        // lock is needed.
        starts[size_t(k) + 1] = count;
    });
    // Running sums turn counts into offsets: counts 5, 0 and 7 give starts 0, 5, 5, 12, the last
    // being the total.
    for (size_t k = 0; k < size_t(stretches); ++k)
        starts[k + 1] += starts[k];
    order->resize(starts.back());
    if (points != nullptr) points->resize(starts.back());
    // The same split as in the counting pass, so each stretch fills exactly the range counted for
    // it and the ranges never overlap.
    for_each_stretch(pieces.size(), stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        int32_t *to = order->data() + starts[size_t(k)];
        walk_point *to_point = points != nullptr ? points->data() + starts[size_t(k)] : nullptr;
        auto keep = [&to](const void *record) { *to++ = static_cast<const Point *>(record)->num; };
        auto keep_both = [&to, &to_point](const void *record) {
            const Point *p = static_cast<const Point *>(record);
            *to++ = p->num;
            *to_point++ = walk_point{p->x, p->y, p->z, p->num - 1};
        };
        for (size_t p = first; p < last; ++p) {
            if (to_point != nullptr)
                compact_walk_piece_with(table, &pieces[p], keep_both);
            else
                compact_walk_piece_with(table, &pieces[p], keep);
        }
    });
}

// Expects order to be sorted by before_in_walk already, and points to reach every number in both
// lists.
void sort_added_into_walk(point_walk *walk, const std::vector<geo_point> &points) {
    if (walk->added.empty()) return;
    before_in_walk before{&points};
    std::sort(walk->added.begin(), walk->added.end(), before);
    // std::merge may not write over its inputs, hence a separate vector.
    std::vector<int32_t> merged(walk->order.size() + walk->added.size());
    std::merge(walk->order.begin(), walk->order.end(), walk->added.begin(), walk->added.end(),
               merged.begin(), before);
    walk->order.swap(merged);
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<int32_t>().swap(walk->added);
}
