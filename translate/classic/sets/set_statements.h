/* set_statements.h -- the script's sections for the classic reading's
 * point and curve sets (point_curve_sets.h), in its number format (float,
 * printf "%g"): the points in the point set's ascending order, placed by
 * the run's rotation and translation; the curves in number order. Each
 * statement is formatted from a local copy (a stored record is never
 * changed). Large sets are formatted on helper threads into the same
 * bytes (script_writer.h). */
#ifndef CADSCRIBE_SET_STATEMENTS_H
#define CADSCRIBE_SET_STATEMENTS_H

#include <cstdint>
#include <vector>

#include "append_array.h"
#include "compact_table.h"
#include "geometry.h"
#include "script_writer.h"

/* Room one record's statement may take. */
enum { STATEMENT_MAX = 160 };

/* How points are placed on output: rotated by the angle whose cosine and
 * sine are given, then translated. With standing (the number standing for
 * each point number k at standing[k - 1], sets_geometry.h), a point that
 * stands for another is not written, and the others are written in their
 * shortest round-trip text (point_statement_shortest). */
struct point_placement {
    double rotation_cos, rotation_sin;
    float THETRANSX, THETRANSY;
    const std::vector<int32_t> *standing;
    const std::vector<uint8_t> *levels; /* each point's size level (mesh_sizes.h); null: lc */
};

/* The placement of a counter-clockwise rotation by rot degrees about the
 * origin (with the classic reading's pi, 3.14159265359), then the
 * translation. */
point_placement set_placement(float rot, float xtrans, float ytrans,
                              const std::vector<int32_t> *standing);

/* The statement of one point (placed by the point_placement at placement)
 * or curve (placement unused) at to, which has room for STATEMENT_MAX
 * bytes; answers its end. The record is only read. */
char *point_statement(char *to, const void *point, const void *placement);
/* point_statement with every coordinate in its shortest round-trip text
 * (format_float_shortest) instead of "%g"; nothing for a point that the
 * placement's standing says stands for another. */
char *point_statement_shortest(char *to, const void *point, const void *placement);
char *curve_statement(char *to, const void *curve, const void *placement);

/* The point set's section: its table and how its points are placed; or,
 * with order, the points numbered there in that order (the table's walk
 * kept without the table, sets_geometry.h), each point number k at
 * coordinates[k - 1]. */
struct set_points {
    const compact_table *table; /* null: no point, unless order */
    point_placement placement;
    const std::vector<int32_t> *order = nullptr;
    const std::vector<geo_point> *coordinates = nullptr;
};

/* The points standing for themselves in standing (sets_geometry.h). */
int standing_points(const std::vector<int32_t> &standing);

/* The two sections (script_section): the points of the set_points at
 * context, and the curves of the append array of Curve records at
 * context. */
void write_set_points(const void *context, script_buffer *script, int helpers);
void write_set_curves(const void *context, script_buffer *script, int helpers);

#endif
