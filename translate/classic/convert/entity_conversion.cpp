/* entity_conversion.cpp -- the converted kinds: POINT, LINE and 3DLINE,
 * CIRCLE, ARC; TRACE, SOLID and 3DFACE are only tested for degenerate
 * corners. A lookup answers a ticket of the queue, which the curves of the
 * same entity carry in place of the point number. With regions or groups
 * asked, each curve's layer is noted in queue order and a POINT entity's
 * point is queued as a lone point; entities on the layers --layer and
 * --skip-layer leave out are counted and not converted. */
#include "entity_conversion.h"

#include <cmath>
#include <cstring>

#include "entity_names.h"
#include "geometry_math.h"
#include "layer_register.h"
#include "translation.h"

namespace {

double radians(double degrees) { return degrees * CLASSIC_PI / 180; }

/* The kind named by curobj: its whole name, without surrounding blanks,
 * tabs and line ends (entity_names.h). */
entity_kind kind_of_entity(const char *curobj) { return kind_named(trimmed_name(curobj)); }

/* Whether this reading converts entities of the kind (POINT, LINE,
 * CIRCLE, ARC) or tests them for degeneracy (TRACE, SOLID, 3DFACE); it
 * passes over the others. */
bool converted_here(entity_kind kind) {
    switch (kind) {
    case entity_kind::point:
    case entity_kind::line:
    case entity_kind::circle:
    case entity_kind::arc:
    case entity_kind::trace:
    case entity_kind::face: return true;
    default: return false;
    }
}

/* The index in all_only_kinds of the pending entity's kind when --all
 * would convert it, else -1. */
int all_only_kind(const translation *run, entity_kind kind) {
    static const entity_kind kinds[ALL_ONLY_KINDS] = {entity_kind::lwpolyline, entity_kind::polyline,
                                                     entity_kind::ellipse, entity_kind::spline,
                                                     entity_kind::insert}; /* as all_only_kinds */
    for (int k = 0; k < ALL_ONLY_KINDS; ++k)
        if (kinds[k] == kind)
            return k == ALL_ONLY_POLYLINE && (run->pending_flags & (16 | 64)) != 0 ? -1 : k;
    return -1;
}

/* Counts the pending entity, passed over, when --all would convert it. */
void tally_all_only_kind(translation *run, entity_kind kind) {
    int k = all_only_kind(run, kind);
    if (k >= 0) run->all_only_passed[k]++;
}

/* Whether the pending entity's layer is left out (--layer, --skip-layer);
 * such an entity is counted when it has geometry. */
bool on_skipped_layer(translation *run, entity_kind kind) {
    layer_filter &f = run->layers_kept;
    if (!layer_filter_active(f) || run->entity_layer < 0 ||
        static_cast<size_t>(run->entity_layer) >= run->layer_names.size())
        return false;
    if (layer_kept(&f, run->entity_layer, run->layer_names[static_cast<size_t>(run->entity_layer)]))
        return false;
    if (converted_here(kind) || all_only_kind(run, kind) >= 0) f.skipped++;
    return true;
}

bool corners_coincide(const translation *run, int i, int j) {
    return run->xcoords[i] == run->xcoords[j] && run->ycoords[i] == run->ycoords[j] &&
           run->zcoords[i] == run->zcoords[j];
}

int lookup(translation *run, float x, float y, float z) {
    return pending_point(&run->queue, x, y, z);
}

/* The point of corner i of the registers. */
int lookup_corner(translation *run, int i) {
    return lookup(run, run->xcoords[i], run->ycoords[i], run->zcoords[i]);
}

/* The point at angle a (degrees) on the circle of radius r round corner 0,
 * formed in double precision and rounded once to single precision. */
int lookup_on_circle(translation *run, double a, float r) {
    double rad = radians(a);
    return lookup(run, static_cast<float>(run->xcoords[0] + static_cast<double>(r) * cos(rad)),
                  static_cast<float>(run->ycoords[0] + static_cast<double>(r) * sin(rad)),
                  run->zcoords[0]);
}

void add_arc(translation *run, int start, int centre, int end) {
    pending_arc(&run->queue, start, centre, end);
}

void convert_line(translation *run) {
    if (corners_coincide(run, 0, 1)) {
        run->degenerates++;
        return;
    }
    int p1 = lookup_corner(run, 0);
    int p2 = lookup_corner(run, 1);
    pending_line(&run->queue, p1, p2);
}

/* A circle or arc of radius 0 (or -0) has no curve: the mesh generator
 * refuses an arc whose start, centre and end are one point. */
bool zero_radius(translation *run) {
    if (run->floats[0] != 0) return false;
    run->degenerates++;
    return true;
}

void convert_circle(translation *run) {
    if (zero_radius(run)) return;
    float x0 = run->xcoords[0], y0 = run->ycoords[0], z0 = run->zcoords[0], r = run->floats[0];
    int o = lookup(run, x0, y0, z0);
    int l = lookup(run, x0 - r, y0, z0);
    int rt = lookup(run, x0 + r, y0, z0);
    int b = lookup(run, x0, y0 - r, z0);
    int t = lookup(run, x0, y0 + r, z0);
    add_arc(run, rt, o, t);
    add_arc(run, t, o, l);
    add_arc(run, l, o, b);
    add_arc(run, b, o, rt);
    pending_entity_arcs(&run->queue, 4);
}

void convert_arc(translation *run) {
    if (zero_radius(run)) return;
    float r = run->floats[0];
    double a0 = run->angles[0], a1 = run->angles[1];
    int o = lookup_corner(run, 0);
    int s = lookup_on_circle(run, a0, r);
    int e = lookup_on_circle(run, a1, r);
    double d = a1 - a0;
    if ((0 < d && d < 180) || d < -180) {
        add_arc(run, s, o, e);
        pending_entity_arcs(&run->queue, 1);
        return;
    }
    double m = (a0 + a1) * 0.5;
    if (d <= 0) m += 180;
    int mid = lookup_on_circle(run, m, r);
    add_arc(run, s, o, mid);
    add_arc(run, mid, o, e);
    pending_entity_arcs(&run->queue, 2);
}

void test_trace(translation *run) {
    if (checkdegen(run, 0, 1, 2) || checkdegen(run, 0, 3, 2)) run->degenerates++;
}

void test_face(translation *run) {
    if (checkdegen(run, 0, 1, 2)) {
        run->degenerates++;
        return;
    }
    if (corners_coincide(run, 2, 3)) return; /* a face with three corners */
    if (checkdegen(run, 0, 3, 2)) run->degenerates++;
}

/* Converts an entity of any kind but POINT (whose point is a lookup of its
 * own, or a lone point when regions are asked). */
void convert_kind(translation *run, entity_kind kind) {
    switch (kind) {
    case entity_kind::line: convert_line(run); break;
    case entity_kind::circle: convert_circle(run); break;
    case entity_kind::arc: convert_arc(run); break;
    case entity_kind::trace: test_trace(run); break;
    case entity_kind::face: test_face(run); break;
    case entity_kind::point: break;
    default: tally_all_only_kind(run, kind); break;
    }
}

} // namespace

/* addobj when regions or groups are asked: the same conversion, and the
 * entity's layer noted for each curve it queued; a POINT entity's point is
 * marked as a lone point. */
static void addobj_with_layer(translation *run, entity_kind kind) {
    if (on_skipped_layer(run, kind)) return;
    if (kind == entity_kind::point) {
        int ticket = lookup_corner(run, 0);
        note_layers(run, 0, !run->sets.out_of_memory);
        pending_lone_point(&run->queue, ticket);
        return;
    }
    const int before = run->queue.filling->curve_count;
    convert_kind(run, kind);
    note_layers(run, run->queue.filling->curve_count - before, false);
}

void addobj(translation *run) {
    if (pending_full(&run->queue)) pass_pending(&run->queue);
    entity_kind kind = kind_of_entity(run->curobj);
    if (run->read_layers)
        addobj_with_layer(run, kind);
    else if (kind == entity_kind::point)
        lookup_corner(run, 0);
    else
        convert_kind(run, kind);
}

const char *const all_only_kinds[ALL_ONLY_KINDS] = {"LWPOLYLINE", "POLYLINE", "ELLIPSE", "SPLINE",
                                                    "INSERT"};

int checkdegen(const translation *run, int i, int j, int k) {
    return corners_coincide(run, i, j) || corners_coincide(run, j, k) || corners_coincide(run, i, k);
}
