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
#include "work_items.h"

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
    /* The pieces from the first-th on let go. */
    void drop_from(size_t first) {
        if (first < curves.size()) points.resize(curves[first].first);
        curves.resize(first);
        plane_of.resize(first);
    }
};

/* Whether the pieces of list from the first-th on are one: curve c of g
 * as it stands (its kind, layer, points and plane). */
bool is_curve_itself(const geometry &g, size_t c, const piece_list &list, size_t first) {
    if (list.curves.size() != first + 1) return false;
    const geo_curve &k = g.curves[c], &piece = list.curves[first];
    return piece.kind == k.kind && piece.layer == k.layer && piece.count == k.count &&
           std::equal(list.points.begin() + piece.first, list.points.begin() + piece.first + piece.count,
                      g.curve_points.begin() + k.first);
}

/* The rebuilding of one run's curve list: what the noding found, where
 * new points come from, and each curve's splits. */
struct rebuild {
    geometry &g;
    const noded_curves &n;
    find_or_add_fn add_point;
    void *ctx;
    const planes &p;
    std::vector<uint32_t> split_begin; /* by curve, into n.splits */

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

/* The pieces of some curves, with room for the work of making them:
 * first[i] is where the pieces of the i-th curve made begin (its end the
 * next one's begin, or pieces.curves.size()), shorts[i] how many of its
 * pieces were left out as short. */
struct piece_maker {
    piece_list pieces;
    std::vector<uint32_t> first, shorts;
    std::vector<link> chain;
    std::vector<xy> polygon, part;
    std::vector<int32_t> numbers;
};

/* The part of Bezier curve c (points pts, count of them) between links a
 * and b, its inner control points new points of plane z; false when no
 * point could be had. */
bool add_bezier_part(const rebuild &rb, piece_maker *m, const geo_curve &k, const int32_t *pts, link a, link b,
                     int32_t plane) {
    m->polygon.resize(k.count);
    for (uint32_t i = 0; i < k.count; i++) m->polygon[i] = rb.coords(pts[i]);
    bezier_part(m->polygon.data(), k.count, a.param, b.param, &m->part);
    m->numbers.assign(1, a.point);
    const double z = rb.p.plane_z[size_t(plane)];
    for (uint32_t i = 1; i + 1 < k.count; i++) {
        int32_t number = rb.add_point(rb.ctx, m->part[i].x, m->part[i].y, z);
        if (number <= 0 || size_t(number) > rb.g.points.size()) return false;
        m->numbers.push_back(number);
    }
    m->numbers.push_back(b.point);
    m->pieces.add(k.kind, k.layer, m->numbers.data(), k.count, plane);
    return true;
}

/* Curve c's chain of points: its ends (as the noding made them one) and
 * its splits between, without repeats. */
void chain_of(const rebuild &rb, size_t c, std::vector<link> *chain) {
    const geo_curve &k = rb.g.curves[c];
    const int32_t *pts = rb.g.curve_points.data() + k.first;
    const std::vector<split> &splits = rb.n.splits;
    int32_t start = rb.end_point(pts[0]), end = rb.end_point(pts[k.count - 1]);
    chain->assign(1, {start, 0});
    for (uint32_t s = rb.split_begin[c]; s < rb.split_begin[c + 1]; s++)
        if (splits[s].point != chain->back().point && splits[s].point != end)
            chain->push_back({splits[s].point, splits[s].param});
    chain->push_back({end, 1});
}

/* Whether curve c, of a plane and made into a shape, is a Bezier piece
 * split into parts (whose inner control points are new points). */
bool splits_bezier(const rebuild &rb, size_t c, std::vector<link> *chain) {
    if (rb.g.curves[c].kind != curve_kind::bezier || rb.split_begin[c] == rb.split_begin[c + 1]) return false;
    chain_of(rb, c, chain);
    return chain->size() > 2;
}

/* Curve c's pieces along its chain, appended to m (its first and shorts
 * entries too); false when no point could be had (only a split Bezier
 * piece asks for points). */
bool add_split_curve(const rebuild &rb, size_t c, piece_maker *m) {
    const geo_curve k = rb.g.curves[c];
    const int32_t *pts = rb.g.curve_points.data() + k.first;
    const int32_t plane = rb.p.plane_of[c];
    const double te = rb.n.te_of_plane[size_t(plane)];
    std::vector<link> &chain = m->chain;
    chain_of(rb, c, &chain);
    m->first.push_back(uint32_t(m->pieces.curves.size()));
    m->shorts.push_back(0);
    for (size_t s = 0; s + 1 < chain.size(); s++) {
        link a = chain[s], b = chain[s + 1];
        if (a.point == b.point || norm(sub(rb.coords(b.point), rb.coords(a.point))) < te) {
            m->shorts.back()++;
            continue;
        }
        if (chain.size() == 2) {
            m->pieces.add(k.kind, k.layer, pts, k.count, plane);
            m->pieces.points[m->pieces.curves.back().first] = a.point;
            m->pieces.points[m->pieces.curves.back().first + k.count - 1] = b.point;
        } else if (k.kind == curve_kind::line) {
            int32_t piece[2] = {a.point, b.point};
            m->pieces.add(k.kind, k.layer, piece, 2, plane);
        } else if (k.kind == curve_kind::circle_arc) {
            int32_t piece[3] = {a.point, pts[1], b.point};
            m->pieces.add(k.kind, k.layer, piece, 3, plane);
        } else if (k.kind == curve_kind::ellipse_arc) {
            int32_t piece[4] = {a.point, pts[1], pts[2], b.point};
            m->pieces.add(k.kind, k.layer, piece, 4, plane);
        } else if (!add_bezier_part(rb, m, k, pts, a, b, plane)) {
            return false;
        }
    }
    return true;
}

/* The pieces of every curve, into *out in curve order, with where each
 * curve's begin (piece_begin, ncurves + 1 of them); the pieces left out
 * as short counted in *out_result.
 *
 * The split Bezier pieces first, one after another in curve order: they
 * alone ask for new points, which then come in the order of a walk over
 * the curves. Then stretches of curves on 1 + helpers threads, each into
 * a list of its own: a split Bezier piece from the first step, a curve
 * that repeats an earlier one left for later, a curve off the planes, not
 * made into a shape or whose one piece is itself only marked (as_is); the
 * lists (and the marked curves from g) are then copied into place, and
 * each repeating curve given copies of the pieces of the curve it repeats
 * on its own layer. False when no point could be had. */
bool rebuild_pieces(const rebuild &rb, int helpers, piece_list *out, std::vector<uint32_t> *piece_begin,
                    regions_result *out_result) {
    const geometry &g = rb.g;
    const size_t ncurves = g.curves.size();
    auto in_place = [&](size_t c) { return rb.p.plane_of[c] < 0 || !rb.n.measurable[c]; };
    auto repeats = [&](size_t c) { return !in_place(c) && rb.n.repeat_of[c] >= 0; };
    piece_maker beziers;
    std::vector<uint32_t> bezier_curves;
    for (size_t c = 0; c < ncurves; c++) {
        if (in_place(c) || repeats(c) || !splits_bezier(rb, c, &beziers.chain)) continue;
        bezier_curves.push_back(uint32_t(c));
        if (!add_split_curve(rb, c, &beziers)) return false;
    }
    beziers.first.push_back(uint32_t(beziers.pieces.curves.size()));
    const int64_t stretches = items_for(int64_t(ncurves), helpers, 1 << 15);
    std::vector<piece_maker> made(static_cast<size_t>(stretches));
    std::vector<uint32_t> &count = *piece_begin, points(ncurves + 1, 0), shorts(ncurves, 0);
    std::vector<uint8_t> as_is(ncurves, 0); /* the curve its own one piece: copied from g when placed */
    count.assign(ncurves + 1, 0);
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        piece_maker &m = made[size_t(k)];
        size_t b = size_t(std::lower_bound(bezier_curves.begin(), bezier_curves.end(), uint32_t(first)) -
                          bezier_curves.begin());
        for (size_t c = first; c < last; c++) {
            const geo_curve &curve = g.curves[c];
            if (repeats(c)) continue;
            size_t before = m.pieces.curves.size(), before_points = m.pieces.points.size();
            if (in_place(c)) {
                as_is[c] = 1;
            } else if (b < bezier_curves.size() && bezier_curves[b] == c) {
                for (uint32_t i = beziers.first[b]; i < beziers.first[b + 1]; i++) {
                    const geo_curve &piece = beziers.pieces.curves[i];
                    m.pieces.add(piece.kind, piece.layer, beziers.pieces.points.data() + piece.first, piece.count,
                                 beziers.pieces.plane_of[i]);
                }
                shorts[c] = beziers.shorts[b++];
            } else {
                add_split_curve(rb, c, &m); /* no new points: not a split Bezier piece */
                shorts[c] = m.shorts.back();
                as_is[c] = is_curve_itself(g, c, m.pieces, before);
                if (as_is[c]) m.pieces.drop_from(before);
            }
            count[c + 1] = as_is[c] ? 1 : uint32_t(m.pieces.curves.size() - before);
            points[c + 1] = as_is[c] ? curve.count : uint32_t(m.pieces.points.size() - before_points);
        }
    });
    for (size_t c = 0; c < ncurves; c++) {
        if (repeats(c)) {
            const size_t f = size_t(rb.n.repeat_of[c]);
            count[c + 1] = count[f + 1], points[c + 1] = points[f + 1], shorts[c] = shorts[f];
        }
        out_result->short_removed += shorts[c];
    }
    for (size_t c = 0; c < ncurves; c++) count[c + 1] += count[c], points[c + 1] += points[c];
    out->curves.resize(count[ncurves]);
    out->plane_of.resize(count[ncurves]);
    out->points.resize(points[ncurves]);
    /* Each stretch's pieces into place, then the repeating curves' copies. */
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        const piece_list &from = made[size_t(k)].pieces;
        uint32_t i = 0;
        for (size_t c = first; c < last; c++) {
            if (repeats(c)) continue;
            if (as_is[c]) {
                const geo_curve &k = g.curves[c];
                out->curves[count[c]] = {k.kind, k.layer, points[c], k.count};
                std::copy(g.curve_points.begin() + k.first, g.curve_points.begin() + k.first + k.count,
                          out->points.begin() + points[c]);
                out->plane_of[count[c]] = rb.p.plane_of[c];
                continue;
            }
            uint32_t at = count[c], at_points = points[c];
            for (; at < count[c + 1]; at++, i++) {
                const geo_curve &piece = from.curves[i];
                out->curves[at] = {piece.kind, piece.layer, at_points, piece.count};
                std::copy(from.points.begin() + piece.first, from.points.begin() + piece.first + piece.count,
                          out->points.begin() + at_points);
                out->plane_of[at] = from.plane_of[i];
                at_points += piece.count;
            }
        }
        made[size_t(k)] = piece_maker();
    });
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t, size_t first, size_t last) {
        for (size_t c = first; c < last; c++) {
            if (!repeats(c)) continue;
            const size_t f = size_t(rb.n.repeat_of[c]);
            uint32_t at_points = points[c];
            for (uint32_t at = count[c], i = count[f]; at < count[c + 1]; at++, i++) {
                const geo_curve &piece = out->curves[i];
                out->curves[at] = {piece.kind, g.curves[c].layer, at_points, piece.count};
                std::copy(out->points.begin() + piece.first, out->points.begin() + piece.first + piece.count,
                          out->points.begin() + at_points);
                out->plane_of[at] = out->plane_of[i];
                at_points += piece.count;
            }
        }
    });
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

/* The plane pieces by bucket (the first point of their key, 0 where
 * that is out of range), in piece order within a bucket: (*order)[at[b]
 * .. at[b + 1]) are bucket b's, at npoints + 1 long. The buckets are
 * banded (2^14 of them a band) by stretches of pieces on 1 + helpers
 * threads, each band then counted into its buckets on its own. */
void pieces_by_bucket(const piece_list &pieces, size_t npoints, int helpers, std::vector<uint32_t> *at_out,
                      std::vector<uint32_t> *order_out) {
    const size_t n = pieces.curves.size(), band_bits = 14, nbands = (npoints >> band_bits) + 1;
    const uint32_t none = UINT32_MAX;
    std::vector<uint32_t> bucket_of(n);
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 15);
    std::vector<uint32_t> band_at(size_t(stretches) * nbands, 0); /* [band][stretch] */
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<uint32_t> mine(nbands, 0); /* apart from the neighbours' cache lines */
        for (size_t c = first; c < last; c++) {
            if (pieces.plane_of[c] < 0) {
                bucket_of[c] = none;
                continue;
            }
            const int32_t p0 = key_of(pieces, c).p[0];
            bucket_of[c] = p0 >= 1 && size_t(p0) < npoints ? uint32_t(p0) : 0;
            mine[bucket_of[c] >> band_bits]++;
        }
        for (size_t b = 0; b < nbands; b++) band_at[b * size_t(stretches) + size_t(k)] = mine[b];
    });
    std::vector<uint32_t> band_first(nbands + 1, 0);
    uint32_t running = 0;
    for (size_t i = 0; i < band_at.size(); i++) {
        if (i % size_t(stretches) == 0) band_first[i / size_t(stretches)] = running;
        const uint32_t count = band_at[i];
        band_at[i] = running, running += count;
    }
    band_first[nbands] = running;
    std::vector<uint32_t> banded(running);
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<uint32_t> next(nbands);
        for (size_t b = 0; b < nbands; b++) next[b] = band_at[b * size_t(stretches) + size_t(k)];
        for (size_t c = first; c < last; c++)
            if (bucket_of[c] != none) banded[next[bucket_of[c] >> band_bits]++] = uint32_t(c);
    });
    std::vector<uint32_t> &at = *at_out, &order = *order_out;
    at.assign(npoints + 1, 0);
    order.resize(running);
    for_each_item(int64_t(nbands), helpers, [&](int64_t band) {
        const size_t lo = size_t(band) << band_bits, hi = std::min(npoints, lo + (size_t(1) << band_bits));
        for (uint32_t i = band_first[size_t(band)]; i < band_first[size_t(band) + 1]; i++) at[bucket_of[banded[i]] + 1]++;
        uint32_t sum = band_first[size_t(band)];
        for (size_t b = lo; b < hi; b++) {
            const uint32_t count = at[b + 1];
            at[b + 1] = sum; /* where bucket b's next piece goes, for now */
            sum += count;
        }
        for (uint32_t i = band_first[size_t(band)]; i < band_first[size_t(band) + 1]; i++)
            order[at[bucket_of[banded[i]] + 1]++] = banded[i];
    });
}

/* Overlapping duplicates: of equal pieces the first stays; marks the
 * later ones in *drop. Equal keys share their first point: each bucket
 * of the plane pieces by first point (pieces_by_bucket) has its keys
 * sorted by key_less, so that equal keys come next to one another,
 * earliest first, as in a sort of them all; the buckets on 1 + helpers
 * threads. */
void mark_duplicates(const piece_list &pieces, size_t npoints, int helpers, std::vector<uint8_t> *drop_out) {
    std::vector<uint8_t> &drop = *drop_out;
    drop.assign(pieces.curves.size(), 0);
    std::vector<uint32_t> at, order;
    pieces_by_bucket(pieces, npoints, helpers, &at, &order);
    const int64_t stretches = items_for(int64_t(npoints), helpers, 1 << 16);
    for_each_stretch(npoints, stretches, helpers, [&](int64_t, size_t first, size_t last) {
        std::vector<piece_key> keys;
        for (size_t b = first; b < last; b++) {
            if (at[b + 1] - at[b] < 2) continue;
            keys.clear();
            for (uint32_t i = at[b]; i < at[b + 1]; i++) keys.push_back(key_of(pieces, order[i]));
            std::sort(keys.begin(), keys.end(), key_less);
            for (size_t i = 1; i < keys.size(); i++) {
                if (!key_same(keys[i], keys[i - 1])) continue;
                if (keys[i].kind == int32_t(curve_kind::bezier)) {
                    /* Equal keys are a duplicate only when every control point is. */
                    const geo_curve &x = pieces.curves[keys[i].index], &y = pieces.curves[keys[i - 1].index];
                    bool same = true, reversed = true;
                    for (uint32_t m = 0; m < x.count; m++) {
                        same = same && pieces.points[x.first + m] == pieces.points[y.first + m];
                        reversed = reversed && pieces.points[x.first + m] == pieces.points[y.first + x.count - 1 - m];
                    }
                    if (!same && !reversed) continue;
                }
                /* keys[i - 1] is the earlier (or an equal, already dropped
                 * one that in turn had an earlier twin): drop the later. */
                drop[keys[i].index] = 1;
            }
        }
    });
}

/* Writes the pieces not dropped into g (and p->plane_of), counting the
 * dropped ones as duplicates. */
void keep_pieces(piece_list *pieces, const std::vector<uint8_t> &drop, int helpers, geometry *g, planes *p,
                 regions_result *out) {
    const size_t ncurves = g->curves.size(), n = pieces->curves.size();
    /* Stretches of pieces on the run's threads: each counts what it keeps,
     * then copies it from where the stretches before it end. */
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 16);
    std::vector<size_t> kept_before(size_t(stretches) + 1, 0);
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        kept_before[size_t(k) + 1] = size_t(std::count(drop.begin() + long(first), drop.begin() + long(last), 0));
    });
    for (size_t k = 0; k < size_t(stretches); k++) kept_before[k + 1] += kept_before[k];
    const size_t nkept = kept_before[size_t(stretches)];
    std::vector<geo_curve> kept(nkept);
    std::vector<int32_t> kept_plane(nkept);
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t at = kept_before[size_t(k)];
        for (size_t c = first; c < last; c++)
            if (!drop[c]) kept[at] = pieces->curves[c], kept_plane[at++] = pieces->plane_of[c];
    });
    out->duplicates_removed += int64_t(n - nkept);
    out->pieces_added = int64_t(nkept) - int64_t(ncurves);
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
    if (std::none_of(g.curves.begin(), g.curves.end(), [](const geo_curve &k) { return flat_kind(k.kind); })) return;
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

bool rebuild_curves(geometry *g, const noded_curves &n, find_or_add_fn add_point, void *ctx, int helpers,
                    planes *p, regions_result *out) {
    rebuild rb{*g, n, add_point, ctx, *p, {}};
    const size_t ncurves = g->curves.size();
    rb.split_begin.assign(ncurves + 1, 0);
    for (const split &s : n.splits) rb.split_begin[size_t(s.shape) + 1]++;
    for (size_t c = 0; c < ncurves; c++) rb.split_begin[c + 1] += rb.split_begin[c];
    piece_list pieces;
    {
        std::vector<uint32_t> piece_begin;
        if (!rebuild_pieces(rb, helpers, &pieces, &piece_begin, out)) return false;
    }
    rb.split_begin = std::vector<uint32_t>();
    std::vector<uint8_t> drop;
    mark_duplicates(pieces, g->points.size() + 2, helpers, &drop);
    keep_pieces(&pieces, drop, helpers, g, p, out);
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
