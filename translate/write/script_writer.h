/* script_writer.h -- the one writer of the geometry script, for both
 * readings: the header (two comment lines, u, lc and the named sizes of
 * mesh_sizes.h), the points'
 * statements, a blank line, the curves' statements, a blank line and the
 * statements that follow the curves (loops, surfaces, groups).
 *
 * What the two readings write differently is only how a statement prints
 * its numbers: the classic reading's float "%g" (its sections over the
 * point and curve sets), the whole drawing's shortest round-trip doubles
 * (geometry_statements.h). A section appends its statements to the one
 * buffer, through the ordered formatter (ordered_text.h) when it has
 * helpers; the bytes are the same for any number of them. */
#ifndef CADSCRIBE_WRITE_SCRIPT_WRITER_H
#define CADSCRIBE_WRITE_SCRIPT_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh_sizes.h"
#include "ordered_text.h"
#include "script_buffer.h"

/* The header's fields. */
struct script_header {
    std::string name;      /* the drawing's name as given; written comment-safe */
    double tol = 0;        /* the merge tolerance, written "%g" */
    int64_t points = 0;    /* the counts the second comment line names */
    int64_t curves = 0;
    std::string lc = "1";  /* the value of lc: a number (script_number_text), else 1 */
    script_sizes sizes;    /* u and the named sizes (mesh_sizes.h) */
};

/* One section of statements: write appends them to script, on up to
 * helpers threads besides the caller's; it may throw std::bad_alloc. */
struct script_section {
    void (*write)(const void *context, script_buffer *script, int helpers);
    const void *context;
};

/* The section of a text written as it is (context: the std::string). */
void write_text(const void *context, script_buffer *script, int helpers);
inline script_section text_section(const std::string &text) { return script_section{write_text, &text}; }

/* True when text is a plain decimal number that reads back as a finite
 * double (digits, one point, an exponent, a sign): what lc may be. */
bool script_number_text(const std::string &text);

/* Writes the script to out: the header, the points, a blank line, the
 * curves, a blank line and the sections of after one after another (with
 * helpers threads besides the caller's for the sections). False when a
 * write or the final flush failed; out stays open. Throws std::bad_alloc
 * when the buffer or a section's memory cannot be had. */
bool write_script(FILE *out, const script_header &header, const script_section &points,
                  const script_section &curves, const std::vector<script_section> &after,
                  int helpers);

/* Appends the text of items 0 .. count - 1 of source to script in order:
 * formatted on up to helpers threads (format_in_parallel) when it can, and
 * answers true; false, with nothing appended, when there is no helper or
 * the threads cannot be had. The receiver fields of source are set here. */
bool write_items_in_parallel(script_buffer *script, item_text source, int helpers);

/* write_items_in_parallel, and where it answers false the items formatted
 * here one after another. */
void write_items(script_buffer *script, const item_text &source, int helpers);

#endif
