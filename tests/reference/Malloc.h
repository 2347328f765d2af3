/* Malloc.h -- checked allocation: a size of 0 gives null without a call,
 * an exhausted allocator is reported on standard error and gives null. */
#ifndef CADSCRIBE_MALLOC_H
#define CADSCRIBE_MALLOC_H

#include <cstdint>

/* A new block of size bytes; null for size 0 (silently) or when the system
 * allocator fails ("Out of Memory in Malloc" on standard error). */
void *Malloc(uint32_t size);

/* A zero-filled block of count elements of size bytes; null for size 0
 * (the count is not tested) or on failure ("Out of Memory in Calloc"). */
void *Calloc(uint32_t count, uint32_t size);

/* The block resized to size bytes. Null for size 0, which leaves the block
 * untouched and still owned by the caller; null on failure ("Out of Memory
 * in Realloc"), and the old block then stays valid as well. */
void *Realloc(void *block, uint32_t size);

/* Releases a block from the functions above; null is accepted and ignored. */
void Free(void *block);

#endif
