/* tail.h -- the one tail of both readings: once a reading has numbered the
 * drawing's points and curves, finish_drawing traces the regions (when
 * asked), fills the summary and writes the script. A reading hands over
 * what it numbered as a numbered_drawing; everything after that is the
 * same for the classic and the whole-drawing reading but for the sections
 * of the script, which print numbers in the reading's format. */
#ifndef CADSCRIBE_TAIL_H
#define CADSCRIBE_TAIL_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cadscribe.h"
#include "drawing_box.h"
#include "geometry.h"
#include "passed_over.h"
#include "regions.h"
#include "units.h"
#include "script_writer.h"

struct numbered_drawing {
    /* The numbered geometry that the regions work on and the script's
     * curves come from; null for a classic run that asks nothing beyond
     * the default script, whose curves are then `curves`. */
    geometry *g = nullptr;

    /* The reading's point set, which the regions' new points join; failed
     * tells whether it ran out of memory. points_final, when set, is called once no point
     * will be added any more, before the script is written; it may set the
     * count of the points written (point_count). */
    find_or_add_fn add_point = nullptr;
    void *point_set = nullptr;
    bool (*failed)(const void *point_set) = nullptr;
    void (*points_final)(struct numbered_drawing *d) = nullptr;

    /* The script's points; its curves and both counts when g is null.
     * point_levels, when set, is where the points' section reads each
     * point's size level: the tail sets it once the sizes are planned. */
    script_section points{};
    const std::vector<uint8_t> **point_levels = nullptr;
    script_section curves{};
    int64_t point_count = 0, curve_count = 0;

    /* For the summary and the header: the bounding box of what was read
     * (drawing_box.h), the tolerance, the degenerate entities and what was
     * passed over. */
    drawing_box box;
    double tol = 0;
    int64_t degenerates = 0;
    passed_over_tally passed;
    std::string passed_over; /* the note's text of passed */
    header_units units;      /* what the drawing's HEADER says of units, when asked */
    std::string layer_note;  /* the lines on the layers kept (layer_glob.h), each with its '\n' */
};

/* After the reading: with surfaces, the regions of d.g (new points joining
 * the reading's set), the summary's lines, and the script written to out
 * (flushed, not closed) with the header naming inname. *summary is filled
 * whatever the outcome. Answers TRANSLATE_OK, TRANSLATE_TOO_MANY_PIECES
 * (nothing written), TRANSLATE_NO_UNITS (units asked, the drawing's own
 * unknown; nothing written), TRANSLATE_NO_MEMORY (nothing
 * printed) or
 * TRANSLATE_WRITE_ERROR (the output could not be readied or written). */
/* The summary of d as the reading left it, without regions: what a run
 * that fails before the tail leaves. */
void summarize_reading(const numbered_drawing &d, translate_summary *summary);

translate_status finish_drawing(numbered_drawing *d, FILE *out, const char *inname,
                                const run_parameters &params, translate_summary *summary);

#endif
