/* test_format_shortest.cpp -- the script's shortest number text
 * (format_shortest, with its fast path for short decimals) against the
 * library routine it stands in for, std::to_chars, on generated doubles:
 * decimals of every length and scale read back by strtod, their
 * neighbouring doubles, powers of ten and the bounds of the fast path, and
 * doubles of random bits. -0 is written as 0. */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "number_format.h"

namespace {

std::string ours(double v) {
    char text[40];
    return std::string(text, format_shortest(text, v));
}

std::string library(double v) {
    if (v == 0) v = 0;
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void expect_library_text(double v) {
    ASSERT_EQ(ours(v), library(v)) << std::hexfloat << v;
}

TEST(FormatShortest, DecimalsOfEveryLengthAndScale) {
    std::mt19937_64 random(42);
    char text[64];
    for (int n = 0; n < 600000; ++n) {
        int integer_digits = static_cast<int>(random() % 17);
        int fraction_digits = static_cast<int>(random() % 12);
        std::string d = random() % 2 ? "-" : "";
        for (int k = 0; k < integer_digits; ++k) d += static_cast<char>('0' + random() % 10);
        if (integer_digits == 0) d += "0";
        if (fraction_digits > 0) d += ".";
        for (int k = 0; k < fraction_digits; ++k) d += static_cast<char>('0' + random() % 10);
        if (random() % 8 == 0) {
            snprintf(text, sizeof text, "e%d", static_cast<int>(random() % 41) - 20);
            d += text;
        }
        double v = strtod(d.c_str(), nullptr);
        expect_library_text(v);
        expect_library_text(std::nextafter(v, HUGE_VAL));
        expect_library_text(std::nextafter(v, -HUGE_VAL));
    }
}

TEST(FormatShortest, PowersOfTenBoundsAndTies) {
    for (int e = -330; e <= 310; ++e) {
        double p = std::pow(10.0, e);
        for (double m : {1.0, 2.0, 5.0, 9.0, 9.5, 1.5, 12345.0, 0.1}) {
            double v = m * p;
            if (!std::isfinite(v)) continue;
            for (double w : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)})
                expect_library_text(w);
        }
    }
    const double cases[] = {0.0,    -0.0,  1e-5,  9.99999e-6, 1e15,  999999999999999.0,
                            1e15 - 0.5, 123456789012345.0, 100000.0, 1234500.0, 0.0001,
                            0.1 + 0.2, 4512345.125, 1e21, 1e22, 5e-324, 1.7976931348623157e308,
                            0.30000000000000004, 2.5, 0.5, 1e-4, 12.5, 152.351};
    for (double v : cases) {
        expect_library_text(v);
        expect_library_text(-v);
    }
}

TEST(FormatShortest, DoublesOfRandomBits) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 400000; ++n) {
        uint64_t bits = random();
        double v;
        memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        expect_library_text(v);
        /* and scaled into the fast path's range */
        int e;
        double m = std::frexp(v, &e);
        expect_library_text(std::ldexp(m, static_cast<int>(random() % 80) - 20));
    }
}

} // namespace
