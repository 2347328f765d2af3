// The whole drawing's point merging against a brute-force scan, the maps of
// block inserts against transformed samples, and the script's text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "shapes_helpers.h"

namespace {

/* The merge rule by a scan of every stored point, in storing order. */
struct brute_points {
    // Zero means exact equality and not an empty range; see find_or_add.
    double tol;
    // A point's number is its index here plus 1, so the order must not change.
    std::vector<vec3> stored;
    // Gives the number of the first stored point that lies within tol on each axis, not of the
    // nearest one, and adds p if there is none. The test is a box and not a distance, and it is
    // strict: with tol 1, a point 0.6 away merges and one exactly 1 away does not. Tolerance 0
    // needs its own branch, since no difference is below 0 and even equal points would stay apart.
    int32_t find_or_add(const vec3 &p) {
        for (size_t k = 0; k < stored.size(); ++k) {
            const vec3 &q = stored[k];
            bool near = tol == 0 ? p.x == q.x && p.y == q.y && p.z == q.z
                                 : std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol &&
                                       std::fabs(p.z - q.z) < tol;
            if (near) return static_cast<int32_t>(k + 1);
        }
        // The first comer keeps its own coordinates; later points that merge into it do not shift
        // it.
        stored.push_back(p);
        return static_cast<int32_t>(stored.size());
    }
};

/* Points on a coarse lattice shaken by about the tolerance, so that many
 * fall within tol of several stored ones; and far from the origin, where
 * neighbouring doubles lie further apart than tol. */
TEST(PointMerge, HashAgreesWithABruteForceScan) {
    std::mt19937_64 random(20261231);
    struct merge_case {
        double tol, spacing, offset;
    };
    // Where tol and spacing are alike, a shaken point can reach several stored ones. At 3e9
    // neighbouring doubles are about 4.8e-7 apart, so a tolerance of 1e-9 can only join equal
    // values. With tol 1e-300 at 1e300 the quotient would be 1e600, past the range of a double.
    const merge_case cases[] = {
        {0.01, 0.01, 0},        {1e-3, 2e-3, -5},       {0.5, 0.3, 1e6},
        {1e-6, 1e-6, 4512345.125}, {0, 0.25, 0},        {1e-9, 1e-6, 3e9},
        {1e-12, 3e-11, 1e5},    {1.0, 1e285, 1e300},    {1e300, 1e299, 0},
        {1e-9, 4e-9, 33554432}, /* 2^25: where the hash takes coordinates as they are */
        {1e-300, 1e285, 1e300}, /* coordinates over tol beyond the doubles */
    };
    for (const merge_case &c : cases) {
        SCOPED_TRACE(c.tol);
        for (int round = 0; round < 4; ++round) {
            geometry g;
            curve_emitter e;
            // The emitter stores into g, so g has to outlive it. The order is start, then lookups,
            // then release.
            ASSERT_TRUE(emitter_start(&e, &g, c.tol));
            brute_points brute{c.tol, {}};
            // 13 cells a side give 169 sites in a flat round and 2197 with z, so 1500 draws come
            // back to many sites.
            std::uniform_int_distribution<int> cell(-6, 6);
            std::uniform_real_distribution<double> shake(-1, 1);
            for (int k = 0; k < 1500; ++k) {
                // Only x and y are shaken and offset. Even rounds are flat, while odd rounds put z
                // on the lattice so that the third axis has to tell points apart.
                vec3 p{c.offset + cell(random) * c.spacing + shake(random) * c.tol,
                       c.offset + cell(random) * c.spacing + shake(random) * c.tol,
                       round % 2 == 0 ? 0 : cell(random) * c.spacing};
                // The product is a zero whose sign is opposite to that of x. The two zeros have
                // different bits but compare equal, so a hash of the raw bits would separate them.
                if (c.tol == 0 && k % 3 == 0) p.x = -0.0 * p.x; /* -0 and 0 */
                // The numbers are compared after each lookup, not just the totals at the end. A
                // wrong merge and a wrong split could cancel in the totals, and one wrong answer
                // would also change what later lookups find.
                ASSERT_EQ(find_or_add_point(&e, p.x, p.y, p.z), brute.find_or_add(p)) << k;
            }
            EXPECT_EQ(g.points.size(), brute.stored.size());
            EXPECT_GT(g.points.size(), 3u) << "points kept apart";
            EXPECT_LT(g.points.size(), 1400u) << "points merged";
            emitter_release(&e);
        }
    }
}

/* Coordinates asked for again and again, exactly (answered from the
 * recent answers) and shaken within the tolerance, among enough points for
 * the table to grow several times. */
TEST(PointMerge, RepeatedPointsAgreeWithABruteForceScan) {
    std::mt19937_64 random(7);
    for (double tol : {0.0, 1e-3, 0.05}) {
        SCOPED_TRACE(tol);
        geometry g;
        curve_emitter e;
        ASSERT_TRUE(emitter_start(&e, &g, tol));
        brute_points brute{tol, {}};
        // Holds each point asked for, merged or not. A repeat may therefore be a point that was
        // never stored, and its answer must still be the number it merged into.
        std::vector<vec3> pool;
        std::uniform_int_distribution<int> cell(-60, 60), choice(0, 9);
        std::uniform_real_distribution<double> shake(-1, 1);
        for (int k = 0; k < 6000; ++k) {
            vec3 p{cell(random) * 0.1, cell(random) * 0.1, choice(random) == 0 ? 0.1 : 0.0};
            int c = choice(random);
            // Of ten choices four repeat an older point exactly, two repeat it shaken and four
            // keep the fresh one. A remembered answer stays right because points are only
            // appended: one added later cannot come before the first match.
            if (!pool.empty() && c < 4) p = pool[random() % pool.size()];
            else if (!pool.empty() && c < 6) {
                p = pool[random() % pool.size()];
                p.x += shake(random) * tol;
                p.y += shake(random) * tol;
            }
            if (c == 9) p.y = -0.0 * p.y;
            pool.push_back(p);
            ASSERT_EQ(find_or_add_point(&e, p.x, p.y, p.z), brute.find_or_add(p)) << k;
        }
        // About 2400 of the 6000 lookups are fresh. A quarter of those are pressed onto y = 0, and
        // the remaining 1800 or so spread over 14641 sites, which is why more than 1500 can be
        // expected below.
        EXPECT_EQ(g.points.size(), brute.stored.size());
        EXPECT_GT(g.points.size(), 1500u); /* the table grew twice */
        emitter_release(&e);
    }
}

// A hash table visits its cells in an order of its own, so the lowest number must be chosen on
// purpose. The two candidates lie at 0.6 and -0.6, 1.2 apart, so they stay separate at tolerance 1
// while the query at 0 is within reach of both.
TEST(PointMerge, FirstStoredWinsWhateverTheOrder) {
    /* b and c are both within 1 of the query; a is not */
    for (bool b_first : {true, false}) {
        geometry g;
        curve_emitter e;
        ASSERT_TRUE(emitter_start(&e, &g, 1));
        // Takes number 1, so the expected answer is 2 and returning the first point of all would
        // not pass.
        find_or_add_point(&e, 10, 10, 0);
        int32_t b = b_first ? find_or_add_point(&e, 0.6, 0, 0) : find_or_add_point(&e, -0.6, 0, 0);
        find_or_add_point(&e, b_first ? -0.6 : 0.6, 0, 0);
        EXPECT_EQ(find_or_add_point(&e, 0, 0, 0), b);
        emitter_release(&e);
    }
}

TEST(PointMerge, ToleranceZeroMergesEqualPointsOnly) {
    geometry g;
    curve_emitter e;
    ASSERT_TRUE(emitter_start(&e, &g, 0));
    EXPECT_EQ(find_or_add_point(&e, 1, 2, 3), 1);
    // The next double after 1 differs in the last bit only, and that is enough for a new point.
    EXPECT_EQ(find_or_add_point(&e, std::nextafter(1.0, 2.0), 2, 3), 2);
    // Asked again after another point came in, so the answer cannot rest on the latest one alone.
    EXPECT_EQ(find_or_add_point(&e, 1, 2, 3), 1);
    EXPECT_EQ(find_or_add_point(&e, 0.0, 0, 0), 3);
    EXPECT_EQ(find_or_add_point(&e, -0.0, 0, -0.0), 3);
    // A finite coordinate at the very end of the range must get through the hashing and be given
    // an ordinary number.
    EXPECT_EQ(find_or_add_point(&e, DBL_MAX, -DBL_MAX, 0), 4);
    emitter_release(&e);
}

// Four lookups, of which the last repeats the second. A NaN or negative tolerance stores 3, not 4,
// so equal points still merge as they do at tolerance 0. The counts are written by hand because
// brute_points would find no match for such tolerances and keep all four.
TEST(PointMerge, InfiniteToleranceMergesAllNanAndNegativeNone) {
    struct tol_case {
        double tol;
        size_t stored;
    };
    for (tol_case c : {tol_case{INFINITY, 1}, tol_case{NAN, 3}, tol_case{-1, 3}, tol_case{0, 3}}) {
        geometry g;
        curve_emitter e;
        ASSERT_TRUE(emitter_start(&e, &g, c.tol));
        // The x of this point and of the third are 2e300 apart, which is still finite and so below
        // an infinite tolerance.
        find_or_add_point(&e, 1e300, -1e300, 0);
        find_or_add_point(&e, 1, 2, 3);
        find_or_add_point(&e, -1e300, 1e300, 0);
        find_or_add_point(&e, 1, 2, 3);
        EXPECT_EQ(g.points.size(), c.stored) << c.tol;
        emitter_release(&e);
    }
}

/* --- maps --- */

affine_map scale_rotate_move(double sx, double sy, double degrees, double dx, double dy) {
    double a = degrees * M_PI / 180;
    affine_map m;
    m.linear[0][0] = std::cos(a) * sx;
    m.linear[0][1] = -std::sin(a) * sy;
    m.linear[1][0] = std::sin(a) * sx;
    m.linear[1][1] = std::cos(a) * sy;
    m.offset = {dx, dy, 0};
    return m;
}

// Written out apart from map_primitive and compose, so that they are checked against plain matrix
// arithmetic and not against themselves.
vec3 apply(const affine_map &m, const vec3 &p) {
    return {m.linear[0][0] * p.x + m.linear[0][1] * p.y + m.linear[0][2] * p.z + m.offset.x,
            m.linear[1][0] * p.x + m.linear[1][1] * p.y + m.linear[1][2] * p.z + m.offset.y,
            m.linear[2][0] * p.x + m.linear[2][1] * p.y + m.linear[2][2] * p.z + m.offset.z};
}

// The parameter t is in radians, and t = 0 is the tip of the major axis. When the axes differ in
// length, t is not the angle seen from the centre.
vec3 arc_at(const conic_arc &a, double t) {
    return {a.centre.x + std::cos(t) * a.major.x + std::sin(t) * a.minor.x,
            a.centre.y + std::cos(t) * a.major.y + std::sin(t) * a.minor.y,
            a.centre.z + std::cos(t) * a.major.z + std::sin(t) * a.minor.z};
}

/* An arc of 250 degrees about (1, 2) carried by each map: every sampled
 * point of the original, transformed, is the mapped arc's point at the
 * shifted parameter; the axes are principal; circular only when similar. */
TEST(Maps, ConicArcUnderAffineMapsMatchesTransformedSamples) {
    struct map_case {
        const char *what;
        affine_map m;
        bool circular;
    };
    // By the DXF rule for a normal of (0, 0, -1) the x axis is reversed, so an arc that ran
    // counter-clockwise now runs clockwise seen from +z.
    affine_map mirror_ocs = ocs_to_world({0, 0, -1});
    mirror_ocs.offset = {3, 0, 0};
    // A circle stays one when both scales have the same size, whatever their signs: -2, 2 is
    // circular and 1, -0.25 is not.
    const map_case cases[] = {
        {"scale 2, 3", scale_rotate_move(2, 3, 0, 0, 0), false},
        {"scale 2, 3, rotate 30, move 10, 5", scale_rotate_move(2, 3, 30, 10, 5), false},
        {"mirror -1, 1", scale_rotate_move(-1, 1, 0, 0, 0), true},
        {"uniform 2.5, rotate 77", scale_rotate_move(2.5, 2.5, 77, -4, 1), true},
        {"mirror -2, 2, rotate 45", scale_rotate_move(-2, 2, 45, 0, 0), true},
        {"1, -0.25, rotate 200", scale_rotate_move(1, -0.25, 200, 1, 1), false},
        {"extrusion 0,0,-1", mirror_ocs, true},
    };
    entity arc;
    arc.kind = entity_kind::arc;
    arc.at = {1, 2, 0};
    arc.radius = 1.5;
    arc.start_angle = 20;
    arc.end_angle = 270;
    // at() throws if the entity gave no primitive, where [] would read past the end.
    primitive p = primitives_of(arc).primitives.at(0);
    for (const map_case &c : cases) {
        SCOPED_TRACE(c.what);
        primitive q;
        ASSERT_TRUE(map_primitive(c.m, p, &q));
        EXPECT_EQ(q.arc.circular, c.circular);
        EXPECT_NEAR(q.arc.end - q.arc.start, p.arc.end - p.arc.start, 1e-12);
        // The map may choose new principal axes, and then parameters move by a constant. Under
        // scale 2, 3 the radius 1.5 gives half-axes 3 and 4.5; with major (0, 4.5) and minor (-3,
        // 0) the new parameter is the old one less 90 degrees.
        double shift = p.arc.start - q.arc.start;
        for (int k = 0; k <= 50; ++k) {
            double t = p.arc.start + k * (p.arc.end - p.arc.start) / 50;
            vec3 want = apply(c.m, arc_at(p.arc, t));
            EXPECT_LT(distance(arc_at(q.arc, t - shift), want), 1e-12 * 10) << t;
        }
        EXPECT_NEAR(dot(q.arc.major, q.arc.minor), 0, 1e-12);
        // The longer axis must be the major one. The slack is for circular results, where both
        // lengths are equal but for rounding.
        EXPECT_LE(dot(q.arc.minor, q.arc.minor), dot(q.arc.major, q.arc.major) * (1 + 1e-12));
        {
            // The primitive carries its end points next to the arc, and these have to be mapped in
            // step with it.
            EXPECT_LT(distance(q.a, apply(c.m, p.a)), 1e-12);
            EXPECT_LT(distance(q.b, apply(c.m, p.b)), 1e-12);
        }
        /* written: pieces below half a turn, counter-clockwise about +z */
        emitted out = emit_all({q}, 1e-9);
        // 250 degrees cannot be covered by a single piece of less than half a turn.
        ASSERT_GE(out.g.curves.size(), 2u);
        for (size_t k = 0; k < out.g.curves.size(); ++k) {
            std::vector<vec3> piece = curve_points_of(out.g, k);
            // An arc's points are listed as start, centre, then for an ellipse a point on the
            // major axis, and end. That is why the centre is at index 1 and the end is taken from
            // the back.
            vec3 from = piece.front(), centre = piece[1], to = piece.back();
            double cross_z = (from.x - centre.x) * (to.y - centre.y) - (from.y - centre.y) * (to.x - centre.x);
            // Positive only for a counter-clockwise turn of less than 180 degrees; exactly half a
            // turn gives 0. The mirroring maps reverse the sense, so their pieces pass only if
            // written from the other end.
            EXPECT_GT(cross_z, 0);
        }
    }
}

// The unit circle becomes x^2/4 + y^2/9 = 1, and the points written, including the one that marks
// the major axis, have to satisfy it.
TEST(Maps, NonUniformCircleIsFourEllipticQuarters) {
    entity circle;
    circle.kind = entity_kind::circle;
    circle.radius = 1;
    primitive q;
    ASSERT_TRUE(map_primitive(scale_rotate_move(2, 3, 0, 0, 0), primitives_of(circle).primitives.at(0), &q));
    emitted out = emit_all({q}, 0);
    ASSERT_EQ(out.g.curves.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(out.g.curves[k].kind, curve_kind::ellipse_arc);
        for (const vec3 &p : curve_points_of(out.g, k)) {
            if (p.x == 0 && p.y == 0) continue; /* the centre */
            EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y / 9, 1, 1e-12);
        }
    }
}

TEST(Maps, CollapsingMapIsDegenerate) {
    entity circle;
    circle.kind = entity_kind::circle;
    circle.radius = 1;
    primitive q;
    // With x scaled by 0 the circle folds onto a stretch of the y axis, and one of its axes
    // vanishes.
    EXPECT_FALSE(map_primitive(scale_rotate_move(0, 1, 0, 0, 0), primitives_of(circle).primitives.at(0), &q));
    entity line;
    line.kind = entity_kind::line;
    line.to = {1, 0, 0};
    // The line lies along x, so both ends land on the origin.
    EXPECT_FALSE(map_primitive(scale_rotate_move(0, 1, 0, 0, 0), primitives_of(line).primitives.at(0), &q));
    affine_map huge = scale_rotate_move(1e300, 1e300, 0, 0, 0);
    line.to = {1e300, 0, 0};
    // 1e300 times 1e300 overflows to infinity, which the map has to refuse. The at(0) also relies
    // on primitives_of keeping a line this long, so the limit of 1e150 is not applied at that
    // stage.
    EXPECT_FALSE(map_primitive(huge, primitives_of(line).primitives.at(0), &q));
}

// The numbers tell the two orders apart: inner takes (3, 4) to (7, 4) and outer takes that to (-4,
// 12), while the reverse order would end at (-7, 8).
TEST(Maps, ComposeAppliesInnerFirst) {
    affine_map inner = scale_rotate_move(2, 1, 0, 1, 0), outer = scale_rotate_move(1, 1, 90, 0, 5);
    affine_map both = compose(outer, inner);
    vec3 p{3, 4, 0};
    vec3 want = apply(outer, apply(inner, p));
    EXPECT_LT(distance(apply(both, p), want), 1e-12);
}

/* --- the script --- */

TEST(Script, SurveyCoordinatesReadBackExactly) {
    // A mix of survey-sized values, long fractions and both ends of the range. The last literal,
    // 2^53 + 1, has no double of its own and is rounded when compiled, so the test compares with
    // the stored double and not with the digits here.
    const double values[] = {4512345.125, 5412345.0625, 4512345.1234567, 0.1, 1e-7, -123.456e-9,
                             1.0 / 3, 5e-324, DBL_MAX, 9007199254740993.0};
    geometry g;
    for (double v : values) g.points.push_back({v, -v, v / 7});
    std::string text = script_text(g, script_layout{});
    size_t at = 0, seen = 0;
    while ((at = text.find("Point (", at)) != std::string::npos) {
        char *end;
        // The 7 skips "Point (". The script need not list points in storing order, so the number
        // read here picks the expected value.
        long number = strtol(text.c_str() + at + 7, &end, 10);
        ASSERT_GE(number, 1);
        ASSERT_LE(number, static_cast<long>(g.points.size()));
        double v = values[number - 1];
        // Each step of 5 jumps the fixed text between two numbers, so changing the spacing of the
        // script breaks this parse.
        double x = strtod(end + 5, &end); /* ") = {" */
        double y = strtod(end + 5, &end); /* " *u, " */
        double z = strtod(end + 5, &end);
        EXPECT_EQ(x, v);
        EXPECT_EQ(y, -v);
        EXPECT_EQ(z, v / 7);
        at += 7;
        ++seen;
    }
    // The loop only checks what it finds; the count catches points that were left out.
    EXPECT_EQ(seen, g.points.size());
    EXPECT_NE(text.find("{4512345.125 *u, -4512345.125 *u,"), std::string::npos);
}

TEST(Script, HeaderRotationTranslationAndCurves) {
    geometry g;
    g.points = {{1, 0, 0}, {0, 1, -0.0}, {-0.0, 0, 2}, {0.5, 0.5, 0}};
    g.curves = {{curve_kind::line, 0, 0, 2}, {curve_kind::circle_arc, 0, 2, 3},
                {curve_kind::ellipse_arc, 0, 5, 4}, {curve_kind::bezier, 0, 9, 5}};
    // Each curve names its first index and its length in this list: 0 and 2, 2 and 3, 5 and 4, 9
    // and 5, which together use all 14 entries.
    g.curve_points = {1, 2, 1, 3, 2, 1, 3, 4, 2, 1, 4, 3, 2, 1};
    script_layout layout;
    layout.source_name = std::string("we*/ird\n\x7fname*/.dxf");
    layout.tol = 1e-6;
    layout.rotation = 90;
    layout.x_translation = 10;
    layout.y_translation = -5;
    layout.lc = "0.25";
    layout.extra = "Physical Curve (1) = {1} ;\n";
    // Compared as a whole, so the point order 3, 2, 4, 1, the spacing and the unchanged extra text
    // at the end are all part of the expectation. Negative zeros must come out as plain 0.
    EXPECT_EQ(script_text(g, layout),
              "/* Converted from AutoCad DXF file: we* /ird??name* /.dxf */\n"
              "/* Tolerance 1e-06: 4 points / 4 curves */\n\n"
              "u = 1; \nlc = 0.25 ;\n\n"
              "Point (3) = {10 *u, -5 *u, 2 *u, lc} ;\n" /* (0, 0) turned a quarter: (0, 0) */
              "Point (2) = {9 *u, -5 *u, 0 *u, lc} ;\n"  /* (0, 1) -> (-1, 0) */
              "Point (4) = {9.5 *u, -4.5 *u, 0 *u, lc} ;\n"
              "Point (1) = {10 *u, -4 *u, 0 *u, lc} ;\n" /* (1, 0) -> (0, 1) */
              "\n"
              "Line (1) = {1, 2} ;\n"
              "Circle (2) = {1, 3, 2} ;\n"
              "Ellipse (3) = {1, 3, 4, 2} ;\n"
              "Bezier (4) = {1, 4, 3, 2, 1} ;\n"
              "\n"
              "Physical Curve (1) = {1} ;\n");
}

TEST(Script, PlacementFormIsTheLayoutWithLcOne) {
    geometry g;
    g.points = {{1, 2, 3}};
    script_layout layout;
    layout.source_name = "p.dxf";
    layout.tol = 0.5;
    layout.rotation = 30;
    layout.x_translation = 4512345.125;
    layout.y_translation = -1;
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(write_geometry_script(f, "p.dxf", g, 0.5, script_placement{30, 4512345.125, -1}));
    std::string text;
    // Also required between writing and reading the same stream, besides going back to the start.
    rewind(f);
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = fgetc(f)) != EOF) text += static_cast<char>(c);
    fclose(f);
    EXPECT_EQ(text, script_text(g, layout));
    /* (1, 2) turned 30 degrees: (cos 30 - 2 sin 30, sin 30 + 2 cos 30) */
    char expected[200];
    double x = std::cos(M_PI / 6) - 2 * std::sin(M_PI / 6) + 4512345.125;
    double y = std::sin(M_PI / 6) + 2 * std::cos(M_PI / 6) - 1;
    // format_shortest returns the end of the text and leaves it open, so the two lines below set
    // the terminator there.
    char xs[32], ys[32];
    *format_shortest(xs, x) = 0;
    *format_shortest(ys, y) = 0;
    snprintf(expected, sizeof expected, "Point (1) = {%s *u, %s *u, 3 *u, lc} ;", xs, ys);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// The size is passed as text into the script, where "1 ; Delete Model" would become a statement of
// its own. Accepting whatever strtod reads would be too wide, since it also takes nan and 0x10.
// Refused text falls back to 1. The check is on form and not on sense, so "-1" passes.
TEST(Script, OnlyANumberIsTakenForLc) {
    geometry g;
    script_layout layout;
    for (const char *bad : {"1 ; Delete Model", "", "lc", "1e999", "nan", "0x10"}) {
        layout.lc = bad;
        EXPECT_FALSE(script_number_text(bad)) << bad;
        EXPECT_NE(script_text(g, layout).find("\nlc = 1 ;\n"), std::string::npos) << bad;
    }
    for (const char *good : {"1", "0.5", "2.5e-3", "-1"}) EXPECT_TRUE(script_number_text(good));
}

TEST(Script, FailedWriteIsReported) {
    // On Linux this device opens normally and then fails each write for lack of space. Where it
    // does not exist the test is skipped.
    FILE *full = fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    geometry g;
    // 5000 lines are far more than the usual stream buffer, so writes reach the device before the
    // file is closed.
    for (int k = 0; k < 5000; ++k) g.points.push_back({k * 1.0, 0, 0});
    EXPECT_FALSE(write_geometry_script(full, g, script_layout{}));
    fclose(full);
}

} // namespace
