/* planes.cpp -- the planes of a drawing's curves and the lengths below which
 * two places count as one (stages.h).
 *
 * A plane holds the curves whose every point lies within tol of its z; a
 * curve with a point that is not there or not finite lies in none. */
#include <algorithm>
#include <cmath>
#include <limits>

#include "stages.h"
#include "work_items.h"

namespace regions_detail {

double shape_magnitude(double magnitude, const shape &s) {
    return std::max({magnitude, std::fabs(s.pa.x), std::fabs(s.pa.y), std::fabs(s.pb.x), std::fabs(s.pb.y), s.r});
}

double floor_of_magnitude(double magnitude) { return 64 * std::numeric_limits<double>::epsilon() * magnitude; }

double tol_above_floor(double tol, double floor_tol) { return std::isfinite(tol) && tol > floor_tol ? tol : floor_tol; }

double rounding_floor(const std::vector<shape> &shapes) {
    double magnitude = 0;
    for (const shape &s : shapes) magnitude = shape_magnitude(magnitude, s);
    return floor_of_magnitude(magnitude);
}

double effective_tol(double tol, const std::vector<shape> &shapes) {
    return tol_above_floor(tol, rounding_floor(shapes));
}

namespace {

/* The z range of curve c of g; false when it has fewer than two points,
 * a point that is not there or a coordinate that is not finite. */
bool z_range(const geometry &g, size_t c, double *lo_out, double *hi_out) {
    const geo_curve &k = g.curves[c];
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool ok = k.count >= 2;
    for (uint32_t i = 0; ok && i < k.count; i++) {
        int32_t n = g.curve_points[k.first + i];
        if (n < 1 || size_t(n) > g.points.size()) return false;
        const geo_point &p = g.points[size_t(n) - 1];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) ok = false;
        lo = std::min(lo, p.z), hi = std::max(hi, p.z);
    }
    *lo_out = lo, *hi_out = hi;
    return ok;
}

/* Where every curve with a z range (within 2 tol) fits within 2 tol of
 * the lowest z of them all, they are one plane (the grouping below gives
 * them one): plane_of 0 for them and plane_z that plane's, on 1 + helpers
 * threads; false where they do not (plane_of then to be set again). */
bool one_plane(const geometry &g, double tol, int helpers, planes *out) {
    const size_t ncurves = g.curves.size();
    const int64_t stretches = items_for(int64_t(ncurves), helpers, 1 << 15);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> lows(size_t(stretches), inf), highs(size_t(stretches), -inf);
    for_each_stretch(ncurves, stretches, helpers, [&](int64_t part, size_t first, size_t last) {
        double lo, hi, least = inf, most = -inf; /* kept here, not in the shared lists, as they change */
        for (size_t c = first; c < last; c++)
            if (z_range(g, c, &lo, &hi) && hi - lo <= 2 * tol) {
                least = std::min(least, lo), most = std::max(most, hi);
                out->plane_of[c] = 0;
            }
        lows[size_t(part)] = least, highs[size_t(part)] = most;
    });
    const double lo = *std::min_element(lows.begin(), lows.end()), hi = *std::max_element(highs.begin(), highs.end());
    if (lo == inf) return true; /* no curve lies in a plane */
    if (!(hi <= lo + 2 * tol)) return false;
    out->plane_z.push_back(lo + (hi - lo) / 2);
    return true;
}

} // namespace

void find_planes(const geometry &g, double tol, int helpers, planes *out) {
    out->plane_of.assign(g.curves.size(), -1);
    out->plane_z.clear();
    if (!(tol >= 0) || !std::isfinite(tol)) tol = 0;
    if (one_plane(g, tol, helpers, out)) return;
    out->plane_of.assign(g.curves.size(), -1);
    struct span {
        double lo, hi;
        int32_t curve;
    };
    std::vector<span> spans;
    for (size_t c = 0; c < g.curves.size(); c++) {
        double lo, hi;
        if (z_range(g, c, &lo, &hi) && hi - lo <= 2 * tol) spans.push_back({lo, hi, int32_t(c)});
    }
    /* By lowest z, curve order kept among equals; a drawing in one plane
     * (the usual case) comes sorted already. */
    auto lower = [](const span &a, const span &b) { return a.lo < b.lo; };
    if (!std::is_sorted(spans.begin(), spans.end(), lower)) std::stable_sort(spans.begin(), spans.end(), lower);
    /* Consecutive curves whose z ranges fit in 2 tol from the group's lowest
     * share the plane in the middle of the group's range. */
    for (size_t i = 0; i < spans.size();) {
        double lo = spans[i].lo, hi = spans[i].hi;
        size_t j = i;
        while (j < spans.size() && spans[j].hi <= lo + 2 * tol) hi = std::max(hi, spans[j].hi), j++;
        if (j == i) j = i + 1;
        int32_t plane = int32_t(out->plane_z.size());
        out->plane_z.push_back(lo + (hi - lo) / 2);
        for (size_t k = i; k < j; k++) out->plane_of[size_t(spans[k].curve)] = plane;
        i = j;
    }
}

} // namespace regions_detail
