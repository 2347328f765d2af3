/* group_pairs.h -- the DXF group pairs of an input, for the whole-drawing
 * reading (--all): each a code line and a value line, read in place from
 * the block reader. */
#ifndef CADSCRIBE_GROUP_PAIRS_H
#define CADSCRIBE_GROUP_PAIRS_H

struct block_reader;

/* Reads one pair: the code line's whole integer goes to *code (four-digit
 * codes too; a code line that does not scan leaves *code as it was), the
 * value line to *line. 1 when the input is exhausted, failed or its block
 * could not grow. */
int getgroup(block_reader *input, char **line, int *code);

#endif
