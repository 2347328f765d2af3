/* bench_point_table.cpp -- replays the point lookups and curve additions of
 * a drawing into the record set of Tree.h and into the compact table and
 * append array, and reports the time and the bytes per record of each.
 *
 * The drawing is read once, up front, into the sequence of points and
 * curves its ENTITIES convert to (LINE and 3DLINE: 2 points and a line,
 * CIRCLE: 5 points and 4 arcs, ARC: 3 or 4 points and 1 or 2 arcs, POINT: 1
 * point; degenerate lines and zero radii skipped; registers kept between
 * entities), in the batches the translator forms (closed once 16 points are
 * queued, before the next entity). The replay is the translator's: each
 * batch charted in lockstep, then one charted find-or-add per point in
 * order. Only the replay is timed. The point count must be the one the
 * translator prints for the same drawing and tolerance.
 *
 * Usage: bench_point_table DRAWING [TOL] [REPEATS] */
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tree.h"
#include "append_array.h"
#include "compact_table.h"
#include "point_curve_sets.h"
#include "scan.h"

namespace {

// Set once by main from the optional TOL argument before any replay is forked, so every child
// inherits the same value. Both tables' point comparisons read it; reading the drawing does not.
float tolerance = 0.001f;

/* The translator's point order, with the replay's tolerance. */
inline int point_order(const void *a, const void *b) { return fcmpPoint(a, b, &tolerance); }

inline int curve_order(const void *a, const void *b) { return fcmpCurve(a, b); }

// The tree is created with the plain functions but searched through these lambdas, whose own types
// let a template bind the comparison at compile time. The two forms must order alike.
const auto point_fn = [](const void *a, const void *b) { return point_order(a, b); };
const auto curve_fn = [](const void *a, const void *b) { return curve_order(a, b); };

/* One curve of the sequence: its kind and the batch-relative tickets. */
struct QueuedCurve {
    // A ticket is a point's index within its batch, as Reader::point returned it. A line (type 1)
    // uses two and leaves the third 0; an arc (type 2) holds start, centre and end.
    int type, tickets[3];
};

struct Batch {
    // Start and length of the batch's stretch in the sequence; first_curve indexes both curves and
    // points_before, which run in parallel.
    size_t first_point, point_count, first_curve, curve_count;
};

struct Sequence {
    std::vector<Point> points;
    std::vector<QueuedCurve> curves;
    std::vector<size_t> points_before; /* points of its batch queued before each curve */
    std::vector<Batch> batches;
};

/* The entity conversion of the translator, queueing into seq. */
struct Reader {
    // Borrowed; its batches must hold at least one entry before the first convert, since open()
    // takes the last.
    Sequence *seq;
    // Group registers, indexed by the last digit of the group code. They are not reset between
    // entities, so an omitted group keeps its earlier value.
    float xs[10] = {}, ys[10] = {}, zs[10] = {}, fl[10] = {}, an[10] = {};
    std::string name;

    Batch &open() { return seq->batches.back(); }
    // The ticket is the batch's count before this point is added. The point's number stays 0 here,
    // as each replay assigns its own.
    int point(float x, float y, float z) {
        seq->points.push_back(Point{0, x, y, z});
        return static_cast<int>(open().point_count++);
    }
    // Call it after the curve's points are queued: the count noted here tells the replay how far
    // to resolve points before it can number this curve's ends.
    void curve(int type, int a, int b, int c) {
        seq->curves.push_back(QueuedCurve{type, {a, b, c}});
        seq->points_before.push_back(open().point_count);
        open().curve_count++;
    }
    // The point at an angle on the circle centred at the first registers, worked out in double and
    // narrowed to float only at the end.
    int on_circle(double degrees, float r) {
        double rad = degrees * 3.14159265359 / 180;
        return point(static_cast<float>(xs[0] + static_cast<double>(r) * cos(rad)),
                     static_cast<float>(ys[0] + static_cast<double>(r) * sin(rad)), zs[0]);
    }
    // Runs once the next code 0 has arrived, when all groups of the entity are in the registers.
    void convert() {
        // A batch is checked only between entities, so it can pass 16: with 15 queued, a circle
        // brings it to 20, the largest a batch gets. The replays' numbers arrays rely on that
        // bound.
        if (open().point_count >= 16)
            seq->batches.push_back(Batch{seq->points.size(), 0, seq->curves.size(), 0});
        // Trims the name, including the carriage return a CRLF file leaves. A blank name gives an
        // empty kind, which queues nothing.
        size_t b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
        std::string kind = b == std::string::npos ? "" : name.substr(b, e - b + 1);
        if (kind == "POINT") {
            point(xs[0], ys[0], zs[0]);
        } else if (kind == "LINE" || kind == "3DLINE") {
            // Exact comparison, not by tolerance: a line shorter than the tolerance is still
            // queued with two points, and they may resolve to one number.
            if (xs[0] == xs[1] && ys[0] == ys[1] && zs[0] == zs[1]) return;
            int p1 = point(xs[0], ys[0], zs[0]);
            int p2 = point(xs[1], ys[1], zs[1]);
            curve(1, p1, p2, 0);
        } else if (kind == "CIRCLE") {
            if (fl[0] == 0) return;
            float x0 = xs[0], y0 = ys[0], z0 = zs[0], r = fl[0];
            // The declarators run left to right, so the tickets follow in the order centre, left,
            // right, bottom, top. That order decides the numbers the points get.
            int o = point(x0, y0, z0), l = point(x0 - r, y0, z0), rt = point(x0 + r, y0, z0),
                bt = point(x0, y0 - r, z0), t = point(x0, y0 + r, z0);
            // Four quarter arcs counterclockwise from the right: right to top, left, bottom and
            // back.
            curve(2, rt, o, t);
            curve(2, t, o, l);
            curve(2, l, o, bt);
            curve(2, bt, o, rt);
        } else if (kind == "ARC") {
            if (fl[0] == 0) return;
            float r = fl[0];
            double a0 = an[0], a1 = an[1];
            int o = point(xs[0], ys[0], zs[0]);
            int s = on_circle(a0, r), en = on_circle(a1, r);
            double d = a1 - a0;
            // True when the counterclockwise sweep is under 180 degrees, so one arc will do. From
            // 350 to 10, d is -340 and the sweep 20; exactly 180 either way falls through to be
            // split.
            if ((0 < d && d < 180) || d < -180) {
                curve(2, s, o, en);
                return;
            }
            // Halfway along the sweep. When d is not positive the end lies a turn further on,
            // which moves the middle by half a turn: 300 to 200 gives 250 + 180 = 430, that is 70
            // degrees, 130 from each end. Equal angles make a full circle of two halves.
            double m = (a0 + a1) * 0.5;
            if (d <= 0) m += 180;
            int mid = on_circle(m, r);
            curve(2, s, o, mid);
            curve(2, mid, o, en);
        }
    }
};

// Reads the file as pairs of lines, a group code and its value. False only when the file cannot be
// opened.
bool read_sequence(const char *path, Sequence *seq) {
    FILE *file = fopen(path, "r");
    if (file == nullptr) return false;
    seq->batches.push_back(Batch{0, 0, 0, 0});
    Reader reader{seq, {}, {}, {}, {}, {}, {}};
    std::vector<char> code_line(1 << 16), value_line(1 << 16);
    int code = 0;
    bool in_entities = false, after_section = false;
    while (fgets(code_line.data(), static_cast<int>(code_line.size()), file) != nullptr &&
           fgets(value_line.data(), static_cast<int>(value_line.size()), file) != nullptr) {
        int c;
        // A code line that does not scan leaves the previous code in force.
        if (scan_code(code_line.data(), &c)) code = c;
        char *value = value_line.data();
        value[strcspn(value, "\n")] = '\0';
        // Code 0 starts the next item, so the entity gathered so far is converted before its name
        // is replaced. The first one after the section header finds an empty name and queues
        // nothing.
        if (code == 0) {
            if (in_entities) reader.convert();
            if (strstr(value, "EOF") != nullptr) break;
            if (in_entities && strstr(value, "ENDSEC") != nullptr) {
                in_entities = false;
                // Without this, another ENTITIES section would convert the last entity of this one
                // again.
                reader.name.clear();
                continue;
            }
            if (in_entities) reader.name = std::string(value).substr(0, 79);
            // Holds only for the pair directly after SECTION: the section's name must come next,
            // or the flag is dropped.
            after_section = !in_entities && strstr(value, "SECTION") != nullptr;
            continue;
        }
        if (!in_entities) {
            if (after_section && code == 2 && strstr(value, "ENTITIES") != nullptr) in_entities = true;
            after_section = false;
            continue;
        }
        float v;
        // Code 11 goes to xs[1], 40 to fl[0] and 51 to an[1]; a code outside these ranges is
        // ignored.
        float *slot = code >= 10 && code <= 18   ? &reader.xs[code - 10]
                      : code >= 20 && code <= 28 ? &reader.ys[code - 20]
                      : code >= 30 && code <= 37 ? &reader.zs[code - 30]
                      : code >= 40 && code <= 48 ? &reader.fl[code - 40]
                      : code >= 50 && code <= 58 ? &reader.an[code - 50]
                                                 : nullptr;
        // A value that does not scan or is not finite leaves the register as it was.
        if (slot != nullptr && scan_float(value, &v) && std::isfinite(v)) *slot = v;
    }
    fclose(file);
    return true;
}

// Chunks in use in malloc's arenas plus the blocks malloc maps itself. The replays use differences
// of this figure.
size_t allocated_bytes() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The second field of statm counts pages, taken as 4096 bytes each; 0 when it cannot be read.
size_t resident_bytes() {
    FILE *f = fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f != nullptr) {
        if (fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
        fclose(f);
    }
    return resident * 4096;
}

// Sent through a pipe as raw bytes from child to parent, so it must stay plain data without
// pointers.
struct Result {
    double seconds, walk_seconds;
    size_t allocated, resident;
    int points, curves;
    long long walk_sum;
    uint32_t point_node, curve_node; /* bytes a point and a curve take in their tables */
};

/* The replay on the record sets. */
Result replay_sets(const Sequence &seq) {
    size_t a0 = allocated_bytes(), r0 = resident_bytes();
    auto t0 = std::chrono::steady_clock::now();
    Tree_T *points = Tree_Create(sizeof(Point), point_order);
    Tree_T *curves = Tree_Create(sizeof(Curve), curve_order);
    // The next free numbers. nump advances only when a point was really added, so distinct points
    // are numbered from 1 in order of first appearance.
    int nump = 1, numc = 1;
    avl_chart_struct charts[AVL_CHART_MAX];
    // Stored point number by ticket.
    int numbers[64];
    for (const Batch &b : seq.batches) {
        const Point *first = &seq.points[b.first_point];
        int charted = b.point_count < AVL_CHART_MAX ? static_cast<int>(b.point_count) : AVL_CHART_MAX;
        // Charts the leading points before any of this batch is inserted; those beyond
        // AVL_CHART_MAX descend on their own below.
        if (b.point_count > 0) Tree_ChartWith(points, first, charted, charts, point_fn);
        size_t done = 0;
        // Resolves the batch's points up to end. done persists between calls, so each point is
        // looked up once and in order.
        auto resolve_to = [&](size_t end) {
            for (; done < end; ++done) {
                // A copy carrying the number it would get if new. When an equal point is already
                // stored, the copy is dropped and the older number is used.
                Point p = first[done];
                p.num = nump;
                int added;
                const Point *stored =
                    static_cast<const Point *>(static_cast<int>(done) < charted
                                                   ? Tree_FindOrAddChartedWith(points, &p, &charts[done], &added, point_fn)
                                                   : Tree_FindOrAddWith(points, &p, &added, point_fn));
                if (added) nump++;
                numbers[done] = stored->num;
            }
        };
        for (size_t i = 0; i < b.curve_count; ++i) {
            // Keeps additions interleaved as queued: two lines in a batch resolve to 2, add a
            // curve, resolve to 4, add the other.
            resolve_to(seq.points_before[b.first_curve + i]);
            const QueuedCurve &q = seq.curves[b.first_curve + i];
            Curve c = {numc++, q.type, numbers[q.tickets[0]], numbers[q.tickets[1]],
                       q.type == 2 ? numbers[q.tickets[2]] : 0};
            Tree_AddPWith(curves, &c, curve_fn);
        }
        // Points queued after the batch's last curve, such as those of POINT entities.
        resolve_to(b.point_count);
    }
    auto t1 = std::chrono::steady_clock::now();
    Result r{};
    // Taken while both tables are still full, before they are deleted.
    r.allocated = allocated_bytes() - a0;
    r.resident = resident_bytes() - r0;
    long long sum = 0;
    auto visit = [&sum](void *record, void *) { sum += static_cast<Point *>(record)->num; };
    avl_walk_subtree_with(points->table->root, visit);
    auto cvisit = [&sum](void *record, void *) { sum += static_cast<Curve *>(record)->p1; };
    avl_walk_subtree_with(curves->table->root, cvisit);
    auto t2 = std::chrono::steady_clock::now();
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.walk_seconds = std::chrono::duration<double>(t2 - t1).count();
    r.points = Tree_Nbr(points);
    r.curves = Tree_Nbr(curves);
    r.walk_sum = sum;
    r.point_node = points->table->node_size;
    r.curve_node = curves->table->node_size;
    Tree_Delete(points);
    Tree_Delete(curves);
    return r;
}

/* The same replay on the compact table and the append array. */
Result replay_compact(const Sequence &seq) {
    size_t a0 = allocated_bytes(), r0 = resident_bytes();
    auto t0 = std::chrono::steady_clock::now();
    compact_table *points = compact_create(sizeof(Point), alignof(Point));
    append_array curves;
    append_array_init(&curves, sizeof(Curve));
    int nump = 1, numc = 1;
    compact_chart charts[AVL_CHART_MAX];
    int numbers[64];
    for (const Batch &b : seq.batches) {
        const Point *first = &seq.points[b.first_point];
        int charted = b.point_count < AVL_CHART_MAX ? static_cast<int>(b.point_count) : AVL_CHART_MAX;
        if (b.point_count > 0) {
            // This charting call takes an array of record addresses, where the tree's takes the
            // first of a run of points.
            const void *records[AVL_CHART_MAX];
            for (int k = 0; k < charted; ++k) records[k] = &first[k];
            compact_chart_paths_with(points, records, charted, charts, point_fn);
        }
        size_t done = 0;
        auto resolve_to = [&](size_t end) {
            for (; done < end; ++done) {
                Point p = first[done];
                p.num = nump;
                int added;
                const Point *stored = static_cast<const Point *>(
                    static_cast<int>(done) < charted
                        ? compact_find_or_add_charted_with(points, &p, &charts[done], &added, point_fn)
                        : compact_find_or_add_with(points, &p, &added, point_fn));
                if (added) nump++;
                // Read the number at once: a later insertion can grow the node array and move it,
                // leaving stored stale.
                numbers[done] = stored->num;
            }
        };
        for (size_t i = 0; i < b.curve_count; ++i) {
            resolve_to(seq.points_before[b.first_curve + i]);
            const QueuedCurve &q = seq.curves[b.first_curve + i];
            Curve c = {numc++, q.type, numbers[q.tickets[0]], numbers[q.tickets[1]],
                       q.type == 2 ? numbers[q.tickets[2]] : 0};
            // Curves are numbered in ascending order as they are made, so appending keeps them
            // sorted without any comparison.
            append_array_add(&curves, &c);
        }
        resolve_to(b.point_count);
    }
    auto t1 = std::chrono::steady_clock::now();
    Result r{};
    r.allocated = allocated_bytes() - a0;
    r.resident = resident_bytes() - r0;
    long long sum = 0;
    auto visit = [&sum](void *record) { sum += static_cast<Point *>(record)->num; };
    compact_walk_with(points, visit);
    auto cvisit = [&sum](void *record) { sum += static_cast<Curve *>(record)->p1; };
    append_array_walk_with(&curves, cvisit);
    auto t2 = std::chrono::steady_clock::now();
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.walk_seconds = std::chrono::duration<double>(t2 - t1).count();
    r.points = compact_count(points);
    r.curves = curves.count;
    r.walk_sum = sum;
    r.point_node = points->node_size;
    // The append array adds no links to a record, so this is the bare record size, while a point's
    // figure covers its whole node.
    r.curve_node = curves.record_size;
    compact_free(points);
    append_array_release(&curves);
    return r;
}

void report(const char *name, const Result &r) {
    // Points and curves together; the last two columns are averages over both kinds.
    double records = static_cast<double>(r.points) + r.curves;
    printf("| %s | %d | %d | %u | %u | %.3f | %.3f | %.1f | %.1f | %.1f |\n", name, r.points,
           r.curves, r.point_node, r.curve_node, r.seconds, r.walk_seconds, r.allocated / 1048576.0,
           r.allocated / records, r.resident / records);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s DRAWING [TOL] [REPEATS]\n", argv[0]);
        return 2;
    }
    if (argc > 2) tolerance = static_cast<float>(strtod(argv[2], nullptr));
    int repeats = argc > 3 ? atoi(argv[3]) : 5;
    Sequence seq;
    if (!read_sequence(argv[1], &seq)) {
        perror(argv[1]);
        return 1;
    }
    // The lookups are all queued points, repeats included; the table's points column counts the
    // distinct ones.
    printf("%s: %zu lookups, %zu curves, %zu batches, tolerance %g, best of %d\n\n", argv[1],
           seq.points.size(), seq.curves.size(), seq.batches.size(), tolerance, repeats);
    printf("| tables | points | curves | B/point | B/curve | replay s | walk s | allocated MiB | "
           "allocated B/record | resident B/record |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|\n");
    /* each replay in a fresh child process, as in a run of the translator
     * (the memory is new to it: its pages are faulted in and zeroed once);
     * interleaved, each time the best of the repeats */
    Result best[2] = {};
    for (int k = 0; k < repeats; ++k) {
        for (int which = 0; which < 2; ++which) {
            Result r{};
            int fds[2];
            if (pipe(fds) != 0) return 1;
            // With the output flushed here and the child leaving through _exit, text buffered
            // before the fork cannot be printed twice.
            fflush(stdout);
            pid_t child = fork();
            if (child == 0) {
                r = which == 0 ? replay_sets(seq) : replay_compact(seq);
                ssize_t put = write(fds[1], &r, sizeof r);
                _exit(put == static_cast<ssize_t>(sizeof r) ? 0 : 1);
            }
            // The parent must drop its write end, or the read below would wait forever if the
            // child died without writing.
            close(fds[1]);
            bool got = child > 0 && read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
            close(fds[0]);
            int status = 0;
            // Reaps the child before the next replay starts, so two never run side by side.
            if (child > 0) waitpid(child, &status, 0);
            if (!got) {
                fprintf(stderr, "a replay failed\n");
                return 1;
            }
            Result &b = best[which];
            // Replay and walk times are minimised separately, the other figures coming from the
            // fastest replay. Runs of 5.0 and 1.2 s, then 4.8 and 1.5 s, give 4.8 and 1.2; walk is
            // picked before b is overwritten.
            if (k == 0 || r.seconds < b.seconds) {
                double walk = k == 0 || r.walk_seconds < b.walk_seconds ? r.walk_seconds : b.walk_seconds;
                b = r;
                b.walk_seconds = walk;
            } else if (r.walk_seconds < b.walk_seconds) {
                b.walk_seconds = r.walk_seconds;
            }
        }
        // Both tables must have found the same distinct points and numbered them alike, as far as
        // the counts and the sum over the walks can tell.
        if (best[0].points != best[1].points || best[0].curves != best[1].curves ||
            best[0].walk_sum != best[1].walk_sum) {
            fprintf(stderr, "the two tables disagree\n");
            return 1;
        }
    }
    Result &best_sets = best[0], &best_compact = best[1];
    report("record sets (Tree.h)", best_sets);
    report("compact table + append array", best_compact);
    return 0;
}
