/* passed_over.h -- the tally of entities a run passed over, by kind, and
 * the text of the one standard-error line that names them. */
#ifndef CADSCRIBE_PASSED_OVER_H
#define CADSCRIBE_PASSED_OVER_H

#include <cstdint>
#include <string>
#include <vector>

struct passed_over_item {
    std::string what; /* "SPLINE", or "INSERT of undefined block \"B\"" */
    int64_t count;
};

/* Adds count to the item named what (a new item when there is none). */
void tally_passed_over(std::vector<passed_over_item> *items, const std::string &what,
                       int64_t count);

/* "passed over 37 LWPOLYLINE, 2 SPLINE": the items by falling count, equal
 * counts by name; "" when there are none. Control characters in the names
 * are shown as '?', so the text stays one line. */
std::string passed_over_text(std::vector<passed_over_item> items);

/* Whether an entity of this kind, passed over, is worth the note: every
 * kind but text (TEXT, MTEXT, ATTDEF, ATTRIB, SHAPE) and VIEWPORT. */
bool passed_over_has_geometry(const std::string &kind);

#endif
