/* test_read_double.cpp -- the entity reader's number conversion (with its
 * fast path for short decimals) against the library routine it stands in
 * for, std::from_chars over the same trimmed text, on generated values:
 * plain and exponent notation of every length, leading and trailing
 * zeros, signs, the bounds of the fast path (2^53, 10^22), and texts the
 * fast path leaves to the library (garbage after the number, a bare point,
 * inf and nan, exponents without digits). Both the answer and the value's
 * bits must agree. */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "entity_reader.h"

namespace {

/* The conversion as the library does it, over the text read_double takes. */
bool library_double(const char *value, double *out) {
    const char *p = value;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (*p == '+' && (p[1] != '-' && p[1] != '+')) ++p;
    const char *end = p;
    while (static_cast<unsigned char>(*end) > ' ') ++end;
    double v;
    std::from_chars_result got = std::from_chars(p, end, v, std::chars_format::general);
    if (got.ec != std::errc()) return false;
    *out = v;
    return true;
}

uint64_t bits(double v) {
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

void expect_library_value(const std::string &text) {
    double ours = -999, theirs = -999;
    bool a = read_double(text.c_str(), &ours), b = library_double(text.c_str(), &theirs);
    ASSERT_EQ(a, b) << text;
    if (std::isnan(theirs)) {
        ASSERT_TRUE(std::isnan(ours)) << text;
        return;
    }
    ASSERT_EQ(bits(ours), bits(theirs)) << text;
}

std::string digits(std::mt19937_64 &random, int count) {
    std::string d;
    for (int k = 0; k < count; ++k) d += static_cast<char>('0' + random() % 10);
    return d;
}

TEST(ReadDouble, GeneratedDecimalsAgreeWithTheLibrary) {
    std::mt19937_64 random(2026);
    const char *signs[] = {"", "-", "+", " ", "  -"};
    const char *ends[] = {"", " ", "\r", "\t", "x", "5e", ".", "e+"};
    for (int n = 0; n < 500000; ++n) {
        std::string t = signs[random() % 5];
        int integer = static_cast<int>(random() % 20), fraction = static_cast<int>(random() % 20);
        if (random() % 4 == 0) t += std::string(random() % 4, '0');
        t += digits(random, integer);
        if (random() % 3 != 0) t += "." + digits(random, fraction);
        if (random() % 3 == 0) {
            t += random() % 2 ? "E" : "e";
            int r = static_cast<int>(random() % 3);
            t += r == 0 ? "" : r == 1 ? "+" : "-";
            t += std::to_string(random() % 40);
        }
        if (random() % 10 == 0) t += ends[random() % 8];
        expect_library_value(t);
    }
}

TEST(ReadDouble, BoundsAndTextsLeftToTheLibrary) {
    const char *texts[] = {
        "9007199254740992", "9007199254740993", "9007199254740991", "-9007199254740993",
        "1e22", "1e23", "1e-22", "1e-23", "123456789012345e22", "0.0000000000000000000000001",
        "1.523510000000E+02", "12.5", "152.351", "0", "-0", "0.0", "-0.000", "00000000000000000000012",
        ".5", "-.5", "5.", "5.e3", "1e", "1e+", "1e-", "inf", "-inf", "nan", "infinity", "-",
        "+", "+-1", "--1", "1e400", "1e-400", "0x10", "1,5", "4512345.125", "  12.5 trailing",
        "1e99999999999", "17976931348623157e292", "2.2250738585072014e-308", "4.9e-324",
        "99999999999999999999", "0.1000000000000000055511151231257827",
    };
    for (const char *t : texts) expect_library_value(t);
}

} // namespace
