/* region_statements.h -- the statements the script carries after its
 * curves when regions or groups are asked (regions.h): each surface's
 * curve loops, its plane surface and the curves and points embedded in it,
 * and with the groups one "Physical Curve" per layer holding curves and one
 * "Physical Surface" per layer holding surfaces (names from
 * regions_group_names). Every statement ends in " ;\n".
 *
 * The surfaces' statements are formatted in stretches of surfaces on the
 * helpers through the ordered formatter (ordered_text.h), straight into
 * the script; the bytes are the same for any number of helpers. */
#ifndef CADSCRIBE_WRITE_REGION_STATEMENTS_H
#define CADSCRIBE_WRITE_REGION_STATEMENTS_H

#include <string>

#include "geometry.h"
#include "regions.h"
#include "script_writer.h"

/* What the section writes: the surfaces of r (numbers of the geometry g
 * as the regions left it), and with layers the groups. */
struct region_statements {
    const geometry *g;
    const regions_result *r;
    bool layers;
};

/* The section (script_section) of the region_statements at context. */
void write_region_statements(const void *context, script_buffer *script, int helpers);

/* The same statements as one text (options.layers: the groups too). */
std::string regions_statements(const geometry &g, const regions_result &r,
                               const regions_options &options);

#endif
