/* test_avl_gen.cpp -- snapshots of a table in both directions and the
 * self-check: its silence on sound tables, and its exact messages on
 * standard output for hand-corrupted heights, balance and order. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Malloc.h"
#include "avl.h"

namespace {

void *K(intptr_t k) {
    return reinterpret_cast<void *>(k);
}
intptr_t I(const void *p) {
    return reinterpret_cast<intptr_t>(p);
}

/* Keys as given, values ten times the key. */
avl_tree_struct *table_of(const std::vector<intptr_t> &keys, avl_compare_fn cmp = avl_numcmp) {
    avl_tree_struct *tree = avl_init_table(cmp);
    for (intptr_t k : keys)
        avl_insert(tree, K(k), K(k * 10));
    return tree;
}

/* Everything a snapshot hands out, in order, until its first 0. */
std::vector<std::pair<intptr_t, intptr_t>> drain(avl_generator_struct *gen) {
    std::vector<std::pair<intptr_t, intptr_t>> out;
    void *key = nullptr, *value = nullptr;
    while (avl_gen(gen, &key, &value))
        out.push_back({I(key), I(value)});
    return out;
}

// The visitor receives a key and a value but no context pointer, so the record has to be global.
// It keeps growing until a test clears it.
std::vector<std::pair<intptr_t, intptr_t>> g_visited;
void record_visit(void *key, void *value) {
    g_visited.push_back({I(key), I(value)});
}

/* avl_check_tree with its standard output captured. */
std::pair<int, std::string> checked(avl_tree_struct *tree) {
    // Text still sitting in the stdio buffer would be written out during the capture and mixed
    // into the checker's messages, so it is flushed first.
    fflush(stdout);
    testing::internal::CaptureStdout();
    int faults = avl_check_tree(tree);
    return {faults, testing::internal::GetCapturedStdout()};
}

/* The self-check's messages, built with the same formats. */
std::string bad_height(const avl_node_struct *node, int computed, int stored) {
    char line[128];
    snprintf(line, sizeof line, "Bad height for %p: computed=%d stored=%d\n",
             static_cast<const void *>(node), computed, stored);
    return line;
}
// Balance is the right height minus the left height, with an empty side counting as -1: a right
// child of height 1 and no left child give 1 - (-1) = 2.
std::string out_of_balance(const avl_node_struct *node, int balance) {
    char line[128];
    snprintf(line, sizeof line, "Out of balance at node %p, balance = %d\n",
             static_cast<const void *>(node), balance);
    return line;
}
// The parent comes first, then the offending child. Unlike the other two messages this one ends
// without a newline, so whatever is printed next continues the same line.
std::string bad_ordering(const avl_node_struct *node, const avl_node_struct *child) {
    char line[128];
    snprintf(line, sizeof line, "Bad ordering between %p and %p", static_cast<const void *>(node),
             static_cast<const void *>(child));
    return line;
}

// Global because a comparison function gets just the two keys. Insertions count here too, so a
// test has to reset it after building its table.
int g_check_compares = 0;
int counting_cmp(const void *a, const void *b) {
    ++g_check_compares;
    // The difference is reduced to its sign in the wide type; returning it as an int could cut off
    // high bits and change the sign.
    intptr_t d = I(a) - I(b);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

using Entries = std::vector<std::pair<intptr_t, intptr_t>>;

/* A node made by hand, for shapes that no insertion would build. */
avl_node_struct *hand_node(intptr_t key, int height, avl_node_struct *left,
                           avl_node_struct *right) {
    avl_node_struct *node = static_cast<avl_node_struct *>(Malloc(sizeof(avl_node_struct)));
    *node = avl_node_struct{left, right, K(key), K(key * 10), height};
    return node;
}

} // namespace

TEST(AvlGen, AscendingAndDescendingThenZeroForever) {
    avl_tree_struct *tree = table_of({1, 2, 3});
    struct Case {
        int direction;
        Entries expected;
    };
    // Zero means ascending and the nonzero values tried, negative ones included, all mean
    // descending, so direction is a flag and not a sign.
    const Case cases[] = {
        {0, {{1, 10}, {2, 20}, {3, 30}}},
        {1, {{3, 30}, {2, 20}, {1, 10}}},
        {-1, {{3, 30}, {2, 20}, {1, 10}}},
        {77, {{3, 30}, {2, 20}, {1, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction);
        avl_generator_struct *gen = avl_init_gen(tree, c.direction);
        ASSERT_NE(gen, nullptr);
        EXPECT_EQ(gen->tree, tree);
        EXPECT_EQ(gen->position, 0);
        EXPECT_EQ(drain(gen), c.expected);
        // Marker values no entry of this table holds, so any write by a call past the end would
        // show.
        void *key = K(-5), *value = K(-6);
        for (int again = 0; again < 3; ++again)
            EXPECT_EQ(avl_gen(gen, &key, &value), 0);
        EXPECT_EQ(I(key), -5); /* places untouched at the end */
        EXPECT_EQ(I(value), -6);
        avl_free_gen(gen);
    }
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlGen, FollowsTheWalkOrderWithEqualKeys) {
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    // Each value is the insertion index, which tells equal keys apart: the three 8s carry 0, 2 and
    // 9. With equal values, a swap among them would pass unnoticed.
    const intptr_t keys[] = {8, 3, 8, 1, 9, 3, 3, 7, 2, 8, 5, 5, 0, 4};
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        avl_insert(tree, K(keys[i]), K(i));
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        // Without this the second pass would compare 14 entries with the 28 gathered over both
        // walks.
        g_visited.clear();
        avl_foreach(tree, record_visit, direction);
        avl_generator_struct *gen = avl_init_gen(tree, direction);
        // The expected order comes from avl_foreach itself, so the test ties the two traversals
        // together without fixing which of several equal keys comes first.
        EXPECT_EQ(drain(gen), g_visited);
        avl_free_gen(gen);
    }
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlGen, EmptyTableHasNoArrayAndEndsAtOnce) {
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        // Set by hand because no insertion does it here, and again on each pass because taking the
        // previous snapshot cleared it. Otherwise the check for 0 below would prove nothing.
        tree->modified = 1;
        avl_generator_struct *gen = avl_init_gen(tree, direction);
        ASSERT_NE(gen, nullptr);
        EXPECT_EQ(gen->nodes, nullptr);
        EXPECT_EQ(tree->modified, 0);
        void *key = K(-1), *value = K(-2);
        EXPECT_EQ(avl_gen(gen, &key, &value), 0);
        EXPECT_EQ(avl_gen(gen, nullptr, nullptr), 0);
        EXPECT_EQ(I(key), -1);
        EXPECT_EQ(I(value), -2);
        avl_free_gen(gen);
    }
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlGen, NullPlacesStillAdvance) {
    avl_tree_struct *tree = table_of({4, 2, 6, 1, 3, 5, 7});
    avl_generator_struct *gen = avl_init_gen(tree, 0);
    EXPECT_EQ(avl_gen(gen, nullptr, nullptr), 1); /* 1 */
    void *key = nullptr, *value = nullptr;
    // Each place is optional on its own: this call fills the key alone, and the next one fills the
    // value alone while key keeps its 2.
    EXPECT_EQ(avl_gen(gen, &key, nullptr), 1); /* 2 */
    EXPECT_EQ(I(key), 2);
    EXPECT_EQ(avl_gen(gen, nullptr, &value), 1); /* 3 */
    EXPECT_EQ(I(value), 30);
    EXPECT_EQ(I(key), 2);
    // Three of the seven entries are used up by now, so four calls must still return 1 before the
    // first 0.
    int ones = 0;
    while (avl_gen(gen, nullptr, nullptr) == 1)
        ++ones;
    EXPECT_EQ(ones, 4);
    EXPECT_EQ(avl_gen(gen, nullptr, nullptr), 0);
    avl_free_gen(gen);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlGen, SnapshotsAreIndependentAndLeaveTheTableAlone) {
    avl_tree_struct *tree = table_of({1, 2, 3, 4, 5});
    avl_node_struct *root = tree->root;
    avl_generator_struct *up = avl_init_gen(tree, 0);
    avl_generator_struct *down = avl_init_gen(tree, 1);
    void *key = nullptr;
    // The two generators are advanced in turn, up to 1 and 2, down to 5, then up to 3. A position
    // shared between them would upset this sequence.
    ASSERT_EQ(avl_gen(up, &key, nullptr), 1);
    EXPECT_EQ(I(key), 1);
    ASSERT_EQ(avl_gen(up, &key, nullptr), 1);
    EXPECT_EQ(I(key), 2);
    ASSERT_EQ(avl_gen(down, &key, nullptr), 1);
    EXPECT_EQ(I(key), 5);
    ASSERT_EQ(avl_gen(up, &key, nullptr), 1);
    EXPECT_EQ(I(key), 3);
    EXPECT_EQ(drain(down), (Entries{{4, 40}, {3, 30}, {2, 20}, {1, 10}}));
    EXPECT_EQ(drain(up), (Entries{{4, 40}, {5, 50}}));
    // The same root pointer and count show that taking and reading snapshots neither rebuilt the
    // tree nor removed entries.
    EXPECT_EQ(tree->root, root);
    EXPECT_EQ(avl_count(tree), 5);
    avl_free_gen(up);
    avl_free_gen(down);
    EXPECT_EQ(avl_count(tree), 5);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlGen, TakingASnapshotClearsModified) {
    avl_tree_struct *tree = table_of({1, 2});
    EXPECT_EQ(tree->modified, 1);
    avl_generator_struct *gen = avl_init_gen(tree, 0);
    EXPECT_EQ(tree->modified, 0);
    drain(gen);
    EXPECT_EQ(tree->modified, 0); /* handing out does not touch it */
    avl_free_gen(gen);
    EXPECT_EQ(tree->modified, 0);
    avl_insert(tree, K(3), K(30));
    EXPECT_EQ(tree->modified, 1);
    gen = avl_init_gen(tree, 1);
    EXPECT_EQ(tree->modified, 0);
    avl_free_gen(gen);
    // avl_delete takes the address of the key, so the key needs a variable of its own.
    void *key_place = K(1);
    avl_delete(tree, &key_place, nullptr);
    EXPECT_EQ(tree->modified, 1);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlCheck, SoundTablesGiveZeroAndNoOutput) {
    avl_tree_struct *empty = avl_init_table(avl_numcmp);
    EXPECT_EQ(checked(empty), std::make_pair(0, std::string()));
    avl_free_table(empty, nullptr, nullptr);

    // The twelve-key list arrives level by level and builds a tree of height 4 in which every
    // inner node is one level deeper on the left, the largest lean that draws no message. Other
    // lists cover a single node, a rotation and repeated keys.
    const std::vector<std::vector<intptr_t>> tables = {{1},
                                                       {1, 2, 3},
                                                       {5, 5, 5, 5, 5, 5, 5},
                                                       {8, 5, 11, 3, 7, 10, 12, 2, 4, 6, 9, 1},
                                                       {-3, 7, -3, 0, 7, 7, -9}};
    for (const auto &keys : tables) {
        SCOPED_TRACE(keys.size());
        avl_tree_struct *tree = table_of(keys);
        EXPECT_EQ(checked(tree), std::make_pair(0, std::string()));
        avl_free_table(tree, nullptr, nullptr);
    }
}

TEST(AvlCheck, CallsTheTablesComparisonOncePerChild) {
    avl_tree_struct *tree = table_of({1, 2, 3, 4, 5, 6, 7}, counting_cmp);
    // Building the table has already called counting_cmp, so the count restarts here to cover the
    // check alone.
    g_check_compares = 0;
    EXPECT_EQ(checked(tree), std::make_pair(0, std::string()));
    // Seven nodes have six parent-child links, and each link costs one comparison.
    EXPECT_EQ(g_check_compares, 6);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlCheck, AHandCorruptedHeightGivesExactlyOneMessage) {
    avl_tree_struct *tree = table_of({1, 2, 3, 4, 5, 6, 7});
    // Keys 1 to 7 in rising order settle into a full tree with 4 at the root, 2 and 6 below it.
    // The assertions stop the test if that shape or height differs.
    avl_node_struct *two = tree->root->left;
    ASSERT_EQ(I(two->key), 2);
    ASSERT_EQ(two->height, 1);
    two->height = 5;
    /* the root is judged by computed heights: no fault follows from it */
    EXPECT_EQ(checked(tree), std::make_pair(1, bad_height(two, 1, 5)));
    EXPECT_EQ(two->height, 5); /* reported, not repaired */
    two->height = 1;
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlCheck, RightSubtreeFirstThenLeftThenTheNode) {
    avl_tree_struct *tree = table_of({1, 2, 3, 4, 5, 6, 7});
    avl_node_struct *root = tree->root, *two = root->left, *six = root->right;
    avl_node_struct *one = two->left, *seven = six->right;
    // Each planted height is different, so every message can be matched to its node. The leaves 3
    // and 5 stay correct and must add nothing.
    root->height = 7;
    two->height = 8;
    six->height = 9;
    one->height = 3;
    seven->height = -4;
    // The computed numbers come from the real shape, 0 for leaves, 1 for 2 and 6, and 2 for the
    // root. Node 6 is computed as 1 although its child 7 stores -4, so a wrong stored height does
    // not spread upwards.
    const std::string expected = bad_height(seven, 0, -4) + bad_height(six, 1, 9) +
                                 bad_height(one, 0, 3) + bad_height(two, 1, 8) +
                                 bad_height(root, 2, 7);
    EXPECT_EQ(checked(tree), std::make_pair(5, expected));
    root->height = 2;
    two->height = six->height = 1;
    one->height = seven->height = 0;
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlCheck, OutOfBalanceBothWays) {
    /* 1, 2, 3 rewired into a chain, heights correct for the chain */
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        avl_tree_struct *tree = table_of({1, 2, 3});
        avl_node_struct *two = tree->root, *one = two->left, *three = two->right;
        avl_node_struct *top = side == 0 ? one : three, *bottom = side == 0 ? three : one;
        tree->root = top;
        // All links are cleared before rewiring. If 2 kept its old left link to 1 while 1 gained a
        // right link to 2, the tree would contain a loop and the walk would not end.
        one->left = one->right = three->left = three->right = nullptr;
        two->left = two->right = nullptr;
        if (side == 0) {
            one->right = two;
            two->right = three;
        } else {
            three->left = two;
            two->left = one;
        }
        // Heights are made true for the chain so that balance is the sole fault. The middle node
        // leans by just one, 0 - (-1), and stays silent; the top leans by two.
        top->height = 2;
        two->height = 1;
        bottom->height = 0;
        EXPECT_EQ(checked(tree), std::make_pair(1, out_of_balance(top, side == 0 ? 2 : -2)));
        avl_free_table(tree, nullptr, nullptr);
    }
}

TEST(AvlCheck, OrderingFaultHasNoLineEnd) {
    avl_tree_struct *tree = table_of({1, 2, 3});
    avl_node_struct *root = tree->root;
    // Only the key is changed, so links and heights stay correct and ordering is the one thing
    // left to report.
    root->left->key = K(3); /* left child above the node */
    std::pair<int, std::string> got = checked(tree);
    EXPECT_EQ(got, std::make_pair(1, bad_ordering(root, root->left)));
    EXPECT_EQ(got.second.find('\n'), std::string::npos);
    // Restored so that the next check sees the right child's fault alone.
    root->left->key = K(1);

    root->right->key = K(1); /* right child below the node */
    EXPECT_EQ(checked(tree), std::make_pair(1, bad_ordering(root, root->right)));
    root->right->key = K(2); /* equal keys are in order on either side */
    root->left->key = K(2);
    EXPECT_EQ(checked(tree), std::make_pair(0, std::string()));
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlCheck, TwoOrderingFaultsInARowShareOneLine) {
    avl_tree_struct *tree = table_of({1, 2, 3});
    avl_node_struct *root = tree->root;
    root->left->key = K(3);
    root->right->key = K(1);
    // Both children break the order against the same parent. The left one is reported first, and
    // the two texts join with nothing between them.
    std::pair<int, std::string> got = checked(tree);
    EXPECT_EQ(got,
              std::make_pair(2, bad_ordering(root, root->left) + bad_ordering(root, root->right)));
    EXPECT_EQ(got.second.find('\n'), std::string::npos);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlCheck, ANodesOwnChecksComeInOrderHeightBalanceLeftRight) {
    /* built by hand: 10 (stored height 9) over a leaf 20 on the left and a
     * sound subtree 2(1, 3(-, 4)) of height 2 on the right */
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    avl_node_struct *four = hand_node(4, 0, nullptr, nullptr);
    avl_node_struct *three = hand_node(3, 1, nullptr, four);
    avl_node_struct *one = hand_node(1, 0, nullptr, nullptr);
    avl_node_struct *two = hand_node(2, 2, one, three);
    avl_node_struct *twenty = hand_node(20, 0, nullptr, nullptr);
    // The real height is 3, one more than the right subtree's 2, against a stored 9. The balance
    // is 2 - 0 = 2, and both children are on the wrong side of 10, so this one node earns all four
    // messages.
    avl_node_struct *root = hand_node(10, 9, twenty, two);
    tree->root = root;
    // The nodes were linked without avl_insert, so the count has to be set by hand.
    tree->count = 6;
    const std::string expected = bad_height(root, 3, 9) + out_of_balance(root, 2) +
                                 bad_ordering(root, twenty) + bad_ordering(root, two);
    EXPECT_EQ(checked(tree), std::make_pair(4, expected));

    /* balanced again (the right subtree loses 4), the other three remain */
    three->right = nullptr;
    // With 4 unhooked, 3 becomes a leaf and 2 drops to height 1. Both stored heights must follow,
    // or they would add messages of their own. The root now computes to 2 with a balance of 1 - 0
    // = 1, so the balance message disappears.
    three->height = 0;
    two->height = 1;
    EXPECT_EQ(checked(tree), std::make_pair(3, bad_height(root, 2, 9) + bad_ordering(root, twenty) +
                                                   bad_ordering(root, two)));
    three->right = four; /* back in the tree, so that it is released with it */
    avl_free_table(tree, nullptr, nullptr);
}
