/* drawing_box.h -- the bounding box of the coordinates a reading reads in
 * ENTITIES sections (codes 10-18, 20-28, 30-37), as the summary and the
 * script's header show it.
 *
 * An axis starts at [BOX_START, -BOX_START] and takes its first value as
 * both bounds; seen tells whether it has one. An axis without a value shows
 * its start bounds. Each reading decides which values count (the classic
 * reading its float registers, the whole-drawing reading every finite
 * double). */
#ifndef CADSCRIBE_MODEL_DRAWING_BOX_H
#define CADSCRIBE_MODEL_DRAWING_BOX_H

/* The bounds an axis without a value shows. */
constexpr double BOX_START = 10000000.0;

struct drawing_box {
    double min[3] = {BOX_START, BOX_START, BOX_START};
    double max[3] = {-BOX_START, -BOX_START, -BOX_START};
    bool seen[3] = {false, false, false};
};

/* The box widened by value on axis (0 x, 1 y, 2 z). */
inline void widen_box(drawing_box *box, int axis, double value) {
    if (!box->seen[axis]) {
        box->seen[axis] = true;
        box->min[axis] = box->max[axis] = value;
        return;
    }
    if (value < box->min[axis]) box->min[axis] = value;
    if (value > box->max[axis]) box->max[axis] = value;
}

#endif
