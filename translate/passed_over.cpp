/* passed_over.cpp -- the passed-over tally and its line (passed_over.h). */
#include "passed_over.h"

#include <algorithm>

// Searches linearly for the exact text, so a repeated name adds to its one entry and new names
// keep first-seen order.
void tally_passed_over(std::vector<passed_over_item> *items, const std::string &what,
                       int64_t count) {
    for (passed_over_item &item : *items)
        if (item.what == what) {
            item.count += count;
            return;
        }
    items->push_back(passed_over_item{what, count});
}

std::string passed_over_text(std::vector<passed_over_item> items) {
    if (items.empty()) return "";
    // items is the function's own copy, so sorting leaves the caller's tally in its order.
    std::stable_sort(items.begin(), items.end(),
                     [](const passed_over_item &a, const passed_over_item &b) {
                         if (a.count != b.count) return a.count > b.count;
                         return a.what < b.what;
                     });
    std::string text = "passed over ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(items[i].count);
        text += ' ';
        text += items[i].what;
    }
    // Without the cast, where char is signed, bytes from 0x80 up would compare as negative and
    // turn into '?' too.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

// Matching is exact and case-sensitive: "TEXT" gives false, "text" true; an empty kind gives
// false.
bool passed_over_has_geometry(const std::string &kind) {
    static const char *const without[] = {"TEXT", "MTEXT", "ATTDEF", "ATTRIB", "SHAPE", "VIEWPORT"};
    if (kind.empty()) return false;
    for (const char *name : without)
        if (kind == name) return false;
    return true;
}
