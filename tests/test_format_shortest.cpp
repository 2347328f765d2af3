/* test_format_shortest.cpp -- the script's shortest number text
 * (format_shortest and format_float_shortest, with their fast paths for
 * short decimals) against the library routine they stand in for,
 * std::to_chars, on generated doubles and floats:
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

/* A decimal text of up to max_integer integer digits (at least one) and
 * up to max_fraction fraction digits, either sign, one in eight with an
 * exponent in [-exponent_span / 2, exponent_span / 2]. */
std::string random_decimal(std::mt19937_64 &random, int max_integer, int max_fraction, int exponent_span) {
    int integer_digits = static_cast<int>(random() % uint64_t(max_integer + 1));
    int fraction_digits = static_cast<int>(random() % uint64_t(max_fraction + 1));
    std::string d = random() % 2 ? "-" : "";
    for (int k = 0; k < integer_digits; ++k) d += static_cast<char>('0' + random() % 10);
    if (integer_digits == 0) d += "0";
    if (fraction_digits > 0) d += ".";
    for (int k = 0; k < fraction_digits; ++k) d += static_cast<char>('0' + random() % 10);
    if (random() % 8 == 0) {
        char text[16];
        snprintf(text, sizeof text, "e%d", static_cast<int>(random() % uint64_t(exponent_span + 1)) - exponent_span / 2);
        d += text;
    }
    return d;
}

TEST(FormatShortest, DecimalsOfEveryLengthAndScale) {
    std::mt19937_64 random(42);
    for (int n = 0; n < 600000; ++n) {
        double v = strtod(random_decimal(random, 16, 11, 40).c_str(), nullptr);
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

/* The float form (format_float_shortest, the classic reading's once its
 * points are merged), against std::to_chars's float overload; the text
 * must also read back (strtof) as the float. */
std::string ours_float(float v) {
    char text[40];
    return std::string(text, format_float_shortest(text, v));
}

std::string library_float(float v) {
    if (v == 0) v = 0;
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

void expect_library_float_text(float v) {
    std::string text = ours_float(v);
    ASSERT_EQ(text, library_float(v)) << std::hexfloat << v;
    ASSERT_EQ(strtof(text.c_str(), nullptr), v) << text;
}

TEST(FormatFloatShortest, DecimalsOfEveryLengthAndScale) {
    std::mt19937_64 random(11);
    for (int n = 0; n < 400000; ++n) {
        float v = strtof(random_decimal(random, 8, 13, 20).c_str(), nullptr);
        if (!std::isfinite(v)) continue;
        expect_library_float_text(v);
        expect_library_float_text(std::nextafter(v, HUGE_VALF));
        expect_library_float_text(std::nextafter(v, -HUGE_VALF));
    }
}

TEST(FormatFloatShortest, PowersBoundsAndTies) {
    for (int e = -45; e <= 38; ++e)
        for (float m : {1.0f, 2.0f, 5.0f, 9.0f, 9.5f, 1.5f, 12345.0f, 0.1f}) {
            float v = m * std::pow(10.0f, static_cast<float>(e));
            if (!std::isfinite(v)) continue;
            for (float w : {v, -v, std::nextafter(v, 0.0f), std::nextafter(v, HUGE_VALF)})
                expect_library_float_text(w);
        }
    for (int e = -149; e <= 127; ++e) {
        float v = std::ldexp(1.0f, e); /* powers of 2: gaps below and above unlike */
        for (float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, HUGE_VALF)}) {
            expect_library_float_text(w);
            expect_library_float_text(-w);
        }
    }
    /* the short path's bounds (2^-10, 2^23); values midway between two
     * decimals of as many digits (2097152.25: 2097152.2 and 2097152.3 both
     * read back); a decimal on the half gap; the classic drawings' own */
    const float cases[] = {0.0f, -0.0f, 0.0009765625f, 0.00097656244f, 8388607.5f, 8388608.0f,
                           4194303.75f, 2097152.25f, 2097152.75f, 1048576.125f, 0.1f, 0.3f,
                           16777216.0f, 1e7f, 1e-3f, 329.5f, 21817.0f, 6330.5f, 38794.5f,
                           3.14159265f, 1.0000001f, 0.99999994f, 123456.79f, 7.0e-4f};
    for (float v : cases) {
        expect_library_float_text(v);
        expect_library_float_text(-v);
    }
}

TEST(FormatFloatShortest, FloatsOfRandomBits) {
    std::mt19937 random(5);
    for (int n = 0; n < 1000000; ++n) {
        uint32_t bits = static_cast<uint32_t>(random());
        float v;
        memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        expect_library_float_text(v);
        int e;
        float m = std::frexp(v, &e); /* and scaled into the short path's range */
        expect_library_float_text(std::ldexp(m, static_cast<int>(random() % 40) - 12));
    }
}

} // namespace
