/* geometry_statements.cpp -- the statements of a numbered geometry in the
 * whole drawing's number format (geometry_statements.h).
 *
 * Rotation and translation are done in double: cosine and sine of the
 * angle from the full-precision pi, exact at multiples of 90 degrees, so
 * that a quarter turn moves (1, 0) to (0, 1) exactly. The points are
 * listed by sort keys made and sorted at writing time, on helper threads
 * for large geometries. */
#include "geometry_statements.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "geometry_math.h"
#include "large_pages.h"
#include "mesh_sizes.h"
#include "work_items.h"

namespace {

/* Copies a literal's characters (without its '\0') to to; answers the end. */
template <size_t N>
char *put_text(char *to, const char (&text)[N]) {
    memcpy(to, text, N - 1);
    return to + N - 1;
}

char *put_number(char *to, long long v) { return std::to_chars(to, to + 24, v).ptr; }

/* A point's sort key: the order of the doubles as integers (-0 below 0,
 * nan after everything), a strict order whatever is stored. */
struct point_order {
    int64_t x, y, z;
    uint32_t index;
    bool operator<(const point_order &o) const {
        if (x != o.x) return x < o.x;
        if (y != o.y) return y < o.y;
        if (z != o.z) return z < o.z;
        return index < o.index;
    }
};

/* The longest statement: a point's number, three coordinates, the text. */
enum { POINT_STATEMENT_MAX = 24 + 3 * 32 + 40 };

/* A key whose integer order is the order of the doubles. */
int64_t order_key(double v) {
    int64_t b;
    memcpy(&b, &v, sizeof b);
    return b < 0 ? static_cast<int64_t>(INT64_MIN) - b - 1 : b;
}


enum { PARTS_MAX = 16 };

/* The points' statements: item i is the points order[i * POINTS_PER_ITEM ..]. */
enum { POINTS_PER_ITEM = 4096 };

struct point_statements {
    const geometry *g;
    const point_order *order;
    size_t count;
    double c, sn; /* the rotation's cosine and sine */
    double x_translation, y_translation;
    const std::vector<uint8_t> *levels; /* each point's size level, or null */
};

size_t point_item_count(const point_statements &p) {
    return (p.count + POINTS_PER_ITEM - 1) / POINTS_PER_ITEM;
}

size_t point_item_bound(const void *, size_t) { return size_t{POINTS_PER_ITEM} * POINT_STATEMENT_MAX; }

char *format_point_item(const void *context, size_t item, char *to) {
    const point_statements &ps = *static_cast<const point_statements *>(context);
    size_t first = item * POINTS_PER_ITEM;
    size_t last = first + POINTS_PER_ITEM < ps.count ? first + POINTS_PER_ITEM : ps.count;
    for (size_t k = first; k < last; ++k) {
        const point_order &o = ps.order[k];
        const geo_point &p = ps.g->points[o.index];
        double x = ps.c * p.x - ps.sn * p.y + ps.x_translation;
        double y = ps.sn * p.x + ps.c * p.y + ps.y_translation;
        to = put_text(to, "Point (");
        to = put_number(to, static_cast<long long>(o.index) + 1);
        to = put_text(to, ") = {");
        to = format_shortest(to, x);
        to = put_text(to, " *u, ");
        to = format_shortest(to, y);
        to = put_text(to, " *u, ");
        to = format_shortest(to, p.z);
        to = put_text(to, " *u, ");
        to = put_size_name(to, point_level(ps.levels, static_cast<int64_t>(o.index) + 1));
        to = put_text(to, "} ;\n");
    }
    return to;
}

/* The curves' statements: item i is the curves [starts[i], starts[i + 1]),
 * consecutive curves whose bounds together fit a slot (or one curve). */
struct curve_statements {
    const geometry *g;
    std::vector<size_t> starts;
};

/* At most the bytes of one curve's statement: its name and number, and
 * per point a separator and a number. */
size_t curve_bound(const geo_curve &curve) { return 40 + size_t{curve.count} * 16; }

size_t curve_item_bound(const void *context, size_t item) {
    const curve_statements &cs = *static_cast<const curve_statements *>(context);
    size_t bytes = 0;
    for (size_t k = cs.starts[item]; k < cs.starts[item + 1]; ++k) bytes += curve_bound(cs.g->curves[k]);
    return bytes;
}

char *format_curve(char *to, const geometry &g, size_t k) {
    const geo_curve &curve = g.curves[k];
    static const char *const names[] = {"Line (", "Circle (", "Ellipse (", "Bezier ("};
    const char *name = names[static_cast<int>(curve.kind)];
    size_t length = strlen(name);
    memcpy(to, name, length);
    to = put_number(to + length, static_cast<long long>(k) + 1);
    to = put_text(to, ") = {");
    for (uint32_t j = 0; j < curve.count; ++j) {
        if (j > 0) to = put_text(to, ", ");
        to = put_number(to, g.curve_points[curve.first + j]);
    }
    return put_text(to, "} ;\n");
}

char *format_curve_item(const void *context, size_t item, char *to) {
    const curve_statements &cs = *static_cast<const curve_statements *>(context);
    for (size_t k = cs.starts[item]; k < cs.starts[item + 1]; ++k) to = format_curve(to, *cs.g, k);
    return to;
}

/* The parts a job on n records is split into with the helpers given: one
 * below PARALLEL_MIN records. */
int parts_for(int helpers, size_t n) {
    enum { PARALLEL_MIN = 1 << 16 };
    if (n < PARALLEL_MIN || helpers < 1) return 1;
    return helpers + 1 > PARTS_MAX ? PARTS_MAX : helpers + 1;
}

point_order key_of_point(const geometry &g, size_t i) {
    const geo_point &p = g.points[i];
    return point_order{order_key(p.x), order_key(p.y), order_key(p.z), static_cast<uint32_t>(i)};
}

/* The points' sort keys in ascending order, into order (room for every
 * point; its bytes need not be initialised), on up to parts threads.
 *
 * With several parts the keys are written straight into buckets of
 * ascending ranges, then each bucket is sorted on a thread of its own:
 * splitters are taken from a sorted sample of keys; each part counts how
 * many of its points' keys fall in each bucket, the counts give every part
 * its place in every bucket, and each part then writes its keys there.
 * The order is strict (the index breaks ties), so the buckets sorted one
 * after another are the order std::sort gives, whatever the number of
 * parts and wherever the splitters fall. Every key is written once, by the
 * part that owns it, so the keys' pages are first touched on the threads. */
void sort_keys(const geometry &g, point_order *order, int parts) {
    size_t count = g.points.size();
    if (parts < 2) {
        for (size_t i = 0; i < count; ++i) order[i] = key_of_point(g, i);
        std::sort(order, order + count);
        return;
    }
    enum { SAMPLE = 1024 };
    point_order sample[SAMPLE];
    for (size_t k = 0; k < SAMPLE; ++k) sample[k] = key_of_point(g, k * (count / SAMPLE));
    std::sort(sample, sample + SAMPLE);
    point_order splitters[PARTS_MAX - 1];
    for (int k = 1; k < parts; ++k) splitters[k - 1] = sample[k * SAMPLE / parts];
    /* bucket of a key: the number of splitters at or below it */
    auto bucket_of = [&splitters, parts](const point_order &o) {
        return static_cast<int>(std::upper_bound(splitters, splitters + (parts - 1), o) - splitters);
    };
    auto first_of_part = [count, parts](int64_t part) {
        return static_cast<size_t>(count / static_cast<size_t>(parts) * static_cast<size_t>(part));
    };
    auto end_of_part = [count, parts, &first_of_part](int64_t part) {
        return part + 1 == parts ? count : first_of_part(part + 1);
    };
    size_t at[PARTS_MAX][PARTS_MAX] = {}; /* part, bucket: its count, then where it writes */
    for_each_item(parts, parts - 1, [&](int64_t part) {
        for (size_t i = first_of_part(part); i < end_of_part(part); ++i)
            ++at[part][bucket_of(key_of_point(g, i))];
    });
    size_t bounds[PARTS_MAX + 1]; /* bucket b is [bounds[b], bounds[b + 1]) */
    size_t place = 0;
    for (int b = 0; b < parts; ++b) {
        bounds[b] = place;
        for (int part = 0; part < parts; ++part) {
            size_t n = at[part][b];
            at[part][b] = place;
            place += n;
        }
    }
    bounds[parts] = count;
    for_each_item(parts, parts - 1, [&](int64_t part) {
        size_t *next = at[part];
        for (size_t i = first_of_part(part); i < end_of_part(part); ++i) {
            point_order o = key_of_point(g, i);
            order[next[bucket_of(o)]++] = o;
        }
    });
    for_each_item(parts, parts - 1,
                  [&](int64_t b) { std::sort(order + bounds[b], order + bounds[b + 1]); });
}

} // namespace

void write_geometry_points(const void *context, script_buffer *script, int helpers) {
    const geometry_placement &place = *static_cast<const geometry_placement *>(context);
    const geometry &g = *place.g;
    size_t count = g.points.size();
    std::unique_ptr<point_order[]> order(new point_order[count]);
    prefer_large_pages(order.get(), count * sizeof(point_order));
    sort_keys(g, order.get(), parts_for(helpers, count));
    point_statements ps{&g,           order.get(),         count, 1, 0, place.x_translation,
                        place.y_translation, place.levels};
    cos_sin_degrees(place.rotation, &ps.c, &ps.sn);
    write_items(script, item_text{point_item_count(ps), &ps, point_item_bound, format_point_item, nullptr, nullptr},
                helpers);
}

void write_geometry_curves(const void *context, script_buffer *script, int helpers) {
    const geometry &g = *static_cast<const geometry *>(context);
    curve_statements cs;
    cs.g = &g;
    cs.starts.push_back(0);
    size_t bytes = 0;
    for (size_t k = 0; k < g.curves.size(); ++k) {
        size_t b = curve_bound(g.curves[k]);
        if (k > cs.starts.back() && bytes + b > ITEM_SLOT_BYTES) {
            cs.starts.push_back(k);
            bytes = 0;
        }
        bytes += b;
    }
    if (!g.curves.empty()) cs.starts.push_back(g.curves.size());
    write_items(script, item_text{cs.starts.size() - 1, &cs, curve_item_bound, format_curve_item, nullptr, nullptr},
                helpers);
}

bool write_geometry_script(FILE *out, const geometry &g, const script_layout &layout) {
    script_header header;
    header.name = layout.source_name;
    header.tol = layout.tol;
    header.points = static_cast<int64_t>(g.points.size());
    header.curves = static_cast<int64_t>(g.curves.size());
    header.lc = layout.lc;
    header.sizes = layout.sizes;
    geometry_placement place{&g, layout.rotation, layout.x_translation, layout.y_translation,
                             layout.sizes.levels};
    return write_script(out, header, script_section{write_geometry_points, &place},
                        script_section{write_geometry_curves, &g}, {text_section(layout.extra)},
                        layout.helpers);
}

bool write_geometry_script(FILE *out, const char *inname, const geometry &g, double tol,
                           const script_placement &placement) {
    script_layout layout;
    layout.source_name = inname == nullptr ? "" : inname;
    layout.tol = tol;
    layout.rotation = placement.rotation;
    layout.x_translation = placement.x_translation;
    layout.y_translation = placement.y_translation;
    return write_geometry_script(out, g, layout);
}
