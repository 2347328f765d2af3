/* test_point_walk.cpp -- the point table's walk kept as numbers
 * (point_walk.h) against the table itself: the same points added to a
 * table that is kept and to a walk must come out in the same order, and
 * the walk is refused where the table's order is not the plain one. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "point_curve_sets.h"
#include "point_walk.h"

namespace {

/* The table's walk, as point numbers. */
std::vector<int32_t> table_walk(const point_curve_sets &sets) {
    std::vector<int32_t> numbers;
    auto keep = [&numbers](const void *record) {
        numbers.push_back(static_cast<const Point *>(record)->num);
    };
    compact_walk_with(sets.points, keep);
    return numbers;
}

/* Points crowded on a few x (lines of points alike in x, or in x and y),
 * zeros of both signs and infinities among them. */
Point crowded_point(std::mt19937 &random) {
    const float xs[] = {0.0f, -0.0f, 1.0f, 2.5f, -3.0f, std::numeric_limits<float>::infinity()};
    std::uniform_int_distribution<int> pick(0, 5), small(0, 4000);
    float x = xs[pick(random)];
    float y = static_cast<float>(small(random)) * 0.25f;
    float z = pick(random) % 2 ? 0.0f : -0.0f;
    if (pick(random) == 0) z = static_cast<float>(small(random));
    return Point{0, x, y, z};
}

struct walk_case {
    int helpers;
    unsigned seed;
};

class PointWalk : public ::testing::TestWithParam<walk_case> {};

TEST_P(PointWalk, AddedPointsComeOutWhereTheTableWouldPutThem) {
    const float tol = 0.001f;
    point_curve_sets kept, walked;
    clear_sets(&kept);
    clear_sets(&walked);
    ASSERT_TRUE(open_sets(&kept, &tol));
    ASSERT_TRUE(open_sets(&walked, &tol));
    std::mt19937 random(GetParam().seed);
    for (int i = 0; i < 60000; ++i) {
        Point p = crowded_point(random), q = p;
        ASSERT_EQ(addpoint(&kept, &p), addpoint(&walked, &q));
    }
    const int32_t stored = compact_count(walked.points);
    std::vector<geo_point> points(static_cast<size_t>(stored));
    auto place = [&points](const void *record) {
        const Point *p = static_cast<const Point *>(record);
        points[static_cast<size_t>(p->num) - 1] = geo_point{p->x, p->y, p->z};
    };
    compact_walk_with(walked.points, place);
    std::vector<int32_t> standing(points.size());
    for (size_t k = 0; k < standing.size(); ++k)
        standing[k] = static_cast<int32_t>(k + 1);
    ASSERT_TRUE(walk_may_replace_table(walked, points, standing, tol));
    point_walk walk;
    walk_of_table(walked, &walk.order, nullptr, GetParam().helpers);
    EXPECT_EQ(walk.order, table_walk(kept));
    compact_free(walked.points);
    walked.points = nullptr;

    /* points new to the table, between and beside the stored ones */
    for (int i = 0; i < 5000; ++i) {
        Point p = crowded_point(random);
        p.y += 0.125f;
        int before = kept.nump;
        int number = addpoint(&kept, &p);
        if (number != before) continue; /* merged: the regions' hash answers those */
        walk.added.push_back(walked.nump++);
        points.push_back(geo_point{p.x, p.y, p.z});
    }
    ASSERT_FALSE(walk.added.empty());
    sort_added_into_walk(&walk, points);
    EXPECT_TRUE(walk.added.empty());
    EXPECT_EQ(walk.order, table_walk(kept));
    close_sets(&kept);
    close_sets(&walked);
}

INSTANTIATE_TEST_SUITE_P(Helpers, PointWalk,
                         ::testing::Values(walk_case{0, 1}, walk_case{3, 2}, walk_case{7, 3}));

TEST(PointWalkRefused, WhereTheTableOrderIsNotThePlainOne) {
    const float tol = 0.001f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct refusal {
        const char *why;
        float x;
        int32_t standing_of_second;
        float tolerance;
        bool allowed;
    } cases[] = {
        {"plain", 4.0f, 2, tol, true},
        {"zero tolerance", 4.0f, 2, 0.0f, true},
        {"nan coordinate", nan, 2, tol, false},
        {"second point stands for the first", 4.0f, 1, tol, false},
        {"negative tolerance", 4.0f, 2, -tol, false},
        {"nan tolerance", 4.0f, 2, nan, false},
    };
    for (const refusal &c : cases) {
        point_curve_sets sets;
        clear_sets(&sets);
        ASSERT_TRUE(open_sets(&sets, &tol));
        Point a{0, 1.0f, 2.0f, 0.0f}, b{0, c.x, 5.0f, 0.0f};
        addpoint(&sets, &a);
        addpoint(&sets, &b);
        std::vector<geo_point> points = {{1.0, 2.0, 0.0}, {c.x, 5.0, 0.0}};
        std::vector<int32_t> standing = {1, c.standing_of_second};
        EXPECT_EQ(walk_may_replace_table(sets, points, standing, c.tolerance), c.allowed) << c.why;
        close_sets(&sets);
    }
}

} // namespace
