/* entity_reader.cpp -- the pair-by-pair state machine of entity_reader.h.
 *
 * A pair with code 0 names the next entity (or ends a section or block):
 * the entity read so far is complete then. Other codes file their value
 * under the field the entity's kind gives it; a value that does not
 * convert leaves the field at its default. Lists (a LWPOLYLINE's vertices,
 * a SPLINE's control and fit points) grow at each x (code 10 or 11); the y
 * and z that follow go to the last element. */
#include "entity_reader.h"

#include "entity_names.h"
#include "entity_pack.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

/* A value line, converted to a double at most once, when first asked. */
struct value_line {
    const char *text;
    int state; /* 0 not tried, 1 a number, -1 none */
    double number;
};

bool number_of(value_line *line, double *out) {
    if (line->state == 0) line->state = read_double(line->text, &line->number) ? 1 : -1;
    if (line->state < 0) return false;
    *out = line->number;
    return true;
}

/* The bounding box takes every finite coordinate of ENTITIES, of any
 * entity. */
void widen_by_pair(entity_reader *r, int code, value_line *value) {
    int axis = code >= 10 && code <= 18 ? 0 : code >= 20 && code <= 28 ? 1 : code >= 30 && code <= 37 ? 2 : -1;
    if (axis < 0) return;
    double v;
    if (number_of(value, &v) && std::isfinite(v)) widen_box(&r->box, axis, v);
}

void set_axis(vec3 *p, int axis, double v) {
    if (axis == 0) p->x = v;
    else if (axis == 1) p->y = v;
    else p->z = v;
}

/* Whether a group code is filed by some kind: the others (handles,
 * owners, colours, subclass markers, extended data) are passed over
 * before their values are looked at. */
bool code_is_filed(int code) {
    return (code >= 10 && code <= 59) || code == 2 || code == 8 || code == 67 || code == 70 ||
           code == 71 || code == 210 || code == 220 || code == 230;
}

/* Codes 8 (the layer) and 2 (an insert's block): true when the code was
 * one of them, the name filed. */
bool take_entity_name(entity *e, int code, const char *value) {
    if (code == 8) {
        std::string_view layer = trimmed_name(value);
        if (!layer.empty()) e->layer.assign(layer.data(), layer.size());
        return true;
    }
    if (code == 2 && e->kind == entity_kind::insert) {
        std::string_view block = trimmed_name(value);
        e->block.assign(block.data(), block.size());
        return true;
    }
    return false;
}

/* Codes 67 (the space), 70 and 71 (flags, or an insert's columns and
 * rows, or a spline's degree): true when the code was one of them. */
bool take_entity_integer(entity *e, int code, const char *value) {
    int32_t n;
    if (code == 67) {
        if (read_int(value, &n)) e->paper_space = n == 1;
        return true;
    }
    if (code != 70 && code != 71) return false;
    if (!read_int(value, &n)) return true;
    if (code == 70) {
        if (e->kind == entity_kind::insert) e->columns = n;
        else e->flags = n;
    } else if (e->kind == entity_kind::insert) {
        e->rows = n;
    } else if (e->kind == entity_kind::spline) {
        e->degree = n;
    }
    return true;
}

/* A LWPOLYLINE's number: each 10 starts a vertex, 20 and 42 fill the
 * last one. */
void take_lwpolyline_number(entity *e, int code, double v) {
    if (code == 10) {
        e->vertices.push_back(polyline_vertex{});
        e->vertices.back().x = v;
    } else if (code == 20 && !e->vertices.empty()) {
        e->vertices.back().y = v;
    } else if (code == 42 && !e->vertices.empty()) {
        e->vertices.back().bulge = v;
    } else if (code == 38) {
        e->elevation = v;
    }
}

/* A SPLINE's number: knots, weights, control and fit points (each x starts
 * a point), the end tangents. axis and slot are those of a coordinate
 * code (10-39), else -1. */
void take_spline_number(entity *e, int code, int axis, int slot, double v) {
    if (code == 40) e->knots.push_back(v);
    else if (code == 41) e->weights.push_back(v);
    else if (slot == 0 && axis >= 0) {
        if (axis == 0) e->control.push_back(vec3{v, 0, 0});
        else if (!e->control.empty()) set_axis(&e->control.back(), axis, v);
    } else if (slot == 1 && axis >= 0) {
        if (axis == 0) e->fit.push_back(vec3{v, 0, 0});
        else if (!e->fit.empty()) set_axis(&e->fit.back(), axis, v);
    } else if (slot == 2 && axis >= 0) {
        set_axis(&e->start_tangent, axis, v);
        e->has_start_tangent = true;
    } else if (slot == 3 && axis >= 0) {
        set_axis(&e->end_tangent, axis, v);
        e->has_end_tangent = true;
    }
}

/* The numbers (codes 40-59) of a circle, arc, ellipse or insert. */
void take_scalar(entity *e, int code, double v) {
    switch (e->kind) {
    case entity_kind::circle:
    case entity_kind::arc:
        if (code == 40) e->radius = v;
        else if (code == 50) e->start_angle = v;
        else if (code == 51) e->end_angle = v;
        break;
    case entity_kind::ellipse:
        if (code == 40) e->ratio = v;
        else if (code == 41) e->start_parameter = v;
        else if (code == 42) e->end_parameter = v;
        break;
    case entity_kind::insert:
        if (code == 41) e->scale.x = v;
        else if (code == 42) e->scale.y = v;
        else if (code == 43) e->scale.z = v;
        else if (code == 50) e->rotation = v;
        else if (code == 44) e->column_spacing = v;
        else if (code == 45) e->row_spacing = v;
        break;
    default: break;
    }
}

/* A number of codes 10-59 filed under the field its kind gives it. */
void take_entity_number(entity *e, int code, double v) {
    int axis = code >= 10 && code < 40 ? (code - 10) / 10 : -1;
    int slot = code >= 10 && code < 40 ? code % 10 : -1;
    switch (e->kind) {
    case entity_kind::lwpolyline: take_lwpolyline_number(e, code, v); return;
    case entity_kind::spline: take_spline_number(e, code, axis, slot, v); return;
    case entity_kind::trace:
    case entity_kind::face:
        if (slot >= 0 && slot <= 3) set_axis(&e->corners[slot], axis, v);
        if (slot == 0) set_axis(&e->at, axis, v);
        return;
    default: break;
    }
    if (slot == 0) set_axis(&e->at, axis, v);
    else if (slot == 1) set_axis(&e->to, axis, v);
    else take_scalar(e, code, v);
}

/* Files the value of a group of one entity (not a VERTEX). A kind that is
 * passed over keeps only its space (paper-space ones are not noted). */
void take_entity_value(entity *e, int code, value_line *line) {
    if (!code_is_filed(code) || (e->kind == entity_kind::other && code != 67)) return;
    if (take_entity_name(e, code, line->text) || take_entity_integer(e, code, line->text)) return;
    double v;
    if (!number_of(line, &v)) return;
    if (code >= 210 && code <= 230 && code % 10 == 0) set_axis(&e->extrusion, (code - 210) / 10, v);
    else take_entity_number(e, code, v);
}

/* A VERTEX belongs to the POLYLINE it follows, in its space. */
void take_vertex_value(entity_reader *r, int code, const char *value) {
    int32_t n;
    if (code == 70) {
        if (read_int(value, &n)) r->vertex.flags = n;
        return;
    }
    double v;
    if (!read_double(value, &v)) return;
    if (code == 10) r->vertex.x = v;
    else if (code == 20) r->vertex.y = v;
    else if (code == 30) r->vertex.z = v;
    else if (code == 42) r->vertex.bulge = v;
}

/* Where a completed entity goes: a block being read, or the caller. */
void deliver(entity_reader *r, entity &&e) {
    if (e.paper_space) return;
    if (r->section == reader_section::blocks) {
        if (r->in_block && !r->blocks.empty()) r->blocks.back().entities.push_back(std::move(e));
        return;
    }
    if (r->section == reader_section::entities && r->take_entity != nullptr)
        r->take_entity(r->context, e);
}

void close_polyline(entity_reader *r) {
    if (!r->polyline_open) return;
    r->polyline_open = false;
    deliver(r, std::move(r->polyline));
    reset_entity(&r->polyline);
}

/* The entity or vertex being read is complete. */
void complete_current(entity_reader *r) {
    if (r->reading_vertex) {
        r->reading_vertex = false;
        if (r->polyline_open) r->polyline.vertices.push_back(r->vertex);
        else r->degenerates++; /* a VERTEX with no POLYLINE before it */
        return;
    }
    if (!r->have_entity) return;
    r->have_entity = false;
    if (r->current.kind == entity_kind::polyline) {
        r->polyline = std::move(r->current);
        r->polyline_open = true;
    } else {
        deliver(r, std::move(r->current));
    }
}

/* A group 0 inside ENTITIES or BLOCKS: ends what was being read and starts
 * what the name says. */
void take_name(entity_reader *r, std::string_view name) {
    complete_current(r);
    r->reading_block_header = false;
    if (name == "VERTEX") {
        r->reading_vertex = true;
        r->vertex = polyline_vertex{};
        return;
    }
    if (name == "SEQEND") { /* of a POLYLINE, or of an INSERT's attributes */
        close_polyline(r);
        return;
    }
    close_polyline(r);
    if (r->section == reader_section::blocks) {
        if (name == "BLOCK") {
            r->blocks.push_back(block_definition{});
            r->in_block = true;
            r->reading_block_header = true;
            return;
        }
        if (name == "ENDBLK") {
            r->in_block = false;
            return;
        }
    }
    reset_entity(&r->current);
    r->current.kind = kind_named(name);
    r->current.name.assign(name.data(), name.size());
    r->have_entity = true;
}

void take_block_header(entity_reader *r, int code, const char *value) {
    block_definition &b = r->blocks.back();
    if (code == 2) {
        std::string_view name = trimmed_name(value);
        b.name.assign(name.data(), name.size());
        return;
    }
    int32_t n;
    if (code == 70) {
        if (read_int(value, &n)) b.flags = n;
        return;
    }
    double v;
    if ((code == 10 || code == 20 || code == 30) && read_double(value, &v))
        set_axis(&b.base, (code - 10) / 10, v);
}

/* Ends the section being read: what is open in it is complete. */
void end_section(entity_reader *r) {
    complete_current(r);
    close_polyline(r);
    if (r->section == reader_section::blocks) {
        r->blocks_sections_ended++;
        r->blocks_open = false;
        r->in_block = false;
    }
    r->reading_block_header = false;
    r->section = reader_section::outside;
}

/* The powers of ten that are exact doubles. */
const double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* The value of the decimal text [p, end) when it is plain digits with an
 * optional sign, point and exponent, and its digits make an integer d of
 * at most 2^53 scaled by 10^e with |e| <= 22; false for anything else
 * (the caller then asks std::from_chars). d and 10^|e| are exact doubles,
 * so the one product or quotient is the correctly rounded value, which is
 * what std::from_chars answers (Clinger's fast path). */
bool short_decimal(const char *p, const char *end, double *out) {
    bool negative = *p == '-';
    if (negative) ++p;
    uint64_t d = 0;
    int digits = 0, fraction = 0;
    const char *start = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (d == 0 && *p == '0') continue; /* leading zeros count for nothing */
        if (++digits > 16) return false;
        d = d * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (p == start) return false; /* no digit before the point: the library's */
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            ++fraction;
            if (d == 0 && *p == '0') continue;
            if (++digits > 16) return false;
            d = d * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool below = *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        const char *first = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent > 1000) return false;
            exponent = exponent * 10 + (*p - '0');
        }
        if (p == first) return false;
        if (below) exponent = -exponent;
    }
    if (p != end || d > (uint64_t{1} << 53)) return false;
    int scale = exponent - fraction;
    if (scale < -22 || scale > 22) return false;
    double v = static_cast<double>(d);
    v = scale < 0 ? v / EXACT_POWERS_OF_TEN[-scale] : v * EXACT_POWERS_OF_TEN[scale];
    *out = negative ? -v : v;
    return true;
}

} // namespace

bool read_double(const char *value, double *out) {
    const char *p = value;
    while (is_blank(*p)) ++p;
    if (*p == '+' && (p[1] != '-' && p[1] != '+')) ++p;
    /* a number ends at the first blank, line end or the terminator */
    const char *end = p;
    while (static_cast<unsigned char>(*end) > ' ') ++end;
    if (short_decimal(p, end, out)) return true;
    double v;
    std::from_chars_result got = std::from_chars(p, end, v, std::chars_format::general);
    if (got.ec != std::errc()) return false;
    *out = v;
    return true;
}

bool read_int(const char *value, int32_t *out) {
    const char *p = value;
    while (is_blank(*p)) ++p;
    if (*p == '+' && p[1] != '-') ++p;
    const char *end = p + strlen(p);
    long long v;
    std::from_chars_result got = std::from_chars(p, end, v);
    if (got.ec == std::errc::result_out_of_range) {
        *out = *p == '-' ? INT32_MIN : INT32_MAX;
        return true;
    }
    if (got.ec != std::errc()) return false;
    *out = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
    return true;
}

void reader_take(entity_reader *r, int code, const char *value) {
    if (r->ended) return;
    if (code == 0) {
        std::string_view name = trimmed_name(value);
        if (name == "EOF") {
            end_section(r);
            r->ended = true;
            return;
        }
        if (r->section == reader_section::entities || r->section == reader_section::blocks) {
            if (name == "ENDSEC") {
                end_section(r);
            } else if (name == "SECTION") { /* the ENDSEC before it is missing */
                end_section(r);
                r->section = reader_section::section_name;
            } else {
                take_name(r, name);
            }
            return;
        }
        r->in_header = false;
        if (r->section == reader_section::other && name == "ENDSEC") {
            r->section = reader_section::outside;
            return;
        }
        /* scanning for a section: only SECTION counts, anything else waits */
        r->section = name == "SECTION" ? reader_section::section_name
                     : r->section == reader_section::other ? reader_section::other
                                                           : reader_section::outside;
        return;
    }
    if (r->section == reader_section::section_name) {
        std::string_view name = code == 2 ? trimmed_name(value) : std::string_view();
        if (name == "ENTITIES") {
            r->section = reader_section::entities;
        } else if (name == "BLOCKS") {
            r->section = reader_section::blocks;
            r->blocks_open = true;
        } else {
            r->section = reader_section::other;
            r->in_header = name == "HEADER";
        }
        return;
    }
    if (r->in_header) {
        take_header_pair(&r->units, code, value);
        return;
    }
    value_line line{value, 0, 0};
    if (r->section == reader_section::entities) widen_by_pair(r, code, &line);
    if (r->section != reader_section::entities && r->section != reader_section::blocks) return;
    if (r->reading_block_header) {
        take_block_header(r, code, value);
        return;
    }
    if (r->reading_vertex) {
        take_vertex_value(r, code, value);
        return;
    }
    if (r->have_entity) take_entity_value(&r->current, code, &line);
}

void reader_end(entity_reader *r) {
    end_section(r);
    r->ended = true;
}
