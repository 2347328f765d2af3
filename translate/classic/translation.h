/* translation.h -- the state of one classic reading, in one record that
 * translate_drawing builds and passes down to every stage of that reading:
 * the run's parameters, the reader's block and line, the entity registers
 * and the bounding box, the queue, and the point and curve sets. Nothing
 * of a run lives anywhere else, so translations on different threads share
 * nothing. (The whole-drawing reading keeps its state in a record of its
 * own, whole_drawing.cpp.)
 *
 * Building the record resets a run; its destruction releases the block and
 * both sets. While a run reads with a helper thread, the reading thread
 * writes the fields marked "reader" and the thread that called
 * translate_drawing (the sets' owner) those marked "owner"; the queue's
 * handoff changes under its own lock. Everything else is written before
 * the reading starts or after it has ended. The groups written by the two
 * threads start on cache lines of their own. */
#ifndef CADSCRIBE_TRANSLATION_H
#define CADSCRIBE_TRANSLATION_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "block_reader.h"
#include "cadscribe.h"
#include "drawing_box.h"
#include "layer_glob.h"
#include "pending.h"
#include "units.h"
#include "point_curve_sets.h"

enum { REGISTER_SLOTS = 10, ENTITY_NAME_SIZE = 80 };

/* The kinds the whole-drawing reading (--all) converts and this one passes
 * over; polyline is the one whose meshes --all passes over too. */
enum { ALL_ONLY_KINDS = 5, ALL_ONLY_POLYLINE = 1 };
extern const char *const all_only_kinds[ALL_ONLY_KINDS];

struct translation {
    /* Run parameters: set once, read by every thread. */
    float THETOL, THEROT, THETRANSX, THETRANSY;
    int helpers; /* threads the run may start besides the caller's */

    /* reader: the input's block, the last line read (without its '\n')
     * and the code of the last pair. */
    alignas(CACHE_LINE) block_reader input;
    char *linbuf;
    int groupcode;
    char empty_line[1]; /* linbuf before the first line */

    /* reader: the pending entity's name line (truncated to 79 characters)
     * and the entity registers, never cleared between entities. */
    char curobj[ENTITY_NAME_SIZE];
    float xcoords[REGISTER_SLOTS], ycoords[REGISTER_SLOTS], zcoords[REGISTER_SLOTS];
    float floats[REGISTER_SLOTS], angles[REGISTER_SLOTS];

    /* reader: the bounding box of every coordinate read in ENTITIES
     * sections, each the register's float as it stands after the pair. */
    drawing_box box;

    /* reader: entities removed as degenerate. */
    int degenerates;

    /* reader: the entities of each of all_only_kinds passed over, for the
     * note; and group 70 of the pending entity (0 when it has none), which
     * tells the polyface and polygon-mesh polylines from the others. */
    int64_t all_only_passed[ALL_ONLY_KINDS];
    int pending_flags;

    /* reader, only when regions or groups are asked (read_layers): the
     * layer names by first appearance (layer 0 is "0", the layer of an
     * entity without group 8), the pending entity's layer, the layer of
     * every curve queued and of every POINT entity, in order. A failed
     * allocation sets layers_out_of_memory and the sets' out_of_memory. */
    bool read_layers;
    bool layers_out_of_memory;
    int32_t entity_layer;
    std::vector<std::string> layer_names;
    std::unordered_map<std::string, int32_t> layer_numbers;
    std::vector<int32_t> curve_layers;
    std::vector<int32_t> lone_point_layers;
    /* reader: the layers converted (--layer, --skip-layer); active only
     * when read_layers is. */
    layer_filter layers_kept;

    /* reader, only when units are asked (read_units): what the HEADER
     * sections say of units, and whether a HEADER section is being read. */
    bool read_units;
    bool in_header;
    header_units units;

    /* reader (filling side) and owner (carrying out), handed over under
     * the queue's lock. */
    alignas(CACHE_LINE) pending_queue queue;

    /* owner: the point and curve sets and their numbers; the reader reads
     * sets.out_of_memory (atomic) to stop early. */
    alignas(CACHE_LINE) point_curve_sets sets;

    /* True when the block and both sets were allocated. */
    bool ready;

    translation(FILE *infile, const run_parameters &params);
    ~translation();
    translation(const translation &) = delete;
    translation &operator=(const translation &) = delete;
};

#endif
