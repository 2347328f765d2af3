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
 * count for the edge going up from them), which settles rays through nodes
 * and along horizontal edges. A grid like the noding step's finds the edges
 * in the ray's row of cells, nearest cells first. */
#include <algorithm>
#include <cmath>
#include <limits>

#include "work_items.h"
#include "stages.h"

namespace regions_detail {

namespace {

const double pi = 3.14159265358979323846;

struct ray_hit {
    double x = -std::numeric_limits<double>::infinity();
    double slope = -std::numeric_limits<double>::infinity(); /* dx/dy there */
    int32_t half = -1; /* the half-edge whose left side faces the origin */
};

/* The ray's meeting with segment p -> q of half-edges (forward, backward):
 * kept in *best when nearer than what it holds. */
void hit_segment(xy p, xy q, xy origin, int32_t forward, ray_hit *best) {
    bool p_above = p.y > origin.y, q_above = q.y > origin.y;
    if (p_above == q_above) return;
    double x;
    if (p.y == origin.y) x = p.x;
    else if (q.y == origin.y) x = q.x;
    else x = p.x + (origin.y - p.y) * (q.x - p.x) / (q.y - p.y);
    if (!(x < origin.x)) return;
    double slope = (q.x - p.x) / (q.y - p.y);
    if (x > best->x || (x == best->x && slope > best->slope)) {
        best->x = x;
        best->slope = slope;
        /* The origin is on the left of a half-edge running downwards. */
        best->half = q.y > p.y ? forward + 1 : forward;
    }
}

/* The same for a circular arc, taken in pieces monotone in y (split at
 * its top and bottom). Its own ends are the numbered points, as for the
 * edges that meet it there. */
void hit_arc(const shape &s, xy origin, int32_t forward, ray_hit *best) {
    double cuts[4];
    int ncuts = 0;
    cuts[ncuts++] = 0;
    for (double extreme : {pi / 2, 3 * pi / 2}) {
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
        if (p.y == origin.y) x = p.x;
        else if (q.y == origin.y) x = q.x;
        else {
            double dy = origin.y - s.centre.y;
            double w = std::sqrt(std::max(0.0, s.r * s.r - dy * dy));
            x = right ? s.centre.x + w : s.centre.x - w;
        }
        if (!(x < origin.x)) continue;
        double dx = x - s.centre.x;
        double slope = dx != 0 ? -(origin.y - s.centre.y) / dx : (right ? -1e300 : 1e300);
        if (x > best->x || (x == best->x && slope > best->slope)) {
            best->x = x;
            best->slope = slope;
            best->half = right ? forward + 1 : forward;
        }
    }
}

struct plane_faces {
    std::vector<shape> shapes;
    std::vector<xy> ctrl;
    std::vector<std::vector<xy>> flat_lines; /* polylines of flat shapes */
    std::vector<int32_t> flat_of;            /* shape -> flat_lines index or -1 */
    std::vector<int32_t> node_of_half;       /* origin node of each half-edge */
    std::vector<int32_t> comp_of_node;
    std::vector<int32_t> face_of_half;
    std::vector<int32_t> next_half;
    grid gr;
};

void hit_shape(const plane_faces &pf, int32_t e, xy origin, ray_hit *best) {
    const shape &s = pf.shapes[size_t(e)];
    if (s.kind == curve_kind::line) {
        hit_segment(s.pa, s.pb, origin, 2 * e, best);
    } else if (s.kind == curve_kind::circle_arc) {
        hit_arc(s, origin, 2 * e, best);
    } else {
        const std::vector<xy> &line = pf.flat_lines[size_t(pf.flat_of[size_t(e)])];
        for (size_t i = 1; i < line.size(); i++) hit_segment(line[i - 1], line[i], origin, 2 * e, best);
    }
}

/* The nearest meeting of the ray from origin towards -x with an edge of a
 * component other than exclude_comp: the long shapes first, then the
 * occupied cells of the origin's row from its column leftwards, until a
 * meeting lies within the cell at hand (none further on can be nearer). */
ray_hit cast_ray(const plane_faces &pf, xy origin, int32_t exclude_comp) {
    ray_hit best;
    const grid &gr = pf.gr;
    auto other = [&](int32_t e) { return pf.comp_of_node[size_t(pf.node_of_half[size_t(2 * e)])] != exclude_comp; };
    for (int32_t e : gr.long_shapes)
        if (other(e)) hit_shape(pf, e, origin, &best);
    int64_t row = gr.row(origin.y);
    for (int64_t c = gr.find(row, gr.col(origin.x)); c >= 0 && gr.rows[size_t(c)] == row; c--) {
        for (uint64_t k = gr.start[size_t(c)]; k < gr.start[size_t(c) + 1]; k++)
            if (other(gr.items[k])) hit_shape(pf, gr.items[k], origin, &best);
        if (best.half >= 0 && best.x >= gr.x0 + double(gr.cols[size_t(c)]) * gr.cell) break;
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

/* The leftmost point of a shape (an arc's westmost point when it passes). */
xy leftmost(const plane_faces &pf, int32_t e) {
    const shape &s = pf.shapes[size_t(e)];
    xy best = s.pa.x <= s.pb.x ? s.pa : s.pb;
    if (s.kind == curve_kind::circle_arc) {
        double at = ccw_angle(s.t0, pi);
        if (at > 0 && at < s.dt) best = {s.centre.x - s.r, s.centre.y};
    } else if (s.kind != curve_kind::line) {
        for (const xy &p : pf.flat_lines[size_t(pf.flat_of[size_t(e)])])
            if (p.x < best.x) best = p;
    }
    return best;
}

} // namespace

regions_status trace_faces(const geometry &g, const regions_options &o, const planes &p,
                           regions_result *out) {
    std::vector<int32_t> node_index(g.points.size() + 1, -1); /* per plane, reset after */
    std::vector<int32_t> node_at;                              /* cycle splitting */
    std::vector<std::vector<int32_t>> planes_curves(p.plane_z.size());
    for (size_t c = 0; c < g.curves.size(); c++)
        if (p.plane_of[c] >= 0) planes_curves[size_t(p.plane_of[c])].push_back(int32_t(c));

    /* Lone points by plane. */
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

    for (size_t k = 0; k < planes_curves.size(); k++) {
        plane_faces pf;
        {
            std::vector<uint8_t> made;
            make_shapes(g, planes_curves[k], o.helpers, &pf.shapes, &pf.ctrl, &made);
            size_t kept = 0;
            for (size_t i = 0; i < made.size(); i++) {
                if (made[i] && pf.shapes[i].a != pf.shapes[i].b) pf.shapes[kept++] = pf.shapes[i];
                else out->open_curves++;
            }
            pf.shapes.resize(kept);
        }
        const size_t ne = pf.shapes.size();
        if (ne == 0) continue;
        pf.flat_of.assign(ne, -1);
        for (size_t e = 0; e < ne; e++)
            if (pf.shapes[e].kind == curve_kind::ellipse_arc || pf.shapes[e].kind == curve_kind::bezier) {
                pf.flat_of[e] = int32_t(pf.flat_lines.size());
                pf.flat_lines.emplace_back();
                shape_polyline(pf.shapes[e], pf.ctrl, 32, &pf.flat_lines.back());
            }
        const double te = effective_tol(o.tol, pf.shapes);

        /* Nodes, half-edges and their order about each node. */
        std::vector<int32_t> node_points;
        pf.node_of_half.resize(2 * ne);
        for (size_t e = 0; e < ne; e++)
            for (int end = 0; end < 2; end++) {
                int32_t q = end ? pf.shapes[e].b : pf.shapes[e].a;
                if (node_index[size_t(q)] < 0) {
                    node_index[size_t(q)] = int32_t(node_points.size());
                    node_points.push_back(q);
                }
                pf.node_of_half[2 * e + size_t(end)] = node_index[size_t(q)];
            }
        const size_t nn = node_points.size();
        std::vector<double> area_term(ne);
        std::vector<double> length(ne);
        /* Edge by edge and node by node below, each into its own slots:
         * stretches of them on the run's threads. */
        auto in_stretches = [&](size_t count, auto &&work) {
            const int64_t stretches = items_for(int64_t(count), o.helpers, 1 << 15);
            for_each_item(stretches, o.helpers, [&](int64_t k) {
                work(size_t(uint64_t(count) * uint64_t(k) / uint64_t(stretches)),
                     size_t(uint64_t(count) * uint64_t(k + 1) / uint64_t(stretches)));
            });
        };
        in_stretches(ne, [&](size_t first_edge, size_t last_edge) {
            for (size_t e = first_edge; e < last_edge; e++) {
                area_term[e] = shape_area_term(pf.shapes[e], pf.ctrl);
                length[e] = shape_length(pf.shapes[e], pf.ctrl);
            }
        });
        /* The direction a half-edge leaves its node: towards its point a
         * quarter of the node's shortest curve along. That is the tangent
         * with ties settled by curvature (a curve bending left lies further
         * counter-clockwise a little way on), and it stays right where end
         * points were moved by up to tol when they merged. */
        std::vector<double> shortest(nn, std::numeric_limits<double>::infinity());
        for (size_t h = 0; h < 2 * ne; h++)
            shortest[size_t(pf.node_of_half[h])] = std::min(shortest[size_t(pf.node_of_half[h])], length[h >> 1]);
        std::vector<double> angle(2 * ne), bend(2 * ne);
        in_stretches(ne, [&](size_t first_edge, size_t last_edge) {
        for (size_t e = first_edge; e < last_edge; e++)
            for (int end = 0; end < 2; end++) {
                const shape &s = pf.shapes[e];
                size_t h = 2 * e + size_t(end);
                double along = length[e] > 0 ? std::min(0.5, 0.25 * shortest[size_t(pf.node_of_half[h])] / length[e]) : 0.5;
                xy from = end ? s.pb : s.pa;
                xy to = shape_point(s, pf.ctrl, end ? 1 - along : along);
                xy t;
                double kappa;
                shape_tangent(s, pf.ctrl, end == 1, &t, &kappa);
                double a = (to.x != from.x || to.y != from.y) ? std::atan2(to.y - from.y, to.x - from.x)
                                                              : std::atan2(t.y, t.x);
                angle[h] = a == -pi ? pi : a;
                bend[h] = kappa;
            }
        });
        std::vector<uint32_t> first(nn + 1, 0);
        for (size_t h = 0; h < 2 * ne; h++) first[size_t(pf.node_of_half[h]) + 1]++;
        for (size_t v = 0; v < nn; v++) first[v + 1] += first[v];
        std::vector<int32_t> around(2 * ne);
        {
            std::vector<uint32_t> fill(first.begin(), first.end() - 1);
            for (size_t h = 0; h < 2 * ne; h++) around[fill[size_t(pf.node_of_half[h])]++] = int32_t(h);
        }
        /* Angles closer than this are one direction, told apart by bend. */
        const double same_direction = 1e-12;
        std::vector<uint32_t> position(2 * ne);
        in_stretches(nn, [&](size_t first_node, size_t last_node) {
        for (size_t v = first_node; v < last_node; v++) {
            auto b = around.begin() + first[v], e = around.begin() + first[v + 1];
            std::sort(b, e, [&](int32_t x, int32_t y) {
                return angle[size_t(x)] != angle[size_t(y)] ? angle[size_t(x)] < angle[size_t(y)] : x < y;
            });
            for (auto run = b; run != e;) {
                auto end = run + 1;
                while (end != e && angle[size_t(*end)] - angle[size_t(*(end - 1))] < same_direction) end++;
                if (end - run > 1)
                    std::stable_sort(run, end, [&](int32_t x, int32_t y) { return bend[size_t(x)] < bend[size_t(y)]; });
                run = end;
            }
            for (uint32_t i = first[v]; i < first[v + 1]; i++) position[size_t(around[i])] = i - first[v];
        }
        });
        pf.next_half.resize(2 * ne);
        for (size_t h = 0; h < 2 * ne; h++) {
            size_t twin = h ^ 1;
            size_t v = size_t(pf.node_of_half[twin]);
            uint32_t deg = first[v + 1] - first[v];
            pf.next_half[h] = around[first[v] + (position[twin] + deg - 1) % deg];
        }
        std::vector<double>().swap(shortest);
        std::vector<double>().swap(angle);
        std::vector<double>().swap(bend);
        std::vector<uint32_t>().swap(position);
        std::vector<uint32_t>().swap(first);
        std::vector<int32_t>().swap(around);

        /* Components. */
        std::vector<int32_t> parent(nn);
        for (size_t v = 0; v < nn; v++) parent[v] = int32_t(v);
        for (size_t e = 0; e < ne; e++) {
            int32_t a = find_root(parent, pf.node_of_half[2 * e]), b = find_root(parent, pf.node_of_half[2 * e + 1]);
            if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
        }
        pf.comp_of_node.resize(nn);
        std::vector<int32_t> comp_id(nn, -1);
        int32_t ncomp = 0;
        for (size_t v = 0; v < nn; v++) {
            int32_t r = find_root(parent, int32_t(v));
            if (comp_id[size_t(r)] < 0) comp_id[size_t(r)] = ncomp++;
            pf.comp_of_node[v] = comp_id[size_t(r)];
        }

        /* Faces: walks of next_half; their half-edges in walk order. */
        auto half_area = [&](int32_t h) { return (h & 1) ? -area_term[size_t(h >> 1)] : area_term[size_t(h >> 1)]; };
        pf.face_of_half.assign(2 * ne, -1);
        std::vector<int32_t> walk;            /* all faces' half-edges, face after face */
        std::vector<uint32_t> face_first{0};
        std::vector<double> face_area, face_length;
        std::vector<int32_t> face_comp;
        for (size_t h0 = 0; h0 < 2 * ne; h0++) {
            if (pf.face_of_half[h0] >= 0) continue;
            int32_t f = int32_t(face_area.size());
            double area = 0, len = 0;
            size_t h = h0;
            while (pf.face_of_half[h] < 0) {
                pf.face_of_half[h] = f;
                walk.push_back(int32_t(h));
                area += half_area(int32_t(h));
                len += length[h >> 1];
                h = size_t(pf.next_half[h]);
            }
            face_first.push_back(uint32_t(walk.size()));
            face_area.push_back(area);
            face_length.push_back(len);
            face_comp.push_back(pf.comp_of_node[size_t(pf.node_of_half[h0])]);
        }
        const size_t nf = face_area.size();
        std::vector<int32_t> outer_face(size_t(ncomp), -1);
        for (size_t f = 0; f < nf; f++) {
            int32_t c = face_comp[f];
            if (outer_face[size_t(c)] < 0 || face_area[f] < face_area[size_t(outer_face[size_t(c)])])
                outer_face[size_t(c)] = int32_t(f);
        }
        auto degenerate = [&](double area, double len) {
            return !(std::fabs(area) > std::max(0.5 * te * len, 1e-12 * len * len));
        };
        std::vector<uint8_t> bounded(nf, 0), good(nf, 0);
        for (size_t f = 0; f < nf; f++) {
            bounded[f] = outer_face[size_t(face_comp[f])] != int32_t(f);
            good[f] = bounded[f] && !degenerate(face_area[f], face_length[f]);
        }

        /* Nesting. */
        build_grid(pf.shapes, pf.ctrl, te * 1.01, o.helpers, &pf.gr);
        std::vector<box>().swap(pf.gr.bounds); /* the rays test the shapes themselves */
        std::vector<xy> comp_left(size_t(ncomp), xy{std::numeric_limits<double>::infinity(), 0});
        for (size_t e = 0; e < ne; e++) {
            int32_t c = pf.comp_of_node[size_t(pf.node_of_half[2 * e])];
            xy l = leftmost(pf, int32_t(e));
            if (l.x < comp_left[size_t(c)].x) comp_left[size_t(c)] = l;
        }
        /* hit_face[c]: the face the ray from c meets, -1 for none. */
        std::vector<int32_t> hit_face(size_t(ncomp), -1);
        auto in_stretches_of = [&](size_t count, auto &&work) {
            const int64_t stretches = items_for(int64_t(count), o.helpers, 256);
            for_each_item(stretches, o.helpers, [&](int64_t k) {
                size_t first_item = size_t(uint64_t(count) * uint64_t(k) / uint64_t(stretches));
                size_t last_item = size_t(uint64_t(count) * uint64_t(k + 1) / uint64_t(stretches));
                for (size_t i = first_item; i < last_item; i++) work(i);
            });
        };
        in_stretches_of(size_t(ncomp), [&](size_t c) {
            ray_hit hit = cast_ray(pf, comp_left[c], int32_t(c));
            if (hit.half >= 0) hit_face[c] = pf.face_of_half[size_t(hit.half)];
        });
        /* The face each lone point off the curves' ends lies in (-1: none),
         * by its ray; then the shapes and the grid are done with. */
        const std::vector<int32_t> &lone = lone_of_plane[k];
        std::vector<int32_t> lone_face(lone.size(), -1);
        in_stretches_of(lone.size(), [&](size_t i) {
            int32_t q = lone[i];
            if (node_index[size_t(q)] >= 0) return; /* on a curve's end */
            const geo_point &pt = g.points[size_t(q) - 1];
            ray_hit hit = cast_ray(pf, {pt.x, pt.y}, -1);
            if (hit.half >= 0) lone_face[i] = pf.face_of_half[size_t(hit.half)];
        });
        std::vector<int32_t> curve_of_edge(ne);
        for (size_t e = 0; e < ne; e++) curve_of_edge[e] = pf.shapes[e].curve;
        std::vector<shape>().swap(pf.shapes);
        std::vector<xy>().swap(pf.ctrl);
        std::vector<std::vector<xy>>().swap(pf.flat_lines);
        pf.gr = grid{};
        /* container[c]: the bounded face c lies in directly, or -1; level[c]:
         * how many bounded faces of other components enclose it. Resolved
         * along chains of unbounded faces without recursion. */
        std::vector<int32_t> container(size_t(ncomp), -2), level(size_t(ncomp), -1);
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
                int32_t f = hit_face[size_t(c)];
                if (f < 0) break;
                if (bounded[size_t(f)]) {
                    found = f;
                    break;
                }
                c = face_comp[size_t(f)];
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
                c = face_comp[size_t(f)];
            }
            for (size_t i = chain.size(); i-- > 0;) {
                int32_t x = chain[i];
                level[size_t(x)] = level[size_t(face_comp[size_t(container[size_t(x)])])] + 1;
                on_chain[size_t(x)] = 0;
            }
        }

        /* The simple cycles of every face. */
        node_at.assign(nn, -1);
        struct cycle {
            uint32_t first, count; /* into cycle_halves */
            double area;
        };
        std::vector<int32_t> cycle_halves, stack;
        std::vector<cycle> cycles;
        std::vector<uint32_t> face_cycles{0};
        std::vector<int32_t> lies_in(ne, -1); /* face an edge lies inside without bounding it */
        std::vector<uint8_t> bounds(ne, 0);    /* on a non-degenerate cycle of a good face */
        for (size_t f = 0; f < nf; f++) {
            stack.clear();
            for (uint32_t i = face_first[f]; i < face_first[f + 1]; i++) {
                int32_t h = walk[i];
                size_t e = size_t(h >> 1);
                if (pf.face_of_half[2 * e] == pf.face_of_half[2 * e + 1]) {
                    lies_in[e] = int32_t(f);
                    continue;
                }
                int32_t u = pf.node_of_half[size_t(h)];
                if (node_at[size_t(u)] < 0) node_at[size_t(u)] = int32_t(stack.size());
                stack.push_back(h);
                int32_t v = pf.node_of_half[size_t(h ^ 1)];
                if (node_at[size_t(v)] >= 0) {
                    size_t from = size_t(node_at[size_t(v)]);
                    cycle cy{uint32_t(cycle_halves.size()), uint32_t(stack.size() - from), 0};
                    double len = 0;
                    for (size_t j = from; j < stack.size(); j++) {
                        cy.area += half_area(stack[j]);
                        len += length[size_t(stack[j] >> 1)];
                        node_at[size_t(pf.node_of_half[size_t(stack[j])])] = -1;
                        cycle_halves.push_back(stack[j]);
                    }
                    stack.resize(from);
                    /* Where crossings were left unsplit (ellipse and Bezier
                     * pieces) the curves are no plane arrangement and a walk
                     * may not fall apart into closed cycles: such a piece
                     * bounds nothing. */
                    bool closed = true;
                    for (uint32_t j = 0; j < cy.count; j++) {
                        int32_t here = cycle_halves[cy.first + j];
                        int32_t after = cycle_halves[cy.first + (j + 1) % cy.count];
                        closed = closed && pf.node_of_half[size_t(here ^ 1)] == pf.node_of_half[size_t(after)];
                    }
                    if (!closed) out->broken_boundaries++;
                    if (!closed || degenerate(cy.area, len)) {
                        for (uint32_t j = cy.first; j < cy.first + cy.count; j++)
                            lies_in[size_t(cycle_halves[j] >> 1)] = int32_t(f);
                        cycle_halves.resize(cy.first);
                    } else {
                        if (good[f])
                            for (uint32_t j = cy.first; j < cy.first + cy.count; j++) bounds[size_t(cycle_halves[j] >> 1)] = 1;
                        cycles.push_back(cy);
                    }
                }
            }
            for (int32_t h : stack) node_at[size_t(pf.node_of_half[size_t(h)])] = -1;
            face_cycles.push_back(uint32_t(cycles.size()));
        }

        /* Surfaces: good bounded faces of even level, or all of them. */
        std::vector<int32_t> surface_of_face(nf, -1);
        std::vector<std::vector<int32_t>> comps_in(nf);
        for (int32_t c = 0; c < ncomp; c++)
            if (container[size_t(c)] >= 0) comps_in[size_t(container[size_t(c)])].push_back(c);
        /* The faces in stretches on the run's threads, each stretch's loops
         * numbered from 1 and renumbered as the stretches are taken in
         * order. */
        struct made_surfaces {
            std::vector<std::vector<int32_t>> loops;
            std::vector<regions_surface> surfaces;
            std::vector<int32_t> faces; /* the face of each surface */
        };
        const int64_t face_stretches = items_for(int64_t(nf), o.helpers, 1 << 14);
        std::vector<made_surfaces> made(static_cast<size_t>(face_stretches));
        for_each_item(face_stretches, o.helpers, [&](int64_t k) {
            made_surfaces &m = made[size_t(k)];
            auto add_loop = [&](const cycle &cy) {
                /* Starts at the lowest curve number; the direction stays. */
                std::vector<int32_t> loop;
                loop.reserve(cy.count);
                uint32_t start = 0;
                for (uint32_t j = 0; j < cy.count; j++)
                    if (cycle_halves[cy.first + j] >> 1 < cycle_halves[cy.first + start] >> 1) start = j;
                for (uint32_t j = 0; j < cy.count; j++) {
                    int32_t h = cycle_halves[cy.first + (start + j) % cy.count];
                    int32_t number = curve_of_edge[size_t(h >> 1)] + 1;
                    loop.push_back((h & 1) ? -number : number);
                }
                m.loops.push_back(std::move(loop));
                return int32_t(m.loops.size());
            };
            std::vector<std::pair<int32_t, double>> by_layer;
            size_t first_face = size_t(uint64_t(nf) * uint64_t(k) / uint64_t(face_stretches));
            size_t last_face = size_t(uint64_t(nf) * uint64_t(k + 1) / uint64_t(face_stretches));
            for (size_t f = first_face; f < last_face; f++) {
                if (!good[f]) continue;
                int32_t lv = level[size_t(face_comp[f])];
                if (o.mode != surface_mode::all && lv % 2 != 0) continue;
                int32_t outline = -1;
                for (uint32_t i = face_cycles[f]; i < face_cycles[f + 1]; i++)
                    if (cycles[i].area > 0 && (outline < 0 || cycles[i].area > cycles[size_t(outline)].area))
                        outline = int32_t(i);
                if (outline < 0) continue;
                regions_surface surf;
                surf.outer_loop = add_loop(cycles[size_t(outline)]);
                surf.area = cycles[size_t(outline)].area;
                for (uint32_t i = face_cycles[f]; i < face_cycles[f + 1]; i++)
                    if (cycles[i].area < 0) {
                        surf.hole_loops.push_back(add_loop(cycles[i]));
                        surf.area += cycles[i].area;
                    }
                for (int32_t c : comps_in[f]) {
                    size_t of = size_t(outer_face[size_t(c)]);
                    for (uint32_t i = face_cycles[of]; i < face_cycles[of + 1]; i++)
                        if (cycles[i].area < 0) {
                            surf.hole_loops.push_back(add_loop(cycles[i]));
                            surf.area += cycles[i].area;
                        }
                }
                /* The layer with most of the outline's length. */
                by_layer.clear();
                const cycle &cy = cycles[size_t(outline)];
                for (uint32_t j = 0; j < cy.count; j++) {
                    size_t e = size_t(cycle_halves[cy.first + j] >> 1);
                    int32_t layer = g.curves[size_t(curve_of_edge[e])].layer;
                    auto it = std::find_if(by_layer.begin(), by_layer.end(), [&](const std::pair<int32_t, double> &x) { return x.first == layer; });
                    if (it == by_layer.end()) by_layer.push_back({layer, length[e]});
                    else it->second += length[e];
                }
                std::sort(by_layer.begin(), by_layer.end());
                double most = -1;
                for (const auto &x : by_layer)
                    if (x.second > most) most = x.second, surf.layer = x.first;
                m.surfaces.push_back(std::move(surf));
                m.faces.push_back(int32_t(f));
            }
        });
        size_t loops_made = 0, surfaces_made = 0;
        for (const made_surfaces &m : made) loops_made += m.loops.size(), surfaces_made += m.surfaces.size();
        out->loops.reserve(out->loops.size() + loops_made);
        out->surfaces.reserve(out->surfaces.size() + surfaces_made);
        for (made_surfaces &m : made) {
            const int32_t base = int32_t(out->loops.size());
            for (std::vector<int32_t> &loop : m.loops) out->loops.push_back(std::move(loop));
            for (size_t i = 0; i < m.surfaces.size(); i++) {
                regions_surface &surf = m.surfaces[i];
                surf.outer_loop += base;
                for (int32_t &hole : surf.hole_loops) hole += base;
                out->holes += int64_t(surf.hole_loops.size());
                surface_of_face[size_t(m.faces[i])] = int32_t(out->surfaces.size());
                out->surfaces.push_back(std::move(surf));
            }
            m = made_surfaces();
        }

        /* Where a face's curves and points that bound nothing go: the
         * surface of the face they lie in (for an unbounded face, of the
         * face its component lies in). */
        auto surface_around = [&](int32_t f) {
            if (f < 0) return -1;
            if (!bounded[size_t(f)]) f = container[size_t(face_comp[size_t(f)])];
            return f < 0 ? -1 : surface_of_face[size_t(f)];
        };
        for (size_t e = 0; e < ne; e++) {
            if (!bounds[e]) out->open_curves++;
            if (bounds[e] || lies_in[e] < 0) continue;
            int32_t s = surface_around(lies_in[e]);
            if (s >= 0) out->surfaces[size_t(s)].embedded_curves.push_back(curve_of_edge[e] + 1);
        }
        for (size_t i = 0; i < lone.size(); i++) {
            int32_t q = lone[i];
            if (lone_face[i] < 0) continue;
            int32_t s = surface_around(lone_face[i]);
            if (s >= 0) {
                std::vector<int32_t> &pts = out->surfaces[size_t(s)].embedded_points;
                if (std::find(pts.begin(), pts.end(), q) == pts.end()) pts.push_back(q);
            }
        }
        for (int32_t q : node_points) node_index[size_t(q)] = -1;
    }
    return regions_status::ok;
}

} // namespace regions_detail
