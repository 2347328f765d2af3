/* test_comment_safe.cpp -- a drawing's name as the script's first comment
 * line carries it: a table of names with the text each must give, and many
 * generated names from the bytes that matter (star, slash, quote, blanks,
 * control bytes, bytes above 0x7f) checked for what the line must be: one
 * line whose comment ends at its last two characters, and ordinary names
 * written unchanged. */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "comment_safe.h"

namespace {

const std::string kOpen = "/* Converted from AutoCad DXF file: ";
const std::string kClose = " */";

struct NameCase {
    std::string name;
    std::string written;
};

const NameCase kNames[] = {
    {"plan.dxf", "plan.dxf"},
    {"../d/plan v2 (final).DXF", "../d/plan v2 (final).DXF"},
    {"", ""},
    {"d*/ System \"touch PWNED\"; x.dxf", "d* / System \"touch PWNED\"; x.dxf"},
    {"*/", "* /"},
    {"**/", "** /"},
    {"*/*/", "* /* /"},
    {"*//", "* //"},
    {"/*", "/*"},
    {"a*", "a*"},
    {"*", "*"},
    {"/", "/"},
    {"a\nb.dxf", "a?b.dxf"},
    {"*\n/", "*?/"},
    {std::string("a\0b", 3), "a?b"},
    {"\x01\x1f\x20\x7e\x7f\x80\xff", std::string("??\x20\x7e?\x80\xff")},
    {"tab\there\r.dxf", "tab?here?.dxf"},
    {"\xc3\xa9t\xc3\xa9.dxf", "\xc3\xa9t\xc3\xa9.dxf"}, /* UTF-8 kept as it is */
};

TEST(CommentSafe, Table) {
    for (const NameCase &c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comment_safe(c.name), c.written);
    }
}

/* How many times "*" "/" occurs in text (overlaps cannot happen). */
size_t comment_ends(const std::string &text) {
    size_t count = 0;
    for (size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at + 1))
        ++count;
    return count;
}

TEST(CommentSafe, GeneratedNamesKeepTheCommentClosed) {
    const char alphabet[] = {'*', '/', '*', '/', ' ', 'a', '"', ';', '\n', '\r', '\0',
                             '\x1b', '\x7f', '\x80', '\xff', '.'};
    std::mt19937 random(12);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1), length(0, 40);
    for (int n = 0; n < 20000; ++n) {
        std::string name;
        for (size_t k = length(random); k > 0; --k) name += alphabet[pick(random)];
        if (n == 0) name = std::string(4000, '*') + std::string(4000, '/');
        std::string safe = comment_safe(name);
        std::string line = kOpen + safe + kClose;
        SCOPED_TRACE(testing::PrintToString(name));
        ASSERT_EQ(line.find("*/"), line.size() - 2);
        for (char c : safe) {
            unsigned char b = static_cast<unsigned char>(c);
            ASSERT_TRUE(b >= 0x20 && b != 0x7f) << "control byte " << int(b);
        }
        /* one blank more for each pair, every other byte kept or made '?' */
        ASSERT_EQ(safe.size(), name.size() + comment_ends(name));
        bool ordinary = comment_ends(name) == 0;
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') ordinary = false;
        if (ordinary) {
            ASSERT_EQ(safe, name);
        }
    }
}

} // namespace
