/* whole_drawing.cpp -- the whole-drawing run (whole_drawing.h). Its state
 * is one record, whole_run, made and released by translate_whole_drawing.
 *
 * The reading side (entity_batches.h) hands the model-space entities over
 * in batches, each with the state of the BLOCKS sections after it; the
 * converting side here applies a batch's state once its entities are done,
 * so each entity meets the state it met when read. Inserts whose block is
 * not read yet wait for the end of the drawing. */
#include "whole_drawing.h"

#include <sys/stat.h>

#include <new>
#include <utility>
#include <vector>

#include "blocks.h"
#include "entity_batches.h"
#include "entity_pack.h"
#include "geometry_statements.h"
#include "passed_over.h"
#include "shapes.h"
#include "tail.h"

namespace {

/* Drawings from this size on have their lists' room taken at once, for a
 * point per BYTES_PER_POINT bytes and a curve per BYTES_PER_CURVE bytes
 * (a line between two new points takes some 60 bytes of DXF). */
const off_t EXPECT_INPUT_MIN = 1 << 20;
const off_t BYTES_PER_POINT = 40;
const off_t BYTES_PER_CURVE = 48;

struct whole_run {
    const run_parameters *params;
    reading_side reading;
    geometry numbered;
    curve_emitter emitter;
    expansion expander;  /* the inserts placed through the blocks' plans */
    std::vector<block_definition> definitions; /* the blocks of closed sections, in order */
    blocks_state state;          /* as the entities being converted met it */
    std::vector<entity> waiting; /* inserts of blocks not read yet */
    int64_t dropped = 0;         /* degenerate model-space entities */
    layer_filter layers_kept;    /* --layer, --skip-layer */
};

void emit_model_primitive(void *context, const primitive &p) {
    whole_run *run = static_cast<whole_run *>(context);
    if (run->expander.too_many_curves) return;
    place_model_primitive(&run->expander, p);
}

/* Whether an insert can be placed as it arrives: a BLOCKS section has been
 * read and none is being read, no block came after the blocks were
 * planned (the plans are then made once more, at the end, not once per
 * section: sections that alternate stay linear), and its block is known. */
bool placeable_now(whole_run *run, const entity &e) {
    if (run->state.open || run->state.sections_ended == 0) return false;
    if (plans_outdated(&run->expander)) return false;
    return block_defined(&run->expander, e.block);
}

/* A completed model-space entity of ENTITIES. */
void convert_model_entity(whole_run *run, const entity &e) {
    if (run->expander.too_many_curves) return;
    if (e.kind == entity_kind::insert) {
        if (placeable_now(run, e)) place_insert(&run->expander, e);
        else run->waiting.push_back(e);
        return;
    }
    if (layer_filter_active(run->layers_kept) &&
        !layer_placed(&run->expander, layer_number(&run->expander, e.layer))) {
        /* counted when it would have made geometry or a note */
        passed_over_tally noted;
        if (!passed_over_entity(e, &noted) || !noted.items.empty()) run->layers_kept.skipped++;
        return;
    }
    if (passed_over_entity(e, &run->expander.passed)) return;
    int32_t layer = layer_number(&run->expander, e.layer);
    run->dropped += entity_primitives(e, layer, primitive_sink{run, emit_model_primitive});
}

/* Converts the drawing's entities batch by batch, as they are read, until
 * the reading ends or the run stops (too many curves, memory); answers
 * whether the reading was taken to its end. */
bool convert_batches(whole_run *run, bool *reading_out_of_memory) {
    reading_side *r = &run->reading;
    entity e; /* the batch's entities unpacked in turn, its room kept */
    for (;;) {
        entity_batch &batch = *next_batch(r);
        size_t next_name = 0, next_whole = 0;
        const char *packed = batch.packed.data();
        for (size_t k = 0; k <= batch.count; ++k) {
            for (; next_name < batch.passed.size() && batch.passed[next_name].before == k; ++next_name) {
                if (run->expander.too_many_curves || run->emitter.failed) return false;
                tally_passed_over(&run->expander.passed, batch.passed[next_name].name, 1);
            }
            if (run->expander.too_many_curves || run->emitter.failed) return false;
            if (k == batch.count) break;
            if (next_whole < batch.whole.size() && batch.whole[next_whole].at == k) {
                convert_model_entity(run, batch.whole[next_whole++].record);
                continue;
            }
            unpack_entity(&packed, &e);
            convert_model_entity(run, e);
        }
        for (block_definition &b : batch.new_blocks) run->definitions.push_back(std::move(b));
        run->state = batch.state;
        if (batch.last) {
            *reading_out_of_memory = batch.out_of_memory;
            return true;
        }
    }
}

/* The regions stage's points are the run's own, merged by the same rule. */
int32_t add_region_point(void *context, double x, double y, double z) {
    return find_or_add_point(static_cast<curve_emitter *>(context), x, y, z);
}

bool emitter_failed(const void *context) { return static_cast<const curve_emitter *>(context)->failed; }

/* The points are all merged: the hash goes before the script is written. */
void release_point_index(numbered_drawing *d) {
    emitter_release(static_cast<curve_emitter *>(d->point_set));
}

/* What the reading numbered, for the tail. */
void hand_over(whole_run *run, numbered_drawing *d, geometry_placement *place) {
    const run_parameters &params = *run->params;
    const entity_reader &er = run->reading.reader;
    d->g = &run->numbered;
    d->add_point = add_region_point;
    d->point_set = &run->emitter;
    d->failed = emitter_failed;
    d->points_final = release_point_index;
    *place = geometry_placement{&run->numbered, params.rot, params.xtrans,
                                params.ytrans};
    d->points = script_section{write_geometry_points, place};
    d->point_levels = &place->levels;
    d->box = reader_box(er);
    d->tol = params.tol;
    d->degenerates = reader_degenerates(er) + run->expander.degenerates + run->dropped + run->emitter.degenerates;
    d->passed = run->expander.passed;
    d->layer_note = layer_filter_note(run->layers_kept, run->numbered.layers);
    d->units = reader_units(er);
    d->passed_over = passed_over_text(run->expander.passed);
}

translate_status run_whole_drawing(whole_run *run, FILE *out, const char *inname,
                                   translate_summary *summary) {
    const run_parameters &params = *run->params;
    if (!emitter_start(&run->emitter, &run->numbered, params.tol)) return TRANSLATE_NO_MEMORY;
    run->expander.blocks = &run->definitions;
    run->expander.emitter = &run->emitter;
    run->expander.max_curves = params.max_curves;
    start_layer_filter(&run->layers_kept, &params.layer_globs, &params.skip_layer_globs);
    run->expander.filter = &run->layers_kept;
    reading_side *r = &run->reading;

    /* a big drawing's lists are given room at once: what is never used
     * is never touched (whole pages of it stay unmapped) */
    struct stat input;
    if (fstat(fileno(r->input.infile), &input) == 0 && S_ISREG(input.st_mode) &&
        input.st_size >= EXPECT_INPUT_MIN)
        emitter_expect(&run->emitter, static_cast<size_t>(input.st_size / BYTES_PER_POINT),
                       static_cast<size_t>(input.st_size / BYTES_PER_CURVE));
    if (params.helpers > 0) start_reading_thread(r);
    bool reading_out_of_memory = false;
    bool read_to_end;
    try {
        read_to_end = convert_batches(run, &reading_out_of_memory);
    } catch (const std::bad_alloc &) {
        stop_reading(r);
        throw;
    }
    stop_reading(r);
    if (read_to_end) {
        if (reading_out_of_memory) throw std::bad_alloc();
        if (r->input.out_of_memory) {
            summary->line_out_of_memory = true;
            return TRANSLATE_NO_MEMORY;
        }
        if (r->input.read_failed) return TRANSLATE_READ_ERROR;
    }
    for (const entity &e : run->waiting) {
        if (run->emitter.failed) break;
        place_insert(&run->expander, e);
    }
    if (run->expander.too_many_curves) return TRANSLATE_TOO_MANY_CURVES;

    if (run->emitter.failed) return TRANSLATE_NO_MEMORY;

    numbered_drawing d;
    geometry_placement place;
    hand_over(run, &d, &place);
    return finish_drawing(&d, out, inname, params, summary);
}

} // namespace

translate_status translate_whole_drawing(FILE *in, FILE *out, const char *inname,
                                         const run_parameters &params,
                                         translate_summary *summary) {
    *summary = translate_summary{BOX_START, -BOX_START, BOX_START, -BOX_START, BOX_START,
                                 -BOX_START, params.tol, 0, 0, 0, "", "", ""}; /* drawing_box.h */
    translate_status status = TRANSLATE_NO_MEMORY;
    whole_run *run = nullptr;
    /* the records grow in std::vector and std::string; an allocation they
     * cannot have ends the run here */
    try {
        run = new whole_run{};
        run->params = &params;
        if (open_reading(&run->reading, in)) status = run_whole_drawing(run, out, inname, summary);
    } catch (const std::bad_alloc &) {
        status = TRANSLATE_NO_MEMORY;
    }
    if (run != nullptr) {
        if (run->emitter.index != nullptr) emitter_release(&run->emitter);
        close_reading(&run->reading);
        delete run;
    }
    return status;
}
