/* sets_geometry.h -- the classic run's point and curve sets as a geometry
 * (geometry.h), for the regions stage, and the find-or-add that stage
 * calls: a new point goes into the run's own point set first, so that it
 * merges by the run's rule and takes the set's next number, and is then
 * appended to the geometry under that number.
 *
 * Point number k of the geometry is the set's point k, its float
 * coordinates widened to double; curve k the set's curve k (a line, or a
 * circular arc start, centre, end, counter-clockwise). */
#ifndef CADSCRIBE_SETS_GEOMETRY_H
#define CADSCRIBE_SETS_GEOMETRY_H

#include <cstdint>

#include "geometry.h"

struct translation;

/* Fills *g from the run's sets, its layer register and lone points
 * (layer 0, "0", for everything when no layers were read). Throws
 * std::bad_alloc when memory runs out. */
void sets_geometry(translation *run, geometry *g);

/* The context of add_sets_point. */
struct sets_point_adder {
    translation *run;
    geometry *g;
};

/* The regions stage's find-or-add (find_or_add_fn) for a sets_point_adder:
 * the point rounded to float, found or added in the run's point set, and
 * appended to the geometry when new; 0 when it is not finite or memory ran
 * out. */
int32_t add_sets_point(void *context, double x, double y, double z);

#endif
