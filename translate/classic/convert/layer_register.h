/* layer_register.h -- the classic reading's layer register, in the run's
 * record: the layer names in the order met ("0" first), the number of the
 * pending entity's layer, and the layer of every curve and lone point
 * queued. Kept only with run->read_layers; written by the reading thread. */
#ifndef CADSCRIBE_LAYER_REGISTER_H
#define CADSCRIBE_LAYER_REGISTER_H

struct translation;

/* With run->read_layers: the register's first name, "0"; false, with
 * layers_out_of_memory set, when memory could not be had. */
bool start_layers(translation *run);

/* The pending entity is on the layer named [begin, end) (not empty): its
 * number, the name registered when new. */
void name_entity_layer(translation *run, const char *begin, const char *end);

/* With run->read_layers: the pending entity's layer for the curves it has
 * just queued, and for its lone point. */
void note_layers(translation *run, int curves, bool lone_point);

#endif
