/* tail.cpp -- regions, summary and script after either reading (tail.h).
 * The regions split curves and add points, so the counts of the summary
 * and of the header are taken after them; their statements are written
 * from the result as the script is (region_statements.h). With surfaces,
 * the allocator's free memory goes back to the system (free_memory.h)
 * after the regions and after the mesh sizes. */
#include "tail.h"

#include <new>

#include "free_memory.h"
#include "geometry_statements.h"
#include "mesh_run.h"
#include "region_statements.h"
#include "regions_run.h"

namespace {

int clamped(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int>(n); }

/* The regions of d.g into *regions (with surfaces) and their lines in the
 * summary; *extent is then the drawn extent of d.g (drawn_extent). */
translate_status trace_regions(numbered_drawing *d, const run_parameters &params,
                               translate_summary *summary, regions_result *out, double *extent) {
    regions_options options = regions_options_of(params);
    regions_result &regions = *out;
    if (options.surfaces) {
        regions_status st = build_regions(d->g, options, d->add_point, d->point_set, &regions);
        if (st == regions_status::too_many_pieces) return TRANSLATE_TOO_MANY_PIECES;
        bool set_failed = d->failed != nullptr && d->failed(d->point_set);
        if (st == regions_status::out_of_memory || set_failed) return TRANSLATE_NO_MEMORY;
        give_back_free_memory();
        summary->regions_line = regions_summary_line(regions);
        summary->regions_note = regions_note(regions);
        summary->surfaces = static_cast<int64_t>(regions.surfaces.size());
        summary->holes = regions.holes;
        summary->open_curves = regions.open_curves;
        *extent = drawn_extent(*d->g, params.helpers);
        summary->open_ends = regions_open_ends(*d->g, params, *extent);
    }
    return TRANSLATE_OK;
}

translate_status regions_and_script(numbered_drawing *d, FILE *out, const char *inname,
                                    const run_parameters &params, translate_summary *summary) {
    regions_result regions;
    double extent = -1; /* not measured */
    if (d->g != nullptr) {
        translate_status status = trace_regions(d, params, summary, &regions, &extent);
        if (status != TRANSLATE_OK) return status;
        d->point_count = static_cast<int64_t>(d->g->points.size());
        d->curve_count = static_cast<int64_t>(d->g->curves.size());
    }
    if (d->points_final != nullptr) d->points_final(d);
    summary->points = clamped(d->point_count);
    summary->curves = clamped(d->curve_count);

    script_header header;
    header.name = inname;
    header.tol = d->tol;
    header.points = d->point_count;
    header.curves = d->curve_count;
    mesh_plan mesh; /* the geometry as written: after the regions */
    if (d->g != nullptr) {
        plan_mesh(params, *d->g, d->units, extent, &mesh);
        if (mesh.no_units) return TRANSLATE_NO_UNITS;
        summary->units_line = mesh.units_line;
        summary->mesh_note = d->layer_note + mesh.notes;
        header.lc = mesh.lc;
        header.sizes = mesh.header;
        if (d->point_levels != nullptr) *d->point_levels = mesh.header.levels;
        if (params.surfaces != 0) give_back_free_memory(); /* the regions' and sizes' arrays */
    }
    script_section curves = d->g != nullptr ? script_section{write_geometry_curves, d->g} : d->curves;
    /* after the curves: the regions' statements (with surfaces or groups), the size fields */
    region_statements statements{d->g, &regions, params.layers};
    std::vector<script_section> after;
    if (d->g != nullptr && (params.surfaces != 0 || params.layers))
        after.push_back(script_section{write_region_statements, &statements});
    after.push_back(text_section(mesh.sizes.fields));
    if (!output_prepared(params)) return TRANSLATE_WRITE_ERROR;
    return write_script(out, header, d->points, curves, after, params.helpers)
               ? TRANSLATE_OK
               : TRANSLATE_WRITE_ERROR;
}

} // namespace

void summarize_reading(const numbered_drawing &d, translate_summary *summary) {
    *summary = translate_summary{};
    summary->min_x = d.box.min[0];
    summary->max_x = d.box.max[0];
    summary->min_y = d.box.min[1];
    summary->max_y = d.box.max[1];
    summary->min_z = d.box.min[2];
    summary->max_z = d.box.max[2];
    summary->tol = d.tol;
    summary->points = clamped(d.point_count);
    summary->curves = clamped(d.curve_count);
    summary->degenerates = clamped(d.degenerates);
    summary->passed_over = d.passed_over;
    summary->passed = d.passed;
    summary->mesh_note = d.layer_note;
}

translate_status finish_drawing(numbered_drawing *d, FILE *out, const char *inname,
                                const run_parameters &params, translate_summary *summary) {
    summarize_reading(*d, summary);
    try {
        return regions_and_script(d, out, inname, params, summary);
    } catch (const std::bad_alloc &) {
        return TRANSLATE_NO_MEMORY;
    }
}
