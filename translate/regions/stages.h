/* stages.h -- the steps of the regions stage and what they hand on: the
 * plane of every curve, the uniform grid both noding and tracing search
 * with, the noding and the face tracing.
 *
 * plane_of[c] is the plane index of curve index c, or -1 for a curve that
 * lies in no plane (or cannot be measured); plane_z[k] is plane k's z. */
#ifndef CADSCRIBE_REGIONS_STAGES_H
#define CADSCRIBE_REGIONS_STAGES_H

#include <cstdint>
#include <vector>

#include "regions.h"
#include "shape.h"

namespace regions_detail {

struct planes {
    std::vector<int32_t> plane_of;
    std::vector<double> plane_z;
};

/* Groups the curves of g into planes: a plane holds curves whose every
 * point lies within tol of its z. On 1 + helpers threads. */
void find_planes(const geometry &g, double tol, int helpers, planes *out);

/* The lengths below which two places count as one: the run's tol, or for
 * a tol of 0 a few rounding steps of the drawing's magnitude. */
double effective_tol(double tol, const std::vector<shape> &shapes);

/* A few rounding steps of the magnitude of the shapes' coordinates. */
double rounding_floor(const std::vector<shape> &shapes);

/* The parts of the two above for shapes measured one at a time: the
 * magnitude so far taken with s's coordinates and radius, the rounding
 * floor of a magnitude, the effective tol above a floor. */
double shape_magnitude(double magnitude, const shape &s);
double floor_of_magnitude(double magnitude);
double tol_above_floor(double tol, double floor_tol);

/* A sparse uniform grid over shapes: the cells (row, col) that some shape's
 * boxes (shape_boxes, widened by margin) meet, in increasing order of row
 * then column, each with the shapes that meet it in increasing order. The
 * cell's side is about the median size of a shape, whatever the drawing's
 * extent (a stray entity far away costs nothing), so a shape of ordinary
 * size meets a few cells. Shapes that would meet more than long_cells
 * cells (a construction line across the sheet) are kept apart in long_shapes
 * and are met by a test against every shape instead; the side grows until
 * they are few. Shapes marked in left_out count for the side but are
 * entered nowhere; cells met by fewer than `least` shapes are not listed
 * (the noding's pairs need two). build_grid shares its work over
 * 1 + helpers threads; the grid is the same for any number.
 *
 * A cell's row and column are kept in 32 bits from row_base and col_base
 * (rel_rows, rel_cols) wherever the occupied cells' span allows, else in
 * wide_rows and wide_cols; row_at and col_at read either. */
struct grid {
    double x0 = 0, y0 = 0, cell = 1;
    int64_t row_lo = INT64_MIN, row_hi = INT64_MAX; /* the rows entered (grid_band) */
    int64_t row_base = 0, col_base = 0;
    std::vector<int32_t> rel_rows, rel_cols;   /* of each occupied cell, less the bases */
    std::vector<int64_t> wide_rows, wide_cols; /* instead, where the span needs more */
    std::vector<uint32_t> start;               /* cells() + 1 offsets into items */
    std::vector<int32_t> items;
    std::vector<int32_t> long_shapes;
    std::vector<box> bounds;                   /* every shape's bounding box, widened */

    size_t cells() const { return start.size() - 1; }
    int64_t row_at(size_t c) const { return wide_rows.empty() ? row_base + rel_rows[c] : wide_rows[c]; }
    int64_t col_at(size_t c) const { return wide_cols.empty() ? col_base + rel_cols[c] : wide_cols[c]; }
    int64_t col(double x) const;
    int64_t row(double y) const;
    /* Index of the last occupied cell at or before (row, col) in the
     * grid's order, or -1. */
    int64_t find(int64_t row, int64_t col) const;
};

const int64_t long_cells = 4096;

/* Whether a shape of this size (shape_bounds) is one of a grid's long
 * shapes where the cell's side is cell. */
bool is_long_shape(double size, double cell);

/* The origin and cell side of a grid, and a band of its rows. build_grid
 * given a band takes x0, y0 and cell from it and enters only the cells of
 * rows row_lo .. row_hi: the grid of the same frame restricted to those
 * rows, shapes numbered in the order given (a subset of the shapes, in
 * their order, gives each cell the same shapes in the same order). */
struct grid_band {
    double x0 = 0, y0 = 0, cell = 1;
    int64_t row_lo = INT64_MIN, row_hi = INT64_MAX;
};

void build_grid(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                int helpers, grid *out, const std::vector<uint8_t> *left_out = nullptr,
                const grid_band *band = nullptr, uint32_t least = 1);

/* The whole box of every shape (widened by margin), its size (the longer
 * side) and the box of them all, as build_grid takes them (whole and
 * sizes not kept where null); on 1 + helpers threads. */
void shape_bounds(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                  int helpers, std::vector<box> *whole, std::vector<double> *sizes, box *all_out);

/* The whole box of shape s widened by margin, as shape_bounds takes it
 * (boxes: room for its parts). */
box whole_box(const shape &s, const std::vector<xy> &ctrl, double margin, std::vector<box> *boxes);

/* The cell side build_grid takes for shapes of these sizes (shape_bounds)
 * whose boxes' union is all; its origin is (all.x0, all.y0). The sizes
 * are its own (moved in where the caller needs them no more). */
double cell_side(std::vector<double> sizes, const box &all, double margin);

/* A point where a curve is split, and its parameter along the curve. */
struct split {
    int32_t shape; /* the curve (index) */
    int32_t point;
    double param;
};

inline bool split_less(const split &a, const split &b) {
    return a.shape != b.shape ? a.shape < b.shape : a.param < b.param;
}

/* Sorts splits (shapes below ncurves) by split_less into the order
 * std::sort(splits, split_less) gives them. */
void sort_splits(std::vector<split> *splits, size_t ncurves);

/* What the noding's search hands on to the rebuilding of the curve list,
 * by curve index: whether the curve was made into a shape, the earlier
 * curve it repeats point for point (or -1), and the splits (sorted by
 * split_less); by point number, the end point it was made one with below
 * the rounding floor (0: none); by plane, its te. */
struct noded_curves {
    std::vector<uint8_t> measurable;
    std::vector<int32_t> repeat_of;
    std::vector<split> splits;
    std::vector<int32_t> same_as;
    std::vector<double> te_of_plane;
};

/* Rebuilds g's curve list from n (pieces.cpp): every curve in place, a
 * split one by its pieces, duplicate and short pieces left out and
 * counted in *out; p->plane_of follows the rebuilt list. New points (the
 * inner control points of Bezier parts) come from add_point; false when
 * one could not be had. On 1 + helpers threads (add_point is called from
 * the calling thread only). */
bool rebuild_curves(geometry *g, const noded_curves &n, find_or_add_fn add_point, void *ctx, int helpers,
                    planes *p, regions_result *out);

/* Splits the plane curves of g at their T-junctions and crossings and
 * rebuilds g's curve list (regions.h); p->plane_of follows the rebuilt
 * list. Work is shared over 1 + o.helpers threads, add_point is called
 * from the calling thread only. */
regions_status node_curves(geometry *g, const regions_options &o, find_or_add_fn add_point,
                           void *ctx, planes *p, regions_result *out);

/* Traces the faces of every plane of g and fills out's loops, surfaces and
 * counts, on 1 + o.helpers threads. */
regions_status trace_faces(const geometry &g, const regions_options &o, const planes &p,
                           regions_result *out);

} // namespace regions_detail

#endif
