/* units.cpp -- the lengths of units.h, the HEADER's units and the factor
 * between two of them. */
#include "units.h"

#include <cstdlib>
#include <cstring>

namespace {

// 64-bit, because E10 no longer fits 32 bits; as integers they keep each ratio of the table exact.
const uint64_t E3 = 1000, E6 = 1000000, E7 = 10000000, E9 = 1000000000, E10 = 10000000000;

/* By $INSUNITS code; a parsec has no exact length in metres, its nearest
 * whole number of metres stands for it. */
const length_unit UNITS[] = {
    {"in", "inches", 1, 254, 10000},
    {"ft", "feet", 2, 3048, 10000},
    {"mi", "miles", 3, 1609344, 1000},
    {"mm", "millimetres", 4, 1, E3},
    {"cm", "centimetres", 5, 1, 100},
    {"m", "metres", 6, 1, 1},
    {"km", "kilometres", 7, E3, 1},
    {"uin", "microinches", 8, 254, E10},
    {"mil", "mils", 9, 254, E7},
    {"yd", "yards", 10, 9144, 10000},
    {"angstrom", "angstroms", 11, 1, E10},
    {"nm", "nanometres", 12, 1, E9},
    {"um", "micrometres", 13, 1, E6},
    {"dm", "decimetres", 14, 1, 10},
    {"dam", "decametres", 15, 10, 1},
    {"hm", "hectometres", 16, 100, 1},
    {"gm", "gigametres", 17, E9, 1},
    {"au", "astronomical units", 18, 149597870700, 1},
    {"ly", "light years", 19, 9460730472580800, 1},
    {"pc", "parsecs", 20, 30856775814913673, 1},
    {"us-ft", "US survey feet", 21, 1200, 3937},
    {"us-in", "US survey inches", 22, 100, 3937},
    {"us-yd", "US survey yards", 23, 3600, 3937},
    {"us-mi", "US survey miles", 24, 6336000, 3937},
};

// Equal lengths come first, so a[i] stays in range below. Only A-Z are folded, by hand, so the
// locale has no say: "MM" matches "mm".
bool same_text(const std::string &a, const char *b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++) {
        char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char d = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (c != d) return false;
    }
    return true;
}

using wide = unsigned __int128;

// Euclid's algorithm; gcd(a, 0) is a, so the result is nonzero as long as one argument is.
wide gcd(wide a, wide b) {
    while (b != 0) {
        wide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/* The leading integer of a value line, as group 70 holds it. */
bool integer_value(const char *value, int *out) {
    char *end = nullptr;
    long v = strtol(value, &end, 10);
    // No digits leave end at value. An overflowing number comes back from strtol as its largest or
    // smallest long, which the 16-bit range refuses too. Text after the digits is let through.
    if (end == value || v < -32768 || v > 32767) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

const length_unit *unit_by_name(const std::string &text) {
    for (const length_unit &u : UNITS)
        if (same_text(text, u.name) || same_text(text, u.plural)) return &u;
    return nullptr;
}

const length_unit *unit_by_insunits(int code) {
    // The result points into the static table, so callers may keep it and must not free it. The -1
    // of a header without $INSUNITS matches no row.
    for (const length_unit &u : UNITS)
        if (u.insunits == code) return &u;
    return nullptr;
}

std::string unit_names() {
    std::string names;
    for (const length_unit &u : UNITS) names += std::string(names.empty() ? "" : ", ") + u.name;
    return names;
}

double unit_factor(const length_unit &from, const length_unit &to) {
    /* from_n / from_d metres over to_n / to_d metres, reduced: both parts
     * then usually fit a double exactly and the one division rounds */
    wide numerator = wide(from.metres_numerator) * to.metres_denominator;
    // The products need 128 bits: parsecs to angstroms multiplies 30856775814913673 by 10^10,
    // about 3.1e26, where 64 bits end near 1.8e19.
    wide denominator = wide(from.metres_denominator) * to.metres_numerator;
    wide common = gcd(numerator, denominator);
    // Inches to millimetres: 254 * 1000 over 10000 * 1 has the common divisor 2000, leaving 127 /
    // 5 = 25.4.
    return static_cast<double>(numerator / common) / static_cast<double>(denominator / common);
}

void take_header_pair(header_units *h, int code, const char *value) {
    if (code == 9) {
        const char *v = value;
        while (*v == ' ' || *v == '\t') ++v;
        // The name ends at the first blank or line end, and its length is compared as well, so a
        // longer name that merely begins with $INSUNITS does not match. Other variables set 0,
        // which keeps their values out.
        size_t n = strcspn(v, " \t\r\n");
        h->variable = n == 9 && memcmp(v, "$INSUNITS", 9) == 0       ? 1
                      : n == 12 && memcmp(v, "$MEASUREMENT", 12) == 0 ? 2
                                                                      : 0;
        return;
    }
    int number;
    // A 70 counts only after one of the two names, and a value taken clears the variable, so a
    // second 70 is ignored.
    if (code == 70 && h->variable != 0 && integer_value(value, &number)) {
        (h->variable == 1 ? h->insunits : h->measurement) = number;
        h->variable = 0;
    }
}

const length_unit *drawing_unit(const header_units &h) {
    // An $INSUNITS of 0 or without a row falls through to $MEASUREMENT: insunits 0 with
    // measurement 1 gives code 4, millimetres.
    if (const length_unit *u = unit_by_insunits(h.insunits)) return u;
    if (h.measurement == 0) return unit_by_insunits(1);
    if (h.measurement == 1) return unit_by_insunits(4);
    return nullptr;
}
