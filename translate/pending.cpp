/* pending.cpp -- the queue of point lookups and curve additions. A curve
 * remembers how many points were queued before it, so that carrying out the
 * batch interleaves the two kinds exactly as they were issued. Every curve
 * takes tickets of at least two points queued in the same batch, so the
 * curves never outnumber the points. */
#include "pending.h"

#include "convert.h"

namespace {

struct queued_curve {
    int points_before; /* points queued before this curve */
    int type;          /* CURVE_LINE or CURVE_ARC */
    int tickets[3];    /* start, end; or start, centre, end */
};

Point points[PENDING_ROOM];
int numbers[PENDING_ROOM]; /* the number each ticket resolved to */
int point_count;
queued_curve curves[PENDING_ROOM];
int curve_count;

void resolve_points_before(int end, int *done) {
    for (; *done < end; ++*done) numbers[*done] = addchartedpoint(&points[*done], *done);
}

} // namespace

int pending_point(float x, float y, float z) {
    if (out_of_memory) return 0;
    points[point_count] = Point{0, x, y, z};
    return point_count++;
}

void pending_line(int start, int end) {
    if (out_of_memory) return;
    curves[curve_count++] = queued_curve{point_count, CURVE_LINE, {start, end, 0}};
}

void pending_arc(int start, int centre, int end) {
    if (out_of_memory) return;
    curves[curve_count++] = queued_curve{point_count, CURVE_ARC, {start, centre, end}};
}

bool pending_full() { return point_count >= PENDING_BATCH; }

void resolve_pending() {
    if (point_count > 0) chartpoints(points, point_count);
    int done = 0;
    for (int i = 0; i < curve_count; ++i) {
        const queued_curve &q = curves[i];
        resolve_points_before(q.points_before, &done);
        Curve c = q.type == CURVE_LINE
                      ? Curve{0, CURVE_LINE, numbers[q.tickets[0]], numbers[q.tickets[1]], 0}
                      : Curve{0, CURVE_ARC, numbers[q.tickets[0]], numbers[q.tickets[1]],
                              numbers[q.tickets[2]]};
        addcurve(&c);
    }
    resolve_points_before(point_count, &done);
    point_count = curve_count = 0;
}

void clear_pending() { point_count = curve_count = 0; }
