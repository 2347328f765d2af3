/* slab_array.cpp -- allocation and release of the slabs of a slab_array.
 * A slab's block is asked for with room to align its first element: to a
 * cache line, or to a large page for slabs of 2 MiB and more, whose aligned
 * stretch the system is asked to back with large pages. */
#include "slab_array.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif


namespace {

const uint64_t LINE = 64;
const uint64_t LARGE_PAGE = 2 << 20;
const uint32_t INDEX_LIMIT = 1u << 31;

uint64_t first_index_of(int slab) { return slab == 0 ? 0 : uint64_t{1} << (SLAB_ARRAY_FIRST_BITS - 1 + slab); }
uint64_t end_index_of(int slab) { return uint64_t{1} << (SLAB_ARRAY_FIRST_BITS + slab); }

void ask_for_large_pages(uintptr_t from, uint64_t bytes) {
#if defined(MADV_HUGEPAGE)
    uintptr_t to = (from + bytes) / LARGE_PAGE * LARGE_PAGE;
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)from;
    (void)bytes;
#endif
}

/* Allocates slab k; false (nothing printed) when the allocator has no block. */
bool add_slab(slab_array *array, int slab) {
    uint64_t first = first_index_of(slab);
    uint64_t bytes = (end_index_of(slab) - first) * array->element_size;
    uint64_t align = bytes >= LARGE_PAGE ? LARGE_PAGE : LINE;
    /* sizes beyond 32 bits are asked for as they are: the block is the
     * allocator's to give or refuse, as with any other */
    void *block = bytes + align > SIZE_MAX ? nullptr : malloc(static_cast<size_t>(bytes + align));
    if (block == nullptr) return false;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + align - 1) / align * align;
    if (align == LARGE_PAGE) ask_for_large_pages(start, bytes);
    array->blocks[slab] = block;
    array->biased[slab] = start - static_cast<uintptr_t>(first * array->element_size);
    array->capacity = static_cast<uint32_t>(end_index_of(slab) > INDEX_LIMIT ? INDEX_LIMIT
                                                                             : end_index_of(slab));
    return true;
}

} // namespace

void slab_array_init(slab_array *array, uint32_t element_size) {
    memset(array, 0, sizeof *array);
    array->element_size = element_size;
}

bool slab_array_reserve(slab_array *array, uint32_t index) {
    if (index >= INDEX_LIMIT) return false;
    while (index >= array->capacity)
        if (!add_slab(array, slab_array_slab_of(array->capacity))) return false;
    return true;
}

void slab_array_release(slab_array *array) {
    for (void *block : array->blocks) free(block);
    slab_array_init(array, array->element_size);
}
