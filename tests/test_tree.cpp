/* test_tree.cpp -- the record set: copies by value, storing with and without
 * duplicates, replacing in place, addresses handed out, first/last records,
 * ordered walks, comparisons that never answer 0 or answer 0 within a
 * tolerance, removal, and every operation on a null handle. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Malloc.h"
#include "Tree.h"
#include "capped_memory.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

/* A record without padding, so that whole records can be compared byte for
 * byte; the comparisons look at num or at x only. */
struct Rec {
    // The key that by_num and never_equal order by. Changing it in a stored record can put that
    // record out of order.
    int32_t num;
    char tag[4];
    // The key of within_one and x_within. Under by_num it is plain payload, free to change in a
    // stored record.
    double x;
    float y;
    // rec() has no parameter for this field and leaves it 0, so a test that wants another value
    // sets it afterwards.
    float z;
};
// 4 + 4 + 8 + 4 + 4 = 24. Padding bytes would have unspecified contents, and same_bytes could then
// tell apart two records whose fields agree.
static_assert(sizeof(Rec) == 24, "Rec has no padding");

Rec rec(int32_t num, const char *tag = "", double x = 0, float y = 0) {
    Rec r;
    // Clears the tag bytes after a short tag, and z, which no later line sets; same_bytes compares
    // them all.
    memset(&r, 0, sizeof r);
    r.num = num;
    memcpy(r.tag, tag, std::min(strlen(tag), sizeof r.tag)); /* up to 4 bytes, NUL-padded */
    r.x = x;
    r.y = y;
    return r;
}

const Rec &as_rec(const void *p) {
    return *static_cast<const Rec *>(p);
}
// Compares the whole record, including the fields that the set's comparison ignores, so a partial
// copy or a stray write shows up.
bool same_bytes(const void *a, const Rec &b) {
    return memcmp(a, &b, sizeof b) == 0;
}

// Compares instead of subtracting, because the difference of two distant int32_t values can
// overflow and turn the sign round.
int by_num(const void *probe, const void *stored) {
    int32_t a = as_rec(probe).num, b = as_rec(stored).num;
    return a < b ? -1 : (a > b ? 1 : 0);
}

/* Like the curve set's comparison: never 0. */
int never_equal(const void *probe, const void *stored) {
    // Equal numbers answer 1, which sends the new record to the right of those already stored, so
    // equal records stay in insertion order.
    return as_rec(probe).num < as_rec(stored).num ? -1 : 1;
}

/* Like the point set's comparison: x within 1.0 is the same point. */
int within_one(const void *probe, const void *stored) {
    // Nearness is not transitive: 10.0 matches 9.2 and 9.2 matches 8.5, but 10.0 does not match
    // 8.5. What a search finds therefore depends on which records it meets.
    double d = as_rec(probe).x - as_rec(stored).x;
    // The limit itself counts as equal: a probe at 4.0 finds a record at 5.0.
    if (std::fabs(d) <= 1.0) return 0;
    return d < 0 ? -1 : 1;
}

struct Visit {
    int32_t num;
    // Both callback arguments as received. They point into the set, so they must not be followed
    // after Tree_Delete.
    const void *first, *second;
};
// Global because the callback of Tree_Action gets two records and no pointer to data of the
// caller's. Clear it before each walk, or the visits of an earlier one remain.
std::vector<Visit> g_visits;
void record_visit(void *record, void *same_record) {
    g_visits.push_back({as_rec(record).num, record, same_record});
}
// Rewrites the key inside the set. The order survives only because each record moves by the same
// amount.
void shift_by_100(void *record, void *) {
    static_cast<Rec *>(record)->num += 100;
}

// Leaves g_visits filled after it returns; the ascending-order test goes on to check the addresses
// recorded there.
std::vector<int32_t> nums_in_order(Tree_T *set) {
    g_visits.clear();
    Tree_Action(set, record_visit);
    std::vector<int32_t> nums;
    for (const Visit &v : g_visits)
        nums.push_back(v.num);
    return nums;
}

std::vector<std::string> tags_in_order(Tree_T *set) {
    g_visits.clear();
    Tree_Action(set, record_visit);
    // Taking 4 bytes bounds the read, since a four-character tag has no NUL; c_str() then cuts a
    // shorter one at its first NUL, so "a" comes back without its padding.
    std::vector<std::string> tags;
    for (const Visit &v : g_visits)
        tags.push_back(std::string(as_rec(v.first).tag, 4).c_str());
    return tags;
}

} // namespace

TEST(TreeCreate, EmptySetOfTheGivenSize) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Tree_Nbr(set), 0);
    EXPECT_EQ(Tree_Size(set), static_cast<int>(sizeof(Rec)));
    // Reads the handle's field as well as the accessor, so a mismatch between the two would show.
    EXPECT_EQ(set->record_size, static_cast<int32_t>(sizeof(Rec)));
    ASSERT_NE(set->table, nullptr);
    EXPECT_EQ(set->table->compare, by_num);
    Tree_Delete(set);

    // A size that is no multiple of any usual alignment must come back unrounded. by_num would
    // read past such a record, but nothing is stored here, so there is nothing to compare.
    set = Tree_Create(3, by_num);
    EXPECT_EQ(Tree_Size(set), 3);
    Tree_Delete(set);
}

TEST(TreeStore, CopiesByValue) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    Rec r = rec(1, "ab", 1.5, 2.5f);
    // Keeps the state at the time of the Tree_Add, because r itself is changed below.
    const Rec original = r;
    Tree_Add(set, &r);
    // Only fields that by_num ignores are changed; num stays 1, so r still serves as the probe for
    // its own copy.
    r.x = 99;
    r.tag[0] = 'z';
    void *stored = Tree_PQuery(set, &r);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, static_cast<void *>(&r));
    EXPECT_TRUE(same_bytes(stored, original));
    /* the caller's record was only read */
    Rec probe = rec(1);
    // The probe matches by num alone and is then overwritten with the full stored record, so its x
    // goes from 0 to 1.5.
    EXPECT_EQ(Tree_Query(set, &probe), 1);
    EXPECT_TRUE(same_bytes(&probe, original));
    Tree_Delete(set);
}

TEST(TreeStore, AddKeepsEqualRecordsInInsertionOrder) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    Rec a = rec(5, "a"), b = rec(5, "b"), c = rec(3, "c"), d = rec(5, "d");
    Tree_Add(set, &a);
    Tree_Add(set, &b);
    Tree_Add(set, &c);
    Tree_Add(set, &d);
    EXPECT_EQ(Tree_Nbr(set), 4);
    // 3 sorts before the 5s, and the three 5s keep the order in which they were added, although c
    // was added between b and d.
    EXPECT_EQ(tags_in_order(set), (std::vector<std::string>{"c", "a", "b", "d"}));
    Tree_Delete(set);
}

TEST(TreeStore, InsertStoresOnlyWhenNothingEqualIsFound) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    Rec a = rec(5, "a"), b = rec(5, "b"), c = rec(6, "c");
    Tree_Insert(set, &a);
    EXPECT_EQ(Tree_Nbr(set), 1);
    Tree_Insert(set, &b); /* equal to a: nothing stored */
    EXPECT_EQ(Tree_Nbr(set), 1);
    EXPECT_EQ(tags_in_order(set), (std::vector<std::string>{"a"}));
    Tree_Insert(set, &c);
    EXPECT_EQ(Tree_Nbr(set), 2);
    // This is the record that Tree_Insert has just refused. It lands after a and before c.
    Tree_Add(set, &b); /* Tree_Add stores it all the same */
    EXPECT_EQ(Tree_Nbr(set), 3);
    EXPECT_EQ(tags_in_order(set), (std::vector<std::string>{"a", "b", "c"}));
    Tree_Delete(set);
}

TEST(TreeStore, ReplaceOverwritesEveryByteInPlace) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    // This order fills three full levels (4, then 2 and 6, then 1, 3, 5, 7), so record 5 sits at
    // the bottom of the tree, not at the root.
    for (int32_t n : {4, 2, 6, 1, 3, 5, 7}) {
        Rec r = rec(n, "old", n * 1.0, 0.5f);
        Tree_Add(set, &r);
    }
    Rec probe = rec(5);
    // Held across the replacement to show that the stored record keeps its address and the pointer
    // handed out earlier stays valid.
    void *before = Tree_PQuery(set, &probe);
    ASSERT_NE(before, nullptr);
    /* every field changes, also those the comparison never looks at */
    Rec replacement = rec(5, "new", -8.25, 9.75f);
    replacement.z = -1.0f;
    EXPECT_EQ(Tree_Replace(set, &replacement), 1);
    EXPECT_EQ(Tree_Nbr(set), 7);
    EXPECT_EQ(Tree_PQuery(set, &probe), before);
    EXPECT_TRUE(same_bytes(before, replacement));
    /* nothing equal: a copy is stored and the answer is 0 */
    Rec fresh = rec(9, "nw9");
    EXPECT_EQ(Tree_Replace(set, &fresh), 0);
    // Without a match, Tree_Replace acts as an add, so the count goes from 7 to 8.
    EXPECT_EQ(Tree_Nbr(set), 8);
    void *stored = Tree_PQuery(set, &fresh);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, static_cast<void *>(&fresh));
    EXPECT_TRUE(same_bytes(stored, fresh));
    Tree_Delete(set);
}

TEST(TreeAddresses, AddPAndPQueryPointAtTheStoredCopy) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    Rec r = rec(2, "p", 1.0);
    void *added = Tree_AddP(set, &r);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, static_cast<void *>(&r));
    EXPECT_TRUE(same_bytes(added, r));
    EXPECT_EQ(Tree_PQuery(set, &r), added);
    EXPECT_EQ(Tree_Nbr(set), 1);
    Rec other = rec(1, "q");
    EXPECT_EQ(Tree_AddP(set, &other) == nullptr, false);
    /* writing through the addresses changes the stored records */
    static_cast<Rec *>(added)->x = 42.0;
    // This probe starts with x at 0, so the 42.0 read below can only come from the stored record.
    Rec probe = rec(2);
    EXPECT_EQ(Tree_Query(set, &probe), 1);
    EXPECT_EQ(probe.x, 42.0);
    Rec *found = static_cast<Rec *>(Tree_PQuery(set, &other));
    ASSERT_NE(found, nullptr);
    // The tag is no part of the key, so writing it through the pointer leaves the order and later
    // lookups intact.
    found->tag[0] = 'Q';
    Rec probe1 = rec(1);
    EXPECT_EQ(Tree_Query(set, &probe1), 1);
    EXPECT_EQ(probe1.tag[0], 'Q');
    Tree_Delete(set);
}

TEST(TreeSearch, QueryCopiesOutOnlyWhenFound) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    for (int32_t n : {10, 20, 30}) {
        Rec r = rec(n, "s", n / 10.0, 1.0f);
        Tree_Add(set, &r);
    }
    // Tag and x differ from the stored record's, so a search that copied out by mistake would be
    // noticed.
    Rec hit = rec(20, "xx", -1.0);
    EXPECT_EQ(Tree_Search(set, &hit), 1);
    EXPECT_TRUE(same_bytes(&hit, rec(20, "xx", -1.0))); /* Tree_Search only reads */
    EXPECT_EQ(Tree_Query(set, &hit), 1);
    EXPECT_TRUE(same_bytes(&hit, rec(20, "s", 2.0, 1.0f)));

    // 25 falls between two stored keys, so the search has to run down to an empty place instead of
    // stopping at one end.
    Rec miss = rec(25, "mm", 7.0);
    const Rec saved = miss;
    EXPECT_EQ(Tree_Search(set, &miss), 0);
    EXPECT_EQ(Tree_Query(set, &miss), 0);
    EXPECT_EQ(Tree_PQuery(set, &miss), nullptr);
    EXPECT_EQ(Tree_Suppress(set, &miss), 0);
    EXPECT_TRUE(same_bytes(&miss, saved));
    EXPECT_EQ(Tree_Nbr(set), 3);
    Tree_Delete(set);
}

TEST(TreeSuppress, RemovesOneEqualRecordAndLeavesTheProbe) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    // Eight records, with 4 stored twice.
    for (int32_t n : {4, 2, 6, 1, 3, 5, 7, 4}) {
        Rec r = rec(n, "r");
        Tree_Add(set, &r);
    }
    Rec probe = rec(4, "pp", 3.0);
    const Rec saved = probe;
    // One call removes one record, not all that are equal: 8 becomes 7 and a 4 can still be found.
    EXPECT_EQ(Tree_Suppress(set, &probe), 1);
    EXPECT_TRUE(same_bytes(&probe, saved));
    EXPECT_EQ(Tree_Nbr(set), 7);
    EXPECT_EQ(Tree_Search(set, &probe), 1); /* the second 4 */
    EXPECT_EQ(Tree_Suppress(set, &probe), 1);
    EXPECT_EQ(Tree_Search(set, &probe), 0);
    EXPECT_EQ(Tree_Suppress(set, &probe), 0);
    EXPECT_EQ(nums_in_order(set), (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));
    // Empties the set one key at a time, so the removal of the last node and the reset of the root
    // are covered too.
    for (int32_t n : {1, 2, 3, 5, 6, 7}) {
        Rec p = rec(n);
        EXPECT_EQ(Tree_Suppress(set, &p), 1);
    }
    EXPECT_EQ(Tree_Nbr(set), 0);
    EXPECT_EQ(set->table->root, nullptr);
    Tree_Delete(set);
}

TEST(TreeEnds, LeftAndRight) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    // Recognisable values: a call that answers 0 yet writes to the place would change them.
    const Rec untouched = rec(-1, "u", -1.0);
    Rec place = untouched;
    EXPECT_EQ(Tree_Left(set, &place), 0);
    EXPECT_EQ(Tree_Right(set, &place), 0);
    EXPECT_TRUE(same_bytes(&place, untouched));

    Rec only = rec(7, "one", 7.5);
    Tree_Add(set, &only);
    EXPECT_EQ(Tree_Left(set, &place), 1);
    EXPECT_TRUE(same_bytes(&place, only));
    // Reset, because the place already holds the expected record from Tree_Left and Tree_Right
    // would pass without writing.
    place = untouched;
    EXPECT_EQ(Tree_Right(set, &place), 1);
    EXPECT_TRUE(same_bytes(&place, only));

    /* equal records at both ends: the first and the last in order */
    for (auto r : {rec(3, "3a"), rec(9, "9a"), rec(3, "3b"), rec(5, "5"), rec(9, "9b")})
        Tree_Add(set, &r);
    // Of two records numbered 3 the one added first is leftmost; of two numbered 9 the one added
    // last is rightmost.
    EXPECT_EQ(Tree_Left(set, &place), 1);
    EXPECT_TRUE(same_bytes(&place, rec(3, "3a")));
    EXPECT_EQ(Tree_Right(set, &place), 1);
    EXPECT_TRUE(same_bytes(&place, rec(9, "9b")));
    EXPECT_EQ(Tree_Nbr(set), 6);
    Tree_Delete(set);
}

TEST(TreeAction, AscendingOrderWithTheStoredRecordAsBothArguments) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    // Earlier tests leave their visits behind, so the check for an empty walk needs a clean start.
    g_visits.clear();
    Tree_Action(set, record_visit);
    EXPECT_TRUE(g_visits.empty());

    for (int32_t n : {3, 1, 2}) {
        Rec r = rec(n);
        Tree_Add(set, &r);
    }
    EXPECT_EQ(nums_in_order(set), (std::vector<int32_t>{1, 2, 3}));
    // These are the visits of the walk inside nums_in_order just above; a call that clears
    // g_visits must not come between.
    for (const Visit &v : g_visits) {
        EXPECT_EQ(v.first, v.second);
        Rec probe = rec(v.num);
        EXPECT_EQ(v.first, Tree_PQuery(set, &probe));
    }
    Tree_Delete(set);
}

TEST(TreeAction, ACallbackMayChangeTheRecordsAndSearchesSeeTheChange) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    for (int32_t n : {4, 2, 6, 1, 3, 5, 7}) {
        Rec r = rec(n);
        Tree_Add(set, &r);
    }
    Tree_Action(set, shift_by_100);
    EXPECT_EQ(nums_in_order(set), (std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107}));
    Rec old_key = rec(3), new_key = rec(103);
    // 3 is now below every stored key, so the search goes left until it runs out.
    EXPECT_EQ(Tree_Search(set, &old_key), 0);
    EXPECT_EQ(Tree_Search(set, &new_key), 1);
    Tree_Delete(set);
}

TEST(TreeNeverEqual, NothingIsFoundAndEverythingIsStored) {
    Tree_T *set = Tree_Create(sizeof(Rec), never_equal);
    Rec a = rec(1, "a"), b = rec(1, "b");
    Tree_Add(set, &a);
    // Tree_Insert holds back only on an answer of 0, which never_equal does not give, so here it
    // stores just as Tree_Add does.
    Tree_Insert(set, &b);
    EXPECT_EQ(Tree_Nbr(set), 2);
    Tree_Insert(set, &a);
    EXPECT_EQ(Tree_Nbr(set), 3);
    // For the same reason nothing can be replaced: a fourth record is stored and the answer is 0.
    EXPECT_EQ(Tree_Replace(set, &b), 0);
    EXPECT_EQ(Tree_Nbr(set), 4);
    Rec probe = rec(1, "p");
    const Rec saved = probe;
    EXPECT_EQ(Tree_Search(set, &probe), 0);
    EXPECT_EQ(Tree_Query(set, &probe), 0);
    EXPECT_EQ(Tree_PQuery(set, &probe), nullptr);
    EXPECT_EQ(Tree_Suppress(set, &probe), 0);
    EXPECT_TRUE(same_bytes(&probe, saved));
    EXPECT_EQ(Tree_Nbr(set), 4);
    EXPECT_EQ(tags_in_order(set), (std::vector<std::string>{"a", "b", "a", "b"}));
    Tree_Delete(set);
}

TEST(TreeTolerance, ANearRecordIsFoundOnlyOnTheSearchPath) {
    Tree_T *set = Tree_Create(sizeof(Rec), within_one);
    Rec p1 = rec(1, "p1", 10.0), p2 = rec(2, "p2", 9.2), p3 = rec(3, "p3", 5.0);
    Tree_Add(set, &p1);
    Tree_Add(set, &p2); /* within 1.0 of p1: stored to its right */
    Tree_Add(set, &p3);
    ASSERT_EQ(Tree_Nbr(set), 3);
    // The walk gives x as 5.0, 10.0, 9.2, which is not ascending: p2 compares equal to p1 and
    // equals are stored to the right.
    ASSERT_EQ(nums_in_order(set), (std::vector<int32_t>{3, 1, 2}));

    struct Case {
        double x;
        // Number of the record expected, which works as a marker because the stored numbers start
        // at 1.
        int32_t found; /* 0: nothing */
    };
    /* 8.5 is within 1.0 of p2 (9.2), but p1 (10.0) sends it left, to p3 */
    const Case cases[] = {{8.5, 0}, {5.4, 3}, {4.0, 3}, {9.5, 1}, {10.9, 1}, {11.5, 0}, {3.5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        Rec probe = rec(99, "pr", c.x, 3.0f);
        // The first match on the way down wins. 9.5 is within 1.0 of both p1 and p2, but p1 is at
        // the root and is met first. 4.0 lies exactly 1.0 from p3 and still matches.
        Rec *found = static_cast<Rec *>(Tree_PQuery(set, &probe));
        EXPECT_EQ(Tree_Search(set, &probe), c.found != 0 ? 1 : 0);
        if (c.found == 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        /* the stored record's coordinates and number, not the probe's */
        EXPECT_EQ(found->num, c.found);
        // p2 is not the expected answer in any case, so the choice is between the x of p1 and that
        // of p3.
        EXPECT_EQ(found->x, c.found == 1 ? 10.0 : 5.0);
        Rec copy = probe;
        EXPECT_EQ(Tree_Query(set, &copy), 1);
        EXPECT_TRUE(same_bytes(&copy, *found));
    }

    Rec probe = rec(99, "pr", 5.4);
    const Rec saved = probe;
    // Removal uses the same tolerance: 5.4 takes out p3 at 5.0.
    EXPECT_EQ(Tree_Suppress(set, &probe), 1);
    EXPECT_TRUE(same_bytes(&probe, saved));
    EXPECT_EQ(nums_in_order(set), (std::vector<int32_t>{1, 2}));
    Tree_Delete(set);
}

/* x within the double at context is the same record. */
int x_within(const void *probe, const void *stored, const void *context) {
    // The context is read at each comparison, so the double must outlive the set that was created
    // with it.
    double a = as_rec(probe).x, b = as_rec(stored).x, within = *static_cast<const double *>(context);
    // Strictly less, unlike within_one: a distance equal to the limit makes two different records.
    if (std::fabs(a - b) < within) return 0;
    return a < b ? -1 : 1;
}

/* Two sets with one comparison and different contexts each order by their
 * own: the same records merge in one and not in the other, in every lookup
 * and in the inline forms alike. */
TEST(TreeContext, EachSetComparesWithItsOwnContext) {
    // With wide at 5, a record at 5 is exactly 5 away from the one at 0. That is not less than the
    // limit, so it is stored as a second record.
    const double narrow = 0.1, wide = 5;
    Tree_T *fine = Tree_CreateInContext(sizeof(Rec), x_within, &narrow);
    Tree_T *coarse = Tree_CreateInContext(sizeof(Rec), x_within, &wide);
    for (Tree_T *set : {fine, coarse}) {
        for (int i = 0; i < 10; ++i) {
            // num is one more than x, so the record at x = 5 carries number 6.
            Rec r = rec(i + 1, "", i);
            int added = 0;
            Tree_FindOrAdd(set, &r, &added);
        }
    }
    EXPECT_EQ(Tree_Nbr(fine), 10);
    EXPECT_EQ(Tree_Nbr(coarse), 2); /* 0 takes 1..4; 5 takes 6..9 */
    // 0.05 away from the record at 2, which is inside the narrow limit of 0.1; the next probe, at
    // 2.5, is 0.5 from its nearest neighbours.
    Rec probe = rec(0, "", 2.05);
    EXPECT_EQ(Tree_Search(fine, &probe), 1);
    probe = rec(0, "", 2.5);
    EXPECT_EQ(Tree_Search(fine, &probe), 0);
    // 2.5 is equally near to 0 and 5, and both would match. The record at 0 was stored first and
    // is the root, so it is the one found.
    EXPECT_EQ(Tree_Query(coarse, &probe), 1);
    EXPECT_EQ(probe.num, 1);
    // 6.05 from the record at 0 is too far, so the search goes right to 5, only 1.05 away, and
    // finds number 6.
    Rec near_six = rec(99, "", 6.05);
    // Carries the context in its capture. It must order exactly as the set's own comparison does,
    // or the search would go down the wrong side.
    auto coarse_order = [&wide](const void *a, const void *b) { return x_within(a, b, &wide); };
    // Starts at -1 so that the 0 expected below has to be written by the call.
    int added = -1;
    const Rec *stored =
        static_cast<const Rec *>(Tree_FindOrAddWith(coarse, &near_six, &added, coarse_order));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(stored->num, 6);
    EXPECT_EQ(avl_check_tree(fine->table), 0);
    EXPECT_EQ(avl_check_tree(coarse->table), 0);
    Tree_Delete(fine);
    Tree_Delete(coarse);
}

/* Tree_ActionWith visits as Tree_Action does; the pieces of Tree_SplitWalk,
 * walked one after the other, visit the same records in the same order. */
TEST(TreeWalks, ActionWithAndSplitWalkVisitInAscendingOrder) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    for (int i = 0; i < 1000; ++i) {
        // 7919 shares no factor with 1000, so the products modulo 1000 give each of 0 to 999 once,
        // in scattered order. The largest, 999 * 7919, still fits an int.
        Rec r = rec((i * 7919) % 1000);
        Tree_Add(set, &r);
    }
    std::vector<int32_t> walked;
    auto visit = [&walked](void *record, void *same) {
        EXPECT_EQ(record, same);
        walked.push_back(as_rec(record).num);
    };
    Tree_ActionWith(set, visit);
    ASSERT_EQ(walked.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(walked[i], i);
    // From the smallest limit to one above the size of the set, 5000 against 1000 records.
    for (int64_t most : {1, 7, 64, 5000}) {
        SCOPED_TRACE(most);
        // With a null array the call only counts, which gives the size needed before the second
        // call fills the pieces in. Both calls must use the same limit on an unchanged set.
        int64_t count = Tree_SplitWalk(set, most, nullptr);
        std::vector<avl_piece_struct> pieces(static_cast<size_t>(count));
        EXPECT_EQ(Tree_SplitWalk(set, most, pieces.data()), count);
        std::vector<int32_t> by_pieces;
        auto collect = [&by_pieces](void *record, void *) { by_pieces.push_back(as_rec(record).num); };
        for (const avl_piece_struct &piece : pieces) {
            // Only a piece that stands for a whole subtree is held to the limit here; the others
            // are left out of this check.
            if (piece.whole) {
                EXPECT_LE(avl_most_entries(piece.node), most);
            }
            avl_walk_piece_with(&piece, collect);
        }
        // Equal sequences prove more than equal counts: no record is skipped or visited twice, and
        // the pieces come in ascending order.
        EXPECT_EQ(by_pieces, walked);
    }
    EXPECT_EQ(Tree_SplitWalk(nullptr, 8, nullptr), 0);
    Tree_Delete(set);
}

TEST(TreeDelete, ReleasesEverythingAndIgnoresNull) {
    Tree_T *set = Tree_Create(sizeof(Rec), by_num);
    for (int32_t n = 0; n < 500; ++n) {
        // Only 37 different numbers for 500 records, so long runs of equal records have to be
        // released as well.
        Rec r = rec(n % 37);
        Tree_Add(set, &r);
    }
    EXPECT_EQ(Tree_Nbr(set), 500);
    Tree_Delete(set); /* LeakSanitizer/valgrind see anything left */
    // A set that has never held a record must be released too.
    Tree_Delete(Tree_Create(sizeof(Rec), by_num));
    CaptureStderr();
    Tree_Delete(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
}

namespace {

struct NullCase {
    const char *name;
    // Each operation is wrapped to answer an intptr_t, so that int, pointer and void results fit
    // in one table.
    std::function<intptr_t(Rec *record)> call;
    intptr_t answer;
    const char *err;
};

// The line end is part of the expected text because Msg adds one to each message.
const char kAddMsg[] = "Impossible to Add in Unallocated Tree\n";
const char kReplaceMsg[] = "Impossible to Replace in Unallocated Tree\n";

} // namespace

TEST(TreeNullHandle, EveryOperationAnswersAndOnlyStoringOnesSpeak) {
    const NullCase cases[] = {
        {"Tree_Add",
         [](Rec *r) {
             // Tree_Add has no result, so the wrapper answers a constant 0 and the message is what
             // this row really tests.
             Tree_Add(nullptr, r);
             return intptr_t{0};
         },
         0, kAddMsg},
        {"Tree_AddP", [](Rec *r) { return reinterpret_cast<intptr_t>(Tree_AddP(nullptr, r)); }, 0,
         kAddMsg},
        {"Tree_Insert",
         [](Rec *r) {
             Tree_Insert(nullptr, r);
             return intptr_t{0};
         },
         0, kAddMsg},
        {"Tree_Replace", [](Rec *r) { return intptr_t{Tree_Replace(nullptr, r)}; }, 0, kReplaceMsg},
        {"Tree_Search", [](Rec *r) { return intptr_t{Tree_Search(nullptr, r)}; }, 0, ""},
        {"Tree_Query", [](Rec *r) { return intptr_t{Tree_Query(nullptr, r)}; }, 0, ""},
        {"Tree_PQuery", [](Rec *r) { return reinterpret_cast<intptr_t>(Tree_PQuery(nullptr, r)); },
         0, ""},
        {"Tree_Suppress", [](Rec *r) { return intptr_t{Tree_Suppress(nullptr, r)}; }, 0, ""},
        {"Tree_Left", [](Rec *r) { return intptr_t{Tree_Left(nullptr, r)}; }, 0, ""},
        {"Tree_Right", [](Rec *r) { return intptr_t{Tree_Right(nullptr, r)}; }, 0, ""},
        {"Tree_Action",
         [](Rec *) {
             // Cleared so that the size answered below counts only the visits of this call, which
             // must be none.
             g_visits.clear();
             Tree_Action(nullptr, record_visit);
             return static_cast<intptr_t>(g_visits.size());
         },
         0, ""},
        {"Tree_Nbr", [](Rec *) { return intptr_t{Tree_Nbr(nullptr)}; }, 0, ""},
        {"Tree_Size", [](Rec *) { return intptr_t{Tree_Size(nullptr)}; }, 0, ""},
        {"Tree_Delete",
         [](Rec *) {
             Tree_Delete(nullptr);
             return intptr_t{0};
         },
         0, ""},
    };
    for (const NullCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each field that rec() can set gets a non-zero value, so an operation that cleared the
        // record would be caught.
        const Rec original = rec(4, "nul", 4.0, 4.0f);
        Rec record = original;
        CaptureStderr();
        intptr_t answer = c.call(&record);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(same_bytes(&record, original)); /* probes and places untouched */
    }
}

TEST(TreeExhaustedAllocator, NothingIsStoredWhenACopyCannotBeMade) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";
    // The child's status names the step that failed: each check returns its own number, and 0
    // means all of them held.
    CappedRun run = run_with_capped_memory([] {
        /* records of 1 GiB: no copy fits under the cap */
        Tree_T *set = Tree_Create(1 << 30, by_num);
        if (set == nullptr) return 1;
        Rec r = rec(1); /* never read: the copy fails first */
        if (Tree_AddP(set, &r) != nullptr) return 2;
        Tree_Add(set, &r);
        if (Tree_Replace(set, &r) != 0) return 3;
        if (Tree_Nbr(set) != 0) return 4;
        // Deletes a set whose stores have all failed, so the handle must still be in order after
        // three failures.
        Tree_Delete(set);
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    // One line for each attempt to copy: Tree_AddP, Tree_Add and Tree_Replace. Replace tries as
    // well because it finds nothing equal in the empty set.
    EXPECT_EQ(run.err,
              "Out of Memory in Malloc\nOut of Memory in Malloc\nOut of Memory in Malloc\n");
}

TEST(TreeExhaustedAllocator, CreateAnswersNullWhenTheHandleCannotBeMade) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";
    CappedRun run = run_with_capped_memory([] {
        // Uses up the memory in blocks of the handle's own size, so that no gap large enough for a
        // handle remains. The blocks are not freed; they go when the child process ends.
        while (Malloc(sizeof(Tree_T)) != nullptr) {
        }
        return Tree_Create(sizeof(Rec), by_num) == nullptr ? 0 : 1;
    });
    EXPECT_EQ(run.status, 0);
    // The first line comes from the Malloc that ended the loop, the second from Tree_Create.
    EXPECT_EQ(run.err, "Out of Memory in Malloc\nOut of Memory in Malloc\n");
}
