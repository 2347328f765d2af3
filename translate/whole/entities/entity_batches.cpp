/* entity_batches.cpp -- the whole drawing read in batches (entity_batches.h).
 * A run that stops early (too many curves, memory) disregards whatever the
 * reading met beyond its stop. */
#include "entity_batches.h"

#include <new>
#include <utility>

#include "entity_pack.h"
#include "group_pairs.h"
#include "passed_over.h"

namespace {

/* Entities (and passed-over names) of a batch; a batch is handed over
 * when full. */
const size_t BATCH_ENTITIES = 256;
/* An entity whose lists hold more bytes than this travels whole. */
const size_t PACKED_LISTS_MAX = 1 << 16;
/* Batches the reading thread may have read and the converting side not
 * yet taken, and the one each side holds. */
const size_t BATCHES_AHEAD = 4;
const size_t BATCH_SLOTS = BATCHES_AHEAD + 2;

/* The bytes of e's lists. */
size_t list_bytes(const entity &e) {
    return e.vertices.size() * sizeof(polyline_vertex) +
           (e.knots.size() + e.weights.size()) * sizeof(double) +
           (e.control.size() + e.fit.size()) * sizeof(vec3);
}

/* The reader's receiver: the entity joins the batch being filled, packed,
 * or moved whole when its lists are long (packed, they would be held three
 * times over at the hand-over: the record, the bytes and the record they
 * are unpacked into). Of a kind passed over (entity_kind::other) only the
 * name goes, and only when it is worth the note: the rest changes nothing
 * (passed_over_entity). */
void batch_entity(void *context, entity &e) {
    entity_batch &b = *static_cast<reading_side *>(context)->filling;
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
    if (reader_blocks_sections_ended(er) != r->reported.sections_ended)
        reader_take_blocks(&er, &r->filling->new_blocks);
    r->reported = blocks_state{reader_in_blocks(er), reader_blocks_sections_ended(er)};
    r->filling->state = r->reported;
}

/* Whether the batch being filled is to be handed over: full, or the state
 * of the BLOCKS sections changed. */
inline bool batch_complete(const reading_side *r) {
    return reader_in_blocks(r->reader) != r->reported.open ||
           reader_blocks_sections_ended(r->reader) != r->reported.sections_ended ||
           r->filling->count + r->filling->passed.size() >= BATCH_ENTITIES;
}

/* Reads pairs into *batch, emptied first (its room kept), until it is
 * complete or the reading ends (the input is exhausted or failed, EOF was
 * met, or memory ran out). */
void read_batch(reading_side *r, entity_batch *batch) {
    batch->packed.clear();
    batch->whole.clear();
    batch->count = 0;
    batch->passed.clear();
    batch->new_blocks.clear();
    batch->last = false;
    batch->out_of_memory = false;
    r->filling = batch;
    try {
        int code = 0;
        char *line = nullptr;
        while (!reader_ended(r->reader)) {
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
        batch->out_of_memory = true;
    }
    batch->last = true;
}

/* The reading thread: batches read ahead, handed over in order, until the
 * last or until the converting side stops. */
void *reading_thread(void *argument) {
    reading_side *r = static_cast<reading_side *>(argument);
    while (entity_batch *batch = handoff_produce(&r->handoff)) {
        read_batch(r, batch);
        handoff_publish(&r->handoff, batch->last);
        if (batch->last) break;
    }
    return nullptr;
}

} // namespace

bool open_reading(reading_side *r, FILE *in) {
    r->reader.context = r;
    r->reader.take_entity = batch_entity;
    r->input_open = open_block_reader(&r->input, in);
    return r->input_open;
}

bool start_reading_thread(reading_side *r) {
    if (!handoff_start(&r->handoff, BATCH_SLOTS)) return false;
    if (pthread_create(&r->thread, nullptr, reading_thread, r) != 0) {
        handoff_end(&r->handoff);
        return false;
    }
    r->threaded = true;
    return true;
}

entity_batch *next_batch(reading_side *r) {
    if (!r->threaded) {
        read_batch(r, &r->own);
        return &r->own;
    }
    if (r->holding) handoff_release(&r->handoff);
    entity_batch *batch = handoff_take(&r->handoff);
    r->holding = batch != nullptr;
    return batch;
}

void stop_reading(reading_side *r) {
    if (!r->threaded) return;
    handoff_stop(&r->handoff);
    pthread_join(r->thread, nullptr);
    handoff_end(&r->handoff);
    r->threaded = false;
}

void close_reading(reading_side *r) {
    if (r->input_open) close_block_reader(&r->input);
    r->input_open = false;
}
