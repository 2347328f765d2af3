/* shape.cpp -- the measures of one plane curve (shape.h).
 *
 * Areas come from Green's theorem: a loop's area is the sum over its curves
 * of the integral of (x dy - y dx) / 2. A line adds (a x b) / 2. An arc adds
 * the same chord term plus the segment between chord and arc: r^2 (t - sin t)
 * / 2 for a circle, a b (t - sin t) / 2 for an ellipse (the affine image of
 * the circle's segment), t the signed swept angle or parameter. A Bezier
 * piece's integrand is a polynomial of degree 2n - 3 (n control points), so
 * an n-point Gauss-Legendre rule integrates it exactly. */
#include "shape.h"

#include "work_items.h"

#include <algorithm>
#include <cmath>

namespace regions_detail {

namespace {

xy point_of(const geometry &g, int32_t number) {
    const geo_point &p = g.points[static_cast<size_t>(number) - 1];
    return {p.x, p.y};
}

/* Finite, and small enough that squares and products stay finite. */
bool finite(xy p) { return std::fabs(p.x) <= MAGNITUDE_MAX && std::fabs(p.y) <= MAGNITUDE_MAX; }

/* De Casteljau: the point at u of the Bezier piece p[0 .. n). */
xy bezier_at(const xy *p, uint32_t n, double u, std::vector<xy> *work) {
    work->assign(p, p + n);
    for (uint32_t level = n - 1; level > 0; level--)
        for (uint32_t i = 0; i < level; i++)
            (*work)[i] = {(*work)[i].x + u * ((*work)[i + 1].x - (*work)[i].x),
                          (*work)[i].y + u * ((*work)[i + 1].y - (*work)[i].y)};
    return (*work)[0];
}

/* First and second derivatives of the Bezier piece at u = 0. */
void bezier_start_derivatives(const std::vector<xy> &p, xy *d1, xy *d2) {
    size_t n = p.size() - 1; /* degree */
    /* The first non-zero difference gives the direction where control
     * points repeat. */
    size_t k = 1;
    while (k < n && p[k].x == p[0].x && p[k].y == p[0].y) k++;
    *d1 = {double(n) * (p[k].x - p[0].x), double(n) * (p[k].y - p[0].y)};
    if (n >= 2 && k + 1 <= n)
        *d2 = {double(n * (n - 1)) * (p[k + 1].x - 2 * p[k].x + p[0].x),
               double(n * (n - 1)) * (p[k + 1].y - 2 * p[k].y + p[0].y)};
    else
        *d2 = {0, 0};
}

/* Gauss-Legendre nodes and weights on [0, 1], m of them (Newton's method
 * on the Legendre polynomial P_m from Chebyshev starting points). */
void gauss_legendre(int m, std::vector<double> *nodes, std::vector<double> *weights) {
    nodes->resize(size_t(m));
    weights->resize(size_t(m));
    for (int i = 0; i < m; i++) {
        double x = std::cos(PI * (i + 0.75) / (m + 0.5));
        double dp = 1;
        for (int iter = 0; iter < 100; iter++) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= m; k++) {
                double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = m * (x * p1 - p0) / (x * x - 1);
            double dx = p1 / dp;
            x -= dx;
            if (std::fabs(dx) < 1e-16) break;
        }
        (*nodes)[size_t(i)] = (1 - x) / 2;
        (*weights)[size_t(i)] = 1 / ((1 - x * x) * dp * dp);
    }
}

/* The derivative of the Bezier piece at u (the hodograph by de Casteljau). */
xy bezier_derivative(const xy *p, uint32_t n, double u, std::vector<xy> *work) {
    std::vector<xy> diff(n - 1);
    for (uint32_t i = 0; i + 1 < n; i++)
        diff[i] = {double(n - 1) * (p[i + 1].x - p[i].x), double(n - 1) * (p[i + 1].y - p[i].y)};
    return bezier_at(diff.data(), n - 1, u, work);
}

xy ellipse_at(const shape &s, const std::vector<xy> &ctrl, double t) {
    const ellipse_axes e = axes_of(s, ctrl);
    xy minor{-e.major.y, e.major.x};
    double ca = s.r * std::cos(t), sb = e.rb * std::sin(t);
    return {s.centre.x + ca * e.major.x + sb * minor.x, s.centre.y + ca * e.major.y + sb * minor.y};
}

xy ellipse_velocity(const shape &s, const std::vector<xy> &ctrl, double t) {
    const ellipse_axes e = axes_of(s, ctrl);
    xy minor{-e.major.y, e.major.x};
    double ca = -s.r * std::sin(t), sb = e.rb * std::cos(t);
    return {ca * e.major.x + sb * minor.x, ca * e.major.y + sb * minor.y};
}

xy ellipse_acceleration(const shape &s, const std::vector<xy> &ctrl, double t) {
    const ellipse_axes e = axes_of(s, ctrl);
    xy minor{-e.major.y, e.major.x};
    double ca = -s.r * std::cos(t), sb = -e.rb * std::sin(t);
    return {ca * e.major.x + sb * minor.x, ca * e.major.y + sb * minor.y};
}

} // namespace

double ccw_angle(double from, double to) {
    double d = std::fmod(to - from, TWO_PI);
    if (d < 0) d += TWO_PI;
    if (d >= TWO_PI) d = 0;
    return d;
}

bool make_shape(const geometry &g, int32_t c, std::vector<xy> *ctrl, shape *s) {
    const geo_curve &k = g.curves[size_t(c)];
    const int32_t *p = g.curve_points.data() + k.first;
    *s = shape{};
    s->kind = k.kind;
    s->curve = c;
    if (k.count < 2) return false;
    for (uint32_t i = 0; i < k.count; i++)
        if (p[i] < 1 || size_t(p[i]) > g.points.size() || !finite(point_of(g, p[i]))) return false;
    s->a = p[0];
    s->b = p[k.count - 1];
    s->pa = point_of(g, s->a);
    s->pb = point_of(g, s->b);
    switch (k.kind) {
    case curve_kind::line:
        return k.count == 2;
    case curve_kind::circle_arc: {
        if (k.count != 3) return false;
        s->centre = point_of(g, p[1]);
        s->r = norm(sub(s->pa, s->centre));
        if (!(s->r > 0)) return false;
        s->t0 = std::atan2(s->pa.y - s->centre.y, s->pa.x - s->centre.x);
        double t1 = std::atan2(s->pb.y - s->centre.y, s->pb.x - s->centre.x);
        s->dt = ccw_angle(s->t0, t1);
        return true;
    }
    case curve_kind::ellipse_arc: {
        if (k.count != 4) return false;
        s->centre = point_of(g, p[1]);
        xy m = sub(point_of(g, p[2]), s->centre);
        double len = norm(m);
        if (!(len > 0)) return false;
        const xy major{m.x / len, m.y / len};
        double rb = 0;
        xy ds = sub(s->pa, s->centre), de = sub(s->pb, s->centre);
        double su = ds.x * major.x + ds.y * major.y, sv = cross(major, ds);
        double eu = de.x * major.x + de.y * major.y, ev = cross(major, de);
        /* Both ends lie on u^2/a^2 + v^2/b^2 = 1: two linear equations in
         * 1/a^2 and 1/b^2. Where they are ill-conditioned (an end on an
         * axis is fine, two ends mirrored are not), the major point gives a. */
        double det = su * su * ev * ev - eu * eu * sv * sv;
        double scale = std::max(su * su + sv * sv, eu * eu + ev * ev);
        double ia = 0, ib = 0;
        if (std::fabs(det) > 1e-9 * scale * scale) {
            ia = (ev * ev - sv * sv) / det;
            ib = (su * su - eu * eu) / det;
        }
        if (ia > 0 && ib > 0) {
            s->r = 1 / std::sqrt(ia);
            rb = 1 / std::sqrt(ib);
        } else {
            s->r = len;
            double pu = std::fabs(sv) >= std::fabs(ev) ? su : eu;
            double pv = std::fabs(sv) >= std::fabs(ev) ? sv : ev;
            double q = 1 - (pu / len) * (pu / len);
            if (!(q > 0) || pv == 0) return false;
            rb = std::fabs(pv) / std::sqrt(q);
        }
        if (!(s->r > 0) || !(rb > 0) || !std::isfinite(s->r) || !std::isfinite(rb)) return false;
        s->t0 = std::atan2(sv / rb, su / s->r);
        double t1 = std::atan2(ev / rb, eu / s->r);
        double d = ccw_angle(s->t0, t1);
        s->dt = d > PI ? d - TWO_PI : d; /* the shorter way */
        s->ctrl = uint32_t(ctrl->size());
        ctrl->push_back(major);
        ctrl->push_back({rb, 0});
        return true;
    }
    case curve_kind::bezier: {
        s->ctrl = uint32_t(ctrl->size());
        s->nctrl = k.count;
        for (uint32_t i = 0; i < k.count; i++) ctrl->push_back(point_of(g, p[i]));
        return true;
    }
    }
    return false;
}

namespace {

/* Whether make_shape appends to ctrl for a curve of this kind. */
bool appends(curve_kind kind) { return kind == curve_kind::bezier || kind == curve_kind::ellipse_arc; }

} // namespace

void make_shapes(const geometry &g, const std::vector<int32_t> &curves, int helpers,
                 std::vector<shape> *shapes, std::vector<xy> *ctrl, std::vector<uint8_t> *made) {
    const size_t n = curves.size();
    shapes->resize(n);
    made->assign(n, 0);
    /* Bezier pieces and ellipses append to ctrl: they are made afterwards,
     * in order. */
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 15);
    for_each_item(stretches, helpers, [&](int64_t k) {
        std::vector<xy> unused;
        size_t first = size_t(uint64_t(n) * uint64_t(k) / uint64_t(stretches));
        size_t last = size_t(uint64_t(n) * uint64_t(k + 1) / uint64_t(stretches));
        for (size_t i = first; i < last; i++)
            if (!appends(g.curves[size_t(curves[i])].kind)) (*made)[i] = make_shape(g, curves[i], &unused, &(*shapes)[i]);
    });
    for (size_t i = 0; i < n; i++)
        if (appends(g.curves[size_t(curves[i])].kind)) (*made)[i] = make_shape(g, curves[i], ctrl, &(*shapes)[i]);
}

xy shape_point(const shape &s, const std::vector<xy> &ctrl, double u) {
    if (u <= 0) return s.pa;
    if (u >= 1) return s.pb;
    switch (s.kind) {
    case curve_kind::line:
        return {s.pa.x + u * (s.pb.x - s.pa.x), s.pa.y + u * (s.pb.y - s.pa.y)};
    case curve_kind::circle_arc: {
        double t = s.t0 + u * s.dt;
        return {s.centre.x + s.r * std::cos(t), s.centre.y + s.r * std::sin(t)};
    }
    case curve_kind::ellipse_arc:
        return ellipse_at(s, ctrl, s.t0 + u * s.dt);
    case curve_kind::bezier: {
        std::vector<xy> work;
        return bezier_at(ctrl.data() + s.ctrl, s.nctrl, u, &work);
    }
    }
    return s.pa;
}

void shape_tangent(const shape &s, const std::vector<xy> &ctrl, bool at_end, xy *tangent,
                   double *curvature) {
    xy d1{0, 0}, d2{0, 0};
    switch (s.kind) {
    case curve_kind::line:
        d1 = at_end ? sub(s.pa, s.pb) : sub(s.pb, s.pa);
        break;
    case curve_kind::circle_arc: {
        double t = at_end ? s.t0 + s.dt : s.t0;
        double dir = at_end ? -1 : 1;
        d1 = {-dir * std::sin(t), dir * std::cos(t)};
        d2 = {-std::cos(t), -std::sin(t)};
        break;
    }
    case curve_kind::ellipse_arc: {
        double t = at_end ? s.t0 + s.dt : s.t0;
        double dir = (s.dt >= 0 ? 1 : -1) * (at_end ? -1 : 1);
        xy v = ellipse_velocity(s, ctrl, t);
        d1 = {dir * v.x, dir * v.y};
        d2 = ellipse_acceleration(s, ctrl, t);
        break;
    }
    case curve_kind::bezier: {
        std::vector<xy> p(ctrl.begin() + s.ctrl, ctrl.begin() + s.ctrl + s.nctrl);
        if (at_end) std::reverse(p.begin(), p.end());
        bezier_start_derivatives(p, &d1, &d2);
        break;
    }
    }
    double len = norm(d1);
    if (!(len > 0)) {
        *tangent = {1, 0};
        *curvature = 0;
        return;
    }
    *tangent = {d1.x / len, d1.y / len};
    *curvature = cross(d1, d2) / (len * len * len);
}

double shape_area_term(const shape &s, const std::vector<xy> &ctrl) {
    double chord = 0.5 * cross(s.pa, s.pb);
    switch (s.kind) {
    case curve_kind::line:
        return chord;
    case curve_kind::circle_arc:
        return chord + 0.5 * s.r * s.r * (s.dt - std::sin(s.dt));
    case curve_kind::ellipse_arc:
        return chord + 0.5 * s.r * axes_of(s, ctrl).rb * (s.dt - std::sin(s.dt));
    case curve_kind::bezier: {
        /* Relative to the first control point, for accuracy far from the
         * origin: the integral of (p - p0) x p' / 2, plus p0 x (b - a) / 2. */
        const xy *p = ctrl.data() + s.ctrl;
        std::vector<xy> local(p, p + s.nctrl), work;
        for (xy &q : local) q = sub(q, p[0]);
        std::vector<double> nodes, weights;
        gauss_legendre(int(s.nctrl), &nodes, &weights);
        double sum = 0;
        for (size_t i = 0; i < nodes.size(); i++) {
            xy q = bezier_at(local.data(), s.nctrl, nodes[i], &work);
            xy d = bezier_derivative(local.data(), s.nctrl, nodes[i], &work);
            sum += weights[i] * cross(q, d);
        }
        return 0.5 * sum + 0.5 * cross(p[0], sub(p[s.nctrl - 1], p[0]));
    }
    }
    return chord;
}

double shape_length(const shape &s, const std::vector<xy> &ctrl) {
    switch (s.kind) {
    case curve_kind::line:
        return norm(sub(s.pb, s.pa));
    case curve_kind::circle_arc:
        return s.r * s.dt;
    case curve_kind::ellipse_arc:
    case curve_kind::bezier: {
        std::vector<xy> line;
        shape_polyline(s, ctrl, 64, &line);
        double len = 0;
        for (size_t i = 1; i < line.size(); i++) len += norm(sub(line[i], line[i - 1]));
        return len;
    }
    }
    return 0;
}

void shape_boxes(const shape &s, const std::vector<xy> &ctrl, double step, double margin,
                 std::vector<box> *out) {
    auto add = [&](xy p, xy q, double widen) {
        double w = widen + margin;
        out->push_back({std::min(p.x, q.x) - w, std::min(p.y, q.y) - w, std::max(p.x, q.x) + w,
                        std::max(p.y, q.y) + w});
    };
    const double max_pieces = 1 << 20;
    switch (s.kind) {
    case curve_kind::line: {
        double n = std::min(max_pieces, std::ceil(norm(sub(s.pb, s.pa)) / step));
        int pieces = std::max(1, int(n));
        xy prev = s.pa;
        for (int i = 1; i <= pieces; i++) {
            xy next = i == pieces ? s.pb : shape_point(s, ctrl, double(i) / pieces);
            add(prev, next, 0);
            prev = next;
        }
        break;
    }
    case curve_kind::circle_arc:
    case curve_kind::ellipse_arc: {
        double big = s.kind == curve_kind::circle_arc ? s.r : std::max(s.r, axes_of(s, ctrl).rb);
        double n = std::min(max_pieces, std::ceil(big * std::fabs(s.dt) / step));
        int pieces = std::max(1, int(n));
        /* A piece of angle d stays within big (1 - cos(d / 2)) of its chord
         * (the circle's bound, scaled by the larger semi-axis). */
        double sag = big * (1 - std::cos(std::fabs(s.dt) / pieces / 2)) * 1.0000001;
        xy prev = s.pa;
        for (int i = 1; i <= pieces; i++) {
            xy next = i == pieces ? s.pb : shape_point(s, ctrl, double(i) / pieces);
            add(prev, next, sag);
            prev = next;
        }
        /* The end points themselves may sit off the exact curve. */
        xy exact_a = s.kind == curve_kind::circle_arc
                         ? xy{s.centre.x + s.r * std::cos(s.t0), s.centre.y + s.r * std::sin(s.t0)}
                         : ellipse_at(s, ctrl, s.t0);
        add(s.pa, exact_a, 0);
        break;
    }
    case curve_kind::bezier: {
        /* A piece lies in the box of its own control points (convex hull). */
        const xy *p = ctrl.data() + s.ctrl;
        double polygon = 0;
        for (uint32_t i = 1; i < s.nctrl; i++) polygon += norm(sub(p[i], p[i - 1]));
        int pieces = std::max(1, int(std::min(max_pieces, std::ceil(polygon / step))));
        std::vector<xy> rest(p, p + s.nctrl), left(s.nctrl), work;
        double done = 0;
        for (int i = 1; i <= pieces; i++) {
            /* Split rest at the parameter that leaves 1/pieces of the whole
             * on the left; the left part's control points bound it. */
            double u = i == pieces ? 1 : (1.0 / pieces) / (1 - done);
            work = rest;
            size_t n = work.size();
            for (size_t level = 0; level < n; level++) {
                left[level] = work[0];
                for (size_t j = 0; j + 1 < n - level; j++)
                    work[j] = {work[j].x + u * (work[j + 1].x - work[j].x),
                               work[j].y + u * (work[j + 1].y - work[j].y)};
            }
            box b{left[0].x, left[0].y, left[0].x, left[0].y};
            for (const xy &q : left) {
                b.x0 = std::min(b.x0, q.x), b.y0 = std::min(b.y0, q.y);
                b.x1 = std::max(b.x1, q.x), b.y1 = std::max(b.y1, q.y);
            }
            add({b.x0, b.y0}, {b.x1, b.y1}, 0);
            rest.assign(work.begin(), work.begin() + long(n));
            done += 1.0 / pieces;
        }
        add(s.pa, s.pa, 0);
        add(s.pb, s.pb, 0);
        break;
    }
    }
}

void shape_polyline(const shape &s, const std::vector<xy> &ctrl, int n, std::vector<xy> *out) {
    out->clear();
    out->push_back(s.pa);
    for (int i = 1; i < n; i++) out->push_back(shape_point(s, ctrl, double(i) / n));
    out->push_back(s.pb);
}

} // namespace regions_detail
