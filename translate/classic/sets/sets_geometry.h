/* sets_geometry.h -- the classic run's point and curve sets as a geometry
 * (geometry.h), for the regions stage, and the find-or-add that stage
 * calls: a new point goes into the run's own point set first, so that it
 * merges by the run's rule and takes the set's next number, and is then
 * appended to the geometry under that number.
 *
 * Point number k of the geometry is the set's point k, its float
 * coordinates widened to double; curve k the set's curve k (a line, or a
 * circular arc start, centre, end, counter-clockwise), or, when points were
 * merged, the k-th of those whose points stay apart. */
#ifndef CADSCRIBE_SETS_GEOMETRY_H
#define CADSCRIBE_SETS_GEOMETRY_H

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "merge_cells.h"
#include "point_index.h"
#include "point_walk.h"

struct translation;

/* The merge's table of the set's points: every finite point of the
 * geometry as the merge found it, by the bucket of its cell (a grid of
 * some tol, sets_geometry.cpp), the points of a bucket ascending by index.
 * Empty once the merge is done, and when the points were merged through
 * the hash instead. */
struct set_point_cells {
    merge_cells rule;              /* the cells' side, their reciprocal, far */
    int shift = 0;                 /* a cell hash's bucket: hash >> shift */
    std::vector<uint32_t> starts;  /* bucket b is order[starts[b] .. starts[b + 1]) */
    std::vector<int32_t> order;    /* point indices (number - 1) */
};

/* The points of a classic run as the regions stage sees them, once
 * merge_set_points has run: a point within tol of an earlier one on every
 * axis (the whole-drawing reading's rule, point_index.h: the first stored
 * of those that qualify) stands for it, whatever the point tree found.
 * stand_for[k - 1] is the number that stands for the set's point k. The
 * set's points that stand are found through cells, or, where its buckets
 * are crowded, through hash; hash then holds them (hash_filled), in
 * standing, numbered by hash, or takes them when the first point is added
 * since, and then holds the added points too. numbers[i] is the set's
 * number of the hash's point i + 1. */
struct set_point_merge {
    set_point_cells cells;
    point_index *hash = nullptr;
    bool hash_filled = false; /* the set's standing points are in hash */
    bool failed = false; /* memory ran out in the hash: nothing more merges */
    std::vector<geo_point> standing;
    std::vector<int32_t> numbers;
    std::vector<int32_t> stand_for;

    set_point_merge() = default;
    ~set_point_merge();
    set_point_merge(const set_point_merge &) = delete;
    set_point_merge &operator=(const set_point_merge &) = delete;
};

/* Fills *g from the run's sets, its layer register and lone points
 * (layer 0, "0", for everything when no layers were read; the run's lone
 * points and their layers move into g), and releases the curve set and
 * the curves' layers (the script's curves are then g's). With merge,
 * the points merge as set_point_merge says (tol the run's), every curve
 * and lone point takes the number standing for each of its points, and a
 * curve whose points then meet (a line's two ends, any two of an arc's)
 * is left out; with walk too, the point table's walk goes into *walk
 * (point_walk.h) when no coordinate is nan, and the points merge through
 * it (walk_merge.h). Throws std::bad_alloc when memory runs out. */
void sets_geometry(translation *run, geometry *g, set_point_merge *merge,
                   std::vector<int32_t> *walk);

/* The context of add_sets_point; merge null when the points were not
 * merged; walk set when the point table gave way to it (point_walk.h). */
struct sets_point_adder {
    translation *run;
    geometry *g;
    set_point_merge *merge;
    point_walk *walk;
};

/* The regions stage's find-or-add (find_or_add_fn) for a sets_point_adder:
 * the point rounded to float, found or added in the run's point set, and
 * appended to the geometry when new; with a merge, a point within tol of
 * one that stands takes its number, and a point the set already held the
 * number standing for it; with a walk, a point new to the merge takes the
 * set's next number and joins the walk's added points. 0 when it is not
 * finite or memory ran out. */
int32_t add_sets_point(void *context, double x, double y, double z);

#endif
