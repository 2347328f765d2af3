/* entity_pack.cpp -- the packed form of entity_pack.h.
 *
 * An entity packs as
 *     kind (1 byte), name (text), mask (4 bytes), then each field whose bit
 *     is set in the mask, in the order of the bits below;
 * a text is its count of bytes in 8 bytes, then those bytes; a list its
 * count of elements in 8 bytes, then the elements' bytes as they lie in
 * memory; a number, point or flag its bytes. A field is present when its
 * bytes differ from the default's, so a value equal to the default in
 * value but not in bits (-0 for 0) is kept. Every field of entity has one
 * bit, one line in pack_entity and one in take_fields. */
#include "entity_pack.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

const entity DEFAULTS{};

enum field_bit : uint32_t {
    LAYER = 1u << 0,
    PAPER_SPACE = 1u << 1,
    AT = 1u << 2,
    TO = 1u << 3,
    EXTRUSION = 1u << 4,
    CORNER_0 = 1u << 5, /* corners[c]: CORNER_0 << c, c < 4 */
    RADIUS = 1u << 9,
    START_ANGLE = 1u << 10,
    END_ANGLE = 1u << 11,
    RATIO = 1u << 12,
    START_PARAMETER = 1u << 13,
    END_PARAMETER = 1u << 14,
    ELEVATION = 1u << 15,
    FLAGS = 1u << 16,
    VERTICES = 1u << 17,
    DEGREE = 1u << 18,
    KNOTS = 1u << 19,
    WEIGHTS = 1u << 20,
    CONTROL = 1u << 21,
    FIT = 1u << 22,
    START_TANGENT = 1u << 23,
    END_TANGENT = 1u << 24,
    HAS_START_TANGENT = 1u << 25,
    HAS_END_TANGENT = 1u << 26,
    BLOCK = 1u << 27,
    SCALE = 1u << 28,
    ROTATION = 1u << 29,
    ARRAY = 1u << 30, /* columns, rows, column_spacing, row_spacing */
};

static_assert(std::is_trivially_copyable<vec3>::value && sizeof(vec3) == 3 * sizeof(double),
              "a point's bytes are its three numbers");
static_assert(std::is_trivially_copyable<polyline_vertex>::value, "vertices pack as bytes");
#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
/* the record's size as packed here: a field added to entity changes it */
static_assert(sizeof(entity) == 584, "every field of entity is packed");
#endif

template <typename T> bool differs(const T &a, const T &b) {
    static_assert(std::is_trivially_copyable<T>::value, "compared by bytes");
    return memcmp(&a, &b, sizeof(T)) != 0;
}

/* The writers: each puts its value at *to and moves *to past it. */
template <typename T> void put(char **to, const T &v) {
    memcpy(*to, &v, sizeof v);
    *to += sizeof v;
}

/* count elements of size bytes each, after their count */
void put_counted(char **to, const void *elements, size_t count, size_t size) {
    put(to, static_cast<uint64_t>(count));
    if (count > 0) memcpy(*to, elements, count * size);
    *to += count * size;
}

void put_text(char **to, const std::string &text) { put_counted(to, text.data(), text.size(), 1); }

template <typename T> void put_list(char **to, const std::vector<T> &list) {
    put_counted(to, list.data(), list.size(), sizeof(T));
}

template <typename T> size_t list_room(const std::vector<T> &list) {
    return sizeof(uint64_t) + list.size() * sizeof(T);
}

template <typename T> T take(const char **at) {
    T v;
    memcpy(&v, *at, sizeof v);
    *at += sizeof v;
    return v;
}

/* The field's packed value when its bit is in mask, else its default.
 * With PACKED false the mask is 0 and nothing is read. */
template <bool PACKED, typename T> void take_field(const char **at, uint32_t mask, uint32_t bit, T *field,
                                      const T &default_value) {
    *field = PACKED && (mask & bit) != 0 ? take<T>(at) : default_value;
}

template <bool PACKED>
void take_text(const char **at, uint32_t mask, uint32_t bit, std::string *text,
               const std::string &default_value) {
    if (!PACKED || (mask & bit) == 0) {
        if (*text != default_value) text->assign(default_value);
        return;
    }
    size_t length = static_cast<size_t>(take<uint64_t>(at));
    text->assign(*at, length);
    *at += length;
}

template <bool PACKED, typename T>
void take_list(const char **at, uint32_t mask, uint32_t bit, std::vector<T> *list) {
    list->clear();
    if (!PACKED || (mask & bit) == 0) return;
    size_t count = static_cast<size_t>(take<uint64_t>(at));
    list->resize(count);
    if (count > 0) memcpy(static_cast<void *>(list->data()), *at, count * sizeof(T));
    *at += count * sizeof(T);
}

/* Every field but the kind and the name, from the values at *at that mask
 * says are there; with PACKED false, all of them their defaults. */
template <bool PACKED> void take_fields(const char **at, uint32_t mask, entity *e) {
    const entity &d = DEFAULTS;
    take_text<PACKED>(at, mask, LAYER, &e->layer, d.layer);
    take_field<PACKED>(at, mask, PAPER_SPACE, &e->paper_space, d.paper_space);
    take_field<PACKED>(at, mask, AT, &e->at, d.at);
    take_field<PACKED>(at, mask, TO, &e->to, d.to);
    take_field<PACKED>(at, mask, EXTRUSION, &e->extrusion, d.extrusion);
    for (int c = 0; c < 4; ++c) take_field<PACKED>(at, mask, CORNER_0 << c, &e->corners[c], d.corners[c]);
    take_field<PACKED>(at, mask, RADIUS, &e->radius, d.radius);
    take_field<PACKED>(at, mask, START_ANGLE, &e->start_angle, d.start_angle);
    take_field<PACKED>(at, mask, END_ANGLE, &e->end_angle, d.end_angle);
    take_field<PACKED>(at, mask, RATIO, &e->ratio, d.ratio);
    take_field<PACKED>(at, mask, START_PARAMETER, &e->start_parameter, d.start_parameter);
    take_field<PACKED>(at, mask, END_PARAMETER, &e->end_parameter, d.end_parameter);
    take_field<PACKED>(at, mask, ELEVATION, &e->elevation, d.elevation);
    take_field<PACKED>(at, mask, FLAGS, &e->flags, d.flags);
    take_list<PACKED>(at, mask, VERTICES, &e->vertices);
    take_field<PACKED>(at, mask, DEGREE, &e->degree, d.degree);
    take_list<PACKED>(at, mask, KNOTS, &e->knots);
    take_list<PACKED>(at, mask, WEIGHTS, &e->weights);
    take_list<PACKED>(at, mask, CONTROL, &e->control);
    take_list<PACKED>(at, mask, FIT, &e->fit);
    take_field<PACKED>(at, mask, START_TANGENT, &e->start_tangent, d.start_tangent);
    take_field<PACKED>(at, mask, END_TANGENT, &e->end_tangent, d.end_tangent);
    take_field<PACKED>(at, mask, HAS_START_TANGENT, &e->has_start_tangent, d.has_start_tangent);
    take_field<PACKED>(at, mask, HAS_END_TANGENT, &e->has_end_tangent, d.has_end_tangent);
    take_text<PACKED>(at, mask, BLOCK, &e->block, d.block);
    take_field<PACKED>(at, mask, SCALE, &e->scale, d.scale);
    take_field<PACKED>(at, mask, ROTATION, &e->rotation, d.rotation);
    take_field<PACKED>(at, mask, ARRAY, &e->columns, d.columns);
    take_field<PACKED>(at, mask, ARRAY, &e->rows, d.rows);
    take_field<PACKED>(at, mask, ARRAY, &e->column_spacing, d.column_spacing);
    take_field<PACKED>(at, mask, ARRAY, &e->row_spacing, d.row_spacing);
}

/* The fields of e that differ from DEFAULTS (a bit each), with *bytes the
 * bytes the packed record takes. */
uint32_t fields_to_pack(const entity &e, size_t *bytes) {
    const entity &d = DEFAULTS;
    uint32_t mask = 0;
    size_t room = sizeof e.kind + sizeof(uint64_t) + e.name.size() + sizeof mask;
    auto note = [&mask, &room](bool present, uint32_t bit, size_t bytes) {
        if (!present) return;
        mask |= bit;
        room += bytes;
    };
    note(e.layer != d.layer, LAYER, sizeof(uint64_t) + e.layer.size());
    note(differs(e.paper_space, d.paper_space), PAPER_SPACE, sizeof e.paper_space);
    note(differs(e.at, d.at), AT, sizeof e.at);
    note(differs(e.to, d.to), TO, sizeof e.to);
    note(differs(e.extrusion, d.extrusion), EXTRUSION, sizeof e.extrusion);
    for (int c = 0; c < 4; ++c) note(differs(e.corners[c], d.corners[c]), CORNER_0 << c, sizeof e.corners[c]);
    note(differs(e.radius, d.radius), RADIUS, sizeof e.radius);
    note(differs(e.start_angle, d.start_angle), START_ANGLE, sizeof e.start_angle);
    note(differs(e.end_angle, d.end_angle), END_ANGLE, sizeof e.end_angle);
    note(differs(e.ratio, d.ratio), RATIO, sizeof e.ratio);
    note(differs(e.start_parameter, d.start_parameter), START_PARAMETER, sizeof e.start_parameter);
    note(differs(e.end_parameter, d.end_parameter), END_PARAMETER, sizeof e.end_parameter);
    note(differs(e.elevation, d.elevation), ELEVATION, sizeof e.elevation);
    note(differs(e.flags, d.flags), FLAGS, sizeof e.flags);
    note(!e.vertices.empty(), VERTICES, list_room(e.vertices));
    note(differs(e.degree, d.degree), DEGREE, sizeof e.degree);
    note(!e.knots.empty(), KNOTS, list_room(e.knots));
    note(!e.weights.empty(), WEIGHTS, list_room(e.weights));
    note(!e.control.empty(), CONTROL, list_room(e.control));
    note(!e.fit.empty(), FIT, list_room(e.fit));
    note(differs(e.start_tangent, d.start_tangent), START_TANGENT, sizeof e.start_tangent);
    note(differs(e.end_tangent, d.end_tangent), END_TANGENT, sizeof e.end_tangent);
    note(differs(e.has_start_tangent, d.has_start_tangent), HAS_START_TANGENT,
         sizeof e.has_start_tangent);
    note(differs(e.has_end_tangent, d.has_end_tangent), HAS_END_TANGENT, sizeof e.has_end_tangent);
    note(e.block != d.block, BLOCK, sizeof(uint64_t) + e.block.size());
    note(differs(e.scale, d.scale), SCALE, sizeof e.scale);
    note(differs(e.rotation, d.rotation), ROTATION, sizeof e.rotation);
    note(differs(e.columns, d.columns) || differs(e.rows, d.rows) ||
             differs(e.column_spacing, d.column_spacing) || differs(e.row_spacing, d.row_spacing),
         ARRAY, sizeof e.columns + sizeof e.rows + sizeof e.column_spacing + sizeof e.row_spacing);
    *bytes = room;
    return mask;
}

/* The packed record of e at to: its kind, name and mask, then the fields
 * of the mask in order. */
void put_fields(char *to, const entity &e, uint32_t mask) {
    put(&to, e.kind);
    put_text(&to, e.name);
    put(&to, mask);
    if (mask & LAYER) put_text(&to, e.layer);
    if (mask & PAPER_SPACE) put(&to, e.paper_space);
    if (mask & AT) put(&to, e.at);
    if (mask & TO) put(&to, e.to);
    if (mask & EXTRUSION) put(&to, e.extrusion);
    for (int c = 0; c < 4; ++c)
        if (mask & (CORNER_0 << c)) put(&to, e.corners[c]);
    if (mask & RADIUS) put(&to, e.radius);
    if (mask & START_ANGLE) put(&to, e.start_angle);
    if (mask & END_ANGLE) put(&to, e.end_angle);
    if (mask & RATIO) put(&to, e.ratio);
    if (mask & START_PARAMETER) put(&to, e.start_parameter);
    if (mask & END_PARAMETER) put(&to, e.end_parameter);
    if (mask & ELEVATION) put(&to, e.elevation);
    if (mask & FLAGS) put(&to, e.flags);
    if (mask & VERTICES) put_list(&to, e.vertices);
    if (mask & DEGREE) put(&to, e.degree);
    if (mask & KNOTS) put_list(&to, e.knots);
    if (mask & WEIGHTS) put_list(&to, e.weights);
    if (mask & CONTROL) put_list(&to, e.control);
    if (mask & FIT) put_list(&to, e.fit);
    if (mask & START_TANGENT) put(&to, e.start_tangent);
    if (mask & END_TANGENT) put(&to, e.end_tangent);
    if (mask & HAS_START_TANGENT) put(&to, e.has_start_tangent);
    if (mask & HAS_END_TANGENT) put(&to, e.has_end_tangent);
    if (mask & BLOCK) put_text(&to, e.block);
    if (mask & SCALE) put(&to, e.scale);
    if (mask & ROTATION) put(&to, e.rotation);
    if (mask & ARRAY) {
        put(&to, e.columns);
        put(&to, e.rows);
        put(&to, e.column_spacing);
        put(&to, e.row_spacing);
    }
}

} // namespace

void pack_entity(const entity &e, std::string *out) {
    size_t room;
    uint32_t mask = fields_to_pack(e, &room);
    size_t used = out->size();
    out->resize(used + room);
    put_fields(&(*out)[used], e, mask);
}

void unpack_entity(const char **at, entity *e) {
    e->kind = take<entity_kind>(at);
    size_t length = static_cast<size_t>(take<uint64_t>(at));
    e->name.assign(*at, length);
    *at += length;
    uint32_t mask = take<uint32_t>(at);
    take_fields<true>(at, mask, e);
}

void reset_entity(entity *e) {
    e->kind = DEFAULTS.kind;
    e->name.clear();
    take_fields<false>(nullptr, 0, e);
}
