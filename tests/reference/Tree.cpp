/* Tree.cpp -- record sets over the balanced tree: every operation is a thin
 * layer over a record table (avl_insert_record, avl_lookup, avl_delete,
 * avl_extremum and avl_foreach; find-or-add over avl_lookup_path and
 * avl_insert_record_at), whose nodes hold the stored copies. */
#include "Tree.h"

#include <cstring>

#include "Malloc.h"
#include "message.h"

namespace {

/* The common step of every storing operation: a fresh copy of the record,
 * entered in the table. Null when an allocation failed (nothing stored). */
void *store_copy(Tree_T *tree, const void *record) {
    return avl_insert_record(tree->table, record);
}

void *find_stored(Tree_T *tree, const void *probe) {
    void *found = nullptr;
    if (!avl_lookup(tree->table, probe, &found)) return nullptr;
    return found;
}

/* The set's own comparison, for the inline forms (which test the handle
 * before they compare). */
auto set_order(const Tree_T *tree) {
    return [tree](const void *probe, const void *stored) {
        return avl_compare_keys(tree->table, probe, stored);
    };
}

/* A new handle, without its table yet; null if it cannot be allocated. */
Tree_T *new_handle(int32_t size) {
    Tree_T *tree = static_cast<Tree_T *>(Malloc(sizeof(Tree_T)));
    if (tree == nullptr) return nullptr;
    tree->record_size = size;
    tree->table = nullptr;
    return tree;
}

/* The handle once its table is made; null (the handle released) when the
 * table could not be allocated. */
Tree_T *with_table(Tree_T *tree, avl_tree_struct *table) {
    if (table == nullptr) {
        Free(tree);
        return nullptr;
    }
    tree->table = table;
    return tree;
}

/* Tree_Left (side 0) and Tree_Right (side 1). */
int copy_extremum(Tree_T *tree, int side, void *place) {
    if (tree == nullptr) return 0;
    void *found = nullptr;
    if (!avl_extremum(tree->table, side, &found)) return 0;
    memcpy(place, found, static_cast<size_t>(tree->record_size));
    return 1;
}

} // namespace

Tree_T *Tree_Create(int32_t size, avl_compare_fn compare) {
    Tree_T *tree = new_handle(size);
    if (tree == nullptr) return nullptr;
    return with_table(tree, avl_init_record_table(compare, static_cast<uint32_t>(size)));
}

Tree_T *Tree_CreateInContext(int32_t size, avl_context_compare_fn compare, const void *context) {
    Tree_T *tree = new_handle(size);
    if (tree == nullptr) return nullptr;
    return with_table(tree, avl_init_record_table_in_context(compare, context,
                                                             static_cast<uint32_t>(size)));
}

int64_t Tree_SplitWalk(Tree_T *tree, int64_t max_records, avl_piece_struct *pieces) {
    return tree == nullptr ? 0 : avl_split_walk(tree->table, max_records, pieces);
}

void Tree_Delete(Tree_T *tree) {
    if (tree == nullptr) return;
    avl_free_table(tree->table, nullptr, nullptr); /* the records go with their nodes */
    Free(tree);
}

void Tree_Add(Tree_T *tree, void *record) {
    if (tree == nullptr) {
        Tree_ReportUnallocated();
        return;
    }
    store_copy(tree, record);
}

void *Tree_AddP(Tree_T *tree, void *record) { return Tree_AddPWith(tree, record, set_order(tree)); }

void Tree_ReportUnallocated() { Msg(0, "Impossible to Add in Unallocated Tree"); }

void *Tree_FindOrAdd(Tree_T *tree, void *record, int *added) {
    return Tree_FindOrAddWith(tree, record, added, set_order(tree));
}


void Tree_Insert(Tree_T *tree, void *record) {
    if (tree == nullptr) {
        Tree_ReportUnallocated();
        return;
    }
    if (!Tree_Search(tree, record)) store_copy(tree, record);
}

int Tree_Replace(Tree_T *tree, void *record) {
    if (tree == nullptr) {
        Msg(0, "Impossible to Replace in Unallocated Tree");
        return 0;
    }
    void *found = find_stored(tree, record);
    if (found == nullptr) {
        store_copy(tree, record);
        return 0;
    }
    memcpy(found, record, static_cast<size_t>(tree->record_size));
    tree->table->rotated_from = 0; /* a changed key: charts are not followed */
    return 1;
}

int Tree_Search(Tree_T *tree, void *probe) {
    if (tree == nullptr) return 0;
    return avl_lookup(tree->table, probe, nullptr);
}

int Tree_Query(Tree_T *tree, void *probe) {
    if (tree == nullptr) return 0;
    void *found = find_stored(tree, probe);
    if (found == nullptr) return 0;
    memcpy(probe, found, static_cast<size_t>(tree->record_size));
    return 1;
}

void *Tree_PQuery(Tree_T *tree, void *probe) {
    if (tree == nullptr) return nullptr;
    return find_stored(tree, probe);
}

int Tree_Suppress(Tree_T *tree, void *probe) {
    if (tree == nullptr) return 0;
    void *place = probe;
    return avl_delete(tree->table, &place, &place); /* the record goes with its node */
}

int Tree_Left(Tree_T *tree, void *place) { return copy_extremum(tree, 0, place); }

int Tree_Right(Tree_T *tree, void *place) { return copy_extremum(tree, 1, place); }

void Tree_Action(Tree_T *tree, Tree_action_fn action) {
    if (tree == nullptr) return;
    /* the tree hands out (key, value): for a record set both are the record */
    avl_foreach(tree->table, action, 0);
}

int Tree_Nbr(Tree_T *tree) { return tree == nullptr ? 0 : avl_count(tree->table); }

int Tree_Size(Tree_T *tree) { return tree == nullptr ? 0 : tree->record_size; }
