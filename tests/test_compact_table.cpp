/* test_compact_table.cpp -- the compact table (compact_table.h) against the
 * record set of Tree.h on long random sequences of points under the
 * converter's tolerance order: every find-or-add gives the same answer (the
 * same numbering), the trees keep exactly the same shape, and the ascending
 * walk and its split into pieces are the same; for plain and charted
 * find-or-adds, near-tolerance points, duplicates inside a batch, chained
 * line ends, sorted runs that rotate near the root, batches longer than the
 * charts, and always-adding insertions between the charting and the use.
 * Also the append array against the curve set's walk, the node layout, and
 * an array that cannot grow. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Tree.h"
#include "append_array.h"
#include "avl.h"
#include "capped_memory.h"
#include "compact_table.h"
#include "point_records.h"

/* The compact table takes the reference tree's shape: the same limits. */
static_assert(int{COMPACT_MAX_PATH} == int{AVL_MAX_PATH} &&
                  int{COMPACT_CHART_MAX} == int{AVL_CHART_MAX} &&
                  int{COMPACT_NOT_ROTATED} == int{AVL_NOT_ROTATED},
              "the compact table and the reference tree share their limits");

namespace {

/* The translator's point order with the tests' tolerance. */
const auto near_order = point_order();

/* The shape of the compact table below index, as record_shape writes it. */
std::string compact_shape(const compact_table *table, uint32_t index) {
    if (index == 0) return "-";
    const compact_links *node = compact_node(table, index);
    const Pt *p = static_cast<const Pt *>(compact_record(table, index));
    std::string s = std::to_string(p->num) + ":" + std::to_string(node->height);
    if (node->left != 0 || node->right != 0)
        s += "(" + compact_shape(table, node->left) + "," + compact_shape(table, node->right) + ")";
    return s;
}

std::vector<int> set_walk(Tree_T *set) {
    std::vector<int> nums;
    auto visit = [&nums](void *record, void *) { nums.push_back(static_cast<Pt *>(record)->num); };
    avl_walk_subtree_with(set->table->root, visit);
    return nums;
}

std::vector<int> compact_walk(const compact_table *table) {
    std::vector<int> nums;
    auto visit = [&nums](void *record) { nums.push_back(static_cast<Pt *>(record)->num); };
    compact_walk_with(table, visit);
    return nums;
}

/* The pieces of a split walk as "num" (whole subtree) or "num!" (the entry
 * alone), followed by what walking the pieces one after another visits. */
std::string set_pieces(Tree_T *set, int64_t bound) {
    std::vector<avl_piece_struct> pieces(static_cast<size_t>(avl_split_walk(set->table, bound, nullptr)));
    avl_split_walk(set->table, bound, pieces.data());
    std::string s, walked;
    auto visit = [&walked](void *record, void *) { walked += std::to_string(static_cast<Pt *>(record)->num) + " "; };
    for (const avl_piece_struct &piece : pieces) {
        s += std::to_string(static_cast<Pt *>(piece.node->key)->num) + (piece.whole ? " " : "! ");
        avl_walk_piece_with(&piece, visit);
    }
    return s + "| " + walked;
}

std::string compact_pieces(const compact_table *table, int64_t bound) {
    std::vector<compact_piece> pieces(static_cast<size_t>(compact_split_walk(table, bound, nullptr)));
    compact_split_walk(table, bound, pieces.data());
    std::string s, walked;
    auto visit = [&walked](void *record) { walked += std::to_string(static_cast<Pt *>(record)->num) + " "; };
    for (const compact_piece &piece : pieces) {
        s += std::to_string(static_cast<Pt *>(compact_record(table, piece.node))->num) +
             (piece.whole ? " " : "! ");
        compact_walk_piece_with(table, &piece, visit);
    }
    return s + "| " + walked;
}

struct SequenceCase {
    const char *name;
    uint32_t seed;
    int batches;
    int batch;    /* points per batch; beyond AVL_CHART_MAX the rest go uncharted */
    int cells;    /* coordinates on a cells x cells grid of step 0.2 (0: an ascending run) ... */
    float jitter; /* ... then moved by up to this much */
    bool charted; /* charted batches, else one plain find-or-add after another */
    bool chained; /* ends of lines that run end to end: A, B, B, C, C, D, ... */
    bool adds;    /* now and then an always-adding insertion between charting and use */
};

void PrintTo(const SequenceCase &c, std::ostream *os) { *os << c.name; }

const SequenceCase kSequences[] = {
    {"plain_shared_corners", 51, 4000, 16, 60, 0.0004f, false, false, false},
    {"plain_about_the_tolerance", 52, 4000, 16, 20, 0.0011f, false, false, false},
    {"plain_ascending_run", 53, 2000, 16, 0, 0.0f, false, false, false},
    {"charted_shared_corners", 54, 4000, 16, 60, 0.0004f, true, false, false},
    {"charted_all_distinct_many_growths", 55, 14000, 16, 100000, 0.0f, true, false, false},
    {"charted_about_the_tolerance", 56, 4000, 16, 20, 0.0011f, true, false, false},
    {"charted_ascending_run", 57, 3000, 16, 0, 0.0f, true, false, false},
    {"charted_more_than_the_charts", 58, 600, AVL_CHART_MAX + 9, 300, 0.0004f, true, false, false},
    {"charted_chained_line_ends", 59, 4000, 16, 3000, 0.0f, true, true, false},
    {"charted_with_adds_between", 60, 3000, 16, 80, 0.0004f, true, false, true},
    {"charted_chained_ascending_with_adds", 61, 3000, 16, 0, 0.0f, true, true, true},
};

class CompactTable : public testing::TestWithParam<SequenceCase> {};

/* The same operations on both tables; the answers, the numbering, the
 * shapes, the walks and the pieces must agree throughout. */
TEST_P(CompactTable, SameAnswersNumberingAndShapesAsTheRecordSet) {
    const SequenceCase &c = GetParam();
    Tree_T *set = point_set();
    compact_table *table = compact_create(sizeof(Pt), alignof(Pt));
    ASSERT_NE(table, nullptr);
    int next = 1;
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> jitter(-c.jitter, c.jitter);
    float run = 0;
    std::vector<Pt> batch(static_cast<size_t>(c.batch));
    std::vector<avl_chart_struct> set_charts(AVL_CHART_MAX);
    std::vector<compact_chart> charts(AVL_CHART_MAX);
    for (int b = 0; b < c.batches; ++b) {
        for (Pt &p : batch) {
            if (c.cells == 0) {
                run += 1;
                p = Pt{0, run, 0, 0};
            } else {
                p = Pt{0, static_cast<float>(rng() % c.cells) * 0.2f + jitter(rng),
                       static_cast<float>(rng() % c.cells) * 0.2f + jitter(rng),
                       rng() % 8 == 0 ? jitter(rng) : 0.0f};
            }
        }
        if (c.chained)
            for (size_t k = 2; k < batch.size(); k += 2) batch[k] = batch[k - 1];
        if (rng() % 5 == 0) batch[3] = batch[1]; /* one point twice in a batch */
        if (rng() % 7 == 0) batch[6] = batch[5]; /* and twice in a row */
        if (c.charted) {
            Tree_ChartWith(set, batch.data(), c.batch, set_charts.data(), near_order);
            const void *records[AVL_CHART_MAX];
            for (int k = 0; k < c.batch && k < AVL_CHART_MAX; ++k) records[k] = &batch[static_cast<size_t>(k)];
            compact_chart_paths_with(table, records, c.batch, charts.data(), near_order);
        }
        for (int k = 0; k < c.batch; ++k) {
            if (c.adds && k == 4 && b % 3 == 0) {
                Pt extra = {next++, batch[static_cast<size_t>(k)].x, batch[static_cast<size_t>(k)].y + 0.0005f, 0};
                const Pt *a = static_cast<const Pt *>(Tree_AddPWith(set, &extra, near_order));
                const Pt *d = static_cast<const Pt *>(compact_add_with(table, &extra, near_order));
                ASSERT_TRUE(a != nullptr && d != nullptr);
                ASSERT_EQ(memcmp(a, d, sizeof(Pt)), 0);
            }
            Pt record = batch[static_cast<size_t>(k)];
            record.num = next;
            int set_added = -1, added = -1;
            const Pt *expected, *got;
            if (c.charted && k < AVL_CHART_MAX) {
                expected = static_cast<const Pt *>(Tree_FindOrAddChartedWith(
                    set, &record, &set_charts[static_cast<size_t>(k)], &set_added, near_order));
                got = static_cast<const Pt *>(compact_find_or_add_charted_with(
                    table, &record, &charts[static_cast<size_t>(k)], &added, near_order));
            } else {
                expected = static_cast<const Pt *>(Tree_FindOrAdd(set, &record, &set_added));
                got = static_cast<const Pt *>(compact_find_or_add_with(table, &record, &added, near_order));
            }
            ASSERT_TRUE(expected != nullptr && got != nullptr);
            ASSERT_EQ(added, set_added) << "batch " << b << " point " << k;
            ASSERT_EQ(memcmp(got, expected, sizeof(Pt)), 0) << "batch " << b << " point " << k;
            if (added) ++next;
        }
        if (b % 500 == 0) {
            ASSERT_EQ(compact_shape(table, table->root), record_shape(set->table->root)) << "batch " << b;
        }
    }
    EXPECT_EQ(compact_count(table), Tree_Nbr(set));
    EXPECT_EQ(compact_shape(table, table->root), record_shape(set->table->root));
    EXPECT_EQ(compact_walk(table), set_walk(set));
    for (int64_t bound : {0, 1, 3, 7, 100, 8192})
        EXPECT_EQ(compact_pieces(table, bound), set_pieces(set, bound)) << "bound " << bound;
    compact_free(table);
    Tree_Delete(set);
}

INSTANTIATE_TEST_SUITE_P(Sequences, CompactTable, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<SequenceCase> &info) { return info.param.name; });

TEST(CompactTableLayout, SixteenByteRecordsTakeHalfALineEach) {
    EXPECT_EQ(compact_node_size(sizeof(Pt), alignof(Pt)), 32u);
    EXPECT_EQ(compact_node_size(20, 4), 32u);
    EXPECT_EQ(compact_node_size(4, 4), 16u);
    EXPECT_EQ(compact_node_size(32, 8), 48u); /* 12 bytes of links, padded to the record's 8 */
    compact_table *table = compact_create(sizeof(Pt), alignof(Pt));
    for (int i = 0; i < 5000; ++i) {
        Pt p = {i + 1, static_cast<float>(i), 0, 0};
        int added = 0;
        ASSERT_NE(compact_find_or_add_with(table, &p, &added, near_order), nullptr);
    }
    for (uint32_t index = 1; index <= 5000; ++index) {
        uintptr_t node = reinterpret_cast<uintptr_t>(compact_node(table, index));
        ASSERT_EQ(node % 32, 0u) << index; /* never across a cache line */
        const Pt *p = static_cast<const Pt *>(compact_record(table, index));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p), node + 12);
        ASSERT_EQ(p->num, static_cast<int>(index)); /* the n-th added is node n */
    }
    compact_free(table);
    compact_free(nullptr);
}

TEST(CompactTableLayout, EmptyTable) {
    compact_table *table = compact_create(sizeof(Pt), alignof(Pt));
    EXPECT_EQ(compact_count(table), 0);
    EXPECT_EQ(compact_split_walk(table, 10, nullptr), 0);
    EXPECT_TRUE(compact_walk(table).empty());
    Pt p = {1, 1, 2, 3};
    const void *records[] = {&p};
    compact_chart chart;
    compact_chart_paths_with(table, records, 1, &chart, near_order);
    EXPECT_EQ(chart.length, 0);
    int added = 0;
    EXPECT_NE(compact_find_or_add_charted_with(table, &p, &chart, &added, near_order), nullptr);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(compact_count(table), 1);
    compact_free(table);
}

TEST(CompactTableMemory, GrowthThatCannotBeHadChangesNothing) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";
    CappedRun run = run_with_capped_memory([] {
        /* records of 64 MiB: the first block (64 of them) is far beyond the cap */
        const uint32_t size = 64u << 20;
        compact_table *table = compact_create(size, 8);
        if (table == nullptr) return 1;
        auto by_first_byte = [](const void *a, const void *b) {
            return static_cast<int>(*static_cast<const unsigned char *>(a)) -
                   static_cast<int>(*static_cast<const unsigned char *>(b));
        };
        static unsigned char record[1] = {7}; /* only the first byte is compared ... */
        compact_path path;
        void *found = nullptr;
        if (compact_lookup_path_with(table, record, &found, &path, by_first_byte) != 0) return 2;
        /* ... but the copy would read size bytes: nothing may be copied */
        if (compact_insert_at(table, &path, record) != nullptr) return 3;
        if (compact_count(table) != 0 || table->root != 0) return 4;
        compact_free(table);
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, ""); /* the caller reports the failure */
}

struct Cv {
    int32_t num, type, p1, p2, p3;
};

int by_number(const void *a, const void *b) {
    return static_cast<const Cv *>(a)->num < static_cast<const Cv *>(b)->num ? -1 : 1;
}

/* Curves are numbered as they are created: the array's walk is the curve
 * set's in-order walk, across slab boundaries and in any range. */
TEST(AppendArray, WalkIsTheAscendingSetWalk) {
    Tree_T *set = Tree_Create(sizeof(Cv), by_number);
    append_array array;
    append_array_init(&array, sizeof(Cv));
    std::mt19937 rng(62);
    const int n = 300000;
    for (int i = 1; i <= n; ++i) {
        Cv c = {i, 1 + static_cast<int32_t>(rng() % 2), static_cast<int32_t>(rng()), static_cast<int32_t>(rng()),
                static_cast<int32_t>(rng())};
        Tree_AddP(set, &c);
        const Cv *copy = static_cast<const Cv *>(append_array_add(&array, &c));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(memcmp(copy, &c, sizeof c), 0);
    }
    std::vector<Cv> from_set, from_array;
    auto set_visit = [&from_set](void *r, void *) { from_set.push_back(*static_cast<Cv *>(r)); };
    avl_walk_subtree_with(set->table->root, set_visit);
    auto array_visit = [&from_array](void *r) { from_array.push_back(*static_cast<Cv *>(r)); };
    append_array_walk_with(&array, array_visit);
    ASSERT_EQ(from_array.size(), from_set.size());
    EXPECT_EQ(memcmp(from_array.data(), from_set.data(), sizeof(Cv) * from_set.size()), 0);
    EXPECT_EQ(array.count, n);
    struct Range { int32_t first, count; };
    for (Range r : {Range{0, 0}, Range{0, 1}, Range{63, 2}, Range{100, 5000}, Range{65530, 70000},
                    Range{n - 1, 1}, Range{0, n}}) {
        std::vector<int32_t> nums;
        auto visit = [&nums](void *rec) { nums.push_back(static_cast<Cv *>(rec)->num); };
        append_array_walk_range_with(&array, r.first, r.count, visit);
        ASSERT_EQ(nums.size(), static_cast<size_t>(r.count));
        for (int32_t k = 0; k < r.count; ++k) {
            ASSERT_EQ(nums[static_cast<size_t>(k)], r.first + k + 1);
            ASSERT_EQ(static_cast<Cv *>(append_array_at(&array, r.first + k))->num, r.first + k + 1);
        }
    }
    append_array_release(&array);
    EXPECT_EQ(array.count, 0);
    Tree_Delete(set);
}

} // namespace
