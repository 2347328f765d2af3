/* entity_names.cpp -- entity kinds by name (entity_names.h). */
#include "entity_names.h"

// Looks an entity name up in a fixed table by exact, case-sensitive comparison, so "Line" or an
// empty name comes out as other.
entity_kind kind_named(std::string_view name) {
    struct named_kind {
        std::string_view name;
        entity_kind kind;
    };
    static const named_kind kinds[] = {
        {"POINT", entity_kind::point},           {"LINE", entity_kind::line},
        {"3DLINE", entity_kind::line},           {"CIRCLE", entity_kind::circle},
        {"ARC", entity_kind::arc},               {"LWPOLYLINE", entity_kind::lwpolyline},
        {"POLYLINE", entity_kind::polyline},     {"ELLIPSE", entity_kind::ellipse},
        {"SPLINE", entity_kind::spline},         {"INSERT", entity_kind::insert},
        {"TRACE", entity_kind::trace},           {"SOLID", entity_kind::face},
        {"3DFACE", entity_kind::face},
    };
    // Equality covers the whole length, so "POLYLINE" passes over the LWPOLYLINE row; the order of
    // the rows does not matter while their names stay distinct.
    for (const named_kind &k : kinds)
        if (name == k.name) return k.kind;
    return entity_kind::other;
}
