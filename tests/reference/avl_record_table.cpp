/* avl_record_table.cpp -- record tables: the table the record sets run on.
 * Each node carries one record right after it, at AVL_RECORD_OFFSET; the
 * record's address is the entry's key and value, so a lookup finds the key
 * on the node's own cache line. Nodes are carved from slabs that the table
 * owns (the first small, later ones larger, up to SLAB_BYTES_MAX), each on
 * its own 64-byte line where the node size allows; a removed node waits in
 * the spare list for the next insertion, and the slabs go only with the
 * table, one Free each. The descents and rebalancing are the tree's own
 * (avl.cpp). */
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Malloc.h"
#include "avl.h"
#include "avl_internal.h"
#include "message.h"

namespace avl_internal {

namespace {

/* Record tables: where a node's record starts, and the slab sizes. */
const uint32_t RECORD_OFFSET = AVL_RECORD_OFFSET;
const uint32_t NODE_ALIGN = 64; /* a cache line */
const uint32_t SLAB_HEADER = NODE_ALIGN; /* the chain word, then up to a line's alignment */
const uint32_t FIRST_SLAB_NODES = 64;
const uint32_t SLAB_BYTES_MAX = 8 << 20;
const uint32_t LARGE_PAGE = 2 << 20;

inline void *record_of(avl_node_struct *node) { return reinterpret_cast<char *>(node) + RECORD_OFFSET; }

/* Asks the system to back the 2 MiB-aligned stretches of a block with
 * large pages, so that descents through a big table do not miss the address
 * translation cache at every level. A hint: nothing changes if it is refused. */
void ask_for_large_pages(char *block, size_t size) {
#if defined(MADV_HUGEPAGE)
    const uintptr_t large = LARGE_PAGE;
    uintptr_t from = (reinterpret_cast<uintptr_t>(block) + large - 1) / large * large;
    uintptr_t to = (reinterpret_cast<uintptr_t>(block) + size) / large * large;
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

/* A node of a record table: a released one, else the next one of the newest
 * slab, else one from a new slab. Null when the slab cannot be allocated. */
} // namespace

avl_node_struct *carve_node(avl_tree_struct *tree) {
    if (tree->spare != nullptr) {
        avl_node_struct *node = tree->spare;
        tree->spare = node->left;
        return node;
    }
    if (tree->slab_left == 0) {
        uint32_t nodes = tree->next_slab_nodes;
        uint64_t fit = (UINT32_MAX - SLAB_HEADER) / tree->node_size;
        if (nodes > fit) nodes = static_cast<uint32_t>(fit);
        if (nodes == 0) { /* a node beyond 32-bit sizes: no allocator has it */
            Msg(0, "Out of Memory in Malloc");
            return nullptr;
        }
        /* the nodes of a slab of large pages start on a large page: the
         * stretch before them is never touched */
        uint64_t node_bytes = static_cast<uint64_t>(nodes) * tree->node_size;
        uint32_t align =
            node_bytes >= LARGE_PAGE && SLAB_HEADER + LARGE_PAGE + node_bytes <= UINT32_MAX
                ? LARGE_PAGE
                : NODE_ALIGN;
        uint64_t bytes = SLAB_HEADER + (align > NODE_ALIGN ? align : 0) + node_bytes;
        char *slab = static_cast<char *>(Malloc(static_cast<uint32_t>(bytes)));
        if (slab == nullptr) return nullptr;
        memcpy(slab, &tree->slabs, sizeof tree->slabs);
        tree->slabs = slab;
        uintptr_t first =
            (reinterpret_cast<uintptr_t>(slab) + sizeof(void *) + align - 1) / align * align;
        if (align > NODE_ALIGN) ask_for_large_pages(reinterpret_cast<char *>(first), node_bytes);
        tree->slab_unused = slab + (first - reinterpret_cast<uintptr_t>(slab));
        tree->slab_left = nodes;
        if (static_cast<uint64_t>(nodes) * 2 * tree->node_size <= SLAB_BYTES_MAX)
            tree->next_slab_nodes = nodes * 2;
    }
    avl_node_struct *node = reinterpret_cast<avl_node_struct *>(tree->slab_unused);
    tree->slab_unused += tree->node_size;
    tree->slab_left -= 1;
    return node;
}

void release_slabs(avl_tree_struct *tree) {
    void *slab = tree->slabs;
    while (slab != nullptr) {
        void *older;
        memcpy(&older, slab, sizeof older);
        Free(slab);
        slab = older;
    }
}

} // namespace avl_internal

using namespace avl_internal;

namespace {

/* Makes an empty table (null: none) a record table of record_size bytes. */
avl_tree_struct *hold_records(avl_tree_struct *tree, uint32_t record_size) {
    if (tree == nullptr) return nullptr;
    uint64_t size = (static_cast<uint64_t>(RECORD_OFFSET) + record_size + 15) / 16 * 16;
    tree->record_size = record_size;
    tree->node_size = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    tree->next_slab_nodes = FIRST_SLAB_NODES;
    return tree;
}

} // namespace

avl_tree_struct *avl_init_record_table(avl_compare_fn compare, uint32_t record_size) {
    return hold_records(avl_init_table(compare), record_size);
}

avl_tree_struct *avl_init_record_table_in_context(avl_context_compare_fn compare,
                                                  const void *context, uint32_t record_size) {
    return hold_records(avl_init_table_in_context(compare, context), record_size);
}

void *avl_insert_record(avl_tree_struct *tree, const void *record) {
    avl_path_struct path;
    avl_insertion_path_with(tree, record, &path, table_order(tree));
    return avl_insert_record_at(tree, &path, record);
}

void *avl_insert_record_at(avl_tree_struct *tree, avl_path_struct *path, const void *record) {
    if (path->depth < 0) return nullptr;
    avl_node_struct *node = carve_node(tree);
    if (node == nullptr) return nullptr;
    node->left = node->right = nullptr;
    node->height = 0;
    void *copy = record_of(node);
    memcpy(copy, record, tree->record_size);
    node->key = node->value = copy;
    *path->end = node;
    note_rotation(tree, do_rebalance(path->links, path->depth));
    tree->count += 1;
    tree->modified = 1;
    return copy;
}
