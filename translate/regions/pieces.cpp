/* pieces.cpp -- the curve list rebuilt from the noding's splits
 * (stages.h).
 *
 * Every curve stays in place; a split one is replaced by its pieces along
 * the chain of its points (start, splits by parameter, end, without
 * repeats): a line by lines, a circular or elliptic arc by arcs of the
 * same centre (and major point), a Bezier piece by the de Casteljau parts
 * between the splits' parameters, whose inner control points are new
 * points. Pieces shorter than the plane's te are left out. A curve that
 * repeats an earlier one point for point gets copies of that curve's
 * pieces. Of duplicate pieces the first stays: equal pieces of one kind
 * (keys of their defining points), and pieces that share both ends and run
 * within te of each other all along where one of them is elliptic or
 * Bezier. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "meeting.h"
#include "stages.h"

namespace regions_detail {

namespace {

bool flat_kind(curve_kind k) { return k == curve_kind::ellipse_arc || k == curve_kind::bezier; }

/* The key two duplicate pieces share: kind, plane, end points (a line's in
 * either order) and the arc's defining points. */
struct piece_key {
    int32_t plane;
    int32_t kind;
    int32_t p[4];
    uint32_t count;
    uint32_t index;
};

bool key_less(const piece_key &l, const piece_key &r) {
    if (l.plane != r.plane) return l.plane < r.plane;
    if (l.kind != r.kind) return l.kind < r.kind;
    for (int k = 0; k < 4; k++)
        if (l.p[k] != r.p[k]) return l.p[k] < r.p[k];
    if (l.count != r.count) return l.count < r.count;
    return l.index < r.index;
}

bool key_same(const piece_key &l, const piece_key &r) {
    return l.plane == r.plane && l.kind == r.kind && l.count == r.count &&
           std::memcmp(l.p, r.p, sizeof l.p) == 0;
}


/* The rebuilt curve list, before its duplicates are dropped. */
struct piece_list {
    std::vector<geo_curve> curves;
    std::vector<int32_t> points;
    std::vector<int32_t> plane_of;

    void add(curve_kind kind, int32_t layer, const int32_t *pts, uint32_t count, int32_t plane) {
        curves.push_back({kind, layer, uint32_t(points.size()), count});
        points.insert(points.end(), pts, pts + count);
        plane_of.push_back(plane);
    }
};

/* The rebuilding of one run's curve list: what the noding found, where
 * new points come from, each curve's splits and, once rebuilt, its
 * pieces. */
struct rebuild {
    geometry &g;
    const noded_curves &n;
    find_or_add_fn add_point;
    void *ctx;
    const planes &p;
    piece_list pieces;
    std::vector<uint32_t> split_begin;            /* by curve, into n.splits */
    std::vector<uint32_t> piece_begin, piece_end; /* by curve, into pieces */
    std::vector<int64_t> shorts;                  /* by curve: pieces left out as short */
    std::vector<xy> polygon, part;
    std::vector<int32_t> numbers;

    xy coords(int32_t number) const {
        const geo_point &q = g.points[size_t(number) - 1];
        return xy{q.x, q.y};
    }
    int32_t end_point(int32_t number) const {
        const std::vector<int32_t> &same = n.same_as;
        return size_t(number) < same.size() && same[size_t(number)] > 0 ? same[size_t(number)] : number;
    }
};

/* A point of a curve's chain and its parameter along the curve. */
struct link {
    int32_t point;
    double param;
};

/* The part of Bezier curve c (points pts, count of them) between links a
 * and b, its inner control points new points of plane z; false when no
 * point could be had. */
bool add_bezier_part(rebuild *rb, const geo_curve &k, const int32_t *pts, link a, link b, int32_t plane) {
    rb->polygon.resize(k.count);
    for (uint32_t m = 0; m < k.count; m++) rb->polygon[m] = rb->coords(pts[m]);
    bezier_part(rb->polygon.data(), k.count, a.param, b.param, &rb->part);
    rb->numbers.assign(1, a.point);
    const double z = rb->p.plane_z[size_t(plane)];
    for (uint32_t m = 1; m + 1 < k.count; m++) {
        int32_t number = rb->add_point(rb->ctx, rb->part[m].x, rb->part[m].y, z);
        if (number <= 0 || size_t(number) > rb->g.points.size()) return false;
        rb->numbers.push_back(number);
    }
    rb->numbers.push_back(b.point);
    rb->pieces.add(k.kind, k.layer, rb->numbers.data(), k.count, plane);
    return true;
}

/* Curve c's pieces along its chain; false when no point could be had. */
bool add_split_curve(rebuild *rb, size_t c, std::vector<link> *chain, regions_result *out) {
    const geo_curve k = rb->g.curves[c];
    const int32_t *pts = rb->g.curve_points.data() + k.first;
    const int32_t plane = rb->p.plane_of[c];
    const double te = rb->n.te_of_plane[size_t(plane)];
    const std::vector<split> &splits = rb->n.splits;
    int32_t start = rb->end_point(pts[0]), end = rb->end_point(pts[k.count - 1]);
    chain->assign(1, {start, 0});
    for (uint32_t s = rb->split_begin[c]; s < rb->split_begin[c + 1]; s++)
        if (splits[s].point != chain->back().point && splits[s].point != end)
            chain->push_back({splits[s].point, splits[s].param});
    chain->push_back({end, 1});
    for (size_t s = 0; s + 1 < chain->size(); s++) {
        link a = (*chain)[s], b = (*chain)[s + 1];
        if (a.point == b.point || norm(sub(rb->coords(b.point), rb->coords(a.point))) < te) {
            rb->shorts[c]++;
            out->short_removed++;
            continue;
        }
        if (chain->size() == 2) {
            rb->pieces.add(k.kind, k.layer, pts, k.count, plane);
            rb->pieces.points[rb->pieces.curves.back().first] = a.point;
            rb->pieces.points[rb->pieces.curves.back().first + k.count - 1] = b.point;
        } else if (k.kind == curve_kind::line) {
            int32_t piece[2] = {a.point, b.point};
            rb->pieces.add(k.kind, k.layer, piece, 2, plane);
        } else if (k.kind == curve_kind::circle_arc) {
            int32_t piece[3] = {a.point, pts[1], b.point};
            rb->pieces.add(k.kind, k.layer, piece, 3, plane);
        } else if (k.kind == curve_kind::ellipse_arc) {
            int32_t piece[4] = {a.point, pts[1], pts[2], b.point};
            rb->pieces.add(k.kind, k.layer, piece, 4, plane);
        } else if (!add_bezier_part(rb, k, pts, a, b, plane)) {
            return false;
        }
    }
    return true;
}

/* Curve c, which repeats curve f, as copies of f's pieces on c's layer. */
void add_repeat(rebuild *rb, size_t c, size_t f, regions_result *out) {
    const int32_t layer = rb->g.curves[c].layer;
    for (uint32_t i = rb->piece_begin[f]; i < rb->piece_end[f]; i++) {
        const geo_curve piece = rb->pieces.curves[i];
        const int32_t *first = rb->pieces.points.data() + piece.first;
        rb->numbers.assign(first, first + piece.count);
        rb->pieces.add(piece.kind, layer, rb->numbers.data(), piece.count, rb->pieces.plane_of[i]);
    }
    rb->shorts[c] = rb->shorts[f];
    out->short_removed += rb->shorts[f];
}

/* Every curve in place, a split one by its pieces (pieces.cpp); false
 * when no point could be had. */
bool rebuild_pieces(rebuild *rb, regions_result *out) {
    const size_t ncurves = rb->g.curves.size();
    const std::vector<split> &splits = rb->n.splits;
    rb->pieces.curves.reserve(ncurves + splits.size());
    rb->pieces.plane_of.reserve(ncurves + splits.size());
    rb->pieces.points.reserve(rb->g.curve_points.size() + 3 * splits.size());
    rb->split_begin.assign(ncurves + 1, 0);
    for (const split &s : splits) rb->split_begin[size_t(s.shape) + 1]++;
    for (size_t c = 0; c < ncurves; c++) rb->split_begin[c + 1] += rb->split_begin[c];
    rb->piece_begin.assign(ncurves, 0);
    rb->piece_end.assign(ncurves, 0);
    rb->shorts.assign(ncurves, 0);
    std::vector<link> chain;
    for (size_t c = 0; c < ncurves; c++) {
        const geo_curve k = rb->g.curves[c];
        rb->piece_begin[c] = uint32_t(rb->pieces.curves.size());
        if (rb->p.plane_of[c] < 0 || !rb->n.measurable[c]) {
            rb->pieces.add(k.kind, k.layer, rb->g.curve_points.data() + k.first, k.count, rb->p.plane_of[c]);
        } else if (rb->n.repeat_of[c] >= 0) {
            add_repeat(rb, c, size_t(rb->n.repeat_of[c]), out);
        } else if (!add_split_curve(rb, c, &chain, out)) {
            return false;
        }
        rb->piece_end[c] = uint32_t(rb->pieces.curves.size());
    }
    return true;
}

/* The key of piece c of the list (piece_key). */
piece_key key_of(const piece_list &pieces, size_t c) {
    const geo_curve &k = pieces.curves[c];
    const int32_t *q = pieces.points.data() + k.first;
    piece_key key{pieces.plane_of[c], int32_t(k.kind), {0, 0, 0, 0}, k.count, uint32_t(c)};
    int32_t a = q[0], b = q[k.count - 1];
    switch (k.kind) {
    case curve_kind::line:
        key.p[0] = std::min(a, b), key.p[1] = std::max(a, b);
        break;
    case curve_kind::circle_arc:
        key.p[0] = a, key.p[1] = b, key.p[2] = q[1];
        break;
    case curve_kind::ellipse_arc: /* the shorter way: either direction */
        key.p[0] = std::min(a, b), key.p[1] = std::max(a, b), key.p[2] = q[1], key.p[3] = q[2];
        break;
    case curve_kind::bezier: {
        bool flip = a > b;
        key.p[0] = flip ? b : a, key.p[1] = flip ? a : b;
        key.p[2] = flip ? q[k.count - 2] : q[1];
        key.p[3] = k.count > 3 ? (flip ? q[1] : q[k.count - 2]) : 0;
        break;
    }
    }
    return key;
}

/* The keys of the plane pieces in key_less order. Equal keys share their
 * first point: the keys are counted into one bucket per first point (in
 * curve order), then each bucket sorted; keys of a bucket are then in
 * key_less order and equal keys next to one another, as in a sort of them
 * all. */
std::vector<piece_key> sorted_keys(const piece_list &pieces, size_t npoints) {
    auto bucket = [&](const piece_key &key) {
        return key.p[0] >= 1 && size_t(key.p[0]) < npoints ? size_t(key.p[0]) : size_t(0);
    };
    std::vector<uint32_t> at(npoints + 1, 0);
    for (size_t c = 0; c < pieces.curves.size(); c++)
        if (pieces.plane_of[c] >= 0) at[bucket(key_of(pieces, c)) + 1]++;
    for (size_t b = 0; b < npoints; b++) at[b + 1] += at[b];
    std::vector<piece_key> keys(at[npoints]);
    {
        std::vector<uint32_t> fill(at.begin(), at.end() - 1);
        for (size_t c = 0; c < pieces.curves.size(); c++) {
            if (pieces.plane_of[c] < 0) continue;
            piece_key key = key_of(pieces, c);
            keys[fill[bucket(key)]++] = key;
        }
    }
    for (size_t b = 0; b < npoints; b++)
        if (at[b + 1] - at[b] > 1) std::sort(keys.begin() + at[b], keys.begin() + at[b + 1], key_less);
    return keys;
}

/* Overlapping duplicates: of equal pieces the first stays; marks the
 * later ones in *drop. */
void mark_duplicates(const piece_list *pieces, size_t npoints, std::vector<uint8_t> *drop_out) {
    std::vector<piece_key> keys = sorted_keys(*pieces, npoints + 2);
    std::vector<uint8_t> &drop = *drop_out;
    drop.assign(pieces->curves.size(), 0);
    for (size_t i = 1; i < keys.size(); i++) {
        if (!key_same(keys[i], keys[i - 1])) continue;
        if (keys[i].kind == int32_t(curve_kind::bezier)) {
            /* Equal keys are a duplicate only when every control point is. */
            const geo_curve &x = pieces->curves[keys[i].index], &y = pieces->curves[keys[i - 1].index];
            bool same = true, reversed = true;
            for (uint32_t m = 0; m < x.count; m++) {
                same = same && pieces->points[x.first + m] == pieces->points[y.first + m];
                reversed = reversed && pieces->points[x.first + m] == pieces->points[y.first + x.count - 1 - m];
            }
            if (!same && !reversed) continue;
        }
        /* keys[i - 1] is the earlier (or an equal, already dropped one that
         * in turn had an earlier twin): drop the later. */
        drop[keys[i].index] = 1;
    }
}

/* Writes the pieces not dropped into g (and p->plane_of), counting the
 * dropped ones as duplicates. */
void keep_pieces(piece_list *pieces, const std::vector<uint8_t> &drop, geometry *g, planes *p,
                 regions_result *out) {
    const size_t ncurves = g->curves.size();
    std::vector<geo_curve> kept;
    std::vector<int32_t> kept_plane;
    kept.reserve(pieces->curves.size());
    for (size_t c = 0; c < pieces->curves.size(); c++) {
        if (drop[c]) {
            out->duplicates_removed++;
            continue;
        }
        kept.push_back(pieces->curves[c]);
        kept_plane.push_back(pieces->plane_of[c]);
    }
    out->pieces_added = int64_t(kept.size()) - int64_t(ncurves);
    g->curves.swap(kept);
    g->curve_points.swap(pieces->points);
    p->plane_of.swap(kept_plane);
}


/* Whether pieces c and d of g (sharing both ends) run within te of each
 * other all along: seven points of each within te of the other. */
bool run_together(const geometry &g, int32_t c, int32_t d, double te) {
    std::vector<xy> ctrl;
    shape sc, sd;
    if (!make_shape(g, c, &ctrl, &sc) || !make_shape(g, d, &ctrl, &sd)) return false;
    for (int side = 0; side < 2; side++) {
        const shape &from = side ? sd : sc, &to = side ? sc : sd;
        for (int k = 1; k < 8; k++) {
            double u, dist;
            if (!nearest_point(to, ctrl, shape_point(from, ctrl, k / 8.0), te, &u, &dist)) return false;
        }
    }
    return true;
}

/* Pieces of g that share both ends with an earlier one and run within te
 * of it all along, one of the two elliptic or Bezier, marked in *drop
 * (the earlier stays, as with duplicates of one kind). Each piece is
 * held against the first few kept pieces with its ends. */
void mark_coincident(const geometry &g, const std::vector<int32_t> &plane_of, const std::vector<double> &te_of_plane,
                     std::vector<uint8_t> *drop) {
    struct ends {
        int32_t plane, lo, hi, curve;
    };
    std::vector<ends> list;
    bool any_flat = false;
    for (size_t c = 0; c < g.curves.size(); c++) {
        const geo_curve &k = g.curves[c];
        if (plane_of[c] < 0 || (*drop)[c] || k.count < 2) continue;
        int32_t a = g.curve_points[k.first], b = g.curve_points[k.first + k.count - 1];
        list.push_back({plane_of[c], std::min(a, b), std::max(a, b), int32_t(c)});
        any_flat = any_flat || flat_kind(k.kind);
    }
    if (!any_flat) return;
    std::sort(list.begin(), list.end(), [](const ends &x, const ends &y) {
        if (x.plane != y.plane) return x.plane < y.plane;
        if (x.lo != y.lo) return x.lo < y.lo;
        return x.hi != y.hi ? x.hi < y.hi : x.curve < y.curve;
    });
    const size_t few = 16;
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j < list.size() && list[j].plane == list[i].plane && list[j].lo == list[i].lo && list[j].hi == list[i].hi) j++;
        std::vector<int32_t> kept;
        for (size_t m = i; m < j && j - i > 1; m++) {
            int32_t c = list[m].curve;
            bool flat_c = flat_kind(g.curves[size_t(c)].kind), same = false;
            for (size_t q = 0; q < kept.size() && !same; q++)
                same = (flat_c || flat_kind(g.curves[size_t(kept[q])].kind)) &&
                       run_together(g, c, kept[q], te_of_plane[size_t(list[m].plane)]);
            if (same) (*drop)[size_t(c)] = 1;
            else if (kept.size() < few) kept.push_back(c);
        }
        i = j;
    }
}

} // namespace

bool rebuild_curves(geometry *g, const noded_curves &n, find_or_add_fn add_point, void *ctx, planes *p,
                    regions_result *out) {
    rebuild rb{*g, n, add_point, ctx, *p, {}, {}, {}, {}, {}, {}, {}, {}};
    if (!rebuild_pieces(&rb, out)) return false;
    std::vector<uint8_t> drop;
    mark_duplicates(&rb.pieces, g->points.size(), &drop);
    keep_pieces(&rb.pieces, drop, g, p, out);
    /* Pieces that coincide with another of another kind, now that g holds
     * them all. */
    std::vector<uint8_t> again(g->curves.size(), 0);
    mark_coincident(*g, p->plane_of, n.te_of_plane, &again);
    if (std::find(again.begin(), again.end(), 1) == again.end()) return true;
    size_t kept = 0;
    for (size_t c = 0; c < g->curves.size(); c++) {
        if (again[c]) {
            out->duplicates_removed++;
            out->pieces_added--;
            continue;
        }
        g->curves[kept] = g->curves[c];
        p->plane_of[kept++] = p->plane_of[c];
    }
    g->curves.resize(kept);
    p->plane_of.resize(kept);
    return true;
}

} // namespace regions_detail
