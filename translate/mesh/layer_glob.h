/* layer_glob.h -- shell globs over layer names, as --layer, --skip-layer
 * and --lc-layer take them: "*" any run of characters, "?" one character
 * (a well-formed UTF-8 sequence counts as one), "[...]" one byte of a set
 * (ranges "a-z"; "!" or "^" first negates; "]" first is a member), "\"
 * takes the next byte as it is. Letters A-Z and a-z match either case, as
 * CAD programs treat layer names; other bytes match themselves. A "[" with
 * no closing "]" is an ordinary byte. */
#ifndef CADSCRIBE_MESH_LAYER_GLOB_H
#define CADSCRIBE_MESH_LAYER_GLOB_H

#include <string>

/* Whether name matches glob as a whole. */
bool layer_glob_match(const std::string &glob, const std::string &name);

/* glob as a message shows it on one line: control bytes become '?'. */
std::string glob_shown(const std::string &glob);

#endif
