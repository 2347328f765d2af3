/* script_reader.h -- a geometry script as the translator writes it, read
 * back into tables of numbers: the points with their coordinates and mesh
 * sizes, the curves with their point numbers, the curve loops, the plane
 * surfaces, what is embedded in them, the physical groups, the mesh
 * options and the size fields. The script is the one source of truth for what the Python
 * module hands out and for what it adds to a mesh model, so that both
 * hold exactly what the mesh generator reads from the file.
 *
 * Every table keeps the script's order. A list of variable length is held
 * flat, the entries of row k at [starts[k], starts[k + 1]). Numbers are
 * evaluated as the mesh generator evaluates them: literals read by strtod,
 * variables assigned earlier in the script, + - * / and parentheses. */
#ifndef CADSCRIBE_SCRIPT_READER_H
#define CADSCRIBE_SCRIPT_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/* The curves' kinds, as the statements name them. */
enum class script_curve : uint8_t { line, circle, ellipse, bezier };

/* One statement on a size field: "Field[n] = Kind ;" (kind, with name the
 * field's kind), or "Field[n].Name = ..." with a number, a list of numbers
 * or a text. */
struct script_field {
    enum form_t : uint8_t { kind, number, numbers, words } form;
    int64_t field;
    std::string name;
    double value = 0;
    std::vector<double> values;
    std::string text; /* of words */
};

struct script_model {
    std::vector<int64_t> point_numbers;
    std::vector<double> point_xyz;   /* three per point */
    std::vector<double> point_sizes; /* the fourth entry; 0 when there is none */

    std::vector<int64_t> curve_numbers;
    std::vector<uint8_t> curve_kinds; /* script_curve */
    std::vector<int64_t> curve_starts{0}, curve_points;

    std::vector<int64_t> loop_numbers;
    std::vector<int64_t> loop_starts{0}, loop_curves; /* signed: negative runs backwards */

    std::vector<int64_t> surface_numbers;
    std::vector<int64_t> surface_starts{0}, surface_loops; /* the outer loop first */

    /* "Curve {..} In Surface {s}" (dimension 1) and "Point {..} In ..." (0). */
    std::vector<uint8_t> embed_dims;
    std::vector<int64_t> embed_surfaces;
    std::vector<int64_t> embed_starts{0}, embed_members;

    /* "Physical Curve ("name") = {..}" (dimension 1), "Physical Surface" (2). */
    std::vector<uint8_t> group_dims;
    std::vector<std::string> group_names;
    std::vector<int64_t> group_starts{0}, group_members;

    /* "Mesh.Name = value ;" and the like, in order. */
    std::vector<std::pair<std::string, double>> options;

    /* The size fields' statements in order, and the background field's
     * number (0 for none). */
    std::vector<script_field> fields;
    int64_t background_field = 0;

    /* The first statement read as none of the above (its line, and its
     * number from 1), empty when every one was read. */
    std::string unread;
    int64_t unread_line = 0;
};

/* Reads the script of size bytes at text into *model (emptied first). */
void read_script(const char *text, size_t size, script_model *model);

#endif
