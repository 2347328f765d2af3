/* test_regions.cpp -- the regions stage on hand-built drawings with known
 * regions: the number of surfaces and holes, and every surface's area as
 * its statements' own curves give it (each loop closed, outer loops
 * counter-clockwise, holes clockwise, no curve twice in one surface)
 * against the area worked out by hand, to 1e-9 relative. Also what is
 * embedded, the limit on pieces, planes, the grid's crossings against a
 * test of every pair, group names and the mesh size text. */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "region_statements.h"
#include "regions.h"
#include "stages.h"
#include "regions_geometry.h"

using namespace regions_test;

namespace {

struct outcome {
    regions_status status;
    regions_result result;
    statements st;
    std::string text;
};

outcome run(drawing *d, surface_mode mode = surface_mode::even_odd, bool layers = false,
            uint64_t max_curves = 100000000) {
    regions_options o;
    o.tol = d->tol;
    o.mode = mode;
    o.layers = layers;
    o.max_curves = max_curves;
    outcome out;
    out.status = build_regions(&d->g, o, add_point, d, &out.result);
    if (out.status == regions_status::ok) {
        out.text = regions_statements(d->g, out.result, o);
        out.st = read_statements(out.text);
    }
    return out;
}

/* Every surface's area from its loops, after checking each loop is closed
 * and oriented and no curve appears twice in one surface. */
std::vector<double> surface_areas(const geometry &g, const statements &st) {
    std::vector<double> areas;
    for (const std::vector<int32_t> &surface : st.surfaces) {
        double area = 0;
        std::set<int32_t> used;
        for (size_t i = 0; i < surface.size(); i++) {
            const std::vector<int32_t> &loop = st.loops.at(size_t(surface[i]) - 1);
            EXPECT_FALSE(loop.empty());
            for (size_t j = 0; j < loop.size(); j++) {
                EXPECT_EQ(run_ends(g, loop[j]).second, run_ends(g, loop[(j + 1) % loop.size()]).first)
                    << "loop " << surface[i] << " not closed after curve " << loop[j];
                EXPECT_TRUE(used.insert(std::abs(loop[j])).second) << "curve " << loop[j] << " twice";
            }
            double a = loop_area(g, loop);
            if (i == 0) EXPECT_GT(a, 0) << "outer loop " << surface[i] << " runs clockwise";
            else EXPECT_LT(a, 0) << "hole loop " << surface[i] << " runs counter-clockwise";
            area += a;
        }
        areas.push_back(area);
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

struct region_case {
    const char *name;
    std::function<void(drawing *)> build;
    surface_mode mode;
    size_t surfaces;
    int64_t holes;
    std::vector<double> areas; /* ascending */
    int64_t open;
};

const double r15 = 1.5;

std::vector<region_case> region_cases() {
    std::vector<region_case> cases;
    auto rect = [](drawing *d, double x0, double y0, double x1, double y1) {
        d->line(x0, y0, x1, y0), d->line(x1, y0, x1, y1), d->line(x1, y1, x0, y1), d->line(x0, y1, x0, y0);
    };
    cases.push_back({"rectangle_with_circular_hole",
                     [=](drawing *d) { rect(d, 0, 0, 10, 6), d->circle(5, 3, r15); },
                     surface_mode::even_odd, 1, 1, {60 - pi * r15 * r15}, 0});
    auto island = [=](drawing *d) { rect(d, 0, 0, 10, 10), rect(d, 2, 2, 8, 8), d->circle(5, 5, 1); };
    cases.push_back({"island_in_hole", island, surface_mode::even_odd, 2, 1, {pi, 64}, 0});
    cases.push_back({"island_in_hole_all", island, surface_mode::all, 3, 2, {pi, 36 - pi, 64}, 0});
    /* A plate 20 x 12 with corners rounded by 3 and a hole 2 x 2; its LINE
     * and ARC pieces in random order, the lines in random direction. */
    cases.push_back({"plate_of_lines_and_arcs_shuffled",
                     [=](drawing *d) {
                         struct piece {
                             int kind;
                             double v[5];
                         };
                         std::vector<piece> pieces = {
                             {0, {3, 0, 17, 0}},    {0, {20, 3, 20, 9}}, {0, {17, 12, 3, 12}},
                             {0, {0, 9, 0, 3}},     {1, {17, 3, 3, 270, 360}}, {1, {17, 9, 3, 0, 90}},
                             {1, {3, 9, 3, 90, 180}}, {1, {3, 3, 3, 180, 270}}, {0, {9, 5, 11, 5}},
                             {0, {11, 5, 11, 7}},   {0, {11, 7, 9, 7}},  {0, {9, 7, 9, 5}}};
                         std::mt19937 rng(7);
                         std::shuffle(pieces.begin(), pieces.end(), rng);
                         for (const piece &p : pieces) {
                             if (p.kind == 1) d->arc(p.v[0], p.v[1], p.v[2], p.v[3], p.v[4]);
                             else if (rng() % 2) d->line(p.v[2], p.v[3], p.v[0], p.v[1]);
                             else d->line(p.v[0], p.v[1], p.v[2], p.v[3]);
                         }
                     },
                     surface_mode::even_odd, 1, 1, {240 - (4 - pi) * 9 - 4}, 0});
    cases.push_back({"t_junction_partition",
                     [=](drawing *d) { rect(d, 0, 0, 10, 4), d->line(4, 0, 4, 4); },
                     surface_mode::even_odd, 2, 0, {16, 24}, 0});
    cases.push_back({"two_crossing_lines_cut_a_square_in_four",
                     [=](drawing *d) { rect(d, 0, 0, 4, 4), d->line(0, 0, 4, 4), d->line(0, 4, 4, 0); },
                     surface_mode::even_odd, 4, 0, {4, 4, 4, 4}, 0});
    cases.push_back({"two_crossing_lines_overshooting_the_square",
                     [=](drawing *d) { rect(d, 0, 0, 4, 4), d->line(-1, 1, 5, 1), d->line(3, -1, 3, 5); },
                     surface_mode::even_odd, 4, 0, {1, 3, 3, 9}, 4});
    cases.push_back({"duplicated_overlapping_edge",
                     [=](drawing *d) { rect(d, 0, 0, 4, 4), d->line(3, 0, 1, 0), d->line(4, 0, 0, 0); },
                     surface_mode::even_odd, 1, 0, {16}, 0});
    cases.push_back({"end_points_jittered_by_a_tenth_of_tol",
                     [=](drawing *d) {
                         d->tol = 1e-3;
                         std::mt19937 rng(3);
                         std::uniform_real_distribution<double> j(-1e-4, 1e-4);
                         auto line = [&](double x0, double y0, double x1, double y1) {
                             d->line(x0 + j(rng), y0 + j(rng), x1 + j(rng), y1 + j(rng));
                         };
                         line(0, 0, 10, 0), line(10, 0, 10, 6), line(10, 6, 0, 6), line(0, 6, 0, 0);
                         line(4, 2, 6, 2), line(6, 2, 6, 4), line(6, 4, 4, 4), line(4, 4, 4, 2);
                     },
                     surface_mode::even_odd, 1, 1, {-1}, 0});
    cases.push_back({"slot_of_two_arcs_and_two_lines",
                     [=](drawing *d) {
                         d->arc(8, 0, 1, 270, 90), d->line(8, 1, 2, 1), d->arc(2, 0, 1, 90, 270), d->line(2, -1, 8, -1);
                     },
                     surface_mode::even_odd, 1, 0, {12 + pi}, 0});
    cases.push_back({"elliptic_hole_in_a_square",
                     [=](drawing *d) { rect(d, -5, -5, 5, 5), d->ellipse(0.5, -0.25, 3, 1.5, 0.4); },
                     surface_mode::even_odd, 1, 1, {100 - pi * 4.5}, 0});
    cases.push_back({"two_squares_sharing_an_edge_drawn_twice",
                     [=](drawing *d) { rect(d, 0, 0, 2, 2), rect(d, 2, 0, 4, 2); },
                     surface_mode::even_odd, 2, 0, {4, 4}, 0});
    cases.push_back({"four_nested_squares",
                     [=](drawing *d) { rect(d, 0, 0, 8, 8), rect(d, 1, 1, 7, 7), rect(d, 2, 2, 6, 6), rect(d, 3, 3, 5, 5); },
                     surface_mode::even_odd, 2, 2, {16 - 4, 64 - 36}, 0});
    cases.push_back({"gap_above_tol_leaves_it_open",
                     [=](drawing *d) {
                         d->tol = 1e-3;
                         d->line(0, 0, 4, 0), d->line(4, 0, 4, 4), d->line(4, 4, 0, 4), d->line(0, 4, 0, 0.01);
                     },
                     surface_mode::even_odd, 0, 0, {}, 4});
    cases.push_back({"line_drawn_twice_and_arc_drawn_twice_bound_nothing",
                     [=](drawing *d) { d->line(0, 0, 4, 0), d->line(4, 0, 0, 0), d->arc(0, 0, 1, 10, 60), d->arc(0, 0, 1, 10, 60); },
                     surface_mode::even_odd, 0, 0, {}, 2});
    cases.push_back({"squares_in_two_planes_and_one_upright",
                     [=](drawing *d) {
                         for (double z : {0.0, 5.0}) {
                             d->line(0, 0, 1, 0, 0, z), d->line(1, 0, 1, 1, 0, z), d->line(1, 1, 0, 1, 0, z), d->line(0, 1, 0, 0, 0, z);
                         }
                         auto up = [&](double x0, double z0, double x1, double z1) {
                             d->curve(curve_kind::line, {d->point(x0, 3, z0), d->point(x1, 3, z1)});
                         };
                         up(0, 0, 1, 0), up(1, 0, 1, 1), up(1, 1, 0, 1), up(0, 1, 0, 0);
                     },
                     /* The upright square's top and bottom sides lie in the
                      * planes z = 1 and z = 0: two open curves there. */
                     surface_mode::even_odd, 2, 0, {1, 1}, 2});
    /* A plate and, touching its top and left sides, a body whose corner is
     * a 270-degree arc of radius 4 about (-16, 16), with a hole of radius
     * 3 about the same centre: the ray from the hole's leftmost point runs
     * through the node where the arc meets the plate's side. Body: the
     * 270-degree sector (12 pi) and the quadrilateral of its centre,
     * (-16, 12), (0, 0) and (-12, 16) (64); the corner sliver 16 - 4 pi. */
    auto corner_arc = [=](drawing *d) {
        rect(d, -20, -20, 20, 20), d->arc(-16, 16, 4, 0, 270), d->line(-16, 12, 0, 0), d->line(0, 0, -12, 16);
        d->circle(-16, 16, 3);
    };
    cases.push_back({"hole_beside_a_node_of_the_ray", corner_arc, surface_mode::even_odd, 3, 1,
                     {16 - 4 * pi, 64 + 3 * pi, 1520 - 8 * pi}, 0});
    cases.push_back({"hole_beside_a_node_of_the_ray_all", corner_arc, surface_mode::all, 4, 1,
                     {16 - 4 * pi, 9 * pi, 64 + 3 * pi, 1520 - 8 * pi}, 0});
    return cases;
}

void PrintTo(const region_case &c, std::ostream *os) { *os << c.name; }

class Regions : public testing::TestWithParam<region_case> {};

TEST_P(Regions, SurfacesHolesAndAreas) {
    const region_case &c = GetParam();
    drawing d;
    c.build(&d);
    outcome out = run(&d, c.mode);
    ASSERT_EQ(out.status, regions_status::ok);
    EXPECT_TRUE(out.st.unread.empty()) << out.st.unread.front();
    EXPECT_EQ(out.st.surfaces.size(), c.surfaces) << out.text;
    EXPECT_EQ(out.result.surfaces.size(), c.surfaces);
    EXPECT_EQ(out.result.holes, c.holes);
    EXPECT_EQ(out.result.open_curves, c.open);
    std::vector<double> areas = surface_areas(d.g, out.st);
    ASSERT_EQ(areas.size(), c.areas.size()) << out.text;
    for (size_t i = 0; i < areas.size(); i++) {
        if (c.areas[i] < 0) continue; /* jittered: checked below */
        EXPECT_NEAR(areas[i], c.areas[i], 1e-9 * c.areas[i]) << "surface " << i << "\n" << out.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, Regions, testing::ValuesIn(region_cases()),
                         [](const testing::TestParamInfo<region_case> &i) { return std::string(i.param.name); });

TEST(RegionsJitter, AreaWithinTheJitter) {
    /* The same rectangle with a hole, exact and jittered by tol / 10: the
     * areas differ by no more than the jitter allows (perimeter x 1e-4). */
    drawing exact;
    exact.line(0, 0, 10, 0), exact.line(10, 0, 10, 6), exact.line(10, 6, 0, 6), exact.line(0, 6, 0, 0);
    exact.line(4, 2, 6, 2), exact.line(6, 2, 6, 4), exact.line(6, 4, 4, 4), exact.line(4, 4, 4, 2);
    outcome e = run(&exact);
    std::vector<double> a = surface_areas(exact.g, e.st);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NEAR(a[0], 56, 1e-12);
    drawing jittered;
    for (const region_case &c : region_cases())
        if (std::string(c.name) == "end_points_jittered_by_a_tenth_of_tol") c.build(&jittered);
    outcome j = run(&jittered);
    std::vector<double> b = surface_areas(jittered.g, j.st);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(b[0], 56, 40 * 2e-4);
    EXPECT_EQ(jittered.g.points.size(), 8u);
}

TEST(RegionsSplit, PiecesReplaceTheCurveTheyCameFrom) {
    /* The partition ends on the middle of the bottom and top lines: those
     * two become two pieces each, in their own place, on their own layer. */
    drawing d;
    d.g.layers.push_back("outline");
    d.line(0, 0, 10, 0, 1), d.line(10, 0, 10, 4, 1), d.line(10, 4, 0, 4, 1), d.line(0, 4, 0, 0, 1);
    d.line(4, 0, 4, 4, 0);
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    ASSERT_EQ(d.g.curves.size(), 7u);
    EXPECT_EQ(out.result.pieces_added, 2);
    const int32_t expected_layers[] = {1, 1, 1, 1, 1, 1, 0};
    for (size_t c = 0; c < 7; c++) EXPECT_EQ(d.g.curves[c].layer, expected_layers[c]);
    /* Curves 1 and 2 run (0,0) -> (4,0) -> (10,0). */
    EXPECT_EQ(pt(d.g, run_ends(d.g, 1).second).x, 4);
    EXPECT_EQ(run_ends(d.g, 1).second, run_ends(d.g, 2).first);
    EXPECT_EQ(pt(d.g, run_ends(d.g, 2).second).x, 10);
}

TEST(RegionsSplit, CrossingArcsAndLinesGetOneSharedPoint) {
    /* Two circles crossing and a line through both: every crossing is one
     * point shared by the pieces on both curves. */
    drawing d;
    d.circle(0, 0, 2), d.circle(2.5, 0.3, 2), d.line(-3, -0.7, 5, 0.9);
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    /* Circle-circle 2, line-circle 2 + 2: 6 crossings, 12 pieces more. */
    EXPECT_EQ(out.result.pieces_added, 12);
    /* Faces: the lens and the two moons, each cut in two by the line. */
    EXPECT_EQ(out.st.surfaces.size(), 6u) << out.text;
    std::vector<double> areas = surface_areas(d.g, out.st);
    double total = 0;
    for (double a : areas) total += a;
    /* Union of two circles of radius 2 at distance D. */
    double dist = std::hypot(2.5, 0.3), lens = 2 * 4 * std::acos(dist / 4) - dist / 2 * std::sqrt(16 - dist * dist);
    EXPECT_NEAR(total, 2 * pi * 4 - lens, 1e-9 * total);
    EXPECT_EQ(out.result.open_curves, 2); /* the line's two outer ends */
}

TEST(RegionsEmbedded, CurvesAndPointsInsideASurface) {
    drawing d;
    d.line(0, 0, 10, 0), d.line(10, 0, 10, 10), d.line(10, 10, 0, 10), d.line(0, 10, 0, 0);
    d.line(2, 2, 3, 3);  /* a loose line inside */
    d.line(0, 5, 2, 5);  /* a branch from the outline */
    d.circle(7, 7, 1);   /* a hole, with a point inside it */
    d.lone(5, 5), d.lone(7, 7.2), d.lone(20, 20), d.lone(10, 0);
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    ASSERT_EQ(out.st.surfaces.size(), 1u) << out.text;
    std::vector<int32_t> curves = out.st.embedded_curves[0];
    std::sort(curves.begin(), curves.end());
    /* The outline's left side is split where the branch meets it. */
    ASSERT_EQ(curves.size(), 2u) << out.text;
    EXPECT_EQ(pt(d.g, run_ends(d.g, curves[0]).first).x, 2);
    EXPECT_EQ(pt(d.g, run_ends(d.g, curves[1]).second).x, 2);
    ASSERT_EQ(out.st.embedded_points[0].size(), 1u) << out.text;
    EXPECT_EQ(pt(d.g, out.st.embedded_points[0][0]).x, 5);
    EXPECT_EQ(out.result.open_curves, 2);
    std::vector<double> areas = surface_areas(d.g, out.st);
    EXPECT_NEAR(areas[0], 100 - pi, 1e-9 * 100);
}

TEST(RegionsEmbedded, BridgeBetweenOutlineAndHoleIsNoLoopCurve) {
    /* A square hole tied to the outline by a line: one face whose walk runs
     * along the bridge both ways; the bridge is embedded, the hole a hole. */
    drawing d;
    d.line(0, 0, 10, 0), d.line(10, 0, 10, 10), d.line(10, 10, 0, 10), d.line(0, 10, 0, 0);
    d.line(4, 4, 6, 4), d.line(6, 4, 6, 6), d.line(6, 6, 4, 6), d.line(4, 6, 4, 4);
    d.line(6, 5, 10, 5);
    outcome out = run(&d, surface_mode::all);
    ASSERT_EQ(out.status, regions_status::ok);
    /* The inner square shares the component, so it is a surface too. */
    ASSERT_EQ(out.st.surfaces.size(), 2u) << out.text;
    std::vector<double> areas = surface_areas(d.g, out.st);
    EXPECT_NEAR(areas[0], 4, 1e-12);
    EXPECT_NEAR(areas[1], 96, 1e-12);
    size_t embedded = out.st.embedded_curves[0].size() + out.st.embedded_curves[1].size();
    EXPECT_EQ(embedded, 1u) << out.text;
}

TEST(RegionsEmbedded, NothingOutsideIsEmbeddedFromARayThroughANode) {
    /* A circle of four quarter arcs meeting at exact points and, level with
     * its lowest point (where two arcs meet, right below the centre), a
     * line and a point far to its right. */
    drawing d;
    const int32_t quarter[] = {d.point(1, 0), d.point(0, 1), d.point(-1, 0), d.point(0, -1)}, centre = d.point(0, 0);
    for (int q = 0; q < 4; q++) d.curve(curve_kind::circle_arc, {quarter[q], centre, quarter[(q + 1) % 4]});
    d.line(5, -1, 6, -1);
    d.lone(7, -1);
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    ASSERT_EQ(out.st.surfaces.size(), 1u) << out.text;
    EXPECT_TRUE(out.st.embedded_curves[0].empty()) << out.text;
    EXPECT_TRUE(out.st.embedded_points[0].empty()) << out.text;
}

TEST(RegionsEmbedded, QuadrilateralNextToATJunctionNearAnEnd) {
    /* Inside a frame, a quadrilateral closed by a crossing, a chain of lines
     * from it into a rectangle, and a line that starts 0.00015 off and
     * 0.0086 before the end of its neighbour (a T-junction within tol next
     * to an end): the quadrilateral and the rectangle are holes, the chain
     * is embedded. */
    drawing d;
    d.tol = 1e-3;
    const double lines[][4] = {
        {-1100, 700, -50, 700}, {-50, 700, -50, 1070}, {-50, 1070, -1100, 1070}, {-1100, 1070, -1100, 700},
        {-907.456965000896, 929.152304963409, -909.75, 912.433823707838},
        {-909.75, 912.433823707838, -903.75, 911.5375},
        {-903.75, 911.5375, -901.129276874545, 928.207756005824},
        {-901.129276874545, 928.207756005824, -946.129276874545, 932.114037768902},
        {-946.129276874545, 932.114037768902, -957.379276874545, 932.113890154732},
        {-957.379276874545, 932.113890154732, -951.75, 932.1625},
        {-957.370723125451, 932.114037768902, -968.620723125451, 931.725897302078},
        {-968.620723125451, 931.725897302078, -1002.37072312545, 928.207756005824},
        {-1002.37072312545, 928.207756005824, -999.75, 911.5375},
        {-999.75, 911.5375, -999.75, 794.9875},
        {-1005, 789.3625, -898.5, 789.3625}, {-898.5, 789.3625, -898.5, 795.0625},
        {-898.5, 795.0625, -1005, 795.0625}, {-1005, 795.0625, -1005, 789.3625}};
    for (const auto &l : lines) d.line(l[0], l[1], l[2], l[3]);
    /* The quadrilateral: where its first side crosses its fourth, then the
     * corners between. */
    const double *a = lines[4], *b = lines[7];
    double ux = a[2] - a[0], uy = a[3] - a[1], vx = b[2] - b[0], vy = b[3] - b[1];
    double t = ((b[0] - a[0]) * vy - (b[1] - a[1]) * vx) / (ux * vy - uy * vx);
    std::vector<std::pair<double, double>> quad = {
        {a[0] + t * ux, a[1] + t * uy}, {a[2], a[3]}, {lines[5][2], lines[5][3]}, {b[0], b[1]}};
    double twice = 0;
    for (size_t i = 0; i < quad.size(); i++)
        twice += quad[i].first * quad[(i + 1) % 4].second - quad[(i + 1) % 4].first * quad[i].second;
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    ASSERT_EQ(out.st.surfaces.size(), 1u) << out.text;
    EXPECT_EQ(out.result.holes, 2) << out.text;
    std::vector<double> areas = surface_areas(d.g, out.st);
    EXPECT_NEAR(areas[0], 1050 * 370 - 106.5 * 5.7 - std::fabs(twice) / 2, 1e-9 * 388500) << out.text;
    /* The chain: both sides of the crossing's tail, the pieces between the
     * quadrilateral and the rectangle, and the spur back from the end. */
    EXPECT_GE(out.st.embedded_curves[0].size(), 6u) << out.text;
}

TEST(RegionsLimit, TooManyPiecesStopsBeforeChangingTheDrawing) {
    /* 40 lines through a common disc, each crossing every other: 780
     * crossings, 1560 pieces more. */
    drawing d;
    for (int i = 0; i < 40; i++) {
        double a = pi * i / 40 + 0.01;
        d.line(10 * std::cos(a) + 0.001 * i, 10 * std::sin(a), -10 * std::cos(a), -10 * std::sin(a) + 0.002 * i);
    }
    geometry before = d.g;
    outcome out = run(&d, surface_mode::even_odd, false, 1000);
    EXPECT_EQ(out.status, regions_status::too_many_pieces);
    EXPECT_EQ(d.g.points.size(), before.points.size());
    EXPECT_EQ(d.g.curves.size(), before.curves.size());
    regions_options o;
    o.max_curves = 1000;
    EXPECT_EQ(regions_limit_message(o), "Drawing needs more than 1000 pieces to split its crossings (see --max-curves)");
    drawing enough;
    enough.g = before;
    enough.tol = d.tol;
    outcome ok = run(&enough, surface_mode::even_odd, false, 40 + 1560);
    EXPECT_EQ(ok.status, regions_status::ok);
}

TEST(RegionsLimit, FindingsOnlyCountedPastTheirShareGiveTheSameScript) {
    /* The 40 crossing lines above, in a square. With the findings held
     * for 10 pieces only, the search counts the rest, then searches again
     * below the limit (same script, on one thread and on four), or stops
     * over it with the drawing unchanged. */
    drawing base;
    for (int i = 0; i < 40; i++) {
        double a = pi * i / 40 + 0.01;
        base.line(10 * std::cos(a) + 0.001 * i, 10 * std::sin(a), -10 * std::cos(a), -10 * std::sin(a) + 0.002 * i);
    }
    base.line(-12, -12, 12, -12), base.line(12, -12, 12, 12), base.line(12, 12, -12, 12), base.line(-12, 12, -12, -12);
    drawing whole = base;
    outcome reference = run(&whole);
    ASSERT_EQ(reference.status, regions_status::ok);
    EXPECT_GT(reference.result.pieces_added, 1500); /* 1560 less a few too short */
    for (int helpers : {0, 3})
        for (uint64_t max_curves : {uint64_t(1000), uint64_t(100000000)}) {
            SCOPED_TRACE(helpers);
            drawing d = base;
            regions_options o;
            o.tol = d.tol;
            o.helpers = helpers;
            o.max_curves = max_curves;
            o.pieces_kept = 10;
            regions_result r;
            regions_status status = build_regions(&d.g, o, add_point, &d, &r);
            if (max_curves == 1000) {
                EXPECT_EQ(status, regions_status::too_many_pieces);
                EXPECT_EQ(d.g.points.size(), base.g.points.size());
                EXPECT_EQ(d.g.curve_points, base.g.curve_points);
                continue;
            }
            ASSERT_EQ(status, regions_status::ok);
            EXPECT_EQ(regions_statements(d.g, r, o), reference.text);
            EXPECT_EQ(d.g.curve_points, whole.g.curve_points);
            EXPECT_EQ(r.pieces_added, reference.result.pieces_added);
        }
}

/* The count a search makes once it only counts (past pieces_kept) never
 * passes the true one: on random lines and circles, the least limit the
 * search that keeps everything passes is passed with pieces_kept 1 too
 * (same script), on one thread and on four; one below it stops both. */
TEST(RegionsLimit, CountingOnlyNeverStopsADrawingWithinTheLimit) {
    for (uint32_t seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, 100), radius(2, 30);
        drawing base;
        for (int i = 0; i < 40; i++) base.line(coord(rng), coord(rng), coord(rng), coord(rng));
        for (int i = 0; i < 25; i++) base.circle(coord(rng), coord(rng), radius(rng));
        auto attempt = [&](uint64_t max_curves, int64_t kept, int helpers, std::string *text) {
            drawing d = base;
            regions_options o;
            o.tol = d.tol;
            o.max_curves = max_curves;
            o.pieces_kept = kept;
            o.helpers = helpers;
            regions_result r;
            regions_status status = build_regions(&d.g, o, add_point, &d, &r);
            if (status == regions_status::ok && text) *text = regions_statements(d.g, r, o);
            return status;
        };
        uint64_t lo = base.g.curves.size(), hi = 100000; /* fails at lo, passes at hi */
        ASSERT_EQ(attempt(lo, INT64_MAX, 0, nullptr), regions_status::too_many_pieces);
        ASSERT_EQ(attempt(hi, INT64_MAX, 0, nullptr), regions_status::ok);
        while (hi - lo > 1) {
            uint64_t mid = lo + (hi - lo) / 2;
            (attempt(mid, INT64_MAX, 0, nullptr) == regions_status::ok ? hi : lo) = mid;
        }
        SCOPED_TRACE(hi);
        std::string whole;
        ASSERT_EQ(attempt(hi, INT64_MAX, 0, &whole), regions_status::ok);
        for (int helpers : {0, 3}) {
            std::string counted;
            EXPECT_EQ(attempt(hi, 1, helpers, &counted), regions_status::ok);
            EXPECT_EQ(counted, whole);
            EXPECT_EQ(attempt(hi / 2, 1, helpers, nullptr), regions_status::too_many_pieces);
        }
    }
}

/* The grid's crossings against every pair tested directly, on random
 * segments: each proper crossing splits both segments once. */
TEST(RegionsGrid, CrossingsOfRandomSegmentsAgainstEveryPair) {
    for (uint32_t seed = 1; seed <= 20; seed++) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, 100), len(0.5, seed % 2 ? 60 : 8);
        std::uniform_real_distribution<double> turn(0, 2 * pi);
        drawing d;
        d.tol = 1e-9;
        struct seg {
            double x0, y0, x1, y1;
        };
        std::vector<seg> segs;
        for (int i = 0; i < 300; i++) {
            double x = coord(rng), y = coord(rng), l = len(rng), a = turn(rng);
            segs.push_back({x, y, x + l * std::cos(a), y + l * std::sin(a)});
            d.line(segs.back().x0, segs.back().y0, segs.back().x1, segs.back().y1);
        }
        int64_t crossings = 0;
        auto side = [](double ax, double ay, double bx, double by, double px, double py) {
            double c = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
            return c > 0 ? 1 : c < 0 ? -1 : 0;
        };
        for (size_t i = 0; i < segs.size(); i++)
            for (size_t j = i + 1; j < segs.size(); j++) {
                const seg &p = segs[i], &q = segs[j];
                if (side(p.x0, p.y0, p.x1, p.y1, q.x0, q.y0) * side(p.x0, p.y0, p.x1, p.y1, q.x1, q.y1) < 0 &&
                    side(q.x0, q.y0, q.x1, q.y1, p.x0, p.y0) * side(q.x0, q.y0, q.x1, q.y1, p.x1, p.y1) < 0)
                    crossings++;
            }
        outcome out = run(&d);
        ASSERT_EQ(out.status, regions_status::ok);
        EXPECT_EQ(out.result.pieces_added, 2 * crossings) << "seed " << seed;
    }
}

/* A grid built for a band of rows, in the frame of the grid of all the
 * shapes, is that grid's cells of those rows with the same shapes in the
 * same order, whether it is given every shape or only those whose boxes
 * come within two rows of the band (in their order); the long shapes are
 * the same. Random lines, arcs, circles, an ellipse and Bezier pieces; for
 * odd seeds a few lines far longer than the field (long shapes, and cells
 * too many to number). */
TEST(RegionsGrid, BandOfRowsIsTheWholeGridsRows) {
    using namespace regions_detail;
    for (uint32_t seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(0, 100), len(0.5, 6), turn(0, 2 * pi);
        drawing d;
        d.tol = 0;
        for (int i = 0; i < 400; i++) {
            double x = coord(rng), y = coord(rng), l = seed % 2 && i % 97 == 0 ? 5e5 : len(rng), a = turn(rng);
            if (i % 3 == 0) d.arc(x, y, l, 0, 100 + 40 * double(i % 5));
            else d.line(x, y, x + l * std::cos(a), y + l * std::sin(a));
        }
        d.circle(50, 50, 30);
        d.ellipse(20, 70, 8, 3, 0.3);
        d.curve(curve_kind::bezier, {d.point(0, 0), d.point(10, 40), d.point(30, -5), d.point(44, 12)});
        std::vector<int32_t> curves(d.g.curves.size());
        for (size_t c = 0; c < curves.size(); c++) curves[c] = int32_t(c);
        std::vector<shape> all_shapes, shapes;
        std::vector<xy> ctrl;
        std::vector<uint8_t> made;
        make_shapes(d.g, curves, 0, &all_shapes, &ctrl, &made);
        for (size_t i = 0; i < all_shapes.size(); i++)
            if (made[i]) shapes.push_back(all_shapes[i]);
        const double margin = 0.01;
        grid whole;
        build_grid(shapes, ctrl, margin, 0, &whole);
        ASSERT_EQ(whole.long_shapes.empty(), seed % 2 == 0);
        std::vector<box> boxes;
        std::vector<double> sizes;
        box all;
        shape_bounds(shapes, ctrl, margin, 0, &boxes, &sizes, &all);
        EXPECT_EQ(cell_side(sizes, all, margin), whole.cell);
        EXPECT_EQ(all.x0, whole.x0);
        EXPECT_EQ(all.y0, whole.y0);
        const int64_t first = whole.row_at(0), last = whole.row_at(whole.cells() - 1);
        for (int64_t lo = first - 1; lo <= last + 1; lo += 3 + int64_t(seed % 4)) {
            grid_band band{whole.x0, whole.y0, whole.cell, lo, lo + int64_t(seed % 4)};
            std::vector<int32_t> near; /* shapes within two rows of the band */
            for (size_t i = 0; i < shapes.size(); i++)
                if (whole.row(boxes[i].y1) + 2 >= band.row_lo && whole.row(boxes[i].y0) - 2 <= band.row_hi)
                    near.push_back(int32_t(i));
            std::vector<shape> subset;
            for (int32_t i : near) subset.push_back(shapes[size_t(i)]);
            for (bool only_near : {false, true}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " rows " + std::to_string(lo) +
                             (only_near ? " near shapes" : " every shape"));
                grid part;
                build_grid(only_near ? subset : shapes, ctrl, margin, 0, &part, nullptr, &band);
                auto shape_of = [&](int32_t item) { return only_near ? near[size_t(item)] : item; };
                std::vector<std::vector<int64_t>> expected, got;
                for (size_t c = 0; c < whole.cells(); c++) {
                    if (whole.row_at(c) < band.row_lo || whole.row_at(c) > band.row_hi) continue;
                    expected.push_back({whole.row_at(c), whole.col_at(c)});
                    for (uint64_t k = whole.start[c]; k < whole.start[c + 1]; k++) expected.back().push_back(whole.items[k]);
                }
                for (size_t c = 0; c < part.cells(); c++) {
                    got.push_back({part.row_at(c), part.col_at(c)});
                    for (uint64_t k = part.start[c]; k < part.start[c + 1]; k++) got.back().push_back(shape_of(part.items[k]));
                }
                EXPECT_EQ(got, expected);
                std::vector<int32_t> long_expected, long_got;
                for (int32_t i : whole.long_shapes)
                    if (!only_near || std::binary_search(near.begin(), near.end(), i)) long_expected.push_back(i);
                for (int32_t i : part.long_shapes) long_got.push_back(shape_of(i));
                EXPECT_EQ(long_got, long_expected);
            }
        }
    }
}

/* Crossings, touches and T-junctions with elliptic and Bezier pieces, and
 * a Bezier piece crossing itself: the surfaces, the holes, the open
 * curves, the pieces added and every surface's area, worked out by hand.
 * The arch is the cubic Bezier (0,0) (1,2) (2,2) (3,0): x = 3t,
 * y = 6t(1 - t); y = c crosses it at t = (1 -+ w) / 2 with
 * w = sqrt(1 - 2c / 3), and the arch's part above y = c has area 3 w^3 / 2
 * (for c = 1: 1 / sqrt 3). */
struct crossing_case {
    const char *name;
    std::function<void(drawing *)> build;
    surface_mode mode;
    size_t surfaces;
    int64_t holes, open, pieces_added;
    std::vector<double> areas; /* ascending */
};

std::vector<crossing_case> crossing_cases() {
    const double root3 = std::sqrt(3.0);
    auto arch = [](drawing *d, double lift) {
        d->curve(curve_kind::bezier, {d->point(0, lift), d->point(1, 2 + lift), d->point(2, 2 + lift), d->point(3, lift)});
    };
    std::vector<crossing_case> cases;
    /* y = 1 cuts the ellipse x^2/16 + y^2/4 = 1: the cap above is 8 times
     * the unit circle's segment above 1/2, pi/3 - sqrt(3)/4. */
    const double cap = 8 * (pi / 3 - root3 / 4);
    cases.push_back({"line_crossing_an_ellipse", [](drawing *d) { d->ellipse(0, 0, 4, 2, 0), d->line(-6, 1, 6, 1); },
                     surface_mode::even_odd, 2, 0, 2, 4, {cap, 8 * pi - cap}});
    cases.push_back({"line_crossing_a_bezier",
                     [=](drawing *d) { arch(d, 0), d->line(0, 0, 3, 0), d->line(-1, 1, 4, 1); },
                     surface_mode::even_odd, 2, 0, 2, 4, {1 / root3, 3 - 1 / root3}});
    /* The arch and the arch upside down, 2 higher: y = 2 - 6t(1 - t), they
     * cross where t(1 - t) = 1/6 and bound a lens of 6 w^3, w = 1 / sqrt 3. */
    cases.push_back({"two_beziers_crossing",
                     [](drawing *d) {
                         d->curve(curve_kind::bezier, {d->point(0, 0), d->point(1, 2), d->point(2, 2), d->point(3, 0)});
                         d->curve(curve_kind::bezier, {d->point(0, 2), d->point(1, 0), d->point(2, 0), d->point(3, 2)});
                     },
                     surface_mode::even_odd, 1, 0, 4, 4, {6 / (3 * root3)}});
    /* The tangent at t = pi/4 of the ellipse (4 cos t, 2 sin t) touches it
     * at one point: the line and the quadrant each split once there. */
    cases.push_back({"line_tangent_to_an_ellipse",
                     [](drawing *d) {
                         double px = 2 * std::sqrt(2.0), py = std::sqrt(2.0);
                         d->ellipse(0, 0, 4, 2, 0), d->line(px + 4, py - 2, px - 4, py + 2);
                     },
                     surface_mode::even_odd, 1, 0, 2, 2, {8 * pi}});
    /* The arch ends on the circle of radius 2.5 about (1.5, -2), inside two
     * of its quarters; between arch and circle lies the arch's 3 less the
     * circle's segment above y = 0 (half angle acos 0.8). */
    const double segment = 6.25 * (std::acos(0.8) - 0.48);
    cases.push_back({"bezier_ending_on_an_arc",
                     [=](drawing *d) { d->circle(1.5, -2, 2.5), arch(d, 0); },
                     surface_mode::even_odd, 2, 0, 0, 2, {3 - segment, 6.25 * pi}});
    /* y = 54 t (1 - t)(t - 1/3)(t - 2/3), x = 3t as a quartic Bezier,
     * closed by its chord, which it crosses at x = 1 and x = 2: three faces
     * of 162 |F(b) - F(a)|, F(t) = -t^5/5 + t^4/2 - 11 t^3/27 + t^2/9. */
    auto F = [](double t) { return -std::pow(t, 5) / 5 + std::pow(t, 4) / 2 - 11 * std::pow(t, 3) / 27 + t * t / 9; };
    const double outer = 162 * (F(1.0 / 3) - F(0)), inner = 162 * (F(1.0 / 3) - F(2.0 / 3));
    cases.push_back({"bezier_closed_by_a_chord_it_crosses_twice",
                     [](drawing *d) {
                         d->curve(curve_kind::bezier, {d->point(0, 0), d->point(0.75, 3), d->point(1.5, -5),
                                                       d->point(2.25, 3), d->point(3, 0)});
                         d->line(3, 0, 0, 0);
                     },
                     surface_mode::even_odd, 3, 0, 0, 4, {outer, outer, inner}});
    /* x = s^2, y = s^3 - s for s = 3t - 3/2 crosses itself at (1, 0)
     * (s = -1 and 1) about a loop of 8/15; the loop is split once more. */
    cases.push_back({"bezier_crossing_itself",
                     [](drawing *d) {
                         d->curve(curve_kind::bezier, {d->point(2.25, -1.875), d->point(-0.75, 3.875),
                                                       d->point(-0.75, -3.875), d->point(2.25, 1.875)});
                     },
                     surface_mode::even_odd, 1, 0, 2, 3, {8.0 / 15}});
    /* The arch, its chord and y = 1 drawn 50 times over: the regions of
     * one, 7 pieces left of 150 curves. */
    cases.push_back({"bezier_and_line_drawn_fifty_times",
                     [=](drawing *d) {
                         for (int k = 0; k < 50; k++) arch(d, 0), d->line(0, 0, 3, 0), d->line(-1, 1, 4, 1);
                     },
                     surface_mode::even_odd, 2, 0, 2, 7 - 150, {1 / root3, 3 - 1 / root3}});
    /* A straight Bezier piece from (1, 0) to (4, 0) over the chord from
     * (0, 0) to (3, 0): where they overlap they are kept once. */
    cases.push_back({"straight_bezier_over_a_line",
                     [=](drawing *d) {
                         arch(d, 0), d->line(0, 0, 3, 0);
                         d->curve(curve_kind::bezier, {d->point(1, 0), d->point(2, 0), d->point(3, 0), d->point(4, 0)});
                     },
                     surface_mode::even_odd, 1, 0, 1, 1, {3}});
    /* The ellipse, y = 1 and x = 0, every face: the quadrant points
     * (0, -+2) split x = 0, the lines cross at (0, 1). */
    cases.push_back({"ellipse_and_lines_every_face",
                     [](drawing *d) { d->ellipse(0, 0, 4, 2, 0), d->line(-6, 1, 6, 1), d->line(0, -3, 0, 3); },
                     surface_mode::all, 4, 0, 4, 8,
                     {cap / 2, cap / 2, 4 * pi - cap / 2, 4 * pi - cap / 2}});
    return cases;
}

void PrintTo(const crossing_case &c, std::ostream *os) { *os << c.name; }

class RegionsCrossings : public testing::TestWithParam<crossing_case> {};

TEST_P(RegionsCrossings, SurfacesHolesAndAreas) {
    const crossing_case &c = GetParam();
    drawing d;
    c.build(&d);
    outcome out = run(&d, c.mode);
    ASSERT_EQ(out.status, regions_status::ok);
    EXPECT_TRUE(out.st.unread.empty()) << out.st.unread.front();
    EXPECT_EQ(out.result.crossings_left, 0);
    EXPECT_EQ(regions_note(out.result), "");
    EXPECT_EQ(out.st.surfaces.size(), c.surfaces) << out.text;
    EXPECT_EQ(out.result.holes, c.holes);
    EXPECT_EQ(out.result.open_curves, c.open);
    EXPECT_EQ(out.result.pieces_added, c.pieces_added);
    std::vector<double> areas = surface_areas(d.g, out.st);
    ASSERT_EQ(areas.size(), c.areas.size()) << out.text;
    std::vector<double> expected = c.areas;
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < areas.size(); i++)
        EXPECT_NEAR(areas[i], expected[i], 1e-9 * expected[i]) << "surface " << i << "\n" << out.text;
}

INSTANTIATE_TEST_SUITE_P(Drawings, RegionsCrossings, testing::ValuesIn(crossing_cases()),
                         [](const testing::TestParamInfo<crossing_case> &i) { return std::string(i.param.name); });

TEST(RegionsFlat, BezierOutlineAreaIsExact) {
    /* A lens of a straight line and one cubic Bezier from (0,0) to (3,0)
     * with control points (1,2), (2,2): the curve is x = 3t, y = 6t(1 - t),
     * whose area over the line is 3. */
    drawing d;
    d.curve(curve_kind::bezier, {d.point(0, 0), d.point(1, 2), d.point(2, 2), d.point(3, 0)});
    d.line(0, 0, 3, 0);
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    ASSERT_EQ(out.result.surfaces.size(), 1u) << out.text;
    EXPECT_NEAR(out.result.surfaces[0].area, 3, 1e-12);
}

TEST(RegionsGroups, NamesCannotEndTheStringStatementOrComment) {
    struct name_case {
        std::string raw, written;
    };
    const std::vector<name_case> cases = {
        {"walls", "walls"},
        {"say \"hi\"", "say _hi_"},
        {"back\\slash", "back_slash"},
        {"end */ here", "end __ here"},
        {"open /* here", "open __ here"},
        {"two\nlines\r", "two_lines_"},
        {"System \"x\"", "System _x_"},
        {"", "_"},
        {"T\xc3\xbcr", "T\xc3\xbcr"},      /* well-formed UTF-8 stays */
        {"bad\xff\xc3", "bad__"},         /* ill-formed bytes do not */
        {"line\xe2\x80\xa8sep", "line_sep"}, /* U+2028 */
        {"a//b", "a__b"},
        {"walls", "walls_2"},            /* taken */
        {"say _hi_", "say _hi__2"},
    };
    std::vector<std::string> raw;
    for (const name_case &c : cases) raw.push_back(c.raw);
    std::vector<std::string> written = regions_group_names(raw);
    ASSERT_EQ(written.size(), cases.size());
    std::set<std::string> unique(written.begin(), written.end());
    EXPECT_EQ(unique.size(), written.size());
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(written[i], cases[i].written) << i;
        for (char ch : written[i]) {
            EXPECT_NE(ch, '"');
            EXPECT_NE(ch, '\\');
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20);
        }
        EXPECT_EQ(written[i].find("*/"), std::string::npos);
    }
}

TEST(RegionsGroups, EveryCurveAndSurfaceInOneGroup) {
    drawing d;
    d.g.layers = {"0", "plate \"A\"", "holes */", "plate _A_"};
    d.line(0, 0, 10, 0, 1), d.line(10, 0, 10, 6, 1), d.line(10, 6, 0, 6, 1), d.line(0, 6, 0, 0, 3);
    d.circle(5, 3, 1, 2);
    d.line(20, 0, 21, 1, 7); /* a layer number outside the register: "0" */
    outcome out = run(&d, surface_mode::even_odd, true);
    ASSERT_EQ(out.status, regions_status::ok);
    EXPECT_TRUE(out.st.unread.empty()) << out.text;
    std::set<int32_t> curves, surfaces;
    std::set<std::string> names;
    for (const auto &g : out.st.physical_curves) {
        EXPECT_TRUE(names.insert(g.first).second);
        for (int32_t c : g.second) EXPECT_TRUE(curves.insert(c).second);
    }
    EXPECT_EQ(curves.size(), d.g.curves.size());
    for (const auto &g : out.st.physical_surfaces)
        for (int32_t s : g.second) EXPECT_TRUE(surfaces.insert(s).second);
    EXPECT_EQ(surfaces.size(), 1u);
    /* Three of the outline's four sides lie on "plate \"A\"". */
    ASSERT_EQ(out.st.physical_surfaces.size(), 1u);
    EXPECT_EQ(out.st.physical_surfaces[0].first, "plate _A_");
    EXPECT_NE(out.text.find("Physical Curve (\"plate _A__2\") = {4} ;"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("Physical Curve (\"holes __\") = {5, 6, 7, 8} ;"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("Physical Curve (\"0\") = {9} ;"), std::string::npos) << out.text;
}

TEST(RegionsText, MeshSizeAndSummary) {
    struct lc_case {
        double extent, given;
        const char *text;
    };
    const lc_case cases[] = {
        {120, 0, "2.4"},       {1, 0, "0.02"},          {5000, 0, "100"},      {0.12, 0, "0.0024"},
        {1234, 0, "25"},       {999, 0, "20"},          {4512345.125, 0, "90000"}, {0, 0, "1"},
        {-5, 0, "1"},          {std::numeric_limits<double>::infinity(), 0, "1"},     {120, 0.5, "0.5"},     {120, 1e-7, "1e-07"},
        {120, -1, "2.4"},      {5e20, 0, "1.0e+19"},
    };
    for (const lc_case &c : cases) EXPECT_EQ(regions_lc_text(c.extent, c.given), c.text) << c.extent;
    double v = 0;
    EXPECT_TRUE(regions_parse_lc("0.25", &v));
    EXPECT_EQ(v, 0.25);
    for (const char *bad : {"", " 1", "1;", "0", "-1", "nan", "inf", "1e999", "abc", "1\n"})
        EXPECT_FALSE(regions_parse_lc(bad, &v)) << bad;
    regions_result r;
    r.surfaces.resize(12);
    r.holes = 3;
    r.open_curves = 4;
    EXPECT_EQ(regions_summary_line(r), "surfaces 12 (3 holes), 4 curves left open");
    EXPECT_EQ(regions_note(r), "");
}

} // namespace

namespace {

/* Axis-parallel segments on a lattice, overlapping, crossing, ending on each
 * other and drawn twice, against a flood fill of the lattice's unit cells:
 * with every bounded face a surface, the surfaces are the connected regions
 * of cells the fill from outside cannot reach, and their areas add up to
 * the number of those cells. */
TEST(RegionsLattice, FacesAgainstAFloodFillOfCells) {
    const int n = 10;
    size_t surfaces_seen = 0;
    for (uint32_t seed = 1; seed <= 150; seed++) {
        std::mt19937 rng(seed);
        /* wall_h[x][y]: the lattice edge (x,y)-(x+1,y) is drawn; wall_v
         * likewise for (x,y)-(x,y+1). */
        std::vector<std::vector<int>> wall_h(n, std::vector<int>(n + 1, 0)), wall_v(n + 1, std::vector<int>(n, 0));
        drawing d;
        int segments = 12 + int(seed % 24);
        for (int i = 0; i < segments; i++) {
            bool horizontal = rng() % 2;
            int len = 1 + int(rng() % 6);
            int x = int(rng() % (horizontal ? n - len + 1 : n + 1)), y = int(rng() % (horizontal ? n + 1 : n - len + 1));
            int x1 = horizontal ? x + len : x, y1 = horizontal ? y : y + len;
            for (int k = 0; k < len; k++) (horizontal ? wall_h[size_t(x + k)][size_t(y)] : wall_v[size_t(x)][size_t(y + k)]) = 1;
            if (rng() % 2) d.line(x, y, x1, y1);
            else d.line(x1, y1, x, y);
        }
        /* Cells (i, j) of the lattice grown by one ring; fill from (0, 0). */
        const int m = n + 2;
        std::vector<int> region(size_t(m * m), -1);
        auto blocked = [&](int i, int j, int di, int dj) {
            /* between cell (i, j) and (i + di, j + dj), grown coordinates */
            int x = i - 1, y = j - 1;
            if (di == 1) return x + 1 >= 0 && x + 1 <= n && y >= 0 && y < n && wall_v[size_t(x + 1)][size_t(y)];
            if (di == -1) return x >= 0 && x <= n && y >= 0 && y < n && wall_v[size_t(x)][size_t(y)];
            if (dj == 1) return y + 1 >= 0 && y + 1 <= n && x >= 0 && x < n && wall_h[size_t(x)][size_t(y + 1)];
            return y >= 0 && y <= n && x >= 0 && x < n && wall_h[size_t(x)][size_t(y)];
        };
        int regions = 0;
        for (int start = 0; start < m * m; start++) {
            if (region[size_t(start)] >= 0) continue;
            std::vector<int> todo{start};
            region[size_t(start)] = regions;
            while (!todo.empty()) {
                int c = todo.back();
                todo.pop_back();
                int i = c % m, j = c / m;
                const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto &s : steps) {
                    int a = i + s[0], b = j + s[1];
                    if (a < 0 || b < 0 || a >= m || b >= m || region[size_t(b * m + a)] >= 0 || blocked(i, j, s[0], s[1])) continue;
                    region[size_t(b * m + a)] = regions;
                    todo.push_back(b * m + a);
                }
            }
            regions++;
        }
        int enclosed = 0;
        for (int r : region) enclosed += r != 0;
        outcome out = run(&d, surface_mode::all);
        ASSERT_EQ(out.status, regions_status::ok);
        EXPECT_EQ(out.st.surfaces.size(), size_t(regions - 1)) << "seed " << seed << "\n" << out.text;
        double total = 0;
        for (double a : surface_areas(d.g, out.st)) {
            EXPECT_GT(a, 0.5);
            EXPECT_NEAR(a, std::round(a), 1e-9);
            total += a;
        }
        EXPECT_NEAR(total, enclosed, 1e-9) << "seed " << seed;
        surfaces_seen += out.st.surfaces.size();
    }
    EXPECT_GT(surfaces_seen, 300u); /* the drawings do enclose regions */
}

} // namespace

namespace {

/* Every loop of a result closed by point numbers and every surface's loops
 * free of repeated curves: what the mesh generator needs whatever the input. */
void expect_sound(const geometry &g, const regions_result &r) {
    for (size_t i = 0; i < r.surfaces.size(); i++) {
        std::set<int32_t> used;
        std::vector<int32_t> loops{r.surfaces[i].outer_loop};
        const regions_span holes = regions_holes(r, i);
        loops.insert(loops.end(), holes.begin(), holes.end());
        for (int32_t k : loops) {
            ASSERT_GE(k, 1);
            ASSERT_LE(size_t(k), regions_loop_count(r));
            const regions_span loop = regions_loop(r, k);
            ASSERT_FALSE(loop.empty());
            for (size_t j = 0; j < loop.size(); j++) {
                ASSERT_GE(std::abs(loop[j]), 1);
                ASSERT_LE(size_t(std::abs(loop[j])), g.curves.size());
                EXPECT_EQ(run_ends(g, loop[j]).second, run_ends(g, loop[(j + 1) % loop.size()]).first);
                EXPECT_TRUE(used.insert(std::abs(loop[j])).second);
            }
        }
    }
}

/* Random clutter on a small lattice: lines (some of no length), arcs and
 * circles (radius 0 too) crossing, touching, overlapping and ending on each
 * other, with tol 0 and 1e-3; with flat shapes also ellipses and Beziers
 * (crossings left unsplit), arcs of one point, points that are not numbers
 * or not there. Every loop must close; without flat shapes every face
 * boundary falls into closed cycles. */
void clutter(uint32_t seed, bool flat, drawing *d) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::mt19937 rng(seed);
    d->tol = seed % 4 == 0 ? 0 : 1e-3;
    std::uniform_int_distribution<int> cell(0, 6);
    auto lattice = [&] { return double(cell(rng)); };
    for (int i = 0; i < 40; i++) {
        switch (rng() % (flat ? 9 : 5)) {
        case 0: case 1: case 2:
            d->line(lattice(), lattice(), lattice(), lattice());
            break;
        case 3:
            d->arc(lattice(), lattice(), 1 + double(rng() % 3), 90.0 * double(rng() % 4), 90.0 * double(rng() % 4) + 90);
            break;
        case 4:
            d->circle(lattice(), lattice(), double(rng() % 3));
            break;
        case 5:
            d->curve(curve_kind::circle_arc, {d->point(1, 1), d->point(1, 1), d->point(1, 1)});
            break;
        case 6:
            d->curve(curve_kind::line, {d->point(nan, 0), d->point(1, inf)});
            d->curve(curve_kind::line, {int32_t(d->g.points.size() + 5), 1});
            break;
        case 7:
            d->ellipse(lattice(), lattice(), 2, 1, double(rng() % 7));
            break;
        default:
            d->curve(curve_kind::bezier, {d->point(0, 0), d->point(0, 0), d->point(lattice(), lattice()), d->point(6, 6)});
            break;
        }
    }
    d->lone(lattice(), lattice());
    d->lone(nan, 1);
}

TEST(RegionsBadInput, RandomClutterNeverBreaksALoop) {
    for (bool flat : {false, true}) {
        for (uint32_t seed = 1; seed <= 120; seed++) {
            drawing d;
            clutter(seed, flat, &d);
            for (surface_mode mode : {surface_mode::even_odd, surface_mode::all}) {
                drawing copy = d;
                outcome out = run(&copy, mode);
                ASSERT_EQ(out.status, regions_status::ok) << seed;
                SCOPED_TRACE("seed " + std::to_string(seed) + (flat ? " with flat shapes" : ""));
                expect_sound(copy.g, out.result);
                EXPECT_TRUE(out.st.unread.empty());
                if (!flat) {
                    EXPECT_EQ(out.result.broken_boundaries, 0);
                }
            }
        }
    }
}

TEST(RegionsBadInput, SurveyCoordinatesAndZeroTolerance) {
    /* The rectangle with a hole far from the origin, tol 0: points are
     * exactly shared, the areas still come out exact. */
    drawing d;
    d.tol = 0;
    const double x = 4512345.125, y = 5612345.5;
    d.line(x, y, x + 10, y), d.line(x + 10, y, x + 10, y + 6), d.line(x + 10, y + 6, x, y + 6), d.line(x, y + 6, x, y);
    d.line(x + 4, y + 3, x + 6, y + 3); /* splits nothing: inside */
    d.line(x + 5, y, x + 5, y + 2);     /* a T on the bottom edge */
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    ASSERT_EQ(out.st.surfaces.size(), 1u) << out.text;
    EXPECT_EQ(out.result.pieces_added, 1);
    EXPECT_EQ(out.st.embedded_curves[0].size(), 2u) << out.text;
    EXPECT_NEAR(surface_areas(d.g, out.st)[0], 60, 1e-6);
}

} // namespace

namespace {

TEST(RegionsBadInput, HugeCoordinatesStayCurves) {
    /* A square at 1e200 cannot be measured (its squares overflow): its
     * curves stay as they are, and the ordinary square beside it still
     * becomes a surface. */
    drawing d;
    for (double base : {1e200, 0.0}) {
        double s = base == 0 ? 1 : 1e199;
        d.line(base, base, base + s, base), d.line(base + s, base, base + s, base + s);
        d.line(base + s, base + s, base, base + s), d.line(base, base + s, base, base);
    }
    outcome out = run(&d);
    ASSERT_EQ(out.status, regions_status::ok);
    EXPECT_EQ(d.g.curves.size(), 8u);
    ASSERT_EQ(out.st.surfaces.size(), 1u);
    EXPECT_NEAR(surface_areas(d.g, out.st)[0], 1, 1e-12);
}

} // namespace

namespace {

/* A point set of cells of size tol (a look at the neighbouring cells too),
 * numbering points as drawing::point does but without its search of every
 * point, for drawings of tens of thousands of curves. */
struct hashed_points {
    geometry *g;
    double tol;
    std::unordered_map<uint64_t, std::vector<int32_t>> in_cell;

    static uint64_t key(int64_t i, int64_t j) { return (uint64_t(i) << 32) ^ uint64_t(uint32_t(j)); }

    int32_t find_or_add(double x, double y, double z) {
        int64_t i = int64_t(std::floor(x / tol)), j = int64_t(std::floor(y / tol));
        int32_t found = 0;
        for (int64_t di = -1; di <= 1; di++)
            for (int64_t dj = -1; dj <= 1; dj++) {
                auto it = in_cell.find(key(i + di, j + dj));
                if (it == in_cell.end()) continue;
                for (int32_t n : it->second) {
                    const geo_point &p = g->points[size_t(n) - 1];
                    if (std::fabs(p.x - x) < tol && std::fabs(p.y - y) < tol && std::fabs(p.z - z) < tol &&
                        (found == 0 || n < found))
                        found = n;
                }
            }
        if (found) return found;
        g->points.push_back({x, y, z});
        int32_t n = int32_t(g->points.size());
        in_cell[key(i, j)].push_back(n);
        return n;
    }

    static int32_t add(void *ctx, double x, double y, double z) {
        return static_cast<hashed_points *>(ctx)->find_or_add(x, y, z);
    }
};

/* A random drawing of some 85,000 curves in two planes: squares with round
 * holes on a grid, lines and arcs thrown across them, a few ellipses and
 * Bezier pieces, lone points, and one line across everything. */
geometry random_plates(uint32_t seed, hashed_points *set) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    geometry &g = *set->g;
    g.layers = {"0", "plates", "strays"};
    auto pt = [&](double x, double y, double z) { return set->find_or_add(x, y, z); };
    auto curve = [&](curve_kind kind, std::initializer_list<int32_t> pts, int32_t layer) {
        g.curves.push_back({kind, layer, uint32_t(g.curve_points.size()), uint32_t(pts.size())});
        g.curve_points.insert(g.curve_points.end(), pts);
    };
    const int side = 70;
    for (double z : {0.0, 5.0}) {
        for (int k = 0; k < side * side; k++) {
            double x = (k % side) * 3, y = double(k / side) * 3;
            int32_t a = pt(x, y, z), b = pt(x + 2, y, z), c = pt(x + 2, y + 2, z), d = pt(x, y + 2, z);
            curve(curve_kind::line, {a, b}, 1), curve(curve_kind::line, {b, c}, 1);
            curve(curve_kind::line, {c, d}, 1), curve(curve_kind::line, {d, a}, 1);
            double r = 0.2 + 0.6 * unit(rng);
            int32_t centre = pt(x + 1, y + 1, z);
            int32_t q[4] = {pt(x + 1 + r, y + 1, z), pt(x + 1, y + 1 + r, z), pt(x + 1 - r, y + 1, z),
                            pt(x + 1, y + 1 - r, z)};
            for (int i = 0; i < 4; i++) curve(curve_kind::circle_arc, {q[i], centre, q[(i + 1) % 4]}, 1);
        }
        for (int k = 0; k < 3000; k++) {
            double x = unit(rng) * side * 3, y = unit(rng) * side * 3, a = unit(rng) * 2 * pi;
            double len = 0.5 + 6 * unit(rng);
            if (k % 3 == 2) { /* an arc below half a turn */
                double r = 0.3 + 2 * unit(rng), sweep = 0.3 + 2.5 * unit(rng);
                curve(curve_kind::circle_arc,
                      {pt(x + r * std::cos(a), y + r * std::sin(a), z), pt(x, y, z),
                       pt(x + r * std::cos(a + sweep), y + r * std::sin(a + sweep), z)},
                      2);
            } else {
                curve(curve_kind::line, {pt(x, y, z), pt(x + len * std::cos(a), y + len * std::sin(a), z)}, 2);
            }
        }
        for (int k = 0; k < 40; k++) {
            double x = unit(rng) * side * 3, y = unit(rng) * side * 3;
            int32_t centre = pt(x, y, z), major = pt(x + 1.5, y, z);
            curve(curve_kind::ellipse_arc, {pt(x + 1.5, y, z), centre, major, pt(x, y + 0.7, z)}, 2);
            curve(curve_kind::bezier, {pt(x, y - 1, z), pt(x + 1, y + 1, z), pt(x + 2, y - 2, z), pt(x + 3, y, z)}, 2);
        }
        for (int k = 0; k < 2000; k++) g.lone_points.push_back(pt(unit(rng) * side * 3, unit(rng) * side * 3, z));
        curve(curve_kind::line, {pt(-1, -0.5, z), pt(side * 3 + 1, side * 3 - 0.7, z)}, 0);
    }
    return g;
}

/* The regions of a drawing of some 85,000 curves are the same, piece for
 * piece and statement for statement, on the calling thread alone and with
 * helpers (the noding's search, the grids, the shapes, the order about the
 * nodes and the surfaces share their work out in stretches); so is a stop
 * at the limit on pieces. */
TEST(RegionsThreads, SameRegionsOnOneThreadAndOnFour) {
    for (uint32_t seed = 1; seed <= 2; seed++) {
        for (double tol : {1e-6, 0.0}) {
            geometry drawn[2];
            hashed_points sets[2] = {{&drawn[0], tol > 0 ? tol : 1e-9, {}}, {&drawn[1], tol > 0 ? tol : 1e-9, {}}};
            random_plates(seed, &sets[0]);
            random_plates(seed, &sets[1]);
            ASSERT_GT(drawn[0].curves.size(), 80000u);
            regions_result results[2];
            regions_status status[2];
            std::string text[2];
            for (int k = 0; k < 2; k++) {
                regions_options o;
                o.tol = tol;
                o.layers = true;
                o.helpers = k == 0 ? 0 : 3;
                status[k] = build_regions(&drawn[k], o, hashed_points::add, &sets[k], &results[k]);
                text[k] = regions_statements(drawn[k], results[k], o);
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + " tol " + std::to_string(tol));
            ASSERT_EQ(status[0], regions_status::ok);
            ASSERT_EQ(status[1], regions_status::ok);
            EXPECT_GT(results[0].pieces_added, 1000);
            EXPECT_GT(results[0].surfaces.size(), 5000u);
            EXPECT_EQ(results[0].crossings_left, 0);
            ASSERT_EQ(drawn[0].points.size(), drawn[1].points.size());
            for (size_t i = 0; i < drawn[0].points.size(); i++) {
                ASSERT_EQ(drawn[0].points[i].x, drawn[1].points[i].x) << "point " << i + 1;
                ASSERT_EQ(drawn[0].points[i].y, drawn[1].points[i].y) << "point " << i + 1;
            }
            ASSERT_EQ(drawn[0].curves.size(), drawn[1].curves.size());
            EXPECT_EQ(drawn[0].curve_points, drawn[1].curve_points);
            EXPECT_TRUE(text[0] == text[1]);
            EXPECT_EQ(regions_summary_line(results[0]), regions_summary_line(results[1]));
            EXPECT_EQ(regions_note(results[0]), regions_note(results[1]));
            EXPECT_EQ(results[0].duplicates_removed, results[1].duplicates_removed);
            EXPECT_EQ(results[0].short_removed, results[1].short_removed);
            EXPECT_EQ(results[0].broken_boundaries, results[1].broken_boundaries);
            for (size_t i = 0; i < results[0].surfaces.size() && i < results[1].surfaces.size(); i++)
                ASSERT_EQ(results[0].surfaces[i].area, results[1].surfaces[i].area) << "surface " << i + 1;
        }
    }
    /* The limit: the same stop, the drawing unchanged, on both. */
    for (int helpers : {0, 3}) {
        geometry g;
        hashed_points set{&g, 1e-6, {}};
        random_plates(3, &set);
        geometry before = g;
        regions_options o;
        o.tol = 1e-6;
        o.helpers = helpers;
        o.max_curves = g.curves.size() + 500;
        regions_result r;
        EXPECT_EQ(build_regions(&g, o, hashed_points::add, &set, &r), regions_status::too_many_pieces);
        EXPECT_EQ(g.points.size(), before.points.size());
        EXPECT_EQ(g.curve_points, before.curve_points);
    }
}

/* sort_splits against std::sort of the same splits, on splits with many
 * shared parameters (with the same point and with others) and without. */
TEST(RegionsSplits, SortedAsStdSortSortsThem) {
    using regions_detail::split;
    for (uint32_t seed = 1; seed <= 300; seed++) {
        std::mt19937 rng(seed);
        size_t ncurves = 1 + rng() % 200, n = rng() % 3000;
        int params = seed % 3 == 0 ? 1000000 : 1 + int(rng() % 8); /* few: many ties */
        int points = seed % 4 == 0 ? 1 : 1 + int(rng() % 5);
        std::vector<split> splits;
        for (size_t i = 0; i < n; i++)
            splits.push_back({int32_t(rng() % ncurves), int32_t(1 + rng() % uint32_t(points)),
                              double(rng() % uint32_t(params)) / 7});
        std::vector<split> expected = splits;
        std::sort(expected.begin(), expected.end(), regions_detail::split_less);
        regions_detail::sort_splits(&splits, ncurves);
        ASSERT_EQ(splits.size(), expected.size());
        for (size_t i = 0; i < n; i++) {
            ASSERT_EQ(splits[i].shape, expected[i].shape) << "seed " << seed << " at " << i;
            ASSERT_EQ(splits[i].point, expected[i].point) << "seed " << seed << " at " << i;
            ASSERT_EQ(splits[i].param, expected[i].param) << "seed " << seed << " at " << i;
        }
    }
}

} // namespace
