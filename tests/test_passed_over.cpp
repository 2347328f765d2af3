/* test_passed_over.cpp -- the line that names what a run passed over: the
 * order of its items, the cap on the names it keeps, counts that multiply
 * through block placements, and names that cannot break the line. */
#include <gtest/gtest.h>

#include <string>

#include "passed_over.h"

namespace {

TEST(PassedOver, ItemsByFallingCountThenName) {
    passed_over_tally t;
    // An empty tally gives no text at all, not even the opening words.
    EXPECT_EQ(passed_over_text(t), "");
    tally_passed_over(&t, "SPLINE", 2);
    tally_passed_over(&t, "LWPOLYLINE", 30);
    tally_passed_over(&t, "ELLIPSE", 2);
    tally_passed_over(&t, "LWPOLYLINE", 7);
    // 30 and 7 add up under one name. The two counts of 2 tie, so ELLIPSE comes before SPLINE
    // although it was tallied later.
    EXPECT_EQ(passed_over_text(t), "passed over 37 LWPOLYLINE, 2 ELLIPSE, 2 SPLINE");
}

TEST(PassedOver, NamesBeyondTheCapAreCountedAsMore) {
    passed_over_tally t;
    // A hundred names, ten times each. The 840 left over are 84 names of 10, so 16 names are kept.
    for (int i = 0; i < 1000; ++i) tally_passed_over(&t, "B" + std::to_string(i % 100), 1);
    EXPECT_EQ(t.items.size(), PASSED_OVER_NAMES_MAX);
    std::string text = passed_over_text(t);
    EXPECT_EQ(text.substr(0, 19), "passed over 10 B0, ");
    EXPECT_EQ(text.substr(text.size() - 14), ", and 840 more");
}

TEST(PassedOver, MergedTalliesMultiplyAndSaturate) {
    passed_over_tally block, run;
    tally_passed_over(&block, "HATCH", 3);
    block.more = 2;
    // Each count is taken 1000 times, the unnamed ones too: 3 becomes 3000 and 2 becomes 2000.
    tally_all(&run, block, 1000);
    tally_passed_over(&run, "HATCH", 1);
    EXPECT_EQ(passed_over_text(run), "passed over 3001 HATCH, and 2000 more");
    passed_over_tally huge;
    // 3001 times INT64_MAX does not fit in 64 bits; the second call adds to a count already at its
    // limit.
    tally_all(&huge, run, INT64_MAX);
    tally_all(&huge, run, INT64_MAX);
    EXPECT_GT(huge.items[0].count, 0);
    // Below half the range, two such counts can be added without overflow.
    EXPECT_LT(huge.items[0].count, INT64_MAX / 2);
}

TEST(PassedOver, ControlCharactersCannotBreakTheLine) {
    passed_over_tally t;
    tally_passed_over(&t, "INSERT of undefined block \"A\nB\r\x7f\"", 1);
    // Each control character becomes one '?'; the quotes stay.
    EXPECT_EQ(passed_over_text(t), "passed over 1 INSERT of undefined block \"A?B??\"");
}

TEST(PassedOver, TextIsNotWorthTheNote) {
    for (const char *kind : {"TEXT", "MTEXT", "ATTDEF", "ATTRIB", "SHAPE", "VIEWPORT", ""})
        EXPECT_FALSE(passed_over_has_geometry(kind)) << kind;
    // Names are compared with their case, so "text" is not taken for TEXT.
    for (const char *kind : {"HATCH", "DIMENSION", "3DSOLID", "LEADER", "text"})
        EXPECT_TRUE(passed_over_has_geometry(kind)) << kind;
}

} // namespace
