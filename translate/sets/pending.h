/* pending.h -- the conversion's set operations, queued and carried out in
 * batches. A batch first charts the descents of all its point lookups in
 * lockstep (chartpoints), so that their cache misses overlap instead of
 * following one another, then runs every operation through addchartedpoint
 * and addcurve in exactly the order in which the conversion issued them:
 * the sets, numbers and messages come out as if each had run at once.
 *
 * Batches are carried out on the reading thread as each fills, or, once
 * pending_handoff_start has succeeded, handed in chunks to another thread
 * that carries them out in the same order (pending_carry_out) while the
 * reader goes on. */
#ifndef CADSCRIBE_PENDING_H
#define CADSCRIBE_PENDING_H

/* Points in a full batch; one entity adds at most 5 more before the check. */
enum { PENDING_BATCH = 16, PENDING_ROOM = PENDING_BATCH + 8 };

/* Queues the find-or-add of the point (x, y, z). Answers a ticket that
 * stands for the point's number in pending_line and pending_arc until the
 * batch is passed on; 0 (nothing queued) once out_of_memory is set. */
int pending_point(float x, float y, float z);

/* Queue a line from the point of ticket start to that of end, and an arc
 * from start round centre to end; nothing once out_of_memory is set. */
void pending_line(int start, int end);
void pending_arc(int start, int centre, int end);

/* True when the batch is full: it must be passed on (pass_pending) before
 * the next entity is converted (tickets are valid only up to then). */
bool pending_full();

/* Ends the batch being filled: carried out at once, or handed over (and
 * then waits while every chunk of the handoff is in use). */
void pass_pending();

/* Ends the reading: the last batch is carried out, or handed over with the
 * word that no more will come. */
void finish_pending();

/* Starts a run: empties the queue, batches carried out at once. */
void clear_pending();

/* Makes the following batches go to pending_carry_out; false (nothing
 * changed, nothing reported) if the chunks cannot be allocated, or the lock
 * cannot be had. */
bool pending_handoff_start();

/* On the thread that owns the sets: carries out the chunks handed over, in
 * order, until finish_pending has handed the last. */
void pending_carry_out();

/* Releases the handoff; batches are again carried out at once. Called
 * after the reading thread has ended, or when it could not be started. */
void pending_handoff_stop();

#endif
