/* mesh_run.h -- what a run's parameters ask of the mesh sizes
 * (mesh_sizes.h), shared by the classic and the whole-drawing runs: the
 * header's lc, the points' levels and named sizes, and the size fields
 * appended after the regions' statements.
 *
 * lc is --lc when given, else with surfaces 1/50 of the drawn extent of
 * the finished geometry (two significant digits), else 1. The points'
 * own sizes come from the curves with surfaces (unless --lc-uniform) and
 * from --lc-layer; without either every point is lc, as the default
 * script has it. With --units, u carries the factor from the drawing's
 * unit to the one asked, lc is written "VALUE *u" and the sizes follow it,
 * so that every size stays in the drawing's units. */
#ifndef CADSCRIBE_MESH_MESH_RUN_H
#define CADSCRIBE_MESH_MESH_RUN_H

#include <string>

#include "cadscribe.h"
#include "geometry.h"
#include "mesh_sizes.h"
#include "units.h"

struct mesh_plan {
    bool no_units = false; /* units asked, and the drawing's own not known */
    std::string units_line; /* "units: inches to metres (u = 0.0254)", or "" */
    std::string lc;       /* the header's lc, a plain number */
    mesh_sizes sizes;     /* the points' levels, named sizes and fields */
    script_sizes header;  /* what the writers take; levels points into sizes */
    std::string notes;    /* lines for standard error, each ending in '\n' */

    mesh_plan() = default;
    mesh_plan(const mesh_plan &) = delete;
    mesh_plan &operator=(const mesh_plan &) = delete;
};

/* Whether params ask the script for anything of sizes the default run has
 * not (then the regions path writes it). */
bool mesh_wanted(const run_parameters &params);

/* Plans the mesh part of the script of g, the geometry as written (after
 * the regions stage), by the rules above, and with params.units its u from
 * the drawing's unit (params.from_units, else what header says) to
 * params.units, lc then written in the drawing's units; no_units when
 * neither names the drawing's. A --lc-layer glob that matches no layer of g
 * is named in notes. extent is drawn_extent of g when the caller has it,
 * else negative (then measured here where lc needs it). */
void plan_mesh(const run_parameters &params, const geometry &g, const header_units &header,
               double extent, mesh_plan *out);

#endif
