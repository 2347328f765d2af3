/* avl.h -- a height-balanced binary search tree mapping untyped keys to
 * untyped values, ordered by a caller's comparison that need not be a strict
 * order; plus snapshots (generators) and a self-check. */
#ifndef CADSCRIBE_AVL_H
#define CADSCRIBE_AVL_H

#include <cstdint>
#include <cstring>

/* Probe first, stored key second: below 0 sends the probe left, 0 is equal,
 * above 0 sends it right. */
typedef int (*avl_compare_fn)(const void *probe, const void *stored);
/* The same, for an order that depends on more than the two keys (a
 * tolerance, say): context is the table's, given when it was made. */
typedef int (*avl_context_compare_fn)(const void *probe, const void *stored, const void *context);
typedef void (*avl_visit_fn)(void *key, void *value);
typedef void (*avl_release_fn)(void *block);

struct avl_node_struct {
    avl_node_struct *left;  /* entries that compared below 0 */
    avl_node_struct *right; /* entries that compared 0 or above */
    void *key;
    void *value;
    int32_t height; /* 0 for a leaf; an absent subtree counts as -1 */
};

struct avl_tree_struct {
    avl_node_struct *root;
    avl_compare_fn compare;                /* null when the order takes a context */
    avl_context_compare_fn context_compare; /* null for a plain order */
    const void *compare_context;           /* handed to context_compare */
    int32_t count;
    int32_t modified; /* 1 after a change, 0 after a snapshot; never read */
    /* Record tables only (node_size > 0): every node carries its record and
     * is carved from slabs that the table owns. */
    uint32_t record_size;     /* bytes of each record */
    uint32_t node_size;       /* bytes per node, record included; 0 otherwise */
    void *slabs;              /* newest first, chained through their first word */
    char *slab_unused;        /* the newest slab's first node never handed out */
    uint32_t slab_left;       /* nodes never handed out there */
    uint32_t next_slab_nodes; /* nodes in the next slab */
    avl_node_struct *spare;   /* released nodes, chained through left */
    /* The smallest path index an insertion at a looked-up path rotated
     * through since the last avl_chart_paths_with; 0 after any other change. */
    int32_t rotated_from;
};

struct avl_generator_struct {
    avl_tree_struct *tree;
    avl_node_struct **nodes; /* the nodes in snapshot order; null when empty */
    int32_t position;        /* index of the next node to hand out */
};

/* Longest path the insertion and deletion descents can record. The count is
 * a 32-bit signed integer, so a table holds fewer than 2^31 entries; an AVL
 * tree of L levels holds at least F(L+2)-1 entries (F the Fibonacci numbers),
 * and 45 levels need F(47)-1 = 2,971,215,072, so no table has more
 * than 44. The descents still refuse to go deeper than this. */
enum { AVL_MAX_PATH = 48 };

/* The descent of one lookup: the link of every node it passed, root link
 * first, and the empty link where it ended. Filled by avl_lookup_path on a
 * miss and used once by avl_insert_at. */
struct avl_path_struct {
    avl_node_struct **links[AVL_MAX_PATH];
    int32_t depth;         /* links recorded; -1 when the descent was longer */
    avl_node_struct **end; /* the empty link the descent ended at */
};

/* A new empty table ordered by compare; null if the header cannot be
 * allocated. */
avl_tree_struct *avl_init_table(avl_compare_fn compare);

/* As avl_init_table, ordered by compare(probe, stored, context). */
avl_tree_struct *avl_init_table_in_context(avl_context_compare_fn compare, const void *context);

/* The table's own comparison of a probe with a stored key. */
inline int avl_compare_keys(const avl_tree_struct *tree, const void *probe, const void *stored) {
    if (tree->context_compare != nullptr)
        return tree->context_compare(probe, stored, tree->compare_context);
    return tree->compare(probe, stored);
}

/* 1 if an entry on the probe's search path compares equal to key (its value
 * then goes to *value_place when value_place is not null), else 0. */
int avl_lookup(avl_tree_struct *tree, const void *key, void **value_place);

/* A new empty record table: each entry's node carries a copy of one record
 * of record_size bytes (aligned to 8) right after it, and the copy's address
 * is the entry's key and value. Nodes are carved from slabs taken with
 * Malloc as the table grows (the first small, later ones larger), each node
 * on its own 64-byte line where the node size allows; a removed node is kept
 * for the next insertion, and the slabs go only with the table. Null if the
 * header cannot be allocated. */
avl_tree_struct *avl_init_record_table(avl_compare_fn compare, uint32_t record_size);

/* As avl_init_record_table, ordered by compare(probe, stored, context). */
avl_tree_struct *avl_init_record_table_in_context(avl_context_compare_fn compare,
                                                  const void *context, uint32_t record_size);

/* Record tables: as avl_insert with a copy of record as key and value.
 * Answers the copy's address, or null (table unchanged) if no node can be
 * allocated or the path is full. */
void *avl_insert_record(avl_tree_struct *tree, const void *record);

/* Record tables: as avl_insert_at with a copy of record as key and value;
 * the copy's address, or null as avl_insert_record. */
void *avl_insert_record_at(avl_tree_struct *tree, avl_path_struct *path, const void *record);

/* Most keys avl_chart_paths_with charts at a time. */
enum { AVL_CHART_MAX = 32 };

/* What do_rebalance answers when it did not rotate. */
enum { AVL_NOT_ROTATED = AVL_MAX_PATH + 1 };

/* The descent of one key, read ahead of its lookup by avl_chart_paths_with:
 * links[0] is the root's link and links[i + 1] the link the descent took
 * from the node at links[i]; it stopped at links[length], an empty link or
 * the link of a node that compared equal. */
struct avl_chart_struct {
    avl_node_struct **links[AVL_MAX_PATH + 1];
    int32_t length;
};

/* As avl_lookup. On a miss (answer 0) *path also holds the descent, which
 * is the one avl_insert of the same key would make, since no comparison on
 * it returned 0. On a hit *path is left unusable. */
int avl_lookup_path(avl_tree_struct *tree, const void *key, void **value_place,
                    avl_path_struct *path);

/* Adds an entry at the end of a path filled by a missed avl_lookup_path of
 * the same key, the table unchanged since: the same node, place and
 * rebalancing as avl_insert, which would answer 0 there. Answers 0, or -1
 * (table unchanged) if the node cannot be allocated or the descent was
 * longer than AVL_MAX_PATH links, where avl_insert refuses as well. */
int avl_insert_at(avl_tree_struct *tree, avl_path_struct *path, void *key, void *value);

/* Adds one entry, after any entries equal to key. Answers 1 if a comparison
 * on the way down returned 0, else 0; -1 (table unchanged) if the node
 * cannot be allocated. */
int avl_insert(avl_tree_struct *tree, void *key, void *value);

/* Removes the first entry on the search path of *key_place that compares
 * equal; then *key_place receives its key and *value_place (if given) its
 * value, and the answer is 1. Otherwise 0 and nothing changes. In a record
 * table both point at the record inside the removed node, which stays
 * readable until the next insertion. */
int avl_delete(avl_tree_struct *tree, void **key_place, void **value_place);

/* Calls visit(key, value) for every entry: ascending for direction 0,
 * descending for any other direction. */
void avl_foreach(avl_tree_struct *tree, avl_visit_fn visit, int direction);

/* 1 and the value of the leftmost (side 0) or rightmost (other side) entry
 * in *value_place; 0 for an empty table or a null value_place. */
int avl_extremum(avl_tree_struct *tree, int side, void **value_place);

/* The number of entries, without a walk. */
int avl_count(avl_tree_struct *tree);

/* Releases every node in post-order, handing each key to key_free and each
 * value to value_free where they are given, then the header. A record
 * table's records go with their nodes: its slabs are released whole and the
 * release functions are not called. */
void avl_free_table(avl_tree_struct *tree, avl_release_fn key_free, avl_release_fn value_free);

/* The first key minus the second, both taken as integers carried in the
 * pointers themselves; meaningful while the difference fits an int. */
int avl_numcmp(const void *a, const void *b);

/* A snapshot of the table's entries, ascending for direction 0, descending
 * otherwise, positioned at its first entry; clears tree->modified. Null if
 * it cannot be allocated. The table must not change while it is in use. */
avl_generator_struct *avl_init_gen(avl_tree_struct *tree, int direction);

/* 1 and the next entry's key and value in the places given (either may be
 * null); 0 once every entry has been handed out. */
int avl_gen(avl_generator_struct *gen, void **key_place, void **value_place);

/* Releases the snapshot; the table is untouched. */
void avl_free_gen(avl_generator_struct *gen);

/* Checks every node's height, balance and order against its children,
 * writing one message per fault on standard output; answers the number of
 * faults (0 for a sound table). */
int avl_check_tree(avl_tree_struct *tree);

/* The descents of avl_lookup_path and of the insertions, and the charted
 * descents, with the comparison as a callable that answers exactly as the
 * table's own comparison does. The functions above pass the table's
 * comparison; a caller that knows it when compiling passes it directly, so
 * that it is inlined into the descent. */

/* Where a record table's record starts inside its node. */
enum { AVL_RECORD_OFFSET = (sizeof(avl_node_struct) + 7) / 8 * 8 };

/* The node's key; in a record table the record inside the node, found from
 * the node's address, which spares the descents a dependent load. */
inline const void *avl_key_of(const avl_tree_struct *tree, const avl_node_struct *node) {
    return tree->node_size > 0 ? reinterpret_cast<const char *>(node) + AVL_RECORD_OFFSET
                               : node->key;
}

/* Starts loading a node's line; a hint only. The empty statement keeps a
 * compiler from deleting a reading loop whose only effect is this hint. */
inline void avl_prefetch_node(const avl_node_struct *node) {
#if defined(__GNUC__)
    __builtin_prefetch(node);
    __asm__ volatile("" : : "r"(node));
#else
    (void)node;
#endif
}

/* The descent of avl_lookup_path from the link at path index depth, the
 * links above it already in *path. */
template <typename Compare>
inline int avl_lookup_path_from_with(avl_tree_struct *tree, const void *key, void **value_place,
                                     avl_path_struct *path, int depth, avl_node_struct **link,
                                     Compare compare) {
    while (*link != nullptr) {
        avl_node_struct *node = *link;
        int diff = compare(key, avl_key_of(tree, node));
        if (diff == 0) {
            if (value_place != nullptr) *value_place = node->value;
            path->depth = -1;
            return 1;
        }
        if (depth < AVL_MAX_PATH) path->links[depth] = link;
        ++depth; /* beyond the capacity only counted, as avl_insert refuses */
        link = diff < 0 ? &node->left : &node->right;
    }
    path->depth = depth > AVL_MAX_PATH ? -1 : depth;
    path->end = link;
    return 0;
}

/* As avl_lookup_path. */
template <typename Compare>
inline int avl_lookup_path_with(avl_tree_struct *tree, const void *key, void **value_place,
                                avl_path_struct *path, Compare compare) {
    return avl_lookup_path_from_with(tree, key, value_place, path, 0, &tree->root, compare);
}

/* Fills *path with the descent avl_insert makes for key (left below 0,
 * right otherwise, to an empty link), for avl_insert_at or
 * avl_insert_record_at; depth -1 when it is longer than AVL_MAX_PATH. */
template <typename Compare>
inline void avl_insertion_path_with(avl_tree_struct *tree, const void *key, avl_path_struct *path,
                                    Compare compare) {
    int depth = 0;
    avl_node_struct **link = &tree->root;
    while (*link != nullptr) {
        if (depth == AVL_MAX_PATH) {
            path->depth = -1;
            return;
        }
        path->links[depth++] = link;
        link = compare(key, avl_key_of(tree, *link)) < 0 ? &(*link)->left : &(*link)->right;
    }
    path->depth = depth;
    path->end = link;
}

/* Charts the descents of n keys (the first AVL_CHART_MAX of them) into
 * charts, all one level at a time in lockstep so that their cache misses
 * overlap, and starts loading the nodes a lookup or insertion of each will
 * read. In a record table a key whose bytes are those of the key before it
 * (a line's end that starts the next line) takes its chart without a
 * descent: compare must answer by the records' bytes alone. Changes no link;
 * starts the record of rotations anew. */
template <typename Compare>
inline void avl_chart_paths_with(avl_tree_struct *tree, const void *const *keys, int n,
                                 avl_chart_struct *charts, Compare compare) {
    int going[AVL_CHART_MAX]; /* the charts still descending */
    bool repeated[AVL_CHART_MAX]; /* a record table's key with the bytes of the one before */
    if (n > AVL_CHART_MAX) n = AVL_CHART_MAX;
    tree->rotated_from = AVL_NOT_ROTATED;
    int live = 0;
    for (int k = 0; k < n; ++k) {
        charts[k].links[0] = &tree->root;
        repeated[k] = k > 0 && tree->record_size > 0 &&
                      memcmp(keys[k], keys[k - 1], tree->record_size) == 0;
        if (!repeated[k]) going[live++] = k;
    }
    for (int depth = 0; live > 0; ++depth) { /* one level of every chart still going */
        int still = 0;
        for (int g = 0; g < live; ++g) {
            int k = going[g];
            avl_chart_struct *chart = &charts[k];
            avl_node_struct *node = *chart->links[depth];
            int diff = node == nullptr || depth == AVL_MAX_PATH
                           ? 0
                           : compare(keys[k], avl_key_of(tree, node));
            if (diff == 0) {
                chart->length = depth;
                continue;
            }
            avl_node_struct **next = diff < 0 ? &node->left : &node->right;
            avl_node_struct *sibling = diff < 0 ? node->right : node->left;
            if (sibling != nullptr) avl_prefetch_node(sibling); /* its height is read when rebalancing */
            if (*next != nullptr) avl_prefetch_node(*next);
            chart->links[depth + 1] = next;
            going[still++] = k;
        }
        live = still;
    }
    for (int k = 1; k < n; ++k) { /* the same bytes take the same descent */
        if (!repeated[k]) continue;
        charts[k].length = charts[k - 1].length;
        memcpy(charts[k].links, charts[k - 1].links,
               sizeof(charts[k].links[0]) * static_cast<size_t>(charts[k].length + 1));
    }
}

/* As avl_lookup_path, for a key charted by avl_chart_paths_with, the table
 * changed since only by insertions at looked-up paths (avl_insert_at,
 * avl_insert_record_at). A rotation at path index r changed nothing above
 * the link at index r, and a new leaf only filled an empty link, so the
 * descent is the chart's as far as index min(length, rotated_from), and
 * goes on from there as avl_lookup_path's: the answers are the same. */
template <typename Compare>
inline int avl_lookup_path_charted_with(avl_tree_struct *tree, const void *key,
                                        const avl_chart_struct *chart, void **value_place,
                                        avl_path_struct *path, Compare compare) {
    int depth = chart->length < tree->rotated_from ? chart->length : tree->rotated_from;
    for (int i = 0; i < depth; ++i) path->links[i] = chart->links[i];
    return avl_lookup_path_from_with(tree, key, value_place, path, depth, chart->links[depth],
                                     compare);
}

/* One piece of a table's ascending walk (avl_split_walk): the whole subtree
 * under node, or node's own entry alone. */
struct avl_piece_struct {
    avl_node_struct *node;
    int32_t whole;
};

/* Most entries a subtree of the node's height can hold. */
inline int64_t avl_most_entries(const avl_node_struct *node) {
    return (int64_t{2} << node->height) - 1;
}

/* Splits the table's ascending walk into pieces that, visited one after the
 * other, visit every entry in ascending order: each subtree whose height
 * allows at most max_entries entries (at least 1) whole, and the entries
 * above them one by one. Writes the pieces to pieces unless it is null and
 * answers their number; 0 for an empty table. */
int64_t avl_split_walk(const avl_tree_struct *tree, int64_t max_entries, avl_piece_struct *pieces);

/* Calls visit(key, value) for every entry of the subtree under node (null:
 * none), ascending, loading the children ahead. */
template <typename Visit>
inline void avl_walk_subtree_with(avl_node_struct *node, Visit &visit) {
    while (node != nullptr) {
        if (node->right != nullptr) avl_prefetch_node(node->right);
        if (node->left != nullptr) {
            avl_prefetch_node(node->left);
            avl_walk_subtree_with(node->left, visit);
        }
        visit(node->key, node->value);
        node = node->right;
    }
}

/* Calls visit(key, value) for every entry of the piece, ascending. */
template <typename Visit>
inline void avl_walk_piece_with(const avl_piece_struct *piece, Visit &visit) {
    if (piece->whole)
        avl_walk_subtree_with(piece->node, visit);
    else
        visit(piece->node->key, piece->node->value);
}

#endif
