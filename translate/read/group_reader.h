/* group_reader.h -- the DXF group reader of one translation: pairs of code
 * and value lines, the ENTITIES sections found among them, their values
 * gathered into the entity registers and the bounding box, and each
 * entity handed to the conversion (addobj) when the group 0 after it
 * arrives. Runs on the reading thread. */
#ifndef CADSCRIBE_GROUP_READER_H
#define CADSCRIBE_GROUP_READER_H

struct block_reader;
struct translation;

/* Reads one group pair: 0 when one was read (run->groupcode and
 * run->linbuf hold it), 1 when the input is exhausted, failed, or memory
 * ran out. */
int getline(translation *run);

/* As getline for the whole-drawing reader (--all), on a reader of its own:
 * the code line's whole integer goes to *code (four-digit codes too; a
 * code line that does not scan leaves *code as it was), the value line to
 * *line. 1 when the input is exhausted, failed or its block could not
 * grow. */
int getgroup(block_reader *input, char **line, int *code);

/* With run->read_layers: the layer register's first name, "0"; false,
 * with layers_out_of_memory set, when memory could not be had. */
bool start_layers(translation *run);

/* With run->read_layers: the pending entity's layer for the curves it has
 * just queued, and for its lone point. A failed allocation sets
 * layers_out_of_memory (the run then stops as when the sets ran out). */
void note_layers(translation *run, int curves, bool lone_point);

/* Reads the whole drawing from the run's input, converting each entity of
 * every ENTITIES section when the group 0 after it arrives. */
void read_entities(translation *run);

#endif
