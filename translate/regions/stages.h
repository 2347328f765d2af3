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
 * point lies within tol of its z. */
void find_planes(const geometry &g, double tol, planes *out);

/* The lengths below which two places count as one: the run's tol, or for
 * a tol of 0 a few rounding steps of the drawing's magnitude. */
double effective_tol(double tol, const std::vector<shape> &shapes);

/* A few rounding steps of the magnitude of the shapes' coordinates. */
double rounding_floor(const std::vector<shape> &shapes);

/* A uniform grid of cells over shapes: cell (i, j) lists, in increasing
 * order, the shapes whose boxes (shape_boxes, widened by margin) meet it.
 * About one cell per shape, so a shape of ordinary size meets a few. */
struct grid {
    double x0 = 0, y0 = 0, cell = 1;
    int64_t nx = 1, ny = 1;
    std::vector<uint64_t> start; /* nx * ny + 1 offsets into items */
    std::vector<int32_t> items;

    int64_t col(double x) const;
    int64_t row(double y) const;
};

void build_grid(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                grid *out);

/* Splits the plane curves of g at their T-junctions and crossings and
 * rebuilds g's curve list (regions.h); p->plane_of follows the rebuilt
 * list. */
regions_status node_curves(geometry *g, const regions_options &o, find_or_add_fn add_point,
                           void *ctx, planes *p, regions_result *out);

/* Traces the faces of every plane of g and fills out's loops, surfaces and
 * counts. */
regions_status trace_faces(const geometry &g, const regions_options &o, const planes &p,
                           regions_result *out);

} // namespace regions_detail

#endif
