/* parallel_script.h -- the statements of one set written to the script by
 * several threads: the set's walk is split into items of bounded size,
 * helper threads format the items into slots of their own, and the slots go
 * to the script in the walk's order, so the bytes are those of one walk on
 * one thread. A set is the point table (its ascending walk, split by the
 * tree's heights) or the curve array (its order of addition, split into
 * stretches). */
#ifndef CADSCRIBE_PARALLEL_SCRIPT_H
#define CADSCRIBE_PARALLEL_SCRIPT_H

#include "append_array.h"
#include "compact_table.h"
#include "script_buffer.h"

/* Room one record's statement may take. */
enum { STATEMENT_MAX = 160 };

/* Formats the statement of one stored record at to (room for STATEMENT_MAX
 * bytes), with the caller's context, and answers its end. Called from
 * several threads at once; it only reads the record and the context. */
typedef char *(*statement_fn)(char *to, const void *record, const void *context);

/* Sets of fewer records are written on the caller's thread. */
enum { PARALLEL_SET_MIN = 1 << 15 };

/* Appends the statement of every record of table in ascending order, or of
 * array in the order of addition, to script, formatted with context on up
 * to helpers threads besides the caller's. False, with nothing appended,
 * when the set is small, helpers is 0, or the threads or their memory
 * cannot be had: the caller then walks the set itself. */
bool write_table_in_parallel(script_buffer *script, const compact_table *table,
                             statement_fn statement, const void *context, int helpers);
bool write_array_in_parallel(script_buffer *script, const append_array *array,
                             statement_fn statement, const void *context, int helpers);

#endif
