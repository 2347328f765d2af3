/* passed_over.h -- the tally of entities a run passed over, by kind, and
 * the text of the one standard-error line that names them.
 *
 * A tally names at most PASSED_OVER_NAMES_MAX different items; what comes
 * after is only counted (the line ends "and N more"), so that a drawing of
 * a million differently named undefined blocks costs a tally no more than
 * a few: every addition and every merge takes constant time. */
#ifndef CADSCRIBE_PASSED_OVER_H
#define CADSCRIBE_PASSED_OVER_H

#include <cstdint>
#include <string>
#include <vector>

const size_t PASSED_OVER_NAMES_MAX = 16;

struct passed_over_item {
    std::string what; /* "SPLINE", or "INSERT of undefined block \"B\"" */
    int64_t count;
};

struct passed_over_tally {
    std::vector<passed_over_item> items; /* in the order first met */
    int64_t more = 0;                    /* beyond the named items */
};

/* Adds count to the item named what: a new item while there is room,
 * else to the count of the rest. */
void tally_passed_over(passed_over_tally *tally, const std::string &what, int64_t count);

/* Adds every item of from, times_each times over, to *to. Counts saturate
 * far below overflow. */
void tally_all(passed_over_tally *to, const passed_over_tally &from, int64_t times_each);

/* "passed over 37 LWPOLYLINE, 2 SPLINE": the items by falling count, equal
 * counts by name, then "and N more" for the rest; "" when the tally is
 * empty. Control characters in the names are shown as '?', so the text
 * stays one line. */
std::string passed_over_text(const passed_over_tally &tally);

/* Whether an entity of this kind, passed over, is worth the note: every
 * kind but text (TEXT, MTEXT, ATTDEF, ATTRIB, SHAPE) and VIEWPORT. */
bool passed_over_has_geometry(const std::string &kind);

#endif
