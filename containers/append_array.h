/* append_array.h -- fixed-size records kept in the order they were added,
 * numbered from 0, in a slab_array. For records created with ascending
 * numbers (the curves), this order is the ascending one: the walk is the
 * in-order walk of a tree under that order, without the tree. Records never
 * move; the array only grows, and its slabs go with it. */
#ifndef CADSCRIBE_APPEND_ARRAY_H
#define CADSCRIBE_APPEND_ARRAY_H

#include <cstdint>
#include <cstring>

#include "slab_array.h"

struct append_array {
    slab_array records;
    int32_t count;
    uint32_t record_size;
};

/* An empty array of records of record_size bytes (a multiple of their
 * alignment, at most 64); nothing allocated. */
inline void append_array_init(append_array *array, uint32_t record_size) {
    slab_array_init(&array->records, record_size);
    array->count = 0;
    array->record_size = record_size;
}

/* Releases every record; the array is then empty. */
inline void append_array_release(append_array *array) {
    slab_array_release(&array->records);
    array->count = 0;
}

/* The record numbered index (below the count). */
inline void *append_array_at(const append_array *array, int32_t index) {
    return slab_array_at(&array->records, static_cast<uint32_t>(index));
}

/* Stores a copy of record after the others; the copy's address, or null
 * (array unchanged, nothing printed) when its slab
 * cannot be allocated. */
inline void *append_array_add(append_array *array, const void *record) {
    uint32_t index = static_cast<uint32_t>(array->count);
    if (!slab_array_reserve(&array->records, index)) return nullptr;
    void *copy = slab_array_at(&array->records, index);
    memcpy(copy, record, array->record_size);
    array->count += 1;
    return copy;
}

/* Calls visit(record) for the records numbered first to first + count - 1
 * (within the array), in order, a slab's stretch at a time. */
template <typename Visit>
inline void append_array_walk_range_with(const append_array *array, int32_t first, int32_t count,
                                         Visit &visit) {
    uint32_t at = static_cast<uint32_t>(first), end = at + static_cast<uint32_t>(count);
    while (at < end) {
        int slab = slab_array_slab_of(at);
        uint32_t slab_end = uint32_t{1} << (SLAB_ARRAY_FIRST_BITS + slab);
        if (slab_end > end) slab_end = end;
        char *record = static_cast<char *>(slab_array_at(&array->records, at));
        for (; at < slab_end; ++at, record += array->record_size) visit(record);
    }
}

/* Calls visit(record) for every record, in the order they were added. */
template <typename Visit>
inline void append_array_walk_with(const append_array *array, Visit &visit) {
    append_array_walk_range_with(array, 0, array->count, visit);
}

#endif
