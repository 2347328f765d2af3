/* entity_batches.h -- the reading side of the whole-drawing run: the
 * drawing's pairs (block_reader, getgroup) through the entity reader, its
 * model-space entities handed out in batches.
 *
 * A batch holds the entities packed (entity_pack.h: a field at its default
 * takes no room, so few bytes cross between the cores; an entity with long
 * lists is moved whole instead, not copied), the names of kinds passed
 * over between them, and the state of the BLOCKS sections as it stands
 * after them: a batch ends wherever that state changes (a section opened
 * or closed, the blocks it defined moved along with it), and no pair both
 * completes an entity of ENTITIES and changes it. Applying a batch's state
 * once its entities are done, the converting side has each entity meet the
 * state it met when read. With a helper thread the reading runs on it, a
 * few batches ahead (batch_handoff.h); without, next_batch reads each batch
 * when it is asked for. */
#ifndef CADSCRIBE_ENTITIES_ENTITY_BATCHES_H
#define CADSCRIBE_ENTITIES_ENTITY_BATCHES_H

#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "batch_handoff.h"
#include "block_reader.h"
#include "entity.h"
#include "entity_reader.h"

/* The BLOCKS sections as the reading left them after a batch. */
struct blocks_state {
    bool open = false; /* inside a BLOCKS section */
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

/* The reading side; with a thread, its fields but the handoff are the
 * thread's alone until it is joined. */
struct reading_side {
    block_reader input;
    bool input_open = false;
    entity_reader reader;
    blocks_state reported;   /* the state the last batch carried */
    entity_batch *filling = nullptr;
    entity_batch own;        /* the one batch, without a thread */
    batch_handoff<entity_batch> handoff;
    pthread_t thread;
    bool threaded = false;
    bool holding = false;    /* a batch taken from the handoff is the caller's */
};

/* Opens the reading of in; false when its first block cannot be had. */
bool open_reading(reading_side *r, FILE *in);

/* Starts the reading thread; false (nothing started, nothing reported)
 * when it or its slots cannot be had: next_batch then reads itself. */
bool start_reading_thread(reading_side *r);

/* The next batch, the one before it given back; last set on the final
 * one. The batch stays the caller's until the next call. */
entity_batch *next_batch(reading_side *r);

/* The converting side needs nothing more: stops the reading thread, when
 * there is one, and waits for it. */
void stop_reading(reading_side *r);

/* Releases the input (after stop_reading). */
void close_reading(reading_side *r);

#endif
