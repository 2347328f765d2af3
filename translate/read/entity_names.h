/* entity_names.h -- names as the value lines of group pairs give them, for
 * both readings: a name without the blanks around it (entity, section,
 * layer and block names alike), and the kind an entity's name names (the
 * whole-drawing reading files every kind of entity.h, the classic reading
 * converts some of them and passes over the rest). */
#ifndef CADSCRIBE_ENTITY_NAMES_H
#define CADSCRIBE_ENTITY_NAMES_H

#include <cstring>
#include <string_view>

#include "entity.h"

/* The blanks around a value: spaces, tabs and line ends. */
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/* The value line without the blanks around it. */
inline std::string_view trimmed_name(const char *value) {
    while (is_blank(*value)) ++value;
    size_t length = strlen(value);
    while (length > 0 && is_blank(value[length - 1])) --length;
    return std::string_view(value, length);
}

/* The kind the name names, the blanks around it already taken off (3DLINE
 * is a line; SOLID and 3DFACE are faces); a name of no kind (TEXT, HATCH,
 * ...) is entity_kind::other. */
entity_kind kind_named(std::string_view name);

#endif
