/* scan.cpp -- "%3d" and "%f" scanning of group lines. sscanf "%f" hands the
 * characters it accepts to strtof, which rounds correctly. Plain decimals
 * that come to m * 10^q with m <= 2^24 and |q| <= 10 are converted here with
 * one float multiply or divide of two exact operands, which rounds correctly
 * too; other plain decimals go to std::from_chars, which rounds correctly as
 * well, so on the same characters all three give the same float. Forms whose
 * accepted characters take more care to find (hex, inf, nan, "1e" without
 * exponent digits, a number run into other text) and results that
 * from_chars reports as out of range go to sscanf. */
#include "scan.h"

#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

/* isspace in the C locale. */
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* '\0' or white space: what may follow a number sscanf takes whole. */
inline bool ends_number(char c) {
    const uint64_t ends = 1u | 0x3e00u | uint64_t(1) << 32; /* '\0', '\t'..'\r', ' ' */
    unsigned u = static_cast<unsigned char>(c);
    return u <= 32 && (ends >> u & 1) != 0;
}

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

/* Digits a 64-bit mantissa always holds: 10^19 - 1 < 2^64. */
const int MANTISSA_DIGITS_MAX = 19;

/* Most decimal zeros taken off a mantissa at once: a quotient <= 2^24 times
 * 5^17 stays below 2^64, which makes the multiple test below exact. */
const int STRIP_MAX = 17;

/* A mantissa above 2^24 has 8 to 19 digits. */
const int STRIP_DIGITS_MIN = 8;

struct StripTables {
    uint64_t inverse_power_of_five[STRIP_MAX + 1]; /* 5^k * this == 1 modulo 2^64 */
    uint64_t direct_max_times_ten[MANTISSA_DIGITS_MAX - STRIP_DIGITS_MIN + 1]; /* 2^24 * 10^k */
};
constexpr StripTables strip_tables() {
    StripTables t{};
    const uint64_t inverse_of_five = 0xcccccccccccccccdu;
    uint64_t inverse = 1;
    for (int k = 0; k <= STRIP_MAX; ++k) {
        t.inverse_power_of_five[k] = inverse;
        inverse *= inverse_of_five;
    }
    uint64_t limit = DIRECT_MANTISSA_MAX;
    for (uint64_t &entry : t.direct_max_times_ten) {
        entry = limit;
        limit *= 10;
    }
    return t;
}
constexpr StripTables STRIP_TABLES = strip_tables();
static_assert(STRIP_TABLES.inverse_power_of_five[3] * 125u == 1u, "inverse of 5^3");
static_assert(STRIP_TABLES.direct_max_times_ten[MANTISSA_DIGITS_MAX - STRIP_DIGITS_MIN] ==
                  (uint64_t(1) << 24) * 100000000000u, "2^24 * 10^11 without overflow");

/* Appends the decimal digits from p on to *mantissa (modulo 2^64); returns
 * the first non-digit. */
inline const char *add_digits(const char *p, uint64_t *mantissa) {
    uint64_t m = *mantissa;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - unsigned('0')) <= 9; ++p) m = m * 10 + d;
    *mantissa = m;
    return p;
}

/* Moves decimal zeros from *m (written with `digits` digits, leading zeros
 * counted, at most 19) to *q so that *m <= 2^24 and *q >= -10; zero becomes
 * 0 * 10^0. False when *m does not end in that many zeros (nothing changed
 * then). */
inline bool strip_zeros(uint64_t *m, int digits, int64_t *q) {
    if (*m == 0) {
        *q = 0;
        return true;
    }
    int64_t strip = 0;
    if (*m > DIRECT_MANTISSA_MAX) {
        /* *m < 10^digits: dividing by 10^(digits - 8), or by ten times
         * that, brings it down (by more than needed when leading zeros were
         * counted, which at worst leaves the number to the library) */
        int least = digits - STRIP_DIGITS_MIN;
        strip = least + (*m > STRIP_TABLES.direct_max_times_ten[least]);
    }
    if (*q + strip < -DIRECT_POWER_MAX) strip = -DIRECT_POWER_MAX - *q;
    if (strip > STRIP_MAX) return false;
    /* *m is a multiple of 10^strip with a quotient <= 2^24 exactly when its
     * low strip bits are 0 and (*m >> strip) / 5^strip modulo 2^64 is
     * <= 2^24 */
    uint64_t low_bits = *m & ((uint64_t(1) << strip) - 1);
    uint64_t quotient = (*m >> strip) * STRIP_TABLES.inverse_power_of_five[strip];
    if (low_bits != 0 || quotient > DIRECT_MANTISSA_MAX) return false;
    *m = quotient;
    *q += strip;
    return true;
}

/* m * 10^q as a float when m (written with `digits` <= 19 digits) and q
 * come to m <= 2^24 and |q| <= 10 with decimal zeros moved from m to q:
 * float(m) and 10^|q| are exact then, and one multiply or divide rounds
 * correctly. False otherwise. */
inline bool direct_float(uint64_t m, int digits, int64_t q, float *result) {
    bool q_outside = static_cast<uint64_t>(q + DIRECT_POWER_MAX) > 2 * DIRECT_POWER_MAX;
    if (m > DIRECT_MANTISSA_MAX || q_outside) {
        if (!strip_zeros(&m, digits, &q) || q > DIRECT_POWER_MAX) return false;
    }
    float f = static_cast<float>(m);
    *result = q >= 0 ? f * POWERS_OF_TEN[q] : f / POWERS_OF_TEN[-q];
    return true;
}

/* The rest of scan_float for numbers it does not convert directly: the
 * plain decimal ending at end (when plain) through from_chars, else the
 * whole line through sscanf. Out of line, so that the direct path stays
 * short. */
__attribute__((noinline)) bool scan_float_by_library(const char *line, const char *end, bool plain,
                                                     float *value) {
    if (plain) {
        const char *number = line;
        while (is_space(*number)) ++number;
        if (*number == '+') ++number; /* from_chars takes no '+'; the value is the same */
        float converted;
        std::from_chars_result r = std::from_chars(number, end, converted);
        if (r.ec == std::errc() && r.ptr == end) {
            *value = converted;
            return true;
        }
    }
    return sscanf(line, "%f", value) == 1;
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
    /* signs without branches: drawings mix both */
    bool negative = *p == '-';
    p += negative | (*p == '+');
    /* the number is mantissa * 10^(exponent - fraction_length) */
    uint64_t mantissa = 0;
    const char *whole = p;
    p = add_digits(p, &mantissa);
    ptrdiff_t digit_count = p - whole;
    ptrdiff_t fraction_length = 0;
    if (*p == '.') {
        const char *fraction = ++p;
        p = add_digits(p, &mantissa);
        fraction_length = p - fraction;
        digit_count += fraction_length;
    }
    bool plain = digit_count != 0;
    int64_t exponent = 0;
    if (plain && (*p | 0x20) == 'e') {
        const char *e = p + 1;
        bool exponent_negative = *e == '-';
        e += exponent_negative | (*e == '+');
        if (!is_digit(*e)) plain = false; /* "1e", "1e+": sscanf decides */
        /* capped: with at most 19 digits the direct range needs
         * |exponent| < 30 */
        const int64_t EXPONENT_CAP = 100000;
        for (; is_digit(*e); ++e)
            if (exponent < EXPONENT_CAP) exponent = exponent * 10 + (*e - '0');
        if (exponent_negative) exponent = -exponent;
        p = e;
    }
    plain = plain && ends_number(*p);
    float direct;
    if (DIRECT_CONVERSION && plain && digit_count <= MANTISSA_DIGITS_MAX &&
        direct_float(mantissa, static_cast<int>(digit_count), exponent - fraction_length,
                     &direct)) {
        /* direct is +0 or more; the sign goes on as a bit, so -0 too */
        uint32_t bits;
        memcpy(&bits, &direct, sizeof bits);
        bits |= uint32_t(negative) << 31;
        memcpy(value, &bits, sizeof bits);
        return true;
    }
    return scan_float_by_library(line, p, plain, value);
}
