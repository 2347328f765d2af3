/* test_avl.cpp -- the balanced tree core: exact shapes after insertions and
 * deletions (checked against shapes worked out by hand and against a small
 * recursive reference tree written here), equal keys, comparisons that are
 * not strict orders, walks, extremes, release order, path limits, and long
 * random sequences checked against std::multiset. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Malloc.h"
#include "avl.h"
#include "avl_chain.h"
#include "capped_memory.h"

namespace {

void *K(intptr_t k) {
    return reinterpret_cast<void *>(k);
}
intptr_t I(const void *p) {
    return reinterpret_cast<intptr_t>(p);
}

/* "key:height(left,right)" in preorder; a leaf is "key:height", an absent
 * child "-", an empty table "-". With values, "key/value:height". */
std::string shape(const avl_node_struct *node, bool with_values = false) {
    if (node == nullptr) return "-";
    std::string s = std::to_string(I(node->key));
    if (with_values) s += "/" + std::to_string(I(node->value));
    s += ":" + std::to_string(node->height);
    if (node->left != nullptr || node->right != nullptr)
        s += "(" + shape(node->left, with_values) + "," + shape(node->right, with_values) + ")";
    return s;
}

/* An independent audit of the invariants: stored heights against heights
 * recomputed here, balance at every node, and the node count. Answers the
 * first fault found, or "" for a sound table. */
int audit_node(const avl_node_struct *node, int *nodes, std::string *fault) {
    if (node == nullptr) return -1;
    ++*nodes;
    int hl = audit_node(node->left, nodes, fault);
    int hr = audit_node(node->right, nodes, fault);
    int h = std::max(hl, hr) + 1;
    if (fault->empty() && node->height != h)
        *fault = "key " + std::to_string(I(node->key)) + " stores height " +
                 std::to_string(node->height) + ", has " + std::to_string(h);
    if (fault->empty() && std::abs(hr - hl) > 1)
        *fault =
            "key " + std::to_string(I(node->key)) + " out of balance by " + std::to_string(hr - hl);
    return h;
}

std::string audit(const avl_tree_struct *tree) {
    int nodes = 0;
    std::string fault;
    audit_node(tree->root, &nodes, &fault);
    if (fault.empty() && nodes != tree->count)
        fault = "count " + std::to_string(tree->count) + " but " + std::to_string(nodes) + " nodes";
    return fault;
}

/* avl_check_tree, with its standard output captured. */
std::pair<int, std::string> checked(avl_tree_struct *tree) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    int faults = avl_check_tree(tree);
    return {faults, testing::internal::GetCapturedStdout()};
}

void in_order(const avl_node_struct *node, std::vector<std::pair<intptr_t, intptr_t>> *out) {
    if (node == nullptr) return;
    in_order(node->left, out);
    out->push_back({I(node->key), I(node->value)});
    in_order(node->right, out);
}

/* ---- reference tree: recursive, no links, no early stop ----------------
 * Rebalances every node on the way back up the recursion; double rotations
 * are composed of two single ones. For an AVL tree this must give the very
 * shapes that the link-based, early-stopping implementation gives. */
struct RefNode {
    intptr_t key, value;
    int height;
    RefNode *left, *right;
};

int ref_height(const RefNode *n) {
    return n == nullptr ? -1 : n->height;
}
void ref_fix(RefNode *n) {
    n->height = std::max(ref_height(n->left), ref_height(n->right)) + 1;
}

RefNode *ref_single_right(RefNode *a) {
    RefNode *b = a->left;
    a->left = b->right;
    b->right = a;
    ref_fix(a);
    ref_fix(b);
    return b;
}

RefNode *ref_single_left(RefNode *a) {
    RefNode *b = a->right;
    a->right = b->left;
    b->left = a;
    ref_fix(a);
    ref_fix(b);
    return b;
}

RefNode *ref_balance(RefNode *n) {
    int diff = ref_height(n->right) - ref_height(n->left);
    if (diff < -1) {
        if (ref_height(n->left->left) < ref_height(n->left->right))
            n->left = ref_single_left(n->left);
        return ref_single_right(n);
    }
    if (diff > 1) {
        if (ref_height(n->right->right) < ref_height(n->right->left))
            n->right = ref_single_right(n->right);
        return ref_single_left(n);
    }
    ref_fix(n);
    return n;
}

RefNode *ref_insert(RefNode *n, intptr_t key, intptr_t value) {
    if (n == nullptr) return new RefNode{key, value, 0, nullptr, nullptr};
    if (key < n->key)
        n->left = ref_insert(n->left, key, value);
    else
        n->right = ref_insert(n->right, key, value); /* equal keys go right */
    return ref_balance(n);
}

/* Detaches the rightmost node of the subtree into *out. */
RefNode *ref_detach_rightmost(RefNode *n, RefNode **out) {
    if (n->right == nullptr) {
        *out = n;
        return n->left;
    }
    n->right = ref_detach_rightmost(n->right, out);
    return ref_balance(n);
}

RefNode *ref_delete(RefNode *n, intptr_t key, bool *found) {
    if (n == nullptr) return nullptr;
    if (key < n->key) {
        n->left = ref_delete(n->left, key, found);
    } else if (key > n->key) {
        n->right = ref_delete(n->right, key, found);
    } else {
        *found = true;
        RefNode *replacement;
        if (n->left == nullptr) {
            replacement = n->right;
        } else {
            RefNode *pred;
            RefNode *rest = ref_detach_rightmost(n->left, &pred);
            pred->left = rest;
            pred->right = n->right;
            replacement = pred;
        }
        delete n;
        return replacement == nullptr ? nullptr : ref_balance(replacement);
    }
    return ref_balance(n);
}

void ref_free(RefNode *n) {
    if (n == nullptr) return;
    ref_free(n->left);
    ref_free(n->right);
    delete n;
}

std::string ref_shape(const RefNode *n, bool with_values = false) {
    if (n == nullptr) return "-";
    std::string s = std::to_string(n->key);
    if (with_values) s += "/" + std::to_string(n->value);
    s += ":" + std::to_string(n->height);
    if (n->left != nullptr || n->right != nullptr)
        s += "(" + ref_shape(n->left, with_values) + "," + ref_shape(n->right, with_values) + ")";
    return s;
}

/* Node-by-node comparison of a table and a reference tree (keys, values,
 * heights, links); cheaper than comparing shape strings in long runs. */
bool same_tree(const avl_node_struct *a, const RefNode *b) {
    if (a == nullptr || b == nullptr) return a == nullptr && b == nullptr;
    return I(a->key) == b->key && I(a->value) == b->value && a->height == b->height &&
           same_tree(a->left, b->left) && same_tree(a->right, b->right);
}

/* Runs "+k" (insert k, value = position of the operation) and "-k" (delete
 * k) on a table and on the reference; answers the insert statuses and the
 * delete answers, in order. */
struct Ran {
    std::vector<int> answers;
};

Ran run_ops(avl_tree_struct *tree, RefNode **ref, const std::string &ops) {
    Ran ran;
    std::istringstream in(ops);
    std::string op;
    intptr_t position = 0;
    while (in >> op) {
        ++position;
        intptr_t key = std::stol(op.substr(1));
        if (op[0] == '+') {
            ran.answers.push_back(avl_insert(tree, K(key), K(position)));
            *ref = ref_insert(*ref, key, position);
        } else {
            void *place = K(key);
            int removed = avl_delete(tree, &place, nullptr);
            ran.answers.push_back(removed);
            bool found = false;
            *ref = ref_delete(*ref, key, &found);
            EXPECT_EQ(removed, found ? 1 : 0) << op;
            if (removed) {
                EXPECT_EQ(I(place), key) << op;
            }
        }
    }
    return ran;
}

/* ---- comparisons and visit/release recorders ---------------------------- */

int never_equal(const void *probe, const void *stored) {
    return I(probe) < I(stored) ? -1 : 1;
}

/* "Within 2 is the same key": a tolerance comparison, not transitive. */
int within_two(const void *probe, const void *stored) {
    intptr_t d = I(probe) - I(stored);
    return (d >= -2 && d <= 2) ? 0 : (d < 0 ? -1 : 1);
}

std::vector<std::pair<intptr_t, intptr_t>> g_compared;
int recording_cmp(const void *probe, const void *stored) {
    g_compared.push_back({I(probe), I(stored)});
    intptr_t d = I(probe) - I(stored);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

/* The same order as avl_numcmp, but a different function: always called. */
int plain_numcmp(const void *probe, const void *stored) {
    intptr_t d = I(probe) - I(stored);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

std::vector<std::pair<intptr_t, intptr_t>> g_visited;
void record_visit(void *key, void *value) {
    g_visited.push_back({I(key), I(value)});
}

std::vector<std::string> g_released;
void release_key(void *key) {
    g_released.push_back("k" + std::to_string(I(key)));
}
void release_value(void *value) {
    g_released.push_back("v" + std::to_string(I(value)));
}

avl_tree_struct *table_of(const std::vector<intptr_t> &keys, avl_compare_fn cmp = avl_numcmp,
                          intptr_t value_factor = 10) {
    avl_tree_struct *tree = avl_init_table(cmp);
    for (intptr_t k : keys)
        avl_insert(tree, K(k), K(k * value_factor));
    return tree;
}

/* ---- exact shapes ------------------------------------------------------- */

struct ShapeCase {
    const char *name;
    const char *ops;
    const char *expected;
};

/* Worked out by hand from the rotation rules. */
const ShapeCase kShapeCases[] = {
    /* insertions: each of the four rotation kinds at the root */
    {"single_left", "+1 +2 +3", "2:1(1:0,3:0)"},
    {"single_right", "+3 +2 +1", "2:1(1:0,3:0)"},
    {"double_at_left_child", "+3 +1 +2", "2:1(1:0,3:0)"},
    {"double_at_right_child", "+1 +3 +2", "2:1(1:0,3:0)"},
    {"ascending_1_to_7", "+1 +2 +3 +4 +5 +6 +7", "4:2(2:1(1:0,3:0),6:1(5:0,7:0))"},
    {"descending_7_to_1", "+7 +6 +5 +4 +3 +2 +1", "4:2(2:1(1:0,3:0),6:1(5:0,7:0))"},
    /* rotations that carry a subtree across */
    {"single_right_moves_inner_subtree", "+50 +20 +80 +10 +30 +5",
     "20:2(10:1(5:0,-),50:1(30:0,80:0))"},
    {"single_left_moves_inner_subtree", "+20 +10 +50 +40 +60 +70",
     "50:2(20:1(10:0,40:0),60:1(-,70:0))"},
    {"double_right_grandchild_left", "+50 +20 +80 +10 +30 +25",
     "30:2(20:1(10:0,25:0),50:1(-,80:0))"},
    {"double_right_grandchild_right", "+50 +20 +80 +10 +30 +35",
     "30:2(20:1(10:0,-),50:1(35:0,80:0))"},
    {"double_left_grandchild_left", "+20 +10 +50 +40 +60 +35",
     "40:2(20:1(10:0,35:0),50:1(-,60:0))"},
    {"double_left_grandchild_right", "+20 +10 +50 +40 +60 +45",
     "40:2(20:1(10:0,-),50:1(45:0,60:0))"},
    /* rotations below the root write through the parent's field */
    {"single_left_below_root", "+10 +5 +15 +20 +25", "10:2(5:0,20:1(15:0,25:0))"},
    {"single_right_below_root", "+10 +15 +5 +3 +1", "10:2(3:1(1:0,5:0),15:0)"},
    {"double_left_below_root", "+10 +5 +15 +20 +17", "10:2(5:0,17:1(15:0,20:0))"},
    {"double_right_below_root", "+10 +15 +5 +1 +3", "10:2(3:1(1:0,5:0),15:0)"},
    /* no rotation: a balanced insertion order */
    {"level_order_fibonacci", "+8 +5 +11 +3 +7 +10 +12 +2 +4 +6 +9 +1",
     "8:4(5:3(3:2(2:1(1:0,-),4:0),7:1(6:0,-)),11:2(10:1(9:0,-),12:0))"},
    /* deletions */
    {"delete_missing_key", "+1 +2 +3 -4", "2:1(1:0,3:0)"},
    {"delete_only_entry", "+1 -1", "-"},
    {"delete_root_without_left_child", "+1 +2 -1", "2:0"},
    {"delete_leaf_height_unchanged_stops", "+1 +2 +3 +4 +5 +6 +7 -1",
     "4:2(2:1(-,3:0),6:1(5:0,7:0))"},
    /* a balanced sibling takes a single rotation, not a double one */
    {"delete_single_left_balanced_sibling", "+2 +1 +4 +3 +5 -1", "4:2(2:1(-,3:0),5:0)"},
    {"delete_single_right_balanced_sibling", "+4 +5 +2 +1 +3 -5", "2:2(1:0,4:1(3:0,-))"},
    {"delete_double_left", "+2 +1 +4 +3 -1", "3:1(2:0,4:0)"},
    {"delete_double_right", "+3 +4 +1 +2 -4", "2:1(1:0,3:0)"},
    /* two children: the in-order predecessor takes the place */
    {"delete_two_children_root", "+1 +2 +3 +4 +5 +6 +7 -4", "3:2(2:1(1:0,-),6:1(5:0,7:0))"},
    {"delete_two_children_inner", "+1 +2 +3 +4 +5 +6 +7 -6", "4:2(2:1(1:0,3:0),5:1(-,7:0))"},
    /* detaching the predecessor rotates the left subtree, whose new root must
     * become the predecessor's left child */
    {"delete_two_children_rotates_left_subtree", "+5 +3 +7 +2 +4 +6 +1 -5",
     "4:2(2:1(1:0,3:0),7:1(6:0,-))"},
    /* a rotation low down lowers the subtree, and the walk goes on to rotate
     * at the root as well */
    {"delete_rotation_then_root_rotation", "+8 +5 +11 +3 +7 +10 +12 +2 +4 +6 +9 +1 -12",
     "5:3(3:2(2:1(1:0,-),4:0),8:2(7:1(6:0,-),10:1(9:0,11:0)))"},
    /* the predecessor (10, height 1) lands where 11 stood with height 1 again;
     * only its -2 mark keeps the walk from stopping there, so the root still
     * rotates */
    {"delete_predecessor_mark_forces_walk_on", "+8 +5 +11 +3 +7 +10 +12 +2 +4 +6 +9 +1 -11",
     "5:3(3:2(2:1(1:0,-),4:0),8:2(7:1(6:0,-),10:1(9:0,12:0)))"},
    {"delete_in_order_all", "+4 +2 +6 +1 +3 +5 +7 -1 -2 -3 -4 -5 -6 -7", "-"},
    {"delete_all_root_first", "+4 +2 +6 +1 +3 +5 +7 -4 -3 -2 -5 -6 -1 -7", "-"},
};

} // namespace

TEST(AvlShape, MatchesHandWorkedShapesAndTheReference) {
    for (const ShapeCase &c : kShapeCases) {
        SCOPED_TRACE(c.name);
        avl_tree_struct *tree = avl_init_table(avl_numcmp);
        RefNode *ref = nullptr;
        Ran ran = run_ops(tree, &ref, c.ops);
        for (int answer : ran.answers)
            EXPECT_GE(answer, 0);
        EXPECT_EQ(shape(tree->root), c.expected);
        EXPECT_EQ(shape(tree->root, true), ref_shape(ref, true));
        EXPECT_EQ(audit(tree), "");
        EXPECT_EQ(checked(tree), std::make_pair(0, std::string()));
        if (tree->root == nullptr) {
            EXPECT_EQ(avl_count(tree), 0);
        }
        ref_free(ref);
        avl_free_table(tree, nullptr, nullptr);
    }
}

TEST(AvlShape, ACalledComparisonGivesTheSameShapesAsTheInlineOne) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(0, 199);
    avl_tree_struct *inline_cmp = avl_init_table(avl_numcmp);
    avl_tree_struct *called_cmp = avl_init_table(plain_numcmp);
    for (int step = 0; step < 3000; ++step) {
        intptr_t k = key(rng);
        if (step % 3 == 2) {
            void *a = K(k), *b = K(k);
            ASSERT_EQ(avl_delete(inline_cmp, &a, nullptr), avl_delete(called_cmp, &b, nullptr));
        } else {
            ASSERT_EQ(avl_insert(inline_cmp, K(k), K(step)), avl_insert(called_cmp, K(k), K(step)));
        }
    }
    EXPECT_EQ(shape(inline_cmp->root, true), shape(called_cmp->root, true));
    avl_free_table(inline_cmp, nullptr, nullptr);
    avl_free_table(called_cmp, nullptr, nullptr);
}

TEST(AvlShape, AscendingInsertionOfTwoToTheKMinusOneIsPerfect) {
    const intptr_t n = (1 << 16) - 1;
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    for (intptr_t k = 1; k <= n; ++k)
        ASSERT_EQ(avl_insert(tree, K(k), K(k)), 0);
    EXPECT_EQ(I(tree->root->key), 1 << 15);
    EXPECT_EQ(tree->root->height, 15);
    EXPECT_EQ(avl_count(tree), n);
    EXPECT_EQ(audit(tree), "");
    /* perfect: every leaf at depth 15 */
    std::vector<std::pair<const avl_node_struct *, int>> stack = {{tree->root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->left == nullptr && node->right == nullptr) {
            ASSERT_EQ(depth, 15);
        }
        if (node->left != nullptr) stack.push_back({node->left, depth + 1});
        if (node->right != nullptr) stack.push_back({node->right, depth + 1});
    }
    avl_free_table(tree, nullptr, nullptr);
}

/* A comparison: below 0, 0 or above 0 as the first key is below, equal to
 * or above the second, and the opposite sign with the keys swapped. */
TEST(AvlNumcmp, AnswersTheOrderOfTheKeys) {
    const intptr_t pairs[][2] = {{5, 3},  {3, 5},       {7, 7}, {-1, 1},
                                 {1, -1}, {-100, -200}, {0, 0}, {1000000, -1000000}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(p[0]);
        int order = (p[0] > p[1]) - (p[0] < p[1]);
        int forward = avl_numcmp(K(p[0]), K(p[1])), backward = avl_numcmp(K(p[1]), K(p[0]));
        EXPECT_EQ((forward > 0) - (forward < 0), order);
        EXPECT_EQ((backward > 0) - (backward < 0), -order);
    }
}

TEST(AvlNumcmp, OrdersNegativeKeys) {
    avl_tree_struct *tree = table_of({3, -1, 0, -7, 2, -3, 1});
    std::vector<std::pair<intptr_t, intptr_t>> keys;
    in_order(tree->root, &keys);
    std::vector<intptr_t> got;
    for (auto &kv : keys)
        got.push_back(kv.first);
    EXPECT_EQ(got, (std::vector<intptr_t>{-7, -3, -1, 0, 1, 2, 3}));
    void *value = nullptr;
    EXPECT_EQ(avl_lookup(tree, K(-3), &value), 1);
    EXPECT_EQ(I(value), -30);
    EXPECT_EQ(avl_lookup(tree, K(-2), &value), 0);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlEmpty, EveryOperationAnswersEmpty) {
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(avl_count(tree), 0);
    void *value = K(99);
    EXPECT_EQ(avl_lookup(tree, K(1), &value), 0);
    EXPECT_EQ(avl_lookup(tree, K(1), nullptr), 0);
    void *key_place = K(1);
    EXPECT_EQ(avl_delete(tree, &key_place, &value), 0);
    EXPECT_EQ(I(key_place), 1);
    EXPECT_EQ(I(value), 99);
    EXPECT_EQ(avl_extremum(tree, 0, &value), 0);
    EXPECT_EQ(avl_extremum(tree, 1, &value), 0);
    EXPECT_EQ(I(value), 99);
    g_visited.clear();
    avl_foreach(tree, record_visit, 0);
    avl_foreach(tree, record_visit, 1);
    EXPECT_TRUE(g_visited.empty());
    EXPECT_EQ(checked(tree), std::make_pair(0, std::string()));
    g_released.clear();
    avl_free_table(tree, release_key, release_value);
    EXPECT_TRUE(g_released.empty());
}

TEST(AvlEqualKeys, KeptInInsertionOrderWithStatuses011) {
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    EXPECT_EQ(avl_insert(tree, K(5), K(1)), 0);
    EXPECT_EQ(avl_insert(tree, K(5), K(2)), 1);
    EXPECT_EQ(avl_insert(tree, K(5), K(3)), 1);
    EXPECT_EQ(avl_count(tree), 3);
    EXPECT_EQ(shape(tree->root, true), "5/2:1(5/1:0,5/3:0)");
    EXPECT_EQ(avl_insert(tree, K(4), K(4)), 0);
    EXPECT_EQ(avl_insert(tree, K(5), K(5)), 1);
    EXPECT_EQ(avl_insert(tree, K(6), K(6)), 0);
    EXPECT_EQ(avl_insert(tree, K(5), K(7)), 1);
    g_visited.clear();
    avl_foreach(tree, record_visit, 0);
    EXPECT_EQ(g_visited, (std::vector<std::pair<intptr_t, intptr_t>>{
                             {4, 4}, {5, 1}, {5, 2}, {5, 3}, {5, 5}, {5, 7}, {6, 6}}));
    EXPECT_EQ(audit(tree), "");
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlEqualKeys, InsertionCarriesOnPastAnEqualKeyAndReportsIt) {
    avl_tree_struct *tree = table_of({1, 2, 3, 4, 5, 6, 7}, recording_cmp);
    g_compared.clear();
    EXPECT_EQ(avl_insert(tree, K(4), K(400)), 1);
    /* root 4 compares equal and sends it right; then 6 and 5 send it left */
    EXPECT_EQ(g_compared, (std::vector<std::pair<intptr_t, intptr_t>>{{4, 4}, {4, 6}, {4, 5}}));
    EXPECT_EQ(shape(tree->root), "4:3(2:1(1:0,3:0),6:2(5:1(4:0,-),7:0))");
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlLookup, ComparesProbeFirstAlongOnePathOnly) {
    avl_tree_struct *tree = table_of({1, 2, 3, 4, 5, 6, 7}, recording_cmp);
    struct Case {
        intptr_t probe;
        int found;
        std::vector<std::pair<intptr_t, intptr_t>> compared;
    };
    const Case cases[] = {
        {4, 1, {{4, 4}}},
        {5, 1, {{5, 4}, {5, 6}, {5, 5}}},
        {1, 1, {{1, 4}, {1, 2}, {1, 1}}},
        {8, 0, {{8, 4}, {8, 6}, {8, 7}}},
        {0, 0, {{0, 4}, {0, 2}, {0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.probe);
        g_compared.clear();
        void *value = K(-1);
        EXPECT_EQ(avl_lookup(tree, K(c.probe), &value), c.found);
        EXPECT_EQ(I(value), c.found ? c.probe * 10 : -1);
        EXPECT_EQ(g_compared, c.compared);
    }
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlNeverEqual, InsertsAlwaysReturn0AndNothingIsEverFound) {
    avl_tree_struct *tree = avl_init_table(never_equal);
    for (intptr_t k : {5, 5, 3, 8, 5, 1, 3})
        EXPECT_EQ(avl_insert(tree, K(k), K(k)), 0);
    EXPECT_EQ(avl_count(tree), 7);
    for (intptr_t k : {5, 3, 8, 1, 0, 9}) {
        SCOPED_TRACE(k);
        void *value = K(-1);
        EXPECT_EQ(avl_lookup(tree, K(k), &value), 0);
        EXPECT_EQ(I(value), -1);
        void *key_place = K(k);
        EXPECT_EQ(avl_delete(tree, &key_place, &value), 0);
        EXPECT_EQ(I(key_place), k);
    }
    EXPECT_EQ(avl_count(tree), 7);
    EXPECT_EQ(audit(tree), "");
    std::vector<std::pair<intptr_t, intptr_t>> keys;
    in_order(tree->root, &keys);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlTolerance, FindsANearKeyOnlyOnItsPath) {
    avl_tree_struct *tree = avl_init_table(within_two);
    EXPECT_EQ(avl_insert(tree, K(10), K(100)), 0);
    EXPECT_EQ(avl_insert(tree, K(8), K(80)), 1); /* "equal" to 10: placed right of it */
    EXPECT_EQ(avl_insert(tree, K(4), K(40)), 0);
    ASSERT_EQ(shape(tree->root), "10:1(4:0,8:0)");
    struct Case {
        intptr_t probe;
        intptr_t value; /* -1: not found */
    };
    /* 7 is within 2 of 8, but 10 sends it left, to 4, and then off the tree */
    const Case cases[] = {{7, -1},   {5, 40}, {6, 40},  {9, 100},
                          {12, 100}, {2, 40}, {13, -1}, {1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.probe);
        void *value = K(-1);
        EXPECT_EQ(avl_lookup(tree, K(c.probe), &value), c.value == -1 ? 0 : 1);
        EXPECT_EQ(I(value), c.value);
    }
    /* deletion follows the same path; the key place receives the stored key */
    void *key_place = K(7), *value = nullptr;
    EXPECT_EQ(avl_delete(tree, &key_place, &value), 0);
    EXPECT_EQ(I(key_place), 7);
    key_place = K(5);
    EXPECT_EQ(avl_delete(tree, &key_place, &value), 1);
    EXPECT_EQ(I(key_place), 4);
    EXPECT_EQ(I(value), 40);
    EXPECT_EQ(shape(tree->root), "10:1(-,8:0)");
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlDelete, TwoChildrenPredecessorTakesThePlaceAndKeyPlaceGetsStoredKey) {
    avl_tree_struct *tree = table_of({20, 10, 30, 5, 15, 40}, within_two);
    ASSERT_EQ(shape(tree->root), "20:2(10:1(5:0,15:0),30:1(-,40:0))");
    /* 21 is "equal" to 20, whose predecessor 15 takes its place */
    void *key_place = K(21), *value = nullptr;
    EXPECT_EQ(avl_delete(tree, &key_place, &value), 1);
    EXPECT_EQ(I(key_place), 20);
    EXPECT_EQ(I(value), 200);
    EXPECT_EQ(shape(tree->root), "15:2(10:1(5:0,-),30:1(-,40:0))");
    EXPECT_EQ(avl_count(tree), 5);
    /* key and value places may be one place: the value is stored last */
    void *place = K(11);
    EXPECT_EQ(avl_delete(tree, &place, &place), 1);
    EXPECT_EQ(I(place), 100);
    EXPECT_EQ(shape(tree->root), "15:2(5:0,30:1(-,40:0))");
    /* without a value place the key place still receives the key */
    key_place = K(41);
    EXPECT_EQ(avl_delete(tree, &key_place, nullptr), 1);
    EXPECT_EQ(I(key_place), 40);
    EXPECT_EQ(shape(tree->root), "15:1(5:0,30:0)");
    EXPECT_EQ(audit(tree), "");
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlDelete, DeletingEveryEntryInAnyOrderLeavesAnEmptyTable) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<intptr_t> keys(200);
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = static_cast<intptr_t>(i % 150);
        std::shuffle(keys.begin(), keys.end(), rng);
        avl_tree_struct *tree = table_of(keys);
        std::shuffle(keys.begin(), keys.end(), rng);
        for (intptr_t k : keys) {
            void *key_place = K(k);
            ASSERT_EQ(avl_delete(tree, &key_place, nullptr), 1);
            ASSERT_EQ(I(key_place), k);
            ASSERT_EQ(audit(tree), "");
        }
        EXPECT_EQ(tree->root, nullptr);
        EXPECT_EQ(avl_count(tree), 0);
        avl_free_table(tree, nullptr, nullptr);
    }
}

TEST(AvlExtremum, LeftmostAndRightmostValuesAndNullPlace) {
    avl_tree_struct *tree = table_of({4, 2, 6, 1, 3, 5, 7});
    void *value = nullptr;
    EXPECT_EQ(avl_extremum(tree, 0, &value), 1);
    EXPECT_EQ(I(value), 10); /* the value, not the key */
    EXPECT_EQ(avl_extremum(tree, 1, &value), 1);
    EXPECT_EQ(I(value), 70);
    EXPECT_EQ(avl_extremum(tree, -4, &value), 1);
    EXPECT_EQ(I(value), 70);
    EXPECT_EQ(avl_extremum(tree, 0, nullptr), 0);
    EXPECT_EQ(avl_extremum(tree, 1, nullptr), 0);
    avl_free_table(tree, nullptr, nullptr);

    tree = table_of({9});
    EXPECT_EQ(avl_extremum(tree, 0, &value), 1);
    EXPECT_EQ(I(value), 90);
    EXPECT_EQ(avl_extremum(tree, 1, &value), 1);
    EXPECT_EQ(I(value), 90);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlForeach, DescendingIsTheExactReverseOfAscending) {
    /* values (the insertion positions) tell equal keys apart */
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    const intptr_t keys[] = {8, 3, 8, 1, 9, 3, 3, 7, 2, 8};
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        avl_insert(tree, K(keys[i]), K(i));
    g_visited.clear();
    avl_foreach(tree, record_visit, 0);
    std::vector<std::pair<intptr_t, intptr_t>> ascending = g_visited;
    EXPECT_EQ(ascending,
              (std::vector<std::pair<intptr_t, intptr_t>>{
                  {1, 3}, {2, 8}, {3, 1}, {3, 5}, {3, 6}, {7, 7}, {8, 0}, {8, 2}, {8, 9}, {9, 4}}));
    for (int direction : {1, -1, 42}) {
        SCOPED_TRACE(direction);
        g_visited.clear();
        avl_foreach(tree, record_visit, direction);
        std::vector<std::pair<intptr_t, intptr_t>> descending = g_visited;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(descending, ascending);
    }
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlSplitWalk, PiecesVisitedInTurnAreTheAscendingWalk) {
    /* random tables of several sizes (equal keys included), split at several
     * bounds: the pieces' entries, one piece after the other, are the walk,
     * no whole piece may hold more than the bound, and a single entry stands
     * alone only where its subtree may hold more */
    std::mt19937 random(7);
    for (int size : {0, 1, 2, 3, 31, 1000, 5000}) {
        avl_tree_struct *tree = avl_init_table(avl_numcmp);
        for (int i = 0; i < size; ++i)
            avl_insert(tree, K(static_cast<intptr_t>(random() % (size + 1))), K(i));
        g_visited.clear();
        avl_foreach(tree, record_visit, 0);
        std::vector<std::pair<intptr_t, intptr_t>> walk = g_visited;
        for (int64_t bound : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{7}, int64_t{100},
                              int64_t{1} << 40}) {
            SCOPED_TRACE("size " + std::to_string(size) + " bound " + std::to_string(bound));
            int64_t count = avl_split_walk(tree, bound, nullptr);
            std::vector<avl_piece_struct> pieces(static_cast<size_t>(count) + 1);
            ASSERT_EQ(avl_split_walk(tree, bound, pieces.data()), count);
            std::vector<std::pair<intptr_t, intptr_t>> visited;
            for (int64_t p = 0; p < count; ++p) {
                const avl_piece_struct &piece = pieces[static_cast<size_t>(p)];
                int64_t most = avl_most_entries(piece.node);
                if (piece.whole)
                    EXPECT_LE(most, std::max<int64_t>(bound, 1));
                else
                    EXPECT_GT(most, std::max<int64_t>(bound, 1));
                g_visited.clear();
                if (piece.whole) {
                    avl_tree_struct sub = *tree;
                    sub.root = piece.node;
                    avl_foreach(&sub, record_visit, 0);
                } else {
                    record_visit(piece.node->key, piece.node->value);
                }
                visited.insert(visited.end(), g_visited.begin(), g_visited.end());
            }
            EXPECT_EQ(visited, walk);
            EXPECT_EQ(count == 0, size == 0);
        }
        avl_free_table(tree, nullptr, nullptr);
    }
}

TEST(AvlSplitWalk, TheInlineWalkOfAPieceVisitsItsKeysAscending) {
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    for (intptr_t k = 1; k <= 100; ++k) avl_insert(tree, K((k * 37) % 101), nullptr);
    std::vector<intptr_t> keys;
    auto visit = [&keys](void *key, void *) { keys.push_back(I(key)); };
    std::vector<avl_piece_struct> pieces(static_cast<size_t>(avl_split_walk(tree, 3, nullptr)));
    avl_split_walk(tree, 3, pieces.data());
    for (const avl_piece_struct &piece : pieces) avl_walk_piece_with(&piece, visit);
    std::vector<intptr_t> expected;
    for (intptr_t k = 1; k <= 100; ++k) expected.push_back(k);
    EXPECT_EQ(keys, expected);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlFreeTable, ReleasesInPostOrderKeyThenValue) {
    avl_tree_struct *tree = table_of({2, 1, 3});
    g_released.clear();
    avl_free_table(tree, release_key, release_value);
    EXPECT_EQ(g_released, (std::vector<std::string>{"k1", "v10", "k3", "v30", "k2", "v20"}));

    tree = table_of({1, 2, 3, 4, 5, 6, 7});
    g_released.clear();
    avl_free_table(tree, release_key, nullptr);
    EXPECT_EQ(g_released, (std::vector<std::string>{"k1", "k3", "k2", "k5", "k7", "k6", "k4"}));

    tree = table_of({1, 2, 3});
    g_released.clear();
    avl_free_table(tree, nullptr, release_value);
    EXPECT_EQ(g_released, (std::vector<std::string>{"v10", "v30", "v20"}));
}

/* A deletion that finds nothing leaves the table as it was; one that finds
 * its key removes that entry alone. */
TEST(AvlDelete, MissChangesNothingHitRemovesOne) {
    avl_tree_struct *tree = table_of({1, 3, 5});
    void *key_place = K(2);
    EXPECT_EQ(avl_delete(tree, &key_place, nullptr), 0);
    EXPECT_EQ(I(key_place), 2);
    EXPECT_EQ(avl_count(tree), 3);
    EXPECT_EQ(avl_check_tree(tree), 0);
    key_place = K(3);
    EXPECT_EQ(avl_delete(tree, &key_place, nullptr), 1);
    EXPECT_EQ(avl_count(tree), 2);
    EXPECT_EQ(avl_lookup(tree, K(3), nullptr), 0);
    EXPECT_EQ(avl_lookup(tree, K(1), nullptr), 1);
    EXPECT_EQ(avl_lookup(tree, K(5), nullptr), 1);
    EXPECT_EQ(avl_check_tree(tree), 0);
    avl_free_table(tree, nullptr, nullptr);
}

/* ---- path capacity ------------------------------------------------------
 * No AVL table that fits in memory is deep enough to fill the path. Hand-made
 * chains, which are not AVL trees, show that the descents stop at the
 * capacity instead of writing past it. */

TEST(AvlPath, InsertionBeyondTheCapacityIsRefused) {
    avl_tree_struct *tree = chain_of(AVL_MAX_PATH);
    EXPECT_EQ(avl_insert(tree, K(1000), K(1000)), 0); /* records exactly AVL_MAX_PATH links */
    EXPECT_EQ(avl_count(tree), AVL_MAX_PATH + 1);
    EXPECT_EQ(avl_lookup(tree, K(1000), nullptr), 1);
    avl_free_table(tree, nullptr, nullptr);

    tree = chain_of(AVL_MAX_PATH + 1);
    std::string before = shape(tree->root);
    EXPECT_EQ(avl_insert(tree, K(1000), K(1000)), -1);
    EXPECT_EQ(avl_count(tree), AVL_MAX_PATH + 1);
    EXPECT_EQ(shape(tree->root), before);
    EXPECT_EQ(avl_lookup(tree, K(1000), nullptr), 0);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlPath, DeletionBeyondTheCapacityIsRefused) {
    avl_tree_struct *tree = chain_of(AVL_MAX_PATH + 2);
    std::string before = shape(tree->root);
    void *key_place = K(AVL_MAX_PATH + 1); /* at depth AVL_MAX_PATH */
    EXPECT_EQ(avl_delete(tree, &key_place, nullptr), 0);
    EXPECT_EQ(I(key_place), AVL_MAX_PATH + 1);
    EXPECT_EQ(avl_count(tree), AVL_MAX_PATH + 2);
    EXPECT_EQ(shape(tree->root), before);
    EXPECT_EQ(avl_lookup(tree, K(AVL_MAX_PATH + 2), nullptr), 1); /* lookup keeps no path */
    /* one level up, with one link left for the predecessor, it goes ahead */
    key_place = K(AVL_MAX_PATH);
    EXPECT_EQ(avl_delete(tree, &key_place, nullptr), 1);
    EXPECT_EQ(avl_count(tree), AVL_MAX_PATH + 1);
    EXPECT_EQ(avl_lookup(tree, K(AVL_MAX_PATH), nullptr), 0);
    EXPECT_EQ(avl_lookup(tree, K(AVL_MAX_PATH + 2), nullptr), 1);
    avl_free_table(tree, nullptr, nullptr);
}

TEST(AvlExhaustedAllocator, InsertionLeavesTheTableUnchanged) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";
    CappedRun run = run_with_capped_memory([] {
        avl_tree_struct *tree = avl_init_table(avl_numcmp);
        for (intptr_t k = 1; k <= 3; ++k)
            avl_insert(tree, K(k), K(k));
        avl_node_struct *root = tree->root, *left = root->left, *right = root->right;
        /* use up the address space with blocks of a node's size; nothing
         * below may allocate */
        while (Malloc(sizeof(avl_node_struct)) != nullptr) {
        }
        if (avl_insert(tree, K(4), K(4)) != -1) return 1;
        if (avl_count(tree) != 3) return 2;
        if (tree->root != root || root->left != left || root->right != right) return 3;
        if (root->height != 1 || right->right != nullptr || right->height != 0) return 4;
        if (avl_lookup(tree, K(4), nullptr) != 0) return 5;
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Out of Memory in Malloc\nOut of Memory in Malloc\n");
}

/* ---- long random sequences ---------------------------------------------- */

struct RandomCase {
    const char *name;
    uint32_t seed;
    int lo, hi;          /* key range */
    int steps;           /* insertions and deletions, mixed */
    double grow, shrink; /* chance that a step inserts, first and second half */
};

void PrintTo(const RandomCase &c, std::ostream *os) {
    *os << c.name;
}

const RandomCase kRandomCases[] = {
    {"many_duplicates", 1, 0, 299, 20000, 0.6, 0.42},
    {"wide_range_with_negatives", 2, -1000000, 1000000, 20000, 0.6, 0.42},
    {"tiny_range", 3, -5, 5, 10000, 0.5, 0.3},
};

class AvlRandom : public testing::TestWithParam<RandomCase> {};

TEST_P(AvlRandom, MatchesMultisetModelReferenceAndSelfCheckAfterEveryStep) {
    const RandomCase &c = GetParam();
    std::mt19937 rng(c.seed);
    std::uniform_int_distribution<int> key_dist(c.lo, c.hi);
    std::uniform_int_distribution<int> quarter(0, 3);
    avl_tree_struct *tree = avl_init_table(avl_numcmp);
    RefNode *ref = nullptr;
    std::multiset<intptr_t> model;
    std::vector<std::pair<intptr_t, intptr_t>> entries;
    intptr_t serial = 0;
    auto verify = [&](int step) {
        ASSERT_EQ(avl_count(tree), static_cast<int>(model.size())) << "step " << step;
        std::string fault = audit(tree);
        ASSERT_EQ(fault, "") << "step " << step;
        /* a sound table makes the self-check silent; any message it
         * writes shows up in the test's output */
        ASSERT_EQ(avl_check_tree(tree), 0) << "step " << step;
        ASSERT_TRUE(same_tree(tree->root, ref)) << "step " << step;
        entries.clear();
        in_order(tree->root, &entries);
        ASSERT_EQ(entries.size(), model.size());
        auto it = model.begin();
        for (size_t i = 0; i < entries.size(); ++i, ++it) {
            ASSERT_EQ(entries[i].first, *it) << "step " << step << " index " << i;
            /* equal keys stay in insertion order */
            if (i > 0 && entries[i - 1].first == entries[i].first) {
                ASSERT_LT(entries[i - 1].second, entries[i].second) << "step " << step;
            }
        }
    };
    for (int step = 0; step < c.steps; ++step) {
        intptr_t key = key_dist(rng);
        std::bernoulli_distribution inserting(step < c.steps / 2 ? c.grow : c.shrink);
        bool insert = inserting(rng);
        if (insert) {
            int status = avl_insert(tree, K(key), K(++serial));
            ASSERT_EQ(status, model.count(key) > 0 ? 1 : 0) << "step " << step;
            ref = ref_insert(ref, key, serial);
            model.insert(key);
        } else {
            if (!model.empty() && quarter(rng) != 0) /* mostly delete a present key */
                key = *std::next(model.begin(), static_cast<long>(rng() % model.size()));
            void *key_place = K(key), *value = nullptr;
            int removed = avl_delete(tree, &key_place, &value);
            auto found = model.find(key);
            ASSERT_EQ(removed, found != model.end() ? 1 : 0) << "step " << step;
            ASSERT_EQ(I(key_place), key);
            bool ref_found = false;
            ref = ref_delete(ref, key, &ref_found);
            if (found != model.end()) model.erase(found);
        }
        verify(step);
        if (HasFatalFailure()) break;
    }
    /* then everything that is left, in random order */
    std::vector<intptr_t> rest(model.begin(), model.end());
    std::shuffle(rest.begin(), rest.end(), rng);
    for (intptr_t key : rest) {
        if (HasFatalFailure()) break;
        void *key_place = K(key);
        ASSERT_EQ(avl_delete(tree, &key_place, nullptr), 1);
        bool ref_found = false;
        ref = ref_delete(ref, key, &ref_found);
        model.erase(model.find(key));
        verify(-1);
    }
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(avl_count(tree), 0);
    ref_free(ref);
    avl_free_table(tree, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sequences, AvlRandom, testing::ValuesIn(kRandomCases),
                         [](const testing::TestParamInfo<RandomCase> &info) {
                             return std::string(info.param.name);
                         });
