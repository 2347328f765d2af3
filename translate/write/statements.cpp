/* statements.cpp -- the script's text: the header's two comment lines (the
 * drawing's name in the first as comment_safe writes it) and two variables
 * (with the named sizes of mesh_sizes.h), the point statements, a blank
 * line, the curve statements, a blank line.
 * Large sets are formatted by helper threads (parallel_script.h) into the
 * same bytes. */
#include "statements.h"

#include <cmath>
#include <cstring>

#include "comment_safe.h"
#include "parallel_script.h"
#include "translation.h"

namespace {

const double PI = 3.14159265359; /* the value the scripts have always used */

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

} // namespace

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

void writepoint(script_buffer *script, const point_placement &placement, const void *point) {
    buffer_taken(script, point_statement(buffer_room(script, STATEMENT_MAX), point, &placement));
}

void writecurve(script_buffer *script, const void *curve) {
    buffer_taken(script, curve_statement(buffer_room(script, STATEMENT_MAX), curve, nullptr));
}

namespace {

/* Starts the script on run->outfile: the header's two comment lines
 * (points and curves the counts the second names), the two variables with
 * lc's text for lc and the named sizes of sizes, every point of the run's
 * point set (with standing, as point_statement_shortest writes them) with
 * the size its level names, and the blank line after them. */
void write_header_and_points(translation *run, const char *inname, int points, int curves,
                             const std::string &lc, const script_sizes &sizes,
                             const std::vector<int32_t> *standing) {
    double a = -static_cast<double>(run->THEROT) * PI / 180;
    const point_placement placement = {cos(a), sin(a), run->THETRANSX, run->THETRANSY, standing,
                                       sizes.levels};
    script_buffer *script = &run->script;
    const point_curve_sets &sets = run->sets;
    buffer_start(script, run->outfile);
    /* the header's two comment lines, then the two variables */
    buffer_string(script, "/* Converted from AutoCad DXF file: ");
    buffer_string(script, comment_safe(inname).c_str()); /* outside text: cannot end it */
    buffer_string(script, " */\n");
    buffer_string(script, "/* Tolerance ");
    buffer_g(script, run->THETOL);
    buffer_string(script, ": ");
    buffer_int(script, points);
    buffer_string(script, " points / ");
    buffer_int(script, curves);
    buffer_string(script, " curves */\n\n");
    buffer_string(script, script_size_header(lc, sizes).c_str());
    statement_fn statement = standing != nullptr ? point_statement_shortest : point_statement;
    if (!write_table_in_parallel(script, sets.points, statement, &placement, run->helpers)) {
        auto write_one = [script, &placement, statement](const void *point) {
            buffer_taken(script, statement(buffer_room(script, STATEMENT_MAX), point, &placement));
        };
        if (sets.points != nullptr) compact_walk_with(sets.points, write_one);
    }
    buffer_string(script, "\n");
}

} // namespace

bool write_script(translation *run, const char *inname) {
    script_buffer *script = &run->script;
    const point_curve_sets &sets = run->sets;
    write_header_and_points(run, inname, point_count(&sets), curve_count(&sets), "1",
                            script_sizes{}, nullptr);
    if (!write_array_in_parallel(script, &sets.curves, curve_statement, nullptr, run->helpers)) {
        auto write_one = [script](const void *curve) { writecurve(script, curve); };
        append_array_walk_with(&sets.curves, write_one);
    }
    buffer_string(script, "\n");
    return buffer_finish(script);
}

bool write_regions_script(translation *run, const char *inname, const geometry &g,
                          const std::string &lc, const script_sizes &sizes,
                          const std::string &extra, const std::vector<int32_t> *standing) {
    script_buffer *script = &run->script;
    int points = standing != nullptr ? standing_points(*standing) : point_count(&run->sets);
    write_header_and_points(run, inname, points, static_cast<int>(g.curves.size()), lc, sizes,
                            standing);
    for (size_t k = 0; k < g.curves.size(); ++k) {
        const geo_curve &c = g.curves[k];
        if (c.kind != curve_kind::line && c.kind != curve_kind::circle_arc) continue;
        const int32_t *p = g.curve_points.data() + c.first;
        int32_t number = static_cast<int32_t>(k) + 1;
        Curve record = c.kind == curve_kind::line ? Curve{number, CURVE_LINE, p[0], p[1], 0}
                                                  : Curve{number, CURVE_ARC, p[0], p[1], p[2]};
        writecurve(script, &record);
    }
    buffer_string(script, "\n");
    buffer_text(script, extra.data(), extra.size());
    return buffer_finish(script);
}
