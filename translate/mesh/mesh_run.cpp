/* mesh_run.cpp -- the run's parameters as the mesh sizes take them
 * (mesh_run.h). */
#include "mesh_run.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "layer_glob.h"
#include "one_line.h"
#include "regions.h"

bool mesh_wanted(const run_parameters &params) {
    // Only these two fields count: lc, lc_min, tol or surfaces set on their own leave this false.
    return !params.lc_layers.empty() || !params.units.empty();
}

namespace {

/* The units of the script: u, the standard output line; false when the
 * drawing's unit is not known. */
bool plan_units(const run_parameters &params, const header_units &header, mesh_plan *out) {
    const length_unit *to = unit_by_name(params.units);
    const length_unit *from =
        params.from_units.empty() ? drawing_unit(header) : unit_by_name(params.from_units);
    // Checked before either pointer is used and before *out is touched, so a failure leaves the
    // header's u and units_line as they were.
    if (to == nullptr || from == nullptr) return false;
    char text[32];
    // to_chars gives the shortest text that reads back as the same double and writes no
    // terminating null, hence the assign up to end.
    auto end = std::to_chars(text, text + sizeof text, unit_factor(*from, *to)).ptr;
    out->header.u.assign(text, end);
    out->header.lc_scaled = true;
    out->units_line = std::string("units: ") + from->plural + " to " + to->plural + " (u = " +
                      out->header.u + ")";
    return true;
}

} // namespace

void plan_mesh(const run_parameters &params, const geometry &g, const header_units &header,
               double extent, mesh_plan *out) {
    if (!params.units.empty() && !plan_units(params, header, out)) {
        out->no_units = true;
        return;
    }
    if (params.lc > 0 || params.surfaces != 0) {
        // An infinite lc does not count as given, so the drawing is still measured for it.
        bool given = std::isfinite(params.lc) && params.lc > 0; /* the extent unused */
        if (extent < 0 && !given) extent = drawn_extent(g, params.helpers);
        out->lc = regions_lc_text(extent, params.lc);
    } else {
        out->lc = "1";
    }
    mesh_size_options options;
    options.helpers = params.helpers;
    // Read back from the text, so the levels are worked out from the very lc the script states,
    // rounding included.
    options.lc = std::strtod(out->lc.c_str(), nullptr);
    options.lc_min = params.lc_min;
    options.tol = params.tol;
    options.features = params.surfaces != 0 && !params.lc_uniform;
    // One slot per layer of g, by index; 0 means no glob has set a size.
    options.layer_sizes.assign(g.layers.size(), 0);
    for (const layer_size &wanted : params.lc_layers) {
        bool matched = false;
        for (size_t i = 0; i < g.layers.size(); i++) {
            if (!layer_glob_match(wanted.glob, g.layers[i])) continue;
            matched = true;
            double &size = options.layer_sizes[i];
            // The smallest size wins in whatever order the globs come: A*=5 and AB=2 give layer AB
            // 2.
            if (size == 0 || wanted.size < size) size = wanted.size;
        }
        if (!matched) out->notes += "cadscribe: no layer matches --lc-layer=" + shown_on_one_line(wanted.glob) + "\n";
    }
    if (options.features || !params.lc_layers.empty()) compute_mesh_sizes(g, options, &out->sizes);
    out->header.lines = out->sizes.header;
    // Null when finest is 0, as every point then takes plain lc.
    out->header.levels = out->sizes.finest > 0 ? &out->sizes.level : nullptr;
}
