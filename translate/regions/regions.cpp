/* regions.cpp -- the regions stage's entry, the result's runs, the safe
 * group names, the mesh size and the summary texts (regions.h). */
#include "regions.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>

#include "stages.h"

using namespace regions_detail;

// *out is reset before anything else, so a result from an earlier run never shows through. The
// planes are found on the unsplit curves, and node_curves gets them by pointer together with g, so
// trace_faces must run last, on what the noding leaves in both.
regions_status build_regions(geometry *g, const regions_options &options, find_or_add_fn add_point,
                             void *ctx, regions_result *out) {
    *out = regions_result{};
    // Layers only: g stays untouched and the result has no loops or surfaces.
    if (!options.surfaces) return regions_status::ok;
    try {
        planes p;
        find_planes(*g, options.tol, options.helpers, &p);
        regions_status status = node_curves(g, options, add_point, ctx, &p, out);
        if (status != regions_status::ok) return status;
        return trace_faces(*g, options, p, out);
    } catch (const std::bad_alloc &) {
        return regions_status::out_of_memory;
    }
}

namespace {

// The span points into v itself, so it holds only while the result lives and its arrays are not
// resized.
regions_span span_of(const std::vector<int32_t> &v, uint64_t first, uint64_t last) {
    return {v.data() + first, v.data() + last};
}

} // namespace

// loop_first starts as {0} and holds one entry more than there are loops; were it ever empty, the
// subtraction would wrap.
size_t regions_loop_count(const regions_result &r) { return r.loop_first.size() - 1; }

regions_span regions_loop(const regions_result &r, int32_t k) {
    // With loop_first {0, 4, 7}, loop 2 is entries 4 to 6 of loop_curves.
    return span_of(r.loop_curves, r.loop_first[size_t(k) - 1], r.loop_first[size_t(k)]);
}

regions_span regions_holes(const regions_result &r, size_t i) {
    // Surface i + 1's start serves as the end, so the holes must be stored in surface order.
    uint64_t last = i + 1 < r.surfaces.size() ? r.surfaces[i + 1].first_hole : r.hole_loops.size();
    return span_of(r.hole_loops, r.surfaces[i].first_hole, last);
}

regions_span regions_curves_in(const regions_result &r, size_t i) {
    uint64_t last = i + 1 < r.surfaces.size() ? r.surfaces[i + 1].first_curve : r.embedded_curves.size();
    return span_of(r.embedded_curves, r.surfaces[i].first_curve, last);
}

regions_span regions_points_in(const regions_result &r, size_t i) {
    uint64_t last = i + 1 < r.surfaces.size() ? r.surfaces[i + 1].first_point : r.embedded_points.size();
    return span_of(r.embedded_points, r.surfaces[i].first_point, last);
}

namespace {

/* The length of the UTF-8 sequence at s[i] (1 for a byte that starts
 * none, or a sequence cut short), and whether it is a well-formed character
 * a name may keep: no overlong forms, no surrogates, none of the C1
 * controls or the line and paragraph separators (some readers end lines
 * there). */
size_t utf8_char(const std::string &s, size_t i, bool *keep) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned long cp;
    *keep = false;
    // 0xc0 and 0xc1 could only begin overlong forms and bytes above 0xf4 only values past
    // 0x10ffff, so neither starts a sequence.
    if (c >= 0xc2 && c <= 0xdf) n = 2, cp = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef) n = 3, cp = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, cp = c & 0x07;
    else return 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; k++) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xc0) != 0x80) return 1;
        cp = (cp << 6) | (t & 0x3f);
    }
    // Two-byte forms need no check here, as a lead of 0xc2 or more already gives at least 0x80.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff))) return 1;
    if (cp >= 0xd800 && cp <= 0xdfff) return 1;
    *keep = !((cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029);
    // A well-formed but unwanted character is skipped whole and becomes one '_', whereas the
    // returns of 1 above make each bad byte its own '_'.
    return n;
}

std::string clean_name(const std::string &raw) {
    std::string s;
    for (size_t i = 0; i < raw.size();) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c >= 0x80) {
            bool keep;
            size_t n = utf8_char(raw, i, &keep);
            if (keep) s.append(raw, i, n);
            else s.push_back('_');
            i += n;
            continue;
        }
        s.push_back(c < 0x20 || c == 0x7f || c == '"' || c == '\\' ? '_' : char(c));
        i++;
    }
    /* Comment delimiters, so that a name can also sit inside a comment. */
    for (size_t i = 0; i + 1 < s.size(); i++) {
        bool pair = (s[i] == '*' && s[i + 1] == '/') || (s[i] == '/' && s[i + 1] == '*') ||
                    (s[i] == '/' && s[i + 1] == '/');
        if (pair) s[i] = s[i + 1] = '_';
    }
    if (s.empty()) s = "_";
    return s;
}

} // namespace

std::vector<std::string> regions_group_names(const std::vector<std::string> &layers) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string &raw : layers) {
        std::string base = clean_name(raw), name = base;
        // Suffixed names are checked against the taken ones too: layers "A", "A_2", "A" give "A",
        // "A_2", "A_3".
        for (long n = 2; taken.count(name); n++) name = base + "_" + std::to_string(n);
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

std::string regions_lc_text(double extent, double given_lc) {
    if (std::isfinite(given_lc) && given_lc > 0) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, given_lc);
        // to_chars writes no terminating zero, so the length comes from r.ptr.
        return std::string(buf, r.ptr);
    }
    double v = extent / 50;
    // Also catches an extent so tiny that the division gives 0.
    if (!std::isfinite(v) || !(v > 0)) return "1";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1e", v); /* "d.de+XX": two significant digits */
    // Extent 1234 gives 24.68, printed as "2.5e+01": the exponent starts at index 4, the digits
    // are "25", shift is 0 and the text is "25". Extent 0.6 gives "1.2e-02", shift -3 and "0.012".
    int exponent = std::atoi(buf + 4);
    // Very large or small sizes keep the exponent form rather than a long run of zeros.
    if (exponent >= 16 || exponent <= -16) return buf;
    std::string digits{buf[0], buf[2]};
    int shift = exponent - 1; /* value = digits * 10^shift */
    std::string text;
    if (shift >= 0) text = digits + std::string(size_t(shift), '0');
    else if (shift == -1) text = digits.substr(0, 1) + "." + digits.substr(1);
    else text = "0." + std::string(size_t(-shift - 2), '0') + digits;
    // Zeros are dropped only after a decimal point; those of a whole number such as "20" carry its
    // value.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

bool regions_parse_lc(const char *text, double *out) {
    // strtod would skip leading white space, so it is refused here.
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text))) return false;
    char *end = nullptr;
    double v = std::strtod(text, &end);
    // strtod also reads "inf" and "nan" and overflows to infinity; the finite test turns these
    // away, and *out keeps its old value on failure.
    if (end == text || *end != '\0' || !std::isfinite(v) || !(v > 0)) return false;
    *out = v;
    return true;
}

std::string regions_summary_line(const regions_result &r) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "surfaces %lld (%lld holes), %lld curves left open",
                  static_cast<long long>(r.surfaces.size()), static_cast<long long>(r.holes),
                  static_cast<long long>(r.open_curves));
    return buf;
}

std::string regions_note(const regions_result &r) {
    if (r.crossings_left <= 0) return "";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%lld crossings with ellipse or spline pieces left unsplit",
                  static_cast<long long>(r.crossings_left));
    return buf;
}

std::string regions_limit_message(const regions_options &options) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Drawing needs more than %llu pieces to split its crossings (see --max-curves)",
                  static_cast<unsigned long long>(options.max_curves));
    return buf;
}
