/* set_statements.cpp -- the classic reading's statements (set_statements.h).
 *
 * With helpers, a large set is split into items for the ordered formatter
 * (format_in_parallel): for the point table, a run of consecutive pieces
 * of its walk (compact_split_walk) counted by the pieces' heights, at most
 * ITEM_RECORDS records; for the curve array, a stretch of ITEM_RECORDS
 * consecutive records. An item's statements then always fit a slot. The
 * pieces are taken with malloc: when they cannot be had, the set is
 * walked on this thread (no message). */
#include "set_statements.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "geometry_math.h"
#include "mesh_sizes.h"
#include "point_curve_sets.h"

namespace {

/* Sets of fewer records are written on the caller's thread. */
enum { PARALLEL_SET_MIN = 1 << 15 };

/* Records of one item, and of one whole subtree of the walk; the slots
 * the formatter takes, each with room for an item. */
enum { ITEM_RECORDS = 1 << 14, WHOLE_RECORDS_MAX = ITEM_RECORDS / 2, ITEM_SLOTS = 8 };
const size_t ITEM_BYTES = size_t{ITEM_RECORDS} * STATEMENT_MAX;

/* Copies a literal's characters (without its '\0') to to; answers the end. */
template <size_t N>
inline char *put_text(char *to, const char (&text)[N]) {
    memcpy(to, text, N - 1);
    return to + N - 1;
}

/* The statement of one point, its coordinates written by format. */
template <char *(*format)(char *, float)>
char *placed_point_statement(char *to, const void *point, const void *placement) {
    const Point *p = static_cast<const Point *>(point);
    const point_placement *place = static_cast<const point_placement *>(placement);
    float x1 = static_cast<float>(place->rotation_cos * p->x + place->rotation_sin * p->y);
    float y1 = static_cast<float>(-place->rotation_sin * p->x + place->rotation_cos * p->y);
    float x = x1 + place->THETRANSX;
    float y = y1 + place->THETRANSY;
    /* "Point (%d) = {%g *u, %g *u, %g *u, lc} ;\n" */
    to = put_text(to, "Point (");
    to = format_int(to, p->num);
    to = put_text(to, ") = {");
    to = format(to, x);
    to = put_text(to, " *u, ");
    to = format(to, y);
    to = put_text(to, " *u, ");
    to = format(to, p->z);
    to = put_text(to, " *u, ");
    to = put_size_name(to, point_level(place->levels, p->num));
    return put_text(to, "} ;\n");
}

/* The points' statement for the placement: shortest round-trip text once
 * the points were merged, "%g" else. */
using statement_fn = char *(*)(char *to, const void *point, const void *placement);
statement_fn statement_for(const point_placement &placement);

struct table_item {
    int64_t first_piece;
    int64_t piece_count;
};

/* The point table split for the helpers: item i is the pieces
 * pieces[items[i].first_piece ..]. */
struct table_items {
    const set_points *points;
    compact_piece *pieces;
    table_item *items;
    int64_t item_count;
};

/* Groups consecutive pieces into items; answers the number of items. */
int64_t group_items(const compact_table *table, const compact_piece *pieces, int64_t piece_count,
                    table_item *items) {
    int64_t count = 0, records = 0;
    for (int64_t p = 0; p < piece_count; ++p) {
        int64_t most = pieces[p].whole ? compact_most_entries(table, pieces[p].node) : 1;
        if (count == 0 || records + most > ITEM_RECORDS) {
            items[count++] = table_item{p, 0};
            records = 0;
        }
        items[count - 1].piece_count++;
        records += most;
    }
    return count;
}

/* Splits the table into items; false when the room cannot be had. */
bool split_table(table_items *t) {
    const compact_table *table = t->points->table;
    /* fewer pieces than records, and a set has fewer than 2^31 */
    size_t piece_count = static_cast<size_t>(compact_split_walk(table, WHOLE_RECORDS_MAX, nullptr));
    t->pieces = static_cast<compact_piece *>(malloc(sizeof(compact_piece) * piece_count));
    t->items = static_cast<table_item *>(malloc(sizeof(table_item) * piece_count));
    if (t->pieces == nullptr || t->items == nullptr) return false;
    compact_split_walk(table, WHOLE_RECORDS_MAX, t->pieces);
    t->item_count = group_items(table, t->pieces, static_cast<int64_t>(piece_count), t->items);
    return true;
}

size_t item_bound(const void *, size_t) { return ITEM_BYTES; }

/* The items of a set for write_items_in_parallel, in slots of their size. */
item_text set_items(size_t count, const void *context,
                    char *(*format)(const void *context, size_t item, char *to)) {
    item_text items{count, context, item_bound, format, nullptr, nullptr};
    items.slot_bytes = ITEM_BYTES;
    items.slots = ITEM_SLOTS;
    return items;
}

char *format_table_item(const void *context, size_t i, char *to) {
    const table_items &t = *static_cast<const table_items *>(context);
    const point_placement *placement = &t.points->placement;
    auto statement = statement_for(*placement);
    auto visit = [&to, placement, statement](const void *record) { to = statement(to, record, placement); };
    const table_item &item = t.items[i];
    for (int64_t p = item.first_piece; p < item.first_piece + item.piece_count; ++p)
        compact_walk_piece_with(t.points->table, &t.pieces[p], visit);
    return to;
}

char *format_stretch(const void *context, size_t i, char *to) {
    const append_array *array = static_cast<const append_array *>(context);
    auto visit = [&to](const void *record) { to = curve_statement(to, record, nullptr); };
    int32_t first = static_cast<int32_t>(i * ITEM_RECORDS);
    int32_t left = array->count - first;
    append_array_walk_range_with(array, first, left < ITEM_RECORDS ? left : ITEM_RECORDS, visit);
    return to;
}

/* The point numbered number of the order's coordinates, as the table held it. */
inline Point ordered_point(const set_points &points, int32_t number) {
    const geo_point &c = (*points.coordinates)[static_cast<size_t>(number) - 1];
    return Point{number, static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
}

/* The statements of order[first, last). */
char *format_ordered(const set_points &points, size_t first, size_t last, char *to) {
    auto statement = statement_for(points.placement);
    const std::vector<int32_t> &order = *points.order;
    for (size_t i = first; i < last; ++i) {
        Point p = ordered_point(points, order[i]);
        to = statement(to, &p, &points.placement);
    }
    return to;
}

char *format_order_item(const void *context, size_t i, char *to) {
    const set_points &points = *static_cast<const set_points *>(context);
    size_t first = i * ITEM_RECORDS, last = first + ITEM_RECORDS;
    return format_ordered(points, first, last < points.order->size() ? last : points.order->size(), to);
}

/* The points in their order, through the helpers when there are many. */
void write_ordered_points(script_buffer *script, const set_points &points, int helpers) {
    const size_t n = points.order->size();
    if (helpers > 0 && n >= PARALLEL_SET_MIN &&
        write_items_in_parallel(script, set_items((n + ITEM_RECORDS - 1) / ITEM_RECORDS, &points, format_order_item),
                                helpers))
        return;
    for (size_t i = 0; i < n; ++i)
        buffer_taken(script, format_ordered(points, i, i + 1, buffer_room(script, STATEMENT_MAX)));
}

/* The point table through the helpers; false when it was not written. */
bool write_table_in_parallel(script_buffer *script, const set_points &points, int helpers) {
    if (helpers <= 0 || points.table == nullptr || compact_count(points.table) < PARALLEL_SET_MIN)
        return false;
    table_items t = {&points, nullptr, nullptr, 0};
    bool written =
        split_table(&t) &&
        write_items_in_parallel(
            script, set_items(static_cast<size_t>(t.item_count), &t, format_table_item), helpers);
    free(t.items);
    free(t.pieces);
    return written;
}

statement_fn statement_for(const point_placement &placement) {
    return placement.standing != nullptr ? point_statement_shortest : point_statement;
}

} // namespace

point_placement set_placement(float rot, float xtrans, float ytrans,
                              const std::vector<int32_t> *standing) {
    double a = -static_cast<double>(rot) * CLASSIC_PI / 180;
    return point_placement{cos(a), sin(a), xtrans, ytrans, standing, nullptr};
}

char *point_statement(char *to, const void *point, const void *placement) {
    return placed_point_statement<format_g>(to, point, placement);
}

char *point_statement_shortest(char *to, const void *point, const void *placement) {
    const std::vector<int32_t> *standing = static_cast<const point_placement *>(placement)->standing;
    size_t k = static_cast<size_t>(static_cast<const Point *>(point)->num) - 1;
    if (standing != nullptr && k < standing->size() && (*standing)[k] != static_cast<int32_t>(k + 1))
        return to;
    return placed_point_statement<format_float_shortest>(to, point, placement);
}

int standing_points(const std::vector<int32_t> &standing) {
    int count = 0;
    for (size_t k = 0; k < standing.size(); ++k) count += standing[k] == static_cast<int32_t>(k + 1);
    return count;
}

char *curve_statement(char *to, const void *curve, const void *) {
    const Curve *c = static_cast<const Curve *>(curve);
    if (c->type != CURVE_LINE && c->type != CURVE_ARC) return to;
    /* "Line (%d) = {%d, %d} ;\n" or "Circle (%d) = {%d, %d, %d} ;\n" */
    to = c->type == CURVE_LINE ? put_text(to, "Line (") : put_text(to, "Circle (");
    to = format_int(to, c->num);
    to = put_text(to, ") = {");
    to = format_int(to, c->p1);
    to = put_text(to, ", ");
    to = format_int(to, c->p2);
    if (c->type == CURVE_ARC) {
        to = put_text(to, ", ");
        to = format_int(to, c->p3);
    }
    return put_text(to, "} ;\n");
}

void write_set_points(const void *context, script_buffer *script, int helpers) {
    const set_points &points = *static_cast<const set_points *>(context);
    if (points.order != nullptr) {
        write_ordered_points(script, points, helpers);
        return;
    }
    if (write_table_in_parallel(script, points, helpers) || points.table == nullptr) return;
    const point_placement *placement = &points.placement;
    auto statement = statement_for(*placement);
    auto write_one = [script, placement, statement](const void *point) {
        buffer_taken(script, statement(buffer_room(script, STATEMENT_MAX), point, placement));
    };
    compact_walk_with(points.table, write_one);
}

void write_set_curves(const void *context, script_buffer *script, int helpers) {
    const append_array *curves = static_cast<const append_array *>(context);
    if (helpers > 0 && curves->count >= PARALLEL_SET_MIN &&
        write_items_in_parallel(
            script,
            set_items((static_cast<size_t>(curves->count) + ITEM_RECORDS - 1) / ITEM_RECORDS, curves,
                      format_stretch),
            helpers))
        return;
    auto write_one = [script](const void *curve) {
        buffer_taken(script, curve_statement(buffer_room(script, STATEMENT_MAX), curve, nullptr));
    };
    append_array_walk_with(curves, write_one);
}
