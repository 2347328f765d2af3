/* regions_run.cpp -- the run's parameters as the regions stage takes them,
 * and its reports (regions_run.h). */
#include "regions_run.h"

#include "mesh_run.h"
#include "open_ends.h"

// Only surfaces == 2 selects surface_mode::all; 0, 1 or another value gives even_odd. A negative
// max_curves becomes 0 before the cast, since -1 would wrap to the largest uint64_t.
regions_options regions_options_of(const run_parameters &params) {
    regions_options o;
    o.tol = params.tol;
    o.surfaces = params.surfaces != 0;
    o.mode = params.surfaces == 2 ? surface_mode::all : surface_mode::even_odd;
    o.layers = params.layers;
    o.max_curves = params.max_curves < 0 ? 0 : static_cast<uint64_t>(params.max_curves);
    o.helpers = params.helpers;
    o.work_helpers = params.work_helpers;
    return o;
}

// An lc of zero or below does not count as a mesh size here.
bool regions_wanted(const run_parameters &params) {
    return params.surfaces != 0 || params.layers || params.lc > 0 || mesh_wanted(params);
}

// An extent of 250 gives a search distance of 2.5.
std::string regions_open_ends(const geometry &g, const run_parameters &params, double extent) {
    return open_end_lines(find_open_ends(g, params.tol, extent / 100, params.helpers));
}
