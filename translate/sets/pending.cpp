/* pending.cpp -- the queue of point lookups and curve additions, and its
 * handoff between the reading thread and the thread that owns the sets. A
 * curve remembers how many points were queued before it, so that carrying
 * out the batch interleaves the two kinds exactly as they were issued.
 * Every curve takes tickets of at least two points queued in the same
 * batch, so the curves never outnumber the points. */
#include "pending.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>

#include "convert.h"

namespace {

struct queued_curve {
    int points_before; /* points queued before this curve */
    int type;          /* CURVE_LINE or CURVE_ARC */
    int tickets[3];    /* start, end; or start, centre, end */
};

struct pending_batch {
    Point points[PENDING_ROOM];
    queued_curve curves[PENDING_ROOM];
    int point_count;
    int curve_count;
};

/* Batches per chunk, and chunks in the ring: the reader fills one while the
 * others wait for, or are being carried out by, the owner of the sets. */
enum { CHUNK_BATCHES = 64, RING_CHUNKS = 4 };

struct pending_chunk {
    pending_batch batches[CHUNK_BATCHES];
    int batch_count;
};

/* The handoff: chunks handed over and carried out so far, counted from the
 * start of the run; chunk i lives in chunks[i % RING_CHUNKS]. The counts
 * and closed change only under lock. */
struct pending_handoff {
    pending_chunk *chunks; /* null when batches are carried out at once */
    pthread_mutex_t lock;
    pthread_cond_t changed;
    uint64_t handed;
    uint64_t carried_out;
    bool closed; /* the reader has handed its last chunk */
};

pending_handoff handoff;
pending_batch lone_batch;          /* the batch filled when there is no handoff */
pending_batch *filling = &lone_batch;
pending_chunk *filling_chunk;      /* the chunk of filling, with a handoff */

int numbers[PENDING_ROOM]; /* the number each ticket of the batch resolved to */

void resolve_points_before(pending_batch *batch, int end, int *done) {
    for (; *done < end; ++*done) numbers[*done] = addchartedpoint(&batch->points[*done], *done);
}

/* Carries out every operation of the batch in order. */
void resolve_batch(pending_batch *batch) {
    if (batch->point_count > 0) chartpoints(batch->points, batch->point_count);
    int done = 0;
    for (int i = 0; i < batch->curve_count; ++i) {
        const queued_curve &q = batch->curves[i];
        resolve_points_before(batch, q.points_before, &done);
        Curve c = q.type == CURVE_LINE
                      ? Curve{0, CURVE_LINE, numbers[q.tickets[0]], numbers[q.tickets[1]], 0}
                      : Curve{0, CURVE_ARC, numbers[q.tickets[0]], numbers[q.tickets[1]],
                              numbers[q.tickets[2]]};
        addcurve(&c);
    }
    resolve_points_before(batch, batch->point_count, &done);
}

void start_filling(pending_batch *batch) {
    batch->point_count = batch->curve_count = 0;
    filling = batch;
}

/* Without a handoff: carries out the batch filled and starts it anew. */
void carry_out_filled() {
    resolve_batch(filling);
    start_filling(filling);
}

/* Hands the filled chunk over (with the word that it is the last when
 * last), then, unless last, waits for a free chunk and starts filling it. */
void hand_over(bool last) {
    pthread_mutex_lock(&handoff.lock);
    if (filling_chunk->batch_count > 0) handoff.handed++;
    if (last) handoff.closed = true;
    pthread_cond_broadcast(&handoff.changed);
    while (!last && handoff.handed - handoff.carried_out == RING_CHUNKS)
        pthread_cond_wait(&handoff.changed, &handoff.lock);
    uint64_t next = handoff.handed;
    pthread_mutex_unlock(&handoff.lock);
    if (last) return;
    filling_chunk = &handoff.chunks[next % RING_CHUNKS];
    filling_chunk->batch_count = 0;
    start_filling(&filling_chunk->batches[0]);
}

} // namespace

int pending_point(float x, float y, float z) {
    if (out_of_memory) return 0;
    filling->points[filling->point_count] = Point{0, x, y, z};
    return filling->point_count++;
}

void pending_line(int start, int end) {
    if (out_of_memory) return;
    filling->curves[filling->curve_count++] =
        queued_curve{filling->point_count, CURVE_LINE, {start, end, 0}};
}

void pending_arc(int start, int centre, int end) {
    if (out_of_memory) return;
    filling->curves[filling->curve_count++] =
        queued_curve{filling->point_count, CURVE_ARC, {start, centre, end}};
}

bool pending_full() { return filling->point_count >= PENDING_BATCH; }

void pass_pending() {
    if (handoff.chunks == nullptr) {
        carry_out_filled();
        return;
    }
    if (++filling_chunk->batch_count < CHUNK_BATCHES)
        start_filling(&filling_chunk->batches[filling_chunk->batch_count]);
    else
        hand_over(false);
}

void finish_pending() {
    if (handoff.chunks == nullptr) {
        carry_out_filled();
        return;
    }
    if (filling->point_count > 0 || filling->curve_count > 0) filling_chunk->batch_count++;
    hand_over(true);
}

void clear_pending() { start_filling(&lone_batch); }

bool pending_handoff_start() {
    /* the handoff is an option: without its memory the run goes on, on one
     * thread, so the chunks are taken with malloc, which reports nothing */
    pending_chunk *chunks =
        static_cast<pending_chunk *>(malloc(sizeof(pending_chunk) * RING_CHUNKS));
    if (chunks == nullptr) return false;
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
    filling_chunk = &chunks[0];
    filling_chunk->batch_count = 0;
    start_filling(&filling_chunk->batches[0]);
    return true;
}

void pending_carry_out() {
    uint64_t taken = 0;
    for (;;) {
        pthread_mutex_lock(&handoff.lock);
        while (taken == handoff.handed && !handoff.closed)
            pthread_cond_wait(&handoff.changed, &handoff.lock);
        bool more = taken < handoff.handed;
        pthread_mutex_unlock(&handoff.lock);
        if (!more) return;
        pending_chunk *chunk = &handoff.chunks[taken % RING_CHUNKS];
        for (int b = 0; b < chunk->batch_count; ++b) resolve_batch(&chunk->batches[b]);
        pthread_mutex_lock(&handoff.lock);
        handoff.carried_out = ++taken;
        pthread_cond_broadcast(&handoff.changed);
        pthread_mutex_unlock(&handoff.lock);
    }
}

void pending_handoff_stop() {
    if (handoff.chunks == nullptr) return;
    pthread_cond_destroy(&handoff.changed);
    pthread_mutex_destroy(&handoff.lock);
    free(handoff.chunks);
    handoff.chunks = nullptr;
    filling_chunk = nullptr;
    start_filling(&lone_batch);
}
