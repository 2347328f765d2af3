/* pending.cpp -- the queue of point lookups and curve additions, and its
 * handoff between the reading thread and the thread that owns the sets.
 * Every curve takes tickets of at least two points queued in the same
 * batch, so the curves never outnumber the points. */
#include "pending.h"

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
    handoff_publish(&q->handoff, last);
    if (last) return;
    q->filling_chunk = handoff_produce(&q->handoff); /* never stopped: a chunk */
    q->filling_chunk->batch_count = 0;
    start_filling(q, &q->filling_chunk->batches[0]);
}

} // namespace

void clear_pending(pending_queue *q, point_curve_sets *sets) {
    q->sets = sets;
    q->handoff = batch_handoff<pending_chunk>{};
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
    if (!handoff_started(&q->handoff)) {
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
    if (!handoff_started(&q->handoff)) {
        carry_out_filled(q);
        return;
    }
    if (q->filling->point_count > 0 || q->filling->curve_count > 0)
        q->filling_chunk->batch_count++;
    hand_over(q, true);
}

bool pending_handoff_start(pending_queue *q) {
    /* the handoff is an option: without its memory the run goes on, on one
     * thread, and nothing is reported */
    if (!handoff_start(&q->handoff, RING_CHUNKS)) return false;
    q->filling_chunk = handoff_produce(&q->handoff);
    q->filling_chunk->batch_count = 0;
    start_filling(q, &q->filling_chunk->batches[0]);
    return true;
}

void pending_carry_out(pending_queue *q) {
    while (pending_chunk *chunk = handoff_take(&q->handoff)) {
        for (int b = 0; b < chunk->batch_count; ++b) carry_out_batch(q->sets, &chunk->batches[b]);
        handoff_release(&q->handoff);
    }
}

void pending_handoff_stop(pending_queue *q) {
    if (!handoff_started(&q->handoff)) return;
    handoff_end(&q->handoff);
    q->filling_chunk = nullptr;
    start_filling(q, &q->lone_batch);
}
