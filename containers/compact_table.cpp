/* compact_table.cpp -- the compact table's insertion and rebalancing, its
 * split walk, creation and release.
 *
 * Nodes have no parent links. An insertion records, while it descends, the
 * link (the root or a parent's left/right index) of every node it passes;
 * rebalancing then walks those links back up and rotates through them,
 * stopping at the first node whose height did not change. Every decision
 * is the one avl.cpp makes, in the same order, so both trees keep the same
 * shape. A link is the address of a 32-bit index inside a node (or the
 * root); when the array grows and moves, the insertion's own links are
 * moved with it. */
#include "compact_table.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Malloc.h"
#include "message.h"

namespace {

int height_of(const compact_table *table, uint32_t index) {
    return index == 0 ? -1 : compact_node(table, index)->height;
}

void compute_height(const compact_table *table, compact_links *node) {
    int hl = height_of(table, node->left), hr = height_of(table, node->right);
    node->height = (hl > hr ? hl : hr) + 1;
}

/* At a link whose node a is right-heavy by 2, with right child b: a single
 * rotation when b is not left-heavy (b rises), else a double one (b's left
 * child g rises above both). */
void rotate_left(const compact_table *table, uint32_t *link) {
    uint32_t a = *link;
    compact_links *na = compact_node(table, a);
    uint32_t b = na->right;
    compact_links *nb = compact_node(table, b);
    if (height_of(table, nb->right) >= height_of(table, nb->left)) {
        *link = b;
        na->right = nb->left;
        nb->left = a;
        compute_height(table, na);
        compute_height(table, nb);
    } else {
        uint32_t g = nb->left;
        compact_links *ng = compact_node(table, g);
        *link = g;
        na->right = ng->left;
        nb->left = ng->right;
        ng->right = b;
        ng->left = a;
        compute_height(table, nb);
        compute_height(table, na);
        compute_height(table, ng);
    }
}

/* At a link whose node is left-heavy by 2; the mirror of rotate_left. */
void rotate_right(const compact_table *table, uint32_t *link) {
    uint32_t a = *link;
    compact_links *na = compact_node(table, a);
    uint32_t b = na->left;
    compact_links *nb = compact_node(table, b);
    if (height_of(table, nb->left) >= height_of(table, nb->right)) {
        *link = b;
        na->left = nb->right;
        nb->right = a;
        compute_height(table, na);
        compute_height(table, nb);
    } else {
        uint32_t g = nb->right;
        compact_links *ng = compact_node(table, g);
        *link = g;
        na->left = ng->right;
        nb->right = ng->left;
        ng->left = b;
        ng->right = a;
        compute_height(table, nb);
        compute_height(table, na);
        compute_height(table, ng);
    }
}

/* Walks the recorded links from the deepest up; stops at the first node
 * whose height comes out unchanged (a rotation never ends the walk).
 * Answers the smallest path index it rotated through, AVL_NOT_ROTATED if
 * none. */
int rebalance(const compact_table *table, uint32_t *const *links, int depth) {
    int rotated = AVL_NOT_ROTATED;
    while (--depth >= 0) {
        uint32_t *link = links[depth];
        compact_links *node = compact_node(table, *link);
        int hl = height_of(table, node->left), hr = height_of(table, node->right);
        if (hr - hl < -1) {
            rotate_right(table, link);
            rotated = depth;
        } else if (hr - hl > 1) {
            rotate_left(table, link);
            rotated = depth;
        } else {
            int h = (hl > hr ? hl : hr) + 1;
            if (h == node->height) return rotated;
            node->height = h;
        }
    }
    return rotated;
}

/* The pieces of the subtree under node, from pieces[at] on (pieces null:
 * only counted); answers the index after the last. */
int64_t split_subtree(const compact_table *table, uint32_t node, int64_t max_entries,
                      compact_piece *pieces, int64_t at) {
    while (node != 0) {
        if (compact_most_entries(table, node) <= max_entries) {
            if (pieces != nullptr) pieces[at] = compact_piece{node, 1};
            return at + 1;
        }
        at = split_subtree(table, compact_node(table, node)->left, max_entries, pieces, at);
        if (pieces != nullptr) pieces[at] = compact_piece{node, 0};
        ++at;
        node = compact_node(table, node)->right;
    }
    return at;
}

uint32_t round_up(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

const uint32_t FIRST_CAPACITY = 64;
const uint32_t INDEX_LIMIT = 1u << 31; /* the count is a 32-bit signed integer */
const uintptr_t LINE = 64;
const uintptr_t LARGE_PAGE = 2 << 20;

/* Asks for large pages over the pages of a block of bytes at from, once it
 * spans a few large pages; a hint, nothing changes if it is refused. The
 * advice covers whole pages from the block's first to its last, which for
 * a block the allocator mapped on its own is the whole mapping: advice on a
 * part would split the mapping in two or three, and a split mapping cannot
 * be resized in place, so the next realloc would copy every node (and for
 * a moment hold both copies) instead of remapping the pages. */
void ask_for_large_pages(void *from, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    if (bytes < 2 * LARGE_PAGE) return;
    const uintptr_t page = 4096;
    uintptr_t start = reinterpret_cast<uintptr_t>(from) / page * page;
    uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes + page - 1) / page * page;
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)from;
    (void)bytes;
#endif
}

/* Doubles the array (the first time: FIRST_CAPACITY nodes). The block's
 * realloc keeps the bytes but not necessarily their offset from a line
 * boundary, so the nodes are moved back onto one when it changed. Every
 * link address into the old array is then stale. False (reported, table
 * unchanged) when the allocator refuses. */
bool grow(compact_table *table) {
    uint64_t capacity = table->capacity == 0 ? FIRST_CAPACITY : uint64_t{table->capacity} * 2;
    if (capacity > INDEX_LIMIT) capacity = INDEX_LIMIT;
    uint64_t bytes = capacity * table->node_size + LINE;
    size_t offset = table->nodes == nullptr ? 0 : static_cast<size_t>(table->nodes - static_cast<char *>(table->block));
    void *block = capacity <= table->capacity || bytes > SIZE_MAX
                      ? nullptr
                      : realloc(table->block, static_cast<size_t>(bytes));
    if (block == nullptr) {
        Msg(0, "Out of Memory in Malloc");
        return false;
    }
    char *start = static_cast<char *>(block);
    char *nodes = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + LINE - 1) / LINE * LINE);
    if (table->nodes != nullptr && nodes != start + offset)
        memmove(nodes, start + offset, size_t{table->capacity} * table->node_size);
    table->block = block;
    table->nodes = nodes;
    table->capacity = static_cast<uint32_t>(capacity);
    ask_for_large_pages(block, static_cast<size_t>(bytes));
    table->rotated_from = 0; /* the charts' links are stale but for the root's */
    return true;
}

} // namespace

uint32_t compact_node_size(uint32_t record_size, uint32_t record_align) {
    uint32_t offset = round_up(sizeof(compact_links), record_align);
    uint32_t bytes = offset + record_size;
    if (bytes > 32) return round_up(bytes, 16);
    uint32_t size = 4;
    while (size < bytes) size *= 2;
    return size;
}

compact_table *compact_create(uint32_t record_size, uint32_t record_align) {
    compact_table *table = static_cast<compact_table *>(Malloc(sizeof(compact_table)));
    if (table == nullptr) return nullptr;
    table->nodes = nullptr;
    table->block = nullptr;
    table->capacity = 0;
    table->node_size = compact_node_size(record_size, record_align);
    table->root = 0;
    table->count = 0;
    table->record_size = record_size;
    table->record_offset = round_up(sizeof(compact_links), record_align);
    table->rotated_from = 0;
    return table;
}

void compact_free(compact_table *table) {
    if (table == nullptr) return;
    free(table->block);
    Free(table);
}

void *compact_insert_at(compact_table *table, compact_path *path, const void *record) {
    if (path->depth < 0) return nullptr;
    uint32_t index = static_cast<uint32_t>(table->count) + 1; /* index 0 is the empty link */
    if (index >= table->capacity) {
        uintptr_t old_nodes = reinterpret_cast<uintptr_t>(table->nodes);
        if (!grow(table)) return nullptr;
        /* the path's links inside the array move with it; the root's stays */
        auto moved = [table, old_nodes](uint32_t *link) {
            if (link == &table->root) return link;
            return reinterpret_cast<uint32_t *>(table->nodes + (reinterpret_cast<uintptr_t>(link) - old_nodes));
        };
        for (int i = 0; i < path->depth; ++i) path->links[i] = moved(path->links[i]);
        path->end = moved(path->end);
    }
    compact_links *node = compact_node(table, index);
    node->left = node->right = 0;
    node->height = 0;
    void *copy = reinterpret_cast<char *>(node) + table->record_offset;
    memcpy(copy, record, table->record_size);
    *path->end = index;
    int rotated = rebalance(table, path->links, path->depth);
    if (rotated < table->rotated_from) table->rotated_from = rotated;
    table->count += 1;
    return copy;
}

int64_t compact_split_walk(const compact_table *table, int64_t max_entries, compact_piece *pieces) {
    return split_subtree(table, table->root, max_entries < 1 ? 1 : max_entries, pieces, 0);
}
