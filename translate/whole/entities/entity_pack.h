/* entity_pack.h -- entity records packed into bytes, for handing many of
 * them from one thread to another: a field at its default (entity{}) takes
 * no room, so a LINE packs into some 60 bytes instead of the record's
 * several hundred, and the bytes written on one core and read on another
 * are those of the values the drawing gave.
 *
 * The packed form is the kind, the name, a mask of the fields present and
 * their values in the order of the mask's bits; numbers keep their bits
 * exactly (-0 and NaNs included). Unpacking what was packed gives a record
 * equal to the packed one, field for field. */
#ifndef CADSCRIBE_ENTITIES_ENTITY_PACK_H
#define CADSCRIBE_ENTITIES_ENTITY_PACK_H

#include <string>

#include "entity.h"

/* Appends e in the packed form to out. Throws std::bad_alloc when out
 * cannot grow (out is then as it was). */
void pack_entity(const entity &e, std::string *out);

/* Reads the entity packed at *at into *e, whatever e held before (the
 * room of its names and lists is kept), and moves *at past it. *at must
 * be the start of an entity written by pack_entity. Throws std::bad_alloc
 * when a list of e cannot have its room. */
void unpack_entity(const char **at, entity *e);

/* Sets every field of e to its default, as entity{} has it, keeping the
 * room of its names and lists. */
void reset_entity(entity *e);

#endif
