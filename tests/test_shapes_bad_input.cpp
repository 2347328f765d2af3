// Broken values in the whole drawing's entities: each such entity counts as
// one degenerate and gives nothing; nothing crashes or hangs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "shapes_helpers.h"

namespace {

// Builds a clamped cubic with a zig-zag of n points and the n + 4 knots that points + degree + 1
// asks for. With n = 6 the knots are 0 0 0 0 1 2 3 3 3 3, which makes n - 3 = 3 spans. With n = 3
// the formula gives seven zeros, so there is no span at all.
entity cubic(int n) {
    entity e;
    e.kind = entity_kind::spline;
    e.degree = 3;
    for (int k = 0; k < n; ++k) e.control.push_back({k * 1.0, (k % 2) * 1.0, 0});
    for (int k = 0; k < n + 4; ++k) e.knots.push_back(k < 4 ? 0 : k >= n ? n - 3 : k - 3);
    return e;
}

// The axis `to` is 3 long and the ratio 0.5 makes the other axis 1.5. Centre, normal and
// parameters keep the defaults of `entity`, so a test that changes one field knows which field is
// to blame.
entity ellipse() {
    entity e;
    e.kind = entity_kind::ellipse;
    e.to = {3, 0, 0};
    e.ratio = 0.5;
    return e;
}

// A quarter circle of radius 1 with the start angle left at its default. Angles are in degrees
// here, while the ellipse parameters and the arcs inside primitives are in radians.
entity arc() {
    entity e;
    e.kind = entity_kind::arc;
    e.radius = 1;
    e.end_angle = 90;
    return e;
}

// Each case starts from a plain entity and spoils it, then goes through primitives_of alone. The
// emitter takes no part, so the rejection has to happen while primitives are gathered.
TEST(BadInput, BrokenEntitiesAreOneDegenerateEach) {
    struct bad_case {
        const char *what;
        // A function rather than a ready entity, so that building it also happens under the trace
        // that names the case.
        std::function<entity()> make;
    };
    // The lambdas below capture these by reference, so they must be called while this test's scope
    // is alive, as the loop does.
    const double inf = INFINITY, nan = NAN;
    // Where a case is about one field, the others are kept consistent so the wrong reason cannot
    // hide the right one. Degree 50 comes with 60 points and 60 + 50 + 1 = 111 knots, and degree 0
    // with 6 + 0 + 1 = 7, so the knot count fits in both. The ratio 1e300 is finite, but times a
    // major axis of 1e10 it overflows to infinity.
    const bad_case cases[] = {
        {"bulge nan", [&] { return lwpolyline({{0, 0, 0, nan}, {1, 0, 0, 0}}); }},
        {"bulge inf", [&] { return lwpolyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, inf}}); }},
        {"bulge 1e300", [&] { return lwpolyline({{0, 0, 0, 1e300}, {1, 0, 0, 0}}); }},
        {"vertex nan", [&] { return lwpolyline({{0, nan, 0, 0}, {1, 0, 0, 0}}); }},
        {"one vertex", [&] { return lwpolyline({{0, 0, 0, 0}}, true); }},
        {"elevation inf", [&] { entity e = lwpolyline({{0, 0, 0, 0}, {1, 0, 0, 0}}); e.elevation = inf; return e; }},
        {"line of length 0", [&] { entity e; e.kind = entity_kind::line; e.at = e.to = {1, 2, 3}; return e; }},
        {"point nan", [&] { entity e; e.kind = entity_kind::point; e.at.x = nan; return e; }},
        {"arc radius 0", [&] { entity e = arc(); e.radius = 0; return e; }},
        {"arc radius nan", [&] { entity e = arc(); e.radius = nan; return e; }},
        {"arc angle inf", [&] { entity e = arc(); e.end_angle = inf; return e; }},
        {"ellipse ratio 0", [&] { entity e = ellipse(); e.ratio = 0; return e; }},
        {"ellipse ratio inf", [&] { entity e = ellipse(); e.ratio = inf; return e; }},
        {"ellipse ratio 1e300", [&] { entity e = ellipse(); e.to = {1e10, 0, 0}; e.ratio = 1e300; return e; }},
        {"ellipse ratio nan", [&] { entity e = ellipse(); e.ratio = nan; return e; }},
        {"ellipse ratio -0.5", [&] { entity e = ellipse(); e.ratio = -0.5; return e; }},
        {"ellipse major 0", [&] { entity e = ellipse(); e.to = {0, 0, 0}; return e; }},
        {"ellipse normal along its major axis", [&] { entity e = ellipse(); e.extrusion = {1, 0, 0}; return e; }},
        {"ellipse parameter nan", [&] { entity e = ellipse(); e.end_parameter = nan; return e; }},
        {"spline knot count short", [&] { entity e = cubic(6); e.knots.pop_back(); return e; }},
        {"spline knot count long", [&] { entity e = cubic(6); e.knots.push_back(9); return e; }},
        {"spline knots decreasing", [&] { entity e = cubic(6); e.knots[5] = 0.5; e.knots[4] = 1; e.knots[5] = 0.25; return e; }},
        {"spline knots all equal", [&] { entity e = cubic(6); for (double &k : e.knots) k = 1; return e; }},
        {"spline knot nan", [&] { entity e = cubic(6); e.knots[4] = nan; return e; }},
        {"spline degree 0", [&] { entity e = cubic(6); e.degree = 0; e.knots.resize(7); return e; }},
        {"spline degree 50", [&] { entity e = cubic(60); e.degree = 50; e.knots.assign(111, 0); for (int k = 51; k < 111; ++k) e.knots[k] = 1; return e; }},
        {"spline degree -3", [&] { entity e = cubic(6); e.degree = -3; return e; }},
        {"spline weight 0", [&] { entity e = cubic(6); e.weights = {1, 1, 0, 1, 1, 1}; return e; }},
        {"spline weight -1", [&] { entity e = cubic(6); e.weights = {1, 1, -1, 1, 1, 1}; return e; }},
        {"spline weight nan", [&] { entity e = cubic(6); e.weights = {1, nan, 1, 1, 1, 1}; return e; }},
        {"spline weights too few", [&] { entity e = cubic(6); e.weights = {1, 2}; return e; }},
        {"spline control inf", [&] { entity e = cubic(6); e.control[2].y = inf; return e; }},
        {"spline of fewer points than its order", [&] { entity e = cubic(3); e.knots.resize(7); return e; }},
        {"spline of a million knots, one too many", [&] { entity e = cubic(4); e.knots.assign(1000000, 0); return e; }},
        {"fit spline of one point", [&] { entity e; e.kind = entity_kind::spline; e.fit = {{1, 2, 3}}; return e; }},
        {"fit spline of one point twice", [&] { entity e; e.kind = entity_kind::spline; e.fit = {{1, 2, 3}, {1, 2, 3}}; return e; }},
        {"fit spline with nan", [&] { entity e; e.kind = entity_kind::spline; e.fit = {{1, 2, 3}, {nan, 0, 0}}; return e; }},
        {"spline with neither", [&] { entity e; e.kind = entity_kind::spline; return e; }},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.what);
        gathered g = primitives_of(c.make());
        // The count is per entity, not per bad value: an entity is counted once however many
        // fields are wrong.
        EXPECT_EQ(g.degenerates, 1);
        // Nothing may be left from the sound part either, such as the first segment of the
        // polyline whose last vertex has the infinite bulge.
        EXPECT_TRUE(g.primitives.empty());
    }
}

// A bad normal is forgiven, unlike the bad values above: the entity is kept and drawn in the
// default plane. The normal lying along an ellipse's major axis is different, because that vector
// is usable in itself but leaves no second axis.
TEST(BadInput, ZeroOrNanExtrusionIsTakenAsTheDefault) {
    for (vec3 n : {vec3{0, 0, 0}, vec3{NAN, NAN, NAN}, vec3{0, 0, INFINITY}}) {
        entity e = arc();
        e.extrusion = n;
        gathered g = primitives_of(e);
        // Fatal, because the lines below index the first primitive.
        ASSERT_EQ(g.primitives.size(), 1u);
        EXPECT_EQ(g.degenerates, 0);
        // Compared exactly: in the default frame a radius of 1 gives the axes (1, 0) and (0, 1)
        // with no rounding, so a frame built from the bad normal would show.
        EXPECT_EQ(g.primitives[0].arc.major.x, 1);
        EXPECT_EQ(g.primitives[0].arc.minor.y, 1);
    }
}

// Two kinds of skipping that must not count as degenerate: a whole polyline left out because its
// flags mark a mesh, and single vertices left out of a path that is otherwise drawn.
TEST(BadInput, MeshesArePassedOverAndFramePointsSkipped) {
    entity mesh;
    mesh.kind = entity_kind::polyline;
    // The vertex fields are x, y, z, bulge and flags. These three corners would make a good path,
    // so only the polyline's flags can be why nothing comes out.
    mesh.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}};
    // Bit 16 or bit 64 alone is enough, and 16 still decides when bit 8, which the path below
    // carries, is set as well.
    for (int flags : {16, 64, 16 | 8}) {
        mesh.flags = flags;
        gathered g = primitives_of(mesh);
        EXPECT_EQ(g.degenerates, 0);
        EXPECT_TRUE(g.primitives.empty());
    }
    entity p3;
    p3.kind = entity_kind::polyline;
    p3.flags = 8 | 1;
    // The second vertex carries flag 16 and lies far off at (9, 9, 9), so letting it through would
    // add a point and a curve. The heights 5, 6 and 7 differ to show that each vertex keeps its
    // own z.
    p3.vertices = {{0, 0, 5, 0, 0}, {9, 9, 9, 0, 16}, {1, 0, 6, 0, 0}, {1, 1, 7, 0, 0}};
    emitted out = emit_entity(p3, 0);
    ASSERT_EQ(out.g.curves.size(), 3u); /* the frame point is not on the path; closed */
    // Three vertices remain, and the closing piece from the last back to the first reuses stored
    // points, which gives 3 curves on 3 points.
    EXPECT_EQ(out.g.points.size(), 3u);
    EXPECT_EQ(out.g.points[0].z, 5);
    EXPECT_EQ(out.degenerates, 0);
}

/* TRACE, SOLID and 3DFACE: no primitive, degenerate as the default conversion
 * counts them (two of corners 0, 1, 2 or of 0, 3, 2 coinciding; a face
 * with corners 2 and 3 equal has three corners). */
TEST(BadInput, TraceAndFaceAreCountedAsTheDefaultConversionCountsThem) {
    // The expected count is written out for each set of corners, since the two kinds judge the
    // same corners differently.
    struct corner_case {
        entity_kind kind;
        vec3 c[4];
        int degenerate;
    };
    // Corners (0,0), (1,0), (1,1), (1,1) count 1 as a trace but 0 as a face, where they form a
    // triangle. A face whose corner 3 equals corner 0 still counts 1, because the triple 0, 3, 2
    // has then collapsed.
    const corner_case cases[] = {
        {entity_kind::trace, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0},
        {entity_kind::trace, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1},
        {entity_kind::trace, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, 1},
        {entity_kind::face, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, 0},
        {entity_kind::face, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 1},
        {entity_kind::face, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 1},
        {entity_kind::face, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0},
    };
    for (const corner_case &c : cases) {
        entity e;
        e.kind = c.kind;
        for (int k = 0; k < 4; ++k) e.corners[k] = c.c[k];
        gathered g = primitives_of(e);
        EXPECT_EQ(g.degenerates, c.degenerate);
        // Holds for the sound corners too: these kinds are only counted here, so an empty list
        // says nothing about degeneracy.
        EXPECT_TRUE(g.primitives.empty());
    }
}

/* Long splines and polylines go through in one pass (the time is measured
 * in bench/, not here). */
TEST(BadInput, LongSplineAndPolylineStream) {
    // The inner knots are all different, so each of the 200000 - 3 spans becomes one curve.
    entity s = cubic(200000);
    emitted out = emit_entity(s, 1e-6);
    EXPECT_EQ(out.g.curves.size(), 200000u - 3);
    entity p;
    p.kind = entity_kind::lwpolyline;
    // Odd vertices have bulge 0.25, so straight segments and arcs take turns. A bulge is the
    // tangent of a quarter of the arc's angle, so 0.25 means about 56 degrees and the arc stays
    // one curve. Neighbours are 0.5 apart in x, far over the tolerance, so no segment collapses.
    for (int k = 0; k < 300000; ++k) p.vertices.push_back({k * 0.5, (k % 3) * 0.5, 0, k % 2 ? 0.25 : 0});
    emitted line = emit_entity(p, 1e-6);
    EXPECT_EQ(line.degenerates, 0);
    // An open path of n vertices has n - 1 segments, and the curve count shows that none was
    // split, merged or dropped.
    EXPECT_EQ(line.g.curves.size(), 300000u - 1);
}

/* Primitives that are not finite or not sound, handed straight to the
 * emitter, are counted and written as nothing. */
TEST(BadInput, EmitterCountsBrokenPrimitives) {
    // These skip primitives_of, so the emitter has to catch them by its own checks. Map results
    // reach it in the same way, and a map can spoil a primitive that was sound when gathered.
    primitive segment;
    segment.kind = primitive_kind::segment;
    segment.a = {0, 0, 0};
    segment.b = {NAN, 0, 0};
    primitive arc_without_turn;
    arc_without_turn.kind = primitive_kind::conic_arc;
    arc_without_turn.arc.major = {1, 0, 0};
    arc_without_turn.arc.minor = {0, 1, 0};
    // The axes are sound and only the sweep is zero, so the arc has to be refused for its
    // parameters.
    arc_without_turn.arc.start = arc_without_turn.arc.end = 1;
    primitive loose_spline;
    loose_spline.kind = primitive_kind::spline;
    // Two points need at least three knots at any degree from 0 up, by points + degree + 1, so two
    // knots cannot fit.
    loose_spline.spline.control = {{0, 0, 0}, {1, 0, 0}};
    loose_spline.spline.knots = {0, 1};
    emitted out = emit_all({segment, arc_without_turn, loose_spline}, 0.1);
    EXPECT_EQ(out.degenerates, 3);
    EXPECT_TRUE(out.g.curves.empty());
}

/* A coordinate, radius or axis beyond 1e150 makes the entity one
 * degenerate (the mesh generator cannot square it); at 1e150 it is kept,
 * as many curves as any other of its kind. */
TEST(BadInput, MagnitudesBeyondTheBoundAreOneDegenerateEach) {
    struct magnitude_case {
        const char *what;
        std::function<entity()> make;
        // Does double duty: a nonzero value also means that no degenerate is expected.
        size_t curves; /* 0: one degenerate */
    };
    auto circle = [](vec3 at, double r) {
        entity e;
        e.kind = entity_kind::circle;
        e.at = at;
        e.radius = r;
        return e;
    };
    auto line = [](vec3 to) {
        entity e;
        e.kind = entity_kind::line;
        e.to = to;
        return e;
    };
    // The bound is inclusive: radius 1e150 gives the usual four quarters and 1.0000001e150 gives
    // nothing. The square of 1e150 is 1e300, which still fits a double, while 1e155 squared would
    // be 1e310 and overflow. Centres, end points and control points are held to the same bound as
    // radii, by magnitude, so -2e150 fails as well.
    const magnitude_case cases[] = {
        {"circle of radius 1e300", [&] { return circle({145, 85, 0}, 1e300); }, 0},
        {"circle of radius 1.0000001e150", [&] { return circle({0, 0, 0}, 1.0000001e150); }, 0},
        {"circle of radius 1e150", [&] { return circle({0, 0, 0}, 1e150); }, 4},
        {"circle about x = -2e150", [&] { return circle({-2e150, 0, 0}, 1); }, 0},
        {"line to y = 1e151", [&] { return line({0, 1e151, 0}); }, 0},
        {"line to z = -1e200", [&] { return line({0, 1, -1e200}); }, 0},
        {"line to x = 1e150", [&] { return line({1e150, 0, 0}); }, 1},
        {"point at x = 1e151", [&] { entity e; e.kind = entity_kind::point; e.at = {1e151, 0, 0}; return e; }, 0},
        {"ellipse of major axis 1e151", [&] { entity e = ellipse(); e.to = {1e151, 0, 0}; return e; }, 0},
        {"spline with a control point at 2e150", [&] { entity e = cubic(6); e.control[3].x = 2e150; return e; }, 0},
        {"arc of radius 1e155", [&] { entity e = arc(); e.radius = 1e155; return e; }, 0},
    };
    for (const magnitude_case &c : cases) {
        SCOPED_TRACE(c.what);
        emitted out = emit_entity(c.make(), 0.001);
        EXPECT_EQ(out.g.curves.size(), c.curves);
        EXPECT_EQ(out.degenerates, c.curves ? 0 : 1);
        // A refused point entity must not survive as a lone point, which the curve count alone
        // would miss.
        EXPECT_TRUE(out.g.lone_points.empty());
    }
}

} // namespace

namespace {

/* Entities of every kind filled with values from a hostile set, carried by
 * random maps and written: every point written is finite, no piece crashes,
 * no entity hangs. */
TEST(BadInput, HostileValuesGiveFiniteScripts) {
    // The fixed seed replays the same entities on each run. Values are taken from the engine with
    // %, not through a distribution, because the standard fixes the engine's sequence but leaves
    // the distributions' methods to the library.
    std::mt19937_64 random(42);
    // The values are picked for the arithmetic they upset: 1e300 overflows when squared, 1e-300
    // squares to zero, 5e-324 is the smallest positive double, at 1e17 neighbouring doubles are 16
    // apart, 2 * M_PI is a full turn, and 1 + 1e-13 is almost but not quite 1.
    const double nasty[] = {0, -0.0, 1, -1, 0.5, 3, 1e300, -1e300, 1e-300, NAN, INFINITY,
                            -INFINITY, 5e-324, 1e17, 2 * M_PI, 1e6, 1 + 1e-13};
    auto value = [&]() {
        // One draw in three is a whole number from -10 to 10, so ordinary shapes and exact
        // coincidences turn up as well. The cast comes before the subtraction, as an unsigned
        // remainder below 10 would otherwise wrap around.
        if (random() % 3 == 0) return static_cast<double>(static_cast<int>(random() % 21) - 10);
        return nasty[random() % (sizeof nasty / sizeof nasty[0])];
    };
    auto point = [&]() { return vec3{value(), value(), random() % 2 ? 0 : value()}; };
    const entity_kind kinds[] = {entity_kind::point,   entity_kind::line,    entity_kind::circle,
                                 entity_kind::arc,     entity_kind::lwpolyline, entity_kind::polyline,
                                 entity_kind::ellipse, entity_kind::spline,  entity_kind::trace,
                                 entity_kind::face};
    for (int round = 0; round < 3000; ++round) {
        entity e;
        e.kind = kinds[random() % (sizeof kinds / sizeof kinds[0])];
        e.at = point();
        e.to = point();
        if (random() % 2) e.extrusion = point();
        e.radius = value();
        e.start_angle = value();
        e.end_angle = value();
        e.ratio = value();
        e.start_parameter = value();
        e.end_parameter = value();
        e.elevation = random() % 2 ? 0 : value();
        // Covers bits 0 to 6, so closed paths, meshes and mixtures of both occur.
        e.flags = static_cast<int32_t>(random() % 128);
        int vertices = static_cast<int>(random() % 6);
        for (int k = 0; k < vertices; ++k)
            e.vertices.push_back({value(), value(), value(), random() % 2 ? 0 : value(),
                                  static_cast<int32_t>(random() % 32)});
        e.degree = static_cast<int32_t>(random() % 6);
        int control = static_cast<int>(random() % 8);
        for (int k = 0; k < control; ++k) e.control.push_back(point());
        // The count is one short, right or one too many with equal chance. It cannot go negative:
        // with no control points and degree 0 the least is 0.
        int knots = control + e.degree + 1 + static_cast<int>(random() % 3) - 1;
        double knot = 0;
        for (int k = 0; k < knots; ++k) {
            // The running sum does not decrease, and one step in three repeats the last knot. Once
            // it becomes infinite or NaN it does not come back.
            knot += random() % 3 == 0 ? 0 : std::fabs(value());
            // One knot in ten is replaced without touching the running sum, so a single knot can
            // fall out of order among good ones.
            e.knots.push_back(random() % 10 == 0 ? value() : knot);
        }
        if (random() % 3 == 0)
            for (int k = 0; k < control; ++k) e.weights.push_back(random() % 4 ? 1 + k : value());
        if (random() % 3 == 0) {
            int fit = static_cast<int>(random() % 5);
            for (int k = 0; k < fit; ++k) e.fit.push_back(point());
            // The control points go but the knots and weights made for them stay, so a fit spline
            // also has to cope with leftovers that match nothing.
            e.control.clear();
            e.has_start_tangent = random() % 2;
            e.start_tangent = point();
        }
        for (int k = 0; k < 4; ++k) e.corners[k] = point();

        gathered g = primitives_of(e);
        std::vector<primitive> mapped;
        affine_map m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.linear[r][c] = random() % 2 ? (r == c) : value();
        m.offset = point();
        for (const primitive &p : g.primitives) {
            // The unmapped primitive is kept beside its image, so both meet the same emitter and
            // point store. The image is added only when map_primitive accepts it.
            mapped.push_back(p);
            primitive q;
            if (map_primitive(m, p, &q)) mapped.push_back(q);
        }
        for (double tol : {0.0, 1e-6, 1.0}) {
            emitted out = emit_all(mapped, tol);
            for (const geo_point &p : out.g.points)
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << round;
            // Curves refer to points by numbers that start at 1, so 0 is as wrong as a number past
            // the end.
            for (int32_t n : out.g.curve_points) ASSERT_TRUE(n >= 1 && n <= static_cast<int32_t>(out.g.points.size()));
            std::string text = script_text(out.g, script_layout{});
            // Checked in the text as well as in the points, because the writer turns and moves
            // coordinates after the check above has seen them.
            ASSERT_EQ(text.find("nan"), std::string::npos) << round;
            ASSERT_EQ(text.find("inf"), std::string::npos) << round;
        }
    }
}

} // namespace
