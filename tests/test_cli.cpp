/* test_cli.cpp -- end-to-end tests of the cadscribe binary: small drawings
 * are translated in a scratch directory, and standard output, the exit
 * status and the whole geometry script are compared byte for byte with
 * texts worked out by hand from the converter's rules. Where a coordinate
 * comes out of a rounding chain (arcs, rotation), the test computes it with
 * the same chain, written out here step by step, and the layout by hand. */
#include "cli_run.h"
#include "point_records.h"
#include "script_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

const std::string kBanner = "cadscribe, an AutoCad DXF to Veltra GEO file translator\n";

/* Every test here needs the binary; without it the test is skipped. */
void skip_without_binary() {
    if (cli::binary_path().empty()) GTEST_SKIP() << "cadscribe binary not configured";
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override { skip_without_binary(); }
};

/* A table of cases, one test per case. */
template <typename Case> class CliTable : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { skip_without_binary(); }
};

/* ---- drawings ---------------------------------------------------------- */

/* One group pair, the code right-aligned to three columns as most writers
 * do, each line ended with "\n". */
std::string g(int code, const std::string &value) {
    char head[32];
    std::snprintf(head, sizeof head, "%3d\n", code);
    return head + value + "\n";
}

/* A drawing with a small HEADER (whose extents must not reach the bounding
 * box) and one ENTITIES section holding body. */
std::string drawing(const std::string &body) {
    return g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1009") + g(9, "$EXTMIN") +
           g(10, "-1e20") + g(20, "-1e20") + g(30, "-1e20") + g(9, "$EXTMAX") + g(10, "1e20") +
           g(20, "1e20") + g(30, "1e20") + g(0, "ENDSEC") + g(0, "SECTION") + g(2, "ENTITIES") +
           body + g(0, "ENDSEC") + g(0, "EOF");
}

/* The ENTITIES section alone, as the shortest writers leave it. */
std::string entities_only(const std::string &body) {
    return g(0, "SECTION") + g(2, "ENTITIES") + body + g(0, "ENDSEC") + g(0, "EOF");
}

std::string line_entity(const std::string &x0, const std::string &y0, const std::string &z0,
                        const std::string &x1, const std::string &y1, const std::string &z1,
                        const std::string &name = "LINE") {
    return g(0, name) + g(8, "0") + g(10, x0) + g(20, y0) + g(30, z0) + g(11, x1) + g(21, y1) +
           g(31, z1);
}

std::string point_entity(const std::string &x, const std::string &y, const std::string &z) {
    return g(0, "POINT") + g(8, "0") + g(10, x) + g(20, y) + g(30, z);
}

std::string circle_entity(const std::string &x, const std::string &y, const std::string &z,
                          const std::string &r) {
    return g(0, "CIRCLE") + g(8, "0") + g(10, x) + g(20, y) + g(30, z) + g(40, r);
}

std::string arc_entity(const std::string &x, const std::string &y, const std::string &z,
                       const std::string &r, const std::string &a0, const std::string &a1) {
    return g(0, "ARC") + g(8, "0") + g(10, x) + g(20, y) + g(30, z) + g(40, r) + g(50, a0) +
           g(51, a1);
}

/* Replaces every "\n" by "\r\n". */
std::string crlf(const std::string &text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

/* ---- expected texts ---------------------------------------------------- */

/* The whole script: two comment lines, the two assignments, the point
 * statements, an empty line, the curve statements, an empty line. */
std::string script(const std::string &inname, const std::string &tol, int points, int curves,
                   const std::string &point_lines, const std::string &curve_lines) {
    return "/* Converted from AutoCad DXF file: " + inname + " */\n" + "/* Tolerance " + tol +
           ": " + std::to_string(points) + " points / " + std::to_string(curves) +
           " curves */\n\n" + "u = 1; \nlc = 1 ;\n\n" + point_lines + "\n" + curve_lines + "\n";
}

/* Standard output of a completed run. bbox is the text after
 * "bounding box ". */
std::string report(const std::string &bbox, const std::string &tol, int points, int curves,
                   int degenerates) {
    return kBanner + "bounding box " + bbox + "\n" + "tolerance " + tol + ": " +
           std::to_string(points) + " points / " + std::to_string(curves) + " curves / " +
           std::to_string(degenerates) + " degenerate entities removed\n";
}

const std::string kNoBox = "[1e+07,-1e+07] [1e+07,-1e+07] [1e+07,-1e+07]";

/* The point at `degrees` on the circle of radius r about (cx, cy, cz)
 * (circle_xy); z is the centre's. */
Pt on_circle(int num, float cx, float cy, float cz, float r, double degrees) {
    std::array<float, 2> xy = circle_xy(cx, cy, r, degrees);
    return {num, xy[0], xy[1], cz};
}

/* One "Point" statement with the output placement applied (placed_xy); z
 * unchanged. */
std::string point_statement(const Pt &p, float rot = 0, float xtrans = 0, float ytrans = 0) {
    std::array<float, 2> xy = placed_xy(p.x, p.y, rot, xtrans, ytrans);
    return "Point (" + std::to_string(p.num) + ") = {" + fmt_g(xy[0]) + " *u, " + fmt_g(xy[1]) +
           " *u, " + fmt_g(p.z) + " *u, lc} ;\n";
}

/* The point statements in the order the script lists them: ascending by x,
 * then y, then z of the coordinates as read (the points given here never lie
 * within the tolerance of one another, so that order is plain). */
std::string point_lines(std::vector<Pt> points, float rot = 0, float xtrans = 0, float ytrans = 0) {
    std::sort(points.begin(), points.end(), [](const Pt &a, const Pt &b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    std::string text;
    for (const Pt &p : points)
        text += point_statement(p, rot, xtrans, ytrans);
    return text;
}

/* "Circle" statements numbered from first, one per (start, centre, end). */
std::string arc_lines(const std::vector<std::array<int, 3>> &arcs, int first = 1) {
    std::string text;
    int num = first;
    for (const auto &a : arcs) {
        text += "Circle (" + std::to_string(num++) + ") = {" + std::to_string(a[0]) + ", " +
                std::to_string(a[1]) + ", " + std::to_string(a[2]) + "} ;\n";
    }
    return text;
}

/* ---- running ----------------------------------------------------------- */

struct Translation {
    cli::Outcome run;
    bool has_geo = false;
    std::string geo;
};

/* Writes dxf as <name>.dxf in a fresh sandbox, runs "cadscribe <name>.dxf
 * args..." there and reads back <name>.geo. */
Translation translate(const std::string &dxf, const std::vector<std::string> &args = {"0.001"},
                      const std::string &name = "t") {
    cli::Sandbox box;
    Translation t;
    if (!cli::put_file(box, name + ".dxf", dxf)) return t;
    std::vector<std::string> argv = {name + ".dxf"};
    argv.insert(argv.end(), args.begin(), args.end());
    t.run = cli::run(box, argv);
    t.has_geo = cli::read_file(box, name + ".geo", &t.geo);
    return t;
}

/* Checks a completed run: status 0, the given standard error (nothing,
 * unless a kind that --all converts was passed over), standard output and
 * script. */
void expect_run(const Translation &t, const std::string &out, const std::string &geo,
                const std::string &err = "") {
    ASSERT_TRUE(t.run.started) << "binary did not start";
    ASSERT_FALSE(t.run.timed_out);
    EXPECT_EQ(t.run.term_signal, 0);
    EXPECT_EQ(t.run.status, 0);
    EXPECT_EQ(t.run.err, err);
    EXPECT_EQ(t.run.out, out);
    ASSERT_TRUE(t.has_geo) << "no script written";
    EXPECT_EQ(t.geo, geo);
}

/* Checks a failed run: status 1, nothing on standard error, exactly the
 * banner and the one failure line on standard output. */
void expect_failure(const cli::Outcome &o, const std::string &line) {
    ASSERT_TRUE(o.started) << "binary did not start";
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.term_signal, 0);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, kBanner + line);
}

/* ---- the script writer's example and the basic kinds ------------------- */

const char kElevenLines[] = "/* Converted from AutoCad DXF file: a.dxf */\n"
                            "/* Tolerance 0.01: 2 points / 1 curves */\n"
                            "\n"
                            "u = 1; \n"
                            "lc = 1 ;\n"
                            "\n"
                            "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                            "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                            "\n"
                            "Line (1) = {1, 2} ;\n"
                            "\n";

const std::string kElevenLinesReport =
    kBanner + "bounding box [0,1] [0,0] [0,0]\n"
              "tolerance 0.01: 2 points / 1 curves / 0 degenerate entities removed\n";

TEST_F(Cli, NameWithoutSuffixOpensTheDxfFile) {
    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, "a.dxf", drawing(line_entity("0", "0", "0", "1", "0", "0"))));
    Translation t;
    t.run = cli::run(box, {"a", "0.01"});
    t.has_geo = cli::read_file(box, "a.geo", &t.geo);
    expect_run(t, kElevenLinesReport, kElevenLines);
}

/* ---- drawings and their whole run --------------------------------------- */

/* One drawing, translated as t.dxf with args, and what the run must give:
 * the report's bounding box and counts, the script's point and curve lines;
 * tol is argument 2 as both print it. */
struct ScriptCase {
    const char *label;
    std::string dxf;
    std::vector<std::string> args;
    std::string tol;
    std::string bbox;
    int points, curves, degenerates;
    std::string point_lines, curve_lines;
};

const char kOneTwoLine[] = "Line (1) = {1, 2} ;\n";
const char kTwoLinesFromOne[] = "Line (1) = {1, 2} ;\nLine (2) = {1, 3} ;\n";
const char kPoints123456[] = "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;\n"
                             "Point (2) = {4 *u, 5 *u, 6 *u, lc} ;\n";
const char kPoints123456789[] = "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;\n"
                                "Point (2) = {4 *u, 5 *u, 6 *u, lc} ;\n"
                                "Point (3) = {7 *u, 8 *u, 9 *u, lc} ;\n";
const char kUnitCirclePoints[] = "Point (2) = {-1 *u, 0 *u, 0 *u, lc} ;\n"
                                 "Point (4) = {0 *u, -1 *u, 0 *u, lc} ;\n"
                                 "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                                 "Point (5) = {0 *u, 1 *u, 0 *u, lc} ;\n"
                                 "Point (3) = {1 *u, 0 *u, 0 *u, lc} ;\n";

std::vector<ScriptCase> script_cases() {
    std::vector<ScriptCase> cases;
    const std::vector<std::string> tol3 = {"0.001"};

    /* ---- the basic kinds */
    /* POINT 1 (5,5,0); CIRCLE: O=2 (0,0,0), L=3 (-1,0,0), R=4 (1,0,0),
     * B=5 (0,-1,0), T=6 (0,1,0); the LINE reuses 1 and 4; the SOLID's
     * corners 0 and 1 coincide. All with CRLF line ends. */
    cases.push_back({"CrlfDrawingOfEveryKind",
                     crlf(drawing(point_entity("5", "5", "0") + circle_entity("0", "0", "0", "1") +
                                  line_entity("5", "5", "0", "1", "0", "0") + g(0, "SOLID") +
                                  g(10, "0") + g(20, "0") + g(30, "0") + g(11, "0") + g(21, "0") +
                                  g(31, "0") + g(12, "1") + g(22, "1") + g(32, "0") + g(13, "2") +
                                  g(23, "2") + g(33, "0"))),
                     {"0.01"}, "0.01", "[0,5] [0,5] [0,0]", 6, 5, 1,
                     "Point (3) = {-1 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (5) = {0 *u, -1 *u, 0 *u, lc} ;\n"
                     "Point (2) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (6) = {0 *u, 1 *u, 0 *u, lc} ;\n"
                     "Point (4) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (1) = {5 *u, 5 *u, 0 *u, lc} ;\n",
                     arc_lines({{4, 2, 6}, {6, 2, 3}, {3, 2, 5}, {5, 2, 4}}) +
                         "Line (5) = {1, 4} ;\n"});
    /* O, L, R, B, T get 1..5; arcs R-O-T, T-O-L, L-O-B, B-O-R; points by
     * coordinates. */
    cases.push_back({"CircleNumbering", drawing(circle_entity("0", "0", "0", "1")), tol3, "0.001",
                     "[0,0] [0,0] [0,0]", 5, 4, 0, kUnitCirclePoints,
                     arc_lines({{3, 1, 5}, {5, 1, 2}, {2, 1, 4}, {4, 1, 3}})});
    /* x0 - r, x0 + r, y0 - r, y0 + r in float: 2.5 +- 0.75, -1 +- 0.75. */
    cases.push_back({"CircleOffCentreInFloat", drawing(circle_entity("2.5", "-1", "3", "0.75")),
                     tol3, "0.001", "[2.5,2.5] [-1,-1] [3,3]", 5, 4, 0,
                     "Point (2) = {1.75 *u, -1 *u, 3 *u, lc} ;\n"
                     "Point (4) = {2.5 *u, -1.75 *u, 3 *u, lc} ;\n"
                     "Point (1) = {2.5 *u, -1 *u, 3 *u, lc} ;\n"
                     "Point (5) = {2.5 *u, -0.25 *u, 3 *u, lc} ;\n"
                     "Point (3) = {3.25 *u, -1 *u, 3 *u, lc} ;\n",
                     arc_lines({{3, 1, 5}, {5, 1, 2}, {2, 1, 4}, {4, 1, 3}})});
    /* Second arc: centre 4 (10,0,0), start 5 (12,0,0), end 6: x is 10 + 2 *
     * cos(90 deg) = 10 - 2.07e-13, which rounds to 10 in float. */
    cases.push_back({"ArcWithoutAnglesTakesThoseOfTheArcBefore",
                     drawing(arc_entity("0", "0", "0", "1", "0", "90") + g(0, "ARC") + g(8, "0") +
                             g(10, "10") + g(20, "0") + g(30, "0") + g(40, "2")),
                     tol3, "0.001", "[0,10] [0,0] [0,0]", 6, 2, 0,
                     "Point (3) = {-1.03634e-13 *u, 1 *u, 0 *u, lc} ;\n"
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (4) = {10 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (6) = {10 *u, 2 *u, 0 *u, lc} ;\n"
                     "Point (5) = {12 *u, 0 *u, 0 *u, lc} ;\n",
                     arc_lines({{2, 1, 3}, {5, 4, 6}})});
    /* Angles 0 and 0: d = 0, two halves about m = 180. Centre 6 (5,0,0),
     * start = end = 7 (6,0,0), mid 8 (5 + cos 180, sin 180) = (4, -2.07e-13). */
    cases.push_back({"ArcAfterCircleWithNoAnglesEverRunsFromZeroToZero",
                     drawing(circle_entity("0", "0", "0", "1") + g(0, "ARC") + g(10, "5") +
                             g(20, "0") + g(30, "0")),
                     tol3, "0.001", "[0,5] [0,0] [0,0]", 8, 6, 0,
                     std::string(kUnitCirclePoints) +
                         "Point (8) = {4 *u, -2.07267e-13 *u, 0 *u, lc} ;\n"
                         "Point (6) = {5 *u, 0 *u, 0 *u, lc} ;\n"
                         "Point (7) = {6 *u, 0 *u, 0 *u, lc} ;\n",
                     arc_lines({{3, 1, 5}, {5, 1, 2}, {2, 1, 4}, {4, 1, 3}, {7, 6, 8}, {8, 6, 7}})});

    /* ---- lines, points, merging */
    cases.push_back({"DegenerateLineIsCountedOnly", drawing(line_entity("1", "2", "3", "1", "2", "3")),
                     tol3, "0.001", "[1,1] [2,2] [3,3]", 0, 0, 1, "", ""});
    cases.push_back({"LineWithinToleranceIsOnePointNotDegenerate",
                     drawing(line_entity("0", "0", "0", "0.0005", "-0.0005", "0")), tol3, "0.001",
                     "[0,0.0005] [-0.0005,0] [0,0]", 1, 1, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n", "Line (1) = {1, 1} ;\n"});
    /* (0.001,0,0) is not within 0.001 of (0,0,0); (0,0,5) differs in z. */
    cases.push_back({"MergingUsesStrictTolerancePerAxis",
                     drawing(line_entity("0", "0", "0", "0.001", "0", "0") +
                             line_entity("0", "0", "0", "0", "0", "5")),
                     tol3, "0.001", "[0,0.001] [0,0] [0,5]", 3, 2, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (3) = {0 *u, 0 *u, 5 *u, lc} ;\n"
                     "Point (2) = {0.001 *u, 0 *u, 0 *u, lc} ;\n",
                     kTwoLinesFromOne});
    cases.push_back({"ThreeDLineIsALine", drawing(line_entity("0", "0", "0", "0", "0", "1", "3DLINE")),
                     tol3, "0.001", "[0,0] [0,0] [0,1]", 2, 1, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {0 *u, 0 *u, 1 *u, lc} ;\n",
                     kOneTwoLine});
    cases.push_back({"PointTwiceIsOnePoint",
                     drawing(point_entity("5", "5", "0") + point_entity("5", "5", "0")), tol3, "0.001",
                     "[5,5] [5,5] [0,0]", 1, 0, 0, "Point (1) = {5 *u, 5 *u, 0 *u, lc} ;\n", ""});
    cases.push_back({"PointsAreListedByCoordinatesNotNumber",
                     drawing(point_entity("0", "0", "0") + point_entity("3", "0", "0") +
                             point_entity("2", "0", "0") + point_entity("1", "0", "0") +
                             point_entity("-1", "0", "0")),
                     tol3, "0.001", "[-1,3] [0,0] [0,0]", 5, 0, 0,
                     "Point (5) = {-1 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (4) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (3) = {2 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (2) = {3 *u, 0 *u, 0 *u, lc} ;\n",
                     ""});
    cases.push_back({"LargeCoordinateHasSixSignificantDigits",
                     drawing(point_entity("1234567", "0", "0")), tol3, "0.001",
                     "[1.23457e+06,1.23457e+06] [0,0] [0,0]", 1, 0, 0,
                     "Point (1) = {1.23457e+06 *u, 0 *u, 0 *u, lc} ;\n", ""});
    const std::string steps = line_entity("0", "0", "0", "1", "0", "0") +
                              line_entity("1", "0", "0", "1", "0.0000001", "0");
    const char *steps_points = "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                               "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                               "Point (3) = {1 *u, 1e-07 *u, 0 *u, lc} ;\n";
    cases.push_back({"ZeroToleranceMergesOnlyEqualPoints", drawing(steps), {"0"}, "0",
                     "[0,1] [0,1e-07] [0,0]", 3, 2, 0, steps_points,
                     "Line (1) = {1, 2} ;\nLine (2) = {2, 3} ;\n"});
    cases.push_back({"NegativeToleranceMergesOnlyEqualPoints", drawing(steps), {"-1"}, "-1",
                     "[0,1] [0,1e-07] [0,0]", 3, 2, 0, steps_points,
                     "Line (1) = {1, 2} ;\nLine (2) = {2, 3} ;\n"});

    /* ---- rotation and translation */
    /* The shortened pi leaves -1.03634e-13 where 0 would be. Listed by the
     * coordinates as read: (0,1,0) before (1,0,0). */
    cases.push_back({"Rotate90", drawing(point_entity("1", "0", "0") + point_entity("0", "1", "0")),
                     {"0.001", "90"}, "0.001", "[0,1] [0,1] [0,0]", 2, 0, 0,
                     "Point (2) = {-1 *u, -1.03634e-13 *u, 0 *u, lc} ;\n"
                     "Point (1) = {-1.03634e-13 *u, 1 *u, 0 *u, lc} ;\n",
                     ""});
    cases.push_back({"Rotate45", drawing(point_entity("1", "0", "0")), {"0.001", "45"}, "0.001",
                     "[1,1] [0,0] [0,0]", 1, 0, 0,
                     "Point (1) = {0.707107 *u, 0.707107 *u, 0 *u, lc} ;\n", ""});
    cases.push_back({"TranslateOnly", drawing(point_entity("1", "2", "3")),
                     {"0.001", "0", "10", "-5"}, "0.001", "[1,1] [2,2] [3,3]", 1, 0, 0,
                     "Point (1) = {11 *u, -3 *u, 3 *u, lc} ;\n", ""});
    /* The bounding box is taken before the transform; the order of the
     * points is that of the coordinates as read. */
    cases.push_back({"RotateAndTranslateTogether",
                     drawing(line_entity("3", "4", "0", "-2", "7", "1") +
                             arc_entity("1", "1", "0", "2", "0", "90")),
                     {"0.001", "30", "0.5", "-2.25"}, "0.001", "[-2,3] [1,7] [0,1]", 5, 2, 0,
                     point_lines({{1, 3, 4, 0},
                                  {2, -2, 7, 1},
                                  {3, 1, 1, 0},
                                  on_circle(4, 1, 1, 0, 2, 0),
                                  on_circle(5, 1, 1, 0, 2, 90)},
                                 30, 0.5f, -2.25f),
                     "Line (1) = {1, 2} ;\nCircle (2) = {4, 3, 5} ;\n"});
    /* Text that is not a number gives 0, trailing text is ignored, arguments
     * past the fifth are ignored. */
    cases.push_back({"ArgumentsAreReadAsByStrtod", drawing(point_entity("1", "2", "3")),
                     {"0.5xyz", "90deg", "10", "-5", "extra", "more"}, "0.5", "[1,1] [2,2] [3,3]",
                     1, 0, 0, point_statement({1, 1, 2, 3}, 90, 10, -5), ""});
    cases.push_back({"ToleranceThatIsNoNumberIsZero",
                     drawing(line_entity("0", "0", "0", "0.0000001", "0", "0")), {"abc"}, "0",
                     "[0,1e-07] [0,0] [0,0]", 2, 1, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1e-07 *u, 0 *u, 0 *u, lc} ;\n",
                     kOneTwoLine});

    /* ---- traces, solids and faces */
    /* The TRACE carries no group 13/23/33: corner 3 is (2,2,0) from the
     * 3DFACE and coincides with its corner 2, which a TRACE counts. */
    cases.push_back({"FourthCornerCarriesOverFromTheFaceBefore",
                     drawing(g(0, "3DFACE") + g(10, "0") + g(20, "0") + g(30, "0") + g(11, "1") +
                             g(21, "0") + g(31, "0") + g(12, "1") + g(22, "1") + g(32, "0") +
                             g(13, "2") + g(23, "2") + g(33, "0") + g(0, "TRACE") + g(10, "5") +
                             g(20, "5") + g(30, "0") + g(11, "6") + g(21, "5") + g(31, "0") +
                             g(12, "2") + g(22, "2") + g(32, "0")),
                     tol3, "0.001", "[0,6] [0,5] [0,0]", 0, 0, 1, "", ""});

    /* ---- the group reader */
    /* The first LINE is converted when the second begins; the second, still
     * pending at the end of the input, is dropped. Its values are in the box. */
    cases.push_back({"LineAtTheEndOfAFileWithoutEndsecIsLost",
                     g(0, "SECTION") + g(2, "ENTITIES") + line_entity("0", "0", "0", "1", "0", "0") +
                         line_entity("5", "5", "0", "6", "6", "0"),
                     {"0.01"}, "0.01", "[0,6] [0,6] [0,0]", 2, 1, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                     kOneTwoLine});
    /* "0", " 0", "  0", "10", "  11", "020", "031" all give their number. */
    cases.push_back({"CodeLinesPaddedOrNot",
                     "0\nSECTION\n2\nENTITIES\n 0\nLINE\n8\n0\n10\n1\n020\n2\n 30\n3\n  11\n4\n 21\n"
                     "5\n031\n6\n  0\nENDSEC\n0\nEOF\n",
                     tol3, "0.001", "[1,4] [2,5] [3,6]", 2, 1, 0, kPoints123456, kOneTwoLine});
    /* 1001 -> 100, 1000 -> 100, 1010 -> 101, 1020 -> 102, 1030 -> 103,
     * 1040 -> 104, 1070 -> 107: none of them has a row, so the extended
     * data changes nothing. "0010" is read as 1 (ignored), but "0120" is read
     * as 12, the x of corner 2, which a LINE does not use but the box sees. */
    cases.push_back({"FourDigitCodesKeepTheirFirstThreeDigits",
                     drawing(line_entity("1", "2", "3", "4", "5", "6") + g(1001, "APP") +
                             g(1000, "note") + g(1010, "99") + g(1020, "98") + g(1030, "97") +
                             g(1040, "96") + g(1070, "95") + "0010\n55\n" + "0120\n-7\n"),
                     tol3, "0.001", "[-7,4] [2,5] [3,6]", 2, 1, 0, kPoints123456, kOneTwoLine});
    /* "xyz" and the empty line parse as no number: the code stays 11, so the
     * values 9 and then 8 land in x of corner 1. */
    cases.push_back({"CodeLineThatDoesNotParseKeepsThePreviousCode",
                     drawing(g(0, "LINE") + g(10, "1") + g(20, "2") + g(30, "3") + g(11, "4") +
                             "xyz\n9\n" + "\n8\n" + g(21, "5") + g(31, "6")),
                     tol3, "0.001", "[1,9] [2,5] [3,6]", 2, 1, 0,
                     "Point (1) = {1 *u, 2 *u, 3 *u, lc} ;\nPoint (2) = {8 *u, 5 *u, 6 *u, lc} ;\n",
                     kOneTwoLine});
    /* The second LINE's start is "abc": its corner 0 stays (1,2,3). */
    cases.push_back({"ValueThatDoesNotParseKeepsTheRegister",
                     drawing(line_entity("1", "2", "3", "4", "5", "6") +
                             line_entity("abc", "", "x1", "7", "8", "9")),
                     tol3, "0.001", "[1,7] [2,8] [3,9]", 3, 2, 0, kPoints123456789, kTwoLinesFromOne});
    /* Values beyond float (and NaN) are not values: the register keeps the
     * last one read. */
    for (const char *bad : {"nan", "NAN", "inf", "-inf", "Infinity", "1e39", "-1e39", "nan(0x1)"})
        cases.push_back({"NotAFiniteFloat", drawing(line_entity("1", "2", "3", "4", "5", "6") +
                                                    line_entity(bad, bad, bad, "7", "8", "9")),
                         tol3, "0.001", "[1,7] [2,8] [3,9]", 3, 2, 0, kPoints123456789,
                         kTwoLinesFromOne});
    cases.push_back({"TextWidensTheBoundingBoxOnly",
                     drawing(line_entity("0", "0", "0", "1", "0", "0") + g(0, "TEXT") + g(8, "0") +
                             g(10, "100") + g(20, "-50") + g(30, "7") + g(40, "2.5") +
                             g(1, "hello")),
                     {"0.01"}, "0.01", "[0,100] [-50,0] [0,7]", 2, 1, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                     kOneTwoLine});
    /* The LINE of the second section carries only its end: its start
     * (0,0,0) is still in the registers from the first section. */
    cases.push_back({"SecondEntitiesSectionDoesNotRepeatTheLastEntity",
                     g(0, "SECTION") + g(2, "ENTITIES") + line_entity("0", "0", "0", "1", "0", "0") +
                         g(0, "ENDSEC") + g(0, "SECTION") + g(2, "BLOCKS") + g(0, "ENDSEC") +
                         g(0, "SECTION") + g(2, "ENTITIES") + g(0, "LINE") + g(11, "5") +
                         g(21, "0") + g(31, "0") + g(0, "ENDSEC") + g(0, "EOF"),
                     tol3, "0.001", "[0,5] [0,0] [0,0]", 3, 2, 0,
                     "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n"
                     "Point (3) = {5 *u, 0 *u, 0 *u, lc} ;\n",
                     kTwoLinesFromOne});

    /* ---- long lines, missing final line end */
    /* A 5000-digit text value, and a 5000-character x that parses as 1. */
    cases.push_back({"LongLinesDoNotShiftThePairing",
                     drawing(g(0, "LINE") + g(1, std::string(5000, '7')) +
                             g(999, std::string(5000, '1')) + g(10, "1." + std::string(4998, '0')) +
                             g(20, "0") + g(30, "0") + g(11, "3") + g(21, "0") + g(31, "0")),
                     tol3, "0.001", "[1,3] [0,0] [0,0]", 2, 1, 0,
                     "Point (1) = {1 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {3 *u, 0 *u, 0 *u, lc} ;\n",
                     kOneTwoLine});
    /* A coordinate as the very last line still reaches the box; the POINT is
     * lost (no ENDSEC), and no z was ever read. */
    cases.push_back({"LastLineWithoutLineEndIsACoordinate",
                     g(0, "SECTION") + g(2, "ENTITIES") + g(0, "POINT") + g(10, "3") + " 20\n7",
                     {"0.01"}, "0.01", "[3,3] [7,7] [1e+07,-1e+07]", 0, 0, 0, "", ""});

    /* ---- the bounding box */
    cases.push_back({"BoundingBoxBeyondTenMillion",
                     drawing(line_entity("2e7", "-3e7", "1.5e7", "2.5e7", "-2e7", "1.5e7")), tol3,
                     "0.001", "[2e+07,2.5e+07] [-3e+07,-2e+07] [1.5e+07,1.5e+07]", 2, 1, 0,
                     "Point (1) = {2e+07 *u, -3e+07 *u, 1.5e+07 *u, lc} ;\n"
                     "Point (2) = {2.5e+07 *u, -2e+07 *u, 1.5e+07 *u, lc} ;\n",
                     kOneTwoLine});
    /* Only x and y are given; z of the point is the register's 0. */
    cases.push_back({"AxisWithoutValueKeepsTheEmptyBounds",
                     drawing(g(0, "POINT") + g(10, "4") + g(20, "-2")), tol3, "0.001",
                     "[4,4] [-2,-2] [1e+07,-1e+07]", 1, 0, 0,
                     "Point (1) = {4 *u, -2 *u, 0 *u, lc} ;\n", ""});
    /* x "abc" keeps the register's 0, and that 0 sets both x bounds. */
    cases.push_back({"UnparsedFirstValueCountsAsRead",
                     drawing(g(0, "POINT") + g(10, "abc") + g(20, "5")), tol3, "0.001",
                     "[0,0] [5,5] [1e+07,-1e+07]", 1, 0, 0,
                     "Point (1) = {0 *u, 5 *u, 0 *u, lc} ;\n", ""});
    return cases;
}

using ScriptTable = CliTable<ScriptCase>;

TEST_P(ScriptTable, GivesItsReportAndScript) {
    const ScriptCase &c = GetParam();
    expect_run(translate(c.dxf, c.args),
               report(c.bbox, c.tol, c.points, c.curves, c.degenerates),
               script("t.dxf", c.tol, c.points, c.curves, c.point_lines, c.curve_lines));
}

INSTANTIATE_TEST_SUITE_P(Drawings, ScriptTable, ::testing::ValuesIn(script_cases()),
                         [](const ::testing::TestParamInfo<ScriptCase> &info) {
                             return std::string(info.param.label) + "_" +
                                    std::to_string(info.index);
                         });

/* Drawings that all hold the one LINE from (0,0,0) to (1,0,0) in another
 * form: each gives the eleven-line script as a.dxf with tolerance 0.01. */
std::vector<std::pair<std::string, std::string>> one_line_cases() {
    const std::string line = line_entity("0", "0", "0", "1", "0", "0");
    const std::string entities_start = g(0, "SECTION") + g(2, "ENTITIES") + line;
    /* A group 0 SECTION followed by something other than group 2 ENTITIES
     * is consumed, and scanning goes on; a BLOCKS section is not read. */
    const std::string elsewhere =
        g(0, "SECTION") + g(2, "BLOCKS") + g(0, "BLOCK") + g(2, "B") +
        line_entity("500", "500", "500", "600", "600", "600") + g(0, "ENDBLK") + g(0, "ENDSEC") +
        g(0, "SECTION") + g(1, "ENTITIES") + line_entity("700", "0", "0", "800", "0", "0") +
        g(0, "ENDSEC");
    /* 70 leading blanks keep "LINE" within the first 79 characters. */
    const std::string long_name = std::string(70, ' ') + "LINE" + std::string(3000, ' ');
    std::vector<std::pair<std::string, std::string>> cases = {
        {"OneLine", drawing(line)},
        {"CrlfLineEnds", crlf(drawing(line))},
        {"LineRightBeforeEndsec", entities_only(line)},
        {"LineRightBeforeEof", entities_start + g(0, "EOF")},
        {"EntitiesOutsideEntitiesSectionsAreNotRead", elsewhere + entities_only(line)},
        {"LongEntityNameWithBlanks",
         drawing(line_entity("0", "0", "0", "1", "0", "0", long_name))},
    };
    /* The last line without its line end, LF or CRLF. */
    int n = 0;
    for (const char *end : {"  0\nENDSEC", "  0\nENDSEC\n  0\nEOF", "  0\nEOF"}) {
        std::string label = "NoFinalLineEnd" + std::to_string(n++);
        cases.push_back({label, entities_start + end});
        cases.push_back({label + "Crlf", crlf(entities_start + end)});
    }
    return cases;
}

using OneLineTable = CliTable<std::pair<std::string, std::string>>;

TEST_P(OneLineTable, GivesTheElevenLineScript) {
    expect_run(translate(GetParam().second, {"0.01"}, "a"), kElevenLinesReport, kElevenLines);
}

INSTANTIATE_TEST_SUITE_P(Drawings, OneLineTable, ::testing::ValuesIn(one_line_cases()),
                         [](const auto &info) { return info.param.first; });

/* ---- arcs -------------------------------------------------------------- */

struct ArcCase {
    const char *label;
    const char *a0, *a1;                    /* angle texts as written in the drawing */
    std::vector<std::pair<int, double>> at; /* point number, angle of that point */
    std::vector<std::array<int, 3>> arcs;   /* (start, centre, end); the centre is point 1 */
    float cx = 0, cy = 0, cz = 0, r = 1;
    const char *centre_text[4] = {"0", "0", "0", "1"};
};

ArcCase arc_case(const char *label, const char *a0, const char *a1,
                 std::vector<std::pair<int, double>> at, std::vector<std::array<int, 3>> arcs) {
    ArcCase c;
    c.label = label;
    c.a0 = a0;
    c.a1 = a1;
    c.at = std::move(at);
    c.arcs = std::move(arcs);
    return c;
}

std::vector<ArcCase> arc_cases() {
    std::vector<ArcCase> cases;
    /* d = a1 - a0; 0 < d < 180 or d < -180: one arc (S, O, E). Otherwise two,
     * the mid point looked up last: m = (a0 + a1)/2 for d > 0, m = (a0 +
     * a1)/2 + 180 for d <= 0. */
    cases.push_back(arc_case("0_90", "0", "90", {{2, 0}, {3, 90}}, {{2, 1, 3}}));
    cases.push_back(
        arc_case("0_180", "0", "180", {{2, 0}, {3, 180}, {4, 90}}, {{2, 1, 4}, {4, 1, 3}}));
    cases.push_back(
        arc_case("0_179_9", "0", "179.9", {{2, 0}, {3, static_cast<double>(179.9f)}}, {{2, 1, 3}}));
    cases.push_back(arc_case("350_10", "350", "10", {{2, 350}, {3, 10}}, {{2, 1, 3}}));
    cases.push_back(
        arc_case("10_200", "10", "200", {{2, 10}, {3, 200}, {4, 105}}, {{2, 1, 4}, {4, 1, 3}}));
    cases.push_back(
        arc_case("270_90", "270", "90", {{2, 270}, {3, 90}, {4, 360}}, {{2, 1, 4}, {4, 1, 3}}));
    cases.push_back(
        arc_case("100_0", "100", "0", {{2, 100}, {3, 0}, {4, 230}}, {{2, 1, 4}, {4, 1, 3}}));
    /* Start and end are the same point: the arcs are (S, O, M), (M, O, S). */
    cases.push_back(arc_case("30_30", "30", "30", {{2, 30}, {3, 210}}, {{2, 1, 3}, {3, 1, 2}}));
    cases.push_back(
        arc_case("minus90_90", "-90", "90", {{2, -90}, {3, 90}, {4, 0}}, {{2, 1, 4}, {4, 1, 3}}));
    cases.push_back(arc_case("0_minus200", "0", "-200", {{2, 0}, {3, -200}}, {{2, 1, 3}}));
    /* d = 180 - 1e-6 formed in double stays below 180: one arc (in float it
     * would round to 180 and split). */
    cases.push_back(arc_case("d_in_double", "0.000001", "180",
                             {{2, static_cast<double>(0.000001f)}, {3, 180}}, {{2, 1, 3}}));
    /* The mid angle in double: (180 + 1e-6)/2 + 180 = 270.0000005, whose
     * cosine is about 8.7e-9; formed in float the sum would round to 180 and
     * the mid point's x would be the 3.1e-13 residue of the shortened pi. */
    cases.push_back(
        arc_case("mid_in_double", "180", "0.000001",
                 {{2, 180},
                  {3, static_cast<double>(0.000001f)},
                  {4, (static_cast<double>(180.0f) + static_cast<double>(0.000001f)) * 0.5 + 180}},
                 {{2, 1, 4}, {4, 1, 3}}));
    ArcCase off = arc_case("10_200_off_centre", "10", "200", {{2, 10}, {3, 200}, {4, 105}},
                           {{2, 1, 4}, {4, 1, 3}});
    off.cx = 10;
    off.cy = 20;
    off.cz = 5;
    off.r = 2.5f;
    off.centre_text[0] = "10";
    off.centre_text[1] = "20";
    off.centre_text[2] = "5";
    off.centre_text[3] = "2.5";
    cases.push_back(off);
    return cases;
}

using ArcNumbering = CliTable<ArcCase>;

TEST_P(ArcNumbering, PointsAndArcs) {
    const ArcCase &c = GetParam();
    Translation t = translate(drawing(arc_entity(c.centre_text[0], c.centre_text[1],
                                                 c.centre_text[2], c.centre_text[3], c.a0, c.a1)));
    std::vector<Pt> points = {{1, c.cx, c.cy, c.cz}};
    for (const auto &[num, degrees] : c.at)
        points.push_back(on_circle(num, c.cx, c.cy, c.cz, c.r, degrees));
    int np = static_cast<int>(points.size()), nc = static_cast<int>(c.arcs.size());
    std::string box = "[" + fmt_g(c.cx) + "," + fmt_g(c.cx) + "] [" + fmt_g(c.cy) + "," +
                      fmt_g(c.cy) + "] [" + fmt_g(c.cz) + "," + fmt_g(c.cz) + "]";
    expect_run(t, report(box, "0.001", np, nc, 0),
               script("t.dxf", "0.001", np, nc, point_lines(points), arc_lines(c.arcs)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArcNumbering, ::testing::ValuesIn(arc_cases()),
                         [](const ::testing::TestParamInfo<ArcCase> &info) {
                             return std::string(info.param.label);
                         });

/* The two cases that pin a double-precision step must really tell it from
 * the single-precision one, or they prove nothing. */
TEST(ArcCases, DoubleStepsAreVisible) {
    float a0 = 0.000001f, a1 = 180.0f;
    EXPECT_LT(static_cast<double>(a1) - static_cast<double>(a0), 180.0);
    EXPECT_EQ(a1 - a0, 180.0f);
    double mid_double = (static_cast<double>(a1) + static_cast<double>(a0)) * 0.5 + 180;
    double mid_float = static_cast<double>((a1 + a0) * 0.5f) + 180;
    EXPECT_NE(fmt_g(on_circle(4, 0, 0, 0, 1, mid_double).x),
              fmt_g(on_circle(4, 0, 0, 0, 1, mid_float).x));
    /* The shortened pi's residue at 90 degrees: cos is about -1.03634e-13. */
    EXPECT_EQ(fmt_g(on_circle(3, 0, 0, 0, 1, 90).x), "-1.03634e-13");
}

/* ---- traces, solids and faces ----------------------------------------- */

struct FaceCase {
    const char *label;
    std::array<std::array<const char *, 3>, 4> corners;
    bool trace_counted;
    bool face_counted;
    const char *bbox;
    const char *tol;
};

const FaceCase kFaceCases[] = {
    {"pair_0_1",
     {{{"0", "0", "0"}, {"0", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}}},
     true,
     true,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"pair_1_2",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"1", "0", "0"}, {"0", "1", "0"}}},
     true,
     true,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"pair_0_2",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"0", "0", "0"}, {"0", "1", "0"}}},
     true,
     true,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"pair_0_3",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "0", "0"}}},
     true,
     true,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"pair_2_3",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"1", "1", "0"}}},
     true,
     false,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"pair_1_3",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"1", "0", "0"}}},
     false,
     false,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"none",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}}},
     false,
     false,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"three_of_four",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"0", "1", "0"}, {"0", "1", "0"}}},
     true,
     false,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"all_equal",
     {{{"2", "3", "4"}, {"2", "3", "4"}, {"2", "3", "4"}, {"2", "3", "4"}}},
     true,
     true,
     "[2,2] [3,3] [4,4]",
     "0.001"},
    /* Coincidence is exact: a corner that would merge within the tolerance,
     * or one that differs only in z, does not coincide. */
    {"within_tolerance",
     {{{"0", "0", "0"}, {"0.0001", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}}},
     false,
     false,
     "[0,1] [0,1] [0,0]",
     "0.001"},
    {"only_z_differs",
     {{{"0", "0", "0"}, {"0", "0", "1"}, {"1", "1", "0"}, {"0", "1", "0"}}},
     false,
     false,
     "[0,1] [0,1] [0,1]",
     "0.001"},
    {"line_1_3_trace",
     {{{"0", "0", "0"}, {"1", "0", "0"}, {"2", "0", "0"}, {"1", "0", "0"}}},
     false,
     false,
     "[0,2] [0,0] [0,0]",
     "0.001"},
};

using FaceTable = CliTable<std::tuple<FaceCase, const char *>>;

TEST_P(FaceTable, CountedOnlyWhenDegenerate) {
    const FaceCase &c = std::get<0>(GetParam());
    std::string kind = std::get<1>(GetParam());
    std::string body = g(0, kind) + g(8, "0");
    for (int i = 0; i < 4; i++) {
        body +=
            g(10 + i, c.corners[i][0]) + g(20 + i, c.corners[i][1]) + g(30 + i, c.corners[i][2]);
    }
    Translation t = translate(drawing(body), {c.tol});
    int counted = (kind == "TRACE" ? c.trace_counted : c.face_counted) ? 1 : 0;
    expect_run(t, report(c.bbox, c.tol, 0, 0, counted), script("t.dxf", c.tol, 0, 0, "", ""));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaceTable,
    ::testing::Combine(::testing::ValuesIn(kFaceCases),
                       ::testing::Values("TRACE", "SOLID", "3DFACE")),
    [](const ::testing::TestParamInfo<std::tuple<FaceCase, const char *>> &info) {
        std::string kind = std::get<1>(info.param);
        if (kind == "3DFACE") kind = "FACE3D";
        return kind + "_" + std::get<0>(info.param).label;
    });

/* ---- empty drawings ---------------------------------------------------- */

TEST_F(Cli, EmptyDrawings) {
    const std::string empty_script = "/* Converted from AutoCad DXF file: e.dxf */\n"
                                     "/* Tolerance 0.01: 0 points / 0 curves */\n"
                                     "\n"
                                     "u = 1; \n"
                                     "lc = 1 ;\n"
                                     "\n"
                                     "\n"
                                     "\n";
    const std::string empty_report =
        kBanner + "bounding box [1e+07,-1e+07] [1e+07,-1e+07] [1e+07,-1e+07]\n"
                  "tolerance 0.01: 0 points / 0 curves / 0 degenerate entities removed\n";
    const std::string header_only = g(0, "SECTION") + g(2, "HEADER") + g(9, "$EXTMIN") +
                                    g(10, "-5") + g(20, "-5") + g(30, "-5") + g(0, "ENDSEC") +
                                    g(0, "EOF");
    const std::string drawings[] = {
        header_only,
        entities_only(""),
        entities_only(g(0, "TEXT") + g(1, "no coordinates") + g(0, "SEQEND")),
        "",
        "0\nEOF",
        "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF",
    };
    for (const std::string &dxf : drawings) {
        SCOPED_TRACE(dxf);
        expect_run(translate(dxf, {"0.01"}, "e"), empty_report, empty_script);
    }
}

/* ---- output names ------------------------------------------------------ */

struct NameCase {
    const char *arg;    /* argument 1, run from the sandbox's "w" */
    const char *input;  /* where the input is put, from the sandbox root */
    const char *output; /* where the script must appear, from the root */
    const char *inname; /* the name the script's first line carries */
};

const NameCase kNameCases[] = {
    {"plan", "w/plan.dxf", "w/plan.geo", "plan.dxf"},
    {"plan.DXF", "w/plan.DXF", "w/plan.geo", "plan.DXF"},
    {"plan.v2.dxf", "w/plan.v2.dxf", "w/plan.geo", "plan.v2.dxf"},
    {"./plan.dxf", "w/plan.dxf", "w/plan.geo", "./plan.dxf"},
    {"../d/plan.dxf", "d/plan.dxf", "d/plan.geo", "../d/plan.dxf"},
    {"./plan", "w/plan.dxf", "w/plan.geo", "./plan.dxf"},
    {"../d/plan.v2.dxf", "d/plan.v2.dxf", "d/plan.geo", "../d/plan.v2.dxf"},
    {"sub.d/plan", "w/sub.d/plan.dxf", "w/sub.d/plan.geo", "sub.d/plan.dxf"},
    {"sub.d/plan.x.dxf", "w/sub.d/plan.x.dxf", "w/sub.d/plan.geo", "sub.d/plan.x.dxf"},
};

TEST_F(Cli, OutputNameFollowsTheLastPathComponent) {
    for (const NameCase &c : kNameCases) {
        SCOPED_TRACE(c.arg);
        cli::Sandbox box;
        ASSERT_TRUE(cli::make_dir(box, "w"));
        ASSERT_TRUE(cli::make_dir(box, "d"));
        ASSERT_TRUE(
            cli::put_file(box, c.input, drawing(line_entity("0", "0", "0", "1", "0", "0"))));
        cli::Outcome o = cli::run_in(box, "w", "cadscribe", {c.arg, "0.01"});
        ASSERT_TRUE(o.started);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, kElevenLinesReport);
        std::string geo;
        ASSERT_TRUE(cli::read_file(box, c.output, &geo)) << "no script at " << c.output;
        EXPECT_EQ(
            geo,
            script(c.inname, "0.01", 2, 1,
                   "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                   "Line (1) = {1, 2} ;\n"));
        EXPECT_FALSE(cli::exists_in(box, "w/.geo"));
        EXPECT_FALSE(cli::exists_in(box, "d/.geo"));
    }
}

TEST_F(Cli, AbsoluteInputName) {
    cli::Sandbox box;
    ASSERT_TRUE(
        cli::put_file(box, "d/plan.dxf", drawing(line_entity("0", "0", "0", "1", "0", "0"))));
    ASSERT_TRUE(cli::make_dir(box, "w"));
    std::string arg = cli::path_in(box, "d/plan");
    if (arg.find('.') != std::string::npos) GTEST_SKIP() << "scratch directory name holds a '.'";
    cli::Outcome o = cli::run_in(box, "w", "cadscribe", {arg, "0.01"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kElevenLinesReport);
    std::string geo;
    ASSERT_TRUE(cli::read_file(box, "d/plan.geo", &geo));
    EXPECT_EQ(geo.substr(0, geo.find('\n') + 1),
              "/* Converted from AutoCad DXF file: " + arg + ".dxf */\n");
}

TEST_F(Cli, NamesLongerThanEightyCharacters) {
    std::string stem(150, 'p');
    std::string dir(100, 'q');
    for (const std::string &base : {stem, dir + "/" + stem}) {
        SCOPED_TRACE(base);
        cli::Sandbox box;
        ASSERT_TRUE(
            cli::put_file(box, base + ".dxf", drawing(line_entity("0", "0", "0", "1", "0", "0"))));
        cli::Outcome o = cli::run(box, {base, "0.01"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, kElevenLinesReport);
        std::string geo;
        ASSERT_TRUE(cli::read_file(box, base + ".geo", &geo));
        EXPECT_EQ(
            geo,
            script(base + ".dxf", "0.01", 2, 1,
                   "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                   "Line (1) = {1, 2} ;\n"));
    }
    /* A name the system cannot open at all gets the usual line. */
    cli::Sandbox box;
    std::string huge(5000, 'n');
    expect_failure(cli::run(box, {huge, "0.01"}), "Cannot open input file " + huge + ".dxf\n");
}

/* ---- names that try to leave the script's first comment ---------------- */

/* A drawing under a hostile name (argument 1, run from the sandbox root):
 * the script must be the usual one, its first line the comment with the
 * name as written there, closed at its last two characters. */
struct HostileName {
    const char *label;
    std::string arg;     /* where the drawing is, and argument 1 */
    std::string output;  /* where its script appears */
    std::string written; /* the name in the script's first line */
};

std::vector<HostileName> hostile_names() {
    std::string deep, deep_written;
    for (int i = 0; i < 19; i++) {
        deep += std::string(199, 'b') + "*/";
        deep_written += std::string(199, 'b') + "* /";
    }
    const std::string stem(171, 'p');
    return {
        {"ClosesTheCommentAndRunsACommand", "d*/ System \"touch PWNED\"; x.dxf",
         "d*/ System \"touch PWNED\"; x.geo", "d* / System \"touch PWNED\"; x.dxf"},
        {"NewlineThenAStatement", "a\nPoint (9) = {0, 0, 0};\n.dxf",
         "a\nPoint (9) = {0, 0, 0};\n.geo", "a?Point (9) = {0, 0, 0};?.dxf"},
        {"CommentEndInEveryComponent", "*/**/x*/*.dxf", "*/**/x*/*.geo", "* /** /x* /*.dxf"},
        {"ControlBytes", "esc\x1b[2Jdel\x7f\r.dxf", "esc\x1b[2Jdel\x7f\r.geo",
         "esc?[2Jdel??.dxf"},
        {"FourThousandCharacters", deep + stem + ".dxf", deep + stem + ".geo",
         deep_written + stem + ".dxf"},
        {"OrdinaryNameUnchanged", "plans/v2 (final) \"A\"; x.dxf", "plans/v2 (final) \"A\"; x.geo",
         "plans/v2 (final) \"A\"; x.dxf"},
    };
}

using HostileNameTable = CliTable<HostileName>;

TEST_P(HostileNameTable, FirstLineKeepsTheCommentClosed) {
    const HostileName &c = GetParam();
    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, c.arg, drawing(line_entity("0", "0", "0", "1", "0", "0"))));
    cli::Outcome o = cli::run(box, {c.arg, "0.01"});
    ASSERT_TRUE(o.started);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, kElevenLinesReport);
    std::string geo;
    ASSERT_TRUE(cli::read_file(box, c.output, &geo)) << "no script";
    std::string first = geo.substr(0, geo.find('\n'));
    EXPECT_EQ(first, "/* Converted from AutoCad DXF file: " + c.written + " */");
    EXPECT_EQ(first.find("*/"), first.size() - 2);
    EXPECT_EQ(geo, script(c.written, "0.01", 2, 1,
                          "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                          "Line (1) = {1, 2} ;\n"));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTable, ::testing::ValuesIn(hostile_names()),
                         [](const ::testing::TestParamInfo<HostileName> &info) {
                             return std::string(info.param.label);
                         });

/* ---- never destroy the input ------------------------------------------ */

TEST_F(Cli, OutputThatIsTheInputIsRefused) {
    const std::string content = drawing(line_entity("0", "0", "0", "1", "0", "0"));
    struct Setup {
        const char *label;
        const char *arg;
        const char *outname;
        int kind; /* 0: the input is named *.geo, 1: hard link, 2: plan.geo -> plan.dxf, 3: plan.dxf
                     -> plan.geo */
    };
    const Setup setups[] = {
        {"input named .geo", "plan.geo", "plan.geo", 0},
        {"input named ./.geo", "./plan.geo", "./plan.geo", 0},
        {"hard link", "plan.dxf", "plan.geo", 1},
        {"output symlink to input", "plan", "plan.geo", 2},
        {"input symlink to output", "plan.dxf", "plan.geo", 3},
    };
    for (const Setup &s : setups) {
        SCOPED_TRACE(s.label);
        cli::Sandbox box;
        std::string real = s.kind == 3 ? "plan.geo" : s.kind == 0 ? "plan.geo" : "plan.dxf";
        ASSERT_TRUE(cli::put_file(box, real, content));
        if (s.kind == 1) {
            ASSERT_EQ(
                link(cli::path_in(box, "plan.dxf").c_str(), cli::path_in(box, "plan.geo").c_str()),
                0);
        }
        if (s.kind == 2) {
            ASSERT_EQ(symlink("plan.dxf", cli::path_in(box, "plan.geo").c_str()), 0);
        }
        if (s.kind == 3) {
            ASSERT_EQ(symlink("plan.geo", cli::path_in(box, "plan.dxf").c_str()), 0);
        }
        cli::Outcome o = cli::run(box, {s.arg, "0.01"});
        expect_failure(o, std::string("Cannot create output file ") + s.outname +
                              ": it is the input file\n");
        std::string after;
        ASSERT_TRUE(cli::read_file(box, real, &after));
        EXPECT_EQ(after, content);
    }
}

/* ---- dispatch by the whole name ---------------------------------------- */

/* NOTED: nothing, and the note that --all would convert it */
enum Produce { NOTHING, NOTED, AS_POINT, AS_LINE, AS_CIRCLE, AS_ARC, AS_FACE };

struct NameKind {
    const char *name;
    Produce produce;
};

const NameKind kNameKinds[] = {
    {"LINE", AS_LINE},          {"3DLINE", AS_LINE},
    {" LINE \r", AS_LINE},      {"\tLINE\t", AS_LINE},
    {"LINE   ", AS_LINE},       {"line", NOTHING},
    {"Line", NOTHING},          {"SPLINE", NOTED},
    {"XLINE", NOTHING},         {"MLINE", NOTHING},
    {"LWPOLYLINE", NOTED},      {"POLYLINE", NOTED},
    {"LINES", NOTHING},         {"LI NE", NOTHING},
    {"POINT", AS_POINT},        {" POINT\r", AS_POINT},
    {"POINTCLOUD", NOTHING},    {"CIRCLE", AS_CIRCLE},
    {"  CIRCLE", AS_CIRCLE},    {"ARC", AS_ARC},
    {"ARC\r", AS_ARC},          {"ARCALIGNEDTEXT", NOTHING},
    {"ARC_DIMENSION", NOTHING}, {"SOLID", AS_FACE},
    {" SOLID\r", AS_FACE},      {"3DSOLID", NOTHING},
    {"3DFACE", AS_FACE},        {"3DFACE ", AS_FACE},
    {"3dface", NOTHING},        {"TRACE", AS_FACE},
    {"TEXT", NOTHING},          {"INSERT", NOTED},
    {"VERTEX", NOTHING},        {"SEQEND", NOTHING},
    {"HATCH", NOTHING},         {"", NOTHING},
};

using WholeName = CliTable<NameKind>;

TEST_P(WholeName, KindIsChosenByTheTrimmedName) {
    const NameKind &c = GetParam();
    /* Corners 2 and 3 stay (0,0,0) and coincide with corner 0: a face test
     * counts the entity. */
    std::string body = g(0, c.name) + g(10, "0") + g(20, "0") + g(30, "0") + g(11, "1") +
                       g(21, "0") + g(31, "0") + g(40, "1") + g(50, "0") + g(51, "90");
    Translation t = translate(drawing(body));
    std::string box = "[0,1] [0,0] [0,0]";
    switch (c.produce) {
    case NOTHING:
        expect_run(t, report(box, "0.001", 0, 0, 0), script("t.dxf", "0.001", 0, 0, "", ""));
        break;
    case NOTED:
        expect_run(t, report(box, "0.001", 0, 0, 0), script("t.dxf", "0.001", 0, 0, "", ""),
                   std::string("cadscribe: passed over 1 ") + c.name + " (--all converts them)\n");
        break;
    case AS_FACE:
        expect_run(t, report(box, "0.001", 0, 0, 1), script("t.dxf", "0.001", 0, 0, "", ""));
        break;
    case AS_POINT:
        expect_run(t, report(box, "0.001", 1, 0, 0),
                   script("t.dxf", "0.001", 1, 0, "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n", ""));
        break;
    case AS_LINE:
        expect_run(
            t, report(box, "0.001", 2, 1, 0),
            script("t.dxf", "0.001", 2, 1,
                   "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                   "Line (1) = {1, 2} ;\n"));
        break;
    case AS_CIRCLE:
        expect_run(t, report(box, "0.001", 5, 4, 0),
                   script("t.dxf", "0.001", 5, 4, kUnitCirclePoints,
                          arc_lines({{3, 1, 5}, {5, 1, 2}, {2, 1, 4}, {4, 1, 3}})));
        break;
    case AS_ARC:
        expect_run(t, report(box, "0.001", 3, 1, 0),
                   script("t.dxf", "0.001", 3, 1,
                          "Point (3) = {-1.03634e-13 *u, 1 *u, 0 *u, lc} ;\n"
                          "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
                          "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
                          "Circle (1) = {2, 1, 3} ;\n"));
        break;
    }
}

std::string name_label(const ::testing::TestParamInfo<NameKind> &info) {
    std::string label;
    for (const char *p = info.param.name; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c))
            label += static_cast<char>(c);
        else if (c == ' ')
            label += "_sp";
        else if (c == '\t')
            label += "_tab";
        else if (c == '\r')
            label += "_cr";
        else
            label += "_x";
    }
    return std::to_string(info.index) + "_" + (label.empty() ? "empty" : label);
}

INSTANTIATE_TEST_SUITE_P(Names, WholeName, ::testing::ValuesIn(kNameKinds), name_label);

/* ---- read and write failures ------------------------------------------- */

TEST_F(Cli, DirectoryAsInputIsAReadError) {
    /* The run must end (a read error is not waited out) with one line. */
    for (const char *arg : {"d.dxf", "d"}) {
        SCOPED_TRACE(arg);
        cli::Sandbox box;
        ASSERT_TRUE(cli::make_dir(box, "d.dxf"));
        cli::Outcome o = cli::run_in(box, "", "cadscribe", {arg, "0.01"}, 30);
        expect_failure(o, "Cannot read input file d.dxf\n");
        EXPECT_FALSE(cli::exists_in(box, "d.geo"));
    }
}

TEST_F(Cli, FullDiskIsAWriteError) {
    struct stat st;
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    std::string many;
    for (int i = 0; i < 3000; i++)
        many += point_entity(std::to_string(i), "0", "0");
    for (const std::string &body : {line_entity("0", "0", "0", "1", "0", "0"), many}) {
        cli::Sandbox box;
        ASSERT_TRUE(cli::put_file(box, "plan.dxf", drawing(body)));
        ASSERT_EQ(symlink("/dev/full", cli::path_in(box, "plan.geo").c_str()), 0);
        expect_failure(cli::run(box, {"plan.dxf", "0.01"}), "Cannot write output file plan.geo\n");
    }
}

/* ---- options ----------------------------------------------------------- */

const std::string kHelp =
    "Usage: cadscribe [options] infile[.dxf] tol [rot] [xtrans] [ytrans]\n"
    "Translates the DXF drawing infile into a geometry script named after it\n"
    "(.geo): points closer than tol merge; rot turns (degrees), xtrans and\n"
    "ytrans shift. Options come before infile; \"--\" ends them.\n"
    "  -o, --output=FILE         write the script to FILE; -: standard output\n"
    "      --all                 convert the whole drawing\n"
    "      --max-curves N        at most N curves (--all, --surfaces)\n"
    "      --surfaces[=all]      write closed regions as surfaces, report open ends\n"
    "      --layers              a named group for each layer\n"
    "      --lc=VALUE            the global mesh size lc\n"
    "      --lc-uniform          lc at every point (--surfaces sizes by feature)\n"
    "      --lc-min=VALUE        no point's size below VALUE (default lc/1000)\n"
    "      --lc-layer=GLOB=VALUE size at most VALUE on matching layers\n"
    "      --units=UNIT          the script in UNIT (mm, cm, m, in, ft, ...)\n"
    "      --from-units=UNIT     with --units: the drawing's unit, not its header's\n"
    "      --layer=GLOB          convert only the layers GLOB matches\n"
    "      --skip-layer=GLOB     pass over the layers GLOB matches\n"
    "      --help                print this help and exit\n"
    "      --version             print the version and exit\n";

const std::string kUsage = "Usage: cadscribe infile[.dxf] tol [rot] [xtrans] [ytrans]\n";

/* Every regular file below the sandbox's root with its content, by path. */
std::vector<std::pair<std::string, std::string>> files_in(const cli::Sandbox &box) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code err;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(box.root, err)) {
        std::string rel = entry.path().string().substr(box.root.size() + 1);
        std::string content;
        if (entry.is_regular_file() && cli::read_file(box, rel, &content))
            files.push_back({rel, content});
        else if (!entry.is_directory())
            files.push_back({rel, "(not a regular file)"});
    }
    std::sort(files.begin(), files.end());
    return files;
}

/* A command line with options, run where plan.dxf holds the one LINE and
 * the files of before are put; what it must print, its status, and every
 * file there afterwards (plan.dxf included). */
struct OptionCase {
    const char *label;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::vector<std::pair<std::string, std::string>> after;
};

std::vector<OptionCase> option_cases() {
    const std::string plan = drawing(line_entity("0", "0", "0", "1", "0", "0"));
    const std::string plan_geo =
        script("plan.dxf", "0.01", 2, 1,
               "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
               "Line (1) = {1, 2} ;\n");
    const std::string dash_geo =
        script("-plan.dxf", "0.01", 2, 1,
               "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\nPoint (2) = {1 *u, 0 *u, 0 *u, lc} ;\n",
               "Line (1) = {1, 2} ;\n");
    const std::pair<std::string, std::string> input = {"plan.dxf", plan};
    return {
        {"Help", {}, {"--help"}, 0, kHelp, "", {input}},
        {"HelpBeforeArguments", {}, {"--help", "plan", "0.01"}, 0, kHelp, "", {input}},
        {"HelpAndVersion", {}, {"--version", "--help"}, 0, kHelp, "", {input}},
        {"Version", {}, {"--version"}, 0, "cadscribe 1.1.0\n", "", {input}},
        {"VersionBeforeArguments", {}, {"--version", "plan", "0.01"}, 0, "cadscribe 1.1.0\n", "",
         {input}},
        {"OutputFile", {}, {"-o", "x.geo", "plan", "0.01"}, 0, kElevenLinesReport, "",
         {input, {"x.geo", plan_geo}}},
        {"OutputJoined", {}, {"-ox.geo", "plan", "0.01"}, 0, kElevenLinesReport, "",
         {input, {"x.geo", plan_geo}}},
        {"OutputLong", {{"sub/keep", ""}}, {"--output=sub/x", "plan.dxf", "0.01"}, 0,
         kElevenLinesReport, "", {input, {"sub/keep", ""}, {"sub/x", plan_geo}}},
        {"OutputReplacesAFile", {{"x.geo", "old text\n"}}, {"--output", "x.geo", "plan", "0.01"},
         0, kElevenLinesReport, "", {input, {"x.geo", plan_geo}}},
        {"OutputThatIsTheInput", {}, {"-o", "./plan.dxf", "plan", "0.01"}, 1,
         kBanner + "Cannot create output file ./plan.dxf: it is the input file\n", "", {input}},
        {"OutputThatCannotBeCreated", {}, {"-o", "no/such/dir.geo", "plan", "0.01"}, 1,
         kBanner + "Cannot create output file no/such/dir.geo\n", "", {input}},
        {"OutputEmptyName", {}, {"--output=", "plan", "0.01"}, 1,
         kBanner + "Cannot create output file \n", "", {input}},
        {"OutputFileMissingInput", {}, {"-o", "x.geo", "nothere", "0.01"}, 1,
         kBanner + "Cannot open input file nothere.dxf\n", "", {input}},
        {"StandardOutput", {}, {"-o", "-", "plan", "0.01"}, 0, plan_geo, kElevenLinesReport,
         {input}},
        {"StandardOutputMissingInput", {}, {"-o", "-", "nothere", "0.01"}, 1, "",
         kBanner + "Cannot open input file nothere.dxf\n", {input}},
        {"StandardOutputUsage", {}, {"-o", "-", "plan"}, 1, "", kBanner + kUsage, {input}},
        {"NameAfterDoubleDash", {{"-plan.dxf", plan}}, {"--", "-plan", "0.01"}, 0,
         kElevenLinesReport, "", {input, {"-plan.dxf", plan}, {"-plan.geo", dash_geo}}},
        {"UnknownOption", {}, {"--foo", "plan", "0.01"}, 1, kBanner + kUsage,
         "cadscribe: unknown option --foo\n", {input}},
        {"SurfacesWithAWrongValue", {}, {"--surfaces=odd", "plan", "0.01"}, 1, kBanner + kUsage,
         "cadscribe: option --surfaces takes no value but 'all', not 'odd'\n", {input}},
        {"SurfacesToStandardOutput", {}, {"--surfaces", "--lc=1", "-o", "-", "plan", "0.01"}, 0,
         plan_geo,
         kElevenLinesReport + "surfaces 0 (0 holes), 1 curves left open\n"
                              "cadscribe: open end at (0, 0): no other end within 1% of the drawing\n"
                              "cadscribe: open end at (1, 0): no other end within 1% of the drawing\n",
         {input}},
        {"OutputWithoutValue", {}, {"plan", "0.01", "-o"}, 0, kElevenLinesReport, "",
         {input, {"plan.geo", plan_geo}}}, /* after the input name: positional, ignored */
        {"MissingValue", {}, {"-o"}, 1, kBanner + kUsage, "cadscribe: option -o needs a value\n",
         {input}},
        {"ValueToAFlag", {}, {"--help=all"}, 1, kBanner + kUsage,
         "cadscribe: option --help takes no value\n", {input}},
    };
}

using OptionTable = CliTable<OptionCase>;

TEST_P(OptionTable, PrintsAndLeaves) {
    const OptionCase &c = GetParam();
    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, "plan.dxf", drawing(line_entity("0", "0", "0", "1", "0", "0"))));
    for (const auto &file : c.before) ASSERT_TRUE(cli::put_file(box, file.first, file.second));
    cli::Outcome o = cli::run(box, c.args);
    ASSERT_TRUE(o.started);
    EXPECT_EQ(o.term_signal, 0);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    auto expected = c.after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(box), expected);
}

INSTANTIATE_TEST_SUITE_P(Options, OptionTable, ::testing::ValuesIn(option_cases()),
                         [](const ::testing::TestParamInfo<OptionCase> &info) {
                             return std::string(info.param.label);
                         });

/* ---- the driver's three failures --------------------------------------- */

TEST_F(Cli, FewerThanTwoArgumentsPrintsUsage) {
    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, "plan.dxf", drawing(line_entity("0", "0", "0", "1", "0", "0"))));
    const std::string bin = cli::binary_path();
    for (const std::string &argv0 :
         {bin, std::string("cadscribe"), std::string("./some/other name")}) {
        SCOPED_TRACE(argv0);
        std::string usage = "Usage: " + argv0 + " infile[.dxf] tol [rot] [xtrans] [ytrans]\n";
        expect_failure(cli::run_in(box, "", argv0, {}), usage);
        expect_failure(cli::run_in(box, "", argv0, {"plan"}), usage);
    }
    EXPECT_FALSE(cli::exists_in(box, "plan.geo"));
}

TEST_F(Cli, InputThatCannotBeOpened) {
    cli::Sandbox box;
    expect_failure(cli::run(box, {"nothere", "0.01"}), "Cannot open input file nothere.dxf\n");
    expect_failure(cli::run(box, {"nothere.DXF", "0.01"}), "Cannot open input file nothere.DXF\n");
    expect_failure(cli::run(box, {"./nothere", "0.01"}), "Cannot open input file ./nothere.dxf\n");
    EXPECT_FALSE(cli::exists_in(box, "nothere.geo"));
}

TEST_F(Cli, OutputThatCannotBeCreated) {
    cli::Sandbox box;
    const std::string content = drawing(line_entity("0", "0", "0", "1", "0", "0"));
    ASSERT_TRUE(cli::put_file(box, "plan.dxf", content));
    ASSERT_TRUE(cli::make_dir(box, "plan.geo"));
    expect_failure(cli::run(box, {"plan", "0.01"}), "Cannot create output file plan.geo\n");
    std::string after;
    ASSERT_TRUE(cli::read_file(box, "plan.dxf", &after));
    EXPECT_EQ(after, content);
}

} // namespace
