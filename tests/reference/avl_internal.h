/* avl_internal.h -- what the two halves of the tree share inside
 * containers/: the comparison step, the rebalancing walk and the node
 * allocation of record tables. Not for use outside avl.cpp and
 * avl_record_table.cpp. */
#ifndef CADSCRIBE_AVL_INTERNAL_H
#define CADSCRIBE_AVL_INTERNAL_H

#include <cstdint>

#include "avl.h"

namespace avl_internal {

/* The comparison step: avl_numcmp is done inline, without a call. */
inline int compare_keys(const avl_tree_struct *tree, const void *probe, const void *stored) {
    if (tree->compare == avl_numcmp)
        return static_cast<int>(reinterpret_cast<uintptr_t>(probe) -
                                reinterpret_cast<uintptr_t>(stored));
    return avl_compare_keys(tree, probe, stored);
}

/* The table's own comparison, as a callable for the descents of avl.h. */
inline auto table_order(const avl_tree_struct *tree) {
    return [tree](const void *probe, const void *stored) { return compare_keys(tree, probe, stored); };
}

/* Walks the recorded links from the deepest up, rotating where needed (in
 * avl.cpp, where it is explained); answers the smallest path index it
 * rotated through, AVL_NOT_ROTATED if none. */
int do_rebalance(avl_node_struct ***path, int depth);

/* Keeps the shallowest rotation since the charts were drawn (avl_chart_struct). */
inline void note_rotation(avl_tree_struct *tree, int rotated) {
    if (rotated < tree->rotated_from) tree->rotated_from = rotated;
}

/* Record tables: a node for one more entry (a released one, else one carved
 * from the slabs); null when a slab cannot be allocated. */
avl_node_struct *carve_node(avl_tree_struct *tree);

/* Record tables: releases every slab, and with them every node. */
void release_slabs(avl_tree_struct *tree);

} // namespace avl_internal

#endif
