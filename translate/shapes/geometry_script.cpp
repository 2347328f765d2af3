/* geometry_script.cpp -- the whole-drawing run's script writer.
 *
 * The text is gathered in a buffer handed to the stream in blocks of
 * 64 KiB; the first failed write is remembered and the rest of the text
 * dropped. Rotation and translation are done in double: cosine and sine
 * of the angle from the full-precision pi, exact at multiples of 90
 * degrees, so that a quarter turn moves (1, 0) to (0, 1) exactly. */
#include "geometry_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comment_safe.h"

namespace {

const size_t BLOCK = 1 << 16;

struct script_out {
    FILE *out;
    std::string text;
    bool failed = false;
};

void flush_block(script_out *s) {
    if (!s->failed && !s->text.empty() &&
        fwrite(s->text.data(), 1, s->text.size(), s->out) != s->text.size())
        s->failed = true;
    s->text.clear();
}

void put(script_out *s, const char *text, size_t length) {
    s->text.append(text, length);
    if (s->text.size() >= BLOCK) flush_block(s);
}

void put(script_out *s, const std::string &text) { put(s, text.data(), text.size()); }

template <size_t N>
void put(script_out *s, const char (&text)[N]) {
    put(s, text, N - 1);
}

void put_int(script_out *s, long long v) {
    char digits[24];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    put(s, digits, static_cast<size_t>(r.ptr - digits));
}

/* Copies a literal's characters (without its '\0') to to; answers the end. */
template <size_t N>
char *put_text(char *to, const char (&text)[N]) {
    memcpy(to, text, N - 1);
    return to + N - 1;
}

char *put_number(char *to, long long v) { return std::to_chars(to, to + 24, v).ptr; }

/* A point's sort key: the order of the doubles as integers (-0 below 0,
 * nan after everything), a strict order whatever is stored. */
struct point_order {
    int64_t x, y, z;
    uint32_t index;
    bool operator<(const point_order &o) const {
        if (x != o.x) return x < o.x;
        if (y != o.y) return y < o.y;
        if (z != o.z) return z < o.z;
        return index < o.index;
    }
};

/* The longest statement: a point's number, three coordinates, the text. */
enum { POINT_STATEMENT_MAX = 24 + 3 * 32 + 40 };

/* cos and sin of an angle in degrees, exact at multiples of 90. */
void turn(double degrees, double *c, double *s) {
    double d = std::fmod(degrees, 360);
    if (d < 0) d += 360;
    static const double axis_cos[4] = {1, 0, -1, 0}, axis_sin[4] = {0, 1, 0, -1};
    for (int k = 0; k < 4; ++k)
        if (d == 90.0 * k) {
            *c = axis_cos[k];
            *s = axis_sin[k];
            return;
        }
    double radians = d * (3.14159265358979323846 / 180);
    *c = std::cos(radians);
    *s = std::sin(radians);
}

/* A key whose integer order is the order of the doubles. */
int64_t order_key(double v) {
    int64_t b;
    memcpy(&b, &v, sizeof b);
    return b < 0 ? static_cast<int64_t>(INT64_MIN) - b - 1 : b;
}

} // namespace

char *format_shortest(char *to, double v) {
    if (v == 0) v = 0; /* -0 reads back as the same value: written 0 */
    return std::to_chars(to, to + 32, v).ptr;
}

bool script_number_text(const std::string &text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    char *end = nullptr;
    double v = strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(v);
}

bool write_geometry_script(FILE *out, const geometry &g, const script_layout &layout) {
    script_out s{out, std::string(), false};
    s.text.reserve(BLOCK + 4096);
    put(&s, "/* Converted from AutoCad DXF file: ");
    put(&s, comment_safe(layout.source_name));
    put(&s, " */\n/* Tolerance ");
    char tol[64];
    snprintf(tol, sizeof tol, "%g", layout.tol);
    put(&s, tol, strlen(tol));
    put(&s, ": ");
    put_int(&s, static_cast<long long>(g.points.size()));
    put(&s, " points / ");
    put_int(&s, static_cast<long long>(g.curves.size()));
    put(&s, " curves */\n\nu = 1; \nlc = ");
    put(&s, script_number_text(layout.lc) ? layout.lc : std::string("1"));
    put(&s, " ;\n\n");

    std::vector<point_order> order(g.points.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const geo_point &p = g.points[k];
        order[k] = point_order{order_key(p.x), order_key(p.y), order_key(p.z), static_cast<uint32_t>(k)};
    }
    std::sort(order.begin(), order.end());
    double c, sn;
    turn(layout.rotation, &c, &sn);
    char statement[POINT_STATEMENT_MAX];
    for (const point_order &o : order) {
        const geo_point &p = g.points[o.index];
        double x = c * p.x - sn * p.y + layout.x_translation;
        double y = sn * p.x + c * p.y + layout.y_translation;
        char *to = put_text(statement, "Point (");
        to = put_number(to, static_cast<long long>(o.index) + 1);
        to = put_text(to, ") = {");
        to = format_shortest(to, x);
        to = put_text(to, " *u, ");
        to = format_shortest(to, y);
        to = put_text(to, " *u, ");
        to = format_shortest(to, p.z);
        to = put_text(to, " *u, lc} ;\n");
        put(&s, statement, static_cast<size_t>(to - statement));
    }
    put(&s, "\n");
    for (size_t k = 0; k < g.curves.size(); ++k) {
        const geo_curve &curve = g.curves[k];
        static const char *const names[] = {"Line (", "Circle (", "Ellipse (", "Bezier ("};
        const char *name = names[static_cast<int>(curve.kind)];
        put(&s, name, strlen(name));
        put_int(&s, static_cast<long long>(k) + 1);
        put(&s, ") = {");
        for (uint32_t j = 0; j < curve.count; ++j) {
            char number[32];
            char *to = j > 0 ? put_text(number, ", ") : number;
            to = put_number(to, g.curve_points[curve.first + j]);
            put(&s, number, static_cast<size_t>(to - number));
        }
        put(&s, "} ;\n");
    }
    put(&s, "\n");
    put(&s, layout.extra);
    flush_block(&s);
    if (fflush(out) != 0 || ferror(out)) s.failed = true;
    return !s.failed;
}

bool write_geometry_script(FILE *out, const char *inname, const geometry &g, double tol,
                           const script_placement &placement) {
    script_layout layout;
    layout.source_name = inname == nullptr ? "" : inname;
    layout.tol = tol;
    layout.rotation = placement.rotation;
    layout.x_translation = placement.x_translation;
    layout.y_translation = placement.y_translation;
    return write_geometry_script(out, g, layout);
}
