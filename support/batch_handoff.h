/* batch_handoff.h -- a bounded queue of batches from one producing thread
 * to one consuming thread, in a ring of slots that keep their room from
 * one use to the next.
 *
 * The producer asks for the next slot (handoff_produce), fills it and
 * publishes it (handoff_publish, the last one closing the queue); the
 * consumer takes the slots in the order published (handoff_take) and gives
 * each back once done with it (handoff_release). The producer waits while
 * every slot is published and not yet given back, the consumer while none
 * is published; handoff_stop tells the producer that nothing more is
 * needed. The counts change only under the lock; a slot belongs to one
 * side at a time, so its contents need none.
 *
 * A handoff that was never started (no helper thread, or its memory or
 * lock could not be had) has no slots: the reading then hands its batches
 * over inline, on one thread, and never calls these. */
#ifndef CADSCRIBE_BATCH_HANDOFF_H
#define CADSCRIBE_BATCH_HANDOFF_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <new>

template <typename batch>
struct batch_handoff {
    batch *slots = nullptr; /* null: not started */
    size_t slot_count = 0;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    uint64_t published = 0; /* written by the producer */
    uint64_t released = 0;  /* written by the consumer */
    uint64_t taken = 0;     /* the consumer's alone */
    bool closed = false;    /* the last slot is published */
    bool stopped = false;   /* the consumer needs nothing more */
};

/* Whether h has its slots and lock: batches go through it. */
template <typename batch>
bool handoff_started(const batch_handoff<batch> *h) {
    return h->slots != nullptr;
}

/* Starts h with slot_count default-built slots; false, with nothing
 * changed and nothing reported, when the slots or the lock cannot be had. */
template <typename batch>
bool handoff_start(batch_handoff<batch> *h, size_t slot_count) {
    batch *slots = new (std::nothrow) batch[slot_count];
    if (slots == nullptr) return false;
    if (pthread_mutex_init(&h->lock, nullptr) != 0) {
        delete[] slots;
        return false;
    }
    if (pthread_cond_init(&h->changed, nullptr) != 0) {
        pthread_mutex_destroy(&h->lock);
        delete[] slots;
        return false;
    }
    h->slots = slots;
    h->slot_count = slot_count;
    h->published = h->released = h->taken = 0;
    h->closed = h->stopped = false;
    return true;
}

/* The producer's next slot to fill, once one is free; null once the
 * consumer has stopped. */
template <typename batch>
batch *handoff_produce(batch_handoff<batch> *h) {
    pthread_mutex_lock(&h->lock);
    while (!h->stopped && h->published - h->released == h->slot_count)
        pthread_cond_wait(&h->changed, &h->lock);
    batch *slot = h->stopped ? nullptr : &h->slots[h->published % h->slot_count];
    pthread_mutex_unlock(&h->lock);
    return slot;
}

/* Passes the slot handoff_produce gave to the consumer; last closes h. */
template <typename batch>
void handoff_publish(batch_handoff<batch> *h, bool last) {
    pthread_mutex_lock(&h->lock);
    h->published++;
    if (last) h->closed = true;
    pthread_cond_broadcast(&h->changed);
    pthread_mutex_unlock(&h->lock);
}

/* The consumer's next published slot, once there is one; null when the
 * last was taken. */
template <typename batch>
batch *handoff_take(batch_handoff<batch> *h) {
    pthread_mutex_lock(&h->lock);
    while (h->taken == h->published && !h->closed) pthread_cond_wait(&h->changed, &h->lock);
    batch *slot = h->taken < h->published ? &h->slots[h->taken++ % h->slot_count] : nullptr;
    pthread_mutex_unlock(&h->lock);
    return slot;
}

/* Gives the oldest slot taken back to the producer. */
template <typename batch>
void handoff_release(batch_handoff<batch> *h) {
    pthread_mutex_lock(&h->lock);
    h->released++;
    pthread_cond_broadcast(&h->changed);
    pthread_mutex_unlock(&h->lock);
}

/* The consumer needs nothing more: the producer's handoff_produce answers
 * null from now on. */
template <typename batch>
void handoff_stop(batch_handoff<batch> *h) {
    pthread_mutex_lock(&h->lock);
    h->stopped = true;
    pthread_cond_broadcast(&h->changed);
    pthread_mutex_unlock(&h->lock);
}

/* Releases h's slots and lock once the producing thread has ended; h is
 * then as never started. */
template <typename batch>
void handoff_end(batch_handoff<batch> *h) {
    if (h->slots == nullptr) return;
    pthread_cond_destroy(&h->changed);
    pthread_mutex_destroy(&h->lock);
    delete[] h->slots;
    h->slots = nullptr;
}

#endif
