/* entity_conversion.h -- one entity of the drawing, named by curobj and
 * described by the registers, turned into point lookups and curves queued
 * for the sets (pending.h), or counted as degenerate. Runs on the reading
 * thread; it reads the registers and curobj and changes neither. */
#ifndef CADSCRIBE_ENTITY_CONVERSION_H
#define CADSCRIBE_ENTITY_CONVERSION_H

struct translation;

/* Converts the pending entity named by run->curobj from the registers. */
void addobj(translation *run);

/* 1 when two of the corners i, j, k of the registers coincide exactly. */
int checkdegen(const translation *run, int i, int j, int k);

#endif
