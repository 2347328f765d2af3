/* geometry_statements.h -- the script's sections for a numbered geometry
 * (geometry.h) in the whole drawing's number format: the points in
 * coordinate order (x, then y, then z of the stored values), rotated and
 * translated in double, every coordinate in the shortest form that reads
 * back to the same double (format_shortest); the curves by number, every
 * kind. */
#ifndef CADSCRIBE_WRITE_GEOMETRY_STATEMENTS_H
#define CADSCRIBE_WRITE_GEOMETRY_STATEMENTS_H

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"
#include "mesh_sizes.h"
#include "script_writer.h"

/* The points of g as the script places them: rotated by rotation degrees
 * counter-clockwise about the origin, then moved by the translation. */
struct geometry_placement {
    const geometry *g;
    double rotation;
    double x_translation, y_translation;
    const std::vector<uint8_t> *levels = nullptr; /* each point's size level; null: all lc */
};

/* The two sections (script_section): the points of the geometry_placement
 * at context, and the curves of the geometry at context. */
void write_geometry_points(const void *context, script_buffer *script, int helpers);
void write_geometry_curves(const void *context, script_buffer *script, int helpers);

/* The whole script of one geometry in this format, in one call. */
struct script_layout {
    std::string source_name;   /* the drawing's name, for the header comment */
    double tol = 0;            /* for the header ("%g") */
    double rotation = 0;       /* degrees, counter-clockwise about the origin */
    double x_translation = 0;  /* added after the rotation */
    double y_translation = 0;
    std::string lc = "1";      /* the value of lc; a number (script_number_text) */
    script_sizes sizes;        /* u, and the points' sizes (mesh_sizes.h) */
    std::string extra;         /* statements appended after the curves */
    int helpers = 0;           /* threads the writing may start besides the caller's */
};

/* Writes the script of g to out (write_script): the header with g's
 * counts, its points and curves, a blank line and layout.extra. False when
 * a write or the flush failed; out stays open. */
bool write_geometry_script(FILE *out, const geometry &g, const script_layout &layout);

/* Where the points go on output: rotated by rotation degrees
 * counter-clockwise about the origin, then moved by the translation. */
struct script_placement {
    double rotation = 0;
    double x_translation = 0;
    double y_translation = 0;
};

/* write_geometry_script with lc 1 and nothing appended: the script of g
 * converted from inname with merge tolerance tol. */
bool write_geometry_script(FILE *out, const char *inname, const geometry &g, double tol,
                           const script_placement &placement);

#endif
