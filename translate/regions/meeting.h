/* meeting.h -- where shapes of any kinds meet, for the noding: the places
 * where two shapes cross or touch, where a Bezier piece crosses itself, the
 * point of a shape nearest a place, and the de Casteljau parts of a Bezier
 * piece.
 *
 * Parameters are those of shape_point: u in [0, 1] along the shape's run
 * (a line's fraction, an arc's fraction of its sweep, a Bezier piece's own
 * parameter). Every search cuts the shapes into at most max_meeting_steps
 * pieces and reports when it had to stop there. */
#ifndef CADSCRIBE_REGIONS_MEETING_H
#define CADSCRIBE_REGIONS_MEETING_H

#include <vector>

#include "shape.h"

namespace regions_detail {

/* A place where two shapes (or two stretches of one) meet: the parameter
 * along each and the point, halfway between the two shapes' own points. */
struct meeting {
    double u, v;
    xy at;
};

const int max_meeting_steps = 1 << 16;

/* The places where s and t meet, farther than te from the ends of both:
 * one for every stretch where they run within te of each other (a
 * crossing, a touch, crossings closer than te, a stretch where they
 * coincide), at the crossing Newton's method finds there, else at the
 * nearest approach (a touch). Appended to *out in the order of u; false
 * when the search stopped at max_meeting_steps (what it found is kept). */
bool shapes_meet(const shape &s, const shape &t, const std::vector<xy> &ctrl, double te,
                 std::vector<meeting> *out);

/* The places where the Bezier piece s crosses itself (u < v), farther
 * than te from its ends and with more than 2 te of curve between the two
 * passes; appended to *out. False when the search stopped at
 * max_meeting_steps. */
bool self_crossings(const shape &s, const std::vector<xy> &ctrl, double te, std::vector<meeting> *out);

/* The point of s nearest p, if one lies within reach: its parameter and
 * distance; false when none is that near (or the search stopped). */
bool nearest_point(const shape &s, const std::vector<xy> &ctrl, xy p, double reach, double *u,
                   double *dist);

/* The control points of the part of the Bezier piece p[0 .. n) between
 * parameters u0 < u1 (de Casteljau), n of them, into *out. */
void bezier_part(const xy *p, size_t n, double u0, double u1, std::vector<xy> *out);

} // namespace regions_detail

#endif
