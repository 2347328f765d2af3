/* layer_glob.cpp -- shell globs over layer names (layer_glob.h).
 *
 * The match walks glob and name once, remembering the last "*" and where
 * the name stood then; on a mismatch the star takes one character more and
 * the walk goes on from there. Each "*" only ever moves forward, so the
 * cost is at most the product of the two lengths. */
#include "layer_glob.h"

#include <cstddef>

#include "one_line.h"

namespace {

unsigned char folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

/* The bytes of the character at name[at]: a well-formed UTF-8 sequence
 * is one character, any other byte is one. */
size_t character_length(const std::string &name, size_t at) {
    unsigned char lead = static_cast<unsigned char>(name[at]);
    size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 1;
    if (lead < 0x80 || at + n > name.size()) return 1;
    for (size_t i = 1; i < n; i++)
        if ((static_cast<unsigned char>(name[at + i]) & 0xc0) != 0x80) return 1;
    return n;
}

/* Where the set opened at glob[at] == '[' closes, or npos when it does not. */
size_t set_end(const std::string &glob, size_t at) {
    size_t i = at + 1;
    if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) i++;
    if (i < glob.size() && glob[i] == ']') i++;
    for (; i < glob.size(); i++)
        if (glob[i] == ']') return i;
    return std::string::npos;
}

/* Whether byte c is in the set glob(at, end), brackets excluded. */
bool in_set(const std::string &glob, size_t at, size_t end, unsigned char c) {
    size_t i = at + 1;
    bool negated = glob[i] == '!' || glob[i] == '^';
    if (negated) i++;
    bool found = false;
    while (i < end) {
        unsigned char lo = static_cast<unsigned char>(glob[i]);
        if (i + 2 < end && glob[i + 1] == '-') {
            unsigned char hi = static_cast<unsigned char>(glob[i + 2]);
            if ((c >= lo && c <= hi) || (folded(c) >= folded(lo) && folded(c) <= folded(hi)))
                found = true;
            i += 3;
        } else {
            if (folded(c) == folded(lo)) found = true;
            i++;
        }
    }
    return found != negated;
}

/* Whether the single element of glob at *g matches at name[*n]; on a match
 * both move past what they took. */
bool element_matches(const std::string &glob, size_t *g, const std::string &name, size_t *n) {
    if (*n >= name.size()) return false;
    char e = glob[*g];
    if (e == '?') {
        *n += character_length(name, *n);
        *g += 1;
        return true;
    }
    if (e == '[') {
        size_t end = set_end(glob, *g);
        if (end != std::string::npos) {
            if (!in_set(glob, *g, end, static_cast<unsigned char>(name[*n]))) return false;
            *n += 1;
            *g = end + 1;
            return true;
        }
    }
    size_t literal = e == '\\' && *g + 1 < glob.size() ? *g + 1 : *g;
    if (folded(static_cast<unsigned char>(glob[literal])) !=
        folded(static_cast<unsigned char>(name[*n])))
        return false;
    *n += 1;
    *g = literal + 1;
    return true;
}

} // namespace

bool layer_glob_match(const std::string &glob, const std::string &name) {
    size_t g = 0, n = 0;
    size_t star = std::string::npos, star_name = 0;
    while (n < name.size() || g < glob.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star = ++g;
            star_name = n;
            continue;
        }
        if (g < glob.size() && element_matches(glob, &g, name, &n)) continue;
        if (star == std::string::npos || star_name >= name.size()) return false;
        star_name += character_length(name, star_name);
        g = star;
        n = star_name;
    }
    return true;
}

bool layer_filter_active(const layer_filter &f) {
    return (f.keep != nullptr && !f.keep->empty()) || (f.skip != nullptr && !f.skip->empty());
}

void start_layer_filter(layer_filter *f, const std::vector<std::string> *keep,
                        const std::vector<std::string> *skip) {
    *f = layer_filter{};
    f->keep = keep;
    f->skip = skip;
}

bool layer_kept(layer_filter *f, int32_t number, const std::string &name) {
    size_t at = number < 0 ? 0 : static_cast<size_t>(number);
    if (at >= f->judged.size()) f->judged.resize(at + 1, 0);
    if (f->judged[at] == 0) {
        bool kept = f->keep == nullptr || f->keep->empty();
        if (f->keep != nullptr)
            for (const std::string &glob : *f->keep) kept = kept || layer_glob_match(glob, name);
        if (f->skip != nullptr)
            for (const std::string &glob : *f->skip) kept = kept && !layer_glob_match(glob, name);
        f->judged[at] = kept ? 1 : -1;
    }
    return f->judged[at] > 0;
}

namespace {

void note_unmatched(const std::vector<std::string> *globs, const char *option,
                    const std::vector<std::string> &names, std::string *note) {
    if (globs == nullptr) return;
    for (const std::string &glob : *globs) {
        bool matched = false;
        for (const std::string &name : names) matched = matched || layer_glob_match(glob, name);
        if (!matched) *note += std::string("cadscribe: no layer matches --") + option + "=" + shown_on_one_line(glob) + "\n";
    }
}

} // namespace

std::string layer_filter_note(const layer_filter &f, const std::vector<std::string> &names) {
    std::string note;
    if (f.skipped > 0)
        note += "cadscribe: passed over " + std::to_string(f.skipped) + " entities on skipped layers\n";
    note_unmatched(f.keep, "layer", names, &note);
    note_unmatched(f.skip, "skip-layer", names, &note);
    return note;
}
