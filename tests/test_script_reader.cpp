/* test_script_reader.cpp -- the Python module's reader of geometry
 * scripts (python/script_reader.h), built into the test on its own so that
 * it also runs under the sanitizers: every statement form with the values
 * it must give, the lines it must leave unread, and every prefix of a
 * script read without harm. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_reader.h"

namespace {

// A line the reader could not take shows up in the returned model's unread and unread_line, so
// callers check those fields to learn whether the whole text was read.
script_model read(const std::string &text) {
    script_model m;
    read_script(text.data(), text.size(), &m);
    return m;
}

// Shared by the value test and the prefix test. The expected arrays below follow the order of
// these lines, so a statement added, moved or renumbered here changes them. Point 2 comes before
// point 1 on purpose: numbers are kept in script order, not sorted.
const char SCRIPT[] =
    "/* Converted from AutoCad DXF file: a.dxf */\n"
    "/* a comment\n   over two lines */ u = 2; \n"
    "lc = 3.2 ;\n"
    "lc_1 = lc / 2 ;\n"
    "\n"
    "Point (2) = {1.5 *u, -2 *u, 0 *u, lc_1} ;\n"
    "Point (1) = {1e-3 *u, 4 *u, 0.25 *u} ;\n"
    "Point (3) = {0 *u, 0 *u, 0 *u, 2 * (lc - lc_1)} ;\n"
    "Point (4) = {-(1 + 2) *u, +3 *u, 0 *u, lc} ;\r\n"
    "Line (1) = {1, 2} ;\n"
    "Circle (2) = {2, 3, 1} ;\n"
    "Ellipse (3) = {1, 3, 4, 2} ;\n"
    "Bezier (4) = {1, 2, 3, 4, 1} ;\n"
    "Curve Loop (1) = {1, -2, 3} ;\n"
    "Curve Loop (2) = {-4} ;\n"
    "Plane Surface (1) = {1, 2} ;\n"
    "Curve {4} In Surface {1} ;\n"
    "Point {3, 4} In Surface {1} ;\n"
    "Physical Curve (\"OUT LINE\") = {1, 2, 3} ;\n"
    "Physical Surface (\"OUT LINE\") = {1} ;\n"
    "Mesh.MeshSizeExtendFromBoundary = 0 ;\n"
    "Field[1] = Distance ;\n"
    "Field[1].CurvesList = {3, 4} ;\n"
    "Field[1].NumPointsPerCurve = 25 ;\n"
    "Field[2] = MathEval ;\n"
    "Field[2].F = \"x + 1\" ;\n"
    "Background Field = 2 ;\n"
    "// a line comment\n";

TEST(ScriptReader, EveryStatementForm) {
    script_model m = read(SCRIPT);
    EXPECT_EQ(m.unread, "");
    EXPECT_EQ(m.point_numbers, (std::vector<int64_t>{2, 1, 3, 4}));
    // Three coordinates per point in one flat array, with u = 2 already multiplied in: 1.5 *u
    // gives 3, and -(1 + 2) *u gives -6.
    EXPECT_EQ(m.point_xyz, (std::vector<double>{3, -4, 0, 2e-3, 8, 0.5, 0, 0, 0, -6, 6, 0}));
    // lc_1 is 3.2 / 2 = 1.6, and point 3 has 2 * (3.2 - 1.6) = 3.2. Point 1 names no size and gets
    // 0, which keeps this array parallel to point_numbers.
    EXPECT_EQ(m.point_sizes, (std::vector<double>{1.6, 0, 3.2, 3.2}));
    EXPECT_EQ(m.curve_numbers, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(m.curve_kinds, (std::vector<uint8_t>{0, 1, 2, 3}));
    // Offsets into curve_points, one more than there are curves: curve k owns the entries from
    // starts[k] up to but not including starts[k + 1]. The Ellipse, at index 2, has entries 5 to
    // 8, which are 1, 3, 4, 2.
    EXPECT_EQ(m.curve_starts, (std::vector<int64_t>{0, 2, 5, 9, 14}));
    EXPECT_EQ(m.curve_points, (std::vector<int64_t>{1, 2, 2, 3, 1, 1, 3, 4, 2, 1, 2, 3, 4, 1}));
    EXPECT_EQ(m.loop_numbers, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(m.loop_starts, (std::vector<int64_t>{0, 3, 4}));
    EXPECT_EQ(m.loop_curves, (std::vector<int64_t>{1, -2, 3, -4}));
    EXPECT_EQ(m.surface_numbers, (std::vector<int64_t>{1}));
    EXPECT_EQ(m.surface_loops, (std::vector<int64_t>{1, 2}));
    // 1 for embedded curves, 0 for embedded points; the members of both statements run together in
    // embed_members.
    EXPECT_EQ(m.embed_dims, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(m.embed_surfaces, (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(m.embed_members, (std::vector<int64_t>{4, 3, 4}));
    EXPECT_EQ(m.group_dims, (std::vector<uint8_t>{1, 2}));
    // A curve group and a surface group may share a name; they stay two entries, told apart by
    // group_dims.
    EXPECT_EQ(m.group_names, (std::vector<std::string>{"OUT LINE", "OUT LINE"}));
    EXPECT_EQ(m.group_members, (std::vector<int64_t>{1, 2, 3, 1}));
    ASSERT_EQ(m.options.size(), 1u);
    EXPECT_EQ(m.options[0].first, "Mesh.MeshSizeExtendFromBoundary");
    // One entry per Field[...] line, two kinds and three settings; the Background Field line goes
    // to background_field instead.
    ASSERT_EQ(m.fields.size(), 5u);
    EXPECT_EQ(m.fields[0].form, script_field::kind);
    EXPECT_EQ(m.fields[0].name, "Distance");
    EXPECT_EQ(m.fields[1].values, (std::vector<double>{3, 4}));
    EXPECT_EQ(m.fields[2].value, 25);
    EXPECT_EQ(m.fields[4].form, script_field::words);
    EXPECT_EQ(m.fields[4].text, "x + 1");
    EXPECT_EQ(m.background_field, 2);
}

TEST(ScriptReader, LinesLeftUnread) {
    /* each line after a sound point: the first one unread, with its number */
    const char *lines[] = {
        "Point (2) = {1, 2} ;",              /* too few coordinates */
        "Point (2) = {1, 2, 3, 4, 5} ;",     /* too many */
        "Point (2) = {1, 2, nowhere} ;",     /* a variable never assigned */
        "Line (2) = {1, 2}",                 /* no end */
        "Line (2) = {1, 2} ; Line (3) = {2, 1} ;", /* two on one line */
        "Line (99999999999999999999) = {1, 2} ;",  /* beyond 64 bits */
        "Curve Loop (2) = {1, --2} ;",
        "Physical Curve (\"open) = {1} ;",
        "Spline (2) = {1, 2} ;",
        "Field[1].F = \"unended ;",
        "x = 1 + ;",
        "Point (2) = {1e, 2, 3} ;",
    };
    for (const char *line : lines) {
        script_model m = read(std::string("Point (1) = {0, 0, 0} ;\n") + line + "\nz = 1 ;\n");
        EXPECT_EQ(m.unread, line);
        EXPECT_EQ(m.unread_line, 2);
        /* the sound point only, nothing of the unread line half taken */
        EXPECT_EQ(m.point_numbers, (std::vector<int64_t>{1})) << line;
        // In the case with two statements on one line the first is sound by itself, yet it must
        // not be kept either.
        EXPECT_TRUE(m.curve_numbers.empty() && m.curve_points.empty()) << line;
        EXPECT_TRUE(m.loop_curves.empty() && m.group_members.empty()) << line;
    }
}

TEST(ScriptReader, EveryPrefixReadWithoutHarm) {
    const std::string text = SCRIPT;
    for (size_t n = 0; n <= text.size(); ++n) {
        // A heap copy of exactly n bytes lets a sanitizer catch a read past the end, which the
        // bytes following the prefix inside text would hide.
        std::vector<char> exact(text.begin(), text.begin() + static_cast<long>(n));
        script_model m;
        read_script(exact.data(), exact.size(), &m);
        // Holds even for the empty prefix, where curve_starts is a single entry, so back() below
        // has an element to read.
        EXPECT_EQ(m.curve_starts.size(), m.curve_numbers.size() + 1);
        EXPECT_EQ(m.point_xyz.size(), 3 * m.point_numbers.size());
        EXPECT_EQ(static_cast<size_t>(m.curve_starts.back()), m.curve_points.size());
    }
}

} // namespace
