/* cadscribe.cpp -- the translation of one drawing: the run's record built,
 * the drawing read and converted (read/, convert/) into the sets (sets/),
 * on one thread or with the reading on a thread of its own, the script
 * written (write/), the summary taken and the record released. */
#include "cadscribe.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <string>

#include "group_reader.h"
#include "mesh_run.h"
#include "message.h"
#include "passed_over.h"
#include "regions_run.h"
#include "sets_geometry.h"
#include "statements.h"
#include "translation.h"
#include "whole_drawing.h"

namespace {

const float BOX_START = 10000000.0f;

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

/* After the reading, with regions, groups or a mesh size asked: the sets
 * as a geometry, its regions traced (new points go into the sets too), and
 * the script written from it. With surfaces or groups the script must read
 * back as meant: points within tol are one (whatever the point tree found)
 * and every coordinate is written in its shortest round-trip text, so that
 * no two points and no curve's ends print alike; a mesh size alone changes
 * only the header. summary->curves takes the rebuilt count (and
 * summary->points the points written, once merged), and the regions line
 * and note. */
translate_status regions_and_script(translation *run, const char *inname,
                                    const run_parameters &params, translate_summary *summary) {
    try {
        regions_options options = regions_options_of(params);
        const bool sound = options.surfaces || options.layers;
        geometry g;
        set_point_merge merge;
        sets_geometry(run, &g, sound ? &merge : nullptr);
        regions_result regions;
        if (options.surfaces) {
            sets_point_adder adder{run, &g, &merge};
            regions_status st = build_regions(&g, options, add_sets_point, &adder, &regions);
            if (st == regions_status::too_many_pieces) return TRANSLATE_TOO_MANY_PIECES;
            if (st == regions_status::out_of_memory || run->sets.out_of_memory) {
                if (!run->sets.out_of_memory) Msg(0, "Out of Memory in Malloc");
                return TRANSLATE_NO_MEMORY;
            }
            summary->regions_line = regions_summary_line(regions);
            summary->regions_note = regions_note(regions);
            summary->surfaces = static_cast<int64_t>(regions.surfaces.size());
            summary->holes = regions.holes;
            summary->open_curves = regions.open_curves;
            summary->open_ends = regions_open_ends(g, params);
        }
        std::string extra =
            options.surfaces || options.layers ? regions_statements(g, regions, options) : "";
        summary->curves = static_cast<int>(g.curves.size());
        mesh_plan mesh;
        plan_mesh(params, g, run->units, &mesh);
        if (mesh.no_units) return TRANSLATE_NO_UNITS;
        summary->mesh_note = mesh.notes;
        summary->units_line = mesh.units_line;
        extra += mesh.sizes.fields;
        const std::vector<int32_t> *standing = sound ? &merge.stand_for : nullptr;
        if (sound) summary->points = standing_points(merge.stand_for);
        return write_regions_script(run, inname, g, mesh.lc, mesh.header, extra, standing)
                   ? TRANSLATE_OK
                   : TRANSLATE_WRITE_ERROR;
    } catch (const std::bad_alloc &) {
        Msg(0, "Out of Memory in Malloc");
        return TRANSLATE_NO_MEMORY;
    }
}

} // namespace

translation::translation(FILE *infile, FILE *out, const run_parameters &params)
    : THETOL(params.tol), THEROT(params.rot), THETRANSX(params.xtrans), THETRANSY(params.ytrans),
      helpers(params.helpers), groupcode(0), empty_line{'\0'}, curobj{}, xcoords{}, ycoords{},
      zcoords{}, floats{}, angles{}, min_x(BOX_START), min_y(BOX_START), min_z(BOX_START),
      max_x(-BOX_START), max_y(-BOX_START), max_z(-BOX_START), seen_x(false), seen_y(false),
      seen_z(false), degenerates(0), all_only_passed{}, pending_flags(0),
      read_layers(params.surfaces != 0 || params.layers || mesh_wanted(params) ||
                  !params.layer_globs.empty() || !params.skip_layer_globs.empty()),
      layers_out_of_memory(false),
      entity_layer(0), read_units(!params.units.empty()), in_header(false), outfile(out),
      ready(false) {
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

translate_status translate_drawing(FILE *in, FILE *out, const char *inname,
                                   const run_parameters &params, translate_summary *summary) {
    if (params.whole_drawing) return translate_whole_drawing(in, out, inname, params, summary);
    translation run(in, out, params);
    translate_status status = TRANSLATE_NO_MEMORY;
    *summary = translate_summary{};
    summary->curves = -1; /* until the regions stage rebuilds the curves */
    summary->points = -1; /* until it merges the points */
    bool layers_ready = run.ready && start_layers(&run);
    if (run.ready && !layers_ready) Msg(0, "Out of Memory in Malloc");
    if (layers_ready) {
        read_and_convert(&run);
        if (run.layers_out_of_memory) Msg(0, "Out of Memory in Malloc");
        if (run.input.out_of_memory && !run.sets.out_of_memory) {
            Msg(0, "Out of Memory in Realloc");
            run.sets.out_of_memory = true;
        }
        if (run.sets.out_of_memory)
            status = TRANSLATE_NO_MEMORY;
        else if (run.input.read_failed)
            status = TRANSLATE_READ_ERROR;
        else if (!output_prepared(params))
            status = TRANSLATE_WRITE_ERROR;
        else if (regions_wanted(params))
            status = regions_and_script(&run, inname, params, summary);
        else
            status = write_script(&run, inname) ? TRANSLATE_OK : TRANSLATE_WRITE_ERROR;
    }
    std::string regions_line = summary->regions_line, regions_note = summary->regions_note;
    std::string open_ends = summary->open_ends;
    std::string mesh_note = summary->mesh_note, units_line = summary->units_line;
    const int64_t surfaces = summary->surfaces, holes = summary->holes, open_curves = summary->open_curves;
    int curves = summary->curves >= 0 ? summary->curves : curve_count(&run.sets);
    int points = summary->points >= 0 ? summary->points : point_count(&run.sets);
    *summary = translate_summary{run.min_x,  run.max_x,
                                 run.min_y,  run.max_y,
                                 run.min_z,  run.max_z,
                                 run.THETOL, points,
                                 curves,     run.degenerates + run.sets.degenerate_arcs, "",
                                 regions_line, regions_note};
    summary->mesh_note = layer_filter_note(run.layers_kept, run.layer_names) + mesh_note;
    summary->units_line = units_line;
    summary->open_ends = open_ends;
    passed_over_tally passed;
    for (int k = 0; k < ALL_ONLY_KINDS; ++k)
        if (run.all_only_passed[k] > 0)
            tally_passed_over(&passed, all_only_kinds[k], run.all_only_passed[k]);
    if (!passed.items.empty()) summary->passed_over = passed_over_text(passed) + " (--all converts them)";
    summary->passed = passed;
    summary->surfaces = surfaces;
    summary->holes = holes;
    summary->open_curves = open_curves;
    return status;
}

void print_passed_over(FILE *notes, const translate_summary &s) {
    if (!s.passed_over.empty()) fprintf(notes, "cadscribe: %s\n", s.passed_over.c_str());
    if (!s.regions_note.empty()) fprintf(notes, "cadscribe: %s\n", s.regions_note.c_str());
    fputs(s.open_ends.c_str(), notes);
    fputs(s.mesh_note.c_str(), notes);
}

void print_too_many_curves(FILE *report, const run_parameters &params) {
    fprintf(report, "Drawing expands to more than %lld curves (see --max-curves)\n",
            static_cast<long long>(params.max_curves));
}

void print_no_units(FILE *report) {
    fputs("Drawing gives no units ($INSUNITS); say which with --from-units\n", report);
}

void print_too_many_pieces(FILE *report, const run_parameters &params) {
    regions_options options;
    options.max_curves = static_cast<uint64_t>(params.max_curves);
    fprintf(report, "%s\n", regions_limit_message(options).c_str());
}

void print_summary(FILE *report, const translate_summary &s) {
    fprintf(report, "bounding box [%g,%g] [%g,%g] [%g,%g]\n", s.min_x, s.max_x, s.min_y, s.max_y,
            s.min_z, s.max_z);
    fprintf(report, "tolerance %g: %d points / %d curves / %d degenerate entities removed\n", s.tol,
            s.points, s.curves, s.degenerates);
    if (!s.regions_line.empty()) fprintf(report, "%s\n", s.regions_line.c_str());
    if (!s.units_line.empty()) fprintf(report, "%s\n", s.units_line.c_str());
}
