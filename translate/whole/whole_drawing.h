/* whole_drawing.h -- the whole-drawing run (--all): the drawing's group
 * pairs, read by the classic block and line reader (read/), become entity
 * records (entities/), INSERTs are expanded (blocks/), every entity's
 * primitives are numbered into points and curves (shapes/), and the script
 * is written from them. Entities of ENTITIES are converted as they
 * complete, in batches (read on a thread of their own when the run has a
 * helper); inserts of blocks not yet read wait for the end of the drawing.
 * The script is the same whatever the number of helpers. */
#ifndef CADSCRIBE_WHOLE_DRAWING_H
#define CADSCRIBE_WHOLE_DRAWING_H

#include <cstdio>

#include "cadscribe.h"

/* translate_drawing for params.whole_drawing: reads the drawing from in,
 * writes the script to out (flushed; neither stream closed) and fills
 * *summary. Answers TRANSLATE_OK; TRANSLATE_TOO_MANY_CURVES, with nothing
 * written, when the drawing expands to more than params.max_curves curves;
 * a read error, exhausted memory or a failed write as translate_drawing
 * does; prints nothing. */
translate_status translate_whole_drawing(FILE *in, FILE *out, const char *inname,
                                         const run_parameters &params,
                                         translate_summary *summary);

#endif
