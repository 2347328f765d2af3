/* entity_names.h -- the kind a DXF entity's name (its group 0 value)
 * names, for both readings: the whole-drawing reading files every kind of
 * entity.h, the classic reading converts some of them and passes over the
 * rest. */
#ifndef CADSCRIBE_ENTITY_NAMES_H
#define CADSCRIBE_ENTITY_NAMES_H

#include <string_view>

#include "entity.h"

/* The kind the name names, the blanks around it already taken off (3DLINE
 * is a line; SOLID and 3DFACE are faces); a name of no kind (TEXT, HATCH,
 * ...) is entity_kind::other. */
entity_kind kind_named(std::string_view name);

#endif
