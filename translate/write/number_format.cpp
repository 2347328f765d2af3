/* number_format.cpp -- printf "%g" and "%d" without printf. format_g rounds
 * the float's exact binary value to six significant digits with integer
 * arithmetic for the magnitudes drawings use (about 1.2e-7 to 1.1e15) and
 * leaves the rest to std::to_chars with chars_format::general and precision
 * 6, which rounds the same way; both pick the fixed or exponent form by
 * printf "%g"'s rule. format_float_shortest and format_shortest are
 * std::to_chars's shortest round-trip form, found for short decimals by a
 * few exact products (format_short_float, format_short_decimal) and left
 * to std::to_chars for the rest. */
#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

/* A float is m * 2^(biased - 150), m < 2^24. The exact path covers biased
 * exponents 104..176, values in [2^-23, 2^50): there m * 10^(5 - E) stays
 * below 2^64 for the small ones and m * 2^q below 2^50 for the large ones. */
enum { FAST_BIASED_MIN = 104, FAST_BIASED_MAX = 176 };

constexpr uint64_t pow10_of(int n) {
    uint64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

/* 10^0 .. 10^12, the scales of values from 2^-23 up to 10^6 */
constexpr uint64_t small_scales[13] = {pow10_of(0), pow10_of(1), pow10_of(2), pow10_of(3), pow10_of(4),
                                       pow10_of(5), pow10_of(6), pow10_of(7), pow10_of(8), pow10_of(9),
                                       pow10_of(10), pow10_of(11), pow10_of(12)};

/* Decimal exponent of the floats with one biased exponent: below_exponent
 * for mantissas under threshold, one more from threshold on (the first
 * mantissa reaching the power of ten inside the binade, or 2^24 if none). */
struct binade_decimal {
    int8_t below_exponent;
    uint32_t threshold;
};

struct binade_table {
    binade_decimal of[FAST_BIASED_MAX - FAST_BIASED_MIN + 1];
};

/* Whether 10^n >= 2^b, for -8 <= n <= 16 and -23 <= b <= 50. */
constexpr bool pow10_reaches_pow2(int n, int b) {
    if (n >= 0 && b <= 0) return true;
    if (n < 0 && b >= 0) return false;
    if (n >= 0) return pow10_of(n) >= uint64_t{1} << b;
    return uint64_t{1} << -b >= pow10_of(-n);
}

constexpr binade_table make_binade_table() {
    binade_table t{};
    for (int biased = FAST_BIASED_MIN; biased <= FAST_BIASED_MAX; ++biased) {
        int b = biased - 127; /* the binade is [2^b, 2^(b+1)) */
        int n = -8;           /* smallest n with 10^n >= 2^b */
        while (!pow10_reaches_pow2(n, b)) ++n;
        uint64_t threshold = uint64_t{1} << 24; /* ceil(10^n * 2^(23-b)) when 10^n < 2^(b+1) */
        if (!pow10_reaches_pow2(n, b + 1)) {
            if (n < 0) {
                uint64_t p = pow10_of(-n);
                threshold = ((uint64_t{1} << (23 - b)) + p - 1) / p;
            } else if (b <= 23) {
                threshold = pow10_of(n) << (23 - b);
            } else {
                uint64_t p = uint64_t{1} << (b - 23);
                threshold = (pow10_of(n) + p - 1) / p;
            }
        }
        binade_decimal &d = t.of[biased - FAST_BIASED_MIN];
        d.below_exponent = static_cast<int8_t>(n - 1);
        d.threshold = static_cast<uint32_t>(threshold);
    }
    return t;
}

constexpr binade_table binades = make_binade_table();

/* 10^j for j = 1..10, and x / 10^j for x < 2^50 as mulhi(x, magic) >> shift
 * where magic = ceil(2^(64+shift) / 10^j), 2^shift <= 10^j < 2^(shift+1):
 * magic * 10^j overshoots 2^(64+shift) by less than 10^j, and x times that
 * overshoot stays below 2^(64+shift), too little to reach the next integer. */
struct pow10_divisor {
    uint64_t power, magic;
    int shift;
};
struct divisor_table {
    pow10_divisor of[11];
};
constexpr divisor_table make_divisor_table() {
    divisor_table t{};
    for (int j = 1; j <= 10; ++j) {
        uint64_t p = pow10_of(j);
        int shift = 0;
        while ((uint64_t{2} << shift) <= p) ++shift;
        uint64_t magic = 0;
#ifdef __SIZEOF_INT128__
        unsigned __int128 top = static_cast<unsigned __int128>(1) << (64 + shift);
        magic = static_cast<uint64_t>((top + p - 1) / p);
#endif
        t.of[j] = {p, magic, shift};
    }
    return t;
}
constexpr divisor_table divisors = make_divisor_table();

inline uint64_t divide_by_pow10(uint64_t x, const pow10_divisor &p) {
#ifdef __SIZEOF_INT128__
    return static_cast<uint64_t>((static_cast<unsigned __int128>(x) * p.magic) >> 64) >> p.shift;
#else
    return x / p.power;
#endif
}

constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* The six leading digits of |value| * 10^(5 - exponent), rounded to
 * nearest with ties to even on the exact binary value, for a value of
 * biased exponent biased (within the fast range) and mantissa bits;
 * *exponent is the decimal exponent of the rounded value. */
inline uint32_t six_digits(uint32_t bits, uint32_t biased, int *exponent) {
    uint64_t m = (bits & 0x7fffffu) | 0x800000u;
    const binade_decimal &binade = binades.of[biased - FAST_BIASED_MIN];
    *exponent = binade.below_exponent + (m >= binade.threshold);
    int q = static_cast<int>(biased) - 150;
    uint64_t d;
    if (*exponent <= 5) { /* value < 10^6 < 2^23, so q < 0 */
        uint64_t n = m * small_scales[5 - *exponent];
        int s = -q;
        d = n >> s;
        uint64_t rest = n & ((uint64_t{1} << s) - 1), half = uint64_t{1} << (s - 1);
        d += rest + (d & 1) > half;
    } else {
        const pow10_divisor &p = divisors.of[*exponent - 5];
        uint64_t n = q > 0 ? m << q : m;
        int t = q < 0 ? -q : 0;
        uint64_t quotient = divide_by_pow10(n, p);
        uint64_t rest = n - quotient * p.power;
        d = quotient >> t;
        rest += (quotient & ((uint64_t{1} << t) - 1)) * p.power;
        uint64_t half = (p.power << t) >> 1;
        d += rest + (d & 1) > half;
    }
    if (d == 1000000) {
        d = 100000;
        ++*exponent;
    }
    return static_cast<uint32_t>(d);
}

/* The six digits of d as text into digits (16 bytes, zeros after them);
 * answers how many are significant once trailing zeros go. */
inline int digit_text(uint32_t d, char *digits) {
    uint32_t high = d / 10000, low = d % 10000;
    uint32_t middle = low / 100, last = low % 100;
    memcpy(digits, two_digits + 2 * high, 2);
    memcpy(digits + 2, two_digits + 2 * middle, 2);
    memcpy(digits + 4, two_digits + 2 * last, 2);
    memset(digits + 6, '0', 10);
    int kept = 6;
    uint32_t tail = last;
    if (last == 0) {
        kept = 4;
        tail = middle;
        if (middle == 0) {
            kept = 2;
            tail = high;
        }
    }
    return kept - (tail % 10 == 0);
}

/* The kept digits laid out as "%g" lays them out for the exponent: plain
 * (ddd.ddd, 0.000ddd) or in exponent form (d.ddddde+XX); the end of the
 * text. Each copy writes 8 bytes: to has room for FORMATTED_NUMBER_MAX. */
inline char *laid_out(char *to, const char *digits, int kept, int exponent) {
    if (exponent >= 0 && exponent < 6) { /* ddd.ddd */
        int whole = exponent + 1;
        memcpy(to, digits, 8);
        if (kept <= whole) return to + whole;
        to[whole] = '.';
        memcpy(to + whole + 1, digits + whole, 8);
        return to + kept + 1;
    }
    if (exponent < 0 && exponent >= -4) { /* 0.000ddd */
        memcpy(to, "0.000000", 8);
        memcpy(to + 1 - exponent, digits, 8);
        return to + 1 - exponent + kept;
    }
    to[0] = digits[0];
    to[1] = '.';
    memcpy(to + 2, digits + 1, 8);
    to += kept > 1 ? kept + 1 : 1;
    to[0] = 'e';
    to[1] = exponent < 0 ? '-' : '+';
    memcpy(to + 2, two_digits + 2 * (exponent < 0 ? -exponent : exponent), 2);
    return to + 4;
}

} // namespace

char *format_g(char *to, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    uint32_t biased = (bits >> 23) & 0xff;
    if (biased < FAST_BIASED_MIN || biased > FAST_BIASED_MAX) {
        if ((bits & 0x7fffffffu) == 0) { /* zeros are common: skip to_chars */
            if (bits) *to++ = '-';
            *to = '0';
            return to + 1;
        }
        return std::to_chars(to, to + FORMATTED_NUMBER_MAX, value, std::chars_format::general, 6).ptr;
    }
    if (bits & 0x80000000u) *to++ = '-';
    int exponent;
    uint32_t d = six_digits(bits, biased, &exponent);
    char digits[16];
    int kept = digit_text(d, digits);
    return laid_out(to, digits, kept, exponent);
}

char *format_int(char *to, int value) {
    return std::to_chars(to, to + FORMATTED_NUMBER_MAX, value).ptr;
}

namespace {

/* The powers of ten a short decimal is tried with, all exact doubles. */
const double POWERS_OF_TEN[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
const int FRACTION_DIGITS_MAX = 8;

/* The decimal d / 10^k (d > 0), negative when asked, as std::to_chars
 * writes the shortest text of a value whose shortest digits these are: in
 * fixed notation, or in scientific when that is shorter. */
char *short_decimal_text(char *to, bool negative, long long d, int k) {
    char digits[24];
    int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, d).ptr - digits);
    int significant = count;
    while (significant > 1 && digits[significant - 1] == '0') --significant;
    int exponent = count - 1 - k; /* of the first digit */
    int magnitude = exponent < 0 ? -exponent : exponent;
    int fixed_length = k == 0 ? count : count > k ? count + 1 : k + 2;
    int scientific_length = significant + (significant > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    if (negative) *to++ = '-';
    if (fixed_length <= scientific_length) {
        if (k == 0) {
            memcpy(to, digits, static_cast<size_t>(count));
            return to + count;
        }
        if (count > k) {
            memcpy(to, digits, static_cast<size_t>(count - k));
            to += count - k;
            *to++ = '.';
            memcpy(to, digits + count - k, static_cast<size_t>(k));
            return to + k;
        }
        *to++ = '0';
        *to++ = '.';
        for (int z = count; z < k; ++z) *to++ = '0';
        memcpy(to, digits, static_cast<size_t>(count));
        return to + count;
    }
    *to++ = digits[0];
    if (significant > 1) {
        *to++ = '.';
        memcpy(to, digits + 1, static_cast<size_t>(significant - 1));
        to += significant - 1;
    }
    *to++ = 'e';
    *to++ = exponent < 0 ? '-' : '+';
    if (magnitude >= 100) *to++ = static_cast<char>('0' + magnitude / 100);
    *to++ = static_cast<char>('0' + magnitude / 10 % 10);
    *to++ = static_cast<char>('0' + magnitude % 10);
    return to;
}

/* The shortest text of v, as std::to_chars writes it, when v is the double
 * nearest to a decimal d / 10^k with k <= FRACTION_DIGITS_MAX and
 * d < 10^15; null when it is not (the caller then asks std::to_chars).
 *
 * Why this is std::to_chars's answer: below 10^15 the doubles near
 * a 10^k lie less than 0.23 apart, so at each k at most one integer d
 * reads back as v, the one nearest to a 10^k, and d / 10^k, the quotient
 * of two exact doubles, is that decimal read back. The decimal with the
 * fewest fraction digits has the fewest significant digits, which is the
 * shortest round trip; std::to_chars writes it in fixed notation, or in
 * scientific when that is shorter. */
char *format_short_decimal(char *to, double v) {
    double a = std::fabs(v);
    if (!(a >= 1e-5 && a < 1e15)) return nullptr;
    for (int k = 0; k <= FRACTION_DIGITS_MAX; ++k) {
        double scaled = a * POWERS_OF_TEN[k];
        if (!(scaled < 1e15)) return nullptr;
        double d = std::nearbyint(scaled);
        if (d / POWERS_OF_TEN[k] != a) continue;
        return short_decimal_text(to, v < 0, static_cast<long long>(d), k);
    }
    return nullptr;
}

/* The floats of the short path: biased exponents 117..149, magnitudes in
 * [2^-10, 2^23), and fraction digits up to 12. */
enum { SHORT_FLOAT_BIASED_MIN = 117, SHORT_FLOAT_BIASED_MAX = 149, FLOAT_FRACTION_DIGITS_MAX = 12 };

/* The shortest text of value, as std::to_chars writes it, for a float of
 * the short path that is no power of 2; null for the others.
 *
 * Why this is std::to_chars's answer. value is M 2^q, M < 2^24, so
 * value * 10^k = M 5^k 2^(q+k) with M 5^k < 2^52 for k <= 12: exact in a
 * double, as is half its gap to the neighbouring floats times 10^k (no
 * power of 2: the gaps below and above are alike). A decimal d / 10^k
 * reads back (strtof, to nearest, ties to even) as value when d lies
 * within that half gap of value * 10^k, or on it with value's mantissa
 * even, and d - value * 10^k is exact. Take the first k at which the
 * integer nearest to value * 10^k does so; no integer farther does where
 * it does not. No decimal with fewer fraction digits reads back, and none
 * of those that do at k ends in 0 (for k = 0, below 2^23, only one
 * integer does at all), so none is shorter; of several, the nearest is
 * the one std::to_chars must write (ties to even, as nearbyint rounds). */
char *format_short_float(char *to, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    uint32_t biased = (bits >> 23) & 0xff, mantissa = bits & 0x7fffffu;
    if (biased < SHORT_FLOAT_BIASED_MIN || biased > SHORT_FLOAT_BIASED_MAX || mantissa == 0)
        return nullptr;
    const double a = std::fabs(static_cast<double>(value));
    uint64_t half_gap_bits = uint64_t{biased - 151 + 1023} << 52; /* 2^(biased - 151) */
    double half_gap;
    memcpy(&half_gap, &half_gap_bits, sizeof half_gap);
    const bool even = (mantissa & 1) == 0;
    for (int k = 0; k <= FLOAT_FRACTION_DIGITS_MAX; ++k) {
        double scaled = a * POWERS_OF_TEN[k];
        double d = std::nearbyint(scaled);
        double off = std::fabs(d - scaled), within = half_gap * POWERS_OF_TEN[k];
        if (off < within || (off == within && even))
            return short_decimal_text(to, bits >> 31, static_cast<long long>(d), k);
    }
    return nullptr;
}

} // namespace

char *format_float_shortest(char *to, float value) {
    if (value == 0) { /* -0 reads back as the same value: written 0 */
        *to = '0';
        return to + 1;
    }
    char *end = format_short_float(to, value);
    return end != nullptr ? end : std::to_chars(to, to + FORMATTED_NUMBER_MAX, value).ptr;
}

char *format_shortest(char *to, double v) {
    if (v == 0) v = 0; /* -0 reads back as the same value: written 0 */
    char *end = format_short_decimal(to, v);
    return end != nullptr ? end : std::to_chars(to, to + 32, v).ptr;
}

