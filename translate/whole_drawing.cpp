/* whole_drawing.cpp -- the whole-drawing run (whole_drawing.h). Its state
 * is one record, whole_run, made and released by translate_whole_drawing;
 * the pairs come through getgroup, over a block reader of its own. */
#include "whole_drawing.h"

#include <new>
#include <vector>

#include "block_reader.h"
#include "blocks.h"
#include "entity_reader.h"
#include "geometry_script.h"
#include "group_reader.h"
#include "message.h"
#include "regions_run.h"
#include "shapes.h"

namespace {

/* The bounds of an axis without a coordinate, as the classic box shows. */
const double BOX_START = 10000000.0;

struct whole_run {
    const run_parameters *params;
    block_reader input;
    bool input_open = false;
    entity_reader reader;
    geometry numbered;
    curve_emitter emitter;
    expansion blocks;
    std::vector<entity> waiting; /* inserts of blocks not read yet */
    int64_t dropped = 0;         /* degenerate model-space entities */
};

void emit_model_primitive(void *context, const primitive &p) {
    whole_run *run = static_cast<whole_run *>(context);
    if (run->blocks.too_many_curves) return;
    emit_primitive(&run->emitter, p);
    if (placed_count(&run->blocks) > run->blocks.max_curves) run->blocks.too_many_curves = true;
}

/* Whether an insert can be placed as it arrives: a BLOCKS section has been
 * read and none is being read, no block came after the blocks were
 * planned (the plans are then made once more, at the end, not once per
 * section: sections that alternate stay linear), and its block is known. */
bool placeable_now(whole_run *run, const entity &e) {
    if (run->reader.blocks_open || run->reader.blocks_sections_ended == 0) return false;
    if (run->blocks.blocks_planned != SIZE_MAX && !plans_current(&run->blocks)) return false;
    return block_defined(&run->blocks, e.block);
}

/* A completed model-space entity of ENTITIES. */
void take_model_entity(void *context, const entity &e) {
    whole_run *run = static_cast<whole_run *>(context);
    if (run->blocks.too_many_curves) return;
    if (e.kind == entity_kind::insert) {
        if (placeable_now(run, e)) place_insert(&run->blocks, e);
        else run->waiting.push_back(e);
        return;
    }
    if (passed_over_entity(e, &run->blocks.passed)) return;
    int32_t layer = layer_number(&run->blocks, e.layer);
    run->dropped += entity_primitives(e, layer, primitive_sink{run, emit_model_primitive});
}

/* The regions stage's points are the run's own, merged by the same rule. */
int32_t add_region_point(void *context, double x, double y, double z) {
    return find_or_add_point(static_cast<curve_emitter *>(context), x, y, z);
}

/* The largest side of the summary's box over the axes where a coordinate
 * was read; 0 when none was. */
double drawing_extent(const translate_summary &s, const bool seen[3]) {
    double extent = 0;
    if (seen[0] && s.max_x - s.min_x > extent) extent = s.max_x - s.min_x;
    if (seen[1] && s.max_y - s.min_y > extent) extent = s.max_y - s.min_y;
    if (seen[2] && s.max_z - s.min_z > extent) extent = s.max_z - s.min_z;
    return extent;
}

int clamped(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int>(n); }

translate_status run_whole_drawing(whole_run *run, FILE *out, const char *inname,
                                   translate_summary *summary) {
    const run_parameters &params = *run->params;
    if (!emitter_start(&run->emitter, &run->numbered, params.exact_tol)) return TRANSLATE_NO_MEMORY;
    run->blocks.blocks = &run->reader.blocks;
    run->blocks.emitter = &run->emitter;
    run->blocks.max_curves = params.max_curves;
    run->reader.context = run;
    run->reader.take_entity = take_model_entity;

    int code = 0;
    char *line = nullptr;
    while (!run->reader.ended && !run->blocks.too_many_curves && !run->emitter.failed) {
        if (getgroup(&run->input, &line, &code)) break;
        reader_take(&run->reader, code, line);
    }
    reader_end(&run->reader);
    if (run->input.out_of_memory) {
        Msg(0, "Out of Memory in Realloc");
        return TRANSLATE_NO_MEMORY;
    }
    if (run->input.read_failed) return TRANSLATE_READ_ERROR;
    for (const entity &e : run->waiting) {
        if (run->emitter.failed) break;
        place_insert(&run->blocks, e);
    }
    if (run->blocks.too_many_curves) return TRANSLATE_TOO_MANY_CURVES;

    if (run->emitter.failed) {
        Msg(0, "Out of Memory in Malloc");
        return TRANSLATE_NO_MEMORY;
    }

    const entity_reader &r = run->reader;
    summary->min_x = r.seen[0] ? r.min[0] : BOX_START;
    summary->max_x = r.seen[0] ? r.max[0] : -BOX_START;
    summary->min_y = r.seen[1] ? r.min[1] : BOX_START;
    summary->max_y = r.seen[1] ? r.max[1] : -BOX_START;
    summary->min_z = r.seen[2] ? r.min[2] : BOX_START;
    summary->max_z = r.seen[2] ? r.max[2] : -BOX_START;
    summary->tol = params.exact_tol;

    /* the regions stage splits curves and adds points: the counts below
     * are taken after it */
    regions_options options = regions_options_of(params);
    regions_result regions;
    if (options.surfaces) {
        regions_status st =
            build_regions(&run->numbered, options, add_region_point, &run->emitter, &regions);
        if (st == regions_status::too_many_pieces) return TRANSLATE_TOO_MANY_PIECES;
        if (st == regions_status::out_of_memory || run->emitter.failed) {
            Msg(0, "Out of Memory in Malloc");
            return TRANSLATE_NO_MEMORY;
        }
        summary->regions_line = regions_summary_line(regions);
        summary->regions_note = regions_note(regions);
    }

    summary->points = clamped(static_cast<int64_t>(run->numbered.points.size()));
    summary->curves = clamped(static_cast<int64_t>(run->numbered.curves.size()));
    summary->degenerates = clamped(run->reader.degenerates + run->blocks.degenerates + run->dropped +
                                   run->emitter.degenerates);
    summary->passed_over = passed_over_text(run->blocks.passed);

    script_layout layout;
    layout.source_name = inname;
    layout.tol = params.exact_tol;
    layout.rotation = params.exact_rot;
    layout.x_translation = params.exact_xtrans;
    layout.y_translation = params.exact_ytrans;
    layout.lc = regions_header_lc(params, drawing_extent(*summary, r.seen));
    layout.helpers = params.helpers;
    if (options.surfaces || options.layers)
        layout.extra = regions_statements(run->numbered, regions, options);
    emitter_release(&run->emitter); /* the points are all merged: the hash goes */
    return write_geometry_script(out, run->numbered, layout) ? TRANSLATE_OK : TRANSLATE_WRITE_ERROR;
}

} // namespace

translate_status translate_whole_drawing(FILE *in, FILE *out, const char *inname,
                                         const run_parameters &params,
                                         translate_summary *summary) {
    *summary = translate_summary{BOX_START, -BOX_START, BOX_START, -BOX_START, BOX_START,
                                 -BOX_START, params.exact_tol, 0, 0, 0, "", "", ""};
    translate_status status = TRANSLATE_NO_MEMORY;
    whole_run *run = nullptr;
    /* the records grow in std::vector and std::string; an allocation they
     * cannot have ends the run here, with the allocator's one message */
    try {
        run = new whole_run{};
        run->params = &params;
        run->input_open = open_block_reader(&run->input, in);
        if (run->input_open) status = run_whole_drawing(run, out, inname, summary);
    } catch (const std::bad_alloc &) {
        Msg(0, "Out of Memory in Malloc");
        status = TRANSLATE_NO_MEMORY;
    }
    if (run != nullptr) {
        if (run->emitter.index != nullptr) emitter_release(&run->emitter);
        if (run->input_open) close_block_reader(&run->input);
        delete run;
    }
    return status;
}
