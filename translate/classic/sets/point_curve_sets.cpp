/* point_curve_sets.cpp -- find-or-add over the point set, numbering into the
 * curve set, and the carrying out of queued batches. The descents go
 * through the inline forms of compact_table.h with the point order as a
 * callable, so that the comparison is inlined; it answers exactly as
 * fcmpPoint with the run's tolerance. A curve is appended: its number is
 * above every stored one, which is where fcmpCurve would put it. */
#include "point_curve_sets.h"

#include <new>


namespace {

/* The point order as a callable, the tolerance its context. */
inline auto point_order(const point_curve_sets *sets) {
    const float *tolerance = sets->tolerance;
    return [tolerance](const void *a, const void *b) { return fcmpPoint(a, b, tolerance); };
}

/* addpoint's step after the set answered: stored is where the point merged
 * or was stored, null when it could not be stored. */
int number_point(point_curve_sets *sets, const Point *stored, int added) {
    if (stored == nullptr) {
        sets->out_of_memory = true;
        return sets->nump++;
    }
    if (added) sets->nump++;
    return stored->num;
}

} // namespace

void clear_sets(point_curve_sets *sets) {
    sets->points = nullptr;
    append_array_init(&sets->curves, sizeof(Curve));
    sets->tolerance = nullptr;
    sets->nump = sets->numc = 1;
    sets->out_of_memory = false;
    sets->charted_points = 0;
    sets->lone_points.clear();
    sets->degenerate_arcs = 0;
    sets->queued_curves = 0;
    sets->dropped_curves.clear();
}

bool open_sets(point_curve_sets *sets, const float *tolerance) {
    clear_sets(sets);
    sets->tolerance = tolerance;
    sets->points = compact_create(sizeof(Point), alignof(Point));
    return sets->points != nullptr;
}

void close_sets(point_curve_sets *sets) {
    compact_free(sets->points);
    sets->points = nullptr;
    append_array_release(&sets->curves);
}

int addpoint(point_curve_sets *sets, Point *p) {
    if (sets->out_of_memory) return 0; /* the run is over */
    p->num = sets->nump; /* kept only if p is stored */
    int added;
    const void *stored = compact_find_or_add_with(sets->points, p, &added, point_order(sets));
    return number_point(sets, static_cast<const Point *>(stored), added);
}

void chartpoints(point_curve_sets *sets, const Point *points, int n) {
    sets->charted_points = n < COMPACT_CHART_MAX ? n : COMPACT_CHART_MAX;
    const void *records[COMPACT_CHART_MAX];
    for (int k = 0; k < sets->charted_points; ++k) records[k] = &points[k];
    compact_chart_paths_with(sets->points, records, sets->charted_points, sets->point_charts,
                             point_order(sets));
}

int addchartedpoint(point_curve_sets *sets, Point *p, int k) {
    if (k >= sets->charted_points) return addpoint(sets, p);
    if (sets->out_of_memory) return 0;
    p->num = sets->nump;
    int added;
    const void *stored = compact_find_or_add_charted_with(sets->points, p, &sets->point_charts[k],
                                                          &added, point_order(sets));
    return number_point(sets, static_cast<const Point *>(stored), added);
}

void addcurve(point_curve_sets *sets, Curve *c) {
    if (sets->out_of_memory) return;
    c->num = sets->numc++;
    if (append_array_add(&sets->curves, c) == nullptr) sets->out_of_memory = true;
}

namespace {

/* Resolves the batch's points up to end, from *done on; numbers[i] becomes
 * the number ticket i stands for. */
void resolve_points_before(point_curve_sets *sets, pending_batch *batch, int end, int *done,
                           int *numbers) {
    for (; *done < end; ++*done)
        numbers[*done] = addchartedpoint(sets, &batch->points[*done], *done);
}

/* A failed allocation ends the run as the sets' own do. */
void keep_lone_point(point_curve_sets *sets, int number) {
    if (sets->out_of_memory) return;
    try {
        sets->lone_points.push_back(number);
    } catch (const std::bad_alloc &) {
        sets->out_of_memory = true;
    }
}

/* True when an arc of the entity's arcs, from first on, has two of its
 * start, centre and end merged into one point. */
bool entity_arcs_degenerate(const queued_curve *first, const int *numbers) {
    for (int k = 0; k < first->entity_arcs; ++k) {
        const int *t = first[k].tickets;
        int s = numbers[t[0]], o = numbers[t[1]], e = numbers[t[2]];
        if (s == o || o == e || s == e) return true;
    }
    return false;
}

/* Counts the entity of the next `arcs` queued arcs as degenerate and notes
 * their queue positions as not stored. A failed allocation ends the run as
 * the sets' own do. */
void drop_entity_arcs(point_curve_sets *sets, int arcs) {
    sets->degenerate_arcs++;
    if (sets->out_of_memory) return;
    try {
        for (int k = 0; k < arcs; ++k) sets->dropped_curves.push_back(sets->queued_curves + k);
    } catch (const std::bad_alloc &) {
        sets->out_of_memory = true;
    }
}

} // namespace

void carry_out_batch(point_curve_sets *sets, pending_batch *batch) {
    int numbers[PENDING_ROOM]; /* the number each ticket of the batch resolved to */
    if (batch->point_count > 0) chartpoints(sets, batch->points, batch->point_count);
    int done = 0;
    for (int i = 0; i < batch->curve_count; ++i) {
        const queued_curve &q = batch->curves[i];
        resolve_points_before(sets, batch, q.points_before, &done, numbers);
        if (q.type == QUEUED_LONE_POINT) {
            keep_lone_point(sets, numbers[q.tickets[0]]);
            continue;
        }
        /* an entity's arcs are stored all or none: its lookups all come
         * before its first arc, so every end is resolved here */
        if (q.entity_arcs > 0 && entity_arcs_degenerate(&q, numbers)) {
            drop_entity_arcs(sets, q.entity_arcs);
            sets->queued_curves += q.entity_arcs;
            i += q.entity_arcs - 1;
            continue;
        }
        Curve c = q.type == CURVE_LINE
                      ? Curve{0, CURVE_LINE, numbers[q.tickets[0]], numbers[q.tickets[1]], 0}
                      : Curve{0, CURVE_ARC, numbers[q.tickets[0]], numbers[q.tickets[1]],
                              numbers[q.tickets[2]]};
        addcurve(sets, &c);
        sets->queued_curves++;
    }
    resolve_points_before(sets, batch, batch->point_count, &done, numbers);
}
