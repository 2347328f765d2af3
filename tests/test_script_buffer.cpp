/* test_script_buffer.cpp -- format_g and format_int against snprintf "%g"
 * and "%d" (random bit patterns, dense sweeps across the ranges where "%g"
 * changes form, integers, denormals, infinities, NaNs of both signs), and
 * the buffer: the same bytes as the stdio calls it replaces, texts longer
 * than the buffer, and write failures reported by buffer_finish. */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "script_buffer.h"

namespace {

float float_of(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}
uint32_t bits_of(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

/* Counts the floats whose format_g differs from snprintf "%g" of the float
 * widened to double; the first few go into report. */
struct GCheck {
    long differences = 0;
    std::string report;
    void check(float f) {
        char expected[64], got[FORMATTED_NUMBER_MAX + 1];
        snprintf(expected, sizeof expected, "%g", static_cast<double>(f));
        *format_g(got, f) = '\0';
        if (strcmp(expected, got) == 0) return;
        if (++differences <= 10) {
            char line[160];
            snprintf(line, sizeof line, "%08x: snprintf \"%s\", format_g \"%s\"\n",
                     static_cast<unsigned>(bits_of(f)), expected, got);
            report += line;
        }
    }
};

TEST(FormatG, SpecialValues) {
    GCheck c;
    for (float f : {0.0f, -0.0f, INFINITY, -INFINITY, NAN, -NAN, FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN,
                    FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_EPSILON, 1.0f, -1.0f, 0.1f, 1e-4f, 1e-5f,
                    9.99999e-5f, 9.999995e-5f, 99999.95f, 999999.5f, 1e6f, 1234567.0f, 1.03634e-13f})
        c.check(f);
    for (uint32_t bits : {0x7f800001u, 0x7fc00000u, 0x7fffffffu, 0xff800001u, 0xffc00000u,
                          0xffffffffu, 0x00000001u, 0x007fffffu, 0x80000001u, 0x807fffffu})
        c.check(float_of(bits));
    EXPECT_EQ(c.differences, 0) << c.report;
}

TEST(FormatG, RandomBitPatterns) {
    std::mt19937 rng(21);
    GCheck c;
    for (int i = 0; i < 1500000; ++i) c.check(float_of(static_cast<uint32_t>(rng())));
    EXPECT_EQ(c.differences, 0) << c.report;
}

/* Every float in narrow windows around the places where "%g" changes its
 * form or its rounding carries into a new digit: powers of ten from 1e-6 to
 * 1e7, and their negatives. */
TEST(FormatG, DenseSweepAcrossFormChanges) {
    GCheck c;
    for (int e = -6; e <= 7; ++e) {
        float centre = static_cast<float>(std::pow(10.0, e));
        uint32_t mid = bits_of(centre);
        for (uint32_t bits = mid - 20000; bits <= mid + 20000; ++bits) {
            c.check(float_of(bits));
            c.check(-float_of(bits));
        }
    }
    EXPECT_EQ(c.differences, 0) << c.report;
}

/* A contiguous run of every float across one range of drawing coordinates. */
TEST(FormatG, DenseSweepOfDrawingRange) {
    GCheck c;
    for (uint32_t bits = bits_of(760.0f); bits <= bits_of(780.0f); ++bits) c.check(float_of(bits));
    EXPECT_EQ(c.differences, 0) << c.report;
}

/* Integers as floats, where the sixth digit is often a tie. */
TEST(FormatG, Integers) {
    GCheck c;
    for (int i = -1100000; i <= 1100000; ++i) c.check(static_cast<float>(i));
    for (int i = 16777216 - 3000; i <= 16777216 + 3000; ++i) c.check(static_cast<float>(i));
    EXPECT_EQ(c.differences, 0) << c.report;
}

TEST(FormatInt, AgainstSnprintf) {
    std::mt19937 rng(22);
    int differences = 0;
    std::string report;
    auto check = [&](int v) {
        char expected[32], got[FORMATTED_NUMBER_MAX + 1];
        snprintf(expected, sizeof expected, "%d", v);
        *format_int(got, v) = '\0';
        if (strcmp(expected, got) != 0 && ++differences <= 10)
            report += std::string(expected) + " vs " + got + "\n";
    };
    for (int v : {0, 1, -1, 9, 10, -10, 99, 100, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1}) check(v);
    for (int i = 0; i < 200000; ++i) check(static_cast<int>(rng()));
    for (int i = -100000; i <= 100000; ++i) check(i);
    EXPECT_EQ(differences, 0) << report;
}

/* What a stream received, read back from its start. */
std::string contents(FILE *f) {
    std::string out;
    rewind(f);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, got);
    return out;
}

script_buffer the_buffer; /* 64 KiB: not on the stack */

TEST(ScriptBuffer, SameBytesAsStdio) {
    FILE *buffered = tmpfile(), *plain = tmpfile();
    ASSERT_NE(buffered, nullptr);
    ASSERT_NE(plain, nullptr);
    script_buffer *b = &the_buffer;
    buffer_start(b, buffered);
    std::mt19937 rng(23);
    const std::string long_text(3 * SCRIPT_BUFFER_SIZE + 17, 'q');
    for (int i = 0; i < 200000; ++i) {
        switch (rng() % 6) {
        case 0: {
            float f = float_of(static_cast<uint32_t>(rng()));
            buffer_g(b, f);
            fprintf(plain, "%g", static_cast<double>(f));
            break;
        }
        case 1: {
            int v = static_cast<int>(rng());
            buffer_int(b, v);
            fprintf(plain, "%d", v);
            break;
        }
        case 2:
            buffer_string(b, " *u, ");
            fputs(" *u, ", plain);
            break;
        case 3: {
            size_t n = rng() % 200; /* pieces that straddle the buffer's end */
            buffer_text(b, long_text.data(), n);
            fwrite(long_text.data(), 1, n, plain);
            break;
        }
        case 4:
            if (rng() % 500 == 0) { /* longer than the whole buffer */
                buffer_text(b, long_text.data(), long_text.size());
                fwrite(long_text.data(), 1, long_text.size(), plain);
            }
            break;
        default:
            buffer_text(b, "\n", 1);
            fputc('\n', plain);
        }
    }
    EXPECT_TRUE(buffer_finish(b));
    std::string expected = contents(plain), got = contents(buffered);
    EXPECT_EQ(expected.size(), got.size());
    EXPECT_TRUE(expected == got);
    fclose(buffered);
    fclose(plain);
}

TEST(ScriptBuffer, EmptyScriptFinishes) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    buffer_start(&the_buffer, f);
    EXPECT_TRUE(buffer_finish(&the_buffer));
    EXPECT_EQ(contents(f), "");
    fclose(f);
}

/* A write that fails, whether at a full buffer, in the middle of a long
 * text, or only at the final flush, makes buffer_finish answer false. */
TEST(ScriptBuffer, WriteFailuresAreReported) {
    FILE *full = fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    for (int variant = 0; variant < 3; ++variant) {
        FILE *f = variant == 0 ? full : fopen("/dev/full", "w");
        ASSERT_NE(f, nullptr);
        buffer_start(&the_buffer, f);
        if (variant == 0)
            for (int i = 0; i < 100000; ++i) buffer_g(&the_buffer, 1.5f * static_cast<float>(i));
        if (variant == 1) {
            std::string big(5 * SCRIPT_BUFFER_SIZE, 'x');
            buffer_text(&the_buffer, big.data(), big.size());
        }
        if (variant == 2) buffer_string(&the_buffer, "small\n"); /* fails only at the end */
        EXPECT_FALSE(buffer_finish(&the_buffer)) << "variant " << variant;
        fclose(f);
    }
    /* a stream opened for reading only refuses every write */
    FILE *readonly = fopen("/dev/null", "r");
    ASSERT_NE(readonly, nullptr);
    buffer_start(&the_buffer, readonly);
    buffer_string(&the_buffer, "text\n");
    EXPECT_FALSE(buffer_finish(&the_buffer));
    fclose(readonly);
}

} // namespace
