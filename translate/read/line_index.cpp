/* line_index.cpp -- the '\n' search of the group reader. On x86-64 sixteen
 * bytes are compared at once (SSE2, part of every x86-64 processor) and the
 * matches read off the comparison's bit mask; elsewhere a byte loop. */
#include "line_index.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint32_t index_line_ends(const char *data, uint32_t from, uint32_t to, uint32_t *ends,
                         uint32_t *count) {
    uint32_t n = 0;
    uint32_t at = from;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    while (to - at >= 16) {
        if (n > LINE_INDEX_CAPACITY - 16) {
            *count = n;
            return at;
        }
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
        while (mask != 0) {
            ends[n++] = at + static_cast<uint32_t>(__builtin_ctz(mask));
            mask &= mask - 1;
        }
        at += 16;
    }
#endif
    for (; at < to; ++at) {
        if (data[at] != '\n') continue;
        if (n == LINE_INDEX_CAPACITY) break;
        ends[n++] = at;
    }
    *count = n;
    return at;
}
