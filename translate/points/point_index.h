/* point_index.h -- numbered points merged within a tolerance: the spatial
 * hash both readings number their merged points through (the whole-drawing
 * reading's curves, the classic sets' points merged for regions).
 *
 * A point merges with a stored point when they differ by less than tol on
 * every axis (|a - b| < tol as computed), or, for tol 0, when they are
 * equal; of several stored points that qualify, the one stored first. A
 * point that merges with none is appended to the index's points and
 * numbered from 1 in the order stored. */
#ifndef CADSCRIBE_POINTS_POINT_INDEX_H
#define CADSCRIBE_POINTS_POINT_INDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"

struct point_index; /* opaque: the hash over *points */

/* A new index storing into *points (emptied) for merge tolerance tol (0,
 * negative or nan: exact merging); null when memory could not be had.
 * point_index_free frees what point_index_new took (the points stay). */
point_index *point_index_new(std::vector<geo_point> *points, double tol);
void point_index_free(point_index *ix);

/* A hint: room for about count points is taken at once; nothing happens
 * when it cannot be had. */
void point_index_expect(point_index *ix, size_t count);

/* The number of the stored point that (x, y, z) merges with, or of the
 * point itself, newly stored; 0 for a point that is not finite (never
 * stored). Throws std::bad_alloc when memory runs out, after which the
 * index is not asked again. */
int32_t point_index_find_or_add(point_index *ix, double x, double y, double z);

#endif
