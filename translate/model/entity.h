/* entity.h -- one DXF entity as the whole-drawing reading (--all) holds it,
 * and the block definitions that INSERT entities place.
 *
 * Every field starts at DXF's default (coordinates 0, extrusion 0,0,1,
 * angles 0, ratio 1, flags 0, scale 1, one column and row): a record is
 * reset to entity{} before each entity, so nothing carries over from an
 * earlier one. Values are doubles exactly as read (decimal to double,
 * correctly rounded); a value that does not scan leaves the default. The
 * meaning of a group code depends on the kind (40 is a circle's radius, an
 * ellipse's ratio and a spline's knot), so the reader files each value
 * under the field its kind gives it. */
#ifndef CADSCRIBE_MODEL_ENTITY_H
#define CADSCRIBE_MODEL_ENTITY_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry_math.h"

enum class entity_kind : uint8_t {
    other,      /* passed over (TEXT, HATCH, ...); its name is kept for the note */
    point,      /* POINT: at */
    line,       /* LINE, 3DLINE: at -> to */
    circle,     /* CIRCLE: at (centre, in its coordinate system), radius */
    arc,        /* ARC: as a circle, from start_angle to end_angle (degrees, ccw) */
    lwpolyline, /* LWPOLYLINE: vertices (x, y, bulge), elevation, flags bit 1 closed */
    polyline,   /* POLYLINE with its VERTEX entities up to SEQEND; flags 1 closed,
                   8 3D, 16 polygon mesh, 64 polyface; at.z the 2D elevation */
    ellipse,    /* ELLIPSE: at centre, to = major-axis end relative to the centre,
                   ratio, start_parameter, end_parameter (radians), world coordinates */
    spline,     /* SPLINE: degree, knots, control, weights, fit, tangents, flags */
    insert,     /* INSERT (and MINSERT arrays): block, at, scale, rotation, array */
    trace,      /* TRACE: corners[0..3], only tested for degeneracy */
    face,       /* SOLID, 3DFACE: corners[0..3], only tested for degeneracy */
};

struct polyline_vertex {
    double x = 0, y = 0, z = 0; /* 10/20/30 (LWPOLYLINE: z unused, see elevation) */
    double bulge = 0;           /* 42: tan(included angle / 4), + ccw to the next vertex */
    int32_t flags = 0;          /* 70 of a VERTEX: 16 spline frame point (skipped) */
};

struct entity {
    entity_kind kind = entity_kind::other;
    std::string name;         /* the group 0 text, trimmed (for the passed-over note) */
    std::string layer = "0";  /* 8 */
    bool paper_space = false; /* 67 = 1: passed over */

    vec3 at;                      /* 10/20/30 */
    vec3 to;                      /* 11/21/31 */
    vec3 extrusion{0, 0, 1};      /* 210/220/230 */
    vec3 corners[4];              /* TRACE/SOLID/3DFACE: 10-13 */
    double radius = 0;            /* 40 of CIRCLE, ARC */
    double start_angle = 0;       /* 50 of ARC, degrees */
    double end_angle = 0;         /* 51 of ARC, degrees */
    double ratio = 1;             /* 40 of ELLIPSE: minor / major */
    double start_parameter = 0;   /* 41 of ELLIPSE, radians */
    double end_parameter = 6.283185307179586; /* 42 of ELLIPSE, radians (2 pi) */
    double elevation = 0;         /* 38 of LWPOLYLINE */
    int32_t flags = 0;            /* 70 */
    std::vector<polyline_vertex> vertices; /* LWPOLYLINE's 10/20/42; POLYLINE's VERTEX */

    /* SPLINE */
    int32_t degree = 3;           /* 71 */
    std::vector<double> knots;    /* 40, in order */
    std::vector<double> weights;  /* 41, in order; empty or all equal: not rational */
    std::vector<vec3> control;    /* 10/20/30, in order */
    std::vector<vec3> fit;        /* 11/21/31, in order */
    vec3 start_tangent, end_tangent; /* 12/22/32, 13/23/33 */
    bool has_start_tangent = false, has_end_tangent = false;

    /* INSERT */
    std::string block;            /* 2 */
    vec3 scale{1, 1, 1};          /* 41/42/43 */
    double rotation = 0;          /* 50, degrees */
    int32_t columns = 1, rows = 1;           /* 70, 71 */
    double column_spacing = 0, row_spacing = 0; /* 44, 45 */
};

/* A block of the BLOCKS section: its entities between BLOCK and ENDBLK,
 * read with the same defaults, placed by INSERT relative to base. */
struct block_definition {
    std::string name;  /* 2 */
    vec3 base;         /* 10/20/30 */
    int32_t flags = 0; /* 70: 4 an external reference (passed over) */
    std::vector<entity> entities;
};

#endif
