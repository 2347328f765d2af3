/* run_helpers.h -- how many threads a translation is worth starting besides
 * the caller's, from what is known of its input: none below a megabyte or
 * for an input of unknown size, else one fewer than the processors this
 * process may keep busy, at most seven; and how many a stage whose work
 * turns out large may start whatever the input's size. */
#ifndef CADSCRIBE_RUN_HELPERS_H
#define CADSCRIBE_RUN_HELPERS_H

#include <cstdint>

/* The helpers (run_parameters::helpers) for an input of size bytes; size
 * negative when it is not known (a pipe, a device). */
int helpers_for_input(int64_t size);

/* The helpers a stage may start for work that pays for them (the regions'
 * search over many pairs): one fewer than the usable processors, at most
 * seven. */
int helpers_for_work();

#endif
