/* mesh_sizes.h -- the mesh sizes a script gives its points, so that the
 * mesh resolves every feature of the drawing and grades out to the global
 * size lc away from them.
 *
 * A point's size is a level k: the script names it lc_k = lc / 2^k (level
 * 0 is lc itself), so editing lc in the script still scales every size.
 * A point's level is the smallest k whose lc / 2^k is at most what the
 * curves ending at it need (below), but never below lc_min: where lc / 2^k
 * would be, the level one coarser is taken. What a curve needs at its two
 * ends:
 *   - a circular arc: its arc length per 15 degrees, r pi / 12, so that it
 *     meshes with a segment per 15 degrees (24 per circle);
 *   - an elliptic arc: the same of its local radius of curvature at that end;
 *   - a Bezier piece: its length over the number of 15 degree steps its
 *     control polygon turns through (which bounds the curve's turning);
 *   - a circular arc with another about the same centre point a gap g
 *     away (radii apart by more than the merge tolerance): at most
 *     2 sqrt(r g), so that its segments sag by at most g / 2 and the two
 *     arcs' segments never cross (rings of a thin wall; the mesh generator
 *     mends crossing segments of curves two surfaces share surface by
 *     surface, each mend making the next surface's worse);
 *   - any curve shorter than lc: its length (one segment at least);
 *   - a curve on a layer given a size: at most that size.
 * Points no curve ends at (the centres of arcs, the axis points of
 * ellipses, the inner control points of Bezier pieces) are no mesh points:
 * they keep lc. A POINT entity takes its layer's size.
 *
 * The point sizes make the mesh along the curves; the mesh generator
 * would spread them into a surface linearly over the triangles between the
 * curves, so that one small hole in a large plate would make most of the
 * plate fine. The script therefore also carries, for each level used, a
 * size field that is lc_k on the curves of that level (and at its points)
 * and grows at half the distance from them up to lc, the minimum of them
 * as the background field, and the spreading from the boundary turned off. */
#ifndef CADSCRIBE_MESH_MESH_SIZES_H
#define CADSCRIBE_MESH_MESH_SIZES_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

/* The finest level a point is given, whatever lc_min allows. */
enum { MESH_LEVEL_MAX = 40 };

struct mesh_size_options {
    double lc = 1;                   /* the global size, finite and positive */
    double lc_min = 0;               /* no size below it; 0 or less: lc / 1000 */
    bool features = true;            /* the sizes the curves need; false: only the layers' */
    double tol = 0;                  /* the merge tolerance: radii closer are one circle */
    std::vector<double> layer_sizes; /* by layer index of the geometry; 0: none */
    int helpers = 0;                 /* threads besides the caller's; the sizes
                                        are the same for any number */
};

struct mesh_sizes {
    std::vector<uint8_t> level; /* per point (number - 1); 0 is lc */
    int finest = 0;             /* the finest level used; 0 when all are lc */
    std::string header;         /* "lc_k = lc / 2^k ;" for each level used */
    std::string fields;         /* the size fields, "" when finest is 0 */
};

/* What a script's header says of its units and sizes besides lc's value. */
struct script_sizes {
    std::string u = "1";    /* the value of u, which every coordinate is multiplied by */
    bool lc_scaled = false; /* lc is written "VALUE *u": given in the drawing's units */
    std::string lines;      /* the named sizes, after lc's line (mesh_sizes::header) */
    const std::vector<uint8_t> *levels = nullptr; /* each point's level; null: all lc */
};

/* The header's variables: "u = U; \nlc = LC ;\n" (LC *u when lc_scaled),
 * the lines, and the blank line before the points. */
std::string script_size_header(const std::string &lc, const script_sizes &sizes);

/* The largest side of the box of g as drawn: the curves as they run (an
 * arc's bulge, a circle's radius, not its centre) and the lone points,
 * over x, y and z. 0 when g holds neither. The curves are measured on
 * 1 + helpers threads; the answer is the same for any number. */
double drawn_extent(const geometry &g, int helpers = 0);

/* The size of every point of g, and the header lines and fields that name
 * them; every statement ends in " ;\n". */
void compute_mesh_sizes(const geometry &g, const mesh_size_options &options, mesh_sizes *out);

/* The name of a point's size in the script at to: "lc" for level 0, else
 * "lc_k"; answers the end (at most 5 bytes written, no '\0'). */
char *put_size_name(char *to, int level);

/* The size name of point number n (1-based) under levels, which may be
 * null (every point lc). */
inline int point_level(const std::vector<uint8_t> *levels, int64_t n) {
    return levels != nullptr && n >= 1 && static_cast<uint64_t>(n) <= levels->size()
               ? (*levels)[static_cast<size_t>(n - 1)]
               : 0;
}

#endif
