/* cadscribe.cpp -- the translation of one drawing: the DXF group reader and
 * its entity registers, the point and curve sets, the entity conversion and
 * the geometry script writer, run by translate_drawing. */
#include "cadscribe.h"

#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Malloc.h"
#include "convert.h"
#include "line_index.h"
#include "message.h"
#include "parallel_script.h"
#include "passed_over.h"
#include "pending.h"
#include "regions.h"
#include "scan.h"
#include "script_buffer.h"
#include "whole_drawing.h"

float THETOL, THEROT, THETRANSX, THETRANSY;
FILE *infile, *outfile;
float min_x, min_y, min_z, max_x, max_y, max_z;
bool seen_x, seen_y, seen_z;
char *linbuf;
int groupcode;
char curobj[ENTITY_NAME_SIZE];
float xcoords[REGISTER_SLOTS], ycoords[REGISTER_SLOTS], zcoords[REGISTER_SLOTS];
float floats[REGISTER_SLOTS], angles[REGISTER_SLOTS];
Tree_T *Point_T, *Curve_T;
int nump, numc, degenerates;
bool read_failed, input_out_of_memory;
std::atomic<bool> out_of_memory;

namespace {

const double PI = 3.14159265359; /* the value the scripts have always used */
const float BOX_START = 10000000.0f;
double radians(double degrees) { return degrees * PI / 180; }

const uint32_t INPUT_BLOCK = 256 * 1024;

/* The input is read in large blocks and split into lines in place: linbuf
 * points at the current line inside the block, its '\n' overwritten by the
 * terminating '\0' (a last line without one is terminated in the spare byte
 * after the block's data). Nothing after a line's end is touched, so the
 * next line is already in place. */
struct block_reader {
    char *data;          /* capacity + 1 bytes */
    uint32_t capacity;
    uint32_t start;      /* first byte not yet handed out */
    uint32_t end;        /* one past the last byte read */
    bool file_done;      /* the stream has nothing more to give */
    bool at_eof;         /* the end was met while reading a line */
    uint32_t indexed_to; /* line ends before it are in line_ends or handed out */
    uint32_t next_end;   /* the next unused entry of line_ends */
    uint32_t end_count;  /* the entries of line_ends */
};

block_reader input;
uint32_t line_ends[LINE_INDEX_CAPACITY]; /* offsets of '\n' bytes in the block */

/* The script on its way to outfile, from write_script's start to its end. */
script_buffer script;

/* cos and sin of the rotation (-THEROT degrees), set by write_script. */
double rotation_cos, rotation_sin;

/* Threads the run may start besides its own (run_parameters). */
int run_helpers;

/* The kinds the whole-drawing reading (--all) converts and this one passes
 * over, and how many of each were passed over in ENTITIES sections. */
const char *const all_only_kinds[] = {"LWPOLYLINE", "POLYLINE", "ELLIPSE", "SPLINE", "INSERT"};
const int ALL_ONLY_KINDS = sizeof all_only_kinds / sizeof all_only_kinds[0];
int64_t all_only_passed[ALL_ONLY_KINDS];
const int POLYLINE_KIND = 1;

/* Group 70 of the pending entity (0 when it has none): tells the polyface
 * and polygon-mesh polylines, which --all passes over too, from the rest. */
int pending_flags;

/* Copies a literal's characters (without its '\0') to to; answers the end. */
template <size_t N>
inline char *put_text(char *to, const char (&text)[N]) {
    memcpy(to, text, N - 1);
    return to + N - 1;
}

/* Makes data[from, to) the current line; the byte at to (its '\n', or the
 * spare byte) becomes its terminator, and reading goes on at next. */
void hand_out(uint32_t from, uint32_t to, uint32_t next) {
    linbuf = input.data + from;
    input.data[to] = '\0';
    input.start = next;
}

/* Moves the unread tail to the front, grows the block if a single line
 * fills it, and reads more. False on a read error or exhausted memory. */
__attribute__((noinline)) bool fill_block() {
    uint32_t tail = input.end - input.start;
    memmove(input.data, input.data + input.start, tail);
    input.start = 0;
    input.end = tail;
    input.indexed_to = tail; /* the tail holds no line end */
    if (tail == input.capacity) {
        /* a line that outgrows 32-bit sizes is an exhausted allocator too */
        uint32_t grown = input.capacity > UINT32_MAX / 4 ? 0 : input.capacity * 2;
        /* no message here: the reading may run beside the sets' owner,
         * whose allocations report their own; translate_drawing gives the
         * run's one message once both are done */
        char *bigger = grown == 0 ? nullptr : static_cast<char *>(realloc(input.data, grown + 1));
        if (bigger == nullptr) {
            input_out_of_memory = true;
            return false;
        }
        input.data = bigger;
        input.capacity = grown;
    }
    size_t got = fread(input.data + input.end, 1, input.capacity - input.end, infile);
    if (got == 0) {
        if (ferror(infile)) {
            read_failed = true;
            return false;
        }
        input.file_done = true;
    }
    input.end += static_cast<uint32_t>(got);
    return true;
}

/* Reads one whole line, of any length, into linbuf (without its '\n'; a
 * '\r' before it stays). A last line without a line end is still a line.
 * False when nothing was left to read, or on a read error or an exhausted
 * allocator. */
inline __attribute__((always_inline)) bool read_line() {
    for (;;) {
        if (input.next_end < input.end_count) {
            uint32_t newline = line_ends[input.next_end++];
            hand_out(input.start, newline, newline + 1);
            return true;
        }
        if (input.indexed_to < input.end) {
            input.indexed_to = index_line_ends(input.data, input.indexed_to, input.end, line_ends,
                                               &input.end_count);
            input.next_end = 0;
            continue;
        }
        if (input.file_done) {
            input.at_eof = true;
            if (input.start == input.end) return false;
            hand_out(input.start, input.end, input.end);
            return true;
        }
        if (!fill_block()) return false;
    }
}

bool input_ended() { return input.at_eof || read_failed || input_out_of_memory || out_of_memory; }

/* A value that does not scan as a finite float leaves the slot as it is. */
void read_value(float *slot) {
    float value;
    if (scan_float(linbuf, &value) && std::isfinite(value)) *slot = value;
}

void widen(float value, bool *seen, float *lo, float *hi) {
    if (!*seen) {
        *seen = true;
        *lo = *hi = value;
        return;
    }
    if (value > *hi) *hi = value;
    if (value < *lo) *lo = value;
}

bool has(const char *text) { return strstr(linbuf, text) != nullptr; }

enum entity_kind { KIND_NONE, KIND_POINT, KIND_LINE, KIND_CIRCLE, KIND_ARC, KIND_TRACE, KIND_FACE };

/* curobj without surrounding blanks, tabs and line ends: *len bytes at
 * the answer. */
const char *trimmed_entity_name(size_t *len) {
    const char *name = curobj;
    while (*name == ' ' || *name == '\t' || *name == '\r' || *name == '\n') ++name;
    *len = strlen(name);
    while (*len > 0 && (name[*len - 1] == ' ' || name[*len - 1] == '\t' ||
                        name[*len - 1] == '\r' || name[*len - 1] == '\n'))
        --*len;
    return name;
}

/* The kind named by curobj: its whole name, without surrounding blanks,
 * tabs and line ends, must be one of the converted names. */
entity_kind kind_of_entity() {
    size_t len;
    const char *name = trimmed_entity_name(&len);
    struct named_kind {
        const char *name;
        entity_kind kind;
    };
    static const named_kind kinds[] = {
        {"POINT", KIND_POINT}, {"LINE", KIND_LINE},   {"3DLINE", KIND_LINE}, {"CIRCLE", KIND_CIRCLE},
        {"ARC", KIND_ARC},     {"TRACE", KIND_TRACE}, {"SOLID", KIND_FACE},  {"3DFACE", KIND_FACE},
    };
    for (const named_kind &k : kinds)
        if (strlen(k.name) == len && memcmp(k.name, name, len) == 0) return k.kind;
    return KIND_NONE;
}

/* Counts the pending entity when --all would convert it. */
void tally_all_only_kind() {
    size_t len;
    const char *name = trimmed_entity_name(&len);
    for (int k = 0; k < ALL_ONLY_KINDS; ++k)
        if (strlen(all_only_kinds[k]) == len && memcmp(all_only_kinds[k], name, len) == 0 &&
            !(k == POLYLINE_KIND && (pending_flags & (16 | 64)) != 0))
            all_only_passed[k]++;
}

bool corners_coincide(int i, int j) {
    return xcoords[i] == xcoords[j] && ycoords[i] == ycoords[j] && zcoords[i] == zcoords[j];
}

/* The conversion's lookups and curves are queued (pending.h): a lookup
 * answers a ticket, which the curves of the same entity carry in place of
 * the point number. */
int lookup(float x, float y, float z) { return pending_point(x, y, z); }

void add_arc(int start, int centre, int end) { pending_arc(start, centre, end); }

/* The point at angle a (degrees) on the circle of radius r round corner 0,
 * formed in double precision and rounded once to single precision. */
int lookup_on_circle(double a, float r) {
    double rad = radians(a);
    return lookup(static_cast<float>(xcoords[0] + static_cast<double>(r) * cos(rad)),
                  static_cast<float>(ycoords[0] + static_cast<double>(r) * sin(rad)), zcoords[0]);
}

void convert_line() {
    if (corners_coincide(0, 1)) {
        degenerates++;
        return;
    }
    int p1 = lookup(xcoords[0], ycoords[0], zcoords[0]);
    int p2 = lookup(xcoords[1], ycoords[1], zcoords[1]);
    pending_line(p1, p2);
}

/* A circle or arc of radius 0 (or -0) has no curve: the mesh generator
 * refuses an arc whose start, centre and end are one point. */
bool zero_radius() {
    if (floats[0] != 0) return false;
    degenerates++;
    return true;
}

void convert_circle() {
    if (zero_radius()) return;
    float x0 = xcoords[0], y0 = ycoords[0], z0 = zcoords[0], r = floats[0];
    int o = lookup(x0, y0, z0);
    int l = lookup(x0 - r, y0, z0);
    int rt = lookup(x0 + r, y0, z0);
    int b = lookup(x0, y0 - r, z0);
    int t = lookup(x0, y0 + r, z0);
    add_arc(rt, o, t);
    add_arc(t, o, l);
    add_arc(l, o, b);
    add_arc(b, o, rt);
}

void convert_arc() {
    if (zero_radius()) return;
    float r = floats[0];
    double a0 = angles[0], a1 = angles[1];
    int o = lookup(xcoords[0], ycoords[0], zcoords[0]);
    int s = lookup_on_circle(a0, r);
    int e = lookup_on_circle(a1, r);
    double d = a1 - a0;
    if ((0 < d && d < 180) || d < -180) {
        add_arc(s, o, e);
        return;
    }
    double m = (a0 + a1) * 0.5;
    if (d <= 0) m += 180;
    int mid = lookup_on_circle(m, r);
    add_arc(s, o, mid);
    add_arc(mid, o, e);
}

void test_trace() {
    if (checkdegen(0, 1, 2) || checkdegen(0, 3, 2)) degenerates++;
}

void test_face() {
    if (checkdegen(0, 1, 2)) {
        degenerates++;
        return;
    }
    if (corners_coincide(2, 3)) return; /* a face with three corners */
    if (checkdegen(0, 3, 2)) degenerates++;
}

/* The code line and value line of group codes 10-58. */
void read_group_value(int code) {
    if (code >= 10 && code <= 18) {
        read_value(&xcoords[code - 10]);
        widen(xcoords[code - 10], &seen_x, &min_x, &max_x);
    } else if (code >= 20 && code <= 28) {
        read_value(&ycoords[code - 20]);
        widen(ycoords[code - 20], &seen_y, &min_y, &max_y);
    } else if (code >= 30 && code <= 37) {
        read_value(&zcoords[code - 30]);
        widen(zcoords[code - 30], &seen_z, &min_z, &max_z);
    } else if (code >= 40 && code <= 48) {
        read_value(&floats[code - 40]);
    } else if (code >= 50 && code <= 58) {
        read_value(&angles[code - 50]);
    } else if (code == 70) {
        float flags;
        if (scan_float(linbuf, &flags) && flags >= 0 && flags < 65536) pending_flags = static_cast<int>(flags);
    }
}

void set_entity_name() {
    size_t length = strnlen(linbuf, ENTITY_NAME_SIZE - 1);
    memcpy(curobj, linbuf, length);
    curobj[length] = '\0';
    pending_flags = 0;
}

/* Inside an ENTITIES section: true when reading goes on with scanning for
 * the next section, false when it is over. */
bool read_section_entities() {
    while (!input_ended()) {
        if (getline()) return false; /* the pending entity is dropped */
        if (groupcode == 0) {
            if (has("EOF")) {
                addobj();
                return false;
            }
            addobj();
            if (has("ENDSEC")) {
                curobj[0] = '\0'; /* converted once, not again in the next section */
                return true;
            }
            set_entity_name();
        } else {
            read_group_value(groupcode);
        }
    }
    return false;
}

void reset_state(const run_parameters &params) {
    THETOL = params.tol;
    THEROT = params.rot;
    THETRANSX = params.xtrans;
    THETRANSY = params.ytrans;
    run_helpers = params.helpers;
    max_x = max_y = max_z = -BOX_START;
    min_x = min_y = min_z = BOX_START;
    seen_x = seen_y = seen_z = false;
    groupcode = 0;
    curobj[0] = '\0';
    for (int i = 0; i < REGISTER_SLOTS; i++)
        xcoords[i] = ycoords[i] = zcoords[i] = floats[i] = angles[i] = 0;
    nump = numc = 1;
    degenerates = 0;
    for (int64_t &count : all_only_passed) count = 0;
    pending_flags = 0;
    read_failed = input_out_of_memory = false;
    out_of_memory = false;
}

} // namespace

int getline() {
    if (!read_line()) return 1;
    int code;
    if (scan_code(linbuf, &code)) groupcode = code;
    if (!read_line()) return 1;
    return 0;
}

int getgroup(int *code) {
    if (!read_line()) return 1;
    /* the whole integer of the code line, four-digit codes included */
    const char *c = linbuf;
    while (*c == ' ' || *c == '\t') ++c;
    bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    if (*c >= '0' && *c <= '9') {
        long value = 0;
        for (; *c >= '0' && *c <= '9'; ++c)
            if (value < 1000000) value = value * 10 + (*c - '0');
        *code = static_cast<int>(negative ? -value : value);
    }
    if (!read_line()) return 1;
    return 0;
}

void read_entities() {
    while (!input_ended()) {
        if (getline()) return;
        if (groupcode != 0) continue;
        if (has("EOF")) return;
        if (!has("SECTION")) continue;
        if (getline()) return;
        if (groupcode == 2 && has("ENTITIES") && !read_section_entities()) return;
    }
}

void addobj() {
    if (pending_full()) pass_pending();
    switch (kind_of_entity()) {
    case KIND_POINT: lookup(xcoords[0], ycoords[0], zcoords[0]); break;
    case KIND_LINE: convert_line(); break;
    case KIND_CIRCLE: convert_circle(); break;
    case KIND_ARC: convert_arc(); break;
    case KIND_TRACE: test_trace(); break;
    case KIND_FACE: test_face(); break;
    case KIND_NONE: tally_all_only_kind(); break;
    }
}

int checkdegen(int i, int j, int k) {
    return corners_coincide(i, j) || corners_coincide(j, k) || corners_coincide(i, k);
}

int fcmpPoint(const void *a, const void *b) {
    const Point *p = static_cast<const Point *>(a);
    const Point *q = static_cast<const Point *>(b);
    double tol = THETOL;
    if (fabs(static_cast<double>(p->x) - q->x) < tol && fabs(static_cast<double>(p->y) - q->y) < tol &&
        fabs(static_cast<double>(p->z) - q->z) < tol)
        return 0;
    /* by x, then y, then z: each step answers 1 above, -1 below, and passes
     * equal (or unordered) values on to the next, without a branch on the
     * order itself, which is a coin toss for scattered points */
    int order = (p->x > q->x) - (p->x < q->x);
    if (order != 0) return order;
    order = (p->y > q->y) - (p->y < q->y);
    if (order != 0) return order;
    return (p->z > q->z) - (p->z < q->z);
}

int fcmpCurve(const void *a, const void *b) {
    return static_cast<const Curve *>(a)->num < static_cast<const Curve *>(b)->num ? -1 : 1;
}

/* The two orders as callables, so that the set descents inline them. */
const auto point_order = [](const void *a, const void *b) { return fcmpPoint(a, b); };
const auto curve_order = [](const void *a, const void *b) { return fcmpCurve(a, b); };

/* addpoint's step after the set answered: stored is where the point merged
 * or was stored, null when it could not be stored. */
int number_point(const Point *stored, int added) {
    if (stored == nullptr) {
        out_of_memory = true;
        return nump++;
    }
    if (added) nump++;
    return stored->num;
}

int addpoint(Point *p) {
    if (out_of_memory) return 0; /* the run is over; its one message is out */
    p->num = nump; /* kept only if p is stored */
    int added;
    const void *stored = Tree_FindOrAddWith(Point_T, p, &added, point_order);
    return number_point(static_cast<const Point *>(stored), added);
}

/* The charts of the points of one batch (chartpoints). */
avl_chart_struct point_charts[AVL_CHART_MAX];
int charted_points;

void chartpoints(const Point *points, int n) {
    charted_points = n < AVL_CHART_MAX ? n : AVL_CHART_MAX;
    Tree_ChartWith(Point_T, points, charted_points, point_charts, point_order);
}

int addchartedpoint(Point *p, int k) {
    if (k >= charted_points) return addpoint(p);
    if (out_of_memory) return 0;
    p->num = nump;
    int added;
    const void *stored =
        Tree_FindOrAddChartedWith(Point_T, p, &point_charts[k], &added, point_order);
    return number_point(static_cast<const Point *>(stored), added);
}

void addcurve(Curve *c) {
    if (out_of_memory) return;
    c->num = numc++;
    if (Tree_AddPWith(Curve_T, c, curve_order) == nullptr) out_of_memory = true;
}

char *point_statement(char *to, void *point) {
    Point *p = static_cast<Point *>(point);
    float x1 = static_cast<float>(rotation_cos * p->x + rotation_sin * p->y);
    float y1 = static_cast<float>(-rotation_sin * p->x + rotation_cos * p->y);
    p->x = x1 + THETRANSX;
    p->y = y1 + THETRANSY;
    /* "Point (%d) = {%g *u, %g *u, %g *u, lc} ;\n" */
    to = put_text(to, "Point (");
    to = format_int(to, p->num);
    to = put_text(to, ") = {");
    to = format_g(to, p->x);
    to = put_text(to, " *u, ");
    to = format_g(to, p->y);
    to = put_text(to, " *u, ");
    to = format_g(to, p->z);
    return put_text(to, " *u, lc} ;\n");
}

char *curve_statement(char *to, void *curve) {
    const Curve *c = static_cast<const Curve *>(curve);
    if (c->type != CURVE_LINE && c->type != CURVE_ARC) return to;
    /* "Line (%d) = {%d, %d} ;\n" or "Circle (%d) = {%d, %d, %d} ;\n" */
    to = c->type == CURVE_LINE ? put_text(to, "Line (") : put_text(to, "Circle (");
    to = format_int(to, c->num);
    to = put_text(to, ") = {");
    to = format_int(to, c->p1);
    to = put_text(to, ", ");
    to = format_int(to, c->p2);
    if (c->type == CURVE_ARC) {
        to = put_text(to, ", ");
        to = format_int(to, c->p3);
    }
    return put_text(to, "} ;\n");
}

void writepoint(void *point, void *) {
    buffer_taken(&script, point_statement(buffer_room(&script, STATEMENT_MAX), point));
}

void writecurve(void *curve, void *) {
    buffer_taken(&script, curve_statement(buffer_room(&script, STATEMENT_MAX), curve));
}

bool write_script(const char *inname) {
    double a = radians(-static_cast<double>(THEROT));
    rotation_cos = cos(a);
    rotation_sin = sin(a);
    buffer_start(&script, outfile);
    /* the header's two comment lines, then the two variables */
    buffer_string(&script, "/* Converted from AutoCad DXF file: ");
    buffer_string(&script, inname);
    buffer_string(&script, " */\n");
    buffer_string(&script, "/* Tolerance ");
    buffer_g(&script, THETOL);
    buffer_string(&script, ": ");
    buffer_int(&script, Tree_Nbr(Point_T));
    buffer_string(&script, " points / ");
    buffer_int(&script, Tree_Nbr(Curve_T));
    buffer_string(&script, " curves */\n\n");
    buffer_string(&script, "u = 1; \nlc = 1 ;\n\n");
    if (!write_set_in_parallel(&script, Point_T, point_statement, run_helpers))
        Tree_Action(Point_T, writepoint);
    buffer_string(&script, "\n");
    if (!write_set_in_parallel(&script, Curve_T, curve_statement, run_helpers))
        Tree_Action(Curve_T, writecurve);
    buffer_string(&script, "\n");
    return buffer_finish(&script);
}

namespace {

/* Stack of the reading thread: its calls are shallow and its buffers live
 * elsewhere. */
const size_t READER_STACK = 1 << 20;

/* The reading thread: the whole drawing, its batches handed over. */
void *read_drawing(void *) {
    read_entities();
    finish_pending();
    return nullptr;
}

/* Reads and converts the whole drawing, carrying out every set operation on
 * this thread. With helpers, the reading and conversion run on a thread of
 * their own meanwhile; when it cannot be started, all runs here. */
void read_and_convert(int helpers) {
    if (helpers > 0 && pending_handoff_start()) {
        pthread_attr_t attributes;
        bool have_attributes = pthread_attr_init(&attributes) == 0;
        if (have_attributes) pthread_attr_setstacksize(&attributes, READER_STACK);
        pthread_t reader;
        int started =
            pthread_create(&reader, have_attributes ? &attributes : nullptr, read_drawing, nullptr);
        if (have_attributes) pthread_attr_destroy(&attributes);
        if (started == 0) {
            pending_carry_out();
            pthread_join(reader, nullptr);
            pending_handoff_stop();
            return;
        }
        pending_handoff_stop();
    }
    read_entities();
    finish_pending();
}

} // namespace

translate_status translate_drawing(FILE *in, FILE *out, const char *inname,
                                   const run_parameters &params, translate_summary *summary) {
    reset_state(params);
    clear_pending();
    infile = in;
    outfile = out;
    input = block_reader{static_cast<char *>(Malloc(INPUT_BLOCK + 1)), INPUT_BLOCK, 0, 0,
                         false, false, 0, 0, 0};
    static char empty_line[1];
    linbuf = empty_line;
    if (params.whole_drawing) {
        translate_status status = TRANSLATE_NO_MEMORY;
        *summary = translate_summary{};
        if (input.data != nullptr) status = translate_whole_drawing(out, inname, params, summary);
        if (input_out_of_memory) {
            Msg(0, "Out of Memory in Realloc");
            status = TRANSLATE_NO_MEMORY;
        } else if (read_failed) {
            status = TRANSLATE_READ_ERROR;
        }
        Free(input.data);
        input = block_reader{};
        linbuf = nullptr;
        infile = outfile = nullptr;
        return status;
    }
    /* each allocation only after the one before it succeeded: one message */
    if (input.data != nullptr) Point_T = Tree_Create(sizeof(Point), fcmpPoint);
    if (Point_T != nullptr) Curve_T = Tree_Create(sizeof(Curve), fcmpCurve);
    translate_status status = TRANSLATE_NO_MEMORY;
    if (input.data != nullptr && Point_T != nullptr && Curve_T != nullptr) {
        read_and_convert(params.helpers);
        if (input_out_of_memory && !out_of_memory) {
            Msg(0, "Out of Memory in Realloc");
            out_of_memory = true;
        }
        if (out_of_memory)
            status = TRANSLATE_NO_MEMORY;
        else if (read_failed)
            status = TRANSLATE_READ_ERROR;
        else
            status = write_script(inname) ? TRANSLATE_OK : TRANSLATE_WRITE_ERROR;
    }
    *summary = translate_summary{min_x, max_x, min_y,  max_y,          min_z,
                                 max_z, THETOL, Tree_Nbr(Point_T), Tree_Nbr(Curve_T), degenerates, "", "", ""};
    passed_over_tally passed;
    for (int k = 0; k < ALL_ONLY_KINDS; ++k)
        if (all_only_passed[k] > 0) tally_passed_over(&passed, all_only_kinds[k], all_only_passed[k]);
    if (!passed.items.empty()) summary->passed_over = passed_over_text(passed) + " (--all converts them)";
    Tree_Delete(Point_T);
    Tree_Delete(Curve_T);
    Point_T = Curve_T = nullptr;
    Free(input.data);
    input = block_reader{};
    linbuf = nullptr;
    infile = outfile = nullptr;
    return status;
}

void print_passed_over(FILE *notes, const translate_summary &s) {
    if (!s.passed_over.empty()) fprintf(notes, "cadscribe: %s\n", s.passed_over.c_str());
    if (!s.regions_note.empty()) fprintf(notes, "cadscribe: %s\n", s.regions_note.c_str());
}

void print_too_many_curves(FILE *report, const run_parameters &params) {
    fprintf(report, "Drawing expands to more than %lld curves (see --max-curves)\n",
            static_cast<long long>(params.max_curves));
}

void print_too_many_pieces(FILE *report, const run_parameters &params) {
    regions_options options;
    options.max_curves = static_cast<uint64_t>(params.max_curves);
    fprintf(report, "%s\n", regions_limit_message(options).c_str());
}

void print_summary(FILE *report, const translate_summary &s) {
    fprintf(report, "bounding box [%g,%g] [%g,%g] [%g,%g]\n", s.min_x, s.max_x, s.min_y, s.max_y,
            s.min_z, s.max_z);
    fprintf(report, "tolerance %g: %d points / %d curves / %d degenerate entities removed\n", s.tol,
            s.points, s.curves, s.degenerates);
    if (!s.regions_line.empty()) fprintf(report, "%s\n", s.regions_line.c_str());
}
