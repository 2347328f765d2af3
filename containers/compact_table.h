/* compact_table.h -- a record table with compact nodes: the balanced tree of
 * the reference AVL tree (tests/reference/avl.h, which the tests and the
 * benchmark hold it against), with the same insertion, rebalancing and charted descents, whose
 * links are 32-bit indices into one array of nodes that carry their record
 * inline.
 * A node is its two child indices, its own and its children's heights (12
 * bytes) and then the record: 32 bytes for a 16-byte record, against 64 for
 * avl.h's record tables, so twice as many nodes share the cache and the
 * pages.
 *
 * Invariants: index 0 is the empty link and is never handed out; every
 * node's height is one more than its higher child's (an absent child counts
 * as -1), the children's heights it carries are theirs, and they differ by
 * at most 1; entries that
 * compared below 0 with a node lie in its left subtree, the others in its
 * right. Given the same comparison and the same sequence of insertions, the
 * table takes exactly the shape an avl.h record table takes (the same
 * decisions, made in the same order), so a comparison that is not a strict
 * order (a tolerance) merges exactly the same records.
 *
 * The table only grows: there is no removal. The array is one block, so a
 * node is found from its index by one multiply and add (a descent's every
 * step depends on it); the block is replaced by one twice its size when
 * full, and the nodes then move: a record's address is good until the next insertion,
 * and a growth makes the charts resume from the root, the one link outside
 * the array (rotated_from 0). Records are stored by value. */
#ifndef CADSCRIBE_COMPACT_TABLE_H
#define CADSCRIBE_COMPACT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

/* Longest path a descent records. A table holds fewer than 2^31 records,
 * and an AVL tree of L levels holds at least F(L+2)-1 (F the Fibonacci
 * numbers): 45 levels need F(47)-1 = 2,971,215,072, so no table has more
 * than 44. The descents still refuse to go deeper than this. */
enum { COMPACT_MAX_PATH = 48 };

/* Most records compact_chart_paths_with charts at a time. */
enum { COMPACT_CHART_MAX = 32 };

/* What the rebalancing answers, and rotated_from holds, when nothing was
 * rotated. */
enum { COMPACT_NOT_ROTATED = COMPACT_MAX_PATH + 1 };

/* The start of every node; the record follows at record_offset. A node
 * carries the heights of its children (-1 for an absent one) as well as its
 * own, so that rebalancing never loads a node off the insertion's path just
 * to read its height; heights stay below COMPACT_MAX_PATH. */
struct compact_links {
    uint32_t left;        /* entries that compared below 0; 0 when none */
    uint32_t right;       /* entries that compared 0 or above; 0 when none */
    int8_t height;        /* 0 for a leaf */
    int8_t left_height;   /* the left child's height */
    int8_t right_height;  /* the right child's height */
    int8_t spare;
};

/* The sides of a node, as indexes. */
enum { COMPACT_LEFT = 0, COMPACT_RIGHT = 1 };

/* The node's link on side (COMPACT_LEFT or COMPACT_RIGHT), found by
 * arithmetic rather than a branch: right follows left in compact_links. */
inline uint32_t *compact_child(compact_links *node, int side) {
    static_assert(offsetof(compact_links, right) == offsetof(compact_links, left) + sizeof(uint32_t),
                  "right follows left");
    char *left = reinterpret_cast<char *>(node) + offsetof(compact_links, left);
    return reinterpret_cast<uint32_t *>(left + sizeof(uint32_t) * static_cast<size_t>(side));
}

/* The link a descent takes from node after a comparison that answered
 * diff (not 0): left below 0, right above. Computed, not branched on: for
 * scattered keys the side is a coin toss, and a mispredicted branch costs
 * more than the step itself. */
inline uint32_t *compact_side(compact_links *node, int diff) {
    return compact_child(node, diff > 0 ? COMPACT_RIGHT : COMPACT_LEFT);
}

/* Rotations remembered one by one between charting and lookups. */
enum { COMPACT_ROTATIONS_LOGGED = 32 };

struct compact_table {
    char *nodes;            /* node i at nodes + i * node_size; node 0 never used */
    void *block;            /* the mapping (or allocation) holding nodes, on a 64-byte boundary in it */
    size_t block_bytes;     /* its size */
    uint32_t capacity;      /* nodes the block holds, node 0 included */
    uint32_t node_size;
    uint32_t root;          /* 0 when empty */
    int32_t count;
    uint32_t record_size;
    uint32_t record_offset; /* where a node's record starts */
    /* The smallest path index an insertion rotated through since the last
     * compact_chart_paths_with (COMPACT_NOT_ROTATED for none); 0 after the
     * array grew. */
    int32_t rotated_from;
    /* The rotations since the last compact_chart_paths_with, each by its
     * path index and the link it rotated at, while they fit; the count is
     * above COMPACT_ROTATIONS_LOGGED once they did not (or the array
     * grew), and rotated_from alone then bounds every chart. */
    int32_t rotation_count;
    int32_t rotation_depths[COMPACT_ROTATIONS_LOGGED];
    uint32_t *rotation_links[COMPACT_ROTATIONS_LOGGED];
};

/* The descent of one lookup, as avl_path_struct: the link of every node it
 * passed, root link first, and the empty link where it ended. */
struct compact_path {
    uint32_t *links[COMPACT_MAX_PATH];
    int32_t depth; /* links recorded; -1 when the descent was longer */
    uint32_t *end;
};

/* The descent of one key read ahead of its lookup, as avl_chart_struct:
 * links[0] is the root's link, links[i + 1] the link taken from the node at
 * links[i]; it stopped at links[length], empty or of a node that compared
 * equal. */
struct compact_chart {
    uint32_t *links[COMPACT_MAX_PATH + 1];
    int32_t length;
};

/* One piece of the ascending walk (compact_split_walk): the whole subtree
 * under node, or node's own entry alone. */
struct compact_piece {
    uint32_t node;
    int32_t whole;
};

/* Bytes of a node for records of record_size bytes aligned to record_align:
 * a power of two up to 32 bytes, so that no node straddles a cache line,
 * else a multiple of 16. */
uint32_t compact_node_size(uint32_t record_size, uint32_t record_align);

/* A new empty table of records of record_size bytes aligned to
 * record_align (a power of two, at most 16); null (nothing printed) when
 * its header cannot be allocated. Nothing else is allocated
 * until the first insertion. */
compact_table *compact_create(uint32_t record_size, uint32_t record_align);

/* Releases the table and every record; null is ignored. */
void compact_free(compact_table *table);

/* The number of entries. */
inline int32_t compact_count(const compact_table *table) { return table->count; }

/* The node at index (not 0). */
inline compact_links *compact_node(const compact_table *table, uint32_t index) {
    return reinterpret_cast<compact_links *>(table->nodes + size_t{index} * table->node_size);
}

/* The record of the node at index (not 0). */
inline void *compact_record(const compact_table *table, uint32_t index) {
    return reinterpret_cast<char *>(compact_node(table, index)) + table->record_offset;
}

/* Starts loading the node at index; a hint only (see avl_prefetch_node). */
inline void compact_prefetch(const compact_table *table, uint32_t index) {
#if defined(__GNUC__)
    const void *node = compact_node(table, index);
    __builtin_prefetch(node);
    __asm__ volatile("" : : "r"(node));
#else
    (void)table;
    (void)index;
#endif
}

/* Adds a copy of record at the end of a path filled by a missed
 * compact_lookup_path_with of the same record (or compact_insertion_path_with),
 * the table unchanged since: the same place and rebalancing as
 * avl_insert_record_at. Answers the copy's address, or null (table
 * unchanged) when the descent was longer than COMPACT_MAX_PATH links or the
 * array cannot grow (nothing printed). */
void *compact_insert_at(compact_table *table, compact_path *path, const void *record);

/* Splits the ascending walk into pieces as avl_split_walk does: each
 * subtree whose height allows at most max_entries entries (at least 1)
 * whole, the entries above them one by one. Writes them to pieces unless
 * it is null; answers their number, 0 for an empty table. */
int64_t compact_split_walk(const compact_table *table, int64_t max_entries, compact_piece *pieces);

/* Most entries a subtree of the node's height can hold. */
inline int64_t compact_most_entries(const compact_table *table, uint32_t node) {
    return (int64_t{2} << compact_node(table, node)->height) - 1;
}

/* The descents, with the comparison as a callable taking (probe, stored
 * record) that answers below 0, 0 or above 0 as an avl_compare_fn. */

/* The descent of a lookup from the link at path index depth, the links
 * above already in *path: 1 and the matching record in *found, or 0 and the
 * descent in *path (the one an insertion of the same record takes, since no
 * comparison on it answered 0). */
template <typename Compare>
inline int compact_lookup_path_from_with(compact_table *table, const void *record, void **found,
                                         compact_path *path, int depth, uint32_t *link,
                                         Compare compare) {
    while (*link != 0) {
        compact_links *node = compact_node(table, *link);
        const void *stored = reinterpret_cast<const char *>(node) + table->record_offset;
        int diff = compare(record, stored);
        if (diff == 0) {
            *found = const_cast<void *>(stored);
            path->depth = -1;
            return 1;
        }
        if (depth < COMPACT_MAX_PATH) path->links[depth] = link;
        ++depth; /* beyond the capacity only counted: the insertion refuses */
        link = compact_side(node, diff);
    }
    path->depth = depth > COMPACT_MAX_PATH ? -1 : depth;
    path->end = link;
    return 0;
}

/* As compact_lookup_path_from_with from the root. */
template <typename Compare>
inline int compact_lookup_path_with(compact_table *table, const void *record, void **found,
                                    compact_path *path, Compare compare) {
    return compact_lookup_path_from_with(table, record, found, path, 0, &table->root, compare);
}

/* Fills *path with the descent of an insertion that always adds (left below
 * 0, right otherwise, to an empty link); depth -1 when it is longer than
 * COMPACT_MAX_PATH. */
template <typename Compare>
inline void compact_insertion_path_with(compact_table *table, const void *record,
                                        compact_path *path, Compare compare) {
    int depth = 0;
    uint32_t *link = &table->root;
    while (*link != 0) {
        if (depth == COMPACT_MAX_PATH) {
            path->depth = -1;
            return;
        }
        path->links[depth++] = link;
        compact_links *node = compact_node(table, *link);
        link = compare(record, reinterpret_cast<const char *>(node) + table->record_offset) < 0
                   ? &node->left
                   : &node->right;
    }
    path->depth = depth;
    path->end = link;
}

/* Charts the descents of n records (the first COMPACT_CHART_MAX of them) into
 * charts, one level of all of them at a time so that their cache misses
 * overlap, and starts loading the nodes their insertions will read, as
 * avl_chart_paths_with. A record with the bytes of the one before it takes
 * that one's chart without a descent: compare must answer by the records'
 * bytes alone. Changes no link; starts the record of rotations anew. */
template <typename Compare>
inline void compact_chart_paths_with(compact_table *table, const void *const *records, int n,
                                     compact_chart *charts, Compare compare) {
    int going[COMPACT_CHART_MAX];
    bool repeated[COMPACT_CHART_MAX];
    if (n > COMPACT_CHART_MAX) n = COMPACT_CHART_MAX;
    table->rotated_from = COMPACT_NOT_ROTATED;
    table->rotation_count = 0;
    int live = 0;
    for (int k = 0; k < n; ++k) {
        charts[k].links[0] = &table->root;
        repeated[k] = k > 0 && memcmp(records[k], records[k - 1], table->record_size) == 0;
        if (!repeated[k]) going[live++] = k;
    }
    for (int depth = 0; live > 0; ++depth) {
        int still = 0;
        for (int g = 0; g < live; ++g) {
            int k = going[g];
            compact_chart *chart = &charts[k];
            uint32_t index = *chart->links[depth];
            if (index == 0 || depth == COMPACT_MAX_PATH) {
                chart->length = depth;
                continue;
            }
            compact_links *node = compact_node(table, index);
            int diff = compare(records[k], reinterpret_cast<const char *>(node) + table->record_offset);
            if (diff == 0) {
                chart->length = depth;
                continue;
            }
            uint32_t *next = compact_side(node, diff);
            if (*next != 0) compact_prefetch(table, *next);
            chart->links[depth + 1] = next;
            going[still++] = k;
        }
        live = still;
    }
    for (int k = 1; k < n; ++k) {
        if (!repeated[k]) continue;
        charts[k].length = charts[k - 1].length;
        memcpy(charts[k].links, charts[k - 1].links,
               sizeof(charts[k].links[0]) * static_cast<size_t>(charts[k].length + 1));
    }
}

/* How far the chart still holds after the insertions since it was taken.
 * A rotation at the link at path index r rearranged only the subtree under
 * that link, and a new leaf only filled an empty link. A chart whose link at
 * index r is another one never enters that subtree: the rotation leaves it
 * whole. One whose link at r is the rotated one holds as far as r. (Its
 * links above the first such r are those of the tree as it is, so its link
 * at a later rotation's index is compared at the right depth.) Without the
 * log, min(length, rotated_from) bounds them all. */
inline int compact_chart_holds(const compact_table *table, const compact_chart *chart) {
    int depth = chart->length;
    if (table->rotation_count > COMPACT_ROTATIONS_LOGGED)
        return depth < table->rotated_from ? depth : table->rotated_from;
    for (int i = 0; i < table->rotation_count; ++i) {
        int at = table->rotation_depths[i];
        if (at < depth && chart->links[at] == table->rotation_links[i]) depth = at;
    }
    return depth;
}

/* As compact_lookup_path_with for a record charted by
 * compact_chart_paths_with, the table changed since only by insertions at
 * looked-up paths: the descent goes on where the chart stops holding
 * (compact_chart_holds). */
template <typename Compare>
inline int compact_lookup_path_charted_with(compact_table *table, const void *record,
                                            const compact_chart *chart, void **found,
                                            compact_path *path, Compare compare) {
    int depth = compact_chart_holds(table, chart);
    for (int i = 0; i < depth; ++i) path->links[i] = chart->links[i];
    return compact_lookup_path_from_with(table, record, found, path, depth, chart->links[depth],
                                         compare);
}

/* Find-or-add in one descent: the stored record on the probe's search path
 * that compares equal (*added = 0), else a new copy of record stored where
 * an always-adding insertion puts it (*added = 1); null when nothing was
 * found and no copy could be stored. As Tree_FindOrAddWith. */
template <typename Compare>
inline void *compact_find_or_add_with(compact_table *table, const void *record, int *added,
                                      Compare compare) {
    *added = 0;
    void *found = nullptr;
    compact_path path;
    if (compact_lookup_path_with(table, record, &found, &path, compare)) return found;
    void *copy = compact_insert_at(table, &path, record);
    if (copy != nullptr) *added = 1;
    return copy;
}

/* As compact_find_or_add_with for a record charted by
 * compact_chart_paths_with, the table changed since only by find-or-adds
 * and compact_add_with: the same answers. As Tree_FindOrAddChartedWith. */
template <typename Compare>
inline void *compact_find_or_add_charted_with(compact_table *table, const void *record,
                                              const compact_chart *chart, int *added,
                                              Compare compare) {
    *added = 0;
    void *found = nullptr;
    compact_path path;
    if (compact_lookup_path_charted_with(table, record, chart, &found, &path, compare))
        return found;
    void *copy = compact_insert_at(table, &path, record);
    if (copy != nullptr) *added = 1;
    return copy;
}

/* Stores a copy of record even when an equal one is present, after the
 * equal ones; the copy's address, or null (table unchanged). As
 * Tree_AddPWith. */
template <typename Compare>
inline void *compact_add_with(compact_table *table, const void *record, Compare compare) {
    compact_path path;
    compact_insertion_path_with(table, record, &path, compare);
    return compact_insert_at(table, &path, record);
}

/* Calls visit(record) for every entry of the subtree under node (0: none),
 * ascending, loading the children ahead. */
template <typename Visit>
inline void compact_walk_subtree_with(const compact_table *table, uint32_t node, Visit &visit) {
    while (node != 0) {
        compact_links *links = compact_node(table, node);
        if (links->right != 0) compact_prefetch(table, links->right);
        if (links->left != 0) {
            compact_prefetch(table, links->left);
            compact_walk_subtree_with(table, links->left, visit);
        }
        visit(reinterpret_cast<char *>(links) + table->record_offset);
        node = links->right;
    }
}

/* Calls visit(record) for every entry, ascending. */
template <typename Visit>
inline void compact_walk_with(const compact_table *table, Visit &visit) {
    compact_walk_subtree_with(table, table->root, visit);
}

/* Calls visit(record) for every entry of the piece, ascending. */
template <typename Visit>
inline void compact_walk_piece_with(const compact_table *table, const compact_piece *piece,
                                    Visit &visit) {
    if (piece->whole)
        compact_walk_subtree_with(table, piece->node, visit);
    else
        visit(compact_record(table, piece->node));
}

#endif
