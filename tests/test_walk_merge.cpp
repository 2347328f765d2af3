/* test_walk_merge.cpp -- the classic sets' merge within tol through the
 * point table's walk (walk_merge.h) against the merge's own definition,
 * computed pair by pair: a point with no earlier point within tol on every
 * axis stands; each other point, in number order, takes the first earlier
 * standing point within tol, or stands. Drawings of crowded columns (one x,
 * many y), runs of x within tol of one another, clusters of points within
 * tol, infinities, zeros of both signs and tol 0; and the crowding that
 * sends the merge back to the cells. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cli_run.h"
#include "merge_cells.h"
#include "point_curve_sets.h"
#include "point_walk.h"
#include "walk_merge.h"

namespace {

/* The definition, pair by pair, on the points by index. */
std::vector<int32_t> merged_pair_by_pair(const std::vector<Point> &points, double tol) {
    const size_t n = points.size();
    auto near = [&](size_t a, size_t b) {
        const Point &p = points[a], &q = points[b];
        return coordinates_merge(p.x, q.x, tol) && coordinates_merge(p.y, q.y, tol) &&
               coordinates_merge(p.z, q.z, tol);
    };
    std::vector<int32_t> stand_for(n, 0);
    for (size_t i = 0; i < n; ++i) {
        bool alone = true;
        for (size_t j = 0; j < i && alone; ++j)
            alone = !near(i, j);
        if (alone) stand_for[i] = int32_t(i) + 1;
    }
    for (size_t i = 0; i < n; ++i) {
        if (stand_for[i] != 0) continue;
        stand_for[i] = int32_t(i) + 1;
        for (size_t j = 0; j < i; ++j)
            if (stand_for[j] == int32_t(j) + 1 && near(i, j)) {
                stand_for[i] = int32_t(j) + 1;
                break;
            }
    }
    return stand_for;
}

struct merged {
    bool through_walk;
    std::vector<int32_t> stand_for, expected;
};

/* The candidates stored in a point table (merged along its descents as the
 * reading merges them), its walk merged within tol, and the definition. */
merged merge_candidates(const std::vector<Point> &candidates, float tol, int helpers) {
    point_curve_sets sets;
    clear_sets(&sets);
    EXPECT_TRUE(open_sets(&sets, &tol));
    for (Point p : candidates)
        addpoint(&sets, &p);
    std::vector<Point> stored(static_cast<size_t>(compact_count(sets.points)));
    auto place = [&stored](const void *record) {
        const Point *p = static_cast<const Point *>(record);
        stored[static_cast<size_t>(p->num) - 1] = *p;
    };
    compact_walk_with(sets.points, place);
    std::vector<int32_t> order;
    std::vector<walk_point> walk;
    walk_of_table(sets, &order, &walk, helpers);
    close_sets(&sets);
    const double rule_tol = merge_cells_for(tol, 16).tol;
    merged m;
    m.through_walk = merge_through_walk(&m.stand_for, walk, rule_tol, helpers);
    m.expected = merged_pair_by_pair(stored, rule_tol);
    return m;
}

struct drawing_case {
    const char *name;
    float tol;
    int helpers;
};

/* Points on a few columns and rows, some nudged by less than tol (so that
 * the table keeps some that the merge must join), a few far away or
 * infinite, zeros of both signs. */
std::vector<Point> crowded_drawing(std::mt19937 &random, float tol, int count) {
    const float inf = std::numeric_limits<float>::infinity();
    std::uniform_int_distribution<int> column(0, 30), row(0, 400), pick(0, 19);
    std::uniform_real_distribution<float> nudge(-1.5f, 1.5f);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        float x = float(column(random)) * 10.0f, y = float(row(random)) * 0.5f, z = 0.0f;
        switch (pick(random)) {
        case 0:
            x += nudge(random) * tol;
            break;
        case 1:
            y += nudge(random) * tol;
            break;
        case 2:
            x += nudge(random) * tol, y += nudge(random) * tol, z += nudge(random) * tol;
            break;
        case 3:
            z = -0.0f;
            break;
        case 4:
            x = -0.0f;
            break;
        case 5:
            x += 0.25f * tol * float(pick(random));
            break; /* runs of x within tol */
        case 6:
            y = pick(random) == 0 ? inf : 1e30f;
            break;
        default:
            break;
        }
        points.push_back(Point{0, x, y, z});
    }
    return points;
}

class WalkMerge : public ::testing::TestWithParam<drawing_case> {};

TEST_P(WalkMerge, StandsAsTheDefinitionSays) {
    std::mt19937 random(17);
    for (int round = 0; round < 4; ++round) {
        merged m = merge_candidates(crowded_drawing(random, GetParam().tol, 3000), GetParam().tol,
                                    GetParam().helpers);
        ASSERT_TRUE(m.through_walk);
        size_t joined = 0;
        for (size_t k = 0; k < m.expected.size(); ++k)
            joined += m.expected[k] != int32_t(k) + 1;
        if (GetParam().tol > 0) {
            EXPECT_GT(joined, 0u) << "the drawing merges nothing";
        }
        ASSERT_EQ(m.stand_for, m.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, WalkMerge,
                         ::testing::Values(drawing_case{"tol 0.001", 0.001f, 0},
                                           drawing_case{"tol 0.001, helpers", 0.001f, 3},
                                           drawing_case{"tol 0.1", 0.1f, 7},
                                           drawing_case{"tol 0", 0.0f, 3}),
                         [](const ::testing::TestParamInfo<drawing_case> &info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(WalkMergeCrowded, ManyRunsWithinTolGoBackToTheCells) {
    /* 600 columns of x each within tol of all the others */
    std::vector<Point> points;
    for (int i = 0; i < 600; ++i)
        points.push_back(Point{0, 5.0f + float(i) * 1e-6f, float(i), 0.0f});
    merged m = merge_candidates(points, 0.001f, 3);
    EXPECT_FALSE(m.through_walk);
}

/* The same crowding through the program: a square of four lines and 600
 * POINT entities on x within tol of one another (distinct y), and two
 * POINTs within tol of the square's corners. The merge goes back to the
 * cells; 4 + 600 points stand, 4 curves, one surface. */
TEST(WalkMergeCrowded, ThroughTheProgramTheCellsMergeAsTheWalkWould) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    const char *square[] = {"0", "0", "10", "0", "10", "10", "0", "10"};
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        dxf += std::string("0\nLINE\n8\n0\n10\n") + square[2 * i] + "\n20\n" + square[2 * i + 1] +
               "\n30\n0\n11\n" + square[2 * j] + "\n21\n" + square[2 * j + 1] + "\n31\n0\n";
    }
    char number[32];
    for (int i = 0; i < 600; ++i) {
        snprintf(number, sizeof number, "%.6f", 20 + i * 1e-6);
        dxf += std::string("0\nPOINT\n8\n0\n10\n") + number + "\n20\n" + std::to_string(i) +
               "\n30\n0\n";
    }
    dxf += "0\nPOINT\n8\n0\n10\n10.0004\n20\n0.0003\n30\n0\n";
    dxf += "0\nPOINT\n8\n0\n10\n-0.0002\n20\n9.9995\n30\n0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, "crowd.dxf", dxf));
    cli::Outcome run =
        cli::run_in(box, "", "cadscribe", {"--surfaces", "-o", "crowd.geo", "crowd.dxf", "0.001"});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("surfaces 1 (0 holes), 0 curves left open"), std::string::npos)
        << run.out;
    std::string script;
    ASSERT_TRUE(cli::read_file(box, "crowd.geo", &script));
    EXPECT_NE(script.find("/* Tolerance 0.001: 604 points / 4 curves */"), std::string::npos);
}

} // namespace
