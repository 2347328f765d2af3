// The whole drawing's geometry: entities to primitives, hand-worked per
// kind, and their numbered points and curves.
#include <gtest/gtest.h>

#include <cmath>

#include "shapes_helpers.h"

namespace {

const double SQRT2 = std::sqrt(2.0);

void expect_near(const vec3 &got, const vec3 &want, double eps = 1e-12) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

/* z of (start - centre) x (end - centre): positive for an arc below 180
 * degrees that runs counter-clockwise about +z. */
double turn_z(const std::vector<vec3> &arc) {
    vec3 a{arc[0].x - arc[1].x, arc[0].y - arc[1].y, 0};
    vec3 b{arc[2].x - arc[1].x, arc[2].y - arc[1].y, 0};
    return a.x * b.y - a.y * b.x;
}

TEST(Shapes, LineAndCircleAsTheClassicRunWritesThem) {
    entity line;
    line.kind = entity_kind::line;
    line.at = {0, 0, 0};
    line.to = {1, 0, 0};
    entity circle;
    circle.kind = entity_kind::circle;
    circle.at = {1, 0, 0};
    circle.radius = 1;
    std::vector<primitive> ps = primitives_of(line).primitives;
    for (const primitive &p : primitives_of(circle).primitives) ps.push_back(p);
    emitted out = emit_all(ps, 0.01);
    script_layout layout;
    layout.source_name = "a.dxf";
    layout.tol = 0.01;
    EXPECT_EQ(script_text(out.g, layout),
              "/* Converted from AutoCad DXF file: a.dxf */\n"
              "/* Tolerance 0.01: 5 points / 5 curves */\n\n"
              "u = 1; \nlc = 1 ;\n\n"
              "Point (1) = {0 *u, 0 *u, 0 *u, lc} ;\n"
              "Point (4) = {1 *u, -1 *u, 0 *u, lc} ;\n"
              "Point (2) = {1 *u, 0 *u, 0 *u, lc} ;\n"
              "Point (5) = {1 *u, 1 *u, 0 *u, lc} ;\n"
              "Point (3) = {2 *u, 0 *u, 0 *u, lc} ;\n"
              "\n"
              "Line (1) = {1, 2} ;\n"
              "Circle (2) = {3, 2, 5} ;\n"
              "Circle (3) = {5, 2, 1} ;\n"
              "Circle (4) = {1, 2, 4} ;\n"
              "Circle (5) = {4, 2, 3} ;\n"
              "\n");
}

/* One bulge arc per case: the polyline's two vertices, the bulge, and the
 * circle worked by hand: its centre, radius, and the written arc's ends
 * (counter-clockwise, so from the second vertex for a negative bulge). */
TEST(Shapes, BulgeArcsHaveTheirCentreAndRadius) {
    struct bulge_case {
        const char *what;
        polyline_vertex from, to;
        vec3 centre;
        double radius;
        int pieces;
        vec3 first, last; /* ends of the written pieces */
    };
    const double quarter = SQRT2 - 1; /* tan(22.5 degrees) */
    const bulge_case cases[] = {
        {"half turn ccw: the lower half", {0, 0, 0, 1}, {2, 0, 0, 0}, {1, 0, 0}, 1, 2, {0, 0, 0}, {2, 0, 0}},
        {"half turn cw: the upper half, from its end", {0, 0, 0, -1}, {2, 0, 0, 0}, {1, 0, 0}, 1, 2, {2, 0, 0}, {0, 0, 0}},
        {"quarter ccw about the origin", {1, 0, 0, quarter}, {0, 1, 0, 0}, {0, 0, 0}, 1, 1, {1, 0, 0}, {0, 1, 0}},
        /* b = -0.5: 4 atan 0.5 = 106.26 degrees cw; centre (2, 0) + f (0, 4)
         * with f = (1 - 0.25) / (4 (-0.5)) = -0.375; r = 4 (1.25) / 2 */
        {"negative bulge below half a turn", {0, 0, 0, -0.5}, {4, 0, 0, 0}, {2, -1.5, 0}, 2.5, 1, {4, 0, 0}, {0, 0, 0}},
        /* b = 3: theta = 4 atan 3 = 287.3 degrees ccw; f = (1 - 9) / 12 = -2/3,
         * the centre (1, 0) + f (0, 2) below the chord; r = 2 (10) / 12 */
        {"bulge above one: more than half a turn", {0, 0, 0, 3}, {2, 0, 0, 0}, {1, -4.0 / 3, 0}, 5.0 / 3, 2, {0, 0, 0}, {2, 0, 0}},
    };
    for (const bulge_case &c : cases) {
        SCOPED_TRACE(c.what);
        gathered g = primitives_of(lwpolyline({c.from, c.to}));
        ASSERT_EQ(g.primitives.size(), 1u);
        EXPECT_EQ(g.degenerates, 0);
        emitted out = emit_all(g.primitives, 1e-9);
        ASSERT_EQ(out.g.curves.size(), static_cast<size_t>(c.pieces));
        for (size_t k = 0; k < out.g.curves.size(); ++k) {
            EXPECT_EQ(out.g.curves[k].kind, curve_kind::circle_arc);
            std::vector<vec3> arc = curve_points_of(out.g, k);
            expect_near(arc[1], c.centre);
            EXPECT_NEAR(distance(arc[0], arc[1]), c.radius, 1e-12);
            EXPECT_NEAR(distance(arc[2], arc[1]), c.radius, 1e-12);
            EXPECT_GT(turn_z(arc), 0) << "counter-clockwise and below half a turn";
        }
        expect_near(curve_points_of(out.g, 0)[0], c.first);
        expect_near(curve_points_of(out.g, c.pieces - 1)[2], c.last);
    }
}

/* Closed: three lines and the closing bulge from the last vertex (0, 2) to
 * the first, a half turn ccw about (0, 1) through (-1, 1). */
TEST(Shapes, ClosedPolylineIsClosedByTheLastVertexBulge) {
    entity e = lwpolyline({{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}, {0, 2, 0, 1}}, true);
    emitted out = emit_entity(e, 1e-9);
    ASSERT_EQ(out.g.curves.size(), 5u);
    EXPECT_EQ(out.degenerates, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out.g.curves[k].kind, curve_kind::line);
    std::vector<vec3> first = curve_points_of(out.g, 3), second = curve_points_of(out.g, 4);
    expect_near(first[0], {0, 2, 0});
    expect_near(first[1], {0, 1, 0});
    expect_near(first[2], {-1, 1, 0});
    expect_near(second[2], {0, 0, 0});
    /* the arc's ends are the very vertices the lines end at */
    EXPECT_EQ(out.g.curve_points[out.g.curves[3].first], out.g.curve_points[out.g.curves[2].first + 1]);
    EXPECT_EQ(out.g.curve_points[out.g.curves[4].first + 2], out.g.curve_points[0]);
    EXPECT_EQ(out.g.points.size(), 6u);
}

TEST(Shapes, RepeatedVerticesAreOneDegenerateSegmentEach) {
    entity e = lwpolyline({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0.5}, {1, 1, 0, 0}, {0, 0, 0, 0}}, true);
    emitted out = emit_entity(e, 0);
    EXPECT_EQ(out.g.curves.size(), 3u); /* the closing segment from (0, 0) to (0, 0) too */
    EXPECT_EQ(out.degenerates, 2);
}

/* ARC at OCS centre (5, 2), radius 1, 0 to 90 degrees, extrusion 0,0,-1:
 * the OCS x axis is the world's -x, so the arc lies about (-5, 2) from
 * (-6, 2) clockwise to (-5, 3); written counter-clockwise from (-5, 3). */
TEST(Shapes, MirroredArcIsAtTheMirroredPlaceCounterClockwise) {
    entity arc;
    arc.kind = entity_kind::arc;
    arc.at = {5, 2, 0};
    arc.radius = 1;
    arc.start_angle = 0;
    arc.end_angle = 90;
    arc.extrusion = {0, 0, -1};
    emitted out = emit_entity(arc, 0);
    ASSERT_EQ(out.g.curves.size(), 1u);
    std::vector<vec3> a = curve_points_of(out.g, 0);
    EXPECT_EQ(a[0].x, -5);
    EXPECT_EQ(a[0].y, 3);
    EXPECT_EQ(a[1].x, -5);
    EXPECT_EQ(a[1].y, 2);
    EXPECT_EQ(a[2].x, -6);
    EXPECT_EQ(a[2].y, 2);
    EXPECT_GT(turn_z(a), 0);
}

} // namespace
