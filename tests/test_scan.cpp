/* test_scan.cpp -- scan_code and scan_float against sscanf "%3d" and "%f"
 * themselves: every short string over an alphabet of the characters that
 * matter, generated numbers of every shape (signs, white space, line ends,
 * long mantissas, exponents, values at and beyond the float limits, halfway
 * cases), the forms that go to sscanf (hex, inf, nan, "1e") and garbage. The
 * answer, the value's bits and an untouched destination must all agree. */
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "float_bits.h"
#include "scan.h"

namespace {

const int CODE_UNTOUCHED = -123456;
const uint32_t FLOAT_UNTOUCHED = 0x7fa5a5a5u; /* a NaN no scan produces */

std::string shown(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return '"' + out + '"';
}

/* Empty when both agree, else a description of the difference. */
std::string code_difference(const std::string &line) {
    int expected = CODE_UNTOUCHED, got = CODE_UNTOUCHED;
    bool expected_ok = sscanf(line.c_str(), "%3d", &expected) == 1;
    bool got_ok = scan_code(line.c_str(), &got);
    if (expected_ok == got_ok && expected == got) return "";
    return shown(line) + ": sscanf " + std::to_string(expected_ok) + " " + std::to_string(expected) +
           ", scan_code " + std::to_string(got_ok) + " " + std::to_string(got);
}

std::string float_difference(const std::string &line) {
    float expected = float_of(FLOAT_UNTOUCHED), got = float_of(FLOAT_UNTOUCHED);
    bool expected_ok = sscanf(line.c_str(), "%f", &expected) == 1;
    bool got_ok = scan_float(line.c_str(), &got);
    if (expected_ok == got_ok && bits_of(expected) == bits_of(got)) return "";
    char text[160];
    snprintf(text, sizeof text, ": sscanf %d %08" PRIx32 " (%.9g), scan_float %d %08" PRIx32 " (%.9g)",
             expected_ok, bits_of(expected), static_cast<double>(expected), got_ok, bits_of(got),
             static_cast<double>(got));
    return shown(line) + text;
}

/* Runs check on every line, collecting at most a few differences. */
template <class Check> void expect_all_agree(const std::vector<std::string> &lines, Check check) {
    int differences = 0;
    std::string report;
    for (const std::string &line : lines) {
        std::string d = check(line);
        if (d.empty()) continue;
        if (++differences <= 10) report += d + "\n";
    }
    EXPECT_EQ(differences, 0) << report;
}

/* Every string of 0 to max_length characters over the alphabet. */
std::vector<std::string> all_strings(const std::string &alphabet, int max_length) {
    std::vector<std::string> out{""};
    size_t from = 0;
    for (int length = 1; length <= max_length; ++length) {
        size_t to = out.size();
        for (size_t i = from; i < to; ++i)
            for (char c : alphabet) out.push_back(out[i] + c);
        from = to;
    }
    return out;
}

/* ---- "%3d" ---------------------------------------------------------------- */

TEST(ScanCode, EveryShortStringOverTheAlphabet) {
    /* white space (all six of isspace), signs, digits, and characters that
     * end a number */
    expect_all_agree(all_strings(" \t\n\v\f\r+-0159x.a", 5), code_difference);
}

TEST(ScanCode, CodesAsDrawingsWriteThem) {
    std::vector<std::string> lines;
    for (int code = -1100; code <= 1100; ++code) {
        for (const char *format : {"%d\n", "%3d\n", "%3d\r\n", "%6d\n", "%-4d\n", "%+d\n", "%03d\n",
                                   "\t%d\n", "%d", "%d 7\n", "%dx\n"}) {
            char line[32];
            snprintf(line, sizeof line, format, code);
            lines.push_back(line);
        }
    }
    expect_all_agree(lines, code_difference);
}

TEST(ScanCode, RandomBytes) {
    std::mt19937 rng(5);
    const std::string pick = "   \t\n\r\v\f+--0123456789999xe. \x80\xa0\xff";
    std::vector<std::string> lines;
    for (int i = 0; i < 200000; ++i) {
        std::string s;
        int length = static_cast<int>(rng() % 9);
        for (int k = 0; k < length; ++k)
            s += rng() % 8 == 0 ? static_cast<char>(rng() % 255 + 1) : pick[rng() % pick.size()];
        lines.push_back(s);
    }
    expect_all_agree(lines, code_difference);
}

TEST(ScanCode, LongLeadingWhiteSpace) {
    expect_all_agree({std::string(5000, ' ') + "42\n", std::string(3000, '\t') + "-7",
                      std::string(4000, '\n'), std::string(100, '\r') + "+999"},
                     code_difference);
}

/* ---- "%f" ----------------------------------------------------------------- */

TEST(ScanFloat, EveryShortStringOverTheAlphabet) {
    /* 15^4 strings: digits, point, exponent letters, signs, blanks, line
     * ends and the letters of hex, inf and nan */
    expect_all_agree(all_strings("0159.eE+- \nxian", 4), float_difference);
}

TEST(ScanFloat, SpecialAndOddForms) {
    expect_all_agree(
        {"", " ", "\n", "\r\n", ".", "-", "+", "+-1", "-+1", "--1", "e5", ".e5", "-.e5", "1e",
         "1e\n", "1e+", "1e-\n", "1E+ 5", "1e5x", "1.5.5", "1..5", "0x", "0x\n", "0x1p3", "0X1P-3\n",
         "-0x1.8p1", "0x.8", "0xg", "0x1p", "0x1p+", "inf", "-inf\n", "+INF", "infinity", "INFINITY\n",
         "infin", "nan", "-nan\n", "NaN", "nan(123)", "nan(", "nanx", "in", "-i", "1,5", "1_000",
         "١", "\xef\xbb\xbf" "1.5", "5\xa0", "5\x85", "\x85" "5", "12abc", "12 34", "1.5f", "1.5e3f",
         "0", "-0", "+0", "-0.0e0\n", "00000", ".0", "0.", "-.5", "+.5e-1", "5.e2", "1e0005",
         "1e-0000000000000000000045", "1e+00000000000000000000038"},
        float_difference);
}

TEST(ScanFloat, LimitsAndOutOfRange) {
    expect_all_agree(
        {"3.40282347e38", "3.4028235e38", "3.40282356e38", "3.40282357e38", "3.4028236e38", "-3.5e38",
         "1e39", "-1e39", "1e300", "1e999999999999", "1e-999999999999", "1.17549435e-38",
         "1.1754942e-38", "1.4e-45", "1.401298464e-45", "7.006492e-46", "7.006493e-46",
         "7.0064923e-46", "7.00649232162408535e-46", "7.0064923216240854e-46", "1e-46", "-1e-46",
         "1e-50", "0e999999", "0.000e-999999", "-0e999999999999999"},
        float_difference);
}

/* A random decimal line: white space, sign, digits, point, exponent, end. */
std::string random_number_line(std::mt19937 &rng) {
    static const char *const leads[] = {"", "", "", " ", "  ", "\t", "\n", " \r\n\v\f"};
    static const char *const signs[] = {"", "", "", "-", "-", "+", "+-", "-+"};
    static const char *const ends[] = {"", "\n", "\n", "\r\n", " ", " 1", "\t\n", "x", "e", "E+",
                                       ".", "5", "-", "\xff"};
    std::string s = leads[rng() % 8];
    s += signs[rng() % 8];
    auto digits = [&](int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    };
    int shape = static_cast<int>(rng() % 4);
    int whole = shape == 0 ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % (shape == 3 ? 60 : 10));
    if (rng() % 6 == 0) s += std::string(rng() % 30, '0'); /* leading zeros */
    digits(whole);
    if (rng() % 3 != 0) {
        s += '.';
        digits(static_cast<int>(rng() % (shape == 3 ? 80 : 12)));
    }
    if (rng() % 3 == 0) {
        s += rng() % 2 ? 'e' : 'E';
        int sign = static_cast<int>(rng() % 3);
        if (sign == 1) s += '-';
        if (sign == 2) s += '+';
        digits(static_cast<int>(rng() % 4));
    }
    s += ends[rng() % 14];
    return s;
}

TEST(ScanFloat, RandomDecimalShapes) {
    std::mt19937 rng(11);
    std::vector<std::string> lines;
    for (int i = 0; i < 400000; ++i) lines.push_back(random_number_line(rng));
    expect_all_agree(lines, float_difference);
}

TEST(ScanFloat, RandomFloatsInEveryPrintedForm) {
    std::mt19937 rng(12);
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        float f = float_of(static_cast<uint32_t>(rng()));
        double d = f;
        for (const char *format : {"%.9g\n", "%.6g\n", "%.17g\r\n", "%.3e", "%.12E\n", "%f\n",
                                   "%.1f", "%a\n", "%+.8g\n", " %.20e\n"}) {
            char line[400];
            snprintf(line, sizeof line, format, d);
            lines.push_back(line);
        }
    }
    expect_all_agree(lines, float_difference);
}

/* Decimal values exactly halfway between two neighbouring floats, and just
 * below and above: the rounding of the last bit, ties to even. */
TEST(ScanFloat, HalfwayBetweenNeighbours) {
    std::mt19937 rng(13);
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng()) & 0x7fffffffu;
        if (bits >= 0x7f7fffffu) continue;
        if (i < 200) bits = static_cast<uint32_t>(i); /* among the denormals */
        double lo = float_of(bits), hi = float_of(bits + 1);
        double mid = lo + (hi - lo) / 2; /* exact in double */
        for (double v : {mid, std::nextafter(mid, 0.0), std::nextafter(mid, 1e300)}) {
            char line[800];
            snprintf(line, sizeof line, "%.750g\n", v);
            lines.push_back(line);
            snprintf(line, sizeof line, "-%.40e", v);
            lines.push_back(line);
        }
    }
    expect_all_agree(lines, float_difference);
}

TEST(ScanFloat, ValuesAsDrawingsWriteThem) {
    std::mt19937 rng(14);
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) {
        double v = (static_cast<int>(rng() % 2000000) - 1000000) * 0.001;
        char line[64];
        snprintf(line, sizeof line, i % 10 == 0 ? "%.12E\n" : (i % 3 ? "%g\n" : "%.6f\r\n"), v);
        lines.push_back(line);
    }
    expect_all_agree(lines, float_difference);
}

TEST(ScanFloat, VeryLongMantissas) {
    std::mt19937 rng(15);
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        std::string s = i % 2 ? "-" : "";
        int n = 100 + static_cast<int>(rng() % 5000);
        for (int k = 0; k < n; ++k) {
            if (k == static_cast<int>(rng() % 50)) s += '.';
            s += static_cast<char>('0' + rng() % 10);
        }
        if (i % 3 == 0) s += "e-" + std::to_string(rng() % 5100);
        lines.push_back(s + "\n");
    }
    lines.push_back("0." + std::string(10000, '0') + "1\n");
    lines.push_back("1" + std::string(38, '0') + ".5\n");
    lines.push_back("3402823" + std::string(32, '0') + "\n");
    expect_all_agree(lines, float_difference);
}

/* ---- "%f", the direct conversion: m * 10^q with m <= 2^24, |q| <= 10 --- */

const char *const DIRECT_LEADS[] = {"", "", "", " ", "  ", "\t", " \t"};
const char *const DIRECT_SIGNS[] = {"", "", "-", "+"};
const char *const DIRECT_ENDS[] = {"", "\n", "\n", "\r\n", "\r\n", " \n", "\t"};

template <class T, size_t N> const T &pick_one(std::mt19937 &rng, const T (&table)[N]) {
    return table[rng() % N];
}

/* digits * 10^power in a form chosen at random: the point at any place or
 * none, the rest of the power in an e/E exponent (signed or not, with
 * leading zeros or not) or written out as zeros, leading zeros, zeros at
 * the end of the fraction. */
std::string spelled(std::mt19937 &rng, const std::string &digits, int power) {
    const int n = static_cast<int>(digits.size());
    std::string s = rng() % 4 == 0 ? std::string(rng() % 3 + 1, '0') : "";
    if (rng() % 2 == 0) {
        /* positional: no exponent */
        if (power >= 0) {
            s += digits + std::string(static_cast<size_t>(power), '0');
            if (rng() % 2) s += "." + std::string(rng() % 4, '0');
        } else if (-power < n) {
            s += digits.substr(0, static_cast<size_t>(n + power)) + "." +
                 digits.substr(static_cast<size_t>(n + power));
        } else {
            s += "0." + std::string(static_cast<size_t>(-power - n), '0') + digits;
        }
        if (rng() % 4 == 0 && s.find('.') != std::string::npos)
            s += std::string(rng() % 5 + 1, '0');
        return s;
    }
    int point = rng() % 3 == 0 ? n : static_cast<int>(rng() % static_cast<unsigned>(n + 1));
    int exponent = power + n - point;
    s += digits.substr(0, static_cast<size_t>(point));
    if (point < n || rng() % 3 == 0) s += "." + digits.substr(static_cast<size_t>(point));
    if (rng() % 4 == 0) s += std::string(rng() % 4 + 1, '0');
    s += rng() % 2 ? 'e' : 'E';
    if (exponent < 0) s += '-';
    else if (rng() % 2) s += '+';
    if (rng() % 4 == 0) s += "0";
    s += std::to_string(exponent < 0 ? -exponent : exponent);
    return s;
}

std::string random_digits(std::mt19937 &rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}

std::string as_line(std::mt19937 &rng, const std::string &number) {
    return std::string(pick_one(rng, DIRECT_LEADS)) + pick_one(rng, DIRECT_SIGNS) + number +
           pick_one(rng, DIRECT_ENDS);
}

/* Digit strings of 1 to 25 digits, some random throughout, some a short
 * significant part followed by zeros, at powers around the direct range. */
TEST(ScanFloat, DirectRangeRandomSpellings) {
    std::mt19937 rng(21);
    std::vector<std::string> lines;
    for (int i = 0; i < 300000; ++i) {
        std::string digits;
        if (i % 2 == 0) {
            digits = random_digits(rng, static_cast<int>(rng() % 25) + 1);
        } else {
            int significant = static_cast<int>(rng() % 9) + 1;
            digits = static_cast<char>('1' + rng() % 9) + random_digits(rng, significant - 1);
            digits += std::string(rng() % static_cast<unsigned>(26 - significant), '0');
        }
        /* around 10^0 or around digits * 10^power = 1 */
        int power = static_cast<int>(rng() % 31) - 15;
        if (rng() % 2) power -= static_cast<int>(digits.size());
        lines.push_back(as_line(rng, spelled(rng, digits, power)));
    }
    expect_all_agree(lines, float_difference);
}

/* Mantissas and powers at the edges of the direct range (2^24, 10^+-10,
 * 19 digits), each written in several ways. */
TEST(ScanFloat, DirectRangeLimits) {
    const uint64_t mantissas[] = {0,         1,         7,         9999999,   10000000,
                                  16777215,  16777216,  16777217,  16777218,  16777219,
                                  33554432,  99999999,  100000000, 167772160, 167772170,
                                  1677721600000000000u, 9999999999999999999u,
                                  1000000000000000000u};
    std::mt19937 rng(22);
    std::vector<std::string> lines;
    for (uint64_t m : mantissas) {
        std::string digits = std::to_string(m);
        for (int power = -13; power <= 13; ++power) {
            const int n = static_cast<int>(digits.size());
            for (const char *sign : {"", "-"}) {
                for (const char *end : {"", "\n", "\r\n"}) {
                    lines.push_back(sign + digits + "e" + std::to_string(power) + end);
                    lines.push_back(sign + digits + "000E" + std::to_string(power - 3) + end);
                    lines.push_back(sign + ("0." + digits) + "e" + std::to_string(power + n) + end);
                    lines.push_back(sign + digits.substr(0, 1) + "." + digits.substr(1) + "E+" +
                                    std::to_string(power + n - 1) + end);
                }
            }
            for (int k = 0; k < 8; ++k) lines.push_back(as_line(rng, spelled(rng, digits, power)));
        }
    }
    const char *const cases[] = {
        "1e10", "1e11", "1e-10", "1e-11", "-1e-10\n", "16777216e10", "16777216e11", "16777217e10",
        "16777216e-10", "16777216e-11", "16777217e-10", "0.0000000001", "0.00000000001",
        "0.000000000100", "10000000000", "100000000000", "100000000000.0", "1.6777216e7",
        "1.6777217e7", "1677721.6", "1677721.7", "0.0000000016777216", "0.0000000016777217",
        "167772160000000000.0", "1234567890123456789", "12345678901234567890",
        "1000000000000000000\n", "10000000000000000000\n", "0.100000000000000000",
        "0.1000000000000000000", "1.000000000000000000000000\n", "100.0000000000\r\n",
        "1.523510000000E+02\n", "-1.523510000000E-02\r\n", "1.500000000000E-04",
        "1.000000000000E-10", "1.000000000000E-11", "-0.0", "-0", "-0.0e10", "-0e-99",
        "0.000000000000", "-0.000000000000000000000000000000", "000000000000000000000000000012.5",
        "12.50000000000000000000000000000", "  0.25\r\n", "\t-153.2\n",
        /* more than 19 digits: 2^64, 2^64 + 1 and 10 * 2^64 + 5, which digits
         * taken modulo 2^64 would turn into 0, 1 and 5 */
        "18446744073709551616", "18446744073709551617\n", "1844674407370955161.65e1",
        "-18446744073709551617e-5",
        /* multiples of 2^18 and 2^19 whose quotient times the inverse of 5^18
         * (5^19) modulo 2^64 is below 2^24 though 5^18 (5^19) does not divide
         * them: taking 18 or 19 zeros off in one step would go wrong */
        "721541483301175296e-28", "1721541483301175296e-28", "3443082966602350592e-29",
        "329248899807051776e-29"};
    for (const char *line : cases)
        lines.push_back(line);
    expect_all_agree(lines, float_difference);
}

/* Values at and near the halfway point between two neighbouring floats
 * that the direct conversion takes: exact ties t * 10^q (t * 5^q an odd
 * 25-bit number, so t * 10^q = t * 5^q * 2^q lies halfway between two
 * floats), the decimals beside them, and halfway points rounded to 6 to 10
 * digits. */
TEST(ScanFloat, HalfwayInTheDirectRange) {
    std::mt19937 rng(23);
    std::vector<std::string> lines;
    uint64_t power_of_five = 1;
    for (int q = 1; q <= 10; ++q) {
        power_of_five *= 5;
        /* t * 5^q in (2^24, 2^25) */
        uint64_t t_low = (uint64_t(1) << 24) / power_of_five + 1;
        uint64_t t_high = (uint64_t(1) << 25) / power_of_five;
        for (int i = 0; i < 3000 && t_low <= t_high; ++i) {
            uint64_t t = t_low + rng() % (t_high - t_low + 1);
            if (t % 2 == 0) continue;
            std::string digits = std::to_string(t);
            const std::pair<std::string, int> around[] = {{digits, q},
                                                          {std::to_string(t * 10 - 1), q - 1},
                                                          {std::to_string(t * 10 + 1), q - 1}};
            for (const auto &[d, power] : around) {
                lines.push_back(as_line(rng, spelled(rng, d, power)));
                lines.push_back(d + "e" + std::to_string(power) + "\n");
            }
        }
    }
    for (int i = 0; i < 60000; ++i) {
        /* floats from about 1e-3 to 1e7 */
        uint32_t bits = 0x3a800000u + static_cast<uint32_t>(rng() % (0x4b000000u - 0x3a800000u));
        double lo = float_of(bits), hi = float_of(bits + 1);
        double mid = lo + (hi - lo) / 2;
        char line[64];
        snprintf(line, sizeof line, "%.*g%s", 6 + i % 5, (i / 5) % 2 ? -mid : mid,
                 i % 3 ? "\n" : "\r\n");
        lines.push_back(line);
    }
    expect_all_agree(lines, float_difference);
}

} // namespace
