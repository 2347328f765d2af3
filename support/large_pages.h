/* large_pages.h -- a hint for the big lists of the whole-drawing run: the
 * memory behind them is asked for in large pages where the system offers
 * them on request, so that filling it takes a fault per 2 MiB instead of
 * one per 4 KiB, and the lookups that jump across it miss the address
 * caches less. Only whole large pages inside the range are named; nothing
 * changes where the system says no. */
#ifndef CADSCRIBE_LARGE_PAGES_H
#define CADSCRIBE_LARGE_PAGES_H

#include <cstddef>
#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

/* Asks for large pages behind [data, data + bytes), when it spans some. */
inline void prefer_large_pages(const void *data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t PAGE = uintptr_t{1} << 21;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + PAGE - 1) & ~(PAGE - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(PAGE - 1);
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data, (void)bytes;
#endif
}

/* v's room, reserved, asked for in large pages. */
template <typename vector>
void prefer_large_pages(const vector &v) {
    prefer_large_pages(v.data(), v.capacity() * sizeof(v[0]));
}

#endif
