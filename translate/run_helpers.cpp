/* run_helpers.cpp -- the threads a translation is worth starting (run_helpers.h). */
#include "run_helpers.h"

#include "cpu_quota.h"

namespace {

/* Below this many bytes a drawing is translated before a thread would pay
 * for itself. */
const int64_t THREADED_INPUT_MIN = 1 << 20;
const int HELPERS_MAX = 7;

} // namespace

int helpers_for_input(int64_t size) {
    if (size < THREADED_INPUT_MIN) return 0;
    return helpers_for_work();
}

int helpers_for_work() {
    int usable = usable_processors(system_cpu_quota_places()) - 1;
    return usable < 0 ? 0 : usable > HELPERS_MAX ? HELPERS_MAX : usable;
}
