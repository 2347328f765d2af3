/* geometry_script.h -- the geometry script of a whole-drawing run: the
 * default script's header and statements for the numbered points and
 * curves of a geometry, every coordinate in the shortest form that reads
 * back to the same double. */
#ifndef CADSCRIBE_SHAPES_GEOMETRY_SCRIPT_H
#define CADSCRIBE_SHAPES_GEOMETRY_SCRIPT_H

#include <cstdio>
#include <string>

#include "geometry.h"
#include "mesh_sizes.h"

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

/* True when text is a plain decimal number that reads back as a finite
 * double (digits, one point, an exponent, a sign): what lc may be. */
bool script_number_text(const std::string &text);

/* Writes the script of g to out: the two comment lines (in the name every
 * byte below 0x20 and 0x7f becomes '?' and every star-slash "* /"), u and
 * lc (an lc that is not a number is written as 1) as layout.sizes has
 * them (script_size_header), the points in coordinate order (x, then y,
 * then z of the stored values) rotated and translated, each with the size
 * its level names, the curves by number, a blank line and layout.extra.
 * False when a write or the flush failed; out stays open. */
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

/* The shortest text of v that reads back to v (std::to_chars), -0 as "0",
 * at to (room for 32 bytes); answers the end (no '\0'). */
char *format_shortest(char *to, double v);

#endif
