/* cadscribe.cpp -- the translation of one drawing: the reading asked for
 * (classic/, whole/), each ending in the one tail (tail.h). */
#include "cadscribe.h"

#include "classic_reading.h"
#include "whole_drawing.h"

translate_status translate_drawing(FILE *in, FILE *out, const char *inname,
                                   const run_parameters &params, translate_summary *summary) {
    if (params.whole_drawing) return translate_whole_drawing(in, out, inname, params, summary);
    return translate_classic(in, out, inname, params, summary);
}
