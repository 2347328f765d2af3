/* test_blocks_cli.cpp -- the binary with --all on drawings that place
 * blocks, each script worked out by hand: a block whose base point is not
 * the origin inserted with scale (2, 3), rotation 30 and an insert point; a
 * mirrored insert whose arc comes out counter-clockwise; an insert with
 * extrusion 0,0,-1; a 3 x 2 array; a circle under a non-uniform scale as
 * four elliptic quarters; a block that inserts itself; an undefined block;
 * a block used before it is defined. Then the command line around --all:
 * the curve limit and its message, unknown options, and the note on what
 * --all passes over.
 *
 * Coordinates are compared to the hand-worked values to 1e-12 (the script
 * prints the shortest text of a double, and cos 30 degrees has no finite
 * one); every other byte of the script is compared exactly. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"

namespace {

const std::string kBanner = "cadscribe, an AutoCad DXF to Veltra GEO file translator\n";
const std::string kUsage = "Usage: cadscribe infile[.dxf] tol [rot] [xtrans] [ytrans]\n";

std::string g(int code, const std::string &value) {
    return std::to_string(code) + "\n" + value + "\n";
}
std::string g(int code, double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return g(code, text.str());
}

struct xy {
    double x, y;
};

std::string section(const std::string &name, const std::string &body) {
    return g(0, "SECTION") + g(2, name) + body + g(0, "ENDSEC");
}
std::string block(const std::string &name, xy base, const std::string &body, int flags = 0) {
    return g(0, "BLOCK") + g(8, "0") + g(2, name) + g(70, std::to_string(flags)) + g(10, base.x) +
           g(20, base.y) + g(30, 0.0) + body + g(0, "ENDBLK");
}
std::string line(xy a, xy b) {
    return g(0, "LINE") + g(8, "0") + g(10, a.x) + g(20, a.y) + g(30, 0.0) + g(11, b.x) + g(21, b.y) +
           g(31, 0.0);
}
std::string arc(xy c, double r, double from, double to) {
    return g(0, "ARC") + g(8, "0") + g(10, c.x) + g(20, c.y) + g(30, 0.0) + g(40, r) + g(50, from) +
           g(51, to);
}
std::string circle(xy c, double r) {
    return g(0, "CIRCLE") + g(8, "0") + g(10, c.x) + g(20, c.y) + g(30, 0.0) + g(40, r);
}
std::string insert(const std::string &name, xy at, const std::string &more = "") {
    return g(0, "INSERT") + g(8, "0") + g(2, name) + g(10, at.x) + g(20, at.y) + g(30, 0.0) + more;
}
std::string drawing(const std::string &blocks, const std::string &entities) {
    return section("BLOCKS", blocks) + section("ENTITIES", entities) + g(0, "EOF");
}

/* Header of the script of t.dxf with the given counts, tolerance 0.001. */
std::string header(int points, int curves) {
    return "/* Converted from AutoCad DXF file: t.dxf */\n/* Tolerance 0.001: " +
           std::to_string(points) + " points / " + std::to_string(curves) +
           " curves */\n\nu = 1; \nlc = 1 ;\n\n";
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

/* The script against the expected one: Point lines by number and
 * coordinates (to 1e-12, relative to the larger of 1 and the value), all
 * other lines byte for byte. */
void expect_script_near(const std::string &got, const std::string &expected) {
    std::vector<std::string> a = lines_of(got), b = lines_of(expected);
    ASSERT_EQ(a.size(), b.size()) << got;
    for (size_t i = 0; i < a.size(); ++i) {
        int na, nb;
        double xa, ya, za, xb, yb, zb;
        bool pa = sscanf(a[i].c_str(), "Point (%d) = {%lf *u, %lf *u, %lf *u, lc} ;", &na, &xa, &ya,
                         &za) == 4;
        bool pb = sscanf(b[i].c_str(), "Point (%d) = {%lf *u, %lf *u, %lf *u, lc} ;", &nb, &xb, &yb,
                         &zb) == 4;
        if (pa && pb) {
            EXPECT_EQ(na, nb) << "line " << i + 1 << ": " << a[i];
            for (auto [u, v] : {std::pair{xa, xb}, {ya, yb}, {za, zb}})
                EXPECT_NEAR(u, v, 1e-12 * std::fmax(1.0, std::fabs(v)))
                    << "line " << i + 1 << ": " << a[i] << " against " << b[i];
        } else {
            EXPECT_EQ(a[i], b[i]) << "line " << i + 1;
        }
    }
}

struct AllRun {
    cli::Outcome outcome;
    bool has_geo = false;
    std::string geo;
};

AllRun run_all(const std::string &dxf, std::vector<std::string> options = {"--all"}) {
    cli::Sandbox box;
    cli::put_file(box, "t.dxf", dxf);
    options.push_back("t.dxf");
    options.push_back("0.001");
    AllRun r;
    r.outcome = cli::run(box, options);
    r.has_geo = cli::read_file(box, "t.geo", &r.geo);
    return r;
}

std::string summary(const std::string &box, int points, int curves, int degenerates) {
    return kBanner + "bounding box " + box + "\ntolerance 0.001: " + std::to_string(points) +
           " points / " + std::to_string(curves) + " curves / " + std::to_string(degenerates) +
           " degenerate entities removed\n";
}

class BlocksCli : public ::testing::Test {
  protected:
    void SetUp() override {
        if (cli::binary_path().empty()) GTEST_SKIP() << "cadscribe binary not configured";
    }
};

const double C30 = std::sqrt(3.0) / 2; /* cos 30 degrees; sin 30 is 1/2 */

/* Block B, base (1, 2): a line from the base 2 along x and a quarter arc of
 * radius 1 round the base from 0 to 90 degrees. Inserted at (10, 5) with
 * scale (2, 3) and rotation 30: p -> R30 (S (p - base)) + (10, 5). The line
 * ends at R30 (4, 0) + (10, 5) = (10 + 4 cos 30, 5 + 2). The arc becomes a
 * quarter of the ellipse with semi-axes 2 along R30 x and 3 along R30 y
 * (the major axis), from R30 (2, 0) + (10, 5) = (10 + 2 cos 30, 6) to
 * R30 (0, 3) + (10, 5) = (8.5, 5 + 3 cos 30), which is the end of the
 * major axis: counter-clockwise, within one quadrant. */
TEST_F(BlocksCli, ScaledRotatedInsertOfABlockWithABasePoint) {
    AllRun r = run_all(drawing(block("B", {1, 2}, line({1, 2}, {3, 2}) + arc({1, 2}, 1, 0, 90)),
                            insert("B", {10, 5}, g(41, 2.0) + g(42, 3.0) + g(50, 30.0))));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.err, "");
    EXPECT_EQ(r.outcome.out, summary("[10,10] [5,5] [0,0]", 4, 2, 0));
    ASSERT_TRUE(r.has_geo);
    char points[512];
    snprintf(points, sizeof points,
             "Point (3) = {8.5 *u, %.17g *u, 0 *u, lc} ;\n"
             "Point (1) = {10 *u, 5 *u, 0 *u, lc} ;\n"
             "Point (4) = {%.17g *u, 6 *u, 0 *u, lc} ;\n"
             "Point (2) = {%.17g *u, 7 *u, 0 *u, lc} ;\n",
             5 + 3 * C30, 10 + 2 * C30, 10 + 4 * C30);
    expect_script_near(r.geo, header(4, 2) + points + "\nLine (1) = {1, 2} ;\nEllipse (2) = {4, 1, 3, 3} ;\n\n");
}

/* Scale (-1, 1) at (5, 0) mirrors the quarter arc of radius 2 from (2, 0)
 * to (0, 2) into the one from (3, 0) to (5, 2) round (5, 0), which runs
 * clockwise: it is written from (5, 2) to (3, 0). */
TEST_F(BlocksCli, MirroredInsertWritesItsArcCounterClockwise) {
    AllRun r = run_all(drawing(block("M", {0, 0}, arc({0, 0}, 2, 0, 90)),
                            insert("M", {5, 0}, g(41, -1.0) + g(42, 1.0))));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.out, summary("[5,5] [0,0] [0,0]", 3, 1, 0));
    expect_script_near(r.geo, header(3, 1) +
                                  "Point (3) = {3 *u, 0 *u, 0 *u, lc} ;\n"
                                  "Point (1) = {5 *u, 0 *u, 0 *u, lc} ;\n"
                                  "Point (2) = {5 *u, 2 *u, 0 *u, lc} ;\n"
                                  "\nCircle (1) = {2, 1, 3} ;\n\n");
}

/* Extrusion 0,0,-1: the arbitrary-axis rule gives x -> -x, y -> y, z -> -z.
 * The insert point (2, 3) is (-2, 3) in the world; the line from the
 * block's origin 1 along x ends at (-3, 3); the quarter arc from 0 to 90
 * degrees runs from (-3, 3) to (-2, 4) round (-2, 3), clockwise, and is
 * written from (-2, 4). */
TEST_F(BlocksCli, InsertWithExtrusionDownMirrorsX) {
    AllRun r = run_all(drawing(block("E", {0, 0}, line({0, 0}, {1, 0}) + arc({0, 0}, 1, 0, 90)),
                            insert("E", {2, 3}, g(210, 0.0) + g(220, 0.0) + g(230, -1.0))));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.out, summary("[2,2] [3,3] [0,0]", 3, 2, 0));
    expect_script_near(r.geo, header(3, 2) +
                                  "Point (2) = {-3 *u, 3 *u, 0 *u, lc} ;\n"
                                  "Point (1) = {-2 *u, 3 *u, 0 *u, lc} ;\n"
                                  "Point (3) = {-2 *u, 4 *u, 0 *u, lc} ;\n"
                                  "\nLine (1) = {1, 2} ;\nCircle (2) = {3, 1, 2} ;\n\n");
}

/* 3 columns spaced 10, 2 rows spaced 5, rotation 90: copy (column c, row r)
 * is shifted by R90 (10 c, 5 r) = (-5 r, 10 c), and the line from the
 * origin 1 along x turns into one 1 along y. Copies row by row. */
TEST_F(BlocksCli, ThreeByTwoArrayInTheRotatedFrame) {
    AllRun r = run_all(drawing(block("L", {0, 0}, line({0, 0}, {1, 0})),
                            insert("L", {0, 0},
                                   g(50, 90.0) + g(70, "3") + g(71, "2") + g(44, 10.0) + g(45, 5.0))));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.out, summary("[0,0] [0,0] [0,0]", 12, 6, 0));
    expect_script_near(r.geo, header(12, 6) +
                                  "Point (7) = {-5 *u, 0 *u, 0 *u, lc} ;\n"
                                  "Point (8) = {-5 *u, 1 *u, 0 *u, lc} ;\n"
                                  "Point (9) = {-5 *u, 10 *u, 0 *u, lc} ;\n"
                                  "Point (10) = {-5 *u, 11 *u, 0 *u, lc} ;\n"
                                  "Point (11) = {-5 *u, 20 *u, 0 *u, lc} ;\n"
                                  "Point (12) = {-5 *u, 21 *u, 0 *u, lc} ;\n"
                                  "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                                  "Point (2) = {0 *u, 1 *u, 0 *u, lc} ;\n"
                                  "Point (3) = {0 *u, 10 *u, 0 *u, lc} ;\n"
                                  "Point (4) = {0 *u, 11 *u, 0 *u, lc} ;\n"
                                  "Point (5) = {0 *u, 20 *u, 0 *u, lc} ;\n"
                                  "Point (6) = {0 *u, 21 *u, 0 *u, lc} ;\n"
                                  "\nLine (1) = {1, 2} ;\nLine (2) = {3, 4} ;\nLine (3) = {5, 6} ;\n"
                                  "Line (4) = {7, 8} ;\nLine (5) = {9, 10} ;\nLine (6) = {11, 12} ;\n\n");
}

/* The unit circle under scale (2, 1) is the ellipse with semi-axes 2 and 1:
 * four quarters from the major axis end (2, 0), counter-clockwise, each
 * naming (2, 0) as its point on the major axis. */
TEST_F(BlocksCli, NonUniformlyScaledCircleIsFourEllipticQuarters) {
    AllRun r = run_all(drawing(block("C", {0, 0}, circle({0, 0}, 1)),
                            insert("C", {0, 0}, g(41, 2.0) + g(42, 1.0))));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.out, summary("[0,0] [0,0] [0,0]", 5, 4, 0));
    expect_script_near(r.geo, header(5, 4) +
                                  "Point (4) = {-2 *u, 0 *u, 0 *u, lc} ;\n"
                                  "Point (5) = {0 *u, -1 *u, 0 *u, lc} ;\n"
                                  "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                                  "Point (3) = {0 *u, 1 *u, 0 *u, lc} ;\n"
                                  "Point (2) = {2 *u, 0 *u, 0 *u, lc} ;\n"
                                  "\nEllipse (1) = {2, 1, 2, 3} ;\nEllipse (2) = {3, 1, 2, 4} ;\n"
                                  "Ellipse (3) = {4, 1, 2, 5} ;\nEllipse (4) = {5, 1, 2, 2} ;\n\n");
}

const std::string kOneLine = "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                             "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                             "\nLine (1) = {1, 2} ;\n\n";

/* Block S holds a line and an insert of itself: the line is placed once,
 * the inner insert is not expanded and is named. Through another block
 * (A places B, B places A) both inserts lie on the cycle. */
TEST_F(BlocksCli, SelfInsertingBlocksAreNamedAndNotExpanded) {
    AllRun direct = run_all(drawing(block("S", {0, 0}, line({0, 0}, {1, 0}) + insert("S", {5, 0})),
                                 insert("S", {0, 0})));
    EXPECT_EQ(direct.outcome.status, 0);
    EXPECT_EQ(direct.outcome.err, "cadscribe: passed over 1 INSERT of recursive block \"S\"\n");
    expect_script_near(direct.geo, header(2, 1) + kOneLine);

    AllRun through = run_all(drawing(block("A", {0, 0}, line({0, 0}, {1, 0}) + insert("B", {5, 0})) +
                                      block("B", {0, 0}, insert("A", {0, 7})),
                                  insert("A", {0, 0})));
    EXPECT_EQ(through.outcome.status, 0);
    EXPECT_EQ(through.outcome.err, "cadscribe: passed over 1 INSERT of recursive block \"B\"\n");
    expect_script_near(through.geo, header(2, 1) + kOneLine);
}

TEST_F(BlocksCli, UndefinedBlockIsNamed) {
    AllRun r = run_all(drawing("", line({0, 0}, {1, 0}) + insert("NOPE", {3, 3}) + insert("NOPE", {4, 4})));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.err, "cadscribe: passed over 2 INSERT of undefined block \"NOPE\"\n");
    EXPECT_EQ(r.outcome.out, summary("[0,4] [0,4] [0,0]", 2, 1, 0));
    expect_script_near(r.geo, header(2, 1) + kOneLine);
}

/* BLOCKS after ENTITIES: the insert waits for the end of the drawing; the
 * block's name is matched without regard to letter case. */
TEST_F(BlocksCli, BlockDefinedAfterItsInsert) {
    AllRun r = run_all(section("ENTITIES", insert("late", {1, 0})) +
                    section("BLOCKS", block("LATE", {0, 0}, line({-1, 0}, {0, 0}))) + g(0, "EOF"));
    EXPECT_EQ(r.outcome.status, 0);
    EXPECT_EQ(r.outcome.err, "");
    expect_script_near(r.geo, header(2, 1) + kOneLine);
}

/* More curves than --max-curves: one line, status 1, no script. An array of
 * 32767 x 32767 copies ends so at the default limit, before anything is
 * placed (the run is given a minute here; it takes milliseconds). */
TEST_F(BlocksCli, CurveLimitEndsTheRunWithoutAScript) {
    std::string three = drawing(block("L", {0, 0}, line({0, 0}, {1, 0})),
                                line({0, 0}, {0, 1}) + insert("L", {0, 0}, g(70, "2")));
    AllRun fits = run_all(three, {"--all", "--max-curves", "3"});
    EXPECT_EQ(fits.outcome.status, 0);
    EXPECT_TRUE(fits.has_geo);
    AllRun over = run_all(three, {"--all", "--max-curves=2"});
    EXPECT_EQ(over.outcome.status, 1);
    EXPECT_EQ(over.outcome.out, kBanner + "Drawing expands to more than 2 curves (see --max-curves)\n");
    EXPECT_EQ(over.outcome.err, "");
    EXPECT_FALSE(over.has_geo);

    AllRun huge = run_all(drawing(block("L", {0, 0}, line({0, 0}, {1, 0})),
                               insert("L", {0, 0}, g(70, "32767") + g(71, "32767") + g(44, 1.0) +
                                                       g(45, 1.0))));
    EXPECT_FALSE(huge.outcome.timed_out);
    EXPECT_EQ(huge.outcome.status, 1);
    EXPECT_EQ(huge.outcome.out,
              kBanner + "Drawing expands to more than 100000000 curves (see --max-curves)\n");
    EXPECT_FALSE(huge.has_geo);
}

/* What --all passes over is said on one line; text is not counted. The
 * classic run counts what --all would convert, not the polyface mesh. */
TEST_F(BlocksCli, PassedOverKindsWithGeometryAreNoted) {
    std::string entities = line({0, 0}, {1, 0}) + g(0, "HATCH") + g(8, "0") + g(0, "DIMENSION") +
                           g(0, "HATCH") + g(0, "TEXT") + g(0, "MTEXT") + g(0, "LWPOLYLINE") +
                           g(10, 0.0) + g(20, 0.0) + g(10, 1.0) + g(20, 0.0) + g(0, "POLYLINE") +
                           g(70, "64") + g(0, "VERTEX") + g(0, "SEQEND");
    AllRun all = run_all(drawing("", entities));
    EXPECT_EQ(all.outcome.status, 0);
    EXPECT_EQ(all.outcome.err, "cadscribe: passed over 2 HATCH, 1 DIMENSION, 1 POLYLINE mesh\n");
    AllRun classic = run_all(drawing("", entities), {});
    EXPECT_EQ(classic.outcome.status, 0);
    EXPECT_EQ(classic.outcome.err, "cadscribe: passed over 1 LWPOLYLINE (--all converts them)\n");
}

struct RefusedLine {
    std::vector<std::string> args;
    const char *err;
};

TEST_F(BlocksCli, RefusedCommandLines) {
    const RefusedLine cases[] = {
        {{"--foo", "t.dxf", "0.001"}, "cadscribe: unknown option --foo\n"},
        {{"--lc=0", "t.dxf", "0.001"},
         "cadscribe: option --lc needs a finite positive number, not '0'\n"},
        {{"--all", "--max-curves"}, "cadscribe: option --max-curves needs a value\n"},
        {{"--max-curves=1e9", "t.dxf", "0.001"},
         "cadscribe: option --max-curves needs a whole number from 0 to 2147483647, not '1e9'\n"},
        {{"--all"}, ""}, /* no positional arguments: the usage line alone */
    };
    for (const RefusedLine &c : cases) {
        cli::Sandbox box;
        cli::put_file(box, "t.dxf", drawing("", line({0, 0}, {1, 0})));
        cli::Outcome o = cli::run(box, c.args);
        EXPECT_EQ(o.status, 1) << c.err;
        EXPECT_EQ(o.out, kBanner + kUsage) << c.err;
        EXPECT_EQ(o.err, c.err);
        EXPECT_FALSE(cli::exists_in(box, "t.geo")) << c.err;
    }
}

/* "--" ends the options: a drawing whose name starts with '-'. */
TEST_F(BlocksCli, DoubleDashEndsTheOptions) {
    cli::Sandbox box;
    cli::put_file(box, "-t.dxf", drawing("", line({0, 0}, {1, 0})));
    cli::Outcome o = cli::run(box, {"--all", "--", "-t.dxf", "0.001"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_TRUE(cli::exists_in(box, "-t.geo"));
}

} // namespace
