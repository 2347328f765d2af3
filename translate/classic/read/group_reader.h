/* group_reader.h -- the DXF group reader of one translation: pairs of code
 * and value lines, the ENTITIES sections found among them, their values
 * gathered into the entity registers and the bounding box, and each
 * entity handed to the conversion (addobj) when the group 0 after it
 * arrives. Runs on the reading thread. */
#ifndef CADSCRIBE_GROUP_READER_H
#define CADSCRIBE_GROUP_READER_H

struct translation;

/* Reads one group pair: 0 when one was read (run->groupcode and
 * run->linbuf hold it), 1 when the input is exhausted, failed, or memory
 * ran out. */
int read_pair(translation *run);

/* Reads the whole drawing from the run's input, converting each entity of
 * every ENTITIES section when the group 0 after it arrives. */
void read_entities(translation *run);

#endif
