/* work_items.cpp -- items shared out over threads (work_items.h). */
#include "work_items.h"

#include <pthread.h>

#include <atomic>
#include <new>

namespace {

const int helpers_max = 15;

struct task {
    int64_t count;
    item_fn item;
    void *ctx;
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
};

void *do_items(void *arg) {
    task *t = static_cast<task *>(arg);
    for (;;) {
        if (t->failed.load(std::memory_order_relaxed)) break;
        // Each index goes to one thread; relaxed order suffices because the joins in run_items
        // make the items' writes visible to the caller.
        int64_t i = t->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= t->count) break;
        try {
            t->item(t->ctx, i);
        } catch (const std::bad_alloc &) {
            // Kept as a flag, since an exception leaving a thread's start routine would end the
            // program.
            t->failed.store(true);
        }
    }
    return nullptr;
}

} // namespace

void run_items(int64_t count, int helpers, item_fn item, void *ctx) {
    if (count <= 0) return;
    task t;
    t.count = count;
    t.item = item;
    t.ctx = ctx;
    if (helpers > helpers_max) helpers = helpers_max;
    // The caller works too, so 3 items need at most 2 helpers.
    if (int64_t(helpers) > count - 1) helpers = int(count - 1);
    pthread_t threads[helpers_max];
    int started = 0;
    while (started < helpers && pthread_create(&threads[started], nullptr, do_items, &t) == 0) started++;
    do_items(&t);
    // t lives on this stack, so every started thread must end before the return or the throw.
    for (int i = 0; i < started; i++) pthread_join(threads[i], nullptr);
    if (t.failed.load()) throw std::bad_alloc();
}

int64_t items_for(int64_t count, int helpers, int64_t least_units) {
    if (helpers <= 0 || count <= least_units) return 1;
    int64_t items = int64_t(helpers + 1) * 8;
    // With 1000 units, 3 helpers and least_units 100, 32 items would hold 31 units each, so 10 are
    // made.
    if (count / items < least_units) items = count / least_units;
    return items < 1 ? 1 : items;
}

