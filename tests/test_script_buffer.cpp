/* test_script_buffer.cpp -- format_g and format_int against snprintf "%g"
 * and "%d" (random bit patterns, decimals as a drawing writes them, every
 * kind of tie at the seventh digit, powers of ten and their neighbours,
 * dense sweeps across the ranges where "%g" changes form or format_g changes
 * method, integers, denormals, infinities, NaNs of both signs), and the
 * buffer: the same bytes as the stdio calls it replaces, texts longer than
 * the buffer, and write failures reported by buffer_finish. */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "float_bits.h"
#include "script_buffer.h"

namespace {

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
    /* ties at the seventh digit, exact in binary or nearly, and carries */
    for (float f : {0.5f, 1024.125f, 999999.5f, 999998.5f, 100000.5f, 9999995.0f, 9999985.0f,
                    0.000099999995f, 0.0009765625f, 0.00048828125f, 1.52351e+06f, 1234.57f, 12.5f,
                    -153.2f, 0.0002f, 1e15f, 1e-7f, 123456.5f, 8388607.5f, 16777215.0f})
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

/* Every float in contiguous runs: [1, 2) at a stride, all of the floats
 * around 1e6 and 1e7 where six digits carry into a new exponent, and the
 * binades at both ends of the range format_g rounds by itself (2^-23 and
 * 2^50), with their negatives. */
TEST(FormatG, ContiguousRuns) {
    struct run {
        float from, to;
        uint32_t stride;
    };
    const run runs[] = {{1.0f, 2.0f, 13},
                        {999990.0f, 1000010.0f, 1},
                        {9999900.0f, 10000100.0f, 1},
                        {99999.9f, 100000.1f, 1},
                        {std::ldexp(1.0f, -24), std::ldexp(1.0f, -22), 127},
                        {std::ldexp(1.0f, 49), std::ldexp(1.0f, 51), 127}};
    GCheck c;
    for (const run &r : runs)
        for (uint32_t bits = bits_of(r.from); bits <= bits_of(r.to); bits += r.stride) {
            c.check(float_of(bits));
            c.check(-float_of(bits));
        }
    for (int e : {-24, -23, 50, 51}) { /* every float next to the method's edges */
        uint32_t edge = bits_of(std::ldexp(1.0f, e));
        for (uint32_t bits = edge - 3000; bits <= edge + 3000; ++bits) c.check(float_of(bits));
    }
    EXPECT_EQ(c.differences, 0) << c.report;
}

/* Decimals of 1 to 9 significant digits from 1e-8 to 1e12, read as a drawing
 * reader reads them (nearest float), and the floats on either side. */
TEST(FormatG, RandomDecimals) {
    std::mt19937_64 rng(24);
    GCheck c;
    for (int digits = 1; digits <= 9; ++digits) {
        long long low = 1;
        for (int i = 1; i < digits; ++i) low *= 10;
        std::uniform_int_distribution<long long> mantissa(low, low * 10 - 1);
        for (int e = -8; e <= 12; ++e)
            for (int i = 0; i < 400; ++i) {
                char text[48];
                snprintf(text, sizeof text, "%llde%d", mantissa(rng), e - digits + 1);
                float f = strtof(text, nullptr);
                c.check(f);
                c.check(-f);
                c.check(std::nextafter(f, 0.0f));
                c.check(std::nextafter(f, INFINITY));
            }
    }
    EXPECT_EQ(c.differences, 0) << c.report;
}

/* Floats that lie exactly halfway between two six-digit results, where the
 * even one must win: d + 1/2 units of the sixth digit is o * 10^(E-5) / 2
 * with o = 2d + 1 odd. For E >= 5 that is the integer o * 5^(E-5) times
 * 2^(E-6), a float while o * 5^(E-5) < 2^24; for E < 5 it is dyadic only
 * when 5^(5-E) divides o, leaving r / 2^(6-E) with r odd. Also checked: the
 * nearest floats to the decimal halfway points of other exponents, and the
 * neighbours of both. */
TEST(FormatG, TiesAtTheSeventhDigit) {
    GCheck c;
    auto check_around = [&c](float f) {
        uint32_t bits = bits_of(f);
        for (uint32_t b = bits - 1; b <= bits + 1; ++b) {
            c.check(float_of(b));
            c.check(-float_of(b));
        }
    };
    long exact_ties = 0;
    for (int e = -4; e <= 7; ++e) {
        long long five_power = 1;
        for (int i = 0; i < (e < 5 ? 5 - e : e - 5); ++i) five_power *= 5;
        for (long long o = 200001; o <= 1999999; o += 2) {
            float tie;
            if (e >= 5) {
                if (o * five_power >= (1 << 24)) break;
                tie = std::ldexp(static_cast<float>(o * five_power), e - 6);
            } else {
                if (o % five_power != 0) continue;
                tie = std::ldexp(static_cast<float>(o / five_power), e - 6);
            }
            ++exact_ties;
            if (exact_ties % 16 == 0 || o < 200100 || o > 1999900) check_around(tie);
        }
    }
    EXPECT_GT(exact_ties, 1000000); /* the enumeration found the ties */
    std::mt19937 rng(25);
    std::uniform_int_distribution<int> six_digits(100000, 999999);
    for (int e = -12; e <= 18; ++e)
        for (int i = 0; i < 2000; ++i) {
            char text[48];
            snprintf(text, sizeof text, "%d5e%d", six_digits(rng), e - 6);
            check_around(strtof(text, nullptr));
        }
    EXPECT_EQ(c.differences, 0) << c.report;
}

/* Every power of ten a float reaches, the floats next to it, and the halfway
 * and carrying points just below it (9.999995 * 10^n). */
TEST(FormatG, PowersOfTenAndNeighbours) {
    GCheck c;
    for (int n = -46; n <= 39; ++n) {
        char text[32];
        for (const char *form : {"1e%d", "9.999995e%d", "9.99999e%d", "5e%d"}) {
            snprintf(text, sizeof text, form, n);
            float f = strtof(text, nullptr);
            float down = f, up = f;
            for (int step = 0; step < 4; ++step) {
                c.check(down);
                c.check(-down);
                c.check(up);
                c.check(-up);
                down = std::nextafter(down, 0.0f);
                up = std::nextafter(up, INFINITY);
            }
        }
    }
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
