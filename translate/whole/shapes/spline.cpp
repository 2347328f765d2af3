/* spline.cpp -- SPLINE entities checked and turned into B-splines, the cubic
 * interpolation of fit points, and the Bezier pieces of a B-spline.
 *
 * Bezier pieces come from blossoms: on the span [a, b) = [t_i, t_i+1) the
 * j-th Bezier control point of a degree-p spline is its blossom
 * f(a, ..., a, b, ..., b) with p - j arguments a and j arguments b, and
 * f(u_1, ..., u_p) is de Boor's triangle over P_{i-p} .. P_i with level r
 * taking argument u_r. This is what inserting a and b up to multiplicity p
 * gives, needs no clamped knot vector (periodic splines as written), and is
 * done in homogeneous coordinates for rational splines. */
#include <algorithm>
#include <array>
#include <cmath>

#include "geometry_math.h"
#include "spline_math.h"

namespace {

bool knots_sound(const std::vector<double> &knots) {
    for (size_t k = 0; k < knots.size(); ++k) {
        if (!std::isfinite(knots[k])) return false;
        if (k > 0 && knots[k] < knots[k - 1]) return false;
    }
    return true;
}

/* The non-zero basis functions N_{span-3..span} of the cubic with knots u
 * at t (u[span] <= t < u[span + 1], or t the domain's end), into n[0..3]
 * (the triangle of Cox and de Boor). */
void cubic_basis(const std::vector<double> &u, size_t span, double t, double n[4]) {
    double left[4], right[4];
    n[0] = 1;
    for (int j = 1; j <= 3; ++j) {
        left[j] = t - u[span + 1 - j];
        right[j] = u[span + j] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            double denominator = right[r + 1] + left[j - r];
            double term = denominator == 0 ? 0 : n[r] / denominator;
            n[r] = saved + right[r + 1] * term;
            saved = left[j - r] * term;
        }
        n[j] = saved;
    }
}

/* Solves the banded system rows x = rhs in place, where row i holds
 * columns i - 1 .. i + 2 (band[i][0..3]; the last is room for the fill of
 * a row exchange), by elimination with partial pivoting. False when
 * singular. */
bool solve_band(std::vector<std::array<double, 4>> &band, std::vector<vec3> &rhs) {
    size_t n = band.size();
    auto at = [&](size_t row, size_t col) -> double & { return band[row][col + 1 - row]; };
    for (size_t j = 0; j < n; ++j) {
        if (j + 1 < n && std::fabs(at(j + 1, j)) > std::fabs(at(j, j))) {
            /* exchange rows j and j+1 on the columns j .. j+2 */
            for (size_t c = j; c <= j + 2 && c < n; ++c) std::swap(at(j, c), at(j + 1, c));
            std::swap(rhs[j], rhs[j + 1]);
        }
        double pivot = at(j, j);
        if (!(std::fabs(pivot) > 0) || !std::isfinite(pivot)) return false;
        if (j + 1 < n) {
            double f = at(j + 1, j) / pivot;
            if (f != 0) {
                for (size_t c = j; c <= j + 2 && c < n; ++c) at(j + 1, c) -= f * at(j, c);
                rhs[j + 1] = sub(rhs[j + 1], scale(rhs[j], f));
            }
            at(j + 1, j) = 0;
        }
    }
    for (size_t j = n; j-- > 0;) {
        vec3 sum = rhs[j];
        for (size_t c = j + 1; c <= j + 2 && c < n; ++c) sum = sub(sum, scale(rhs[c], at(j, c)));
        rhs[j] = scale(sum, 1 / at(j, j));
        if (!finite(rhs[j])) return false;
    }
    return true;
}

/* The cubic through fit points q (chord-length parameters in [0, 1]) with
 * the derivative d0 / d1 at an end where given (has_*), else a zero second
 * derivative there (the natural end): global interpolation, one equation
 * per fit point plus one per end, a tridiagonal system (each row holds the
 * neighbours of its diagonal only). */
bool interpolate_cubic(const std::vector<vec3> &q, bool has_d0, const vec3 &d0, bool has_d1,
                       const vec3 &d1, spline_curve *out) {
    size_t n = q.size() - 1; /* q_0 .. q_n, n >= 1 */
    std::vector<double> chords(n + 1, 0);
    double total = 0;
    for (size_t k = 1; k <= n; ++k) {
        total += norm(sub(q[k], q[k - 1]));
        chords[k] = total;
    }
    if (!(total > 0) || !std::isfinite(total)) return false;
    size_t count = n + 3; /* control points */
    std::vector<double> u(count + 4);
    for (int k = 0; k < 4; ++k) {
        u[k] = 0;
        u[count + k] = 1;
    }
    for (size_t k = 1; k < n; ++k) u[k + 3] = chords[k] / total;
    if (!knots_sound(u)) return false;
    for (size_t k = 4; k < count; ++k)
        if (!(u[k] > u[k - 1])) return false; /* coinciding parameters */

    std::vector<std::array<double, 4>> band(count, std::array<double, 4>{0, 0, 0, 0});
    std::vector<vec3> rhs(count);
    auto at = [&](size_t row, size_t col) -> double & { return band[row][col + 1 - row]; };
    at(0, 0) = 1;
    rhs[0] = q[0];
    /* start: P1 - P0 = u4 / 3 * d0, or C''(0) = 0: (P2 - P1) / u5 = (P1 - P0) / u4 */
    if (has_d0) {
        at(1, 0) = -1;
        at(1, 1) = 1;
        rhs[1] = scale(d0, u[4] / 3);
    } else {
        at(1, 0) = 1 / u[4];
        at(1, 1) = -1 / u[4] - 1 / u[5];
        at(1, 2) = 1 / u[5];
    }
    for (size_t k = 1; k < n; ++k) {
        double basis[4];
        size_t span = k + 3;
        cubic_basis(u, span, u[span], basis);
        for (int j = 0; j < 4; ++j) {
            size_t col = span - 3 + j;
            if (basis[j] != 0) at(k + 1, col) = basis[j];
        }
        rhs[k + 1] = q[k];
    }
    size_t last = count - 1;
    if (has_d1) {
        at(last - 1, last - 1) = -1;
        at(last - 1, last) = 1;
        rhs[last - 1] = scale(d1, (1 - u[last]) / 3);
    } else {
        double a = u[count + 2] - u[last], b = u[count + 1] - u[last - 1];
        at(last - 1, last) = 1 / a;
        at(last - 1, last - 1) = -1 / a - 1 / b;
        at(last - 1, last - 2) = 1 / b;
    }
    at(last, last) = 1;
    rhs[last] = q[n];
    if (!solve_band(band, rhs)) return false;
    out->degree = 3;
    out->knots = std::move(u);
    out->control = std::move(rhs);
    out->weights.clear();
    return true;
}

/* The direction of the curve at an end of fit points q (3 or more), as
 * Akima's five-point rule estimates it (Piegl and Tiller, The NURBS Book,
 * 9.2.2): with chords q_k = Q_k - Q_{k-1}, extended past the ends by
 * q_0 = 2 q_1 - q_2 and q_-1 = 2 q_0 - q_1, the tangent at Q_0 is
 * (1 - a) q_0 + a q_1 with a = |q_-1 x q_0| / (|q_-1 x q_0| + |q_1 x q_2|)
 * (a = 1/2 where both vanish). The end's chords, read backwards, give the
 * tangent at the other end (reversed). */
vec3 five_point_tangent(const vec3 &q1, const vec3 &q2) {
    vec3 q0 = sub(scale(q1, 2), q2);
    vec3 before = sub(scale(q0, 2), q1);
    double v1 = norm(cross(before, q0)), v2 = norm(cross(q1, q2));
    double a = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
    return add(scale(q0, 1 - a), scale(q1, a));
}

bool fit_spline(const entity &e, spline_curve *out) {
    std::vector<vec3> q;
    q.reserve(e.fit.size());
    for (const vec3 &p : e.fit) {
        if (!finite(p)) return false;
        if (q.empty() || !same(q.back(), p)) q.push_back(p); /* repeated points are one */
    }
    if (q.size() < 2) return false;
    double total = 0;
    for (size_t k = 1; k < q.size(); ++k) total += norm(sub(q[k], q[k - 1]));
    /* an end tangent sets the direction; its size is the curve's chord
     * length, the speed of the chord-length parameter in [0, 1]; where none
     * is given (and there are three points or more) the direction is
     * estimated, as CAD programs do, else the end is natural */
    auto derivative = [&](bool given, const vec3 &t, vec3 *d) {
        double len = norm(t);
        if (!given || !finite(t) || !(len > 0) || !std::isfinite(len)) return false;
        *d = scale(t, total / len);
        return finite(*d);
    };
    size_t n = q.size();
    bool estimate = n >= 3;
    vec3 d0, d1;
    bool has_d0 = derivative(e.has_start_tangent, e.start_tangent, &d0) ||
                  (estimate && derivative(true, five_point_tangent(sub(q[1], q[0]), sub(q[2], q[1])), &d0));
    bool has_d1 = derivative(e.has_end_tangent, e.end_tangent, &d1) ||
                  (estimate && derivative(true, scale(five_point_tangent(sub(q[n - 2], q[n - 1]),
                                                                         sub(q[n - 3], q[n - 2])), -1), &d1));
    return interpolate_cubic(q, has_d0, d0, has_d1, d1, out);
}

} // namespace

bool spline_is_sound(const spline_curve &s) {
    if (s.degree < 1 || s.degree > MAX_SPLINE_DEGREE) return false;
    size_t p = static_cast<size_t>(s.degree), n = s.control.size();
    if (n < p + 1 || s.knots.size() != n + p + 1) return false;
    if (!knots_sound(s.knots) || !(s.knots[p] < s.knots[n])) return false;
    if (!s.weights.empty()) {
        if (s.weights.size() != n) return false;
        for (double w : s.weights)
            if (!(w > 0) || !std::isfinite(w)) return false;
    }
    for (const vec3 &c : s.control)
        if (!finite(c)) return false;
    return true;
}

bool spline_of_entity(const entity &e, spline_curve *out) {
    if (e.control.empty()) return fit_spline(e, out);
    out->degree = e.degree;
    out->knots = e.knots;
    out->control = e.control;
    out->weights = e.weights;
    if (!spline_is_sound(*out)) return false;
    /* equal weights cancel: the spline is not rational */
    bool all_equal = true;
    for (double w : out->weights) all_equal = all_equal && w == out->weights[0];
    if (all_equal) out->weights.clear();
    return true;
}

void spline_bezier_pieces(const spline_curve &s, void *context,
                          void (*take)(void *context, const bezier_piece &piece)) {
    const int p = s.degree;
    const std::vector<double> &t = s.knots;
    size_t n = s.control.size();
    bezier_piece piece;
    piece.points.assign(4 * (p + 1), 0);
    std::vector<double> local(4 * (p + 1)), level(4 * (p + 1));
    std::vector<double> arguments(p);
    bool first = true;
    for (size_t i = static_cast<size_t>(p); i < n; ++i) {
        if (!(t[i] < t[i + 1])) continue; /* empty span */
        /* the curve is continuous at t[i] when the knot is there at most p
         * times (t[i] is the last of its run: the span starts there) */
        int multiplicity = 1;
        while (multiplicity <= p && i >= static_cast<size_t>(multiplicity) &&
               t[i - multiplicity] == t[i])
            ++multiplicity;
        piece.joins_previous = !first && multiplicity <= p;
        first = false;
        double a = t[i], b = t[i + 1];
        /* the span's control points in homogeneous form */
        for (int k = 0; k <= p; ++k) {
            size_t c = i - p + k;
            double w = s.weights.empty() ? 1 : s.weights[c];
            local[4 * k + 0] = s.control[c].x * w;
            local[4 * k + 1] = s.control[c].y * w;
            local[4 * k + 2] = s.control[c].z * w;
            local[4 * k + 3] = w;
        }
        for (int j = 0; j <= p; ++j) {
            for (int r = 0; r < p; ++r) arguments[r] = r < p - j ? a : b;
            level = local;
            /* de Boor's triangle, level r with argument u_r: the point of
             * index k (knot index i - p + k) mixes k - 1 and k */
            for (int r = 1; r <= p; ++r) {
                double ur = arguments[r - 1];
                for (int k = p; k >= r; --k) {
                    size_t knot = i - p + k;
                    double lo = t[knot], hi = t[knot + p + 1 - r];
                    double alpha = (ur - lo) / (hi - lo);
                    for (int d = 0; d < 4; ++d)
                        level[4 * k + d] =
                            (1 - alpha) * level[4 * (k - 1) + d] + alpha * level[4 * k + d];
                }
            }
            for (int d = 0; d < 4; ++d) piece.points[4 * j + d] = level[4 * p + d];
        }
        take(context, piece);
    }
}
