/* free_memory.h -- handing the memory the allocator keeps free back to the
 * system between the big steps of a run, so that a step's peak is what it
 * uses on top of what is kept, not on top of what earlier steps let go in
 * scattered places (the allocator returns only what lies at the top of its
 * heaps by itself). Nothing happens where the C library offers no way. */
#ifndef CADSCRIBE_FREE_MEMORY_H
#define CADSCRIBE_FREE_MEMORY_H

#if defined(__GLIBC__)
#include <malloc.h>
#endif

/* Returns the free pages of the allocator's heaps to the system. */
inline void give_back_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

#endif
