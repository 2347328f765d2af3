/* scan.cpp -- "%3d" and "%f" scanning of group lines. sscanf "%f" hands the
 * characters it accepts to strtof, which rounds correctly. Plain decimals
 * whose digits and exponent come to m * 10^q with m <= 2^24 and |q| <= 10 are
 * converted here with one float multiply or divide of two exact operands,
 * which rounds correctly too. Other plain decimals go to std::from_chars,
 * which rounds correctly as well, so on the same characters all give the
 * same float. Forms whose accepted characters take more care to find (hex,
 * inf, nan, "1e" without exponent digits, a number run into other text) and
 * results that from_chars reports as out of range go to sscanf. */
#include "scan.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace {

/* isspace in the C locale. */
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* The direct conversion needs float operations rounded once to float. */
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
const bool DIRECT_CONVERSION = true;
#else
const bool DIRECT_CONVERSION = false;
#endif

/* Largest mantissa and power of ten that are exact floats: 2^24 and 10^10
 * (5^10 < 2^24 < 5^11). */
const uint64_t DIRECT_MANTISSA_MAX = uint64_t(1) << 24;
const int DIRECT_POWER_MAX = 10;
const float POWERS_OF_TEN[DIRECT_POWER_MAX + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                   1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

/* Significant digits kept in a 64-bit mantissa: 10^19 - 1 < 2^64. */
const int MANTISSA_DIGITS_MAX = 19;

/* Inverses of 5^k modulo 2^64: a multiple of 5^k times the inverse is the
 * exact quotient. */
struct InversePowersOfFive {
    uint64_t of[MANTISSA_DIGITS_MAX + 1];
};
constexpr InversePowersOfFive inverse_powers_of_five() {
    InversePowersOfFive t{};
    const uint64_t inverse_of_5 = 0xcccccccccccccccdu; /* 5 * this == 1 mod 2^64 */
    uint64_t inverse = 1;
    for (int k = 0; k <= MANTISSA_DIGITS_MAX; ++k) {
        t.of[k] = inverse;
        inverse *= inverse_of_5;
    }
    return t;
}
constexpr InversePowersOfFive INVERSE_POWERS_OF_FIVE = inverse_powers_of_five();
static_assert(INVERSE_POWERS_OF_FIVE.of[3] * 125u == 1u, "inverse of 5^3");

/* The significant digits of a decimal read so far: the first 19 in
 * mantissa and how many more were dropped, whether any dropped one was not
 * zero, and the count of zeros at the end of all of them. */
struct SignificantDigits {
    uint64_t mantissa;
    int kept;
    int dropped;
    unsigned trailing_zeros;
    bool lost;
};

/* Adds the digits from p on to *digits; returns the first non-digit. */
inline const char *take_digits(const char *p, SignificantDigits *digits) {
    for (;;) {
        unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
        if (d > 9) return p;
        if (digits->kept < MANTISSA_DIGITS_MAX) {
            digits->mantissa = digits->mantissa * 10 + d;
            ++digits->kept;
        } else {
            ++digits->dropped;
            if (d != 0) digits->lost = true;
        }
        /* a mask rather than a branch: zeros come unpredictably */
        digits->trailing_zeros = (digits->trailing_zeros + 1) & (0u - unsigned(d == 0));
        ++p;
    }
}

} // namespace

bool scan_code(const char *line, int *code) {
    const char *p = line;
    while (is_space(*p)) ++p;
    int width = 3;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
        --width;
    }
    if (!is_digit(*p)) return false;
    int value = 0;
    while (width > 0 && is_digit(*p)) {
        value = value * 10 + (*p - '0');
        ++p;
        --width;
    }
    *code = negative ? -value : value;
    return true;
}

bool scan_float(const char *line, float *value) {
    const char *p = line;
    while (is_space(*p)) ++p;
    const char *number = p;
    bool negative = false;
    if (*p == '+') number = ++p; /* from_chars takes no '+'; the value is the same */
    else if (*p == '-') {
        negative = true;
        ++p;
    }
    /* The number is mantissa * 10^(trailing_zeros - fraction_length +
     * exponent); leading zeros add no significant digits. */
    SignificantDigits digits = {0, 0, 0, 0, false};
    const char *whole = p;
    while (*p == '0') ++p;
    p = take_digits(p, &digits);
    bool any_digit = p != whole;
    int64_t fraction_length = 0;
    if (*p == '.') {
        const char *fraction = ++p;
        if (digits.kept == 0)
            while (*p == '0') ++p;
        p = take_digits(p, &digits);
        fraction_length = p - fraction;
        any_digit = any_digit || p != fraction;
    }
    /* exponents beyond the cap are far outside the direct range */
    const int64_t EXPONENT_CAP = 100000;
    int64_t exponent = 0;
    if (any_digit && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        bool exponent_negative = *q == '-';
        if (*q == '+' || *q == '-') ++q;
        if (!is_digit(*q)) any_digit = false; /* "1e", "1e+": sscanf decides */
        for (; is_digit(*q); ++q)
            if (exponent < EXPONENT_CAP) exponent = exponent * 10 + (*q - '0');
        if (exponent_negative) exponent = -exponent;
        p = q;
    }
    if (any_digit && (*p == '\0' || is_space(*p))) {
        if (DIRECT_CONVERSION && !digits.lost && exponent < EXPONENT_CAP && exponent > -EXPONENT_CAP) {
            /* the kept digits end in trailing_zeros - dropped zeros */
            unsigned strip = digits.trailing_zeros - unsigned(digits.dropped);
            uint64_t m = (digits.mantissa >> strip) * INVERSE_POWERS_OF_FIVE.of[strip];
            int64_t q = int64_t(digits.trailing_zeros) - fraction_length + exponent;
            if (m <= DIRECT_MANTISSA_MAX && q >= -DIRECT_POWER_MAX && q <= DIRECT_POWER_MAX) {
                float f = static_cast<float>(m);
                f = q >= 0 ? f * POWERS_OF_TEN[q] : f / POWERS_OF_TEN[-q];
                *value = negative ? -f : f;
                return true;
            }
        }
        float converted;
        std::from_chars_result r = std::from_chars(number, p, converted);
        if (r.ec == std::errc() && r.ptr == p) {
            *value = converted;
            return true;
        }
    }
    return sscanf(line, "%f", value) == 1;
}
