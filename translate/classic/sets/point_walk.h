/* point_walk.h -- the point set's ascending walk kept as point numbers, so
 * that the point table can be released before the regions stage.
 *
 * Where every point stands for itself (sets_geometry.h), no coordinate is
 * nan and tol is not negative, the table has nothing left to answer: a
 * point the regions add finds no point of the table within tol that the
 * merge's hash would not have found first (every stored point is in the
 * hash), so it is new and takes the next number. And the table's order,
 * the point order's nonzero answers, is then the plain order by x, then
 * y, then z, strict on the stored points (two points alike on every axis
 * are one): the table's walk with the added points sorted into it is the
 * walk the table would have given with them. */
#ifndef CADSCRIBE_POINT_WALK_H
#define CADSCRIBE_POINT_WALK_H

#include <cstdint>
#include <vector>

#include "geometry.h"

struct point_curve_sets;

struct point_walk {
    std::vector<int32_t> order; /* point numbers, ascending in the point order */
    std::vector<int32_t> added; /* numbers added since the table went, as added */
};

/* Whether the table of sets may give way to a walk for these points (each
 * point number k at points[k - 1], standing[k - 1] the number standing for
 * it) and tolerance, as said above. */
bool walk_may_replace_table(const point_curve_sets &sets, const std::vector<geo_point> &points,
                            const std::vector<int32_t> &standing, float tol);

/* A point of the walk: its coordinates and its index (number - 1). */
struct walk_point {
    float x, y, z;
    int32_t index;
};

/* The table's walk into *order, and into *points when it is not null (in
 * pieces on up to helpers threads more). Throws std::bad_alloc when memory
 * runs out. */
void walk_of_table(const point_curve_sets &sets, std::vector<int32_t> *order,
                   std::vector<walk_point> *points, int helpers);

/* Whether a coordinate of points is nan. */
bool any_nan(const std::vector<geo_point> &points);

/* The added points sorted into the order (points as above); added emptied.
 * Throws std::bad_alloc when memory runs out. */
void sort_added_into_walk(point_walk *walk, const std::vector<geo_point> &points);

#endif
