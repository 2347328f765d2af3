/* regions_geometry.h -- hand-built geometries for the regions tests, and a
 * reading of the statements the regions stage writes.
 *
 * drawing numbers points as a run does (a point within tol of a stored one
 * on every axis is that point, the first stored when several are), by a
 * plain search over all points; arcs are laid down as the emitter lays them
 * (counter-clockwise pieces below 180 degrees, circles as four quarters,
 * ellipses as quadrant pieces with their major point at centre + major).
 *
 * loop_area measures a loop from the geometry alone: the shoelace term of
 * each chord plus the exact segment between chord and arc (a circle's
 * r^2 (t - sin t) / 2, an ellipse's a b (t - sin t) / 2), and a Bezier
 * piece's integral of (x dy - y dx) / 2 by Simpson's rule on 2048 steps
 * (a polynomial: to rounding for the low degrees the tests draw). */
#ifndef CADSCRIBE_TESTS_REGIONS_GEOMETRY_H
#define CADSCRIBE_TESTS_REGIONS_GEOMETRY_H

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.h"

namespace regions_test {

const double pi = 3.14159265358979323846;

struct drawing {
    geometry g;
    double tol = 1e-6;

    drawing() { g.layers.push_back("0"); }

    int32_t point(double x, double y, double z = 0) {
        /* tol 0: exactly equal points only */
        auto near = [&](double a, double b) { return tol > 0 ? std::fabs(a - b) < tol : a == b; };
        for (size_t i = 0; i < g.points.size(); i++) {
            const geo_point &p = g.points[i];
            if (near(p.x, x) && near(p.y, y) && near(p.z, z)) return int32_t(i + 1);
        }
        g.points.push_back({x, y, z});
        return int32_t(g.points.size());
    }

    void curve(curve_kind kind, std::vector<int32_t> pts, int32_t layer = 0) {
        g.curves.push_back({kind, layer, uint32_t(g.curve_points.size()), uint32_t(pts.size())});
        g.curve_points.insert(g.curve_points.end(), pts.begin(), pts.end());
    }

    void line(double x0, double y0, double x1, double y1, int32_t layer = 0, double z = 0) {
        curve(curve_kind::line, {point(x0, y0, z), point(x1, y1, z)}, layer);
    }

    /* Counter-clockwise from a0 to a1 degrees, in equal pieces below 180. */
    void arc(double cx, double cy, double r, double a0, double a1, int32_t layer = 0, double z = 0) {
        while (a1 <= a0) a1 += 360;
        int pieces = int(std::floor((a1 - a0) / 179.0)) + 1;
        int32_t centre = point(cx, cy, z);
        for (int i = 0; i < pieces; i++) {
            double s = (a0 + (a1 - a0) * i / pieces) * pi / 180, e = (a0 + (a1 - a0) * (i + 1) / pieces) * pi / 180;
            int32_t ps = point(cx + r * std::cos(s), cy + r * std::sin(s), z);
            int32_t pe = point(cx + r * std::cos(e), cy + r * std::sin(e), z);
            curve(curve_kind::circle_arc, {ps, centre, pe}, layer);
        }
    }

    void circle(double cx, double cy, double r, int32_t layer = 0, double z = 0) {
        for (int q = 0; q < 4; q++) arc(cx, cy, r, 90 * q, 90 * (q + 1), layer, z);
    }

    /* A full ellipse of semi-axes a (along angle rot) and b, as four
     * quadrant pieces. */
    void ellipse(double cx, double cy, double a, double b, double rot, int32_t layer = 0) {
        double ux = std::cos(rot), uy = std::sin(rot);
        auto at = [&](double t) {
            double u = a * std::cos(t), v = b * std::sin(t);
            return point(cx + u * ux - v * uy, cy + u * uy + v * ux);
        };
        int32_t centre = point(cx, cy), major = point(cx + a * ux, cy + a * uy);
        for (int q = 0; q < 4; q++) curve(curve_kind::ellipse_arc, {at(q * pi / 2), centre, major, at((q + 1) * pi / 2)}, layer);
    }

    void lone(double x, double y, int32_t layer = 0) {
        g.lone_points.push_back(point(x, y));
        g.lone_point_layers.push_back(layer);
    }
};

/* The run's point set for build_regions, on a drawing. */
inline int32_t add_point(void *ctx, double x, double y, double z) {
    return static_cast<drawing *>(ctx)->point(x, y, z);
}

struct statements {
    std::vector<std::vector<int32_t>> loops;       /* by loop number - 1 */
    std::vector<std::vector<int32_t>> surfaces;    /* loop numbers */
    std::vector<std::vector<int32_t>> embedded_curves, embedded_points; /* by surface */
    std::vector<std::pair<std::string, std::vector<int32_t>>> physical_curves, physical_surfaces;
    std::vector<std::string> unread; /* lines of no known form */
};

/* A strict reader of one statement line: literal text, numbers, lists. */
struct line_reader {
    const std::string &line;
    size_t at = 0;
    bool ok = true;

    bool take(const char *lit) {
        size_t n = std::char_traits<char>::length(lit);
        ok = ok && line.compare(at, n, lit) == 0;
        if (ok) at += n;
        return ok;
    }
    long number() {
        size_t start = at;
        if (at < line.size() && line[at] == '-') at++;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') at++;
        ok = ok && at > start && !(at == start + 1 && line[start] == '-');
        return ok ? std::stol(line.substr(start, at - start)) : 0;
    }
    std::vector<int32_t> list() {
        std::vector<int32_t> v;
        take("{");
        while (ok) {
            v.push_back(int32_t(number()));
            if (at < line.size() && line[at] == '}') break;
            take(", ");
        }
        take("}");
        return v;
    }
    std::string quoted() {
        take("\"");
        size_t end = line.find('"', at);
        ok = ok && end != std::string::npos;
        std::string s = ok ? line.substr(at, end - at) : "";
        if (ok) at = end + 1;
        return s;
    }
    bool done() { return ok && at == line.size(); }
};

inline statements read_statements(const std::string &text) {
    statements s;
    std::stringstream in(text);
    std::string line;
    auto surface_slot = [&](long k) {
        if (s.surfaces.size() < size_t(k)) s.surfaces.resize(size_t(k)), s.embedded_curves.resize(size_t(k)), s.embedded_points.resize(size_t(k));
        return size_t(k) - 1;
    };
    while (std::getline(in, line)) {
        line_reader r{line};
        if (r.take("Curve Loop (")) {
            long k = r.number();
            r.take(") = ");
            std::vector<int32_t> v = r.list();
            r.take(" ;");
            if (r.done() && k > 0) {
                if (s.loops.size() < size_t(k)) s.loops.resize(size_t(k));
                s.loops[size_t(k) - 1] = v;
                continue;
            }
        }
        line_reader q{line};
        if (q.take("Plane Surface (")) {
            long k = q.number();
            q.take(") = ");
            std::vector<int32_t> v = q.list();
            q.take(" ;");
            if (q.done() && k > 0) {
                s.surfaces[surface_slot(k)] = v;
                continue;
            }
        }
        for (const char *kind : {"Curve ", "Point "}) {
            line_reader e{line};
            if (!e.take(kind)) continue;
            std::vector<int32_t> v = e.list();
            e.take(" In Surface {");
            long k = e.number();
            e.take("} ;");
            if (e.done() && k > 0) {
                (kind[0] == 'C' ? s.embedded_curves : s.embedded_points)[surface_slot(k)] = v;
                line.clear();
            }
        }
        if (line.empty()) continue;
        for (const char *kind : {"Physical Curve (", "Physical Surface ("}) {
            line_reader ph{line};
            if (!ph.take(kind)) continue;
            std::string name = ph.quoted();
            ph.take(") = ");
            std::vector<int32_t> v = ph.list();
            ph.take(" ;");
            if (ph.done()) {
                (kind[9] == 'C' ? s.physical_curves : s.physical_surfaces).push_back({name, v});
                line.clear();
            }
        }
        if (!line.empty()) s.unread.push_back(line);
    }
    return s;
}

inline geo_point pt(const geometry &g, int32_t n) { return g.points[size_t(n) - 1]; }

/* First and last point numbers of signed curve c as a loop runs it. */
inline std::pair<int32_t, int32_t> run_ends(const geometry &g, int32_t c) {
    const geo_curve &k = g.curves[size_t(std::abs(c)) - 1];
    int32_t a = g.curve_points[k.first], b = g.curve_points[k.first + k.count - 1];
    return c > 0 ? std::make_pair(a, b) : std::make_pair(b, a);
}

/* The integral of (x dy - y dx) / 2 along the Bezier piece of control
 * points p[0 .. n), by Simpson's rule on the point and derivative from
 * the Bernstein sums. */
inline double bezier_area(const geometry &g, const int32_t *p, uint32_t n) {
    const int steps = 2048;
    auto term = [&](double t) {
        double x = 0, y = 0, dx = 0, dy = 0;
        for (uint32_t i = 0; i < n; i++) {
            double b = std::pow(t, double(i)) * std::pow(1 - t, double(n - 1 - i));
            double binom = 1;
            for (uint32_t j = 1; j <= i; j++) binom = binom * double(n - j) / double(j);
            geo_point q = pt(g, p[i]);
            x += binom * b * q.x, y += binom * b * q.y;
            if (i + 1 < n) {
                geo_point r = pt(g, p[i + 1]);
                double c = 1;
                for (uint32_t j = 1; j <= i; j++) c = c * double(n - 1 - j) / double(j);
                double d = double(n - 1) * c * std::pow(t, double(i)) * std::pow(1 - t, double(n - 2 - i));
                dx += d * (r.x - q.x), dy += d * (r.y - q.y);
            }
        }
        return x * dy - y * dx;
    };
    double sum = term(0) + term(1);
    for (int k = 1; k < steps; k++) sum += (k % 2 ? 4 : 2) * term(double(k) / steps);
    return 0.5 * sum / (3.0 * steps);
}

/* The signed area a curve adds to a loop running it forwards. */
inline double curve_area(const geometry &g, int32_t number) {
    const geo_curve &k = g.curves[size_t(number) - 1];
    const int32_t *p = g.curve_points.data() + k.first;
    geo_point s = pt(g, p[0]), e = pt(g, p[k.count - 1]);
    double chord = 0.5 * (s.x * e.y - e.x * s.y);
    if (k.kind == curve_kind::line) return chord;
    if (k.kind == curve_kind::bezier) return bezier_area(g, p, k.count);
    geo_point c = pt(g, p[1]);
    if (k.kind == curve_kind::circle_arc) {
        double r = std::hypot(s.x - c.x, s.y - c.y);
        double t = std::atan2(e.y - c.y, e.x - c.x) - std::atan2(s.y - c.y, s.x - c.x);
        while (t <= 0) t += 2 * pi;
        return chord + 0.5 * r * r * (t - std::sin(t));
    }
    /* Ellipse: a from the major point; b from the end farther off the
     * major axis; the parameters from the scaled angles, the short way. */
    geo_point m = pt(g, p[2]);
    double a = std::hypot(m.x - c.x, m.y - c.y), ux = (m.x - c.x) / a, uy = (m.y - c.y) / a;
    auto local = [&](geo_point q) {
        return std::make_pair((q.x - c.x) * ux + (q.y - c.y) * uy, -(q.x - c.x) * uy + (q.y - c.y) * ux);
    };
    auto ls = local(s), le = local(e);
    auto far = std::fabs(ls.second) > std::fabs(le.second) ? ls : le;
    double b = std::fabs(far.second) / std::sqrt(1 - (far.first / a) * (far.first / a));
    double t = std::atan2(le.second / b, le.first / a) - std::atan2(ls.second / b, ls.first / a);
    while (t > pi) t -= 2 * pi;
    while (t <= -pi) t += 2 * pi;
    return chord + 0.5 * a * b * (t - std::sin(t));
}

inline double loop_area(const geometry &g, const std::vector<int32_t> &loop) {
    double sum = 0;
    for (int32_t c : loop) sum += c > 0 ? curve_area(g, c) : -curve_area(g, -c);
    return sum;
}

} // namespace regions_test

#endif
