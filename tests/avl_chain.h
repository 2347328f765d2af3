/* avl_chain.h -- a hand-made chain of nodes deeper than any AVL table can
 * be, for the tests of the descents' path capacity. */
#ifndef CADSCRIBE_TESTS_AVL_CHAIN_H
#define CADSCRIBE_TESTS_AVL_CHAIN_H

#include <cstdint>

#include "Malloc.h"
#include "avl.h"

/* A table under avl_numcmp whose nodes hold the keys 1..length, each the
 * right child of the one before (not balanced; heights as a chain has
 * them). Released with avl_free_table. */
inline avl_tree_struct *chain_of(int length) {
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    avl_node_struct **link = &tree->root;
    for (int i = 1; i <= length; ++i) {
        avl_node_struct *node = static_cast<avl_node_struct *>(Malloc(sizeof(avl_node_struct)));
        void *key = reinterpret_cast<void *>(static_cast<intptr_t>(i));
        *node = avl_node_struct{nullptr, nullptr, key, key, length - i};
        *link = node;
        link = &node->right;
    }
    tree->count = length;
    return tree;
}

#endif
