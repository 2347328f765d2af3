/* units.h -- lengths the script may be converted between (--units,
 * --from-units), the drawing's own unit as its HEADER section gives it
 * ($INSUNITS, else $MEASUREMENT), and the factor u that carries one into
 * the other.
 *
 * Each unit is a whole number of metres over a whole number (an inch is
 * 254 / 10000 m, a US survey foot 1200 / 3937 m), so a factor is a ratio
 * of whole numbers formed exactly and divided once: 0.0254 from inches to
 * metres is the double nearest 0.0254, 25.4 from inches to millimetres
 * the double nearest 25.4. */
#ifndef CADSCRIBE_MESH_UNITS_H
#define CADSCRIBE_MESH_UNITS_H

#include <cstdint>
#include <string>

struct length_unit {
    const char *name;   /* as an option gives it: "mm", "in", ... */
    const char *plural; /* as the units line shows it: "millimetres" */
    int insunits;       /* its $INSUNITS code */
    uint64_t metres_numerator, metres_denominator;
};

/* The unit named text (case aside; "mm", "millimetres", ...), or null. */
const length_unit *unit_by_name(const std::string &text);

/* The unit of an $INSUNITS code, or null (0, unitless, and codes that
 * name no length). */
const length_unit *unit_by_insunits(int code);

/* The short names of the units, for a message: "mm, cm, m, ...". */
std::string unit_names();

/* The factor that turns a length in from into one in to. */
double unit_factor(const length_unit &from, const length_unit &to);

/* What a HEADER section says of units, fed its pairs one at a time. */
struct header_units {
    int insunits = -1;    /* $INSUNITS, -1 when not given */
    int measurement = -1; /* $MEASUREMENT, -1 when not given */
    int variable = 0;     /* the variable the pairs are about: 1 $INSUNITS, 2 $MEASUREMENT */
};

/* Takes one pair of a HEADER section: code 9 names a variable, code 70
 * (an integer) its value. */
void take_header_pair(header_units *h, int code, const char *value);

/* The drawing's unit: $INSUNITS when it names a length, else $MEASUREMENT
 * (0 inches, 1 millimetres); null when neither says. */
const length_unit *drawing_unit(const header_units &h);

#endif
