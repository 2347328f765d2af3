/* memory_run.h -- one translation whose script stays in memory, for
 * programs that embed the translator: the drawing comes from a file opened
 * by its exact name or from bytes the caller holds, and the script, the
 * summary and the lines the command line would print about the run are
 * collected in one record. Runs on different threads at once share
 * nothing. */
#ifndef CADSCRIBE_MEMORY_RUN_H
#define CADSCRIBE_MEMORY_RUN_H

#include <cstddef>
#include <string>

#include "cadscribe.h"

/* A script held in memory: size bytes at data, in a block mapped for it
 * alone, asked for in large pages (one fault per 2 MiB as it fills, as the
 * translator's own tables are) and grown by moving its pages, never by
 * copying them. Owns the block; moves, never copies. */
struct script_text {
    char *data = nullptr;
    size_t size = 0;
    size_t capacity = 0; /* bytes mapped at data */

    script_text() = default;
    script_text(script_text &&other) noexcept;
    script_text &operator=(script_text &&other) noexcept;
    script_text(const script_text &) = delete;
    script_text &operator=(const script_text &) = delete;
    ~script_text();
};

/* Appends length bytes to *text; false, *text unchanged, when the block
 * cannot grow. */
bool append_script_text(script_text *text, const char *bytes, size_t length);

struct memory_run {
    translate_status status = TRANSLATE_OK;
    bool opened = true;        /* false: the input could not be opened */
    int input_errno = 0;       /* why it could not be opened or read; 0 otherwise */
    translate_summary summary{};
    script_text script;        /* the whole script of a completed run, else empty */
    std::string report;        /* a completed run's summary lines (print_summary) */
    std::string notes;         /* its lines for standard error (print_passed_over) */
    std::string failure;       /* a failed run's one line, without its line end */
};

/* Translates the drawing in the file path (no ".dxf" appended), named
 * inname in the script's first line, with params as given but for the
 * helpers, chosen for the file's size as the command line chooses them. */
void translate_file_to_memory(const char *path, const char *inname, run_parameters params,
                              memory_run *run);

/* Translates the size bytes at data (the caller keeps them unchanged
 * meanwhile), named inname; helpers chosen for size as for a file. */
void translate_bytes_to_memory(const char *data, size_t size, const char *inname,
                               run_parameters params, memory_run *run);

#endif
