/* point_curve_sets.cpp -- find-or-add over the point set, numbering into the
 * curve set, and the carrying out of queued batches. The descents go
 * through the inline forms of Tree.h with the two orders as callables, so
 * that the comparisons are inlined; they answer exactly as the sets' own
 * comparisons (fcmpPoint with the run's tolerance, fcmpCurve). */
#include "point_curve_sets.h"

#include <new>

#include "message.h"

namespace {

/* The point order as a callable, the tolerance its context. */
inline auto point_order(const point_curve_sets *sets) {
    const float *tolerance = sets->tolerance;
    return [tolerance](const void *a, const void *b) { return fcmpPoint(a, b, tolerance); };
}

const auto curve_order = [](const void *a, const void *b) { return fcmpCurve(a, b); };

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

bool open_sets(point_curve_sets *sets, const float *tolerance) {
    sets->tolerance = tolerance;
    sets->nump = sets->numc = 1;
    sets->out_of_memory = false;
    sets->charted_points = 0;
    sets->lone_points.clear();
    sets->Point_T = Tree_CreateInContext(sizeof(Point), fcmpPoint, tolerance);
    sets->Curve_T = sets->Point_T == nullptr ? nullptr : Tree_Create(sizeof(Curve), fcmpCurve);
    return sets->Curve_T != nullptr;
}

void close_sets(point_curve_sets *sets) {
    Tree_Delete(sets->Point_T);
    Tree_Delete(sets->Curve_T);
    sets->Point_T = sets->Curve_T = nullptr;
}

int addpoint(point_curve_sets *sets, Point *p) {
    if (sets->out_of_memory) return 0; /* the run is over; its one message is out */
    p->num = sets->nump; /* kept only if p is stored */
    int added;
    const void *stored = Tree_FindOrAddWith(sets->Point_T, p, &added, point_order(sets));
    return number_point(sets, static_cast<const Point *>(stored), added);
}

void chartpoints(point_curve_sets *sets, const Point *points, int n) {
    sets->charted_points = n < AVL_CHART_MAX ? n : AVL_CHART_MAX;
    Tree_ChartWith(sets->Point_T, points, sets->charted_points, sets->point_charts,
                   point_order(sets));
}

int addchartedpoint(point_curve_sets *sets, Point *p, int k) {
    if (k >= sets->charted_points) return addpoint(sets, p);
    if (sets->out_of_memory) return 0;
    p->num = sets->nump;
    int added;
    const void *stored = Tree_FindOrAddChartedWith(sets->Point_T, p, &sets->point_charts[k],
                                                   &added, point_order(sets));
    return number_point(sets, static_cast<const Point *>(stored), added);
}

void addcurve(point_curve_sets *sets, Curve *c) {
    if (sets->out_of_memory) return;
    c->num = sets->numc++;
    if (Tree_AddPWith(sets->Curve_T, c, curve_order) == nullptr) sets->out_of_memory = true;
}

namespace {

/* Resolves the batch's points up to end, from *done on; numbers[i] becomes
 * the number ticket i stands for. */
void resolve_points_before(point_curve_sets *sets, pending_batch *batch, int end, int *done,
                           int *numbers) {
    for (; *done < end; ++*done)
        numbers[*done] = addchartedpoint(sets, &batch->points[*done], *done);
}

/* A failed allocation ends the run as the sets' own do, with the
 * allocator's one message. */
void keep_lone_point(point_curve_sets *sets, int number) {
    if (sets->out_of_memory) return;
    try {
        sets->lone_points.push_back(number);
    } catch (const std::bad_alloc &) {
        Msg(0, "Out of Memory in Malloc");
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
        Curve c = q.type == CURVE_LINE
                      ? Curve{0, CURVE_LINE, numbers[q.tickets[0]], numbers[q.tickets[1]], 0}
                      : Curve{0, CURVE_ARC, numbers[q.tickets[0]], numbers[q.tickets[1]],
                              numbers[q.tickets[2]]};
        addcurve(sets, &c);
    }
    resolve_points_before(sets, batch, batch->point_count, &done, numbers);
}
