/* pending.h -- the queue between the conversion and the sets: point lookups
 * and curve additions gathered in batches (point_curve_sets.h), each batch
 * handed to the sets through carry_out_batch once it is full.
 *
 * Batches are carried out on the reading thread as each fills, or, once
 * pending_handoff_start has succeeded, handed in chunks to the thread that
 * owns the sets, which carries them out in the same order
 * (pending_carry_out) while the reader goes on. */
#ifndef CADSCRIBE_PENDING_H
#define CADSCRIBE_PENDING_H

#include "batch_handoff.h"
#include "point_curve_sets.h"

/* Batches per chunk, and chunks in the handoff's ring: the reader fills one
 * while the others wait for, or are being carried out by, the owner of the
 * sets. */
enum { CHUNK_BATCHES = 64, RING_CHUNKS = 4 };

struct pending_chunk {
    pending_batch batches[CHUNK_BATCHES];
    int batch_count;
};

/* The queue of one translation. The filling side is written only by the
 * reading thread; the chunks go to the sets' owner through the handoff
 * (batch_handoff.h). */
struct pending_queue {
    point_curve_sets *sets; /* where batches are carried out */
    batch_handoff<pending_chunk> handoff; /* not started: batches carried out at once */
    pending_batch lone_batch;     /* the batch filled when there is no handoff */
    pending_batch *filling;       /* the batch being filled */
    pending_chunk *filling_chunk; /* the chunk of filling, with a handoff */
};

/* Starts a run: an empty queue feeding sets, batches carried out at once. */
void clear_pending(pending_queue *q, point_curve_sets *sets);

/* Queues the find-or-add of the point (x, y, z). Answers a ticket that
 * stands for the point's number in pending_line and pending_arc until the
 * batch is passed on; 0 (nothing queued) once the sets ran out of memory. */
int pending_point(pending_queue *q, float x, float y, float z);

/* Queue a line from the point of ticket start to that of end, and an arc
 * from start round centre to end; nothing once the sets ran out of memory. */
void pending_line(pending_queue *q, int start, int end);
void pending_arc(pending_queue *q, int start, int centre, int end);

/* Marks the last `arcs` arcs queued as one CIRCLE or ARC entity's, all its
 * lookups queued before them: they are stored all or none (none when an
 * arc lacks three distinct points after the merge). */
void pending_entity_arcs(pending_queue *q, int arcs);

/* Queue the word that the point of ticket point is a POINT entity's (kept
 * in the sets' lone_points); nothing once the sets ran out of memory. */
void pending_lone_point(pending_queue *q, int point);

/* True when the batch is full: it must be passed on (pass_pending) before
 * the next entity is converted (tickets are valid only up to then). */
inline bool pending_full(const pending_queue *q) {
    return q->filling->point_count >= PENDING_BATCH;
}

/* Ends the batch being filled: carried out at once, or handed over (and
 * then waits while every chunk of the handoff is in use). */
void pass_pending(pending_queue *q);

/* Ends the reading: the last batch is carried out, or handed over with the
 * word that no more will come. */
void finish_pending(pending_queue *q);

/* Makes the following batches go to pending_carry_out; false (nothing
 * changed, nothing reported) if the chunks cannot be allocated, or the lock
 * cannot be had. */
bool pending_handoff_start(pending_queue *q);

/* On the thread that owns the sets: carries out the chunks handed over, in
 * order, until finish_pending has handed the last. */
void pending_carry_out(pending_queue *q);

/* Releases the handoff; batches are again carried out at once. Called
 * after the reading thread has ended, or when it could not be started. */
void pending_handoff_stop(pending_queue *q);

#endif
