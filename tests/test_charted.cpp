/* test_charted.cpp -- the charted find-or-add (Tree_ChartWith, then
 * Tree_FindOrAddChartedWith for each record in turn) against the plain
 * Tree_FindOrAdd, on batches of points under the converter's tolerance
 * order: the same answers, the same numbering and trees of exactly the same
 * shape, also where one batch adds the same point twice, where insertions
 * rotate near the root, where a batch is only partly charted, and where the
 * set changes in other ways between charting and use. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Tree.h"
#include "avl.h"
#include "point_records.h"

namespace {

const auto near_order = point_order();

/* The number the plain find-or-add gives p in set, numbering from *next. */
int plain_number(Tree_T *set, Pt p, int *next) {
    p.num = *next;
    int added = 0;
    const Pt *stored = static_cast<const Pt *>(Tree_FindOrAdd(set, &p, &added));
    if (added) ++*next;
    return stored->num;
}

struct BatchCase {
    const char *name;
    uint32_t seed;
    int batches;
    int batch;   /* points per batch; beyond AVL_CHART_MAX the rest go uncharted */
    int cells;   /* coordinates on a cells x cells grid of step 0.2 ... */
    float jitter; /* ... then moved by up to this much */
    bool meddle;  /* between charting and use, now and then change the set otherwise */
    bool chained; /* ends of lines that run end to end: A, B, B, C, C, D, ... */
};

void PrintTo(const BatchCase &c, std::ostream *os) { *os << c.name; }

const BatchCase kBatchCases[] = {
    {"shared_corners", 41, 4000, 16, 60, 0.0004f, false, false},
    {"all_distinct", 42, 3000, 16, 5000, 0.0f, false, false},
    {"about_the_tolerance", 43, 4000, 16, 20, 0.0011f, false, false},
    {"sorted_run_rotates_near_the_root", 44, 3000, 16, 0, 0.0f, false, false},
    {"more_than_the_charts", 45, 500, AVL_CHART_MAX + 9, 300, 0.0004f, false, false},
    {"set_changed_otherwise", 46, 3000, 16, 80, 0.0004f, true, false},
    {"chained_line_ends", 47, 4000, 16, 3000, 0.0f, false, true},
    {"chained_sorted_run", 48, 3000, 16, 0, 0.0f, false, true},
};

class Charted : public testing::TestWithParam<BatchCase> {};

TEST_P(Charted, SameNumberingAndShapeAsPlainFindOrAdd) {
    const BatchCase &c = GetParam();
    Tree_T *plain = point_set();
    Tree_T *charted = point_set();
    int next_plain = 1, next_charted = 1;
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> jitter(-c.jitter, c.jitter);
    float run = 0;
    std::vector<Pt> batch(static_cast<size_t>(c.batch));
    std::vector<avl_chart_struct> charts(AVL_CHART_MAX);
    for (int b = 0; b < c.batches; ++b) {
        for (Pt &p : batch) {
            if (c.cells == 0) { /* ascending: every few insertions rotate, some high up */
                run += 1;
                p = Pt{0, run, 0, 0};
            } else {
                p = Pt{0, static_cast<float>(rng() % c.cells) * 0.2f + jitter(rng),
                       static_cast<float>(rng() % c.cells) * 0.2f + jitter(rng), 0};
            }
        }
        if (c.chained)
            for (int k = 2; k < c.batch; k += 2) batch[static_cast<size_t>(k)] = batch[static_cast<size_t>(k - 1)];
        if (rng() % 5 == 0) batch[3] = batch[1]; /* one point twice in a batch */
        Tree_ChartWith(charted, batch.data(), c.batch, charts.data(), near_order);
        for (int k = 0; k < c.batch; ++k) {
            if (c.meddle && k == 5 && b % 7 == 0) {
                /* a plain insertion and a replacement in both sets */
                Pt extra = {next_plain, batch[k].x + 0.05f, batch[k].y, 0};
                Tree_Add(plain, &extra);
                extra.num = next_charted;
                Tree_Add(charted, &extra);
                ++next_plain;
                ++next_charted;
                Tree_Replace(plain, &extra);
                Tree_Replace(charted, &extra);
            }
            int expected = plain_number(plain, batch[k], &next_plain);
            Pt record = batch[k];
            record.num = next_charted;
            int added = -1;
            const Pt *stored;
            if (k < AVL_CHART_MAX)
                stored = static_cast<const Pt *>(
                    Tree_FindOrAddChartedWith(charted, &record, &charts[k], &added, near_order));
            else
                stored = static_cast<const Pt *>(Tree_FindOrAdd(charted, &record, &added));
            ASSERT_NE(stored, nullptr);
            if (added) ++next_charted;
            ASSERT_EQ(stored->num, expected) << "batch " << b << " point " << k;
        }
        if (b % 250 == 0) {
            ASSERT_EQ(record_shape(plain->table->root), record_shape(charted->table->root));
        }
    }
    EXPECT_EQ(next_plain, next_charted);
    EXPECT_EQ(Tree_Nbr(plain), Tree_Nbr(charted));
    EXPECT_EQ(record_shape(plain->table->root), record_shape(charted->table->root));
    Tree_Delete(plain);
    Tree_Delete(charted);
}

INSTANTIATE_TEST_SUITE_P(Batches, Charted, testing::ValuesIn(kBatchCases),
                         [](const testing::TestParamInfo<BatchCase> &info) { return info.param.name; });

TEST(Charted, EmptySetAndNullHandle) {
    Tree_T *set = point_set();
    Pt p = {1, 1, 2, 3};
    avl_chart_struct chart;
    Tree_ChartWith(set, &p, 1, &chart, near_order);
    EXPECT_EQ(chart.length, 0);
    int added = 0;
    const Pt *stored =
        static_cast<const Pt *>(Tree_FindOrAddChartedWith(set, &p, &chart, &added, near_order));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(Tree_Nbr(set), 1);
    Tree_Delete(set);
    Tree_ChartWith(static_cast<Tree_T *>(nullptr), &p, 1, &chart, near_order); /* nothing */
}

} // namespace
