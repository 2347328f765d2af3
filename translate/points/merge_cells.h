/* merge_cells.h -- the grid that points merged within tol are looked up
 * in, shared by the point index and the classic sets' merge.
 *
 * Cells of side `cell` (a multiple of tol) are centred on multiples of
 * it: a coordinate's cell is floor(v / cell + 1/2), the division done as a
 * product by the reciprocal where that is finite. A coordinate's cell
 * never decreases as it grows (rounded products by a positive constant
 * are monotone), so every point within tol of v lies in the cells from
 * that of v - tol to that of v + tol whatever the rounding. At or beyond
 * far (a power of 2 above 2^54 tol, where neighbouring doubles lie 2 tol
 * or more apart) a coordinate merges with an equal one only and is a cell
 * of its own, named by its bits, so cell numbers stay below 2^55; with
 * tol 0 every coordinate is such a cell. */
#ifndef CADSCRIBE_POINTS_MERGE_CELLS_H
#define CADSCRIBE_POINTS_MERGE_CELLS_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

struct merge_cells {
    double tol = 0;     /* > 0, or 0: exact merging */
    double cell = 0;    /* the side, cell_tols tol */
    double inverse = 0; /* 1 / cell when finite and nonzero, else 0 (divide) */
    double far = 0;     /* a power of 2 above 2^54 tol (inf when beyond) */
};

/* The cells of side cell_tols tol for merge tolerance tol (0, negative or
 * nan: exact merging). */
inline merge_cells merge_cells_for(double tol, double cell_tols) {
    merge_cells c;
    c.tol = tol > 0 ? tol : 0;
    c.cell = cell_tols * c.tol;
    double inverse = 1 / c.cell;
    c.inverse = std::isfinite(inverse) && inverse > 0 ? inverse : 0;
    c.far = !(c.tol > 0)            ? 0
            : std::isfinite(c.tol) ? std::ldexp(1.0, std::ilogb(c.tol) + 55)
                                    : HUGE_VAL;
    return c;
}

/* The bits of v, -0 and 0 alike: the name of a far coordinate's cell. */
inline int64_t coordinate_bits(double v) {
    v += 0.0;
    int64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

/* Whether v is a cell of its own (far from the origin, or tol 0). */
inline bool coordinate_is_far(const merge_cells &c, double v) {
    return c.tol == 0 || !(std::fabs(v) < c.far);
}

/* The number of the cell of v (within far, or its bounds v -+ tol). */
inline int64_t cell_number(const merge_cells &c, double v) {
    if (v > DBL_MAX) v = DBL_MAX;
    if (v < -DBL_MAX) v = -DBL_MAX;
    double scaled = c.inverse != 0 ? v * c.inverse : v / c.cell;
    return static_cast<int64_t>(std::floor(scaled + 0.5));
}

/* h with every bit spread over every bit (a 64-bit finalizer): the
 * cells' hash, from which a table takes its slots. */
inline uint64_t mix_cell_hash(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

/* The merge rule on one axis: |a - b| < tol as computed, or equal for 0. */
inline bool coordinates_merge(double a, double b, double tol) {
    return tol == 0 ? a == b : std::fabs(a - b) < tol;
}

#endif
