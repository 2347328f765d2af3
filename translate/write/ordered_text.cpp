/* ordered_text.cpp -- items formatted on helper threads, handed out in
 * order by the caller (ordered_text.h). Item i goes to slot i % slots,
 * and no helper takes an item before the one `slots` places earlier has
 * been handed out, so a slot is never formatted while it is being read.
 * The caller formats items too while the one it is to hand out next is not
 * ready. The shared counters and the slots' ready flags change only under
 * lock. */
#include "ordered_text.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

enum { HELPERS_MAX = 8, SLOTS_PER_HELPER = 3 };

struct text_slot {
    char *data; /* ITEM_SLOT_BYTES */
    size_t used;
    bool ready;  /* formatted (or left to the caller), not yet handed out */
    bool large;  /* the item is the caller's to format */
};

struct shared_text {
    const item_text *text;
    size_t slot_bytes;
    text_slot slots[HELPERS_MAX * SLOTS_PER_HELPER];
    size_t slot_count;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    size_t next_item;   /* the next item a helper takes */
    size_t handed_out;  /* items handed to the receiver */
    bool stopping;      /* the caller gave up: helpers take nothing more */
};

/* Formats item i into its slot (a large one is only marked) and says so;
 * the item was taken under lock, so its slot is this thread's. */
void format_one(shared_text *w, size_t i) {
    const item_text &text = *w->text;
    text_slot *slot = &w->slots[i % w->slot_count];
    slot->large = text.bound(text.context, i) > w->slot_bytes;
    if (!slot->large)
        slot->used = static_cast<size_t>(text.format(text.context, i, slot->data) - slot->data);
    pthread_mutex_lock(&w->lock);
    slot->ready = true;
    pthread_cond_broadcast(&w->changed);
    pthread_mutex_unlock(&w->lock);
}

void *format_items(void *argument) {
    shared_text *w = static_cast<shared_text *>(argument);
    const item_text &text = *w->text;
    for (;;) {
        pthread_mutex_lock(&w->lock);
        while (!w->stopping && w->next_item < text.count &&
               w->next_item >= w->handed_out + w->slot_count)
            pthread_cond_wait(&w->changed, &w->lock);
        if (w->stopping || w->next_item >= text.count) {
            pthread_mutex_unlock(&w->lock);
            return nullptr;
        }
        size_t i = w->next_item++;
        pthread_mutex_unlock(&w->lock);
        format_one(w, i);
    }
}

/* The caller's side: hands the slots out in order, formatting the large
 * items itself; false when the room of a large item could not be had. */
bool hand_out_items(shared_text *w) {
    const item_text &text = *w->text;
    std::vector<char> room;
    for (size_t i = 0; i < text.count; ++i) {
        text_slot *slot = &w->slots[i % w->slot_count];
        pthread_mutex_lock(&w->lock);
        while (!slot->ready) {
            /* rather than wait, the caller formats an item no helper has taken */
            if (w->next_item < text.count && w->next_item < i + w->slot_count) {
                size_t j = w->next_item++;
                pthread_mutex_unlock(&w->lock);
                format_one(w, j);
                pthread_mutex_lock(&w->lock);
                continue;
            }
            pthread_cond_wait(&w->changed, &w->lock);
        }
        pthread_mutex_unlock(&w->lock);
        if (slot->large) {
            try {
                room.resize(text.bound(text.context, i));
            } catch (const std::bad_alloc &) {
                return false;
            }
            char *end = text.format(text.context, i, room.data());
            text.take(text.receiver, room.data(), static_cast<size_t>(end - room.data()));
        } else {
            text.take(text.receiver, slot->data, slot->used);
        }
        pthread_mutex_lock(&w->lock);
        slot->ready = false;
        w->handed_out = i + 1;
        pthread_cond_broadcast(&w->changed);
        pthread_mutex_unlock(&w->lock);
    }
    return true;
}

} // namespace

bool format_in_parallel(const item_text &text, int helpers) {
    if (helpers <= 0 || text.count == 0) return false;
    if (helpers > HELPERS_MAX) helpers = HELPERS_MAX;
    shared_text w = {};
    w.text = &text;
    w.slot_bytes = text.slot_bytes > 0 ? text.slot_bytes : size_t{ITEM_SLOT_BYTES};
    w.slot_count = static_cast<size_t>(helpers) * SLOTS_PER_HELPER;
    if (text.slots > 0 && text.slots < w.slot_count) w.slot_count = text.slots;
    bool ready = true;
    for (size_t k = 0; k < w.slot_count && ready; ++k) {
        w.slots[k].data = static_cast<char *>(malloc(w.slot_bytes));
        ready = w.slots[k].data != nullptr;
    }
    if (ready && pthread_mutex_init(&w.lock, nullptr) != 0) ready = false;
    else if (ready && pthread_cond_init(&w.changed, nullptr) != 0) {
        pthread_mutex_destroy(&w.lock);
        ready = false;
    }
    if (!ready) {
        for (text_slot &slot : w.slots) free(slot.data);
        return false;
    }
    pthread_t threads[HELPERS_MAX];
    int started = 0;
    while (started < helpers && pthread_create(&threads[started], nullptr, format_items, &w) == 0)
        ++started;
    bool complete = true;
    if (started > 0) {
        try { /* the receiver's memory may run out: the helpers are stopped first */
            complete = hand_out_items(&w);
        } catch (const std::bad_alloc &) {
            complete = false;
        }
        pthread_mutex_lock(&w.lock);
        w.stopping = true;
        pthread_cond_broadcast(&w.changed);
        pthread_mutex_unlock(&w.lock);
        for (int t = 0; t < started; ++t) pthread_join(threads[t], nullptr);
    }
    pthread_cond_destroy(&w.changed);
    pthread_mutex_destroy(&w.lock);
    for (text_slot &slot : w.slots) free(slot.data);
    if (!complete) throw std::bad_alloc();
    return started > 0;
}
