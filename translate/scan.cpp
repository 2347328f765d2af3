/* scan.cpp -- "%3d" and "%f" scanning of group lines. sscanf "%f" hands the
 * characters it accepts to strtof, which rounds correctly; std::from_chars
 * rounds correctly as well, so on the same characters both give the same
 * float. Forms whose accepted characters take more care to find (hex, inf,
 * nan, "1e" without exponent digits, a number run into other text) and
 * results that from_chars reports as out of range go to sscanf. */
#include "scan.h"

#include <charconv>
#include <cstdio>

namespace {

/* isspace in the C locale. */
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
    if (*p == '+') number = ++p; /* from_chars takes no '+'; the value is the same */
    else if (*p == '-') ++p;
    const char *digits = p;
    while (is_digit(*p)) ++p;
    bool any_digit = p != digits;
    if (*p == '.') {
        const char *fraction = ++p;
        while (is_digit(*p)) ++p;
        any_digit = any_digit || p != fraction;
    }
    if (any_digit && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (!is_digit(*q)) any_digit = false; /* "1e", "1e+": sscanf decides */
        while (is_digit(*q)) ++q;
        p = q;
    }
    if (any_digit && (*p == '\0' || is_space(*p))) {
        float converted;
        std::from_chars_result r = std::from_chars(number, p, converted);
        if (r.ec == std::errc() && r.ptr == p) {
            *value = converted;
            return true;
        }
    }
    return sscanf(line, "%f", value) == 1;
}
