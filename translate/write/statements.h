/* statements.h -- the geometry script of one translation: its header, one
 * statement per point and per curve in the sets' order, formatted from
 * local copies (a stored record is never changed), and the whole script
 * written once the reading has ended. */
#ifndef CADSCRIBE_STATEMENTS_H
#define CADSCRIBE_STATEMENTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"
#include "mesh_sizes.h"
#include "script_buffer.h"

struct translation;

/* How points are placed on output: rotated by the angle whose cosine and
 * sine are given, then translated. With standing (the number standing for
 * each point number k at standing[k - 1], sets_geometry.h), a point that
 * stands for another is not written (point_statement_shortest). */
struct point_placement {
    double rotation_cos, rotation_sin;
    float THETRANSX, THETRANSY;
    const std::vector<int32_t> *standing;
    const std::vector<uint8_t> *levels; /* each point's size level (mesh_sizes.h); null: lc */
};

/* The statement of one point (placed by the point_placement at placement)
 * or curve (placement unused) at to, which has room for STATEMENT_MAX
 * bytes; answers its end. The record is only read. */
char *point_statement(char *to, const void *point, const void *placement);
/* point_statement with every coordinate in its shortest round-trip text
 * (format_float_shortest) instead of "%g"; nothing for a point that the
 * placement's standing says stands for another. */
char *point_statement_shortest(char *to, const void *point, const void *placement);
char *curve_statement(char *to, const void *curve, const void *placement);

/* One statement appended to script. */
void writepoint(script_buffer *script, const point_placement &placement, const void *point);
void writecurve(script_buffer *script, const void *curve);

/* Writes the whole script for the run's two sets to run->outfile; false
 * when a write or the final flush failed. inname is the name written into
 * the first line, made comment-safe (comment_safe.h). */
bool write_script(translation *run, const char *inname);

/* write_script for a run whose curves the regions stage has rebuilt into
 * g (sets_geometry.h): the same header with lc's text for its value and
 * u and the named sizes of sizes, the points of the run's point set (which
 * holds g's points) each with the size its level names, the curves of g
 * by number in the same statements, a blank line, and extra (the loops,
 * surfaces and groups). With standing (the points merged), the points are
 * written by point_statement_shortest and the header counts those that
 * stand for themselves. The name in the first line is written so that it
 * cannot end the comment or the line. False when a write or the flush
 * failed. */
bool write_regions_script(translation *run, const char *inname, const geometry &g,
                          const std::string &lc, const script_sizes &sizes,
                          const std::string &extra, const std::vector<int32_t> *standing);

/* The points standing for themselves in standing (sets_geometry.h). */
int standing_points(const std::vector<int32_t> &standing);

#endif
