/* entity_reader.h -- the whole-drawing reading (--all): DXF group pairs in,
 * entity records out.
 *
 * The reader is a state machine fed one pair at a time (reader_take) by
 * whatever reads the lines. Inside ENTITIES sections each model-space
 * entity is handed to the caller when the group 0 after it arrives (a
 * POLYLINE with its VERTEX entities at its SEQEND, or at the next entity
 * when the SEQEND is missing); inside BLOCKS sections the entities between
 * BLOCK and ENDBLK are kept in the block definitions. Every entity starts
 * from entity{} (DXF's defaults); numbers are read as doubles, correctly
 * rounded. Paper-space entities (67 = 1) are dropped. The bounding box
 * (drawing_box.h) covers every finite x, y and z read in ENTITIES
 * sections, of any entity; $INSUNITS and $MEASUREMENT are taken from
 * HEADER sections. The reader's callers ask what it gathered through the
 * accessors below; its fields are its own. */
#ifndef CADSCRIBE_ENTITIES_ENTITY_READER_H
#define CADSCRIBE_ENTITIES_ENTITY_READER_H

#include <cstdint>
#include <utility>
#include <vector>

#include "drawing_box.h"
#include "entity.h"
#include "units.h"

enum class reader_section : uint8_t { outside, section_name, entities, blocks, other };

struct entity_reader {
    /* Receives each completed model-space entity of ENTITIES, in order;
     * the record is the receiver's to keep (it may move from it). */
    void *context = nullptr;
    void (*take_entity)(void *context, entity &e) = nullptr;

    std::vector<block_definition> blocks; /* in the order read; names as read */
    int blocks_sections_ended = 0;        /* BLOCKS sections closed by ENDSEC */
    bool blocks_open = false;             /* inside a BLOCKS section now */
    bool ended = false;                   /* group 0 EOF was met */
    int64_t degenerates = 0;              /* VERTEX entities outside a POLYLINE */

    drawing_box box;

    header_units units;         /* what the HEADER sections say of units */
    bool in_header = false;     /* inside a HEADER section now */

    /* the state between pairs */
    reader_section section = reader_section::outside;
    bool in_block = false;      /* between BLOCK and ENDBLK */
    bool reading_block_header = false;
    bool have_entity = false;   /* current holds an entity being read */
    bool reading_vertex = false;
    bool polyline_open = false;
    entity current;
    polyline_vertex vertex;     /* the VERTEX being read */
    entity polyline;            /* the POLYLINE collecting its vertices */
};

/* Takes one pair: its code and its value line as read (blanks and a '\r'
 * around it are allowed). */
void reader_take(entity_reader *r, int code, const char *value);

/* The input ended (or EOF was met): completes the entity and polyline still
 * open and hands them out. */
void reader_end(entity_reader *r);

/* What the reader gathered so far: the bounding box, the VERTEX entities
 * dropped outside a POLYLINE, what the HEADER sections say of units. */
inline const drawing_box &reader_box(const entity_reader &r) { return r.box; }
inline int64_t reader_degenerates(const entity_reader &r) { return r.degenerates; }
inline const header_units &reader_units(const entity_reader &r) { return r.units; }

/* Whether group 0 EOF was met (the reader takes nothing more). */
inline bool reader_ended(const entity_reader &r) { return r.ended; }

/* The state of the BLOCKS sections: whether one is open now, and how many
 * were closed by ENDSEC. */
inline bool reader_in_blocks(const entity_reader &r) { return r.blocks_open; }
inline int reader_blocks_sections_ended(const entity_reader &r) { return r.blocks_sections_ended; }

/* Moves the block definitions read since the last call into *out (in the
 * order read), leaving the reader none. */
inline void reader_take_blocks(entity_reader *r, std::vector<block_definition> *out) {
    *out = std::move(r->blocks);
    r->blocks.clear();
}

/* The value as a double: blanks around it skipped, a leading '+' allowed,
 * the longest decimal or exponent prefix converted correctly rounded (inf
 * and nan included). False, *out untouched, when nothing converts or the
 * value is beyond double's range. */
bool read_double(const char *value, double *out);

/* The value as an integer (its leading integer part), clamped to 32 bits;
 * false, *out untouched, when it has none. */
bool read_int(const char *value, int32_t *out);

#endif
