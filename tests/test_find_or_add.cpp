/* test_find_or_add.cpp -- find-or-add in one descent (avl_lookup_path with
 * avl_insert_at, and Tree_FindOrAdd on them) against the two descents it
 * replaces (avl_lookup then avl_insert, Tree_PQuery then Tree_Add): on long
 * random sequences under a tolerance comparison, an exact order and one that
 * never answers 0, with deletions mixed in, both must answer the same
 * entries, number the same points and build trees of exactly the same
 * shape. Also: hits change nothing, the path capacity, a null handle and an
 * exhausted allocator. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Malloc.h"
#include "Tree.h"
#include "avl.h"
#include "avl_chain.h"
#include "capped_memory.h"
#include "point_records.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Keys and values are integers carried in the pointer itself and never dereferenced, which is why
// the tables are freed with null free functions. K(0) is a null pointer and still a valid key.
void *K(intptr_t k) { return reinterpret_cast<void *>(k); }
intptr_t I(const void *p) { return reinterpret_cast<intptr_t>(p); }

/* "key/value:height(left,right)" in preorder, "-" for an absent child. */
std::string shape(const avl_node_struct *node) {
    if (node == nullptr) return "-";
    // Stored heights are part of the text, so equal strings mean the same keys, values, links and
    // balance data. A root 10 with one right child 20 reads "10/1:1(-,20/20:0)".
    std::string s = std::to_string(I(node->key)) + "/" + std::to_string(I(node->value)) + ":" +
                    std::to_string(node->height);
    if (node->left != nullptr || node->right != nullptr)
        s += "(" + shape(node->left) + "," + shape(node->right) + ")";
    return s;
}

/* Integer keys within 3 of each other are equal: not a strict order. */
int within_three(const void *probe, const void *stored) {
    // 10 equals 13 and 13 equals 16, yet 10 and 16 differ. With 10 and 16 both stored, a probe of
    // 13 gets whichever the descent meets first, so the answers agree only while the two trees
    // have the same shape.
    intptr_t d = I(probe) - I(stored);
    if (d >= -3 && d <= 3) return 0;
    return d < 0 ? -1 : 1;
}

/* Like the curve set's order: never 0. */
int never_equal(const void *probe, const void *stored) { return I(probe) < I(stored) ? -1 : 1; }

struct AvlCase {
    const char *name;
    avl_compare_fn compare;
    uint32_t seed;
    int lo, hi; /* key range */
    int steps;
    int delete_one_in; /* 0: no deletions */
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the bytes
// of the struct.
void PrintTo(const AvlCase &c, std::ostream *os) { *os << c.name; }

// tolerance_dense has 601 possible keys and stored ones are at least 4 apart, so at most 151
// entries fit and nearly every step is a hit. Under never_equal no step hits, so all 20000 insert,
// repeated keys included.
const AvlCase kAvlCases[] = {
    {"tolerance", within_three, 1, -20000, 20000, 30000, 0},
    {"tolerance_dense", within_three, 2, -300, 300, 20000, 0},
    {"tolerance_with_deletions", within_three, 3, -5000, 5000, 30000, 4},
    {"exact_inline_numcmp", avl_numcmp, 4, -100000, 100000, 30000, 0},
    {"exact_with_deletions", avl_numcmp, 5, -500, 500, 30000, 3},
    {"never_equal", never_equal, 6, 0, 1000000, 20000, 0},
};

class FindOrAddAvl : public testing::TestWithParam<AvlCase> {};

TEST_P(FindOrAddAvl, SameAnswersAndShapeAsLookupThenInsert) {
    const AvlCase &c = GetParam();
    avl_tree_struct *two = avl_init_table(c.compare); /* lookup, then insert */
    avl_tree_struct *one = avl_init_table(c.compare); /* one descent */
    std::mt19937 rng(c.seed);
    std::uniform_int_distribution<int> key_of(c.lo, c.hi);
    // Steps start at 1 and serve as values, so each insertion has its own non-null value and a hit
    // tells which insertion made the entry.
    for (int step = 1; step <= c.steps; ++step) {
        intptr_t key = key_of(rng);
        // The second draw happens only in cases with deletions, because && stops at a zero
        // delete_one_in.
        if (c.delete_one_in > 0 && rng() % c.delete_one_in == 0) {
            // The key is passed by address and compared afterwards, since under a tolerance the
            // entry removed may hold another key than the one asked for. Both sets of places start
            // out equal, so a miss is compared as well.
            void *place_two = K(key), *place_one = K(key), *value_two = nullptr, *value_one = nullptr;
            ASSERT_EQ(avl_delete(two, &place_two, &value_two), avl_delete(one, &place_one, &value_one));
            ASSERT_EQ(place_two, place_one);
            ASSERT_EQ(value_two, value_one);
            continue;
        }
        // No stored value is -1, so the comparison of the found values below is meaningful after a
        // miss too.
        void *found_two = K(-1), *found_one = K(-1);
        int hit_two = avl_lookup(two, K(key), &found_two);
        if (!hit_two) {
            ASSERT_EQ(avl_insert(two, K(key), K(step)), 0);
        }
        // The path belongs to one lookup: it points into the tree and serves only until the tree
        // next changes, so the insertion must follow directly.
        avl_path_struct path;
        int hit_one = avl_lookup_path(one, K(key), &found_one, &path);
        if (!hit_one) {
            ASSERT_EQ(avl_insert_at(one, &path, K(key), K(step)), 0);
        }
        ASSERT_EQ(hit_two, hit_one) << "step " << step << " key " << key;
        ASSERT_EQ(found_two, found_one) << "step " << step << " key " << key;
        // shape walks the whole tree, so it is compared only now and then: about 30 times in 30000
        // steps.
        if (step % 997 == 0) {
            ASSERT_EQ(shape(two->root), shape(one->root)) << "step " << step;
        }
    }
    EXPECT_EQ(avl_count(two), avl_count(one));
    EXPECT_EQ(shape(two->root), shape(one->root));
    if (c.compare == avl_numcmp) { /* the check needs a consistent order */
        EXPECT_EQ(avl_check_tree(one), 0);
    }
    avl_free_table(two, nullptr, nullptr);
    avl_free_table(one, nullptr, nullptr);
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, FindOrAddAvl, testing::ValuesIn(kAvlCases),
                         [](const testing::TestParamInfo<AvlCase> &info) { return info.param.name; });

TEST(FindOrAddAvl, EmptyTableAndHitsChangeNothing) {
    avl_tree_struct *tree = avl_init_table(within_three);
    avl_path_struct path;
    void *found = K(77);
    EXPECT_EQ(avl_lookup_path(tree, K(10), &found, &path), 0);
    EXPECT_EQ(I(found), 77); /* a miss leaves the value place alone */
    // In an empty table no node was passed on the way, and the link to fill is the root pointer
    // itself.
    EXPECT_EQ(path.depth, 0);
    EXPECT_EQ(path.end, &tree->root);
    EXPECT_EQ(avl_insert_at(tree, &path, K(10), K(1)), 0);
    EXPECT_EQ(shape(tree->root), "10/1:0");
    for (intptr_t k : {20, 30, 40, 0}) {
        ASSERT_EQ(avl_lookup_path(tree, K(k), nullptr, &path), 0);
        ASSERT_EQ(avl_insert_at(tree, &path, K(k), K(k)), 0);
    }
    std::string before = shape(tree->root);
    // Each probe lies within 3 of a stored key: 8, 12 and 13 match 10, 22 matches 20, 41 matches
    // 40 and -3 matches 0. 13 and -3 are exactly at the limit.
    for (intptr_t k : {8, 12, 13, 22, 41, -3}) {
        EXPECT_EQ(avl_lookup_path(tree, K(k), &found, &path), 1) << k;
        EXPECT_EQ(avl_lookup(tree, K(k), nullptr), 1) << k;
    }
    EXPECT_EQ(avl_lookup_path(tree, K(22), &found, &path), 1);
    EXPECT_EQ(I(found), 20);
    // 24 is 4 away from 20 and 6 from 30, so it misses. The path is then simply dropped: a lookup
    // without an insertion must leave the tree as it was.
    EXPECT_EQ(avl_lookup_path(tree, K(24), nullptr, &path), 0); /* no value place needed */
    EXPECT_EQ(shape(tree->root), before);
    EXPECT_EQ(avl_count(tree), 5);
    avl_free_table(tree, nullptr, nullptr);
}

/* Hand-made chains (avl_chain.h), deeper than any AVL table: the
 * one-descent insertion refuses exactly where avl_insert refuses. */

TEST(FindOrAddAvl, PathCapacity) {
    avl_tree_struct *tree = chain_of(AVL_MAX_PATH);
    avl_path_struct path;
    ASSERT_EQ(avl_lookup_path(tree, K(1000), nullptr, &path), 0);
    // The probe passes every node of the chain, which fills the path to its last place; this is
    // the deepest insertion that must still succeed.
    EXPECT_EQ(path.depth, AVL_MAX_PATH);
    EXPECT_EQ(avl_insert_at(tree, &path, K(1000), K(1000)), 0);
    EXPECT_EQ(avl_count(tree), AVL_MAX_PATH + 1);
    EXPECT_EQ(avl_lookup(tree, K(1000), nullptr), 1);
    avl_free_table(tree, nullptr, nullptr);

    tree = chain_of(AVL_MAX_PATH + 1);
    std::string before = shape(tree->root);
    // With one node more the lookup still answers an ordinary miss. The overlong path shows only
    // in the -1 from avl_insert_at, so callers must check that result.
    ASSERT_EQ(avl_lookup_path(tree, K(1000), nullptr, &path), 0);
    EXPECT_EQ(avl_insert_at(tree, &path, K(1000), K(1000)), -1);
    EXPECT_EQ(avl_insert(tree, K(1000), K(1000)), -1);
    EXPECT_EQ(avl_count(tree), AVL_MAX_PATH + 1);
    // Both refusals must come before any change to the tree.
    EXPECT_EQ(shape(tree->root), before);
    /* the lookup itself is not limited */
    EXPECT_EQ(avl_lookup_path(tree, K(AVL_MAX_PATH + 1), nullptr, &path), 1);
    avl_free_table(tree, nullptr, nullptr);
}

/* ---- the record set ------------------------------------------------------ */

std::vector<Pt> g_walk;
void collect(void *record, void *) { g_walk.push_back(*static_cast<Pt *>(record)); }
std::vector<Pt> walk(Tree_T *set) {
    // Cleared first, or a second walk would be appended to the first. The result is returned as a
    // copy, so the walks of two sets can be held side by side.
    g_walk.clear();
    Tree_Action(set, collect);
    return g_walk;
}

struct PointCase {
    const char *name;
    uint32_t seed;
    float tol;
    int points;
    float grid; /* coordinates on a grid of this step, then jittered */
    int cells;
    float jitter;
};

void PrintTo(const PointCase &c, std::ostream *os) { *os << c.name; }

// With a jitter of 0.0004 two copies of a grid point differ by at most about 0.0008 per axis,
// under the tolerance of 0.001; with 0.0011 they can differ by 0.0022 and fall on either side.
// all_distinct draws from 2000 by 2000 cells, so repeats are rare but not excluded.
const PointCase kPointCases[] = {
    {"snapped_grid_with_jitter", 31, 0.001f, 60000, 0.2f, 120, 0.0004f},
    {"jitter_about_the_tolerance", 32, 0.001f, 60000, 0.01f, 60, 0.0011f},
    {"all_distinct", 33, 0.001f, 50000, 0.5f, 2000, 0.0f},
    {"exact_only", 34, 0.0f, 50000, 1.0f, 40, 0.0f},
    {"negative_tolerance", 35, -1.0f, 20000, 1.0f, 30, 0.0f},
    {"wide_tolerance", 36, 0.7f, 40000, 0.25f, 80, 0.3f},
};

class FindOrAddTree : public testing::TestWithParam<PointCase> {};

TEST_P(FindOrAddTree, SameNumberingAndShapeAsPQueryThenAdd) {
    const PointCase &c = GetParam();
    const float tol = c.tol;
    // The tolerance is handed over by address; tol lives until both sets are deleted.
    Tree_T *two = point_set(&tol);
    Tree_T *one = point_set(&tol);
    int next_two = 1, next_one = 1;
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> jitter(-c.jitter, c.jitter);
    for (int i = 0; i < c.points; ++i) {
        // About three points in four have z 0 and the others draw 0, 1 or 2 grid steps, so points
        // with equal x and y may still differ in z.
        Pt p = {0, static_cast<float>(rng() % c.cells) * c.grid + jitter(rng),
                static_cast<float>(rng() % c.cells) * c.grid + jitter(rng),
                rng() % 4 == 0 ? c.grid * static_cast<float>(rng() % 3) : 0.0f};
        /* the two descents of the plain find-or-add */
        Pt probe = p;
        int num_two;
        const Pt *found = static_cast<const Pt *>(Tree_PQuery(two, &probe));
        if (found != nullptr) {
            num_two = found->num;
        } else {
            // Numbers run from 1 in order of first occurrence, and the number must be in the probe
            // before Tree_Add takes it.
            probe.num = num_two = next_two++;
            Tree_Add(two, &probe);
        }
        /* one descent */
        Pt record = p;
        // The record carries the next number before it is known to be new; next_one moves on only
        // if it was added, so a hit leaves no gap in the numbering.
        record.num = next_one;
        int added = -1;
        const Pt *stored = static_cast<const Pt *>(Tree_FindOrAdd(one, &record, &added));
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(added, found == nullptr ? 1 : 0) << "point " << i;
        if (added) {
            ++next_one;
            // The stored record must be the set's own memory, as record ends with this pass of the
            // loop.
            EXPECT_NE(static_cast<const void *>(stored), static_cast<const void *>(&record));
            EXPECT_EQ(memcmp(stored, &record, sizeof record), 0); /* a copy */
        }
        // Equal numbers show that both ways picked the same earlier point, even where several lie
        // within the tolerance.
        ASSERT_EQ(stored->num, num_two) << "point " << i;
        if (i % 4999 == 0) {
            ASSERT_EQ(record_shape(two->table->root), record_shape(one->table->root));
        }
    }
    EXPECT_EQ(Tree_Nbr(two), Tree_Nbr(one));
    EXPECT_EQ(next_two, next_one);
    EXPECT_EQ(record_shape(two->table->root), record_shape(one->table->root));
    std::vector<Pt> walk_two = walk(two), walk_one = walk(one);
    // The sizes must agree before memcmp, which reads as many records from walk_one as walk_two
    // holds.
    ASSERT_EQ(walk_two.size(), walk_one.size());
    EXPECT_EQ(memcmp(walk_two.data(), walk_one.data(), walk_two.size() * sizeof(Pt)), 0);
    Tree_Delete(two);
    Tree_Delete(one);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FindOrAddTree, testing::ValuesIn(kPointCases),
                         [](const testing::TestParamInfo<PointCase> &info) { return info.param.name; });

TEST(FindOrAddTree, FoundRecordIsTheStoredOneAndTheCallersIsUntouched) {
    Tree_T *set = point_set();
    Pt first = {1, 1.0f, 2.0f, 3.0f};
    int added = -1;
    Pt *stored = static_cast<Pt *>(Tree_FindOrAdd(set, &first, &added));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(added, 1);
    // Only 0.0005 away from first in x, so this is a hit; its own number 2 must neither be stored
    // nor be overwritten with 1.
    Pt near = {2, 1.0005f, 2.0f, 3.0f};
    const Pt near_before = near;
    EXPECT_EQ(Tree_FindOrAdd(set, &near, &added), stored);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(memcmp(&near, &near_before, sizeof near), 0);
    EXPECT_EQ(stored->num, 1);
    EXPECT_EQ(stored->x, 1.0f); /* the first occurrence's coordinates */
    EXPECT_EQ(Tree_Nbr(set), 1);
    EXPECT_EQ(Tree_PQuery(set, &near), stored);
    Tree_Delete(set);
}

TEST(FindOrAddTree, NullHandleIsReportedAsByTreeAdd) {
    Pt p = {1, 0, 0, 0};
    int added = -1;
    CaptureStderr();
    EXPECT_EQ(Tree_FindOrAdd(nullptr, &p, &added), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Impossible to Add in Unallocated Tree\n");
    // added is written even when the call fails, so callers need not set it beforehand.
    EXPECT_EQ(added, 0);
}

TEST(FindOrAddTree, ExhaustedAllocatorStoresNothing) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";
    // Each check returns its own number, so run.status tells which one failed.
    CappedRun run = run_with_capped_memory([] {
        /* records of 1 GiB: no copy fits under the cap */
        Tree_T *set = Tree_CreateInContext(1 << 30, fcmpPoint, &kTol);
        if (set == nullptr) return 1;
        // The set was made for records of 1 GiB while p is a single Pt. The allocation must fail
        // before any copying starts, or the copy would read far past p.
        static Pt p = {1, 0, 0, 0}; /* only its first bytes are compared */
        int added = -1;
        if (Tree_FindOrAdd(set, &p, &added) != nullptr) return 2;
        if (added != 0) return 3;
        // The failed addition must leave no entry behind, not even one without a record.
        if (Tree_Nbr(set) != 0) return 4;
        Tree_Delete(set);
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    // The exact match also shows that the failure is reported once only.
    EXPECT_EQ(run.err, "Out of Memory in Malloc\n");
}

} // namespace
