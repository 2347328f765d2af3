/* regions_run.h -- what the run's parameters ask of the regions stage
 * (regions/regions.h), shared by the classic and the whole-drawing runs:
 * its options, and whether a run takes the regions path. */
#ifndef CADSCRIBE_REGIONS_RUN_H
#define CADSCRIBE_REGIONS_RUN_H

#include <string>

#include "cadscribe.h"
#include "regions.h"

/* The regions options of a run: its exact tolerance, the surface mode, the
 * groups, the limit on curves and the helper threads. surfaces is false
 * when params ask for no surfaces (then build_regions is not called). */
regions_options regions_options_of(const run_parameters &params);

/* Whether the run writes anything the default script has not: surfaces,
 * groups, a mesh size of its own or sizes (mesh_run.h). */
bool regions_wanted(const run_parameters &params);

/* The report on the open ends of g once its regions are traced
 * (open_ends.h): nearest ends searched within 1% of extent, the largest
 * side of g as drawn (drawn_extent, mesh_sizes.h). */
std::string regions_open_ends(const geometry &g, const run_parameters &params, double extent);

#endif
