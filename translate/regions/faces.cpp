/* faces.cpp -- the faces of each plane's noded curves, their nesting, and
 * the surfaces, holes and embedded curves and points they give (stages.h).
 *
 * The curves of a plane are edges between nodes (point numbers); each edge
 * has two half-edges, 2e running from its start and 2e + 1 from its end.
 * At every node the half-edges leaving it are sorted counter-clockwise by
 * tangent angle, ties by signed curvature (the one bending more to the left
 * comes later). Arriving at a node by half-edge h, a walk continues with
 * the half-edge just clockwise of h's twin: that keeps the face on the
 * left, so bounded faces are walked counter-clockwise (positive area) and
 * each connected component's unbounded face clockwise (the least area of
 * the component's faces; zero for a component without cycles).
 *
 * A face's walk may run along an edge both ways (a bridge, a dangling
 * branch) and pass a node twice (a pinch). The edges walked both ways are
 * taken out; what remains falls apart at repeated nodes into simple closed
 * cycles: for a bounded face one counter-clockwise (its outline) and any
 * clockwise ones (holes of the same component); for an unbounded face the
 * clockwise outlines the component shows from outside.
 *
 * Nesting: from the leftmost point of a component a ray runs to -x; the
 * first edge of another component it meets, on the side facing the ray's
 * origin, names the face the component lies in: a bounded face, or the
 * unbounded face of a component that lies, in turn, wherever that one
 * does. The ray is taken just above its origin's y (ends exactly at that y
 * count for the edge going up from them), which settles rays along
 * horizontal edges; a ray that meets a node names the face of the wedge
 * about the node it runs into, from the node's order of half-edges (the
 * edges there may leave at one angle, an arc tangent to a line). A grid
 * like the noding step's finds the edges in the ray's row of cells,
 * nearest cells first; it is made band by band of rows (each band's rays
 * with the grid of those rows only, the bands on the run's threads), so
 * that only a few bands' cells are held at once.
 *
 * Memory and threads: no step holds every edge's shape; an edge's shape is
 * made again from the geometry where a step needs it (the same every
 * time), and the per-edge and per-half-edge arrays are let go as soon as
 * the steps after need them no more. So the rays are cast before the faces
 * are walked (they need the order about the nodes and the components, not
 * the faces; the half-edge a ray names gives its face once the walks are
 * done), a face's walk is followed along next_half where a step needs it
 * rather than held, and a large plane's freed memory goes back to the
 * system (free_memory.h) before the result grows. The shapes' measures,
 * the order about the nodes, the faces' sums, the rays, the cycles and the
 * surfaces go in stretches on the run's threads, each into its own slots
 * or counted first and then placed in order, so that the outcome is the
 * same for any number of threads; the numbering of the nodes, the
 * components and the walks follow the half-edges in order on the calling
 * thread. */
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "free_memory.h"
#include "work_items.h"
#include "stages.h"

namespace regions_detail {

namespace {

struct ray_hit {
    double x = -std::numeric_limits<double>::infinity();
    double slope = -std::numeric_limits<double>::infinity(); /* dx/dy there */
    int32_t half = -1; /* the half-edge whose left side faces the origin */
    int32_t node = -1; /* the node met, when the ray runs through one */
};

/* Keeps a meeting at x (through node, or -1) in *best when nearer than what
 * it holds. Meetings at one x are one node's edges, or edges that cross
 * there: a node settles them by its own order of edges (half_hit),
 * else the edge nearer just above the ray's y (the greater slope). */
void keep_hit(double x, double slope, int32_t half, int32_t node, ray_hit *best) {
    bool nearer = x > best->x;
    if (x == best->x) nearer = node >= 0 ? best->node < 0 : best->node < 0 && slope > best->slope;
    if (!nearer) return;
    best->x = x;
    best->slope = slope;
    best->half = half;
    best->node = node;
}

/* The ray's meeting with segment p -> q of half-edges (forward, backward),
 * whose ends are nodes p_node and q_node (-1: a point inside a curve). */
void hit_segment(xy p, xy q, int32_t p_node, int32_t q_node, xy origin, int32_t forward, ray_hit *best) {
    bool p_above = p.y > origin.y, q_above = q.y > origin.y;
    if (p_above == q_above) return;
    double x;
    int32_t node = -1;
    if (p.y == origin.y) x = p.x, node = p_node;
    else if (q.y == origin.y) x = q.x, node = q_node;
    else x = p.x + (origin.y - p.y) * (q.x - p.x) / (q.y - p.y);
    if (!(x < origin.x)) return;
    /* The origin is on the left of a half-edge running downwards. */
    keep_hit(x, (q.x - p.x) / (q.y - p.y), q.y > p.y ? forward + 1 : forward, node, best);
}

/* The same for a circular arc, taken in pieces monotone in y (split at
 * its top and bottom). Its own ends are the numbered points, as for the
 * edges that meet it there. */
void hit_arc(const shape &s, int32_t a_node, int32_t b_node, xy origin, int32_t forward, ray_hit *best) {
    double cuts[4];
    int ncuts = 0;
    cuts[ncuts++] = 0;
    for (double extreme : {PI / 2, 3 * PI / 2}) {
        double at = ccw_angle(s.t0, extreme);
        if (at > 0 && at < s.dt) cuts[ncuts++] = at;
    }
    if (ncuts == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[ncuts++] = s.dt;
    for (int i = 0; i + 1 < ncuts; i++) {
        double a0 = s.t0 + cuts[i], a1 = s.t0 + cuts[i + 1];
        xy p = i == 0 ? s.pa : xy{s.centre.x + s.r * std::cos(a0), s.centre.y + s.r * std::sin(a0)};
        xy q = i + 2 == ncuts ? s.pb : xy{s.centre.x + s.r * std::cos(a1), s.centre.y + s.r * std::sin(a1)};
        bool p_above = p.y > origin.y, q_above = q.y > origin.y;
        if (p_above == q_above) continue;
        bool right = std::cos((a0 + a1) / 2) > 0; /* counter-clockwise runs up there */
        double x;
        int32_t node = -1;
        if (p.y == origin.y) x = p.x, node = i == 0 ? a_node : -1;
        else if (q.y == origin.y) x = q.x, node = i + 2 == ncuts ? b_node : -1;
        else {
            double dy = origin.y - s.centre.y;
            double w = std::sqrt(std::max(0.0, s.r * s.r - dy * dy));
            x = right ? s.centre.x + w : s.centre.x - w;
        }
        if (!(x < origin.x)) continue;
        double dx = x - s.centre.x;
        /* dx/dy of the circle there; at its top or bottom, infinite with the
         * sign of the side (right and below: x grows upwards). */
        double slope = dx != 0 ? -(origin.y - s.centre.y) / dx : ((origin.y < s.centre.y) == right ? 1e300 : -1e300);
        keep_hit(x, slope, right ? forward + 1 : forward, node, best);
    }
}

/* One plane's tracing, step by step: each step below fills its part and
 * later steps read it. Edges are the plane's curves that make shapes (in
 * curve order); half-edge h runs along edge h >> 1, forwards when h is
 * even. An edge's shape is made again from the geometry where a step needs
 * it (edge_shape: the same every time), so that no step holds them all. */
struct plane_faces {
    const geometry *g = nullptr;
    std::vector<int32_t> curve_of_edge;
    std::vector<std::vector<xy>> flat_lines; /* polylines of flat shapes */
    std::vector<int32_t> flat_of;            /* edge -> flat_lines index or -1 (empty
                                                when the plane has no flat shape) */
    double te = 0;                           /* the plane's effective tol */
    grid_band frame;                         /* the grid build_grid makes of every shape */
    std::vector<float> y_lo, y_hi;           /* each shape's box (widened as the grid's),
                                                rounded outwards */
    size_t nodes = 0;                        /* numbered in order of first use */
    std::vector<int32_t> node_of_half;       /* origin node of each half-edge */
    std::vector<double> area_term, length;   /* of each edge */
    std::vector<int32_t> next_half;          /* the walk's step after each half-edge */
    std::vector<int32_t> east_half;          /* node -> the half-edge whose left face holds
                                                the direction +x just above (half_hit) */
    std::vector<int32_t> comp_of_node;
    int32_t ncomp = 0;
    /* Faces: the cycles of next_half, face f's walk the face_first[f + 1] -
     * face_first[f] steps from half-edge face_start[f]. */
    std::vector<int32_t> face_of_half;
    std::vector<int32_t> face_start;
    std::vector<uint32_t> face_first{0};
    std::vector<int32_t> face_comp;
    std::vector<int32_t> outer_face;         /* component -> its unbounded face */
    std::vector<uint8_t> bounded, good;      /* of each face */
    /* Nesting: the face the ray from each component and lone point meets
     * (before the faces are walked, the half-edge whose left face it is). */
    std::vector<int32_t> hit_face, lone_face;
    /* container[c]: the bounded face c lies in directly, or -1; level[c]:
     * how many bounded faces of other components enclose it. */
    std::vector<int32_t> container, level;
    /* The simple cycles of every face. */
    struct cycle {
        uint32_t first, count; /* into cycle_halves */
        double area;
    };
    std::vector<int32_t> cycle_halves;
    std::vector<cycle> cycles;
    std::vector<uint32_t> face_cycles{0};
    std::vector<int32_t> lies_in;            /* face an edge lies inside without bounding it */
    std::vector<uint8_t> bounds;             /* on a non-degenerate cycle of a good face */
    std::vector<int32_t> surface_of_face;
};

/* The ray's meeting with edge e, whose shape is s. */
void hit_shape(const plane_faces &pf, const shape &s, int32_t e, xy origin, ray_hit *best) {
    int32_t a_node = pf.node_of_half[size_t(2 * e)], b_node = pf.node_of_half[size_t(2 * e + 1)];
    if (s.kind == curve_kind::line) {
        hit_segment(s.pa, s.pb, a_node, b_node, origin, 2 * e, best);
    } else if (s.kind == curve_kind::circle_arc) {
        hit_arc(s, a_node, b_node, origin, 2 * e, best);
    } else {
        const std::vector<xy> &line = pf.flat_lines[size_t(pf.flat_of[size_t(e)])];
        for (size_t i = 1; i < line.size(); i++)
            hit_segment(line[i - 1], line[i], i == 1 ? a_node : -1, i + 1 == line.size() ? b_node : -1, origin,
                        2 * e, best);
    }
}

/* One band of rows of the rays' grid: the edges that may meet its rows, in
 * edge order, their shapes, and the grid of the whole plane's frame
 * restricted to those rows (its items index edges and shapes). */
struct ray_band {
    std::vector<int32_t> edges;
    std::vector<shape> shapes;
    grid gr;
};

/* The half-edge whose left face a ray's meeting names, or -1 for none. */
int32_t half_hit(const plane_faces &pf, const ray_hit &hit) {
    if (hit.half < 0) return -1;
    return hit.node >= 0 ? pf.east_half[size_t(hit.node)] : hit.half;
}

/* The nearest meeting of the ray from origin towards -x with an edge of a
 * component other than exclude_comp: the long shapes first, then the
 * occupied cells of the origin's row from its column leftwards, until a
 * meeting lies within the cell at hand (none further on can be nearer).
 * The origin's row is one of the band's. */
ray_hit cast_ray(const plane_faces &pf, const ray_band &band, xy origin, int32_t exclude_comp) {
    ray_hit best;
    const grid &gr = band.gr;
    auto try_edge = [&](int32_t local) {
        int32_t e = band.edges[size_t(local)];
        if (pf.comp_of_node[size_t(pf.node_of_half[size_t(2 * e)])] != exclude_comp)
            hit_shape(pf, band.shapes[size_t(local)], e, origin, &best);
    };
    for (int32_t local : gr.long_shapes) try_edge(local);
    int64_t row = gr.row(origin.y);
    for (int64_t c = gr.find(row, gr.col(origin.x)); c >= 0 && gr.row_at(size_t(c)) == row; c--) {
        for (uint64_t k = gr.start[size_t(c)]; k < gr.start[size_t(c) + 1]; k++) try_edge(gr.items[k]);
        if (best.half >= 0 && best.x >= gr.x0 + double(gr.col_at(size_t(c))) * gr.cell) break;
    }
    return best;
}

int32_t find_root(std::vector<int32_t> &parent, int32_t x) {
    while (parent[size_t(x)] != x) {
        parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        x = parent[size_t(x)];
    }
    return x;
}

/* The shape of edge e, a Bezier piece's control points into *ctrl (which
 * it clears). */
shape edge_shape(const plane_faces &pf, size_t e, std::vector<xy> *ctrl) {
    shape s;
    ctrl->clear();
    make_shape(*pf.g, pf.curve_of_edge[e], ctrl, &s);
    return s;
}

/* The leftmost point of edge e of shape s (an arc's westmost point when it
 * passes). */
xy leftmost(const plane_faces &pf, const shape &s, size_t e) {
    xy best = s.pa.x <= s.pb.x ? s.pa : s.pb;
    if (s.kind == curve_kind::circle_arc) {
        double at = ccw_angle(s.t0, PI);
        if (at > 0 && at < s.dt) best = {s.centre.x - s.r, s.centre.y};
    } else if (s.kind != curve_kind::line) {
        for (const xy &p : pf.flat_lines[size_t(pf.flat_of[e])])
            if (p.x < best.x) best = p;
    }
    return best;
}

/* Runs work(first, last) over stretches of [0, count) on the run's
 * threads, each stretch at least about least_units long; every item is its
 * own slot, so the outcome is the same for any number of threads. */
template <typename F> void in_stretches(size_t count, int helpers, int64_t least_units, F &&work) {
    const int64_t stretches = items_for(int64_t(count), helpers, least_units);
    for_each_item(stretches, helpers, [&](int64_t k) {
        work(size_t(uint64_t(count) * uint64_t(k) / uint64_t(stretches)),
             size_t(uint64_t(count) * uint64_t(k + 1) / uint64_t(stretches)));
    });
}

/* The lone points of g by plane: a point goes to the plane of lowest z
 * within tol of its own z, if any. */
std::vector<std::vector<int32_t>> lone_points_by_plane(const geometry &g, const regions_options &o,
                                                       const planes &p) {
    std::vector<std::pair<double, int32_t>> plane_by_z;
    for (size_t k = 0; k < p.plane_z.size(); k++) plane_by_z.push_back({p.plane_z[k], int32_t(k)});
    std::sort(plane_by_z.begin(), plane_by_z.end());
    std::vector<std::vector<int32_t>> lone_of_plane(p.plane_z.size());
    double tol = std::isfinite(o.tol) && o.tol > 0 ? o.tol : 0;
    for (int32_t q : g.lone_points) {
        if (q < 1 || size_t(q) > g.points.size()) continue;
        double z = g.points[size_t(q) - 1].z;
        auto it = std::lower_bound(plane_by_z.begin(), plane_by_z.end(), std::make_pair(z - tol, INT32_MIN));
        if (it != plane_by_z.end() && std::fabs(it->first - z) <= tol) lone_of_plane[size_t(it->second)].push_back(q);
    }
    return lone_of_plane;
}

/* v rounded to a float no greater (down) or no less than it. */
float float_down(double v) {
    float f = float(v);
    return double(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

float float_up(double v) {
    float f = float(v);
    return double(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

/* Which of the plane's curves make shapes that do not close on themselves
 * (the others bound nothing and count as open), and the plane's effective
 * tol: the largest of its stretches' (effective_tol is the tol or the
 * rounding floor of the largest magnitude, so that is the whole's). */
size_t find_edges(const geometry &g, const std::vector<int32_t> &curves, const regions_options &o,
                  std::vector<uint8_t> *kept, std::vector<size_t> *kept_before, plane_faces *pf) {
    const size_t n = curves.size();
    /* Each stretch holds its shapes (here and in make_plane_edges) while
     * it works: at most 2^16 curves a stretch, whatever the threads. */
    const int64_t stretches = std::max(items_for(int64_t(n), o.helpers, 1 << 15), int64_t(n >> 16) + 1);
    kept->assign(n, 0);
    kept_before->assign(size_t(stretches) + 1, 0);
    std::vector<double> te_of(size_t(stretches), 0);
    for_each_stretch(n, stretches, o.helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<shape> made;
        std::vector<xy> ctrl;
        shape s;
        made.reserve(last - first);
        for (size_t i = first; i < last; i++)
            if (make_shape(g, curves[i], &ctrl, &s) && s.a != s.b) (*kept)[i] = 1, made.push_back(s);
        (*kept_before)[size_t(k) + 1] = made.size();
        te_of[size_t(k)] = effective_tol(o.tol, made);
    });
    for (size_t k = 0; k < size_t(stretches); k++) (*kept_before)[k + 1] += (*kept_before)[k];
    pf->te = *std::max_element(te_of.begin(), te_of.end());
    return kept_before->back();
}

/* The plane's edges: each one's curve, area term, length and box rows,
 * the polylines of the flat ones, the plane's effective tol and the frame
 * of the grid of every shape (margin te * 1.01, as the rays take it). */
void make_plane_edges(const geometry &g, const std::vector<int32_t> &curves, const regions_options &o,
                      plane_faces *pf, regions_result *out) {
    std::vector<uint8_t> kept;
    std::vector<size_t> kept_before;
    const size_t ne = find_edges(g, curves, o, &kept, &kept_before, pf);
    out->open_curves += int64_t(curves.size() - ne);
    if (ne == 0) return;
    const double margin = pf->te * 1.01, inf = std::numeric_limits<double>::infinity();
    pf->curve_of_edge.resize(ne);
    pf->area_term.resize(ne);
    pf->length.resize(ne);
    pf->y_lo.resize(ne);
    pf->y_hi.resize(ne);
    std::vector<double> sizes(ne);
    const int64_t stretches = int64_t(kept_before.size()) - 1;
    std::vector<box> alls(size_t(stretches), box{inf, inf, -inf, -inf});
    std::vector<uint8_t> has_flat(size_t(stretches), 0);
    for_each_stretch(curves.size(), stretches, o.helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<shape> made;
        std::vector<xy> ctrl;
        shape s;
        made.reserve(kept_before[size_t(k) + 1] - kept_before[size_t(k)]);
        for (size_t i = first; i < last; i++)
            if (kept[i]) make_shape(g, curves[i], &ctrl, &s), made.push_back(s);
        std::vector<box> whole;
        std::vector<double> made_sizes;
        shape_bounds(made, ctrl, margin, 0, &whole, &made_sizes, &alls[size_t(k)]);
        for (size_t j = 0, e = kept_before[size_t(k)]; j < made.size(); j++, e++) {
            pf->curve_of_edge[e] = made[j].curve;
            pf->area_term[e] = shape_area_term(made[j], ctrl);
            pf->length[e] = shape_length(made[j], ctrl);
            pf->y_lo[e] = float_down(whole[j].y0), pf->y_hi[e] = float_up(whole[j].y1);
            sizes[e] = made_sizes[j];
            if (made[j].kind == curve_kind::ellipse_arc || made[j].kind == curve_kind::bezier) has_flat[size_t(k)] = 1;
        }
    });
    box all{inf, inf, -inf, -inf};
    for (const box &b : alls) extend_box(&all, b);
    pf->frame.x0 = all.x0, pf->frame.y0 = all.y0, pf->frame.cell = cell_side(std::move(sizes), all, margin);
    if (std::find(has_flat.begin(), has_flat.end(), 1) == has_flat.end()) return; /* flat_of stays empty */
    pf->flat_of.assign(ne, -1);
    std::vector<xy> ctrl;
    for (size_t e = 0; e < ne; e++) {
        curve_kind kind = g.curves[size_t(pf->curve_of_edge[e])].kind;
        if (kind == curve_kind::ellipse_arc || kind == curve_kind::bezier) {
            pf->flat_of[e] = int32_t(pf->flat_lines.size());
            pf->flat_lines.emplace_back();
            shape_polyline(edge_shape(*pf, e, &ctrl), ctrl, 32, &pf->flat_lines.back());
        }
    }
}

/* Nodes (in order of first use) and the origin node of every half-edge;
 * node_index (point number -> node, -1 for none) is left set for the
 * plane's points (clear_nodes sets them back). */
void number_nodes(plane_faces *pf, std::vector<int32_t> &node_index) {
    const geometry &g = *pf->g;
    const size_t ne = pf->curve_of_edge.size();
    pf->node_of_half.resize(2 * ne);
    for (size_t e = 0; e < ne; e++) {
        const geo_curve &k = g.curves[size_t(pf->curve_of_edge[e])];
        for (int end = 0; end < 2; end++) {
            int32_t q = g.curve_points[k.first + (end ? k.count - 1 : 0)];
            if (node_index[size_t(q)] < 0) node_index[size_t(q)] = int32_t(pf->nodes++);
            pf->node_of_half[2 * e + size_t(end)] = node_index[size_t(q)];
        }
    }
}

/* Sets node_index back to -1 for the plane's points. */
void clear_nodes(const plane_faces &pf, std::vector<int32_t> &node_index) {
    const geometry &g = *pf.g;
    for (int32_t c : pf.curve_of_edge) {
        const geo_curve &k = g.curves[size_t(c)];
        node_index[size_t(g.curve_points[k.first])] = -1;
        node_index[size_t(g.curve_points[k.first + k.count - 1])] = -1;
    }
}

/* How a half-edge leaves its node: angle in (-pi, pi], bend the signed
 * curvature. */
struct leaving {
    double angle, bend;
    int32_t half;
};

/* The direction half-edge h of shape s leaves its node, whose shortest
 * curve is shortest long: for a line towards its other end; for a curve
 * towards its point a quarter of that along. That is the tangent with ties
 * settled by curvature (a curve bending left lies further counter-
 * clockwise a little way on), and it stays right where end points were
 * moved by up to tol when they merged. */
leaving leaving_direction(const plane_faces &pf, const shape &s, const std::vector<xy> &ctrl, int32_t h,
                          double shortest) {
    const size_t e = size_t(h >> 1);
    const bool end = h & 1;
    double along = pf.length[e] > 0 ? std::min(0.5, 0.25 * shortest / pf.length[e]) : 0.5;
    xy from = end ? s.pb : s.pa;
    xy to = s.kind == curve_kind::line ? (end ? s.pa : s.pb) : shape_point(s, ctrl, end ? 1 - along : along);
    xy t;
    double kappa;
    shape_tangent(s, ctrl, end, &t, &kappa);
    double a = (to.x != from.x || to.y != from.y) ? std::atan2(to.y - from.y, to.x - from.x) : std::atan2(t.y, t.x);
    return {a == -PI ? PI : a, kappa, h};
}

/* The half-edges leaving node v (around, in increasing order) sorted
 * counter-clockwise into *out: by angle, ties by half-edge, then runs of
 * angles closer than same_direction (one direction) by bend, stably. */
void sort_leaving(const plane_faces &pf, const int32_t *around, uint32_t degree, std::vector<xy> &ctrl,
                  std::vector<leaving> *out) {
    const double same_direction = 1e-12;
    double shortest = std::numeric_limits<double>::infinity();
    for (uint32_t i = 0; i < degree; i++) shortest = std::min(shortest, pf.length[size_t(around[i] >> 1)]);
    out->clear();
    for (uint32_t i = 0; i < degree; i++)
        out->push_back(leaving_direction(pf, edge_shape(pf, size_t(around[i] >> 1), &ctrl), ctrl, around[i], shortest));
    std::sort(out->begin(), out->end(), [](const leaving &x, const leaving &y) {
        return x.angle != y.angle ? x.angle < y.angle : x.half < y.half;
    });
    for (auto run = out->begin(); run != out->end();) {
        auto end = run + 1;
        while (end != out->end() && end->angle - (end - 1)->angle < same_direction) end++;
        if (end - run > 1)
            std::stable_sort(run, end, [](const leaving &x, const leaving &y) { return x.bend < y.bend; });
        run = end;
    }
}

/* The half-edges leaving each node sorted counter-clockwise (sort_leaving),
 * and from that order next_half: after arriving by h, the half-edge just
 * clockwise of h's twin; and east_half: the last half-edge leaving at an
 * angle of 0 or less, or the last of all when every one leaves above (the
 * wedge left of it holds the direction +x just above). Node by node, each
 * into its own slots (a half-edge's next is written at the node it arrives
 * at): stretches of nodes on the run's threads. */
void order_about_nodes(plane_faces *pf, int helpers) {
    const size_t ne = pf->curve_of_edge.size(), nn = pf->nodes;
    std::vector<uint32_t> first(nn + 1, 0);
    for (size_t h = 0; h < 2 * ne; h++) first[size_t(pf->node_of_half[h]) + 1]++;
    for (size_t v = 0; v < nn; v++) first[v + 1] += first[v];
    std::vector<int32_t> around(2 * ne);
    {
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (size_t h = 0; h < 2 * ne; h++) around[fill[size_t(pf->node_of_half[h])]++] = int32_t(h);
    }
    pf->east_half.resize(nn);
    pf->next_half.resize(2 * ne);
    in_stretches(nn, helpers, 1 << 14, [&](size_t first_node, size_t last_node) {
        std::vector<leaving> sorted;
        std::vector<xy> ctrl;
        for (size_t v = first_node; v < last_node; v++) {
            sort_leaving(*pf, around.data() + first[v], first[v + 1] - first[v], ctrl, &sorted);
            const size_t degree = sorted.size();
            for (size_t i = 0; i < degree; i++)
                pf->next_half[size_t(sorted[i].half ^ 1)] = sorted[(i + degree - 1) % degree].half;
            size_t above = 0;
            while (above < degree && !(sorted[above].angle > 0)) above++;
            pf->east_half[v] = sorted[above == 0 ? degree - 1 : above - 1].half;
        }
    });
}

/* The connected components, numbered in order of their lowest node. A
 * set's root is its lowest node (a union hangs the higher root under the
 * lower), so every node's parent is itself or a lower node: going up the
 * nodes, a root takes the next number and any other node its parent's,
 * which the parent array then holds in the parent's place already. */
void find_components(plane_faces *pf) {
    const size_t ne = pf->curve_of_edge.size(), nn = pf->nodes;
    std::vector<int32_t> &parent = pf->comp_of_node;
    parent.resize(nn);
    for (size_t v = 0; v < nn; v++) parent[v] = int32_t(v);
    for (size_t e = 0; e < ne; e++) {
        int32_t a = find_root(parent, pf->node_of_half[2 * e]), b = find_root(parent, pf->node_of_half[2 * e + 1]);
        if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
    }
    int32_t ncomp = 0;
    for (size_t v = 0; v < nn; v++) parent[v] = parent[v] == int32_t(v) ? ncomp++ : parent[size_t(parent[v])];
    pf->ncomp = ncomp;
}

double half_area(const plane_faces &pf, int32_t h) {
    return (h & 1) ? -pf.area_term[size_t(h >> 1)] : pf.area_term[size_t(h >> 1)];
}

/* A face or cycle whose area is within rounding of none for its length
 * (a slit, a face of coincident curves). */
bool degenerate(const plane_faces &pf, double area, double len) {
    return !(std::fabs(area) > std::max(0.5 * pf.te * len, 1e-12 * len * len));
}

/* Calls step(h) for the half-edges of face f's walk in walk order. */
template <typename F> void each_walked(const plane_faces &pf, size_t f, F &&step) {
    int32_t h = pf.face_start[f];
    for (uint32_t i = pf.face_first[f]; i < pf.face_first[f + 1]; i++, h = pf.next_half[size_t(h)]) step(h);
}

/* Walks every face (next_half's cycles, each from its lowest half-edge,
 * in that order), then sums each face's area and length along its walk
 * (stretches of faces on the run's threads), then tells each component's
 * unbounded face (its least area) from the bounded ones, and the bounded
 * faces that are not degenerate (good). Then the nodes' components are
 * done with. */
void walk_faces(plane_faces *pf, int helpers) {
    const size_t ne = pf->curve_of_edge.size();
    pf->face_of_half.assign(2 * ne, -1);
    int32_t f = 0;
    for (size_t h0 = 0; h0 < 2 * ne; h0++) {
        if (pf->face_of_half[h0] >= 0) continue;
        uint32_t steps = 0;
        for (size_t h = h0; pf->face_of_half[h] < 0; h = size_t(pf->next_half[h])) pf->face_of_half[h] = f, steps++;
        pf->face_start.push_back(int32_t(h0));
        pf->face_first.push_back(pf->face_first.back() + steps);
        f++;
    }
    std::vector<double> face_area(static_cast<size_t>(f)), face_length(static_cast<size_t>(f));
    pf->face_comp.resize(size_t(f));
    in_stretches(size_t(f), helpers, 1 << 14, [&](size_t first_face, size_t last_face) {
        for (size_t g = first_face; g < last_face; g++) {
            double area = 0, len = 0;
            each_walked(*pf, g, [&](int32_t h) {
                area += half_area(*pf, h);
                len += pf->length[size_t(h >> 1)];
            });
            face_area[g] = area;
            face_length[g] = len;
            pf->face_comp[g] = pf->comp_of_node[size_t(pf->node_of_half[size_t(pf->face_start[g])])];
        }
    });
    const size_t nf = face_area.size();
    pf->outer_face.assign(size_t(pf->ncomp), -1);
    for (size_t f = 0; f < nf; f++) {
        int32_t c = pf->face_comp[f];
        if (pf->outer_face[size_t(c)] < 0 || face_area[f] < face_area[size_t(pf->outer_face[size_t(c)])])
            pf->outer_face[size_t(c)] = int32_t(f);
    }
    pf->bounded.assign(nf, 0);
    pf->good.assign(nf, 0);
    for (size_t f = 0; f < nf; f++) {
        pf->bounded[f] = pf->outer_face[size_t(pf->face_comp[f])] != int32_t(f);
        pf->good[f] = pf->bounded[f] && !degenerate(*pf, face_area[f], face_length[f]);
    }
    std::vector<int32_t>().swap(pf->comp_of_node);
}

/* The rays of one plane by bands of grid rows: ray r starts at origins[r]
 * (components first, then the lone points) when cast[r]; band b holds rows
 * first_row[b] .. first_row[b + 1] - 1, the rays rays[rays_first[b] ..
 * rays_first[b + 1]) that start there and the edges edges[edges_first[b] ..
 * edges_first[b + 1]) (in edge order) whose boxes come within two rows of
 * them, a superset of the edges entered in those rows. */
struct ray_bands {
    grid rows_of; /* the plane's frame's rows and columns */
    std::vector<xy> origins;
    std::vector<uint8_t> cast;
    std::vector<int64_t> first_row;
    std::vector<uint32_t> rays_first, edges_first;
    std::vector<int32_t> rays, edges;

    size_t count() const { return first_row.size() - 1; }
    size_t band_of(int64_t row) const {
        return size_t(std::upper_bound(first_row.begin(), first_row.end(), row) - first_row.begin()) - 1;
    }
};

/* Cuts the rows of the rays' origins into bands of about equal work (the
 * rays that start in them and the edges whose boxes begin there), each of
 * at least about 32 rows, at most 1,024 bands and about one for 4,096 rays
 * or 8,192 edges: the same bands for any number of threads. */
void cut_ray_bands(const plane_faces &pf, ray_bands *rb) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    size_t nrays = 0;
    for (size_t r = 0; r < rb->origins.size(); r++)
        if (rb->cast[r]) {
            int64_t row = rb->rows_of.row(rb->origins[r].y);
            lo = std::min(lo, row), hi = std::max(hi, row), nrays++;
        }
    rb->first_row.clear();
    if (nrays == 0) {
        rb->first_row = {0, 0};
        return;
    }
    /* Each ray's row and each edge's first row within lo .. hi, by turns. */
    auto each_row = [&](auto &&take) {
        for (size_t r = 0; r < rb->origins.size(); r++)
            if (rb->cast[r]) take(rb->rows_of.row(rb->origins[r].y));
        for (size_t e = 0; e < pf.y_lo.size(); e++) {
            int64_t top = rb->rows_of.row(double(pf.y_hi[e])), bottom = rb->rows_of.row(double(pf.y_lo[e]));
            if (top >= lo && bottom <= hi) take(std::max(bottom, lo));
        }
    };
    uint64_t total = 0;
    each_row([&](int64_t) { total++; });
    const uint64_t span = uint64_t(hi - lo) + 1;
    const size_t nb = size_t(std::max<uint64_t>(
        1, std::min<uint64_t>({std::max<uint64_t>(nrays / 4096, (total - nrays) / 8192), span / 32, 1024})));
    rb->first_row.push_back(lo);
    auto cut_at = [&](int64_t row) {
        if (row > rb->first_row.back()) rb->first_row.push_back(row);
    };
    if (span <= 4 * total + 65536) {
        /* The rows' counts, then cuts where the running count passes each
         * band's share. */
        std::vector<uint32_t> count(span, 0);
        each_row([&](int64_t row) { count[size_t(row - lo)]++; });
        uint64_t running = 0;
        size_t b = 1;
        for (uint64_t i = 0; i < span && b < nb; i++) {
            running += count[i];
            while (b < nb && running >= total * b / nb) cut_at(lo + int64_t(i) + 1), b++;
        }
    } else {
        std::vector<int64_t> rows;
        rows.reserve(total);
        each_row([&](int64_t row) { rows.push_back(row); });
        std::sort(rows.begin(), rows.end());
        for (size_t b = 1; b < nb; b++) cut_at(rows[size_t(total * b / nb)]);
    }
    if (rb->first_row.back() > hi) rb->first_row.pop_back();
    rb->first_row.push_back(hi + 1);
}

/* The edges of every band (ray_bands), from the rows of the edges' boxes
 * (cells_of enters a curve's finer boxes, each within less than a cell of
 * its whole box: two rows more each side cover them). */
void band_edges(const plane_faces &pf, int helpers, ray_bands *rb) {
    const size_t ne = pf.y_lo.size(), nb = rb->count();
    const int64_t lo_row = rb->first_row.front(), hi_row = rb->first_row.back() - 1;
    auto bands_of = [&](size_t e, size_t *b0, size_t *b1) {
        int64_t lo = std::max(rb->rows_of.row(double(pf.y_lo[e])) - 2, lo_row);
        int64_t hi = std::min(rb->rows_of.row(double(pf.y_hi[e])) + 2, hi_row);
        if (lo > hi) return false;
        *b0 = rb->band_of(lo), *b1 = rb->band_of(hi);
        return true;
    };
    const int64_t stretches = items_for(int64_t(ne), helpers, 1 << 15);
    std::vector<uint32_t> at(size_t(stretches) * nb, 0); /* [stretch][band] */
    for_each_stretch(ne, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t b0, b1;
        for (size_t e = first; e < last; e++)
            if (bands_of(e, &b0, &b1))
                for (size_t b = b0; b <= b1; b++) at[size_t(k) * nb + b]++;
    });
    rb->edges_first.assign(nb + 1, 0);
    uint32_t running = 0;
    for (size_t b = 0; b < nb; b++) {
        rb->edges_first[b] = running;
        for (int64_t k = 0; k < stretches; k++) {
            uint32_t n = at[size_t(k) * nb + b];
            at[size_t(k) * nb + b] = running;
            running += n;
        }
    }
    rb->edges_first[nb] = running;
    rb->edges.resize(running);
    for_each_stretch(ne, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t b0, b1;
        for (size_t e = first; e < last; e++)
            if (bands_of(e, &b0, &b1))
                for (size_t b = b0; b <= b1; b++) rb->edges[at[size_t(k) * nb + b]++] = int32_t(e);
    });
}

/* The rays of every band (ray_bands). */
void band_rays(ray_bands *rb) {
    const size_t nb = rb->count();
    rb->rays_first.assign(nb + 1, 0);
    for (size_t r = 0; r < rb->origins.size(); r++)
        if (rb->cast[r]) rb->rays_first[rb->band_of(rb->rows_of.row(rb->origins[r].y)) + 1]++;
    for (size_t b = 0; b < nb; b++) rb->rays_first[b + 1] += rb->rays_first[b];
    std::vector<uint32_t> fill(rb->rays_first.begin(), rb->rays_first.end() - 1);
    rb->rays.resize(rb->rays_first[nb]);
    for (size_t r = 0; r < rb->origins.size(); r++)
        if (rb->cast[r]) rb->rays[fill[rb->band_of(rb->rows_of.row(rb->origins[r].y))]++] = int32_t(r);
}

/* The rays' origins: every component's leftmost point (of its first edge
 * in edge order with the least x there), then the lone points off the
 * curves' ends. */
void ray_origins(const plane_faces &pf, const std::vector<int32_t> &lone, const std::vector<int32_t> &node_index,
                 int helpers, ray_bands *rb) {
    const size_t ne = pf.curve_of_edge.size(), ncomp = size_t(pf.ncomp), block = size_t(1) << 20;
    std::vector<int32_t> left_edge(ncomp, -1);
    {
        /* The edges' least x in blocks of edges on the run's threads, each
         * block then taken in edge order. */
        std::vector<double> least(ncomp, std::numeric_limits<double>::infinity());
        std::vector<double> left_x(std::min(ne, block));
        for (size_t first = 0; first < ne; first += block) {
            const size_t count = std::min(block, ne - first);
            in_stretches(count, helpers, 1 << 15, [&](size_t from, size_t to) {
                std::vector<xy> ctrl;
                for (size_t i = from; i < to; i++) left_x[i] = leftmost(pf, edge_shape(pf, first + i, &ctrl), first + i).x;
            });
            for (size_t e = first; e < first + count; e++) {
                size_t c = size_t(pf.comp_of_node[size_t(pf.node_of_half[2 * e])]);
                if (left_x[e - first] < least[c]) least[c] = left_x[e - first], left_edge[c] = int32_t(e);
            }
        }
    }
    rb->origins.assign(ncomp + lone.size(), xy{std::numeric_limits<double>::infinity(), 0});
    rb->cast.assign(ncomp + lone.size(), 1);
    in_stretches(ncomp, helpers, 1 << 14, [&](size_t first_comp, size_t last_comp) {
        std::vector<xy> ctrl;
        for (size_t c = first_comp; c < last_comp; c++) {
            size_t e = size_t(left_edge[c]);
            rb->origins[c] = leftmost(pf, edge_shape(pf, e, &ctrl), e);
        }
    });
    for (size_t i = 0; i < lone.size(); i++) {
        int32_t q = lone[i];
        if (node_index[size_t(q)] >= 0) rb->cast[ncomp + i] = 0; /* on a curve's end */
        const geo_point &pt = pf.g->points[size_t(q) - 1];
        rb->origins[ncomp + i] = {pt.x, pt.y};
    }
}

/* The half-edge whose left face the ray from every component's leftmost
 * point meets (hit_face) and that of the face every lone point off the
 * curves' ends lies in (lone_face), -1 for none; faces_of_hits makes them
 * faces once the faces are walked. The rays go band by band of the grid's
 * rows on the run's threads, each band with the shapes and the grid of its
 * own rows only. Then the shapes' polylines and rows and the order about
 * the nodes' east half-edges are done with. */
void cast_nesting_rays(plane_faces *pf, const std::vector<int32_t> &lone, const std::vector<int32_t> &node_index,
                       int helpers) {
    const size_t ncomp = size_t(pf->ncomp);
    const double margin = pf->te * 1.01;
    ray_bands rb;
    rb.rows_of.x0 = pf->frame.x0, rb.rows_of.y0 = pf->frame.y0, rb.rows_of.cell = pf->frame.cell;
    ray_origins(*pf, lone, node_index, helpers, &rb);
    cut_ray_bands(*pf, &rb);
    band_edges(*pf, helpers, &rb);
    band_rays(&rb);
    std::vector<int32_t> hit(rb.origins.size(), -1);
    for_each_item(int64_t(rb.count()), helpers, [&](int64_t b) {
        ray_band band;
        band.edges.assign(rb.edges.begin() + rb.edges_first[size_t(b)], rb.edges.begin() + rb.edges_first[size_t(b) + 1]);
        band.shapes.resize(band.edges.size());
        std::vector<xy> ctrl;
        for (size_t i = 0; i < band.edges.size(); i++)
            make_shape(*pf->g, pf->curve_of_edge[size_t(band.edges[i])], &ctrl, &band.shapes[i]);
        grid_band rows = pf->frame;
        rows.row_lo = rb.first_row[size_t(b)], rows.row_hi = rb.first_row[size_t(b) + 1] - 1;
        build_grid(band.shapes, ctrl, margin, 0, &band.gr, nullptr, &rows);
        std::vector<box>().swap(band.gr.bounds); /* the rays test the shapes themselves */
        for (uint32_t i = rb.rays_first[size_t(b)]; i < rb.rays_first[size_t(b) + 1]; i++) {
            size_t r = size_t(rb.rays[i]);
            hit[r] = half_hit(*pf, cast_ray(*pf, band, rb.origins[r], r < ncomp ? int32_t(r) : -1));
        }
    });
    pf->hit_face.assign(hit.begin(), hit.begin() + long(ncomp));
    pf->lone_face.assign(hit.begin() + long(ncomp), hit.end());
    std::vector<std::vector<xy>>().swap(pf->flat_lines);
    std::vector<int32_t>().swap(pf->flat_of);
    std::vector<float>().swap(pf->y_lo);
    std::vector<float>().swap(pf->y_hi);
    std::vector<int32_t>().swap(pf->east_half);
}

/* The rays' half-edges (cast_nesting_rays) made their left faces. */
void faces_of_hits(plane_faces *pf) {
    for (std::vector<int32_t> *hits : {&pf->hit_face, &pf->lone_face})
        for (int32_t &h : *hits)
            if (h >= 0) h = pf->face_of_half[size_t(h)];
}

/* container and level of every component from the rays' faces, resolved
 * along chains of unbounded faces without recursion. */
void resolve_nesting(plane_faces *pf) {
    const int32_t ncomp = pf->ncomp;
    std::vector<int32_t> &container = pf->container, &level = pf->level;
    container.assign(size_t(ncomp), -2);
    level.assign(size_t(ncomp), -1);
    std::vector<int32_t> chain;
    for (int32_t c0 = 0; c0 < ncomp; c0++) {
        chain.clear();
        int32_t c = c0, found = -1;
        for (;;) {
            if (container[size_t(c)] >= -1) {
                found = container[size_t(c)];
                break;
            }
            if (container[size_t(c)] == -3) break; /* a ring of unbounded faces */
            container[size_t(c)] = -3;
            chain.push_back(c);
            int32_t f = pf->hit_face[size_t(c)];
            if (f < 0) break;
            if (pf->bounded[size_t(f)]) {
                found = f;
                break;
            }
            c = pf->face_comp[size_t(f)];
        }
        for (int32_t x : chain) container[size_t(x)] = found;
    }
    std::vector<uint8_t> on_chain(size_t(ncomp), 0);
    for (int32_t c0 = 0; c0 < ncomp; c0++) {
        chain.clear();
        int32_t c = c0;
        while (level[size_t(c)] < 0) {
            int32_t f = container[size_t(c)];
            if (f < 0 || on_chain[size_t(c)]) {
                level[size_t(c)] = 0;
                break;
            }
            on_chain[size_t(c)] = 1;
            chain.push_back(c);
            c = pf->face_comp[size_t(f)];
        }
        for (size_t i = chain.size(); i-- > 0;) {
            int32_t x = chain[i];
            level[size_t(x)] = level[size_t(pf->face_comp[size_t(container[size_t(x)])])] + 1;
            on_chain[size_t(x)] = 0;
        }
    }
}

/* The stack positions of the nodes of one face's walk (split_cycles), by
 * open addressing over a table sized for the face: -1 for a node that is
 * not on the stack. */
struct node_positions {
    std::vector<int32_t> nodes, positions;
    size_t mask = 0;

    void clear_for(size_t walk_length) {
        size_t size = 16;
        while (size < 2 * walk_length) size *= 2;
        nodes.assign(size, -1);
        positions.assign(size, -1);
        mask = size - 1;
    }
    int32_t &at(int32_t node) {
        size_t i = (size_t(uint32_t(node)) * 2654435761u) & mask;
        while (nodes[i] != node && nodes[i] >= 0) i = (i + 1) & mask;
        nodes[i] = node;
        return positions[i];
    }
};

/* What split_cycles finds in one stretch of faces: the kept cycles (first
 * counted from the stretch's own halves), and the boundaries that did not
 * close. Each half-edge's mark goes to the plane's half_mark. */
struct stretch_cycles {
    std::vector<int32_t> halves;
    std::vector<plane_faces::cycle> cycles;
    int64_t broken = 0;
};

const uint8_t lies_in_face = 1, bounds_good_face = 2; /* half_mark values */

/* Takes the cycle that closes on the stack from position `from`, for face
 * f: kept among the stretch's cycles when it is closed and not degenerate
 * (its half-edges marked as bounding f when f is good), else its half-edges
 * only lie in f. */
void close_cycle(const plane_faces &pf, size_t f, std::vector<int32_t> &stack, size_t from, node_positions &at,
                 std::vector<uint8_t> &half_mark, stretch_cycles *sc) {
    plane_faces::cycle cy{uint32_t(sc->halves.size()), uint32_t(stack.size() - from), 0};
    double len = 0;
    for (size_t j = from; j < stack.size(); j++) {
        cy.area += half_area(pf, stack[j]);
        len += pf.length[size_t(stack[j] >> 1)];
        at.at(pf.node_of_half[size_t(stack[j])]) = -1;
        sc->halves.push_back(stack[j]);
    }
    stack.resize(from);
    /* Where crossings were left unsplit (ellipse and Bezier pieces) the
     * curves are no plane arrangement and a walk may not fall apart into
     * closed cycles: such a piece bounds nothing. */
    bool closed = true;
    for (uint32_t j = 0; j < cy.count; j++) {
        int32_t here = sc->halves[cy.first + j];
        int32_t after = sc->halves[cy.first + (j + 1) % cy.count];
        closed = closed && pf.node_of_half[size_t(here ^ 1)] == pf.node_of_half[size_t(after)];
    }
    if (!closed) sc->broken++;
    if (!closed || degenerate(pf, cy.area, len)) {
        for (uint32_t j = cy.first; j < cy.first + cy.count; j++) half_mark[size_t(sc->halves[j])] = lies_in_face;
        sc->halves.resize(cy.first);
    } else {
        if (pf.good[f])
            for (uint32_t j = cy.first; j < cy.first + cy.count; j++) half_mark[size_t(sc->halves[j])] = bounds_good_face;
        sc->cycles.push_back(cy);
    }
}

/* The cycles of faces [first_face, last_face) into *sc, each face's count
 * into face_cycles[f + 1]. */
void split_stretch(const plane_faces &pf, size_t first_face, size_t last_face, std::vector<uint32_t> &face_cycles,
                   std::vector<uint8_t> &half_mark, stretch_cycles *sc) {
    std::vector<int32_t> stack;
    node_positions at;
    /* At most every half-edge walked, each cycle of two or more. */
    const size_t walked = pf.face_first[last_face] - pf.face_first[first_face];
    sc->halves.reserve(walked);
    sc->cycles.reserve(walked / 2);
    for (size_t f = first_face; f < last_face; f++) {
        const size_t cycles_before = sc->cycles.size();
        stack.clear();
        at.clear_for(pf.face_first[f + 1] - pf.face_first[f]);
        each_walked(pf, f, [&](int32_t h) {
            size_t e = size_t(h >> 1);
            if (pf.face_of_half[2 * e] == pf.face_of_half[2 * e + 1]) {
                half_mark[size_t(h)] = lies_in_face;
                return;
            }
            int32_t &u_at = at.at(pf.node_of_half[size_t(h)]);
            if (u_at < 0) u_at = int32_t(stack.size());
            stack.push_back(h);
            int32_t v_at = at.at(pf.node_of_half[size_t(h ^ 1)]);
            if (v_at >= 0) close_cycle(pf, f, stack, size_t(v_at), at, half_mark, sc);
        });
        face_cycles[f + 1] = uint32_t(sc->cycles.size() - cycles_before);
    }
}

/* Every face's walk without the edges it runs both ways, fallen apart at
 * repeated nodes into simple cycles (face_cycles); the edges left out lie
 * in the face (lies_in: of the last face in face order, where both of an
 * edge's faces leave it out). Stretches of faces of about equal walks on
 * the run's threads, their cycles then placed in face order. Then the
 * walks and the half-edges' nodes and faces are done with. */
void split_cycles(plane_faces *pf, int helpers, regions_result *out) {
    const size_t ne = pf->node_of_half.size() / 2, nf = pf->face_comp.size();
    std::vector<uint8_t> half_mark(2 * ne, 0);
    pf->face_cycles.assign(nf + 1, 0);
    const int64_t stretches = items_for(int64_t(2 * ne), helpers, 1 << 15);
    std::vector<size_t> stretch_face(size_t(stretches) + 1, nf);
    for (int64_t k = 0; k < stretches; k++)
        stretch_face[size_t(k)] = size_t(std::lower_bound(pf->face_first.begin(), pf->face_first.end() - 1,
                                                          uint32_t(stretch_begin(2 * ne, k, stretches))) -
                                         pf->face_first.begin());
    std::vector<stretch_cycles> parts(static_cast<size_t>(stretches));
    for_each_item(stretches, helpers, [&](int64_t k) {
        split_stretch(*pf, stretch_face[size_t(k)], stretch_face[size_t(k) + 1], pf->face_cycles, half_mark,
                      &parts[size_t(k)]);
    });
    /* The cycles hold what the surfaces need of the walks. */
    std::vector<int32_t>().swap(pf->next_half);
    std::vector<int32_t>().swap(pf->face_start);
    std::vector<uint32_t>().swap(pf->face_first);
    std::vector<int32_t>().swap(pf->node_of_half);
    std::vector<double>().swap(pf->area_term);
    for (size_t f = 0; f < nf; f++) pf->face_cycles[f + 1] += pf->face_cycles[f];
    std::vector<size_t> halves_before(size_t(stretches) + 1, 0), cycles_before(size_t(stretches) + 1, 0);
    for (size_t k = 0; k < size_t(stretches); k++) {
        halves_before[k + 1] = halves_before[k] + parts[k].halves.size();
        cycles_before[k + 1] = cycles_before[k] + parts[k].cycles.size();
        out->broken_boundaries += parts[k].broken;
    }
    pf->cycle_halves.resize(halves_before.back());
    pf->cycles.resize(cycles_before.back());
    for_each_item(stretches, helpers, [&](int64_t k) {
        stretch_cycles &part = parts[size_t(k)];
        std::copy(part.halves.begin(), part.halves.end(), pf->cycle_halves.begin() + long(halves_before[size_t(k)]));
        for (size_t i = 0; i < part.cycles.size(); i++) {
            plane_faces::cycle cy = part.cycles[i];
            cy.first += uint32_t(halves_before[size_t(k)]);
            pf->cycles[cycles_before[size_t(k)] + i] = cy;
        }
        part = stretch_cycles();
    });
    pf->lies_in.assign(ne, -1);
    pf->bounds.assign(ne, 0);
    in_stretches(ne, helpers, 1 << 15, [&](size_t first_edge, size_t last_edge) {
        for (size_t e = first_edge; e < last_edge; e++)
            for (size_t h = 2 * e; h < 2 * e + 2; h++) {
                if (half_mark[h] == lies_in_face) pf->lies_in[e] = std::max(pf->lies_in[e], pf->face_of_half[h]);
                if (half_mark[h] == bounds_good_face) pf->bounds[e] = 1;
            }
    });
    std::vector<int32_t>().swap(pf->face_of_half);
}

/* The components lying directly in each bounded face, in component order:
 * comps[first[f] .. first[f + 1]). */
struct comps_in_faces {
    std::vector<uint32_t> first;
    std::vector<int32_t> comps;
};

comps_in_faces components_in_faces(const plane_faces &pf) {
    const size_t nf = pf.face_comp.size();
    comps_in_faces in;
    in.first.assign(nf + 1, 0);
    for (int32_t c = 0; c < pf.ncomp; c++)
        if (pf.container[size_t(c)] >= 0) in.first[size_t(pf.container[size_t(c)]) + 1]++;
    for (size_t f = 0; f < nf; f++) in.first[f + 1] += in.first[f];
    in.comps.resize(in.first[nf]);
    std::vector<uint32_t> fill(in.first.begin(), in.first.end() - 1);
    for (int32_t c = 0; c < pf.ncomp; c++)
        if (pf.container[size_t(c)] >= 0) in.comps[fill[size_t(pf.container[size_t(c)])]++] = c;
    return in;
}

/* Calls loop(i) for every cycle i that is a loop of face f's surface, in
 * loop order, when f gives one (a good face of even level, or any with
 * every face a surface, with an outline): its largest counter-clockwise
 * cycle the outline first, then its clockwise ones and the outer outlines
 * of the components lying directly in it, the holes; false when f gives
 * none. */
template <typename F>
bool surface_cycles(const plane_faces &pf, const regions_options &o, const comps_in_faces &in, size_t f, F &&loop) {
    if (!pf.good[f]) return false;
    int32_t lv = pf.level[size_t(pf.face_comp[f])];
    if (o.mode != surface_mode::all && lv % 2 != 0) return false;
    const std::vector<plane_faces::cycle> &cycles = pf.cycles;
    int32_t outline = -1;
    for (uint32_t i = pf.face_cycles[f]; i < pf.face_cycles[f + 1]; i++)
        if (cycles[i].area > 0 && (outline < 0 || cycles[i].area > cycles[size_t(outline)].area))
            outline = int32_t(i);
    if (outline < 0) return false;
    loop(size_t(outline));
    for (uint32_t i = pf.face_cycles[f]; i < pf.face_cycles[f + 1]; i++)
        if (cycles[i].area < 0) loop(size_t(i));
    for (uint32_t j = in.first[f]; j < in.first[f + 1]; j++) {
        size_t of = size_t(pf.outer_face[size_t(in.comps[j])]);
        for (uint32_t i = pf.face_cycles[of]; i < pf.face_cycles[of + 1]; i++)
            if (cycles[i].area < 0) loop(size_t(i));
    }
    return true;
}

/* Writes the cycle as a loop of signed curve numbers at *at, starting at
 * its lowest curve number (the direction stays). */
void write_loop(const plane_faces &pf, const plane_faces::cycle &cy, int32_t *at) {
    uint32_t start = 0;
    for (uint32_t j = 0; j < cy.count; j++)
        if (pf.cycle_halves[cy.first + j] >> 1 < pf.cycle_halves[cy.first + start] >> 1) start = j;
    for (uint32_t j = 0; j < cy.count; j++) {
        int32_t h = pf.cycle_halves[cy.first + (start + j) % cy.count];
        int32_t number = pf.curve_of_edge[size_t(h >> 1)] + 1;
        at[j] = (h & 1) ? -number : number;
    }
}

/* The layer with most of the cycle's length. */
int32_t layer_of_cycle(const plane_faces &pf, const geometry &g, const plane_faces::cycle &cy,
                       std::vector<std::pair<int32_t, double>> &by_layer) {
    by_layer.clear();
    for (uint32_t j = 0; j < cy.count; j++) {
        size_t e = size_t(pf.cycle_halves[cy.first + j] >> 1);
        int32_t layer = g.curves[size_t(pf.curve_of_edge[e])].layer;
        auto it = std::find_if(by_layer.begin(), by_layer.end(), [&](const std::pair<int32_t, double> &x) { return x.first == layer; });
        if (it == by_layer.end()) by_layer.push_back({layer, pf.length[e]});
        else it->second += pf.length[e];
    }
    std::sort(by_layer.begin(), by_layer.end());
    double most = -1;
    int32_t layer = 0;
    for (const auto &x : by_layer)
        if (x.second > most) most = x.second, layer = x.first;
    return layer;
}

/* What a stretch of faces adds to the result: surfaces, loops, the loops'
 * curves and hole loops (counted first, then where they begin). */
struct surfaces_count {
    uint64_t surfaces = 0, loops = 0, curves = 0, holes = 0;
};

/* Surfaces: the faces that give one (surface_cycles), appended to out in
 * face order with their loops (surface_of_face names each face's). The
 * faces in stretches on the run's threads: each stretch counted, then
 * written from where the stretches before it end. */
void make_surfaces(plane_faces *pf, const geometry &g, const regions_options &o, regions_result *out) {
    const size_t nf = pf->face_comp.size();
    pf->surface_of_face.assign(nf, -1);
    const comps_in_faces in = components_in_faces(*pf);
    const int64_t stretches = items_for(int64_t(nf), o.helpers, 1 << 14);
    std::vector<surfaces_count> at(size_t(stretches) + 1);
    for_each_stretch(nf, stretches, o.helpers, [&](int64_t k, size_t first, size_t last) {
        surfaces_count &n = at[size_t(k) + 1];
        for (size_t f = first; f < last; f++) {
            uint64_t loops = 0;
            if (!surface_cycles(*pf, o, in, f, [&](size_t i) { loops++, n.curves += pf->cycles[i].count; })) continue;
            n.surfaces++, n.loops += loops, n.holes += loops - 1;
        }
    });
    at[0] = {out->surfaces.size(), regions_loop_count(*out), out->loop_curves.size(), out->hole_loops.size()};
    for (size_t k = 0; k < size_t(stretches); k++) {
        at[k + 1].surfaces += at[k].surfaces, at[k + 1].loops += at[k].loops;
        at[k + 1].curves += at[k].curves, at[k + 1].holes += at[k].holes;
    }
    const surfaces_count &total = at[size_t(stretches)];
    out->holes += int64_t(total.holes - at[0].holes);
    out->surfaces.resize(total.surfaces);
    out->loop_first.resize(total.loops + 1);
    out->loop_curves.resize(total.curves);
    out->hole_loops.resize(total.holes);
    for_each_stretch(nf, stretches, o.helpers, [&](int64_t k, size_t first, size_t last) {
        surfaces_count n = at[size_t(k)];
        std::vector<std::pair<int32_t, double>> by_layer;
        for (size_t f = first; f < last; f++) {
            regions_surface surf;
            surf.first_hole = n.holes;
            int32_t outline = -1;
            bool made = surface_cycles(*pf, o, in, f, [&](size_t i) {
                const plane_faces::cycle &cy = pf->cycles[i];
                write_loop(*pf, cy, out->loop_curves.data() + n.curves);
                n.curves += cy.count;
                out->loop_first[++n.loops] = n.curves;
                if (outline < 0) outline = int32_t(i), surf.outer_loop = int32_t(n.loops);
                else out->hole_loops[n.holes++] = int32_t(n.loops);
                surf.area += cy.area;
            });
            if (!made) continue;
            surf.layer = layer_of_cycle(*pf, g, pf->cycles[size_t(outline)], by_layer);
            pf->surface_of_face[f] = int32_t(n.surfaces);
            out->surfaces[n.surfaces++] = surf;
        }
    });
}

/* The face's surface, or -1: for a bounded face its own, for an unbounded
 * one that of the face its component lies in. */
int32_t surface_around(const plane_faces &pf, int32_t f) {
    if (f < 0) return -1;
    if (!pf.bounded[size_t(f)]) f = pf.container[size_t(pf.face_comp[size_t(f)])];
    return f < 0 ? -1 : pf.surface_of_face[size_t(f)];
}

/* Appends to *list the numbers item(j) of j in [0, n) that lie in a surface
 * (surface_of(j) >= 0, from first_surface on), grouped by surface in
 * surface order (a stable sort), and sets each of those surfaces' first
 * entry (*first_of(surface)). */
template <typename Surface, typename Item, typename First>
void group_by_surface(size_t n, size_t first_surface, size_t nsurfaces, Surface &&surface_of, Item &&item,
                      First &&first_of, std::vector<int32_t> *list) {
    std::vector<uint64_t> at(nsurfaces - first_surface + 1, 0);
    for (size_t j = 0; j < n; j++) {
        int32_t s = surface_of(j);
        if (s >= 0) at[size_t(s) - first_surface + 1]++;
    }
    at[0] = list->size();
    for (size_t i = 0; i + first_surface < nsurfaces; i++) at[i + 1] += at[i], *first_of(i + first_surface) = at[i];
    list->resize(at.back());
    for (size_t j = 0; j < n; j++) {
        int32_t s = surface_of(j);
        if (s >= 0) (*list)[at[size_t(s) - first_surface]++] = item(j);
    }
}

/* Where a face's curves and points that bound nothing go: the surface of
 * the face they lie in (for an unbounded face, of the face its component
 * lies in); a point once in each surface. Curves that bound no good face
 * count as open; those of a face of no area for its length (curves within
 * about tol of each other, left over from near-duplicates) are no
 * surface's. The plane's surfaces are out's from first_surface on. */
void embed_the_rest(const plane_faces &pf, const std::vector<int32_t> &lone, size_t first_surface,
                    regions_result *out) {
    const size_t ne = pf.curve_of_edge.size(), ns = out->surfaces.size();
    for (size_t e = 0; e < ne; e++)
        if (!pf.bounds[e]) out->open_curves++;
    group_by_surface(
        ne, first_surface, ns,
        [&](size_t e) { return pf.bounds[e] || pf.lies_in[e] < 0 ? -1 : surface_around(pf, pf.lies_in[e]); },
        [&](size_t e) { return pf.curve_of_edge[e] + 1; },
        [&](size_t s) { return &out->surfaces[s].first_curve; }, &out->embedded_curves);
    const size_t points_before = out->embedded_points.size();
    group_by_surface(
        lone.size(), first_surface, ns, [&](size_t i) { return surface_around(pf, pf.lone_face[i]); },
        [&](size_t i) { return lone[i]; }, [&](size_t s) { return &out->surfaces[s].first_point; },
        &out->embedded_points);
    /* A point listed twice in a surface is kept where it first comes. */
    std::vector<int32_t> &pts = out->embedded_points;
    size_t kept = points_before;
    for (size_t s = first_surface; s < ns; s++) {
        const size_t from = size_t(out->surfaces[s].first_point);
        const size_t to = s + 1 < ns ? size_t(out->surfaces[s + 1].first_point) : pts.size();
        out->surfaces[s].first_point = kept;
        const size_t start = kept;
        for (size_t j = from; j < to; j++)
            if (std::find(pts.begin() + long(start), pts.begin() + long(kept), pts[j]) == pts.begin() + long(kept))
                pts[kept++] = pts[j];
    }
    pts.resize(kept);
}

} // namespace

/* Edges of a plane whose working arrays are worth handing back to the
 * system once its cycles are found. */
const size_t big_plane = size_t(1) << 20;

regions_status trace_faces(const geometry &g, const regions_options &o, const planes &p,
                           regions_result *out) {
    std::vector<int32_t> node_index(g.points.size() + 1, -1); /* per plane, reset after */
    std::vector<std::vector<int32_t>> planes_curves(p.plane_z.size());
    {
        std::vector<size_t> count(p.plane_z.size(), 0);
        for (int32_t k : p.plane_of)
            if (k >= 0) count[size_t(k)]++;
        for (size_t k = 0; k < count.size(); k++) planes_curves[k].reserve(count[k]);
    }
    for (size_t c = 0; c < g.curves.size(); c++)
        if (p.plane_of[c] >= 0) planes_curves[size_t(p.plane_of[c])].push_back(int32_t(c));
    const std::vector<std::vector<int32_t>> lone_of_plane = lone_points_by_plane(g, o, p);

    for (size_t k = 0; k < planes_curves.size(); k++) {
        plane_faces pf;
        pf.g = &g;
        make_plane_edges(g, planes_curves[k], o, &pf, out);
        std::vector<int32_t>().swap(planes_curves[k]); /* the edges hold what it told */
        if (pf.curve_of_edge.empty()) continue;
        number_nodes(&pf, node_index);
        order_about_nodes(&pf, o.helpers);
        find_components(&pf);
        cast_nesting_rays(&pf, lone_of_plane[k], node_index, o.helpers);
        walk_faces(&pf, o.helpers);
        faces_of_hits(&pf);
        resolve_nesting(&pf);
        split_cycles(&pf, o.helpers, out);
        if (pf.curve_of_edge.size() >= big_plane) give_back_free_memory(); /* before the result grows */
        const size_t first_surface = out->surfaces.size();
        make_surfaces(&pf, g, o, out);
        embed_the_rest(pf, lone_of_plane[k], first_surface, out);
        clear_nodes(pf, node_index);
    }
    return regions_status::ok;
}

} // namespace regions_detail
