/* test_layer_glob.cpp -- the shell globs of layer_glob.h over layer names,
 * the filter --layer and --skip-layer make of them, and the unit factors of
 * units.h, against hand-worked cases. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_glob.h"
#include "one_line.h"
#include "units.h"

namespace {

// One row: the glob, the layer name it is tried on, and whether the glob must match the whole
// name.
struct GlobCase {
    const char *glob, *name;
    bool matches;
};

// Case is ignored for ASCII letters only, so "\xc3\x84" does not match "\xc3\xa4". A ']' right
// after "[" or "[!" is a member of the set, and a '[' that is never closed stands for itself. The
// last row has no 'b' to find, which would cost a matcher that tries every split of the stars a
// great many steps.
const GlobCase kGlobCases[] = {
    {"TITLE*", "TITLE_BLOCK", true},  {"TITLE*", "title", true},     {"TITLE*", "SUBTITLE", false},
    {"*", "", true},                   {"?", "", false},              {"a?c", "abc", true},
    {"a?c", "ac", false},              {"a?c", "a\xc3\xa4" "c", true}, /* one UTF-8 character */
    {"a??c", "a\xc3\xa4" "c", false},  {"*x*y*", "axbyc", true},      {"*x*y*", "aybxc", false},
    {"[abc]1", "B1", true},            {"[!abc]1", "d1", true},       {"[^abc]1", "a1", false},
    {"[a-c]", "b", true},              {"[a-c]", "D", false},         {"[]]", "]", true},
    {"[!]]", "x", true},               {"[", "[", true},              {"a[b", "a[b", true},
    {"\\*", "*", true},                {"\\*", "a", false},           {"*\\?", "why?", true},
    {"FRAME", "frame", true},          {"FRAME", "FRAMES", false},    {"\xc3\x84", "\xc3\xa4", false},
    {"*/*", "x*/y", true},             {"\"*\"", "\"q\"", true},      {"**a**", "banana", true},
    {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
};

TEST(LayerGlob, Cases) {
    for (const GlobCase &c : kGlobCases)
        EXPECT_EQ(layer_glob_match(c.glob, c.name), c.matches) << c.glob << " / " << c.name;
}

// The literal is split before "c" because a hex escape takes in every hex digit that follows it.
TEST(LayerGlob, ShownOnOneLine) { EXPECT_EQ(shown_on_one_line("a\nb\x7f" "c"), "a?b?c"); }

TEST(LayerFilter, KeepAndSkip) {
    // A layer must match a keep glob and no skip glob: "PART_OLD" matches PART* but is dropped by
    // *_OLD.
    std::vector<std::string> keep{"PART*", "HOLES"}, skip{"*_OLD"};
    layer_filter f;
    start_layer_filter(&f, &keep, &skip);
    EXPECT_TRUE(layer_filter_active(f));
    EXPECT_TRUE(layer_kept(&f, 0, "part"));
    EXPECT_TRUE(layer_kept(&f, 1, "holes"));
    EXPECT_FALSE(layer_kept(&f, 2, "PART_OLD"));
    EXPECT_FALSE(layer_kept(&f, 3, "TITLE"));
    // This text matches neither keep glob, so true can only come from the verdict stored for
    // number 0.
    EXPECT_TRUE(layer_kept(&f, 0, "judged once: the number decides")); /* cached */
    // Set by hand, so the 3 in the note does not come from the two refusals above.
    f.skipped = 3;
    // Each of the three globs matches one of these names, so no "no layer matches" line follows.
    EXPECT_EQ(layer_filter_note(f, {"part", "holes", "PART_OLD", "TITLE"}),
              "cadscribe: passed over 3 entities on skipped layers\n");
    EXPECT_EQ(layer_filter_note(f, {"part"}),
              "cadscribe: passed over 3 entities on skipped layers\n"
              "cadscribe: no layer matches --layer=HOLES\n"
              "cadscribe: no layer matches --skip-layer=*_OLD\n");

    std::vector<std::string> none;
    // The count was 3 before this restart, yet the note below must be empty.
    start_layer_filter(&f, &none, &none);
    EXPECT_FALSE(layer_filter_active(f));
    EXPECT_TRUE(layer_kept(&f, 0, "anything"));
    EXPECT_EQ(layer_filter_note(f, {}), "");
}

// The factor is the number of "to" units in one "from" unit: 1 in is 25.4 mm.
struct FactorCase {
    const char *from, *to;
    double factor;
};

TEST(Units, Factors) {
    const FactorCase cases[] = {
        {"mm", "m", 0.001},  {"in", "mm", 25.4},     {"in", "m", 0.0254}, {"ft", "in", 12},
        {"mi", "ft", 5280},  {"yd", "ft", 3},         {"m", "mm", 1000},  {"km", "m", 1000},
        {"um", "nm", 1000},  {"us-ft", "m", 1200.0 / 3937}, {"mil", "in", 0.001},
        {"uin", "in", 1e-6}, {"ly", "angstrom", 9.4607304725808e25}, {"m", "m", 1},
    };
    for (const FactorCase &c : cases) {
        const length_unit *from = unit_by_name(c.from), *to = unit_by_name(c.to);
        // Fatal checks, because both pointers are dereferenced below.
        ASSERT_NE(from, nullptr) << c.from;
        ASSERT_NE(to, nullptr) << c.to;
        // Compared exactly, without a tolerance: the factor must be the very double the table's
        // expression gives.
        EXPECT_EQ(unit_factor(*from, *to), c.factor) << c.from << " to " << c.to;
    }
    // Compares addresses: spellings of one unit lead to the same entry.
    EXPECT_EQ(unit_by_name("METRES"), unit_by_name("m"));
    EXPECT_EQ(unit_by_name("furlong"), nullptr);
    EXPECT_EQ(unit_by_name(""), nullptr);
}

TEST(Units, Header) {
    struct HeaderCase {
        std::vector<std::pair<int, const char *>> pairs;
        const char *unit; /* null: none */
    };
    // A nonzero $INSUNITS wins over $MEASUREMENT (6 with 0 gives "m"), while 0 leaves the choice
    // to $MEASUREMENT. A value counts only for the name just before it, so $ACADVER in between
    // takes the 4 away from $INSUNITS.
    const HeaderCase cases[] = {
        {{{9, "$INSUNITS"}, {70, "4"}}, "mm"},
        {{{9, "  $INSUNITS\r"}, {70, "   1"}}, "in"},
        {{{9, "$MEASUREMENT"}, {70, "0"}}, "in"},
        {{{9, "$MEASUREMENT"}, {70, "1"}}, "mm"},
        {{{9, "$INSUNITS"}, {70, "0"}, {9, "$MEASUREMENT"}, {70, "1"}}, "mm"},
        {{{9, "$INSUNITS"}, {70, "6"}, {9, "$MEASUREMENT"}, {70, "0"}}, "m"},
        {{{9, "$INSUNITS"}, {70, "99"}}, nullptr},
        {{{9, "$INSUNITSX"}, {70, "4"}}, nullptr},
        {{{9, "$INSUNITS"}, {9, "$ACADVER"}, {70, "4"}}, nullptr},
        {{{9, "$INSUNITS"}, {70, "abc"}}, nullptr},
        {{}, nullptr},
    };
    for (const HeaderCase &c : cases) {
        // Fresh for each row, since the pairs taken build up in it.
        header_units h;
        for (const auto &p : c.pairs) take_header_pair(&h, p.first, p.second);
        const length_unit *u = drawing_unit(h);
        if (c.unit == nullptr)
            EXPECT_EQ(u, nullptr) << (c.pairs.empty() ? "" : c.pairs[0].second);
        else
            EXPECT_EQ(u, unit_by_name(c.unit)) << c.unit;
    }
}

} // namespace
