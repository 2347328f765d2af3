/* meeting.cpp -- where shapes of any kinds meet (meeting.h).
 *
 * A search cuts both shapes into pieces, halving a piece at its middle
 * parameter, until each lies within te / 8 of its chord: a line at once, an
 * arc when its sagitta is that small, a Bezier piece when the control
 * points of its part (de Casteljau) are; pairs of pieces whose boxes lie
 * farther apart than te are dropped on the way. Two flat pieces whose
 * chords come within te (plus the two pieces' distances from their chords)
 * are a contact. On each chord the part within that reach of the other
 * chord is one interval (the distance to a segment is convex along a
 * segment), taken over to the piece's parameters; contacts whose intervals
 * overlap on both shapes make one stretch where the shapes run together.
 * Each stretch gives one place: where Newton's method on s(u) = t(v),
 * started at the nearest approach of one of its contacts, converges within
 * the stretch's pieces (a crossing, to full precision), else the nearest
 * approach refined by projecting from one shape to the other and back (a
 * touch), if that is within te. Two crossings closer than te, a tangent
 * contact and a stretch where the shapes coincide are one stretch each, so
 * one place each. */
#include "meeting.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace regions_detail {

namespace {

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

/* The fraction along a b of the point nearest p. */
double segment_fraction(xy p, xy a, xy b) {
    xy d = sub(b, a);
    double len2 = dot(d, d);
    return len2 > 0 ? clamp01(dot(sub(p, a), d) / len2) : 0;
}

double segment_distance(xy p, xy a, xy b) { return norm(sub(p, lerp(a, b, segment_fraction(p, a, b)))); }

/* The fractions x along a0 a1 and y along b0 b1 of the nearest points of
 * the two segments (Ericson, Real-Time Collision Detection, 5.1.9). */
void closest_fractions(xy a0, xy a1, xy b0, xy b1, double *x, double *y) {
    xy d1 = sub(a1, a0), d2 = sub(b1, b0), r = sub(a0, b0);
    double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    if (!(a > 0) && !(e > 0)) {
        *x = *y = 0;
        return;
    }
    if (!(a > 0)) {
        *x = 0;
        *y = clamp01(f / e);
        return;
    }
    double c = dot(d1, r);
    if (!(e > 0)) {
        *y = 0;
        *x = clamp01(-c / a);
        return;
    }
    double b = dot(d1, d2), denom = a * e - b * b;
    double s = denom > 0 ? clamp01((b * f - c * e) / denom) : 0;
    double t = (b * s + f) / e;
    if (t < 0) t = 0, s = clamp01(-c / a);
    else if (t > 1) t = 1, s = clamp01((b - c) / a);
    *x = s, *y = t;
}

/* The interval [*lo, *hi] of fractions along a0 a1 whose points lie within
 * r of the segment b0 b1, around the fraction xs that lies nearest. */
void reach_interval(xy a0, xy a1, xy b0, xy b1, double r, double xs, double *lo, double *hi) {
    auto near = [&](double x) { return segment_distance(lerp(a0, a1, x), b0, b1) <= r; };
    const int halvings = 40;
    double in = xs, out = 0;
    if (near(0)) in = 0;
    for (int k = 0; k < halvings && in != 0; k++) {
        double m = out + (in - out) / 2;
        (near(m) ? in : out) = m;
    }
    *lo = in;
    in = xs, out = 1;
    if (near(1)) in = 1;
    for (int k = 0; k < halvings && in != 1; k++) {
        double m = out + (in - out) / 2;
        (near(m) ? in : out) = m;
    }
    *hi = in;
}

bool boxes_meet(const box &a, const box &b, double reach) {
    return a.x0 - reach <= b.x1 && b.x0 - reach <= a.x1 && a.y0 - reach <= b.y1 && b.y0 - reach <= a.y1;
}

double box_distance(const box &b, xy p) {
    double dx = std::max({b.x0 - p.x, 0.0, p.x - b.x1}), dy = std::max({b.y0 - p.y, 0.0, p.y - b.y1});
    return std::sqrt(dx * dx + dy * dy);
}

/* De Casteljau in place over w[0 .. n): the left part [0, t] (keep_left)
 * or the right part [t, 1]. */
void split_in_place(xy *w, size_t n, double t, bool keep_left) {
    for (size_t k = 1; k < n; k++) {
        if (keep_left)
            for (size_t i = n - 1; i >= k; i--) w[i] = lerp(w[i - 1], w[i], t);
        else
            for (size_t i = 0; i + k < n; i++) w[i] = lerp(w[i], w[i + 1], t);
    }
}

/* The points, velocities and pieces of one shape, with room for the work. */
struct evaluator {
    const shape &s;
    const std::vector<xy> &ctrl;
    const xy *p;            /* Bezier control points */
    size_t n;
    xy major{1, 0};         /* ellipse: its axes (axes_of) */
    double rb = 0;
    double off_a = 0, off_b = 0; /* arcs: the given ends' distances from the exact curve */
    std::vector<xy> work, part;

    evaluator(const shape &sh, const std::vector<xy> &c)
        : s(sh), ctrl(c), p(c.data() + sh.ctrl), n(sh.kind == curve_kind::bezier ? sh.nctrl : 0) {
        if (s.kind == curve_kind::ellipse_arc) {
            const ellipse_axes e = axes_of(s, ctrl);
            major = e.major, rb = e.rb;
        }
        if (s.kind == curve_kind::circle_arc || s.kind == curve_kind::ellipse_arc) {
            off_a = norm(sub(s.pa, conic(s.t0)));
            off_b = norm(sub(s.pb, conic(s.t0 + s.dt)));
        }
    }

    /* The arc's exact point at angle or parameter t. */
    xy conic(double t) const {
        double b = s.kind == curve_kind::circle_arc ? s.r : rb;
        xy minor{-major.y, major.x};
        double ca = s.r * std::cos(t), sb = b * std::sin(t);
        if (s.kind == curve_kind::circle_arc) return {s.centre.x + ca, s.centre.y + sb};
        return {s.centre.x + ca * major.x + sb * minor.x, s.centre.y + ca * major.y + sb * minor.y};
    }

    xy at(double u) {
        if (s.kind != curve_kind::bezier || u <= 0 || u >= 1) return shape_point(s, ctrl, u);
        work.assign(p, p + n);
        for (size_t level = n - 1; level > 0; level--)
            for (size_t i = 0; i < level; i++) work[i] = lerp(work[i], work[i + 1], u);
        return work[0];
    }

    /* d at(u) / du */
    xy velocity(double u) {
        u = clamp01(u);
        switch (s.kind) {
        case curve_kind::line:
            return sub(s.pb, s.pa);
        case curve_kind::circle_arc: {
            double t = s.t0 + u * s.dt;
            return {-s.r * s.dt * std::sin(t), s.r * s.dt * std::cos(t)};
        }
        case curve_kind::ellipse_arc: {
            double t = s.t0 + u * s.dt;
            xy minor{-major.y, major.x};
            double ca = -s.r * s.dt * std::sin(t), sb = rb * s.dt * std::cos(t);
            return {ca * major.x + sb * minor.x, ca * major.y + sb * minor.y};
        }
        case curve_kind::bezier:
            break;
        }
        work.resize(n - 1);
        for (size_t i = 0; i + 1 < n; i++) {
            xy d = sub(p[i + 1], p[i]);
            work[i] = {double(n - 1) * d.x, double(n - 1) * d.y};
        }
        for (size_t level = n - 2; level > 0; level--)
            for (size_t i = 0; i < level; i++) work[i] = lerp(work[i], work[i + 1], u);
        return n >= 2 ? work[0] : xy{0, 0};
    }

    /* Gauss-Newton from *u towards the point nearest q; returns the distance. */
    double settle_nearest(xy q, double *u) {
        for (int iter = 0; iter < 40; iter++) {
            xy d = sub(at(*u), q), vel = velocity(*u);
            double den = dot(vel, vel);
            if (!(den > 0)) break;
            double next = clamp01(*u - dot(vel, d) / den);
            bool still = next == *u;
            *u = next;
            if (still) break;
        }
        return norm(sub(at(*u), q));
    }
};

/* A stretch [u0, u1] of a shape, within dev of its chord a b, inside bx. */
struct piece {
    double u0, u1;
    xy a, b;
    double dev;
    box bx;
};

piece make_piece(evaluator &e, double u0, double u1) {
    piece pc{u0, u1, {0, 0}, {0, 0}, 0, {0, 0, 0, 0}};
    const shape &s = e.s;
    if (s.kind == curve_kind::bezier) {
        bezier_part(e.p, e.n, u0, u1, &e.part);
        pc.a = e.part.front(), pc.b = e.part.back();
        pc.bx = {pc.a.x, pc.a.y, pc.a.x, pc.a.y};
        for (const xy &q : e.part) {
            pc.dev = std::max(pc.dev, segment_distance(q, pc.a, pc.b));
            pc.bx.x0 = std::min(pc.bx.x0, q.x), pc.bx.y0 = std::min(pc.bx.y0, q.y);
            pc.bx.x1 = std::max(pc.bx.x1, q.x), pc.bx.y1 = std::max(pc.bx.y1, q.y);
        }
        return pc;
    }
    pc.a = e.at(u0), pc.b = e.at(u1);
    if (s.kind != curve_kind::line) {
        /* An arc of angle d lies within big (1 - cos(d / 2)) of its chord
         * (an ellipse as the affine image of the circle, big its larger
         * semi-axis), written as 2 sin^2(d / 4) against cancellation. */
        double big = s.kind == curve_kind::circle_arc ? s.r : std::max(s.r, e.rb);
        double quarter = std::fabs(s.dt) * (u1 - u0) / 4, sq = std::sin(quarter);
        pc.dev = 2 * big * sq * sq * (1 + 1e-7);
        if (u0 <= 0) pc.dev += e.off_a;
        if (u1 >= 1) pc.dev += e.off_b;
    }
    pc.bx = {std::min(pc.a.x, pc.b.x) - pc.dev, std::min(pc.a.y, pc.b.y) - pc.dev,
             std::max(pc.a.x, pc.b.x) + pc.dev, std::max(pc.a.y, pc.b.y) + pc.dev};
    return pc;
}

const double flat_share = 1.0 / 8;

/* Whether the piece is cut no further: within share of its chord, that
 * small, or too short in parameter to halve. */
bool is_flat(const piece &pc, double share) {
    double m = pc.u0 + (pc.u1 - pc.u0) / 2;
    return pc.dev <= share || std::max(pc.bx.x1 - pc.bx.x0, pc.bx.y1 - pc.bx.y0) <= share ||
           !(m > pc.u0 && m < pc.u1);
}

/* Two flat pieces whose chords come within reach: the pieces' parameter
 * ranges, the parts of them within reach of the other chord, the nearest
 * approach of the chords and its gap. */
struct contact {
    double u0, u1, v0, v1;
    double cu0, cu1, cv0, cv1;
    double u, v, gap;
};

/* The search over pieces of two shapes (or two stretches of one). */
struct pair_search {
    evaluator &es, &et;
    double te;
    int *steps;
    std::vector<contact> contacts;
    std::vector<std::pair<piece, piece>> stack;
};

/* A parameter at fraction x of [u0, u1], the ends exact. */
double at_fraction(double u0, double u1, double x) { return x <= 0 ? u0 : x >= 1 ? u1 : u0 + x * (u1 - u0); }

void add_contact(pair_search *ps, const piece &a, const piece &b) {
    double reach = ps->te + a.dev + b.dev, x, y;
    closest_fractions(a.a, a.b, b.a, b.b, &x, &y);
    double gap = norm(sub(lerp(a.a, a.b, x), lerp(b.a, b.b, y)));
    if (!(gap <= reach)) return;
    double x0, x1, y0, y1;
    reach_interval(a.a, a.b, b.a, b.b, reach, x, &x0, &x1);
    reach_interval(b.a, b.b, a.a, a.b, reach, y, &y0, &y1);
    ps->contacts.push_back({a.u0, a.u1, b.u0, b.u1, at_fraction(a.u0, a.u1, x0), at_fraction(a.u0, a.u1, x1),
                            at_fraction(b.u0, b.u1, y0), at_fraction(b.u0, b.u1, y1),
                            at_fraction(a.u0, a.u1, x), at_fraction(b.u0, b.u1, y), gap});
}

/* Whether piece q lies wholly to one side of piece p's chord, farther
 * than te beyond the two pieces' spreads about their chords (q's chord
 * ends tell: q lies within q.dev of its chord). */
bool beyond_chord(const piece &p, const piece &q, double te) {
    xy d = sub(p.b, p.a);
    double len = norm(d);
    if (!(len > 0)) return false;
    xy n{-d.y / len, d.x / len};
    double sa = dot(sub(q.a, p.a), n), sb = dot(sub(q.b, p.a), n);
    double reach = p.dev + q.dev + te;
    return (sa > reach && sb > reach) || (sa < -reach && sb < -reach);
}

/* Whether pieces p and q lie farther than te apart: their boxes, or one on
 * one side of the other's chord (what keeps a long line from holding
 * every piece of a curve its box covers). */
bool apart(const piece &p, const piece &q, double te) {
    return !boxes_meet(p.bx, q.bx, te) || beyond_chord(p, q, te) || beyond_chord(q, p, te);
}

/* Cuts p and q until flat, keeping the pairs that do not lie apart, and
 * lists the contacts; false once *steps passes max_meeting_steps. */
bool find_contacts(pair_search *ps, const piece &p, const piece &q) {
    const double share = ps->te * flat_share;
    ps->stack.assign(1, {p, q});
    while (!ps->stack.empty()) {
        std::pair<piece, piece> top = ps->stack.back();
        ps->stack.pop_back();
        const piece &a = top.first, &b = top.second;
        if (apart(a, b, ps->te)) continue;
        if (++*ps->steps > max_meeting_steps) return false;
        bool flat_a = is_flat(a, share), flat_b = is_flat(b, share);
        if (flat_a && flat_b) {
            add_contact(ps, a, b);
            continue;
        }
        bool cut_a = !flat_a && (flat_b || a.dev >= b.dev);
        const piece &c = cut_a ? a : b;
        evaluator &e = cut_a ? ps->es : ps->et;
        double m = c.u0 + (c.u1 - c.u0) / 2;
        piece first = make_piece(e, c.u0, m), second = make_piece(e, m, c.u1);
        /* the first half on top: it is searched first */
        if (cut_a) {
            ps->stack.push_back({second, b});
            ps->stack.push_back({first, b});
        } else {
            ps->stack.push_back({a, second});
            ps->stack.push_back({a, first});
        }
    }
    return true;
}

/* The stretches of the contacts: runs of contacts whose parts overlap
 * along s, each cut into runs whose parts overlap along t (two sweeps of
 * sorted intervals, so that thousands of contacts along a stretch where
 * the shapes coincide cost no more than their sort). Returns each
 * contact's stretch number, stretches numbered in order along u. */
std::vector<size_t> stretches_of(const std::vector<contact> &cs, size_t *count) {
    const size_t n = cs.size();
    const double slack = 1e-12;
    std::vector<size_t> order(n), number(n, 0);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return cs[i].cu0 < cs[j].cu0; });
    *count = 0;
    for (size_t k = 0; k < n;) {
        double reach = cs[order[k]].cu1;
        size_t end = k + 1;
        while (end < n && cs[order[end]].cu0 <= reach + slack) reach = std::max(reach, cs[order[end++]].cu1);
        /* the run along s, order[k .. end), by where its parts start along t */
        std::vector<size_t> run(order.begin() + long(k), order.begin() + long(end));
        std::stable_sort(run.begin(), run.end(), [&](size_t i, size_t j) { return cs[i].cv0 < cs[j].cv0; });
        std::vector<size_t> first; /* of each run along t: its earliest place in order */
        double vreach = -INFINITY;
        for (size_t m = 0; m < run.size(); m++) {
            if (m == 0 || cs[run[m]].cv0 > vreach + slack) first.push_back(SIZE_MAX), vreach = cs[run[m]].cv1;
            else vreach = std::max(vreach, cs[run[m]].cv1);
            number[run[m]] = first.size() - 1;
        }
        for (size_t pos = k; pos < end; pos++) first[number[order[pos]]] = std::min(first[number[order[pos]]], pos);
        std::vector<size_t> rank(first.size());
        std::iota(rank.begin(), rank.end(), size_t(0));
        std::sort(rank.begin(), rank.end(), [&](size_t a, size_t b) { return first[a] < first[b]; });
        std::vector<size_t> numbered(first.size());
        for (size_t g = 0; g < rank.size(); g++) numbered[rank[g]] = *count + g;
        for (size_t pos = k; pos < end; pos++) number[order[pos]] = numbered[number[order[pos]]];
        *count += first.size();
        k = end;
    }
    return number;
}

/* Newton's method on s(u) = t(v) from (*u, *v); true when it ends on a
 * crossing (the two points within te / 64). */
bool newton_crossing(evaluator &es, evaluator &et, double te, double *u, double *v) {
    double gap = 0;
    for (int iter = 0; iter < 48; iter++) {
        xy f = sub(es.at(*u), et.at(*v));
        gap = norm(f);
        if (gap == 0) return true;
        xy ds = es.velocity(*u), dt = et.velocity(*v);
        double det = cross(ds, dt);
        if (!(std::fabs(det) > 0)) break;
        /* ds du - dt dv = -f */
        double du = -cross(f, dt) / det, dv = -cross(f, ds) / det;
        if (!std::isfinite(du) || !std::isfinite(dv)) break;
        double step = std::max(std::fabs(du), std::fabs(dv));
        if (step > 0.25) du *= 0.25 / step, dv *= 0.25 / step; /* far from a root: go carefully */
        double nu = clamp01(*u + du), nv = clamp01(*v + dv);
        if (nu == *u && nv == *v) break;
        *u = nu, *v = nv;
    }
    gap = norm(sub(es.at(*u), et.at(*v)));
    return gap <= te / 64;
}

/* The nearest approach near (*u, *v): each point projected onto the other
 * shape in turn. Returns the gap. */
double settle_touch(evaluator &es, evaluator &et, double *u, double *v) {
    double gap = norm(sub(es.at(*u), et.at(*v)));
    for (int round = 0; round < 8; round++) {
        et.settle_nearest(es.at(*u), v);
        double now = es.settle_nearest(et.at(*v), u);
        if (!(now < gap)) break;
        gap = now;
    }
    return norm(sub(es.at(*u), et.at(*v)));
}

/* One place for every stretch where pieces p (of ps->es) and q (of ps->et)
 * run within te, appended to *out (stretches in order along u); false at
 * the step limit. */
bool stretch_places(pair_search *ps, const piece &p, const piece &q, std::vector<meeting> *out) {
    ps->contacts.clear();
    bool complete = find_contacts(ps, p, q);
    const std::vector<contact> &cs = ps->contacts;
    size_t count = 0;
    std::vector<size_t> number = stretches_of(cs, &count);
    std::vector<std::vector<size_t>> members(count);
    for (size_t i = 0; i < cs.size(); i++) members[number[i]].push_back(i);
    for (std::vector<size_t> &m : members) {
        double umin = 1, umax = 0, vmin = 1, vmax = 0;
        for (size_t i : m) {
            umin = std::min(umin, cs[i].u0), umax = std::max(umax, cs[i].u1);
            vmin = std::min(vmin, cs[i].v0), vmax = std::max(vmax, cs[i].v1);
        }
        /* Newton from the nearest approaches first, a few of them. */
        std::stable_sort(m.begin(), m.end(), [&](size_t i, size_t j) { return cs[i].gap < cs[j].gap; });
        bool found = false;
        double u = 0, v = 0;
        for (size_t k = 0; k < m.size() && k < 8 && !found; k++) {
            u = cs[m[k]].u, v = cs[m[k]].v;
            found = newton_crossing(ps->es, ps->et, ps->te, &u, &v) && u >= umin && u <= umax &&
                    v >= vmin && v <= vmax;
        }
        if (!found) {
            u = cs[m[0]].u, v = cs[m[0]].v;
            if (!(settle_touch(ps->es, ps->et, &u, &v) <= ps->te)) continue;
        }
        xy a = ps->es.at(u), b = ps->et.at(v);
        out->push_back({u, v, lerp(a, b, 0.5)});
    }
    return complete;
}

bool near_any(xy p, const xy *ends, int n, double te) {
    for (int k = 0; k < n; k++)
        if (norm(sub(p, ends[k])) <= te) return true;
    return false;
}

/* Whether the control points p[0 .. n) run one way: every step between
 * them has a positive part along the chord (or, for a closed polygon, the
 * first step); then the piece is monotone that way and cannot cross
 * itself. */
bool runs_one_way(const std::vector<xy> &p) {
    xy d = sub(p.back(), p.front());
    for (size_t i = 1; i < p.size() && !(d.x != 0 || d.y != 0); i++) d = sub(p[i], p[i - 1]);
    for (size_t i = 1; i < p.size(); i++) {
        xy step = sub(p[i], p[i - 1]);
        if ((step.x != 0 || step.y != 0) && !(dot(step, d) > 0)) return false;
    }
    return true;
}

/* Length of the shape between parameters u < v (a polyline of 16). */
double length_between(evaluator &e, double u, double v) {
    double len = 0;
    xy prev = e.at(u);
    for (int k = 1; k <= 16; k++) {
        xy next = e.at(u + (v - u) * k / 16);
        len += norm(sub(next, prev));
        prev = next;
    }
    return len;
}

bool by_u(const meeting &a, const meeting &b) { return a.u != b.u ? a.u < b.u : a.v < b.v; }

} // namespace

void bezier_part(const xy *p, size_t n, double u0, double u1, std::vector<xy> *out) {
    out->assign(p, p + n);
    if (n < 2) return;
    if (u1 < 1) split_in_place(out->data(), n, u1, true);
    double from = u1 < 1 ? u0 / u1 : u0;
    if (from > 0) split_in_place(out->data(), n, from, false);
}

bool shapes_meet(const shape &s, const shape &t, const std::vector<xy> &ctrl, double te,
                 std::vector<meeting> *out) {
    evaluator es(s, ctrl), et(t, ctrl);
    int steps = 0;
    pair_search ps{es, et, te, &steps, {}, {}};
    std::vector<meeting> places;
    bool complete = stretch_places(&ps, make_piece(es, 0, 1), make_piece(et, 0, 1), &places);
    const xy ends[4] = {s.pa, s.pb, t.pa, t.pb};
    size_t first = out->size();
    for (const meeting &m : places)
        if (!near_any(m.at, ends, 4, te)) out->push_back(m);
    std::sort(out->begin() + long(first), out->end(), by_u);
    return complete;
}

bool self_crossings(const shape &s, const std::vector<xy> &ctrl, double te, std::vector<meeting> *out) {
    if (s.kind != curve_kind::bezier || s.nctrl < 4) return true;
    evaluator e(s, ctrl);
    int steps = 0;
    pair_search ps{e, e, te, &steps, {}, {}};
    const xy ends[2] = {s.pa, s.pb};
    size_t first = out->size();
    std::vector<meeting> places;
    std::vector<std::pair<double, double>> todo{{0.0, 1.0}};
    bool complete = true;
    /* Halve the piece until every part runs one way; the two halves of
     * each part that does not are searched against each other (their
     * common end is one stretch, left out by the length between its two
     * passes). */
    while (!todo.empty() && complete) {
        std::pair<double, double> range = todo.back();
        todo.pop_back();
        bezier_part(e.p, e.n, range.first, range.second, &e.part);
        double m = range.first + (range.second - range.first) / 2;
        if (runs_one_way(e.part) || !(m > range.first && m < range.second)) continue;
        places.clear();
        complete = stretch_places(&ps, make_piece(e, range.first, m), make_piece(e, m, range.second), &places);
        for (const meeting &c : places)
            if (!near_any(c.at, ends, 2, te) && length_between(e, c.u, c.v) > 2 * te) out->push_back(c);
        todo.push_back({m, range.second});
        todo.push_back({range.first, m});
    }
    std::sort(out->begin() + long(first), out->end(), by_u);
    return complete;
}

bool nearest_point(const shape &s, const std::vector<xy> &ctrl, xy p, double reach, double *u,
                   double *dist) {
    evaluator e(s, ctrl);
    const double share = reach * flat_share;
    double best = reach;
    bool found = false;
    std::vector<piece> stack{make_piece(e, 0, 1)};
    for (int steps = 0; !stack.empty() && steps < max_meeting_steps; steps++) {
        piece pc = stack.back();
        stack.pop_back();
        if (box_distance(pc.bx, p) > best) continue;
        if (is_flat(pc, share)) {
            double w = at_fraction(pc.u0, pc.u1, segment_fraction(p, pc.a, pc.b));
            double d = e.settle_nearest(p, &w);
            if (d <= best) best = d, *u = w, *dist = d, found = true;
            continue;
        }
        double m = pc.u0 + (pc.u1 - pc.u0) / 2;
        stack.push_back(make_piece(e, m, pc.u1));
        stack.push_back(make_piece(e, pc.u0, m));
    }
    return found;
}

} // namespace regions_detail
