/* classic_reading.cpp -- the classic reading (classic_reading.h): the
 * run's record built, the drawing read and converted (read/, convert/)
 * into the sets (sets/), on one thread or with the reading on a thread of
 * its own, then handed to the tail as a numbered drawing, and the record
 * released. */
#include "classic_reading.h"

#include <pthread.h>

#include <new>
#include <string>

#include "group_reader.h"
#include "layer_register.h"
#include "mesh_run.h"
#include "passed_over.h"
#include "regions_run.h"
#include "set_statements.h"
#include "sets_geometry.h"
#include "tail.h"
#include "translation.h"

namespace {


/* Stack of the reading thread: its calls are shallow and its buffers live
 * in the run's record. */
const size_t READER_STACK = 1 << 20;

/* The reading thread: the whole drawing, its batches handed over. */
void *read_drawing(void *argument) {
    translation *run = static_cast<translation *>(argument);
    read_entities(run);
    finish_pending(&run->queue);
    return nullptr;
}

/* Reads and converts the whole drawing, carrying out every set operation on
 * this thread. With helpers, the reading and conversion run on a thread of
 * their own meanwhile; when it cannot be started, all runs here. */
void read_and_convert(translation *run) {
    if (run->helpers > 0 && pending_handoff_start(&run->queue)) {
        pthread_attr_t attributes;
        bool have_attributes = pthread_attr_init(&attributes) == 0;
        if (have_attributes) pthread_attr_setstacksize(&attributes, READER_STACK);
        pthread_t reader;
        int started =
            pthread_create(&reader, have_attributes ? &attributes : nullptr, read_drawing, run);
        if (have_attributes) pthread_attr_destroy(&attributes);
        if (started == 0) {
            pending_carry_out(&run->queue);
            pthread_join(reader, nullptr);
            pending_handoff_stop(&run->queue);
            return;
        }
        pending_handoff_stop(&run->queue);
    }
    read_entities(run);
    finish_pending(&run->queue);
}

bool sets_failed(const void *context) {
    return static_cast<const sets_point_adder *>(context)->run->sets.out_of_memory;
}

/* What the reading numbered, for the tail: its sets, their counts, the
 * box and the tally of what was passed over. */
void describe_reading(translation *run, numbered_drawing *d, set_points *points) {
    *points = set_points{run->sets.points,
                         set_placement(run->THEROT, run->THETRANSX, run->THETRANSY, nullptr)};
    d->points = script_section{write_set_points, points};
    d->curves = script_section{write_set_curves, &run->sets.curves};
    d->point_count = point_count(&run->sets);
    d->curve_count = curve_count(&run->sets);
    d->box = run->box;
    d->tol = run->THETOL;
    d->degenerates = run->degenerates + run->sets.degenerate_arcs;
    passed_over_tally passed;
    for (int k = 0; k < ALL_ONLY_KINDS; ++k)
        if (run->all_only_passed[k] > 0)
            tally_passed_over(&passed, all_only_kinds[k], run->all_only_passed[k]);
    if (!passed.items.empty()) d->passed_over = passed_over_text(passed) + " (--all converts them)";
    d->passed = passed;
    d->layer_note = layer_filter_note(run->layers_kept, run->layer_names);
    d->units = run->units;
}

/* The points merged: the script writes those that stand for themselves,
 * the added ones sorted into the walk when the table gave way to it. */
void merged_points_final(numbered_drawing *d) {
    sets_point_adder *adder = static_cast<sets_point_adder *>(d->point_set);
    if (adder->walk != nullptr) sort_added_into_walk(adder->walk, adder->g->points);
    d->point_count = standing_points(adder->merge->stand_for);
}

/* The point table given way to its walk (sets_geometry took it) where it
 * may (point_walk.h): the script's points are then written in the walk's
 * order from g. Elsewhere the walk is let go. */
void keep_walk_only(translation *run, const geometry &g, const set_point_merge &merge,
                    point_walk *walk, set_points *points) {
    if (walk->order.empty() ||
        !walk_may_replace_table(run->sets, g.points, merge.stand_for, run->THETOL)) {
        std::vector<int32_t>().swap(walk->order);
        return;
    }
    compact_free(run->sets.points);
    run->sets.points = nullptr;
    points->table = nullptr;
    points->order = &walk->order;
    points->coordinates = &g.points;
}

/* With regions, groups or a mesh size asked: the sets as the geometry *g
 * the tail works on, the regions' new points joining the point set (its
 * table kept as its walk alone where it may, point_walk.h; may throw
 * std::bad_alloc). With surfaces or groups the script must read back
 * as meant: points within tol are one (whatever the point tree found) and
 * every coordinate is written in its shortest round-trip text, so that no
 * two points and no curve's ends print alike; a mesh size alone changes
 * only the header. */
void hand_over_geometry(translation *run, const run_parameters &params, numbered_drawing *d,
                        geometry *g, set_point_merge *merge, point_walk *walk,
                        sets_point_adder *adder, set_points *points) {
    if (!regions_wanted(params)) return;
    const bool sound = params.surfaces != 0 || params.layers;
    sets_geometry(run, g, sound ? merge : nullptr, sound ? &walk->order : nullptr);
    *adder = sets_point_adder{run, g, merge, nullptr};
    if (sound) {
        keep_walk_only(run, *g, *merge, walk, points);
        if (points->order != nullptr) adder->walk = walk;
        points->placement.standing = &merge->stand_for;
        d->points_final = merged_points_final;
    }
    d->g = g;
    d->point_levels = &points->placement.levels;
    d->add_point = add_sets_point;
    d->point_set = adder;
    d->failed = sets_failed;
}

/* The reading's failures, said once; TRANSLATE_OK when it ended well. */
translate_status reading_status(const translation *run) {
    if (run->sets.out_of_memory || run->input.out_of_memory) return TRANSLATE_NO_MEMORY;
    if (run->input.read_failed) return TRANSLATE_READ_ERROR;
    return TRANSLATE_OK;
}

} // namespace

translation::translation(FILE *infile, const run_parameters &params)
    : THETOL(static_cast<float>(params.tol)), THEROT(static_cast<float>(params.rot)),
      THETRANSX(static_cast<float>(params.xtrans)), THETRANSY(static_cast<float>(params.ytrans)),
      helpers(params.helpers), groupcode(0), empty_line{'\0'}, curobj{}, xcoords{}, ycoords{},
      zcoords{}, floats{}, angles{}, box{}, degenerates(0), all_only_passed{}, pending_flags(0),
      read_layers(params.surfaces != 0 || params.layers || mesh_wanted(params) ||
                  !params.layer_globs.empty() || !params.skip_layer_globs.empty()),
      layers_out_of_memory(false),
      entity_layer(0), read_units(!params.units.empty()), in_header(false), ready(false) {
    linbuf = empty_line;
    start_layer_filter(&layers_kept, &params.layer_globs, &params.skip_layer_globs);
    clear_sets(&sets);
    clear_pending(&queue, &sets);
    /* each allocation only after the one before it succeeded: one message */
    ready = open_block_reader(&input, infile) && open_sets(&sets, &THETOL);
}

translation::~translation() {
    close_sets(&sets);
    close_block_reader(&input);
}

translate_status translate_classic(FILE *in, FILE *out, const char *inname,
                                   const run_parameters &params, translate_summary *summary) {
    translation run(in, params);
    bool layers_ready = run.ready && start_layers(&run);
    if (layers_ready) read_and_convert(&run);
    translate_status status = layers_ready ? reading_status(&run) : TRANSLATE_NO_MEMORY;
    numbered_drawing d;
    set_points points;
    describe_reading(&run, &d, &points);
    if (status != TRANSLATE_OK) {
        summarize_reading(d, summary);
        /* the sets' failure first: a long line may have failed after it */
        summary->line_out_of_memory = run.input.out_of_memory && !run.sets.out_of_memory;
        return status;
    }
    geometry g;
    set_point_merge merge;
    point_walk walk;
    sets_point_adder adder;
    try {
        hand_over_geometry(&run, params, &d, &g, &merge, &walk, &adder, &points);
    } catch (const std::bad_alloc &) {
        summarize_reading(d, summary);
        return TRANSLATE_NO_MEMORY;
    }
    return finish_drawing(&d, out, inname, params, summary);
}
