/* set_statements.h -- the script's sections for the classic reading's
 * point and curve sets (point_curve_sets.h), in its number format (float,
 * printf "%g"): the points in the point set's ascending order, placed by
 * the run's rotation and translation; the curves in number order. Each
 * statement is formatted from a local copy (a stored record is never
 * changed). Large sets are formatted on helper threads into the same
 * bytes (script_writer.h). */
#ifndef CADSCRIBE_SET_STATEMENTS_H
#define CADSCRIBE_SET_STATEMENTS_H

#include "append_array.h"
#include "compact_table.h"
#include "script_writer.h"

/* Room one record's statement may take. */
enum { STATEMENT_MAX = 160 };

/* How points are placed on output: rotated by the angle whose cosine and
 * sine are given, then translated. */
struct point_placement {
    double rotation_cos, rotation_sin;
    float THETRANSX, THETRANSY;
};

/* The placement of a counter-clockwise rotation by rot degrees about the
 * origin (with the classic reading's pi, 3.14159265359), then the
 * translation. */
point_placement set_placement(float rot, float xtrans, float ytrans);

/* The statement of one point (placed by the point_placement at placement)
 * or curve (placement unused) at to, which has room for STATEMENT_MAX
 * bytes; answers its end. The record is only read. */
char *point_statement(char *to, const void *point, const void *placement);
char *curve_statement(char *to, const void *curve, const void *placement);

/* The point set's section: its table and how its points are placed. */
struct set_points {
    const compact_table *table; /* null: no point */
    point_placement placement;
};

/* The two sections (script_section): the points of the set_points at
 * context, and the curves of the append array of Curve records at
 * context. */
void write_set_points(const void *context, script_buffer *script, int helpers);
void write_set_curves(const void *context, script_buffer *script, int helpers);

#endif
