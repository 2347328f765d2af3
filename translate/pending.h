/* pending.h -- the conversion's set operations, queued and carried out in
 * batches. A batch first charts the descents of all its point lookups in
 * lockstep (chartpoints), so that their cache misses overlap instead of
 * following one another, then runs every operation through addchartedpoint
 * and addcurve in exactly the order in which the conversion issued them:
 * the sets, numbers and messages come out as if each had run at once. */
#ifndef CADSCRIBE_PENDING_H
#define CADSCRIBE_PENDING_H

/* Points in a full batch; one entity adds at most 5 more before the check. */
enum { PENDING_BATCH = 16, PENDING_ROOM = PENDING_BATCH + 8 };

/* Queues the find-or-add of the point (x, y, z). Answers a ticket that
 * stands for the point's number in pending_line and pending_arc until the
 * batch is carried out; 0 (nothing queued) once out_of_memory is set. */
int pending_point(float x, float y, float z);

/* Queue a line from the point of ticket start to that of end, and an arc
 * from start round centre to end; nothing once out_of_memory is set. */
void pending_line(int start, int end);
void pending_arc(int start, int centre, int end);

/* True when the batch is full: it must be carried out before the next
 * entity is converted (tickets are valid only up to then). */
bool pending_full();

/* Carries out every queued operation in order and empties the queue. */
void resolve_pending();

/* Empties the queue without carrying anything out (start of a run). */
void clear_pending();

#endif
