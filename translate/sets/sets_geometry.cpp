/* sets_geometry.cpp -- the sets as a geometry, and points added to both
 * (sets_geometry.h). */
#include "sets_geometry.h"

#include <cmath>
#include <new>

#include "translation.h"

// Copies a run's point and curve sets into a geometry, then lets later points join both under one
// numbering. The fill comes first: add_sets_point tells a new point from a merged one by comparing
// its number with the size of g->points, so the two must stay in step.
void sets_geometry(translation *run, geometry *g) {
    point_curve_sets &sets = run->sets;
    // Sized up front because the walk need not go in number order; each record lands at num - 1,
    // as numbers start at 1.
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
    // Stored curves must arrive in queue order. With dropped_curves {1} and three noted layers,
    // the first curve takes curve_layers[0], the second skips position 1 and takes
    // curve_layers[2].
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
}

int32_t add_sets_point(void *context, double x, double y, double z) {
    sets_point_adder *adder = static_cast<sets_point_adder *>(context);
    Point p{0, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    // Tested after narrowing, since a finite double such as 1e300 does not fit a float.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
    int number = addpoint(&adder->run->sets, &p);
    // Both tests are needed: a failed store sets out_of_memory yet still answers a positive
    // number.
    if (number <= 0 || adder->run->sets.out_of_memory) return 0;
    std::vector<geo_point> &points = adder->g->points;
    // With 10 points held, 4 is a merge and 11 is new, appended at index 10.
    if (static_cast<size_t>(number) > points.size()) {
        try {
            points.push_back(geo_point{p.x, p.y, p.z});
        } catch (const std::bad_alloc &) {
            return 0;
        }
    }
    return number;
}
