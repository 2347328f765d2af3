/* test_record_table.cpp -- record tables (avl_init_record_table): the copy
 * lives inside its node and is the entry's key and value; nodes come from
 * slabs, on their own cache lines, and a removed node is reused; the shape
 * after any sequence of insertions and deletions is the shape a plain table
 * of separately allocated copies takes; node sizes beyond what an allocator
 * can give, and an exhausted allocator, are reported and change nothing. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Malloc.h"
#include "avl.h"
#include "capped_memory.h"
#include "point_records.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

int by_x(const void *probe, const void *stored) {
    float a = static_cast<const Pt *>(probe)->x, b = static_cast<const Pt *>(stored)->x;
    return a < b ? -1 : (a > b ? 1 : 0);
}

/* x within 0.5 is the same record: not a strict order. */
int near_x(const void *probe, const void *stored) {
    float a = static_cast<const Pt *>(probe)->x, b = static_cast<const Pt *>(stored)->x;
    if (a - b < 0.5f && b - a < 0.5f) return 0;
    return a < b ? -1 : 1;
}

std::vector<Pt> g_seen;
void see(void *key, void *) { g_seen.push_back(*static_cast<Pt *>(key)); }

TEST(RecordTable, CopyLivesInsideItsNode) {
    avl_tree_struct *tree = avl_init_record_table(by_x, sizeof(Pt));
    ASSERT_NE(tree, nullptr);
    Pt r = {7, 1.5f, 2.5f, 3.5f};
    void *copy = avl_insert_record(tree, &r);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<void *>(&r));
    EXPECT_EQ(memcmp(copy, &r, sizeof r), 0);
    r.num = 8; /* the caller's record is not kept */
    EXPECT_EQ(static_cast<Pt *>(copy)->num, 7);
    avl_node_struct *node = tree->root;
    EXPECT_EQ(node->key, copy);
    EXPECT_EQ(node->value, copy);
    uintptr_t at = reinterpret_cast<uintptr_t>(copy), start = reinterpret_cast<uintptr_t>(node);
    EXPECT_GE(at, start + sizeof(avl_node_struct));
    EXPECT_EQ(at % 8, 0u);
    EXPECT_EQ(start % 64, 0u);            /* a 16-byte record: node and record on one line */
    EXPECT_LE(at + sizeof(Pt), start + 64);
    void *found = nullptr;
    EXPECT_EQ(avl_lookup(tree, &r, &found), 1);
    EXPECT_EQ(found, copy);
    EXPECT_EQ(avl_count(tree), 1);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(RecordTable, ManyRecordsAcrossSlabsStayIntact) {
    avl_tree_struct *tree = avl_init_record_table(by_x, sizeof(Pt));
    std::mt19937 rng(41);
    std::vector<std::pair<void *, Pt>> stored;
    std::set<uintptr_t> lines;
    for (int i = 0; i < 200000; ++i) {
        Pt r = {i, static_cast<float>(rng() % 1000000), static_cast<float>(i), -1.0f};
        void *copy = avl_insert_record(tree, &r);
        ASSERT_NE(copy, nullptr);
        stored.push_back({copy, r});
        lines.insert(reinterpret_cast<uintptr_t>(copy) / 64);
    }
    EXPECT_EQ(lines.size(), stored.size()); /* no two records share a line */
    for (const auto &s : stored) ASSERT_EQ(memcmp(s.first, &s.second, sizeof(Pt)), 0);
    EXPECT_EQ(avl_count(tree), 200000);
    EXPECT_EQ(avl_check_tree(tree), 0);
    g_seen.clear();
    avl_foreach(tree, see, 0);
    ASSERT_EQ(g_seen.size(), stored.size());
    for (size_t i = 1; i < g_seen.size(); ++i) ASSERT_LE(g_seen[i - 1].x, g_seen[i].x);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(RecordTable, RemovedNodeIsReusedAndItsRecordReadableUntilThen) {
    avl_tree_struct *tree = avl_init_record_table(by_x, sizeof(Pt));
    void *copies[5];
    for (int i = 0; i < 5; ++i) {
        Pt r = {i, static_cast<float>(i), 0, 0};
        copies[i] = avl_insert_record(tree, &r);
    }
    Pt probe = {-1, 3.0f, 0, 0};
    void *key_place = &probe, *value_place = nullptr;
    ASSERT_EQ(avl_delete(tree, &key_place, &value_place), 1);
    EXPECT_EQ(key_place, copies[3]);
    EXPECT_EQ(value_place, copies[3]);
    EXPECT_EQ(static_cast<Pt *>(key_place)->num, 3);
    EXPECT_EQ(avl_count(tree), 4);
    EXPECT_EQ(avl_lookup(tree, &probe, nullptr), 0);
    Pt next = {9, 9.0f, 0, 0};
    EXPECT_EQ(avl_insert_record(tree, &next), copies[3]);
    EXPECT_EQ(static_cast<Pt *>(copies[3])->num, 9);
    EXPECT_EQ(avl_check_tree(tree), 0);
    avl_free_table(tree, nullptr, nullptr);
}

/* The same operations on a record table and on a plain table holding
 * separately allocated copies give the same shape, answers and contents. */
TEST(RecordTable, SameShapeAsAPlainTableOfCopies) {
    for (avl_compare_fn compare : {by_x, near_x}) {
        avl_tree_struct *records = avl_init_record_table(compare, sizeof(Pt));
        avl_tree_struct *plain = avl_init_table(compare);
        std::mt19937 rng(42);
        for (int step = 0; step < 60000; ++step) {
            Pt r = {step, static_cast<float>(rng() % 4000) * 0.75f, 0, 0};
            int op = static_cast<int>(rng() % 10);
            if (op < 6) {
                Pt *copy = static_cast<Pt *>(Malloc(sizeof(Pt)));
                *copy = r;
                avl_insert(plain, copy, copy);
                ASSERT_NE(avl_insert_record(records, &r), nullptr);
            } else if (op < 8) {
                void *found_plain = nullptr, *found_records = nullptr;
                avl_path_struct path;
                int hit = avl_lookup(plain, &r, &found_plain);
                ASSERT_EQ(avl_lookup_path(records, &r, &found_records, &path), hit);
                if (hit) {
                    ASSERT_EQ(memcmp(found_plain, found_records, sizeof(Pt)), 0);
                } else {
                    Pt *copy = static_cast<Pt *>(Malloc(sizeof(Pt)));
                    *copy = r;
                    avl_insert(plain, copy, copy);
                    ASSERT_NE(avl_insert_record_at(records, &path, &r), nullptr);
                }
            } else {
                void *place_plain = &r, *place_records = &r;
                int removed = avl_delete(plain, &place_plain, nullptr);
                ASSERT_EQ(avl_delete(records, &place_records, nullptr), removed);
                if (removed) {
                    ASSERT_EQ(memcmp(place_plain, place_records, sizeof(Pt)), 0);
                    Free(place_plain);
                }
            }
            if (step % 4999 == 0) {
                ASSERT_EQ(record_shape(plain->root), record_shape(records->root));
            }
        }
        EXPECT_EQ(avl_count(plain), avl_count(records));
        EXPECT_EQ(record_shape(plain->root), record_shape(records->root));
        avl_free_table(plain, Free, nullptr);
        avl_free_table(records, nullptr, nullptr);
    }
}

TEST(RecordTable, SnapshotsWalkTheRecords) {
    avl_tree_struct *tree = avl_init_record_table(by_x, sizeof(Pt));
    for (int i : {5, 1, 4, 2, 3}) {
        Pt r = {i, static_cast<float>(i), 0, 0};
        avl_insert_record(tree, &r);
    }
    avl_generator_struct *gen = avl_init_gen(tree, 1);
    ASSERT_NE(gen, nullptr);
    void *key = nullptr, *value = nullptr;
    std::vector<int> nums;
    while (avl_gen(gen, &key, &value)) {
        EXPECT_EQ(key, value);
        nums.push_back(static_cast<Pt *>(key)->num);
    }
    EXPECT_EQ(nums, (std::vector<int>{5, 4, 3, 2, 1}));
    avl_free_gen(gen);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(RecordTable, EmptyTableReleasesOnlyItsHeader) {
    avl_tree_struct *tree = avl_init_record_table(by_x, sizeof(Pt));
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(tree->slabs, nullptr); /* nothing taken before the first record */
    EXPECT_EQ(avl_count(tree), 0);
    avl_free_table(tree, nullptr, nullptr);
}

/* A node larger than any 32-bit allocation: reported as an exhausted
 * allocator, without asking the allocator, and nothing changes. */
TEST(RecordTable, NodeBeyondThirtyTwoBitSizes) {
    avl_tree_struct *tree = avl_init_record_table(by_x, UINT32_MAX - 8);
    static Pt r = {1, 1, 1, 1}; /* only its first bytes are read by the comparison */
    CaptureStderr();
    EXPECT_EQ(avl_insert_record(tree, &r), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Out of Memory in Malloc\n");
    EXPECT_EQ(avl_count(tree), 0);
    EXPECT_EQ(tree->root, nullptr);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(RecordTable, ExhaustedAllocatorChangesNothing) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";
    CappedRun run = run_with_capped_memory([] {
        avl_tree_struct *tree = avl_init_record_table(by_x, 1 << 30); /* no slab fits */
        static Pt r = {1, 1, 1, 1};
        if (avl_insert_record(tree, &r) != nullptr) return 1;
        avl_path_struct path;
        if (avl_lookup_path(tree, &r, nullptr, &path) != 0) return 2;
        if (avl_insert_record_at(tree, &path, &r) != nullptr) return 3;
        if (avl_count(tree) != 0 || tree->root != nullptr) return 4;
        avl_free_table(tree, nullptr, nullptr);
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Out of Memory in Malloc\nOut of Memory in Malloc\n");
}

} // namespace
