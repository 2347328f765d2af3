/* Tree.h -- a record set: copies of fixed-size records, stored by value and
 * ordered by a comparison over whole records, on the balanced tree. Each
 * stored copy lives inside the node of one entry of a record table
 * (avl_init_record_table) and is both its key and its value. */
#ifndef CADSCRIBE_TREE_H
#define CADSCRIBE_TREE_H

#include <cstddef>
#include <cstdint>

#include "avl.h"

struct Tree_T {
    int32_t record_size;
    avl_tree_struct *table;
};

/* Walk callback: both arguments are the address of the same stored record. */
typedef void (*Tree_action_fn)(void *record, void *same_record);

/* A new empty set of records of size bytes (not checked); null if the
 * handle or its table cannot be allocated. */
Tree_T *Tree_Create(int32_t size, avl_compare_fn compare);

/* As Tree_Create, ordered by compare(probe, stored, context); context must
 * outlive the set. */
Tree_T *Tree_CreateInContext(int32_t size, avl_context_compare_fn compare, const void *context);

/* Releases the set, its table and every stored record; null is ignored. */
void Tree_Delete(Tree_T *tree);

/* Stores a copy of the record, even when an equal one is present. A null
 * handle is reported ("Impossible to Add in Unallocated Tree") and ignored;
 * so is a failed allocation, which leaves the set unchanged. */
void Tree_Add(Tree_T *tree, void *record);

/* As Tree_Add; answers the address of the stored copy, or null when nothing
 * could be stored (null handle, exhausted allocator). */
void *Tree_AddP(Tree_T *tree, void *record);

/* Find-or-add in one descent: the address of the stored record on the
 * probe's search path that compares equal (as Tree_PQuery finds it, *added
 * = 0), or else of a new copy of record stored where Tree_Add stores it
 * (*added = 1). Null when nothing was found and no copy could be stored
 * (exhausted allocator; a null handle is reported as by Tree_Add). */
void *Tree_FindOrAdd(Tree_T *tree, void *record, int *added);

/* Stores a copy only when no stored record compares equal (as Tree_Search
 * finds it); a null handle is reported as by Tree_Add. */
void Tree_Insert(Tree_T *tree, void *record);

/* 1 if a stored record compared equal and was overwritten in place with the
 * caller's bytes; 0 if none did and a copy was stored instead. A null handle
 * is reported ("Impossible to Replace in Unallocated Tree") and answers 0. */
int Tree_Replace(Tree_T *tree, void *record);

/* 1 if a stored record on the probe's search path compares equal, else 0
 * (0 for a null handle). */
int Tree_Search(Tree_T *tree, void *probe);

/* As Tree_Search; on 1 the stored record has been copied over the probe. */
int Tree_Query(Tree_T *tree, void *probe);

/* The address of the stored record that compares equal, or null (null for
 * a null handle). Writing through it changes the stored record. */
void *Tree_PQuery(Tree_T *tree, void *probe);

/* 1 if a stored record compared equal and was removed (its node is kept for
 * the set's next copy), else 0 (0 for a null handle). The probe is not
 * changed. */
int Tree_Suppress(Tree_T *tree, void *probe);

/* 1 and a copy of the first (Tree_Left) or last (Tree_Right) record in
 * order in *place; 0 for an empty set or a null handle, place untouched. */
int Tree_Left(Tree_T *tree, void *place);
int Tree_Right(Tree_T *tree, void *place);

/* Calls action once per stored record in ascending order (records that
 * compare equal in insertion order); no call for a null handle. */
void Tree_Action(Tree_T *tree, Tree_action_fn action);

/* Calls visit(record, same_record) once per stored record in ascending
 * order, as Tree_Action, with a callable; no call for a null handle. */
template <typename Visit>
inline void Tree_ActionWith(Tree_T *tree, Visit &visit) {
    if (tree != nullptr) avl_walk_subtree_with(tree->table->root, visit);
}

/* The set's ascending walk split into pieces of at most max_records
 * records each where a whole subtree fits (avl_split_walk): written to
 * pieces unless it is null; answers their number (0 for an empty set or a
 * null handle). The set must not change while the pieces are in use. */
int64_t Tree_SplitWalk(Tree_T *tree, int64_t max_records, avl_piece_struct *pieces);

/* The number of stored records; 0 for a null handle. */
int Tree_Nbr(Tree_T *tree);

/* The record size; 0 for a null handle. */
int Tree_Size(Tree_T *tree);

/* The inline forms: as Tree_AddP and Tree_FindOrAdd, and the charted
 * find-or-add, with compare, which must answer exactly as the set's own
 * comparison, called directly so that a comparison known when compiling is
 * inlined into the descents. */

/* Reports a storing operation on a null handle (the message of Tree_Add). */
void Tree_ReportUnallocated();

template <typename Compare>
inline void *Tree_AddPWith(Tree_T *tree, void *record, Compare compare) {
    if (tree == nullptr) {
        Tree_ReportUnallocated();
        return nullptr;
    }
    avl_path_struct path;
    avl_insertion_path_with(tree->table, record, &path, compare);
    return avl_insert_record_at(tree->table, &path, record);
}

template <typename Compare>
inline void *Tree_FindOrAddWith(Tree_T *tree, void *record, int *added, Compare compare) {
    *added = 0;
    if (tree == nullptr) {
        Tree_ReportUnallocated();
        return nullptr;
    }
    void *found = nullptr;
    avl_path_struct path;
    if (avl_lookup_path_with(tree->table, record, &found, &path, compare)) return found;
    void *copy = avl_insert_record_at(tree->table, &path, record);
    if (copy != nullptr) *added = 1;
    return copy;
}

/* Charts the descents of n records lying one after another at records (the
 * first AVL_CHART_MAX of them) in lockstep, so that their cache misses
 * overlap (avl_chart_paths_with); nothing for a null handle. */
template <typename Compare>
inline void Tree_ChartWith(Tree_T *tree, const void *records, int n, avl_chart_struct *charts,
                           Compare compare) {
    if (tree == nullptr) return;
    const void *keys[AVL_CHART_MAX];
    if (n > AVL_CHART_MAX) n = AVL_CHART_MAX;
    for (int k = 0; k < n; ++k)
        keys[k] = static_cast<const char *>(records) + static_cast<size_t>(k) * tree->record_size;
    avl_chart_paths_with(tree->table, keys, n, charts, compare);
}

/* As Tree_FindOrAddWith for a record charted by Tree_ChartWith, the set
 * changed since only by find-or-adds and Tree_AddPWith: the same answers,
 * from a descent that starts where the chart is still good. */
template <typename Compare>
inline void *Tree_FindOrAddChartedWith(Tree_T *tree, void *record, const avl_chart_struct *chart,
                                       int *added, Compare compare) {
    *added = 0;
    if (tree == nullptr) {
        Tree_ReportUnallocated();
        return nullptr;
    }
    void *found = nullptr;
    avl_path_struct path;
    if (avl_lookup_path_charted_with(tree->table, record, chart, &found, &path, compare))
        return found;
    void *copy = avl_insert_record_at(tree->table, &path, record);
    if (copy != nullptr) *added = 1;
    return copy;
}

#endif
