/* classic_reading.h -- the classic reading: the drawing's ENTITIES read
 * as the original translator read them, in float, into the point and
 * curve sets, then the one tail (tail.h). */
#ifndef CADSCRIBE_CLASSIC_READING_H
#define CADSCRIBE_CLASSIC_READING_H

#include <cstdio>

#include "cadscribe.h"

/* translate_drawing without params.whole_drawing: reads the drawing from
 * in, writes the script to out (flushed; neither stream closed) and fills
 * *summary; answers as translate_drawing does. Prints nothing. */
translate_status translate_classic(FILE *in, FILE *out, const char *inname,
                                   const run_parameters &params, translate_summary *summary);

#endif
