/* sets_geometry.cpp -- the sets as a geometry, its points merged within
 * tol when asked, and points added to both (sets_geometry.h). */
#include "sets_geometry.h"

#include <cmath>
#include <new>

#include "translation.h"

set_point_merge::~set_point_merge() { point_index_free(hash); }

namespace {

/* The number standing for the set's point number (a point the merge has
 * not seen stands for itself). */
int32_t standing_number(const set_point_merge &m, int32_t number) {
    if (number <= 0 || static_cast<size_t>(number) > m.stand_for.size()) return number;
    return m.stand_for[static_cast<size_t>(number) - 1];
}

/* Merges g's points (the set's, by number) in number order into m, so that
 * each stands for itself or for the first earlier one within tol. */
void merge_set_points(set_point_merge *m, const geometry &g, double tol) {
    m->hash = point_index_new(&m->standing, tol);
    if (m->hash == nullptr) throw std::bad_alloc();
    point_index_expect(m->hash, g.points.size());
    m->stand_for.assign(g.points.size(), 0);
    for (size_t k = 0; k < g.points.size(); ++k) {
        const geo_point &p = g.points[k];
        int32_t own = static_cast<int32_t>(k) + 1;
        int32_t h = point_index_find_or_add(m->hash, p.x, p.y, p.z);
        if (h > static_cast<int32_t>(m->numbers.size())) m->numbers.push_back(own);
        m->stand_for[k] = h > 0 ? m->numbers[static_cast<size_t>(h) - 1] : own;
    }
}

/* Whether two of the n point numbers at p are one. */
bool points_meet(const int32_t *p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
            if (p[i] == p[j]) return true;
    return false;
}

/* Every curve and lone point of g takes the numbers standing for its
 * points; curves whose points then meet are left out. */
void take_standing_numbers(const set_point_merge &m, geometry *g) {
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

} // namespace

void sets_geometry(translation *run, geometry *g, set_point_merge *merge) {
    point_curve_sets &sets = run->sets;
    g->points.assign(static_cast<size_t>(point_count(&sets)), geo_point{0, 0, 0});
    auto take_point = [g](const void *record) {
        const Point *p = static_cast<const Point *>(record);
        g->points[static_cast<size_t>(p->num) - 1] = geo_point{p->x, p->y, p->z};
    };
    if (sets.points != nullptr) compact_walk_with(sets.points, take_point);

    /* the layers are noted for every queued curve, the arcs of degenerate
     * entities among them: those positions are passed over */
    const size_t curves = static_cast<size_t>(curve_count(&sets));
    const bool layered = run->read_layers &&
                         run->curve_layers.size() == curves + sets.dropped_curves.size();
    g->curves.clear();
    g->curve_points.clear();
    g->curves.reserve(curves);
    size_t queued = 0, dropped = 0; /* queue position of the next stored curve */
    auto take_curve = [g, run, layered, &sets, &queued, &dropped](const void *record) {
        const Curve *c = static_cast<const Curve *>(record);
        while (dropped < sets.dropped_curves.size() &&
               sets.dropped_curves[dropped] == static_cast<int64_t>(queued)) {
            ++dropped;
            ++queued;
        }
        int32_t layer = layered ? run->curve_layers[queued++] : 0;
        uint32_t first = static_cast<uint32_t>(g->curve_points.size());
        g->curve_points.push_back(c->p1);
        g->curve_points.push_back(c->p2);
        if (c->type == CURVE_ARC) g->curve_points.push_back(c->p3);
        bool arc = c->type == CURVE_ARC;
        g->curves.push_back(geo_curve{arc ? curve_kind::circle_arc : curve_kind::line, layer, first,
                                      arc ? 3u : 2u});
    };
    append_array_walk_with(&sets.curves, take_curve);

    if (run->read_layers && !run->layer_names.empty()) g->layers = run->layer_names;
    else g->layers.assign(1, "0");
    g->lone_points = sets.lone_points;
    if (run->lone_point_layers.size() == g->lone_points.size())
        g->lone_point_layers = run->lone_point_layers;
    else
        g->lone_point_layers.assign(g->lone_points.size(), 0);
    if (merge != nullptr) {
        merge_set_points(merge, *g, run->THETOL);
        take_standing_numbers(*merge, g);
    }
}

int32_t add_sets_point(void *context, double x, double y, double z) {
    sets_point_adder *adder = static_cast<sets_point_adder *>(context);
    set_point_merge *merge = adder->merge;
    Point p{0, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
    int32_t h = 0;
    if (merge != nullptr) {
        if (merge->failed) return 0;
        try {
            h = point_index_find_or_add(merge->hash, p.x, p.y, p.z);
        } catch (const std::bad_alloc &) {
            merge->failed = true;
            return 0;
        }
        if (h <= 0) return 0;
        if (static_cast<size_t>(h) <= merge->numbers.size())
            return merge->numbers[static_cast<size_t>(h) - 1];
    }
    int number = addpoint(&adder->run->sets, &p);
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
