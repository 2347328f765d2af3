/* pending.cpp -- the queue of point lookups and curve additions, and its
 * handoff between the reading thread and the thread that owns the sets.
 * Every curve takes tickets of at least two points queued in the same
 * batch, so the curves never outnumber the points. */
#include "pending.h"

#include <cstdlib>

namespace {

void start_filling(pending_queue *q, pending_batch *batch) {
    batch->point_count = batch->curve_count = 0;
    q->filling = batch;
}

/* Without a handoff: carries out the batch filled and starts it anew. */
void carry_out_filled(pending_queue *q) {
    carry_out_batch(q->sets, q->filling);
    start_filling(q, q->filling);
}

/* Hands the filled chunk over (with the word that it is the last when
 * last), then, unless last, waits for a free chunk and starts filling it. */
void hand_over(pending_queue *q, bool last) {
    pending_handoff &handoff = q->handoff;
    pthread_mutex_lock(&handoff.lock);
    if (q->filling_chunk->batch_count > 0) handoff.handed++;
    if (last) handoff.closed = true;
    pthread_cond_broadcast(&handoff.changed);
    while (!last && handoff.handed - handoff.carried_out == RING_CHUNKS)
        pthread_cond_wait(&handoff.changed, &handoff.lock);
    uint64_t next = handoff.handed;
    pthread_mutex_unlock(&handoff.lock);
    if (last) return;
    q->filling_chunk = &handoff.chunks[next % RING_CHUNKS];
    q->filling_chunk->batch_count = 0;
    start_filling(q, &q->filling_chunk->batches[0]);
}

} // namespace

void clear_pending(pending_queue *q, point_curve_sets *sets) {
    q->sets = sets;
    q->handoff.chunks = nullptr;
    q->filling_chunk = nullptr;
    start_filling(q, &q->lone_batch);
}

int pending_point(pending_queue *q, float x, float y, float z) {
    if (q->sets->out_of_memory) return 0;
    pending_batch *filling = q->filling;
    filling->points[filling->point_count] = Point{0, x, y, z};
    return filling->point_count++;
}

void pending_line(pending_queue *q, int start, int end) {
    if (q->sets->out_of_memory) return;
    pending_batch *filling = q->filling;
    filling->curves[filling->curve_count++] =
        queued_curve{filling->point_count, CURVE_LINE, {start, end, 0}, 0};
}

void pending_arc(pending_queue *q, int start, int centre, int end) {
    if (q->sets->out_of_memory) return;
    pending_batch *filling = q->filling;
    filling->curves[filling->curve_count++] =
        queued_curve{filling->point_count, CURVE_ARC, {start, centre, end}, 0};
}

void pending_entity_arcs(pending_queue *q, int arcs) {
    if (q->sets->out_of_memory) return;
    pending_batch *filling = q->filling;
    filling->curves[filling->curve_count - arcs].entity_arcs = arcs;
}

void pending_lone_point(pending_queue *q, int point) {
    if (q->sets->out_of_memory) return;
    pending_batch *filling = q->filling;
    filling->curves[filling->curve_count++] =
        queued_curve{filling->point_count, QUEUED_LONE_POINT, {point, 0, 0}, 0};
}

void pass_pending(pending_queue *q) {
    if (q->handoff.chunks == nullptr) {
        carry_out_filled(q);
        return;
    }
    pending_chunk *chunk = q->filling_chunk;
    if (++chunk->batch_count < CHUNK_BATCHES)
        start_filling(q, &chunk->batches[chunk->batch_count]);
    else
        hand_over(q, false);
}

void finish_pending(pending_queue *q) {
    if (q->handoff.chunks == nullptr) {
        carry_out_filled(q);
        return;
    }
    if (q->filling->point_count > 0 || q->filling->curve_count > 0)
        q->filling_chunk->batch_count++;
    hand_over(q, true);
}

bool pending_handoff_start(pending_queue *q) {
    /* the handoff is an option: without its memory the run goes on, on one
     * thread, so the chunks are taken with malloc, which reports nothing */
    pending_chunk *chunks =
        static_cast<pending_chunk *>(malloc(sizeof(pending_chunk) * RING_CHUNKS));
    if (chunks == nullptr) return false;
    pending_handoff &handoff = q->handoff;
    if (pthread_mutex_init(&handoff.lock, nullptr) != 0) {
        free(chunks);
        return false;
    }
    if (pthread_cond_init(&handoff.changed, nullptr) != 0) {
        pthread_mutex_destroy(&handoff.lock);
        free(chunks);
        return false;
    }
    handoff.chunks = chunks;
    handoff.handed = handoff.carried_out = 0;
    handoff.closed = false;
    q->filling_chunk = &chunks[0];
    q->filling_chunk->batch_count = 0;
    start_filling(q, &q->filling_chunk->batches[0]);
    return true;
}

void pending_carry_out(pending_queue *q) {
    pending_handoff &handoff = q->handoff;
    uint64_t taken = 0;
    for (;;) {
        pthread_mutex_lock(&handoff.lock);
        while (taken == handoff.handed && !handoff.closed)
            pthread_cond_wait(&handoff.changed, &handoff.lock);
        bool more = taken < handoff.handed;
        pthread_mutex_unlock(&handoff.lock);
        if (!more) return;
        pending_chunk *chunk = &handoff.chunks[taken % RING_CHUNKS];
        for (int b = 0; b < chunk->batch_count; ++b) carry_out_batch(q->sets, &chunk->batches[b]);
        pthread_mutex_lock(&handoff.lock);
        handoff.carried_out = ++taken;
        pthread_cond_broadcast(&handoff.changed);
        pthread_mutex_unlock(&handoff.lock);
    }
}

void pending_handoff_stop(pending_queue *q) {
    pending_handoff &handoff = q->handoff;
    if (handoff.chunks == nullptr) return;
    pthread_cond_destroy(&handoff.changed);
    pthread_mutex_destroy(&handoff.lock);
    free(handoff.chunks);
    handoff.chunks = nullptr;
    q->filling_chunk = nullptr;
    start_filling(q, &q->lone_batch);
}
