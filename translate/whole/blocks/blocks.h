/* blocks.h -- block inserts of the whole-drawing reading (--all): each
 * INSERT places the entities of its block, nested to any depth, through
 * the composed affine maps, into the run's numbered geometry.
 *
 * The blocks form a graph, one edge per INSERT inside a block. An insert
 * whose block reaches back to the block holding it (the two lie on one
 * cycle; a block inserting itself is the shortest) is not expanded, and
 * neither is an insert whose block nests more than BLOCK_DEPTH_MAX levels
 * below it; both are named in the note. What is left is acyclic and
 * shallow, so each block has a plan made once: its entities' primitives in
 * block coordinates (layer -1 for layer "0", which takes the placing
 * insert's layer), its inserts, and per placement a lower bound on the
 * curves it gives, its degenerate entities and its passed-over items.
 * Those totals are what lets a MINSERT of 32767 x 32767 copies end at once:
 * the curve limit is tested before anything is placed, and a block that
 * gives no curve is never walked. */
#ifndef CADSCRIBE_BLOCKS_BLOCKS_H
#define CADSCRIBE_BLOCKS_BLOCKS_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "entity.h"
#include "layer_glob.h"
#include "passed_over.h"
#include "primitive.h"
#include "shapes.h"

const int BLOCK_DEPTH_MAX = 64;

struct plan_item {
    bool is_insert;
    uint32_t first, count; /* primitives [first, first + count) of the plan */
    int32_t child;         /* insert: the block placed */
    uint32_t insert;       /* insert: its index among the block's entities */
};

struct block_plan {
    uint8_t state = 0; /* 0 not made, 1 making, 2 made */
    std::vector<primitive> primitives;
    std::vector<plan_item> items;
    double curves = 0;        /* a lower bound on the curves and lone points of one placement */
    int64_t degenerates = 0;  /* found without a map, in one placement */
    passed_over_tally passed; /* in one placement */
    int height = 0;           /* levels of inserts below the block */
};

struct expansion {
    std::vector<block_definition> *blocks = nullptr;
    curve_emitter *emitter = nullptr;
    int64_t max_curves = 0;

    std::unordered_map<std::string, int32_t> layer_numbers;
    passed_over_tally passed;
    int64_t degenerates = 0;
    bool too_many_curves = false;
    /* the layers placed (--layer, --skip-layer); null: every layer. An
     * entity on a layer left out is counted there, once per copy placed. */
    layer_filter *filter = nullptr;

    /* the graph, made again when blocks were added since */
    size_t blocks_planned = SIZE_MAX;
    std::unordered_map<std::string, int32_t> block_numbers; /* upper case -> first definition */
    std::vector<std::vector<int32_t>> children;             /* edges, per block */
    std::vector<int32_t> component;                         /* cycle class, per block */
    std::vector<block_plan> plans;
};

/* The layer number of name in the run's geometry, added when new. */
int32_t layer_number(expansion *x, const std::string &name);

/* Whether e is passed over by the whole-drawing conversion (kinds it does
 * not convert, polyface and polygon-mesh polylines); counted on passed
 * when it has geometry worth a note. */
bool passed_over_entity(const entity &e, passed_over_tally *passed);

/* Whether the layer numbered layer is placed under x's filter. */
bool layer_placed(expansion *x, int32_t layer);

/* Whether the plans take in every block read so far. */
bool plans_current(const expansion *x);

/* Whether blocks were planned and more were read since. */
bool plans_outdated(const expansion *x);

/* Whether block is defined (by name, letter case aside) among the blocks
 * planned; the first call plans the blocks read so far. */
bool block_defined(expansion *x, const std::string &block);

/* Places the INSERT e of the model space (layer as its own), its array of
 * copies included; blocks read since the last plans are planned first. Degenerate inserts are counted, undefined blocks and
 * external references noted. Sets too_many_curves, placing nothing more,
 * when the curves would exceed max_curves. */
void place_insert(expansion *x, const entity &e);

/* The current count of curves and lone points in the geometry. */
int64_t placed_count(const expansion *x);

/* Numbers p (in world coordinates, a model-space entity's) through x's
 * emitter; sets too_many_curves once the count passes max_curves. */
void place_model_primitive(expansion *x, const primitive &p);

#endif
