/* work_items.h -- work shared out over threads: the items 0 .. count-1 of a
 * task are done each exactly once, by the calling thread and up to
 * `helpers` more, which take the next undone item in turn. What an item
 * writes is its own (a slot of its index), so the outcome never depends on
 * which thread did which item or when.
 *
 * An allocation that fails inside an item, on any thread, stops the items
 * not yet begun and is thrown again (std::bad_alloc) on the calling thread
 * once every thread has finished; a thread that cannot be started leaves
 * its share to the others. */
#ifndef CADSCRIBE_WORK_ITEMS_H
#define CADSCRIBE_WORK_ITEMS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

typedef void (*item_fn)(void *ctx, int64_t item);

/* Runs item(ctx, i) for every i in [0, count); returns once all are done.
 * Throws std::bad_alloc when an item did. */
void run_items(int64_t count, int helpers, item_fn item, void *ctx);

/* The same for a callable f(int64_t). */
template <typename F> void for_each_item(int64_t count, int helpers, F &&f) {
    typedef typename std::remove_reference<F>::type callable;
    run_items(count, helpers, [](void *ctx, int64_t i) { (*static_cast<callable *>(ctx))(i); },
              const_cast<void *>(static_cast<const void *>(&f)));
}

/* Items of about equal work for a task of `count` units done by `helpers
 * + 1` threads: a few per thread, so that an uneven item evens out. */
int64_t items_for(int64_t count, int helpers, int64_t least_units);

/* The first of n units that stretch k of `stretches` equal stretches holds
 * (k = stretches: n). */
inline size_t stretch_begin(size_t n, int64_t k, int64_t stretches) {
    return static_cast<size_t>(static_cast<uint64_t>(n) * static_cast<uint64_t>(k) /
                               static_cast<uint64_t>(stretches));
}

/* Runs f(k, first, last) for every stretch k of n units cut into
 * `stretches` equal stretches [first, last), on 1 + helpers threads. */
template <typename F> void for_each_stretch(size_t n, int64_t stretches, int helpers, F &&f) {
    for_each_item(stretches, helpers, [&](int64_t k) {
        f(k, stretch_begin(n, k, stretches), stretch_begin(n, k + 1, stretches));
    });
}

#endif
