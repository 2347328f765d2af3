/* region_statements.cpp -- the regions' and groups' statements
 * (region_statements.h). A statement is formatted at a place with room
 * for its bound: every number in at most NUMBER_MAX bytes, a list's
 * separators and braces counted with its numbers. The surfaces are the
 * ordered formatter's items, each a stretch of consecutive surfaces whose
 * bounds together fit a slot (or one surface); the groups are one text. */
#include "region_statements.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace {

/* The most bytes of a number, and of a number in a list with its ", ". */
enum { NUMBER_MAX = 20, LISTED_MAX = NUMBER_MAX + 2 };
/* The most bytes of a statement's words around its number and its list. */
enum { WORDS_MAX = 32 };

/* Copies a literal's characters (without its '\0') to to; answers the end. */
template <size_t N>
char *put_text(char *to, const char (&text)[N]) {
    memcpy(to, text, N - 1);
    return to + N - 1;
}

char *put_number(char *to, long long v) { return std::to_chars(to, to + NUMBER_MAX, v).ptr; }

/* "{a, b, c}" */
template <typename List>
char *put_list(char *to, const List &v) {
    *to++ = '{';
    for (size_t i = 0; i < v.size(); i++) {
        if (i) to = put_text(to, ", ");
        to = put_number(to, v[i]);
    }
    *to++ = '}';
    return to;
}

size_t list_bound(size_t n) { return 2 + n * LISTED_MAX; }

size_t loop_bound(const regions_result &r, int32_t k) {
    return WORDS_MAX + NUMBER_MAX + list_bound(regions_loop(r, k).size());
}

/* At most the bytes of the statements of surface index i. */
size_t surface_bound(const regions_result &r, size_t i) {
    const regions_span holes = regions_holes(r, i);
    size_t bytes = loop_bound(r, r.surfaces[i].outer_loop);
    for (int32_t k : holes) bytes += loop_bound(r, k);
    bytes += WORDS_MAX + NUMBER_MAX + list_bound(1 + holes.size());
    bytes += WORDS_MAX + NUMBER_MAX + list_bound(regions_curves_in(r, i).size());
    return bytes + WORDS_MAX + NUMBER_MAX + list_bound(regions_points_in(r, i).size());
}

char *put_loop(char *to, const regions_result &r, int32_t k) {
    to = put_text(to, "Curve Loop (");
    to = put_number(to, k);
    to = put_text(to, ") = ");
    to = put_list(to, regions_loop(r, k));
    return put_text(to, " ;\n");
}

/* " In Surface {N} ;\n" after an embedded list. */
char *put_in_surface(char *to, size_t i) {
    to = put_text(to, " In Surface {");
    to = put_number(to, static_cast<long long>(i + 1));
    return put_text(to, "} ;\n");
}

/* The statements of surface index i: its loops, the plane surface, and
 * what is embedded in it. */
char *put_surface(char *to, const regions_result &r, size_t i) {
    const regions_surface &surface = r.surfaces[i];
    const regions_span holes = regions_holes(r, i);
    to = put_loop(to, r, surface.outer_loop);
    for (int32_t k : holes) to = put_loop(to, r, k);
    to = put_text(to, "Plane Surface (");
    to = put_number(to, static_cast<long long>(i + 1));
    to = put_text(to, ") = {");
    to = put_number(to, surface.outer_loop);
    for (int32_t k : holes) {
        to = put_text(to, ", ");
        to = put_number(to, k);
    }
    to = put_text(to, "} ;\n");
    const regions_span curves = regions_curves_in(r, i), points = regions_points_in(r, i);
    if (!curves.empty()) {
        to = put_text(to, "Curve ");
        to = put_in_surface(put_list(to, curves), i);
    }
    if (!points.empty()) {
        to = put_text(to, "Point ");
        to = put_in_surface(put_list(to, points), i);
    }
    return to;
}

/* The surfaces as items: item k is the surfaces [starts[k], starts[k + 1]). */
struct surface_items {
    const regions_result *r;
    std::vector<size_t> starts;
};

surface_items items_of(const regions_result &r) {
    surface_items items{&r, {0}};
    size_t bytes = 0;
    for (size_t i = 0; i < r.surfaces.size(); i++) {
        size_t b = surface_bound(r, i);
        if (i > items.starts.back() && bytes + b > ITEM_SLOT_BYTES) {
            items.starts.push_back(i);
            bytes = 0;
        }
        bytes += b;
    }
    if (!r.surfaces.empty()) items.starts.push_back(r.surfaces.size());
    return items;
}

size_t surface_item_bound(const void *context, size_t item) {
    const surface_items &items = *static_cast<const surface_items *>(context);
    size_t bytes = 0;
    for (size_t i = items.starts[item]; i < items.starts[item + 1]; i++) bytes += surface_bound(*items.r, i);
    return bytes;
}

char *format_surface_item(const void *context, size_t item, char *to) {
    const surface_items &items = *static_cast<const surface_items *>(context);
    for (size_t i = items.starts[item]; i < items.starts[item + 1]; i++) to = put_surface(to, *items.r, i);
    return to;
}

item_text surface_text(const surface_items &items) {
    return item_text{items.starts.size() - 1, &items, surface_item_bound, format_surface_item, nullptr,
                     nullptr};
}

/* Appends a list of words and numbers formatted by put at most bound bytes. */
template <typename Put>
void append_put(std::string *s, size_t bound, Put put) {
    size_t at = s->size();
    s->resize(at + bound);
    char *end = put(&(*s)[at]);
    s->resize(static_cast<size_t>(end - s->data()));
}

/* "Physical KIND ("NAME") = {...} ;\n" for each group with members. */
void append_groups(std::string *s, const char *kind, const std::vector<std::string> &names,
                   const std::vector<std::vector<int32_t>> &members) {
    for (size_t i = 0; i < names.size(); i++) {
        if (members[i].empty()) continue;
        s->append("Physical ").append(kind).append(" (\"").append(names[i]).append("\") = ");
        append_put(s, list_bound(members[i].size()), [&](char *to) { return put_list(to, members[i]); });
        s->append(" ;\n");
    }
}

/* Every curve and surface in the group of its layer; a layer number the
 * register does not hold counts as layer "0". */
std::string group_statements(const geometry &g, const regions_result &r) {
    std::vector<std::string> names = regions_group_names(g.layers);
    int32_t fallback = -1;
    for (size_t i = 0; i < g.layers.size() && fallback < 0; i++)
        if (g.layers[i] == "0") fallback = int32_t(i);
    if (fallback < 0) {
        std::vector<std::string> with_zero = g.layers;
        with_zero.push_back("0");
        names = regions_group_names(with_zero);
        fallback = int32_t(g.layers.size());
    }
    auto group = [&](int32_t layer) {
        return layer >= 0 && size_t(layer) < g.layers.size() ? layer : fallback;
    };
    std::string s;
    std::vector<std::vector<int32_t>> members(names.size());
    for (size_t c = 0; c < g.curves.size(); c++) members[size_t(group(g.curves[c].layer))].push_back(int32_t(c + 1));
    append_groups(&s, "Curve", names, members);
    for (auto &m : members) m.clear();
    for (size_t i = 0; i < r.surfaces.size(); i++) members[size_t(group(r.surfaces[i].layer))].push_back(int32_t(i + 1));
    append_groups(&s, "Surface", names, members);
    return s;
}

} // namespace

void write_region_statements(const void *context, script_buffer *script, int helpers) {
    const region_statements &statements = *static_cast<const region_statements *>(context);
    const surface_items items = items_of(*statements.r);
    write_items(script, surface_text(items), helpers);
    if (!statements.layers) return;
    std::string groups = group_statements(*statements.g, *statements.r);
    buffer_text(script, groups.data(), groups.size());
}

std::string regions_statements(const geometry &g, const regions_result &r,
                               const regions_options &options) {
    const surface_items items = items_of(r);
    const item_text text = surface_text(items);
    std::string s;
    for (size_t k = 0; k < text.count; k++)
        append_put(&s, text.bound(text.context, k), [&](char *to) { return text.format(text.context, k, to); });
    if (options.layers) s += group_statements(g, r);
    return s;
}
