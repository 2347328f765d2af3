/* whole_drawing.cpp -- the whole-drawing run (whole_drawing.h). Its state
 * is one record, whole_run, made and released by translate_whole_drawing;
 * the pairs come through getgroup, over a block reader of its own.
 *
 * The reading side (the block reader and the entity reader) hands its
 * model-space entities over in batches, packed (entity_pack.h: a field at
 * its default takes no room, so few bytes cross between the cores; an
 * entity with long lists is moved whole instead, not copied), with the
 * state of the BLOCKS sections as it stands after each batch: a batch ends
 * wherever that state changes (a section opened or closed, the blocks it
 * defined moved along with it), and no pair both completes an entity of
 * ENTITIES and changes it. The converting side applies a batch's state
 * once its entities are done, so each entity meets the state it met when
 * read and converted at once. With a helper thread the reading side runs
 * on it, up to BATCHES_AHEAD batches ahead; without, the converting side
 * reads a batch whenever it needs one. Either way, a run that stops early
 * (too many curves, memory) disregards whatever the reading met beyond its
 * stop. */
#include "whole_drawing.h"

#include <pthread.h>
#include <sys/stat.h>

#include <new>
#include <utility>
#include <vector>

#include "block_reader.h"
#include "blocks.h"
#include "entity_pack.h"
#include "entity_reader.h"
#include "geometry_script.h"
#include "group_reader.h"
#include "mesh_run.h"
#include "message.h"
#include "passed_over.h"
#include "regions_run.h"
#include "shapes.h"

namespace {

/* The bounds of an axis without a coordinate, as the classic box shows. */
const double BOX_START = 10000000.0;

/* Entities (and passed-over names) of a batch; a batch is handed over
 * when full. */
const size_t BATCH_ENTITIES = 256;
/* An entity whose lists hold more bytes than this travels whole. */
const size_t PACKED_LISTS_MAX = 1 << 16;
/* Batches the reading thread may have read and the converting side not
 * yet taken. */
const size_t BATCHES_AHEAD = 4;

/* Drawings from this size on have their lists' room taken at once, for a
 * point per BYTES_PER_POINT bytes and a curve per BYTES_PER_CURVE bytes
 * (a line between two new points takes some 60 bytes of DXF). */
const off_t EXPECT_INPUT_MIN = 1 << 20;
const off_t BYTES_PER_POINT = 40;
const off_t BYTES_PER_CURVE = 48;

/* The BLOCKS sections as the reading left them after a batch. */
struct blocks_state {
    bool open = false;     /* inside a BLOCKS section */
    int sections_ended = 0;
};

/* A model-space entity of a kind the run passes over, worth the note:
 * only its name matters, noted before entity number before of its batch. */
struct passed_name {
    size_t before;
    std::string name;
};

/* An entity of a batch that travels whole: the batch's entity number at. */
struct whole_entity {
    size_t at;
    entity record;
};

struct entity_batch {
    std::string packed;               /* model-space entities of ENTITIES, in order (entity_pack.h), */
    std::vector<whole_entity> whole;  /* but for these, in order */
    size_t count = 0;                 /* entities in the batch */
    std::vector<passed_name> passed;  /* between them, in order */
    blocks_state state;               /* after them */
    std::vector<block_definition> new_blocks; /* defined by sections closed since the last batch */
    bool last = false;                /* the reading has ended */
    bool out_of_memory = false;       /* last: the reading could not have memory for a record */
};

/* The reading side; with a thread, its fields are the thread's alone
 * until it is joined, and the queue's fields change only under lock. */
struct reading_side {
    block_reader input;
    bool input_open = false;
    entity_reader reader;
    blocks_state reported; /* the state the last batch carried */
    entity_batch filling;

    bool threaded = false;
    pthread_t thread;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    std::vector<entity_batch> ready; /* read, not yet taken, oldest first */
    std::vector<entity_batch> spare; /* emptied batches, their room kept */
    bool stop = false;               /* the converting side needs nothing more */
};

struct whole_run {
    const run_parameters *params;
    reading_side reading;
    geometry numbered;
    curve_emitter emitter;
    expansion blocks;
    std::vector<block_definition> definitions; /* the blocks of closed sections, in order */
    blocks_state state;          /* as the entities being converted met it */
    std::vector<entity> waiting; /* inserts of blocks not read yet */
    int64_t dropped = 0;         /* degenerate model-space entities */
    layer_filter layers_kept;    /* --layer, --skip-layer */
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
    if (run->state.open || run->state.sections_ended == 0) return false;
    if (run->blocks.blocks_planned != SIZE_MAX && !plans_current(&run->blocks)) return false;
    return block_defined(&run->blocks, e.block);
}

/* A completed model-space entity of ENTITIES. */
void convert_model_entity(whole_run *run, const entity &e) {
    if (run->blocks.too_many_curves) return;
    if (e.kind == entity_kind::insert) {
        if (placeable_now(run, e)) place_insert(&run->blocks, e);
        else run->waiting.push_back(e);
        return;
    }
    if (layer_filter_active(run->layers_kept) &&
        !layer_placed(&run->blocks, layer_number(&run->blocks, e.layer))) {
        /* counted when it would have made geometry or a note */
        passed_over_tally noted;
        if (!passed_over_entity(e, &noted) || !noted.items.empty()) run->layers_kept.skipped++;
        return;
    }
    if (passed_over_entity(e, &run->blocks.passed)) return;
    int32_t layer = layer_number(&run->blocks, e.layer);
    run->dropped += entity_primitives(e, layer, primitive_sink{run, emit_model_primitive});
}

/* The bytes of e's lists. */
size_t list_bytes(const entity &e) {
    return e.vertices.size() * sizeof(polyline_vertex) +
           (e.knots.size() + e.weights.size()) * sizeof(double) +
           (e.control.size() + e.fit.size()) * sizeof(vec3);
}

/* The reader's receiver: the entity joins the batch being filled, packed,
 * or moved whole when its lists are long (packed, they would be held three
 * times over at the hand-over: the record, the bytes and the record they
 * are unpacked into). Of a kind passed over
 * (entity_kind::other) only the name goes, and only when it is worth the
 * note: the rest changes nothing (passed_over_entity). */
void batch_entity(void *context, entity &e) {
    entity_batch &b = static_cast<reading_side *>(context)->filling;
    if (e.kind != entity_kind::other) {
        if (list_bytes(e) > PACKED_LISTS_MAX) {
            b.whole.push_back(whole_entity{b.count, std::move(e)});
        } else {
            pack_entity(e, &b.packed);
        }
        ++b.count;
        return;
    }
    if (passed_over_has_geometry(e.name)) b.passed.push_back(passed_name{b.count, std::move(e.name)});
}

/* Closes the batch being filled: it carries the state of the BLOCKS
 * sections, and the blocks of the sections closed since the last batch. */
void close_batch(reading_side *r) {
    entity_reader &er = r->reader;
    if (er.blocks_sections_ended != r->reported.sections_ended) {
        r->filling.new_blocks = std::move(er.blocks);
        er.blocks.clear();
    }
    r->reported = blocks_state{er.blocks_open, er.blocks_sections_ended};
    r->filling.state = r->reported;
}

/* Whether the batch being filled is to be handed over: full, or the state
 * of the BLOCKS sections changed. */
inline bool batch_complete(const reading_side *r) {
    return r->reader.blocks_open != r->reported.open ||
           r->reader.blocks_sections_ended != r->reported.sections_ended ||
           r->filling.count + r->filling.passed.size() >= BATCH_ENTITIES;
}

/* Reads pairs into r->filling until it is complete or the reading ends
 * (the input is exhausted or failed, EOF was met, or memory ran out). */
void read_batch(reading_side *r) {
    r->filling.last = false;
    r->filling.out_of_memory = false;
    try {
        int code = 0;
        char *line = nullptr;
        while (!r->reader.ended) {
            if (getgroup(&r->input, &line, &code)) break;
            reader_take(&r->reader, code, line);
            if (batch_complete(r)) {
                close_batch(r);
                return;
            }
        }
        reader_end(&r->reader);
        close_batch(r);
    } catch (const std::bad_alloc &) {
        r->filling.out_of_memory = true;
    }
    r->filling.last = true;
}

/* The reading thread: batches read ahead, handed over in order. */
void *reading_thread(void *argument) {
    reading_side *r = static_cast<reading_side *>(argument);
    for (;;) {
        read_batch(r);
        pthread_mutex_lock(&r->lock);
        bool last = r->filling.last;
        try {
            r->ready.push_back(std::move(r->filling));
        } catch (const std::bad_alloc &) { /* room for BATCHES_AHEAD + 1 is reserved */
        }
        r->filling = entity_batch{};
        if (!last && !r->spare.empty()) {
            r->filling = std::move(r->spare.back());
            r->spare.pop_back();
        }
        pthread_cond_broadcast(&r->changed);
        while (!last && !r->stop && r->ready.size() >= BATCHES_AHEAD)
            pthread_cond_wait(&r->changed, &r->lock);
        bool stop = r->stop;
        pthread_mutex_unlock(&r->lock);
        if (last || stop) return nullptr;
    }
}

/* Starts the reading thread; false (nothing started) when it or its
 * queue cannot be had: the converting side then reads itself. */
bool start_reading_thread(reading_side *r) {
    try {
        r->ready.reserve(BATCHES_AHEAD + 1);
        r->spare.reserve(BATCHES_AHEAD + 2);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (pthread_mutex_init(&r->lock, nullptr) != 0) return false;
    if (pthread_cond_init(&r->changed, nullptr) != 0) {
        pthread_mutex_destroy(&r->lock);
        return false;
    }
    if (pthread_create(&r->thread, nullptr, reading_thread, r) != 0) {
        pthread_cond_destroy(&r->changed);
        pthread_mutex_destroy(&r->lock);
        return false;
    }
    r->threaded = true;
    return true;
}

/* Stops the reading thread, when there is one, and waits for it. */
void stop_reading_thread(reading_side *r) {
    if (!r->threaded) return;
    pthread_mutex_lock(&r->lock);
    r->stop = true;
    pthread_cond_broadcast(&r->changed);
    pthread_mutex_unlock(&r->lock);
    pthread_join(r->thread, nullptr);
    pthread_cond_destroy(&r->changed);
    pthread_mutex_destroy(&r->lock);
    r->threaded = false;
}

/* The next batch, into *batch (whose room goes back to be filled again). */
void next_batch(reading_side *r, entity_batch *batch) {
    batch->packed.clear();
    batch->whole.clear();
    batch->count = 0;
    batch->passed.clear();
    batch->new_blocks.clear();
    if (!r->threaded) {
        std::swap(r->filling, *batch);
        read_batch(r);
        std::swap(r->filling, *batch);
        return;
    }
    pthread_mutex_lock(&r->lock);
    if (batch->packed.capacity() > 0 && r->spare.size() < r->spare.capacity())
        r->spare.push_back(std::move(*batch));
    while (r->ready.empty()) pthread_cond_wait(&r->changed, &r->lock);
    *batch = std::move(r->ready.front());
    r->ready.erase(r->ready.begin());
    pthread_cond_broadcast(&r->changed);
    pthread_mutex_unlock(&r->lock);
}

/* Converts the drawing's entities batch by batch, as they are read, until
 * the reading ends or the run stops (too many curves, memory); answers
 * whether the reading was taken to its end. */
bool convert_batches(whole_run *run, bool *reading_out_of_memory) {
    reading_side *r = &run->reading;
    entity_batch batch;
    entity e; /* the batch's entities unpacked in turn, its room kept */
    for (;;) {
        next_batch(r, &batch);
        size_t next_name = 0, next_whole = 0;
        const char *packed = batch.packed.data();
        for (size_t k = 0; k <= batch.count; ++k) {
            for (; next_name < batch.passed.size() && batch.passed[next_name].before == k; ++next_name) {
                if (run->blocks.too_many_curves || run->emitter.failed) return false;
                tally_passed_over(&run->blocks.passed, batch.passed[next_name].name, 1);
            }
            if (run->blocks.too_many_curves || run->emitter.failed) return false;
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

int clamped(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int>(n); }

translate_status run_whole_drawing(whole_run *run, FILE *out, const char *inname,
                                   translate_summary *summary) {
    const run_parameters &params = *run->params;
    if (!emitter_start(&run->emitter, &run->numbered, params.exact_tol)) return TRANSLATE_NO_MEMORY;
    run->blocks.blocks = &run->definitions;
    run->blocks.emitter = &run->emitter;
    run->blocks.max_curves = params.max_curves;
    start_layer_filter(&run->layers_kept, &params.layer_globs, &params.skip_layer_globs);
    run->blocks.filter = &run->layers_kept;
    reading_side *r = &run->reading;
    r->reader.context = r;
    r->reader.take_entity = batch_entity;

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
        stop_reading_thread(r);
        throw;
    }
    stop_reading_thread(r);
    if (read_to_end) {
        if (reading_out_of_memory) throw std::bad_alloc();
        if (r->input.out_of_memory) {
            Msg(0, "Out of Memory in Realloc");
            return TRANSLATE_NO_MEMORY;
        }
        if (r->input.read_failed) return TRANSLATE_READ_ERROR;
    }
    for (const entity &e : run->waiting) {
        if (run->emitter.failed) break;
        place_insert(&run->blocks, e);
    }
    if (run->blocks.too_many_curves) return TRANSLATE_TOO_MANY_CURVES;

    if (run->emitter.failed) {
        Msg(0, "Out of Memory in Malloc");
        return TRANSLATE_NO_MEMORY;
    }

    const entity_reader &er = r->reader;
    summary->min_x = er.seen[0] ? er.min[0] : BOX_START;
    summary->max_x = er.seen[0] ? er.max[0] : -BOX_START;
    summary->min_y = er.seen[1] ? er.min[1] : BOX_START;
    summary->max_y = er.seen[1] ? er.max[1] : -BOX_START;
    summary->min_z = er.seen[2] ? er.min[2] : BOX_START;
    summary->max_z = er.seen[2] ? er.max[2] : -BOX_START;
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
        summary->surfaces = static_cast<int64_t>(regions.surfaces.size());
        summary->holes = regions.holes;
        summary->open_curves = regions.open_curves;
        summary->open_ends = regions_open_ends(run->numbered, params);
    }

    summary->points = clamped(static_cast<int64_t>(run->numbered.points.size()));
    summary->curves = clamped(static_cast<int64_t>(run->numbered.curves.size()));
    summary->degenerates = clamped(er.degenerates + run->blocks.degenerates + run->dropped +
                                   run->emitter.degenerates);
    summary->passed_over = passed_over_text(run->blocks.passed);
    summary->passed = run->blocks.passed;

    script_layout layout;
    layout.source_name = inname;
    layout.tol = params.exact_tol;
    layout.rotation = params.exact_rot;
    layout.x_translation = params.exact_xtrans;
    layout.y_translation = params.exact_ytrans;
    mesh_plan mesh;
    plan_mesh(params, run->numbered, er.units, &mesh);
    if (mesh.no_units) return TRANSLATE_NO_UNITS;
    summary->units_line = mesh.units_line;
    summary->mesh_note = layer_filter_note(run->layers_kept, run->numbered.layers) + mesh.notes;
    layout.lc = mesh.lc;
    layout.sizes = mesh.header;
    layout.helpers = params.helpers;
    if (options.surfaces || options.layers)
        layout.extra = regions_statements(run->numbered, regions, options);
    layout.extra += mesh.sizes.fields;
    emitter_release(&run->emitter); /* the points are all merged: the hash goes */
    if (!output_prepared(params)) return TRANSLATE_WRITE_ERROR;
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
        run->reading.input_open = open_block_reader(&run->reading.input, in);
        if (run->reading.input_open) status = run_whole_drawing(run, out, inname, summary);
    } catch (const std::bad_alloc &) {
        Msg(0, "Out of Memory in Malloc");
        status = TRANSLATE_NO_MEMORY;
    }
    if (run != nullptr) {
        if (run->emitter.index != nullptr) emitter_release(&run->emitter);
        if (run->reading.input_open) close_block_reader(&run->reading.input);
        delete run;
    }
    return status;
}
