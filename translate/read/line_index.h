/* line_index.h -- where the lines of a block end: the offsets of its '\n'
 * bytes, found sixteen bytes at a time, so that the reader hands out short
 * lines without a search per line. */
#ifndef CADSCRIBE_LINE_INDEX_H
#define CADSCRIBE_LINE_INDEX_H

#include <cstdint>

/* Most offsets one call stores. */
enum { LINE_INDEX_CAPACITY = 4096 };

/* Stores in ends, in increasing order, the offsets of the '\n' bytes of
 * data[from, to), at most LINE_INDEX_CAPACITY of them, and sets *count.
 * Answers where the search stopped: to, or an earlier offset when ends
 * filled up (every '\n' before it is stored, none at or after it). */
uint32_t index_line_ends(const char *data, uint32_t from, uint32_t to, uint32_t *ends,
                         uint32_t *count);

#endif
