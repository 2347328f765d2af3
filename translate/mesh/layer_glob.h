/* layer_glob.h -- shell globs over layer names, as --layer, --skip-layer
 * and --lc-layer take them: "*" any run of characters, "?" one character
 * (a well-formed UTF-8 sequence counts as one), "[...]" one byte of a set
 * (ranges "a-z"; "!" or "^" first negates; "]" first is a member), "\"
 * takes the next byte as it is. Letters A-Z and a-z match either case, as
 * CAD programs treat layer names; other bytes match themselves. A "[" with
 * no closing "]" is an ordinary byte. */
#ifndef CADSCRIBE_MESH_LAYER_GLOB_H
#define CADSCRIBE_MESH_LAYER_GLOB_H

#include <cstdint>
#include <string>
#include <vector>

/* Whether name matches glob as a whole. */
bool layer_glob_match(const std::string &glob, const std::string &name);

/* The layers a run converts (--layer, --skip-layer): a layer is kept when
 * keep is empty or one of its globs matches, and no glob of skip does.
 * Each layer number is judged once; skipped counts what was left out. */
struct layer_filter {
    const std::vector<std::string> *keep = nullptr;
    const std::vector<std::string> *skip = nullptr;
    std::vector<int8_t> judged; /* by layer number: 0 not yet, 1 kept, -1 skipped */
    int64_t skipped = 0;        /* entities left out on skipped layers */
};

/* Starts *f over keep and skip, which outlive it. */
void start_layer_filter(layer_filter *f, const std::vector<std::string> *keep,
                        const std::vector<std::string> *skip);

/* Whether f may leave out a layer: keep or skip holds a glob. */
bool layer_filter_active(const layer_filter &f);

/* Whether the layer numbered number (0 or more), named name, is kept. */
bool layer_kept(layer_filter *f, int32_t number, const std::string &name);

/* The lines for standard error on a filter once the drawing is read, over
 * names, the layers it met: "cadscribe: passed over N entities on skipped
 * layers" when any were, and "cadscribe: no layer matches --layer=GLOB"
 * (or --skip-layer) for each glob that matches none of names; each line
 * ends in '\n'. */
std::string layer_filter_note(const layer_filter &f, const std::vector<std::string> &names);

#endif
