/* slab_array.h -- fixed-size elements addressed by 32-bit indices, stored in
 * slabs that never move once allocated, so that the address of an element
 * (or of a field inside it) stays good for the array's life.
 *
 * Slab 0 holds the indices [0, 64); slab k >= 1 holds [2^(5+k), 2^(6+k)),
 * so each slab is as large as all the ones before it together and an index
 * finds its slab from its highest set bit, without a search. Indices stay
 * below 2^31: 26 slabs. Each slab is allocated when the first index in it is
 * reserved; the large ones start on a 2 MiB boundary and ask for large
 * pages. Pages never touched cost no memory. */
#ifndef CADSCRIBE_SLAB_ARRAY_H
#define CADSCRIBE_SLAB_ARRAY_H

#include <cstdint>

enum { SLAB_ARRAY_FIRST_BITS = 6, SLAB_ARRAY_SLABS = 32 - SLAB_ARRAY_FIRST_BITS };

struct slab_array {
    /* slab k's start minus (its first index * element_size), modulo 2^64:
     * the element at index i of slab k is at biased[k] + i * element_size */
    uintptr_t biased[SLAB_ARRAY_SLABS];
    void *blocks[SLAB_ARRAY_SLABS]; /* the allocations, null where none yet */
    uint32_t element_size;
    uint32_t capacity; /* the indices below it have storage */
};

/* An empty array of elements of element_size bytes (a multiple of their
 * alignment; slabs start on 64-byte boundaries); nothing allocated. */
void slab_array_init(slab_array *array, uint32_t element_size);

/* Makes sure index has storage, allocating its slab if needed. False, with
 * nothing printed and the array unchanged, when
 * the slab cannot be allocated or index is 2^31 or more. */
bool slab_array_reserve(slab_array *array, uint32_t index);

/* Releases every slab; the array is then empty, as after slab_array_init. */
void slab_array_release(slab_array *array);

/* The slab holding index. */
inline int slab_array_slab_of(uint32_t index) {
#if defined(__GNUC__)
    return 26 - __builtin_clz(index | 63);
#else
    int bits = 0;
    for (uint32_t v = index | 63; v != 0; v >>= 1) ++bits;
    return bits - 6;
#endif
}

/* The element at index, which must have storage (slab_array_reserve). */
inline void *slab_array_at(const slab_array *array, uint32_t index) {
    return reinterpret_cast<void *>(array->biased[slab_array_slab_of(index)] +
                                    uintptr_t{index} * array->element_size);
}

#endif
