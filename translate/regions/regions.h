/* regions.h -- the closed regions a drawing's curves bound, as the script's
 * curve loops and plane surfaces, and its layers as named groups.
 *
 * build_regions works on the numbered geometry of one run (geometry.h):
 *   1. planes: curves whose every point lies within tol of one z = c form
 *      the plane c; other curves stay as they are;
 *   2. noding: in each plane, curves of every kind are split where an end
 *      point of another curve lies on their interior within tol, where two
 *      of them cross or touch within tol and where a Bezier piece crosses
 *      itself; the curve list is rebuilt with every split curve replaced by
 *      its pieces in place, overlapping duplicate pieces (one kept, also of
 *      different kinds) and pieces shorter than tol left out;
 *   3. faces: the bounded faces of every connected component of each plane,
 *      their nesting, and which of them are surfaces with which holes.
 * The script writes what it appends after its curves from the result
 * (region_statements.h).
 *
 * Invariants of a result: loop k (regions_loop) is a closed chain of signed
 * curve numbers (negative runs the curve from its end to its start) in
 * which consecutive curves share their end point by number; an outer loop
 * runs counter-clockwise about +z, a hole loop clockwise; no curve appears
 * twice among the loops of one surface. Every number refers to the rebuilt
 * geometry. */
#ifndef CADSCRIBE_REGIONS_REGIONS_H
#define CADSCRIBE_REGIONS_REGIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

enum class surface_mode : uint8_t {
    even_odd, /* faces of even depth are surfaces, odd depth holes */
    all       /* every bounded face is a surface */
};

struct regions_options {
    double tol = 0;                   /* the run's merge tolerance */
    bool surfaces = true;             /* trace faces (false: layers only) */
    surface_mode mode = surface_mode::even_odd;
    bool layers = false;              /* write the physical groups */
    uint64_t max_curves = 100000000;  /* curves the noded drawing may hold */
    int helpers = 0;                  /* threads besides the caller's; the
                                         result is the same for any number */
    int work_helpers = 0;             /* threads the noding's search starts
                                         instead where its pairs are many */
    int64_t pieces_kept = 1 << 22;    /* pieces of a plane whose findings the
                                         search holds; past them it only counts
                                         (and searches again below the limit) */
};

enum class regions_status : uint8_t {
    ok,
    too_many_pieces, /* noding would exceed max_curves; g is unchanged */
    out_of_memory    /* g may hold new points; nothing else is usable */
};

/* The run's point set: the number of the stored point within tol of
 * (x, y, z) on every axis, or of the point newly stored (appended to the
 * geometry's points); 0 or less when memory could not be had. */
typedef int32_t (*find_or_add_fn)(void *ctx, double x, double y, double z);

/* Surface i of a result: its outer loop, layer and area; its hole loops,
 * embedded curves and embedded points are runs of the result's flat arrays
 * that begin at first_hole, first_curve and first_point and end where
 * surface i + 1's begin (the last surface's at the arrays' ends). */
struct regions_surface {
    int32_t outer_loop = 0; /* loop number */
    int32_t layer = 0;      /* the layer holding most of the outer loop's length */
    double area = 0;        /* outer loop's area less its holes' */
    uint64_t first_hole = 0, first_curve = 0, first_point = 0;
};

struct regions_result {
    /* loop k (from 1): loop_curves[loop_first[k - 1] .. loop_first[k]) */
    std::vector<int32_t> loop_curves;
    std::vector<uint64_t> loop_first{0};
    std::vector<regions_surface> surfaces;
    std::vector<int32_t> hole_loops;      /* loop numbers, surface after surface */
    std::vector<int32_t> embedded_curves; /* curve numbers inside each surface */
    std::vector<int32_t> embedded_points; /* lone point numbers inside each surface */
    int64_t holes = 0;          /* hole loops over all surfaces */
    int64_t open_curves = 0;    /* plane curves bounding no face */
    int64_t crossings_left = 0; /* pairs with an elliptic or Bezier piece whose
                                   search stopped short, in each cell they share */
    int64_t pieces_added = 0;   /* curves more after noding than before */
    int64_t duplicates_removed = 0;
    int64_t short_removed = 0;
    int64_t broken_boundaries = 0; /* face boundaries that fell into no closed
                                      cycle (only where crossings were left) */
};

/* A run of numbers held by a result. */
struct regions_span {
    const int32_t *first = nullptr, *last = nullptr;
    const int32_t *begin() const { return first; }
    const int32_t *end() const { return last; }
    size_t size() const { return size_t(last - first); }
    bool empty() const { return first == last; }
    int32_t operator[](size_t i) const { return first[i]; }
};

/* The number of loops of r. */
size_t regions_loop_count(const regions_result &r);

/* The signed curve numbers of loop number k (1 .. regions_loop_count). */
regions_span regions_loop(const regions_result &r, int32_t k);

/* The hole loops, embedded curves and embedded points of surface index i
 * (0 .. surfaces.size() - 1). */
regions_span regions_holes(const regions_result &r, size_t i);
regions_span regions_curves_in(const regions_result &r, size_t i);
regions_span regions_points_in(const regions_result &r, size_t i);

/* Nodes the curves of g, rebuilds g->curves (and g->curve_points) with the
 * pieces, and fills *out with the loops and surfaces (options.surfaces) of
 * every plane. New points come from add_point(ctx, ...) only. Fails with
 * too_many_pieces before anything of g changes when the noded drawing would
 * hold more than options.max_curves curves; with out_of_memory when
 * add_point or an allocation fails. */
regions_status build_regions(geometry *g, const regions_options &options, find_or_add_fn add_point,
                             void *ctx, regions_result *out);

/* The names the groups are written with, one per layer of g, in layer
 * order: '"', '\', control characters, bytes that are not well-formed
 * UTF-8, the line and paragraph separators and either character of a "*\/"
 * or "/\*" pair become '_'; an empty name becomes "_"; a name already taken
 * by an earlier layer gets the first free suffix "_2", "_3", ... */
std::vector<std::string> regions_group_names(const std::vector<std::string> &layers);

/* The text of the header's mesh size: given_lc when it is finite and
 * positive (the shortest form that reads back to it), else 1/50 of extent
 * rounded to two significant digits, written as a plain decimal; "1" when
 * extent is not finite and positive. */
std::string regions_lc_text(double extent, double given_lc);

/* Reads an --lc value: a finite positive number and nothing else. */
bool regions_parse_lc(const char *text, double *out);

/* The fourth summary line, without its line end:
 * "surfaces 12 (3 holes), 4 curves left open". */
std::string regions_summary_line(const regions_result &r);

/* The note on crossings left unsplit, without its line end, or "" when
 * there are none: "3 crossings with ellipse or spline pieces left unsplit". */
std::string regions_note(const regions_result &r);

/* The one line a too_many_pieces run ends with, without its line end:
 * "Drawing needs more than N pieces to split its crossings (see --max-curves)". */
std::string regions_limit_message(const regions_options &options);

#endif
