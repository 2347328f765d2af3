/* Malloc.cpp -- checked allocation wrappers over the system allocator. */
#include "Malloc.h"

#include <cstdlib>

#include "message.h"

void *Malloc(uint32_t size) {
    // malloc(0) may itself answer null, which would be reported below as exhausted memory.
    if (size == 0) return nullptr;
    void *block = malloc(size);
    if (block == nullptr) Msg(0, "Out of Memory in Malloc");
    return block;
}

void *Calloc(uint32_t count, uint32_t size) {
    if (size == 0) return nullptr;
    // The two factors go separately, so their product is never formed here in 32 bits.
    void *block = calloc(count, size);
    if (block == nullptr) Msg(0, "Out of Memory in Calloc");
    return block;
}

void *Realloc(void *block, uint32_t size) {
    // Kept from realloc, which may free the block when asked for 0 bytes.
    if (size == 0) return nullptr;
    void *resized = realloc(block, size);
    if (resized == nullptr) Msg(0, "Out of Memory in Realloc");
    return resized;
}

void Free(void *block) {
    if (block != nullptr) free(block);
}
