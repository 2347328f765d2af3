// shapes_helpers.h -- building entities, gathering primitives and running
// the emitter in the shapes tests.
#ifndef CADSCRIBE_TESTS_SHAPES_HELPERS_H
#define CADSCRIBE_TESTS_SHAPES_HELPERS_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry_statements.h"
#include "shapes.h"

// Sink callback: context must point to the std::vector<primitive> that collects the primitives, in
// arrival order.
inline void gather(void *context, const primitive &p) {
    static_cast<std::vector<primitive> *>(context)->push_back(p);
}

struct gathered {
    std::vector<primitive> primitives;
    int degenerates = 0;
};

inline gathered primitives_of(const entity &e) {
    gathered g;
    g.degenerates = entity_primitives(e, 0, primitive_sink{&g.primitives, gather});
    return g;
}

struct emitted {
    geometry g;
    int degenerates = 0;
};

// Feeds ps in order through one emitter, so they all share one geometry and one tolerance.
inline emitted emit_all(const std::vector<primitive> &ps, double tol) {
    emitted out;
    curve_emitter e;
    // A failed start returns with degenerates still 0, emitting and releasing nothing.
    if (!emitter_start(&e, &out.g, tol)) return out;
    for (const primitive &p : ps) emit_primitive(&e, p);
    out.degenerates = e.degenerates;
    emitter_release(&e);
    return out;
}

inline emitted emit_entity(const entity &e, double tol) {
    gathered g = primitives_of(e);
    emitted out = emit_all(g.primitives, tol);
    // Sums both stages: 2 from entity_primitives and 1 from the emitter give 3.
    out.degenerates += g.degenerates;
    return out;
}

/* The script of g as text (via a temporary file). */
inline std::string script_text(const geometry &g, const script_layout &layout) {
    FILE *f = tmpfile();
    if (f == nullptr) return "<no tmpfile>";
    bool ok = write_geometry_script(f, g, layout);
    std::string text;
    // Writing leaves the position at the end of the data; without the rewind the loop would read
    // nothing.
    rewind(f);
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    fclose(f);
    return ok ? text : "<failed>";
}

inline vec3 point_of(const geometry &g, int32_t number) {
    // Point numbers start at 1, so number 1 reads points[0]; the range is not checked.
    const geo_point &p = g.points[number - 1];
    return vec3{p.x, p.y, p.z};
}

/* The point numbers of curve k (from 0). */
inline std::vector<vec3> curve_points_of(const geometry &g, size_t k) {
    std::vector<vec3> pts;
    const geo_curve &c = g.curves[k];
    // With first 4 and count 3 this reads curve_points 4, 5 and 6.
    for (uint32_t j = 0; j < c.count; ++j) pts.push_back(point_of(g, g.curve_points[c.first + j]));
    return pts;
}

// Straight-line distance in 3D: (0,0,0) to (1,2,2) gives 3.
inline double distance(const vec3 &a, const vec3 &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

inline entity lwpolyline(std::vector<polyline_vertex> v, bool closed = false) {
    entity e;
    e.kind = entity_kind::lwpolyline;
    e.name = "LWPOLYLINE";
    e.vertices = std::move(v);
    // A closed polyline gets flags 1, an open one 0.
    e.flags = closed ? 1 : 0;
    return e;
}

#endif
