/* walk_merge.h -- the classic sets' merge within tol (sets_geometry.h)
 * through the point table's walk instead of a table of cells: the walk is
 * the points ascending by x, then y, then z (point_walk.h), so the points
 * within tol of one on x are a stretch of it, in runs of one x ascending by
 * y, and those within tol on y a stretch of each run. */
#ifndef CADSCRIBE_WALK_MERGE_H
#define CADSCRIBE_WALK_MERGE_H

#include <cstdint>
#include <vector>

#include "point_walk.h"

/* stand_for (one for each point of walk, the points' indices 0 .. n-1) as
 * the merge within tol defines it, walk the points ascending (no
 * coordinate nan, walk_of_table), on up to helpers threads more. False,
 * stand_for unspecified, when the points crowd so that some point would
 * look at more than a few hundred others within tol on x or y; the caller
 * then merges through the cells. Throws std::bad_alloc. */
bool merge_through_walk(std::vector<int32_t> *stand_for, const std::vector<walk_point> &walk,
                        double tol, int helpers);

#endif
