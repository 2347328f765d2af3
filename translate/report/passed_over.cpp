/* passed_over.cpp -- the passed-over tally and its line (passed_over.h). */
#include "passed_over.h"

#include <algorithm>
#include <utility>

#include "one_line.h"

namespace {

const int64_t COUNT_MAX = INT64_C(1) << 60;

// The test subtracts from the cap instead of adding first, so no sum past the cap is ever formed;
// it relies on counts not being negative.
int64_t sum(int64_t a, int64_t b) { return a > COUNT_MAX - b ? COUNT_MAX : a + b; }

int64_t product(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    // Integer division rounds down, yet the test is exact: a whole a above COUNT_MAX / b means a *
    // b is above COUNT_MAX.
    return a > COUNT_MAX / b ? COUNT_MAX : a * b;
}

} // namespace

void tally_passed_over(passed_over_tally *tally, const std::string &what, int64_t count) {
    for (passed_over_item &item : tally->items)
        if (item.what == what) {
            item.count = sum(item.count, count);
            return;
        }
    // Items are never removed, so a name turned away here stays in the unnamed count however often
    // it returns.
    if (tally->items.size() < PASSED_OVER_NAMES_MAX)
        tally->items.push_back(passed_over_item{what, count});
    else
        tally->more = sum(tally->more, count);
}

void tally_all(passed_over_tally *to, const passed_over_tally &from, int64_t times_each) {
    for (const passed_over_item &item : from.items)
        tally_passed_over(to, item.what, product(item.count, times_each));
    // The names behind from.more are gone, so its count can only join the unnamed rest: 5 more, 3
    // times over, adds 15.
    to->more = sum(to->more, product(from.more, times_each));
}

std::string passed_over_text(const passed_over_tally &tally) {
    // An empty list also means more is 0, since more grows only once the named items are full.
    if (tally.items.empty()) return "";
    // Sorting a copy leaves the tally in the order first met.
    std::vector<passed_over_item> items = tally.items;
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
    if (tally.more > 0) text += ", and " + std::to_string(tally.more) + " more";
    return shown_on_one_line(std::move(text));
}

bool passed_over_has_geometry(const std::string &kind) {
    static const char *const without[] = {"TEXT", "MTEXT", "ATTDEF", "ATTRIB", "SHAPE", "VIEWPORT"};
    // An unnamed kind is not worth a note.
    if (kind.empty()) return false;
    for (const char *name : without)
        if (kind == name) return false;
    return true;
}
