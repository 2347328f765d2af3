/* cadscribe.h -- the translation of one drawing, callable in-process: the
 * run parameters, the entry point that reads a drawing from one stream and
 * writes its geometry script to another, and the summary it leaves. */
#ifndef CADSCRIBE_CADSCRIBE_H
#define CADSCRIBE_CADSCRIBE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/* A size for the points of the layers a glob matches (layer_glob.h). */
struct layer_size {
    std::string glob;
    double size;
};

#include "passed_over.h"

/* The numbers as given: the classic reading rounds tol, rot, xtrans and
 * ytrans to float where it starts, the whole-drawing reading keeps them. */
struct run_parameters {
    double tol;    /* point merge tolerance */
    double rot;    /* rotation of x/y on output, degrees */
    double xtrans; /* x translation on output */
    double ytrans; /* y translation on output */
    int helpers;   /* threads the run may start besides the caller's: 0 runs
                      all on the caller's thread; the script is the same */
    int work_helpers = 0; /* threads the regions' search may start instead when
                             its pairs are many (millions), whatever helpers
                             says; the script is the same */

    /* The whole-drawing reading (--all): every kind DXF defines, blocks
     * expanded, in double precision. */
    bool whole_drawing = false;
    int64_t max_curves = 100000000; /* --max-curves: more ends the run */

    /* Regions and named groups, with or without whole_drawing: surfaces 1
     * traces the closed regions even-odd (--surfaces), 2 makes every
     * bounded face a surface (--surfaces=all); layers writes a physical
     * group per layer (--layers); lc > 0 is the header's mesh size (--lc),
     * else 1/50 of the drawing's extent with surfaces and 1 without. */
    int surfaces = 0;
    bool layers = false;
    double lc = 0;

    /* Mesh sizes (mesh/mesh_run.h). With surfaces every point gets the size
     * the curves at it need (at most lc, at least lc_min, lc / 1000 when 0)
     * unless lc_uniform; lc_layers caps the size of the points on the layers
     * a glob matches (--lc-layer=GLOB=VALUE), the smallest where several do. */
    bool lc_uniform = false;
    double lc_min = 0;
    std::vector<layer_size> lc_layers = {};

    /* The layers converted (mesh/layer_glob.h): those a glob of
     * layer_globs matches (every layer when it is empty) but none of
     * skip_layer_globs (--layer, --skip-layer). */
    std::vector<std::string> layer_globs = {};
    std::vector<std::string> skip_layer_globs = {};

    /* Units (mesh/units.h): with units the script's u carries the factor
     * from the drawing's unit (from_units, else the drawing's HEADER) to
     * units, and its sizes are written in the drawing's units (--units,
     * --from-units; names as unit_by_name takes them, "" when not given). */
    std::string units = {};
    std::string from_units = {};

    /* When set, called once after the drawing is read and before the first
     * byte of the script is written (the caller may still be readying the
     * output meanwhile); false makes the run a write failure. */
    bool (*prepare_output)(void *context) = nullptr;
    void *prepare_output_context = nullptr;
};

/* Whether the script may be written now: prepare_output's answer, true
 * when none is set. Called once, right before the first write. */
inline bool output_prepared(const run_parameters &params) {
    return params.prepare_output == nullptr || params.prepare_output(params.prepare_output_context);
}

enum translate_status {
    TRANSLATE_OK = 0,
    TRANSLATE_READ_ERROR,  /* the input stream reported an error */
    TRANSLATE_WRITE_ERROR, /* writing or flushing the script failed */
    TRANSLATE_NO_MEMORY,   /* an allocation failed (nothing printed: print_out_of_memory) */
    TRANSLATE_TOO_MANY_CURVES, /* --all: the drawing expands beyond max_curves */
    TRANSLATE_TOO_MANY_PIECES, /* surfaces: splitting the crossings needs more
                                  than max_curves curves; nothing written */
    TRANSLATE_NO_UNITS         /* units asked, and neither from_units nor the
                                  drawing says its own; nothing written */
};

/* What the run leaves for the standard output lines. */
struct translate_summary {
    double min_x, max_x, min_y, max_y, min_z, max_z;
    double tol;
    int points, curves, degenerates;
    /* What was passed over, for one line on standard error ("passed over
     * 3 SPLINE"), empty when nothing with geometry was. */
    std::string passed_over;
    /* With surfaces: the fourth standard output line ("surfaces 12 (3
     * holes), 4 curves left open"), and the note on crossings left
     * unsplit for standard error ("" when there are none). */
    std::string regions_line;
    std::string regions_note;
    /* What was passed over, counted by kind (passed_over's items). */
    passed_over_tally passed{};
    /* With surfaces: the surfaces, the hole loops among their loops, and
     * the plane curves that bound no face (the numbers of regions_line). */
    int64_t surfaces = 0, holes = 0, open_curves = 0;
    /* Lines for standard error on sizes and layers ("cadscribe: no layer
     * matches --lc-layer=X"), each with its line end; "" when none. */
    std::string mesh_note{};
    /* With units: the line "units: millimetres to metres (u = 0.001)",
     * without its line end, printed after the regions line; else "". */
    std::string units_line{};
    /* With surfaces: the lines on the drawing's open ends for standard
     * error (open_ends.h), each with its '\n'; "" when every end meets
     * another. */
    std::string open_ends{};
    /* With TRANSLATE_NO_MEMORY: the memory that could not be had was the
     * input's block, grown for a single line too long to hold. */
    bool line_out_of_memory = false;
};

/* Translates the drawing on infile: starts from a fresh record of the run,
 * reads the drawing, writes the whole script to outfile and flushes it
 * (neither stream is closed), fills *summary and releases both sets.
 * inname is the name written into the script's first line, with nothing in
 * it that could end that comment line (comment_safe.h). Answers
 * TRANSLATE_OK, or the first failure met; the script is then incomplete.
 * Nothing is printed: the caller says the failure (print_out_of_memory and
 * the others below). Runs on different threads at once share nothing and do not disturb one
 * another. */
translate_status translate_drawing(FILE *infile, FILE *outfile, const char *inname,
                                   const run_parameters &params, translate_summary *summary);

/* Prints the "bounding box ..." and "tolerance ..." lines of a completed
 * run on report, the regions line when the run traced surfaces, and the
 * units line when it converted units. */
void print_summary(FILE *report, const translate_summary &summary);

/* Prints "cadscribe: passed over ..." on notes when the run passed over
 * anything with geometry, "cadscribe: " and the regions note when there
 * is one, then the lines on open ends and the mesh note; nothing otherwise. */
void print_passed_over(FILE *notes, const translate_summary &summary);

/* "Drawing expands to more than N curves (see --max-curves)", the line of
 * TRANSLATE_TOO_MANY_CURVES, on report. */
void print_too_many_curves(FILE *report, const run_parameters &params);

/* "Out of Memory in Malloc", or "in Realloc" for a line too long to hold,
 * the line of TRANSLATE_NO_MEMORY, on notes. */
void print_out_of_memory(FILE *notes, const translate_summary &summary);

/* "Drawing gives no units ($INSUNITS); say which with --from-units", the
 * line of TRANSLATE_NO_UNITS, on report. */
void print_no_units(FILE *report);

/* "Drawing needs more than N pieces to split its crossings (see
 * --max-curves)", the line of TRANSLATE_TOO_MANY_PIECES, on report. */
void print_too_many_pieces(FILE *report, const run_parameters &params);

#endif
