/* regions_bench.cpp -- the regions stage on a generated drawing: a grid of
 * plates, each a square of four lines with a circular hole (four quarter
 * arcs), and every tenth plate crossed by a line from one neighbour to the
 * next (a few crossings to split). With "stray", also a short line ten
 * million units away and a line across the whole grid (the grid's cells
 * must not grow with the extent, nor the long line cost a pass over cells).
 * Prints the curve count and the time of noding and tracing, and of
 * writing the statements.
 *
 *     regions_bench [PLATES [stray|plain [HELPERS]]]
 *
 * (default 125000 plates: a million curves; HELPERS: threads besides the
 * caller's, default 0.)
 *
 * The point set is a spatial hash of cells of size tol with a look at the
 * neighbouring cells, standing in for the run's. */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "region_statements.h"
#include "regions.h"

namespace {

struct point_set {
    geometry *g;
    double tol;
    std::unordered_map<uint64_t, int32_t> first_in_cell;
};

uint64_t cell_key(int64_t i, int64_t j) { return (uint64_t(i) << 32) ^ uint64_t(uint32_t(j)); }

int32_t find_or_add(void *ctx, double x, double y, double z) {
    point_set *s = static_cast<point_set *>(ctx);
    int64_t i = int64_t(std::floor(x / s->tol)), j = int64_t(std::floor(y / s->tol));
    for (int64_t di = -1; di <= 1; di++)
        for (int64_t dj = -1; dj <= 1; dj++) {
            auto it = s->first_in_cell.find(cell_key(i + di, j + dj));
            if (it == s->first_in_cell.end()) continue;
            const geo_point &p = s->g->points[size_t(it->second) - 1];
            if (std::fabs(p.x - x) < s->tol && std::fabs(p.y - y) < s->tol && std::fabs(p.z - z) < s->tol)
                return it->second;
        }
    s->g->points.push_back({x, y, z});
    int32_t n = int32_t(s->g->points.size());
    s->first_in_cell.emplace(cell_key(i, j), n);
    return n;
}

} // namespace

int main(int argc, char **argv) {
    long plates = argc > 1 ? std::atol(argv[1]) : 125000;
    geometry g;
    g.layers.push_back("0");
    point_set ps{&g, 1e-6, {}};
    auto curve = [&](curve_kind kind, std::initializer_list<int32_t> pts) {
        g.curves.push_back({kind, 0, uint32_t(g.curve_points.size()), uint32_t(pts.size())});
        g.curve_points.insert(g.curve_points.end(), pts);
    };
    auto pt = [&](double x, double y) { return find_or_add(&ps, x, y, 0); };
    long side = long(std::ceil(std::sqrt(double(plates))));
    for (long k = 0; k < plates; k++) {
        double x = double(k % side) * 3, y = double(k / side) * 3;
        int32_t a = pt(x, y), b = pt(x + 2, y), c = pt(x + 2, y + 2), d = pt(x, y + 2);
        curve(curve_kind::line, {a, b}), curve(curve_kind::line, {b, c});
        curve(curve_kind::line, {c, d}), curve(curve_kind::line, {d, a});
        int32_t centre = pt(x + 1, y + 1);
        int32_t q[4] = {pt(x + 1.5, y + 1), pt(x + 1, y + 1.5), pt(x + 0.5, y + 1), pt(x + 1, y + 0.5)};
        for (int i = 0; i < 4; i++) curve(curve_kind::circle_arc, {q[i], centre, q[(i + 1) % 4]});
        if (k % 10 == 0 && k % side + 1 < side)
            curve(curve_kind::line, {pt(x + 1, y + 1.8), pt(x + 4, y + 1.8)});
    }
    if (argc > 2 && std::string(argv[2]) == "stray") {
        curve(curve_kind::line, {pt(-1e7, -1e7), pt(-1e7 + 1, -1e7)});
        curve(curve_kind::line, {pt(-1, -0.7), pt(double(side) * 3 + 1, double(side) * 3 - 0.3)});
    }
    size_t before = g.curves.size();
    regions_options o;
    o.tol = ps.tol;
    o.helpers = argc > 3 ? std::atoi(argv[3]) : 0;
    regions_result r;
    auto t0 = std::chrono::steady_clock::now();
    regions_status status = build_regions(&g, o, find_or_add, &ps, &r);
    auto t1 = std::chrono::steady_clock::now();
    std::string text = regions_statements(g, r, o);
    auto t2 = std::chrono::steady_clock::now();
    if (status != regions_status::ok) {
        std::printf("status %d\n", int(status));
        return 1;
    }
    std::printf("%zu curves -> %zu; %s\n", before, g.curves.size(), regions_summary_line(r).c_str());
    std::printf("noding and faces %.3f s, statements %.3f s (%zu bytes)\n",
                std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(),
                text.size());
    return 0;
}
