// The whole drawing's geometry: entities to primitives, hand-worked per
// kind, and their numbered points and curves.
#include <gtest/gtest.h>

#include <array>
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

TEST(Shapes, LineAndCircleAsTheDefaultConversionWritesThem) {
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

/* The same far from the origin, with tolerance 0: the arcs still end at
 * the very vertices the lines end at. */
TEST(Shapes, SurveyPolylineArcsMeetTheirLinesExactly) {
    const double x0 = 4512345.125, y0 = 5412345.5;
    entity e = lwpolyline({{x0, y0, 0, 0}, {x0 + 2, y0, 0, 0}, {x0 + 2, y0 + 2, 0, 0.3},
                           {x0, y0 + 2, 0, -1}}, true);
    emitted out = emit_entity(e, 0);
    EXPECT_EQ(out.g.points.size(), 4u + 2 + 1); /* vertices, two centres, a half turn's middle */
    EXPECT_EQ(out.degenerates, 0);
    const geo_point &first = out.g.points[0];
    EXPECT_EQ(first.x, x0);
    EXPECT_EQ(first.y, y0);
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

/* Extrusion (1, 0, 0): |Nx| >= 1/64, so Ax = (0,0,1) x N = (0, 1, 0) and
 * Ay = N x Ax = (0, 0, 1); OCS (x, y, elevation) is world (elevation, x, y).
 * Extrusion (0.6, 0, 0.8): Ax = (0, 1, 0), Ay = (-0.8, 0, 0.6): OCS (1, 2)
 * at elevation 5 is (0, 1, 0) + 2 (-0.8, 0, 0.6) + 5 (0.6, 0, 0.8). */
TEST(Shapes, TiltedPolylineLiesInItsPlane) {
    entity e = lwpolyline({{0, 0, 0, 1}, {2, 0, 0, 0}, {2, 3, 0, 0}});
    e.extrusion = {1, 0, 0};
    e.elevation = 3;
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), 3u); /* two half-turn pieces, one line */
    std::vector<vec3> first = curve_points_of(out.g, 0), second = curve_points_of(out.g, 1);
    std::vector<vec3> line = curve_points_of(out.g, 2);
    expect_near(first[0], {3, 0, 0});
    expect_near(first[1], {3, 1, 0});
    expect_near(first[2], {3, 1, -1}); /* OCS (1, -1): the lower half */
    expect_near(second[2], {3, 2, 0});
    expect_near(line[0], {3, 2, 0});
    expect_near(line[1], {3, 2, 3});

    /* the same as a 2D POLYLINE: its elevation is the z of its own point,
     * the vertices' z is not read */
    entity old = e;
    old.kind = entity_kind::polyline;
    old.elevation = 0;
    old.at = {0, 0, 3};
    for (polyline_vertex &v : old.vertices) v.z = 99;
    emitted same = emit_entity(old, 0);
    ASSERT_EQ(same.g.points.size(), out.g.points.size());
    for (size_t k = 0; k < out.g.points.size(); ++k) {
        EXPECT_EQ(same.g.points[k].x, out.g.points[k].x);
        EXPECT_EQ(same.g.points[k].y, out.g.points[k].y);
        EXPECT_EQ(same.g.points[k].z, out.g.points[k].z);
    }

    entity tilted = lwpolyline({{0, 0, 0, 0}, {1, 2, 0, 0}});
    tilted.extrusion = {0.6, 0, 0.8};
    tilted.elevation = 5;
    emitted t = emit_entity(tilted, 0);
    ASSERT_EQ(t.g.curves.size(), 1u);
    expect_near(curve_points_of(t.g, 0)[0], {3, 0, 4});
    expect_near(curve_points_of(t.g, 0)[1], {1.4, 1, 5.2});

    /* |Nx|, |Ny| below 1/64: Ax = (0,1,0) x N */
    vec3 n{1.0 / 128, 0, 1};
    affine_map m = ocs_to_world(n);
    double len = std::sqrt(1 + 1.0 / (128 * 128));
    EXPECT_NEAR(m.linear[0][0], 1 / len, 1e-15);
    EXPECT_NEAR(m.linear[2][0], -1.0 / 128 / len, 1e-15);
    EXPECT_EQ(m.linear[1][0], 0);
}

TEST(Shapes, ZeroOrNanExtrusionIsTheDefault) {
    for (vec3 n : {vec3{0, 0, 0}, vec3{NAN, 0, 1}, vec3{0, INFINITY, 0}}) {
        affine_map m = ocs_to_world(n);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(m.linear[r][c], r == c ? 1 : 0);
    }
}

/* ELLIPSE centre (1, 2), major (3, 0), ratio 0.5: quarters through (4, 2),
 * (1, 3.5), (-2, 2), (1, 0.5), each {start, centre, major point, end}. */
TEST(Shapes, EllipseInQuarters) {
    entity e;
    e.kind = entity_kind::ellipse;
    e.at = {1, 2, 0};
    e.to = {3, 0, 0};
    e.ratio = 0.5;
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), 4u);
    const vec3 axis_points[5] = {{4, 2, 0}, {1, 3.5, 0}, {-2, 2, 0}, {1, 0.5, 0}, {4, 2, 0}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(out.g.curves[k].kind, curve_kind::ellipse_arc);
        std::vector<vec3> q = curve_points_of(out.g, k);
        expect_near(q[0], axis_points[k], 0);
        expect_near(q[1], {1, 2, 0}, 0);
        expect_near(q[2], {4, 2, 0}, 0);
        expect_near(q[3], axis_points[k + 1], 0);
    }
    EXPECT_EQ(out.g.points.size(), 5u);

    /* parameters 0.5 to 4: pieces end at pi/2 and pi */
    e.start_parameter = 0.5;
    e.end_parameter = 4;
    emitted part = emit_entity(e, 0);
    ASSERT_EQ(part.g.curves.size(), 3u);
    expect_near(curve_points_of(part.g, 0)[0], {1 + 3 * std::cos(0.5), 2 + 1.5 * std::sin(0.5), 0});
    expect_near(curve_points_of(part.g, 0)[3], {1, 3.5, 0}, 0);
    expect_near(curve_points_of(part.g, 1)[3], {-2, 2, 0}, 0);
    expect_near(curve_points_of(part.g, 2)[3], {1 + 3 * std::cos(4.0), 2 + 1.5 * std::sin(4.0), 0});

    /* ends a rounding off the axis vertices (parameters written with few
     * digits): no sliver piece beside them, nothing degenerate */
    e.start_parameter = 1.5707936732051033;
    e.end_parameter = 3.1415936732051035;
    emitted near_axes = emit_entity(e, 1e-3);
    EXPECT_EQ(near_axes.g.curves.size(), 1u);
    EXPECT_EQ(near_axes.degenerates, 0);
    EXPECT_EQ(emit_entity(e, 0).g.curves.size(), 3u); /* tolerance 0: slivers are pieces too */

    /* normal 0,0,-1: minor = N x major = (0, -1.5); written counter-clockwise
     * about +z from the other end */
    e.extrusion = {0, 0, -1};
    e.start_parameter = 0;
    e.end_parameter = 1;
    emitted mirrored = emit_entity(e, 0);
    ASSERT_EQ(mirrored.g.curves.size(), 1u);
    std::vector<vec3> m = curve_points_of(mirrored.g, 0);
    expect_near(m[0], {1 + 3 * std::cos(1.0), 2 - 1.5 * std::sin(1.0), 0});
    expect_near(m[3], {4, 2, 0}, 0);
}

/* A ratio above 1 (written so by some programs): the minor axis is the
 * longer one; the same ellipse, its quarters from the longer axis. Centre
 * (0, 0), major (0, 2), ratio 1.5: minor N x major = (-2, 0) x 1.5. */
TEST(Shapes, EllipseWithRatioAboveOneIsTheSameCurve) {
    entity e;
    e.kind = entity_kind::ellipse;
    e.to = {0, 2, 0};
    e.ratio = 1.5;
    e.start_parameter = 0;       /* (0, 2) */
    e.end_parameter = M_PI / 2;  /* (-3, 0) */
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), 1u);
    std::vector<vec3> q = curve_points_of(out.g, 0);
    expect_near(q[0], {0, 2, 0}, 1e-15);
    expect_near(q[2], {-3, 0, 0}, 1e-15); /* the longer axis */
    expect_near(q[3], {-3, 0, 0}, 1e-15);
    e.end_parameter = 2 * M_PI;
    EXPECT_EQ(emit_entity(e, 0).g.curves.size(), 4u);
}

/* An independent de Boor evaluation of a B-spline (rational when weights
 * are given) at u in [knots[p], knots[n]]. */
vec3 de_boor(int p, const std::vector<double> &t, const std::vector<vec3> &c,
             const std::vector<double> &w, double u) {
    size_t n = c.size();
    size_t k = static_cast<size_t>(p);
    while (k + 1 < n && !(u < t[k + 1])) ++k;
    std::vector<std::array<double, 4>> d(p + 1);
    for (int j = 0; j <= p; ++j) {
        const vec3 &q = c[k - p + j];
        double wj = w.empty() ? 1 : w[k - p + j];
        d[j] = {q.x * wj, q.y * wj, q.z * wj, wj};
    }
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            size_t i = k - p + j;
            double alpha = (u - t[i]) / (t[i + p + 1 - r] - t[i]);
            for (int m = 0; m < 4; ++m) d[j][m] = (1 - alpha) * d[j - 1][m] + alpha * d[j][m];
        }
    return {d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]};
}

/* A Bezier curve of any degree at s in [0, 1] (de Casteljau). */
vec3 bezier_at(std::vector<vec3> q, double s) {
    for (size_t r = 1; r < q.size(); ++r)
        for (size_t j = 0; j + r < q.size(); ++j)
            q[j] = {(1 - s) * q[j].x + s * q[j + 1].x, (1 - s) * q[j].y + s * q[j + 1].y,
                    (1 - s) * q[j].z + s * q[j + 1].z};
    return q[0];
}

/* Each Bezier piece, sampled, against de Boor on its knot span. */
void expect_pieces_match(const entity &e, const std::vector<std::pair<double, double>> &spans) {
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), spans.size());
    double size = 0;
    for (const vec3 &c : e.control) size = std::fmax(size, std::fmax(std::fabs(c.x), std::fabs(c.y)));
    for (size_t k = 0; k < spans.size(); ++k) {
        EXPECT_EQ(out.g.curves[k].kind, curve_kind::bezier);
        std::vector<vec3> q = curve_points_of(out.g, k);
        ASSERT_EQ(q.size(), static_cast<size_t>(e.degree + 1));
        for (int i = 0; i <= 20; ++i) {
            double s = i / 20.0;
            double u = spans[k].first + s * (spans[k].second - spans[k].first);
            vec3 want = de_boor(e.degree, e.knots, e.control, e.weights, u);
            vec3 got = bezier_at(q, s);
            EXPECT_LE(distance(got, want), 1e-9 * size) << "piece " << k << " at " << u;
        }
    }
}

entity spline(int degree, std::vector<double> knots, std::vector<vec3> control) {
    entity e;
    e.kind = entity_kind::spline;
    e.degree = degree;
    e.knots = std::move(knots);
    e.control = std::move(control);
    return e;
}

TEST(Shapes, ClampedCubicSplineIsOneBezierPerKnotSpan) {
    /* a double knot at 2 and an uneven span: four non-empty spans */
    entity e = spline(3, {0, 0, 0, 0, 1, 2, 2, 3.5, 4, 4, 4, 4},
                      {{0, 0, 0}, {1, 3, 0}, {3, 4, 1}, {5, -1, 0}, {7, 2, 0}, {8, 6, 2}, {10, 5, 0}, {12, 0, 0}});
    expect_pieces_match(e, {{0, 1}, {1, 2}, {2, 3.5}, {3.5, 4}});
    /* survey-sized coordinates: the same to 1e-9 of their size */
    entity far = e;
    for (vec3 &c : far.control) c = {c.x + 4512345.125, c.y + 5412345.5, c.z};
    expect_pieces_match(far, {{0, 1}, {1, 2}, {2, 3.5}, {3.5, 4}});
    /* quadratic and quintic */
    expect_pieces_match(spline(2, {0, 0, 0, 1, 3, 3, 3}, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}),
                        {{0, 1}, {1, 3}});
    expect_pieces_match(spline(5, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
                               {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 2, 0}, {4, 0, 1}, {5, 1, 0}}),
                        {{0, 1}});
}

/* A periodic cubic as written: uniform unclamped knots, the first three
 * control points repeated at the end; the pieces close on themselves. */
TEST(Shapes, PeriodicSplineFollowsFromItsKnots) {
    std::vector<vec3> ring = {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}};
    std::vector<vec3> control = ring;
    for (int k = 0; k < 3; ++k) control.push_back(ring[k]);
    std::vector<double> knots;
    for (int k = 0; k < 11; ++k) knots.push_back(k - 3);
    entity e = spline(3, knots, control);
    expect_pieces_match(e, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    emitted out = emit_entity(e, 0);
    EXPECT_EQ(out.g.curve_points.front(), out.g.curve_points.back()) << "closed";
    for (size_t k = 1; k < out.g.curves.size(); ++k)
        EXPECT_EQ(out.g.curve_points[out.g.curves[k].first],
                  out.g.curve_points[out.g.curves[k - 1].first + 3]);
}

/* A quarter of the unit circle as a rational quadratic: the lines' ends lie
 * on the circle and no chord strays from it by more than the bound. */
TEST(Shapes, RationalSplineIsLinesWithinTheChordBound) {
    for (double tol : {1e-3, 1e-9}) {
        SCOPED_TRACE(tol);
        entity e = spline(2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
        e.weights = {1, SQRT2 / 2, 1};
        emitted out = emit_entity(e, tol);
        double bound = std::fmax(tol, 1e-6 * SQRT2);
        ASSERT_GE(out.g.curves.size(), 2u);
        for (size_t k = 0; k < out.g.curves.size(); ++k) {
            EXPECT_EQ(out.g.curves[k].kind, curve_kind::line);
            std::vector<vec3> l = curve_points_of(out.g, k);
            EXPECT_NEAR(distance(l[0], {0, 0, 0}), 1, 1e-12);
            EXPECT_NEAR(distance(l[1], {0, 0, 0}), 1, 1e-12);
            double half = distance(l[0], l[1]) / 2;
            EXPECT_LE(1 - std::sqrt(1 - half * half), bound); /* sagitta */
        }
        expect_near(curve_points_of(out.g, 0)[0], {1, 0, 0});
        expect_near(curve_points_of(out.g, out.g.curves.size() - 1)[1], {0, 1, 0});
    }
}

/* Through fit points (0,0), (1,1), (2,0), (3,1) with chord-length
 * parameters: every fit point lies on the curve, and with end tangents the
 * curve leaves and arrives along them. */
TEST(Shapes, FitPointSplineInterpolates) {
    entity e;
    e.kind = entity_kind::spline;
    e.fit = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    for (bool tangents : {false, true}) {
        SCOPED_TRACE(tangents);
        e.has_start_tangent = e.has_end_tangent = tangents;
        e.start_tangent = {1, 0, 0};
        e.end_tangent = {0, 1, 0};
        emitted out = emit_entity(e, 0);
        ASSERT_EQ(out.g.curves.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            std::vector<vec3> q = curve_points_of(out.g, k);
            expect_near(q.front(), e.fit[k], 1e-12);
            expect_near(q.back(), e.fit[k + 1], 1e-12);
        }
        if (tangents) {
            std::vector<vec3> first = curve_points_of(out.g, 0), last = curve_points_of(out.g, 2);
            EXPECT_NEAR(first[1].y, 0, 1e-12);
            EXPECT_GT(first[1].x, 0);
            EXPECT_NEAR(last[2].x, 3, 1e-12);
            EXPECT_LT(last[2].y, 1);
        }
    }
}

/* Without end tangents the directions are estimated by the five-point rule:
 * for (0,0), (1,1), (2,0) the chords are q1 = (1,1), q2 = (1,-1), extended
 * q0 = 2 q1 - q2 = (1,3), q-1 = 2 q0 - q1 = (1,5); |q-1 x q0| = 2 and
 * |q1 x q2| = 2, so a = 1/2 and the start tangent is (q0 + q1) / 2 = (1, 2),
 * of size the chord length 2 sqrt 2; its first Bezier leg is u1 / 3 of it
 * (u1 = 1/2), and the end mirrors it. */
TEST(Shapes, FitPointEndTangentsAreEstimated) {
    entity e;
    e.kind = entity_kind::spline;
    e.fit = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), 2u);
    std::vector<vec3> first = curve_points_of(out.g, 0), last = curve_points_of(out.g, 1);
    double leg = 0.5 / 3 * 2 * SQRT2 / std::sqrt(5.0);
    expect_near(first[1], {leg, 2 * leg, 0});
    expect_near(last[2], {2 - leg, 2 * leg, 0});
}

/* Two fit points without tangents: the natural cubic is the straight line. */
TEST(Shapes, TwoFitPointsAreAStraightPiece) {
    entity e;
    e.kind = entity_kind::spline;
    e.fit = {{0, 0, 0}, {3, 6, 0}};
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), 1u);
    std::vector<vec3> q = curve_points_of(out.g, 0);
    expect_near(q[1], {1, 2, 0});
    expect_near(q[2], {2, 4, 0});
}

/* ARC sweeps: pieces strictly below half a turn, split evenly (as the
 * default conversion splits an arc of half a turn or more at its middle);
 * equal angles are the whole circle, in quarters. */
TEST(Shapes, ArcSweepsArePiecesBelowHalfATurn) {
    struct sweep_case {
        double start, end;
        int pieces;
        vec3 first, last;
    };
    const sweep_case cases[] = {
        {0, 90, 1, {1, 0, 0}, {0, 1, 0}},
        {0, 180, 2, {1, 0, 0}, {-1, 0, 0}},
        {0, 270, 2, {1, 0, 0}, {0, -1, 0}},
        {350, 10, 1, {std::cos(350 * M_PI / 180), std::sin(350 * M_PI / 180), 0}, {std::cos(10 * M_PI / 180), std::sin(10 * M_PI / 180), 0}},
        {90, -90, 2, {0, 1, 0}, {0, -1, 0}},
        {30, 30, 4, {1, 0, 0}, {1, 0, 0}},
        {0, 360, 4, {1, 0, 0}, {1, 0, 0}},
        {-720, 90, 1, {1, 0, 0}, {0, 1, 0}},
    };
    for (const sweep_case &c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.end);
        entity e;
        e.kind = entity_kind::arc;
        e.radius = 1;
        e.start_angle = c.start;
        e.end_angle = c.end;
        emitted out = emit_entity(e, 0);
        ASSERT_EQ(out.g.curves.size(), static_cast<size_t>(c.pieces));
        for (size_t k = 0; k < out.g.curves.size(); ++k) EXPECT_GT(turn_z(curve_points_of(out.g, k)), 0);
        expect_near(curve_points_of(out.g, 0)[0], c.first, 1e-15);
        expect_near(curve_points_of(out.g, c.pieces - 1)[2], c.last, 1e-15);
        if (c.pieces == 2) { /* split at the middle */
            EXPECT_NEAR(distance(curve_points_of(out.g, 0)[0], curve_points_of(out.g, 0)[2]),
                        distance(curve_points_of(out.g, 1)[0], curve_points_of(out.g, 1)[2]), 1e-12);
        }
    }
    /* the quarter points of a circle and an arc's ends at the axes meet
     * exactly, even with tolerance 0 */
    entity circle;
    circle.kind = entity_kind::circle;
    circle.radius = 2.5;
    circle.at = {0.1, 0.2, 0};
    entity quarter = circle;
    quarter.kind = entity_kind::arc;
    quarter.start_angle = 90;
    quarter.end_angle = 180;
    std::vector<primitive> both = primitives_of(circle).primitives;
    both.push_back(primitives_of(quarter).primitives.at(0));
    EXPECT_EQ(emit_all(both, 0).g.points.size(), 5u);
}

/* Fit points on one line, unevenly spaced: chord-length parameters make
 * the natural interpolant the line itself, every control point on it. */
TEST(Shapes, CollinearFitPointsGiveAStraightSpline) {
    entity e;
    e.kind = entity_kind::spline;
    e.fit = {{0, 0, 0}, {0.5, 1, 0}, {3, 6, 0}, {3.25, 6.5, 0}, {8, 16, 0}};
    emitted out = emit_entity(e, 0);
    ASSERT_EQ(out.g.curves.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        for (const vec3 &p : curve_points_of(out.g, k)) EXPECT_NEAR(p.y, 2 * p.x, 1e-12);
}

} // namespace
