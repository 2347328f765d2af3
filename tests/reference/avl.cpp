/* avl.cpp -- the balanced tree: lookup, always-adding insertion, deletion by
 * in-order predecessor, walks, release, snapshots and the self-check.
 *
 * Nodes have no parent pointers. Insertion and deletion record, while they
 * descend, the link (root or a parent's left/right field) of every node they
 * pass; rebalancing then walks those links back up and rotates through them,
 * stopping at the first node whose height did not change.
 *
 * A plain table takes each node from Malloc. A record table keeps the record
 * inside the node and carves its nodes from slabs (avl_record_table.cpp): a
 * lookup then finds the key on the node's own cache line, storing costs no
 * allocator call, and releasing the table costs one Free per slab instead
 * of a walk. */
#include "avl.h"

#include <cstdio>
#include <cstring>

#include "Malloc.h"
#include "avl_internal.h"
#include "message.h"

using namespace avl_internal;

namespace {

int height_of(const avl_node_struct *node) { return node == nullptr ? -1 : node->height; }

void compute_height(avl_node_struct *node) {
    int hl = height_of(node->left), hr = height_of(node->right);
    node->height = (hl > hr ? hl : hr) + 1;
}

avl_node_struct *new_node(avl_tree_struct *tree, void *key, void *value) {
    avl_node_struct *node =
        tree->node_size > 0 ? carve_node(tree)
                            : static_cast<avl_node_struct *>(Malloc(sizeof(avl_node_struct)));
    if (node == nullptr) return nullptr;
    node->left = nullptr;
    node->right = nullptr;
    node->key = key;
    node->value = value;
    node->height = 0;
    return node;
}

/* A record table keeps a removed node for the next insertion. */
void release_node(avl_tree_struct *tree, avl_node_struct *node) {
    if (tree->node_size == 0) {
        Free(node);
        return;
    }
    node->left = tree->spare;
    tree->spare = node;
}

enum { LEFT = 0, RIGHT = 1 };

/* The child of node on side (LEFT or RIGHT), as a link that can be set. */
inline avl_node_struct *&child(avl_node_struct *node, int side) {
    return side == RIGHT ? node->right : node->left;
}

/* Restores the balance at a link whose node a is heavier by 2 on side
 * heavy: with h the height of a's light subtree, a's heavy child b has
 * height h + 2 and b's taller child height h + 1. Writing "outer" for b's
 * child on the heavy side and "inner" for the other:
 *
 *   - outer >= inner: a single rotation. b takes a's place, a becomes b's
 *     child on the light side and adopts inner. a then holds its light
 *     subtree (h) and inner (h or h + 1), b holds a (h + 1 or h + 2) and
 *     outer (h + 1): both balanced. The two children of b are equally tall
 *     only after a deletion (an insertion has just made one of them
 *     taller); the single rotation is right for that case too, and the
 *     subtree then keeps its height h + 3.
 *   - outer < inner: the single rotation would leave b heavier by 2 on the
 *     light side, so inner's root g is lifted instead (a double rotation):
 *     g takes a's place with a and b as its children, which adopt g's two
 *     subtrees (each at most h tall). Every node ends balanced, g at h + 2.
 *
 * The heights are recomputed bottom up: the nodes that moved down first,
 * then the new root of the subtree. */
void rotate(avl_node_struct **link, int heavy) {
    int light = 1 - heavy;
    avl_node_struct *a = *link;
    avl_node_struct *b = child(a, heavy);
    if (height_of(child(b, heavy)) >= height_of(child(b, light))) {
        *link = b;
        child(a, heavy) = child(b, light);
        child(b, light) = a;
        compute_height(a);
        compute_height(b);
    } else {
        avl_node_struct *g = child(b, light);
        *link = g;
        child(a, heavy) = child(g, light);
        child(b, light) = child(g, heavy);
        child(g, heavy) = b;
        child(g, light) = a;
        compute_height(b);
        compute_height(a);
        compute_height(g);
    }
}

/* At a link whose node is right-heavy by 2: the node moves down to the left. */
void rotate_left(avl_node_struct **link) { rotate(link, RIGHT); }

/* At a link whose node is left-heavy by 2; the mirror of rotate_left. */
void rotate_right(avl_node_struct **link) { rotate(link, LEFT); }

} // namespace

namespace avl_internal {

/* Walks the recorded links from the deepest up, recomputing each node's
 * height and rotating where a node's subtrees differ by 2; stops at the
 * first node whose height comes out unchanged, since nothing above it can
 * have changed. A rotation never ends the walk: after an insertion it gives
 * the subtree back its old height, so the walk ends one step later at the
 * parent; after a deletion it may leave the subtree one shorter, and the
 * ancestors may then need rotations of their own. One rule serves both.
 * A height of -2 (set by avl_delete on a node moved into the path) is never
 * a computed height, so that node is always recomputed and the walk goes
 * on past it. Answers the smallest path index it rotated through,
 * AVL_NOT_ROTATED if none. */
int do_rebalance(avl_node_struct ***path, int depth) {
    int rotated = AVL_NOT_ROTATED;
    while (--depth >= 0) {
        avl_node_struct **link = path[depth];
        avl_node_struct *node = *link;
        int hl = height_of(node->left), hr = height_of(node->right);
        if (hr - hl < -1) {
            rotate_right(link);
            rotated = depth;
        } else if (hr - hl > 1) {
            rotate_left(link);
            rotated = depth;
        } else {
            int h = (hl > hr ? hl : hr) + 1;
            if (h == node->height) return rotated;
            node->height = h;
        }
    }
    return rotated;
}

} // namespace avl_internal

namespace {

/* Detaches the rightmost node below the given link and returns it,
 * rebalancing the links it passed. */
avl_node_struct *find_rightmost(avl_node_struct **link) {
    avl_node_struct **path[AVL_MAX_PATH];
    int depth = 0;
    while ((*link)->right != nullptr) {
        path[depth++] = link;
        link = &(*link)->right;
    }
    avl_node_struct *node = *link;
    *link = node->left;
    do_rebalance(path, depth);
    return node;
}

/* The pieces of the subtree under node, from pieces[at] on (pieces null:
 * only counted); answers the index after the last. */
int64_t split_subtree(avl_node_struct *node, int64_t max_entries, avl_piece_struct *pieces,
                      int64_t at) {
    while (node != nullptr) {
        if (avl_most_entries(node) <= max_entries) {
            if (pieces != nullptr) pieces[at] = avl_piece_struct{node, 1};
            return at + 1;
        }
        at = split_subtree(node->left, max_entries, pieces, at);
        if (pieces != nullptr) pieces[at] = avl_piece_struct{node, 0};
        ++at;
        node = node->right;
    }
    return at;
}

void avl_walk_backward(avl_node_struct *node, avl_visit_fn visit) {
    if (node == nullptr) return;
    avl_walk_backward(node->right, visit);
    visit(node->key, node->value);
    avl_walk_backward(node->left, visit);
}

void free_entry(avl_node_struct *node, avl_release_fn key_free, avl_release_fn value_free) {
    if (node->left != nullptr) free_entry(node->left, key_free, value_free);
    if (node->right != nullptr) free_entry(node->right, key_free, value_free);
    if (key_free != nullptr) key_free(node->key);
    if (value_free != nullptr) value_free(node->value);
    Free(node);
}

void avl_record_gen_forward(avl_node_struct *node, avl_generator_struct *gen) {
    if (node == nullptr) return;
    avl_record_gen_forward(node->left, gen);
    gen->nodes[gen->position++] = node;
    avl_record_gen_forward(node->right, gen);
}

void avl_record_gen_backward(avl_node_struct *node, avl_generator_struct *gen) {
    if (node == nullptr) return;
    avl_record_gen_backward(node->right, gen);
    gen->nodes[gen->position++] = node;
    avl_record_gen_backward(node->left, gen);
}

int do_check_tree(const avl_tree_struct *tree, avl_node_struct *node, int *faults) {
    if (node == nullptr) return -1;
    int hr = do_check_tree(tree, node->right, faults);
    int hl = do_check_tree(tree, node->left, faults);
    int h = (hl > hr ? hl : hr) + 1;
    if (h != node->height) {
        printf("Bad height for %p: computed=%d stored=%d\n", static_cast<void *>(node), h,
               node->height);
        ++*faults;
    }
    if (hr - hl < -1 || hr - hl > 1) {
        printf("Out of balance at node %p, balance = %d\n", static_cast<void *>(node), hr - hl);
        ++*faults;
    }
    if (node->left != nullptr && compare_keys(tree, node->left->key, node->key) > 0) {
        printf("Bad ordering between %p and %p", static_cast<void *>(node),
               static_cast<void *>(node->left));
        ++*faults;
    }
    if (node->right != nullptr && compare_keys(tree, node->key, node->right->key) > 0) {
        printf("Bad ordering between %p and %p", static_cast<void *>(node),
               static_cast<void *>(node->right));
        ++*faults;
    }
    return h;
}

} // namespace

avl_tree_struct *avl_init_table(avl_compare_fn compare) {
    avl_tree_struct *tree = static_cast<avl_tree_struct *>(Malloc(sizeof(avl_tree_struct)));
    if (tree == nullptr) return nullptr;
    tree->root = nullptr;
    tree->compare = compare;
    tree->context_compare = nullptr;
    tree->compare_context = nullptr;
    tree->count = 0;
    tree->modified = 0;
    tree->record_size = 0;
    tree->node_size = 0;
    tree->slabs = nullptr;
    tree->slab_unused = nullptr;
    tree->slab_left = 0;
    tree->next_slab_nodes = 0;
    tree->spare = nullptr;
    tree->rotated_from = 0;
    return tree;
}

avl_tree_struct *avl_init_table_in_context(avl_context_compare_fn compare, const void *context) {
    avl_tree_struct *tree = avl_init_table(nullptr);
    if (tree == nullptr) return nullptr;
    tree->context_compare = compare;
    tree->compare_context = context;
    return tree;
}

int avl_lookup(avl_tree_struct *tree, const void *key, void **value_place) {
    avl_node_struct *node = tree->root;
    while (node != nullptr) {
        int diff = compare_keys(tree, key, node->key);
        if (diff == 0) {
            if (value_place != nullptr) *value_place = node->value;
            return 1;
        }
        node = diff < 0 ? node->left : node->right;
    }
    return 0;
}

int avl_lookup_path(avl_tree_struct *tree, const void *key, void **value_place,
                    avl_path_struct *path) {
    return avl_lookup_path_with(tree, key, value_place, path, table_order(tree));
}

int avl_insert_at(avl_tree_struct *tree, avl_path_struct *path, void *key, void *value) {
    if (path->depth < 0) return -1;
    avl_node_struct *node = new_node(tree, key, value);
    if (node == nullptr) return -1;
    *path->end = node;
    note_rotation(tree, do_rebalance(path->links, path->depth));
    tree->count += 1;
    tree->modified = 1;
    return 0;
}

int avl_insert(avl_tree_struct *tree, void *key, void *value) {
    avl_node_struct **path[AVL_MAX_PATH];
    int depth = 0;
    int status = 0;
    avl_node_struct **link = &tree->root;
    while (*link != nullptr) {
        if (depth == AVL_MAX_PATH) return -1;
        path[depth++] = link;
        int diff = compare_keys(tree, key, (*link)->key);
        if (diff == 0) status = 1;
        link = diff < 0 ? &(*link)->left : &(*link)->right;
    }
    avl_node_struct *node = new_node(tree, key, value);
    if (node == nullptr) return -1;
    *link = node;
    do_rebalance(path, depth);
    tree->rotated_from = 0; /* charts are not followed through this insertion */
    tree->count += 1;
    tree->modified = 1;
    return status;
}

int avl_delete(avl_tree_struct *tree, void **key_place, void **value_place) {
    avl_node_struct **path[AVL_MAX_PATH];
    int depth = 0;
    const void *probe = *key_place;
    avl_node_struct **link = &tree->root;
    while (*link != nullptr) {
        int diff = compare_keys(tree, probe, (*link)->key);
        if (diff == 0) break;
        if (depth == AVL_MAX_PATH - 1) return 0;
        path[depth++] = link;
        link = diff < 0 ? &(*link)->left : &(*link)->right;
    }
    avl_node_struct *node = *link;
    if (node == nullptr) return 0;
    *key_place = node->key;
    if (value_place != nullptr) *value_place = node->value;
    if (node->left == nullptr) {
        *link = node->right;
    } else {
        avl_node_struct *predecessor = find_rightmost(&node->left);
        predecessor->left = node->left;
        predecessor->right = node->right;
        /* the predecessor takes the removed node's place; its height is
         * unknown until rebalancing recomputes it (see do_rebalance) */
        predecessor->height = -2;
        *link = predecessor;
        path[depth++] = link;
    }
    release_node(tree, node);
    do_rebalance(path, depth);
    tree->rotated_from = 0; /* nor through a deletion */
    tree->count -= 1;
    tree->modified = 1;
    return 1;
}

void avl_foreach(avl_tree_struct *tree, avl_visit_fn visit, int direction) {
    if (direction == 0)
        avl_walk_subtree_with(tree->root, visit);
    else
        avl_walk_backward(tree->root, visit);
}

int64_t avl_split_walk(const avl_tree_struct *tree, int64_t max_entries, avl_piece_struct *pieces) {
    return split_subtree(tree->root, max_entries < 1 ? 1 : max_entries, pieces, 0);
}

int avl_extremum(avl_tree_struct *tree, int side, void **value_place) {
    avl_node_struct *node = tree->root;
    if (node == nullptr) return 0;
    if (side == 0)
        while (node->left != nullptr) node = node->left;
    else
        while (node->right != nullptr) node = node->right;
    if (value_place == nullptr) return 0;
    *value_place = node->value;
    return 1;
}

int avl_count(avl_tree_struct *tree) { return tree->count; }

void avl_free_table(avl_tree_struct *tree, avl_release_fn key_free, avl_release_fn value_free) {
    if (tree->node_size > 0)
        release_slabs(tree);
    else if (tree->root != nullptr)
        free_entry(tree->root, key_free, value_free);
    Free(tree);
}

int avl_numcmp(const void *a, const void *b) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b));
}

avl_generator_struct *avl_init_gen(avl_tree_struct *tree, int direction) {
    avl_generator_struct *gen =
        static_cast<avl_generator_struct *>(Malloc(sizeof(avl_generator_struct)));
    if (gen == nullptr) return nullptr;
    gen->tree = tree;
    uint64_t bytes = sizeof(avl_node_struct *) * static_cast<uint64_t>(tree->count);
    gen->nodes = bytes > UINT32_MAX ? nullptr
                                    : static_cast<avl_node_struct **>(Malloc(static_cast<uint32_t>(bytes)));
    if (gen->nodes == nullptr && tree->count > 0) {
        Free(gen);
        return nullptr;
    }
    gen->position = 0;
    if (tree->root != nullptr) {
        if (direction == 0) {
            avl_record_gen_forward(tree->root->left, gen);
            gen->nodes[gen->position++] = tree->root;
            avl_record_gen_forward(tree->root->right, gen);
        } else {
            avl_record_gen_backward(tree->root->right, gen);
            gen->nodes[gen->position++] = tree->root;
            avl_record_gen_backward(tree->root->left, gen);
        }
    }
    gen->position = 0;
    tree->modified = 0;
    return gen;
}

int avl_gen(avl_generator_struct *gen, void **key_place, void **value_place) {
    if (gen->position == gen->tree->count) return 0;
    avl_node_struct *node = gen->nodes[gen->position++];
    if (key_place != nullptr) *key_place = node->key;
    if (value_place != nullptr) *value_place = node->value;
    return 1;
}

void avl_free_gen(avl_generator_struct *gen) {
    Free(gen->nodes);
    Free(gen);
}

int avl_check_tree(avl_tree_struct *tree) {
    int faults = 0;
    do_check_tree(tree, tree->root, &faults);
    return faults;
}
