/* compact_table.cpp -- the compact table's insertion and rebalancing, its
 * split walk, creation and release.
 *
 * Nodes have no parent links. An insertion records, while it descends, the
 * link (the root or a parent's left/right index) of every node it passes;
 * rebalancing then walks those links back up and rotates through them,
 * stopping at the first node whose height did not change. A node carries
 * its children's heights as well as its own, so that rebalancing reads only
 * the nodes on the path (and those a rotation moves), never a sibling off
 * it. Every decision
 * is the one avl.cpp makes, in the same order, so both trees keep the same
 * shape. A link is the address of a 32-bit index inside a node (or the
 * root); when the array grows and moves, the insertion's own links are
 * moved with it. */
#include "compact_table.h"

#include <cstddef>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif


namespace {

int higher(int a, int b) { return a > b ? a : b; }

/* The node's height from the heights of its children it carries. */
void compute_height(compact_links *node) {
    node->height = static_cast<int8_t>(higher(node->left_height, node->right_height) + 1);
}

/* The height the node carries for its child on side, found as
 * compact_child finds the link: right_height follows left_height. */
int8_t &child_height(compact_links *node, int side) {
    static_assert(offsetof(compact_links, right_height) == offsetof(compact_links, left_height) + 1,
                  "right_height follows left_height");
    int8_t *left = reinterpret_cast<int8_t *>(reinterpret_cast<char *>(node) +
                                              offsetof(compact_links, left_height));
    return left[side];
}

/* At a link whose node a is heavy by 2 on side heavy, with child b there:
 * a single rotation when b is not heavy on the other side (b rises), else a
 * double one (b's child g on the other side rises above both). Each node
 * moved takes its new children's heights along. Answers the height of the
 * node that rose. heavy COMPACT_RIGHT is the rotation to the left, and
 * COMPACT_LEFT its mirror. */
int rotate(const compact_table *table, uint32_t *link, int heavy) {
    int light = 1 - heavy;
    uint32_t a = *link;
    compact_links *na = compact_node(table, a);
    uint32_t b = *compact_child(na, heavy);
    compact_links *nb = compact_node(table, b);
    if (child_height(nb, heavy) >= child_height(nb, light)) {
        *link = b;
        *compact_child(na, heavy) = *compact_child(nb, light);
        child_height(na, heavy) = child_height(nb, light);
        *compact_child(nb, light) = a;
        compute_height(na);
        child_height(nb, light) = na->height;
        compute_height(nb);
        return nb->height;
    }
    uint32_t g = *compact_child(nb, light);
    compact_links *ng = compact_node(table, g);
    *link = g;
    *compact_child(na, heavy) = *compact_child(ng, light);
    child_height(na, heavy) = child_height(ng, light);
    *compact_child(nb, light) = *compact_child(ng, heavy);
    child_height(nb, light) = child_height(ng, heavy);
    *compact_child(ng, heavy) = b;
    *compact_child(ng, light) = a;
    compute_height(nb);
    compute_height(na);
    child_height(ng, light) = na->height;
    child_height(ng, heavy) = nb->height;
    compute_height(ng);
    return ng->height;
}

/* Records height as that of the subtree under the link at path index
 * depth, in the node holding the link (nothing for the root's). */
void set_link_height(const compact_table *table, uint32_t *const *links, int depth,
                     uint32_t *link, int height) {
    if (depth == 0) return;
    compact_links *parent = compact_node(table, *links[depth - 1]);
    /* the side by arithmetic, not a branch: it is a coin toss */
    child_height(parent, link != &parent->left ? COMPACT_RIGHT : COMPACT_LEFT) =
        static_cast<int8_t>(height);
}

/* Walks the recorded links from the deepest up; stops at the first node
 * whose height comes out unchanged (a rotation never ends the walk).
 * Answers the smallest path index it rotated through, COMPACT_NOT_ROTATED if
 * none. */
/* Remembers a rotation at the link at path index depth for the charts. */
void log_rotation(compact_table *table, int depth, uint32_t *link) {
    int32_t n = table->rotation_count;
    if (n < COMPACT_ROTATIONS_LOGGED) {
        table->rotation_depths[n] = depth;
        table->rotation_links[n] = link;
    }
    if (n <= COMPACT_ROTATIONS_LOGGED) table->rotation_count = n + 1;
}

int rebalance(compact_table *table, uint32_t *const *links, int depth) {
    int rotated = COMPACT_NOT_ROTATED;
    while (--depth >= 0) {
        uint32_t *link = links[depth];
        compact_links *node = compact_node(table, *link);
        int hl = node->left_height, hr = node->right_height;
        if (hr - hl < -1) {
            set_link_height(table, links, depth, link, rotate(table, link, COMPACT_LEFT));
            rotated = depth;
            log_rotation(table, depth, link);
        } else if (hr - hl > 1) {
            set_link_height(table, links, depth, link, rotate(table, link, COMPACT_RIGHT));
            rotated = depth;
            log_rotation(table, depth, link);
        } else {
            int h = higher(hl, hr) + 1;
            if (h == node->height) return rotated;
            node->height = static_cast<int8_t>(h);
            set_link_height(table, links, depth, link, h);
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
const uintptr_t LARGE_PAGE = 2 << 20;

#if defined(__linux__) && defined(MREMAP_FIXED) && defined(MADV_HUGEPAGE)
/* The block is mapped by the table itself, on a boundary of a large page
 * once it spans a few, with large pages asked for over all of it. A growth
 * maps the doubled block on such a boundary and moves the old pages to its
 * start (mremap): neither copied nor, since both ends are aligned alike,
 * broken into small pages, as they are when the allocator's realloc remaps
 * them to an address of another alignment (the descents then miss in the
 * page tables as well as in the cache). */
const size_t PAGE = 4096;

/* A fresh mapping of bytes (a multiple of PAGE), aligned as above; null
 * when refused. */
void *map_block(size_t bytes) {
    size_t align = bytes >= 2 * LARGE_PAGE ? LARGE_PAGE : PAGE;
    size_t span = bytes + align - PAGE;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t from = reinterpret_cast<uintptr_t>(raw);
    uintptr_t start = (from + align - 1) / align * align;
    if (start > from) munmap(raw, start - from);
    if (from + span > start + bytes) munmap(reinterpret_cast<void *>(start + bytes), from + span - start - bytes);
    if (align == LARGE_PAGE) madvise(reinterpret_cast<void *>(start), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(start);
}

/* Doubles the array (the first time: FIRST_CAPACITY nodes); every link
 * address into the old array is then stale. False (table unchanged,
 * nothing printed) when the block cannot be mapped. */
bool grow(compact_table *table) {
    uint64_t capacity = table->capacity == 0 ? FIRST_CAPACITY : uint64_t{table->capacity} * 2;
    if (capacity > INDEX_LIMIT) capacity = INDEX_LIMIT;
    uint64_t bytes = (capacity * table->node_size + PAGE - 1) / PAGE * PAGE;
    void *block = capacity <= table->capacity || bytes > SIZE_MAX / 2
                      ? nullptr
                      : map_block(static_cast<size_t>(bytes));
    if (block == nullptr) return false;
    if (table->block != nullptr &&
        mremap(table->block, table->block_bytes, table->block_bytes, MREMAP_MAYMOVE | MREMAP_FIXED,
               block) == MAP_FAILED) {
        memcpy(block, table->block, table->block_bytes);
        munmap(table->block, table->block_bytes);
    }
    table->block = block;
    table->block_bytes = static_cast<size_t>(bytes);
    table->nodes = static_cast<char *>(block);
    table->capacity = static_cast<uint32_t>(capacity);
    table->rotated_from = 0; /* the charts' links are stale but for the root's */
    table->rotation_count = COMPACT_ROTATIONS_LOGGED + 1;
    return true;
}

void release_block(compact_table *table) {
    if (table->block != nullptr) munmap(table->block, table->block_bytes);
}
#else
const uintptr_t LINE = 64; /* the nodes start on a cache line */
/* Doubles the array (the first time: FIRST_CAPACITY nodes). The block's
 * realloc keeps the bytes but not necessarily their offset from a line
 * boundary, so the nodes are moved back onto one when it changed. Every
 * link address into the old array is then stale. False (table unchanged,
 * nothing printed) when the allocator refuses. */
bool grow(compact_table *table) {
    uint64_t capacity = table->capacity == 0 ? FIRST_CAPACITY : uint64_t{table->capacity} * 2;
    if (capacity > INDEX_LIMIT) capacity = INDEX_LIMIT;
    uint64_t bytes = capacity * table->node_size + LINE;
    size_t offset = table->nodes == nullptr ? 0 : static_cast<size_t>(table->nodes - static_cast<char *>(table->block));
    void *block = capacity <= table->capacity || bytes > SIZE_MAX
                      ? nullptr
                      : realloc(table->block, static_cast<size_t>(bytes));
    if (block == nullptr) return false;
    char *start = static_cast<char *>(block);
    char *nodes = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + LINE - 1) / LINE * LINE);
    if (table->nodes != nullptr && nodes != start + offset)
        memmove(nodes, start + offset, size_t{table->capacity} * table->node_size);
    table->block = block;
    table->block_bytes = static_cast<size_t>(bytes);
    table->nodes = nodes;
    table->capacity = static_cast<uint32_t>(capacity);
    table->rotated_from = 0; /* the charts' links are stale but for the root's */
    table->rotation_count = COMPACT_ROTATIONS_LOGGED + 1;
    return true;
}

void release_block(compact_table *table) { free(table->block); }
#endif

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
    compact_table *table = static_cast<compact_table *>(malloc(sizeof(compact_table)));
    if (table == nullptr) return nullptr;
    table->nodes = nullptr;
    table->block = nullptr;
    table->block_bytes = 0;
    table->capacity = 0;
    table->node_size = compact_node_size(record_size, record_align);
    table->root = 0;
    table->count = 0;
    table->record_size = record_size;
    table->record_offset = round_up(sizeof(compact_links), record_align);
    table->rotated_from = 0;
    table->rotation_count = COMPACT_ROTATIONS_LOGGED + 1;
    return table;
}

void compact_free(compact_table *table) {
    if (table == nullptr) return;
    release_block(table);
    free(table);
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
    node->left_height = node->right_height = -1;
    node->spare = 0;
    void *copy = reinterpret_cast<char *>(node) + table->record_offset;
    memcpy(copy, record, table->record_size);
    *path->end = index;
    set_link_height(table, path->links, path->depth, path->end, 0);
    int rotated = rebalance(table, path->links, path->depth);
    if (rotated < table->rotated_from) table->rotated_from = rotated;
    table->count += 1;
    return copy;
}

int64_t compact_split_walk(const compact_table *table, int64_t max_entries, compact_piece *pieces) {
    return split_subtree(table, table->root, max_entries < 1 ? 1 : max_entries, pieces, 0);
}
