/* sets_geometry.cpp -- the sets as a geometry, its points merged within
 * tol when asked, and points added to both (sets_geometry.h).
 *
 * The copy runs in stretches on the run's threads: the point table's nodes
 * hold its records in the order stored, each taken into the place of its
 * number; the curves each into the place their stretch's counted room
 * gives it in the curve point list.
 *
 * The merge answers what merging the points one by one in number order
 * through the point index answers (point_index.h), without that one long pass.
 * A point with no earlier point within tol stands for itself whatever
 * else stands; those are found on the run's threads in a table of every
 * point by the bucket of its cell (merge_cells.h), of side CELL_TOLS tol,
 * wide enough that a query mostly looks at one. The few points with an earlier one within tol are
 * then taken in number order: the first standing point within tol stands
 * for each, else it stands. Where no coordinate is nan the same is found
 * through the point table's walk instead (walk_merge.h), unless its points
 * crowd on x. A bucket holds few points unless many crowd
 * within a few cells; then the table would be slow to search, and the
 * points are merged through the hash itself, which holds only the points
 * that stand. Points added later (the regions' crossings) go through the
 * hash, given the points that stand, in number order, when the first one
 * comes: it then answers as if it had merged every point. */
#include "sets_geometry.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "translation.h"
#include "walk_merge.h"
#include "work_items.h"

set_point_merge::~set_point_merge() { point_index_free(hash); }

namespace {

/* The side of a cell in tol, and the most points a bucket of the table
 * may hold before the hash is used instead. */
enum { CELL_TOLS = 16, BUCKET_MOST = 64 };
const uint32_t NO_BUCKET = UINT32_MAX;
const int32_t NONE = -1;

/* Stretches of at least this many records go to the run's threads. */
enum { STRETCH_LEAST = 1 << 14 };

/* The number standing for the set's point number (a point the merge has
 * not seen stands for itself). */
int32_t standing_number(const set_point_merge &m, int32_t number) {
    if (number <= 0 || static_cast<size_t>(number) > m.stand_for.size()) return number;
    return m.stand_for[static_cast<size_t>(number) - 1];
}

/* --- the cells ---------------------------------------------------------- */

/* One axis of a cell: a grid number, or (far) the coordinate's bits; and
 * the cells a query looks at on that axis, from first on. */
struct axis_cells {
    int64_t first;
    int64_t count;
    bool far;
};

axis_cells own_cell(const merge_cells &c, double v) {
    if (coordinate_is_far(c, v)) return {coordinate_bits(v), 1, true};
    return {cell_number(c, v), 1, false};
}

axis_cells near_cells(const merge_cells &c, double v) {
    if (coordinate_is_far(c, v)) return {coordinate_bits(v), 1, true};
    int64_t lo = cell_number(c, v - c.tol), hi = cell_number(c, v + c.tol);
    return {lo, hi - lo + 1, false};
}

/* The bucket of the cell whose axes are a, b and c (their first cells). */
uint32_t bucket_of(const set_point_cells &cells, const axis_cells &a, const axis_cells &b,
                   const axis_cells &c) {
    auto word = [](const axis_cells &k) {
        return static_cast<uint64_t>(k.first) + (k.far ? 0x5bd1e995u : 0u);
    };
    uint64_t h = mix_cell_hash(word(a) * 0x9e3779b97f4a7c15ULL ^ word(b) * 0xc2b2ae3d27d4eb4fULL ^
                     word(c) * 0x165667b19e3779f9ULL);
    return static_cast<uint32_t>(h >> cells.shift);
}

bool finite(const geo_point &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/* The smallest index j below `below` of a point of the table within tol of
 * (x, y, z) on every axis with take(j); NONE when there is none. Each
 * bucket is ascending, so its walk stops at the first such point. */
template <typename Take>
int32_t first_near(const set_point_cells &c, const std::vector<geo_point> &points, double x,
                   double y, double z, int32_t below, Take take) {
    if (c.starts.empty()) return NONE;
    const double v[3] = {x, y, z};
    axis_cells r[3];
    for (int a = 0; a < 3; ++a) r[a] = near_cells(c.rule, v[a]);
    int32_t best = NONE;
    for (int64_t i = 0; i < r[0].count; ++i)
        for (int64_t j = 0; j < r[1].count; ++j)
            for (int64_t l = 0; l < r[2].count; ++l) {
                const int64_t step[3] = {i, j, l};
                axis_cells k[3];
                for (int a = 0; a < 3; ++a) k[a] = {r[a].first + (r[a].far ? 0 : step[a]), 1, r[a].far};
                uint32_t b = bucket_of(c, k[0], k[1], k[2]);
                int32_t limit = best == NONE ? below : best;
                for (uint32_t at = c.starts[b]; at < c.starts[size_t(b) + 1]; ++at) {
                    int32_t p = c.order[at];
                    if (p >= limit) break;
                    const geo_point &q = points[size_t(p)];
                    const double tol = c.rule.tol;
                    if (coordinates_merge(x, q.x, tol) && coordinates_merge(y, q.y, tol) &&
                        coordinates_merge(z, q.z, tol) && take(p)) {
                        best = p;
                        break;
                    }
                }
            }
    return best;
}

/* Fills the table of c (its cell rule set) with every finite point, on
 * 1 + helpers threads: the buckets' sizes counted, each point placed in
 * its bucket, each bucket sorted. False, the table left empty, when a
 * bucket holds more than BUCKET_MOST points. */
bool fill_cells(set_point_cells *c, const std::vector<geo_point> &points, int helpers) {
    const size_t n = points.size();
    int bits = 10;
    while ((size_t{1} << bits) < n && bits < 31) ++bits;
    c->shift = 64 - bits;
    const size_t buckets = size_t{1} << bits;
    std::vector<uint32_t> bucket(n);
    c->starts.assign(buckets + 1, 0);
    uint32_t *sizes = c->starts.data();
    const int64_t stretches = items_for(int64_t(n), helpers, STRETCH_LEAST);
    for_each_stretch(n, stretches, helpers, [&](int64_t, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            const geo_point &p = points[i];
            bucket[i] = finite(p) ? bucket_of(*c, own_cell(c->rule, p.x), own_cell(c->rule, p.y),
                                                    own_cell(c->rule, p.z))
                                  : NO_BUCKET;
            if (bucket[i] != NO_BUCKET) __atomic_fetch_add(&sizes[bucket[i]], 1u, __ATOMIC_RELAXED);
        }
    });
    /* each bucket's end; the places are then taken down from it, so that
     * starts[b] ends as the bucket's start */
    uint32_t total = 0;
    for (size_t b = 0; b < buckets; ++b) sizes[b] = total += sizes[b];
    sizes[buckets] = total;
    c->order.resize(total);
    for_each_stretch(n, stretches, helpers, [&](int64_t, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i)
            if (bucket[i] != NO_BUCKET)
                c->order[__atomic_sub_fetch(&sizes[bucket[i]], 1u, __ATOMIC_RELAXED)] = int32_t(i);
    });
    std::vector<uint32_t>().swap(bucket);
    const int64_t bands = items_for(int64_t(buckets), helpers, STRETCH_LEAST);
    std::vector<uint8_t> crowded(size_t(bands), 0);
    for_each_stretch(buckets, bands, helpers, [&](int64_t k, size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            int32_t *from = c->order.data() + sizes[b], *to = c->order.data() + sizes[b + 1];
            if (to - from > BUCKET_MOST) crowded[size_t(k)] = 1;
            std::sort(from, to);
        }
    });
    if (std::find(crowded.begin(), crowded.end(), 1) == crowded.end()) return true;
    std::vector<uint32_t>().swap(c->starts);
    std::vector<int32_t>().swap(c->order);
    return false;
}

/* stand_for through the table: on the threads, each point with no earlier
 * one within tol stands (0 marks the others), taken bucket by bucket so
 * that the buckets a point looks at are mostly its own, just read; then
 * the others in number order take the first standing point within tol, or
 * stand. Non-finite points are in no bucket and stand. */
void merge_through_cells(set_point_merge *m, const std::vector<geo_point> &points, int helpers) {
    const size_t n = points.size();
    m->stand_for.assign(n, 0);
    int32_t *stand_for = m->stand_for.data();
    const set_point_cells &c = m->cells;
    auto any = [](int32_t) { return true; };
    const size_t placed = c.order.size();
    const size_t ahead = 16; /* points read ahead of their turn */
    for_each_stretch(placed, items_for(int64_t(placed), helpers, STRETCH_LEAST), helpers,
                     [&](int64_t, size_t first, size_t last) {
                         for (size_t at = first; at < last; ++at) {
#if defined(__GNUC__)
                             if (at + ahead < last) __builtin_prefetch(&points[size_t(c.order[at + ahead])]);
#endif
                             int32_t i = c.order[at];
                             const geo_point &p = points[size_t(i)];
                             bool alone = first_near(c, points, p.x, p.y, p.z, i, any) == NONE;
                             stand_for[i] = alone ? i + 1 : 0;
                         }
                     });
    auto stands = [stand_for](int32_t j) { return stand_for[j] == j + 1; };
    for (size_t i = 0; i < n; ++i) {
        if (stand_for[i] != 0) continue;
        const geo_point &p = points[i];
        int32_t j = finite(p) ? first_near(c, points, p.x, p.y, p.z, int32_t(i), stands) : NONE;
        stand_for[i] = (j == NONE ? int32_t(i) : j) + 1;
    }
}

/* stand_for through the hash, the points in number order. */
void merge_through_hash(set_point_merge *m, const std::vector<geo_point> &points) {
    point_index_expect(m->hash, points.size());
    m->stand_for.assign(points.size(), 0);
    for (size_t k = 0; k < points.size(); ++k) {
        const geo_point &p = points[k];
        int32_t own = static_cast<int32_t>(k) + 1;
        int32_t h = point_index_find_or_add(m->hash, p.x, p.y, p.z);
        if (h > static_cast<int32_t>(m->numbers.size())) m->numbers.push_back(own);
        m->stand_for[k] = h > 0 ? m->numbers[static_cast<size_t>(h) - 1] : own;
    }
}

/* Merges g's points (the set's, by number) into m, so that each stands for
 * itself or for the first earlier one within tol that stands: through the
 * walk when there is one and it is not crowded (walk_merge.h), else
 * through the cells or the hash. */
void merge_set_points(set_point_merge *m, const geometry &g, double tol, int helpers,
                      const std::vector<walk_point> &walk) {
    m->hash = point_index_new(&m->standing, tol);
    if (m->hash == nullptr) throw std::bad_alloc();
    m->cells.rule = merge_cells_for(tol, CELL_TOLS);
    if (!walk.empty() && merge_through_walk(&m->stand_for, walk, m->cells.rule.tol, helpers))
        return;
    m->hash_filled = !fill_cells(&m->cells, g.points, helpers);
    if (m->hash_filled) {
        merge_through_hash(m, g.points);
        return;
    }
    merge_through_cells(m, g.points, helpers);
    m->cells = set_point_cells{};
}

/* The set's points that stand into m's hash, in number order: the hash
 * then holds what merging them one by one through it would have left. */
void fill_hash(set_point_merge *m, const std::vector<geo_point> &points) {
    m->hash_filled = true;
    const size_t n = m->stand_for.size();
    point_index_expect(m->hash, n);
    for (size_t k = 0; k < n; ++k) {
        if (m->stand_for[k] != int32_t(k) + 1) continue;
        const geo_point &p = points[k];
        int32_t h = point_index_find_or_add(m->hash, p.x, p.y, p.z);
        if (h > static_cast<int32_t>(m->numbers.size())) m->numbers.push_back(int32_t(k) + 1);
    }
}

/* Whether two of the n point numbers at p are one. */
bool points_meet(const int32_t *p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
            if (p[i] == p[j]) return true;
    return false;
}

/* Whether the merge leaves every curve and lone point of g as it is: no
 * point stands for another and no curve's points meet (on the threads). */
bool nothing_merged(const set_point_merge &m, const geometry &g, int helpers) {
    const size_t n = m.stand_for.size(), curves = g.curves.size();
    const int64_t point_stretches = items_for(int64_t(n), helpers, STRETCH_LEAST);
    const int64_t curve_stretches = items_for(int64_t(curves), helpers, STRETCH_LEAST);
    std::vector<uint8_t> changed(size_t(point_stretches + curve_stretches), 0);
    for_each_stretch(n, point_stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        for (size_t i = first; i < last && !changed[size_t(k)]; ++i)
            changed[size_t(k)] = m.stand_for[i] != int32_t(i) + 1;
    });
    for_each_stretch(curves, curve_stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        uint8_t &meet = changed[size_t(point_stretches + k)];
        for (size_t i = first; i < last && !meet; ++i)
            meet = points_meet(g.curve_points.data() + g.curves[i].first, g.curves[i].count);
    });
    return std::find(changed.begin(), changed.end(), 1) == changed.end();
}

/* Every curve and lone point of g takes the numbers standing for its
 * points; curves whose points then meet are left out. */
void take_standing_numbers(const set_point_merge &m, geometry *g, int helpers) {
    if (nothing_merged(m, *g, helpers)) return;
    std::vector<geo_curve> kept;
    kept.reserve(g->curves.size());
    uint32_t written = 0;
    for (const geo_curve &c : g->curves) {
        int32_t *p = g->curve_points.data() + c.first;
        for (uint32_t i = 0; i < c.count; ++i) p[i] = standing_number(m, p[i]);
        if (points_meet(p, c.count)) continue;
        for (uint32_t i = 0; i < c.count; ++i) g->curve_points[written + i] = p[i];
        kept.push_back(geo_curve{c.kind, c.layer, written, c.count});
        written += c.count;
    }
    g->curve_points.resize(written);
    g->curves.swap(kept);
    for (int32_t &number : g->lone_points) number = standing_number(m, number);
}

/* The set's points into g->points (sized), each at its number. */
void take_points(const compact_table *table, geometry *g, int helpers) {
    const size_t count = static_cast<size_t>(compact_count(table));
    for_each_stretch(count, items_for(int64_t(count), helpers, STRETCH_LEAST), helpers,
                     [&](int64_t, size_t first, size_t last) {
                         for (size_t i = first; i < last; ++i) {
                             const Point *p = static_cast<const Point *>(compact_record(table, uint32_t(i + 1)));
                             g->points[static_cast<size_t>(p->num) - 1] = geo_point{p->x, p->y, p->z};
                         }
                     });
}

/* The set's curves into g (emptied), with their layers when layered: the
 * layers are noted for every queued curve, the arcs of degenerate
 * entities among them, so stored curve i has queue position i + k, k the
 * dropped positions d_j with d_j - j <= i (the dropped ones ascend). */
void take_curves(translation *run, geometry *g, bool layered) {
    const point_curve_sets &sets = run->sets;
    const size_t curves = static_cast<size_t>(curve_count(&sets));
    const std::vector<int64_t> &dropped = sets.dropped_curves;
    const int64_t stretches = items_for(int64_t(curves), run->helpers, STRETCH_LEAST);
    std::vector<uint32_t> room(size_t(stretches) + 1, 0); /* the stretches' first curve points */
    for_each_stretch(curves, stretches, run->helpers, [&](int64_t k, size_t first, size_t last) {
        uint32_t points = 0;
        for (size_t i = first; i < last; ++i)
            points += static_cast<const Curve *>(append_array_at(&sets.curves, int32_t(i)))->type == CURVE_ARC ? 3 : 2;
        room[size_t(k) + 1] = points;
    });
    for (size_t k = 0; k < size_t(stretches); ++k) room[k + 1] += room[k];
    g->curves.resize(curves);
    g->curve_points.resize(room[size_t(stretches)]);
    for_each_stretch(curves, stretches, run->helpers, [&](int64_t k, size_t first, size_t last) {
        uint32_t at = room[size_t(k)];
        size_t skipped = 0; /* the d_j counted for curve i */
        if (layered) {
            size_t above = dropped.size();
            while (skipped < above) { /* the first j with d_j - j above first */
                size_t mid = skipped + (above - skipped) / 2;
                if (dropped[mid] - int64_t(mid) <= int64_t(first)) skipped = mid + 1;
                else above = mid;
            }
        }
        auto dropped_before = [&dropped, &skipped](size_t i) {
            while (skipped < dropped.size() && dropped[skipped] - int64_t(skipped) <= int64_t(i)) ++skipped;
            return skipped;
        };
        for (size_t i = first; i < last; ++i) {
            const Curve *c = static_cast<const Curve *>(append_array_at(&sets.curves, int32_t(i)));
            int32_t layer = layered ? run->curve_layers[i + dropped_before(i)] : 0;
            bool arc = c->type == CURVE_ARC;
            g->curve_points[at] = c->p1;
            g->curve_points[at + 1] = c->p2;
            if (arc) g->curve_points[at + 2] = c->p3;
            g->curves[i] = geo_curve{arc ? curve_kind::circle_arc : curve_kind::line, layer, at, arc ? 3u : 2u};
            at += arc ? 3 : 2;
        }
    });
}

} // namespace

void sets_geometry(translation *run, geometry *g, set_point_merge *merge,
                   std::vector<int32_t> *walk) {
    point_curve_sets &sets = run->sets;
    g->points.assign(static_cast<size_t>(point_count(&sets)), geo_point{0, 0, 0});
    if (sets.points != nullptr) take_points(sets.points, g, run->helpers);
    const size_t curves = static_cast<size_t>(curve_count(&sets));
    const bool layered = run->read_layers &&
                         run->curve_layers.size() == curves + sets.dropped_curves.size();
    take_curves(run, g, layered);
    std::vector<int32_t>().swap(run->curve_layers);
    append_array_release(&sets.curves); /* the script's curves are g's from here on */

    if (run->read_layers && !run->layer_names.empty()) g->layers = run->layer_names;
    else g->layers.assign(1, "0");
    g->lone_points.swap(sets.lone_points);
    if (run->lone_point_layers.size() == g->lone_points.size())
        g->lone_point_layers.swap(run->lone_point_layers);
    else
        g->lone_point_layers.assign(g->lone_points.size(), 0);
    if (merge != nullptr) {
        std::vector<walk_point> walked;
        if (walk != nullptr && sets.points != nullptr && !any_nan(g->points))
            walk_of_table(sets, walk, &walked, run->helpers);
        merge_set_points(merge, *g, run->THETOL, run->helpers, walked);
        std::vector<walk_point>().swap(walked);
        take_standing_numbers(*merge, g, run->helpers);
    }
}

namespace {

/* The set's next number for a point new to the merge, noted in the walk
 * (point_walk.h): the number the table would have given it. */
int next_walk_number(sets_point_adder *adder) {
    point_curve_sets &sets = adder->run->sets;
    if (sets.out_of_memory) return 0;
    try {
        adder->walk->added.push_back(sets.nump);
    } catch (const std::bad_alloc &) {
        sets.out_of_memory = true;
        return 0;
    }
    return sets.nump++;
}

} // namespace

int32_t add_sets_point(void *context, double x, double y, double z) {
    sets_point_adder *adder = static_cast<sets_point_adder *>(context);
    set_point_merge *merge = adder->merge;
    Point p{0, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
    int32_t h = 0;
    if (merge != nullptr) {
        if (merge->failed) return 0;
        try {
            if (!merge->hash_filled) fill_hash(merge, adder->g->points);
            h = point_index_find_or_add(merge->hash, p.x, p.y, p.z);
        } catch (const std::bad_alloc &) {
            merge->failed = true;
            return 0;
        }
        if (h <= 0) return 0;
        if (static_cast<size_t>(h) <= merge->numbers.size())
            return merge->numbers[static_cast<size_t>(h) - 1];
    }
    int number = adder->walk != nullptr ? next_walk_number(adder) : addpoint(&adder->run->sets, &p);
    if (number <= 0 || adder->run->sets.out_of_memory) return 0;
    std::vector<geo_point> &points = adder->g->points;
    try {
        if (static_cast<size_t>(number) > points.size()) points.push_back(geo_point{p.x, p.y, p.z});
        if (merge == nullptr) return number;
        /* new to the hash; the set may still have found one of its own */
        if (static_cast<size_t>(number) > merge->stand_for.size()) merge->stand_for.push_back(number);
        int32_t standing = standing_number(*merge, number);
        merge->numbers.push_back(standing);
        return standing;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
