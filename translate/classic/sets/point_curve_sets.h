/* point_curve_sets.h -- the point and curve sets of one translation: the
 * records they hold, their orders, find-or-add of points (plain and
 * charted), the numbering of curves, and the batch of queued operations
 * that the queue (pending.h) hands to them. Everything here runs on the
 * thread that owns the sets; it calls down into containers/ only.
 *
 * The points live in a compact table (compact_table.h) under fcmpPoint:
 * the balanced tree of the record sets, node for node, in 32 bytes a point.
 * The curves are numbered as they are added, so the ascending order of
 * fcmpCurve is the order of addition: they live in an append array
 * (append_array.h), 20 bytes a curve, and its walk is the curve set's. */
#ifndef CADSCRIBE_POINT_CURVE_SETS_H
#define CADSCRIBE_POINT_CURVE_SETS_H

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "append_array.h"
#include "compact_table.h"

struct Point {
    int32_t num; /* point number, from 1 */
    float x, y, z;
};

struct Curve {
    int32_t num;  /* curve number, from 1 */
    int32_t type; /* 1 straight line, 2 circular arc */
    int32_t p1;   /* start point */
    int32_t p2;   /* line: end point; arc: centre */
    int32_t p3;   /* arc: end point; unused for a line */
};

enum { CURVE_LINE = 1, CURVE_ARC = 2 };

/* A queued operation that is no curve: the point of its first ticket is a
 * POINT entity of its own, kept in lone_points (regions and groups only). */
enum { QUEUED_LONE_POINT = 3 };

/* The two sets and their counters. Written only by the thread that owns
 * the sets, except that the reading thread reads out_of_memory to stop
 * early; that flag has a cache line of its own, so that the owner's
 * constant writes to the counters do not take the line from the reader on
 * every lookup. */
enum { CACHE_LINE = 64 };

struct point_curve_sets {
    /* Set when an allocation of the sets failed; from then on nothing is
     * looked up or stored. */
    alignas(CACHE_LINE) std::atomic<bool> out_of_memory;
    alignas(CACHE_LINE) compact_table *points; /* null until open_sets */
    append_array curves;    /* in number order */
    const float *tolerance; /* the run's THETOL, the point order's context */
    int nump, numc;         /* the next point and curve numbers */
    /* CIRCLE and ARC entities dropped because an arc of theirs lacks three
     * distinct points after the merge, and the queue positions (counted
     * over every queued curve, from 0) of the arcs not stored for them. */
    int degenerate_arcs;
    int64_t queued_curves;
    std::vector<int64_t> dropped_curves;
    /* The charts of the points of one batch (chartpoints). */
    compact_chart point_charts[COMPACT_CHART_MAX];
    int charted_points;

    /* The numbers of the POINT entities' points, in the order they came
     * (QUEUED_LONE_POINT); queued only when regions or groups are asked. */
    std::vector<int32_t> lone_points;
};

/* Point order, with the tolerance at context (a float): 0 within it on
 * every axis, else by x, then y, then z. */
inline int fcmpPoint(const void *a, const void *b, const void *tolerance) {
    const Point *p = static_cast<const Point *>(a);
    const Point *q = static_cast<const Point *>(b);
    double tol = *static_cast<const float *>(tolerance);
    if (std::fabs(static_cast<double>(p->x) - q->x) < tol &&
        std::fabs(static_cast<double>(p->y) - q->y) < tol &&
        std::fabs(static_cast<double>(p->z) - q->z) < tol)
        return 0;
    /* by x, then y, then z: each step answers 1 above, -1 below, and passes
     * equal (or unordered) values on to the next, without a branch on the
     * order itself, which is a coin toss for scattered points */
    int order = (p->x > q->x) - (p->x < q->x);
    if (order != 0) return order;
    order = (p->y > q->y) - (p->y < q->y);
    if (order != 0) return order;
    return (p->z > q->z) - (p->z < q->z);
}

/* Curve order by number; never 0, so every curve is kept. */
inline int fcmpCurve(const void *a, const void *b) {
    return static_cast<const Curve *>(a)->num < static_cast<const Curve *>(b)->num ? -1 : 1;
}

/* Makes the sets empty without allocating anything: close_sets and the
 * counts then work as on open sets. */
void clear_sets(point_curve_sets *sets);

/* Makes both sets empty, points merged within *tolerance (which must outlive
 * them), numbers from 1. False (nothing printed) when
 * the point set cannot be allocated. */
bool open_sets(point_curve_sets *sets, const float *tolerance);

/* Releases both sets and every record; either may be missing. */
void close_sets(point_curve_sets *sets);

/* The points and curves stored. */
inline int point_count(const point_curve_sets *sets) {
    return sets->points == nullptr ? 0 : compact_count(sets->points);
}
inline int curve_count(const point_curve_sets *sets) { return sets->curves.count; }

/* Find-or-add: the number of the stored point p merges into, or of p
 * itself, newly numbered and stored. A failed allocation sets
 * out_of_memory; from then on nothing is looked up or stored (answers 0). */
int addpoint(point_curve_sets *sets, Point *p);

/* Charts the point set's descents for the n points at points ahead of their
 * addchartedpoint calls (compact_chart_paths_with), the first COMPACT_CHART_MAX
 * of them. */
void chartpoints(point_curve_sets *sets, const Point *points, int n);

/* As addpoint for the point charted k-th by the last chartpoints, the point
 * set changed since only by addpoint and addchartedpoint: the same answer,
 * from a shorter descent. */
int addchartedpoint(point_curve_sets *sets, Point *p, int k);

/* Numbers the curve and stores a copy; as addpoint, nothing once
 * out_of_memory is set. */
void addcurve(point_curve_sets *sets, Curve *c);

/* The queued set operations of one entity run: point lookups, and curves
 * whose ends are tickets (indexes of points of the same batch). A curve
 * remembers how many points were queued before it, so that carrying out
 * the batch interleaves the two kinds exactly as they were issued. */

/* Points in a full batch; one entity adds at most 5 more before the check. */
enum { PENDING_BATCH = 16, PENDING_ROOM = PENDING_BATCH + 8 };

struct queued_curve {
    int points_before; /* points queued before this curve */
    int type;          /* CURVE_LINE, CURVE_ARC or QUEUED_LONE_POINT */
    int tickets[3];    /* start, end; or start, centre, end */
    /* The arcs of one CIRCLE or ARC entity follow each other, their lookups
     * queued before the first: on the first, their count (1 to 4), else 0. */
    int entity_arcs;
};

struct pending_batch {
    Point points[PENDING_ROOM];
    queued_curve curves[PENDING_ROOM];
    int point_count;
    int curve_count;
};

/* Carries out every operation of the batch in the order it was queued: the
 * descents of all its points charted in lockstep first (chartpoints), so
 * that their cache misses overlap, then each through addchartedpoint and
 * addcurve. The sets, numbers and failures come out as if each operation
 * had run when it was queued. */
void carry_out_batch(point_curve_sets *sets, pending_batch *batch);

#endif
