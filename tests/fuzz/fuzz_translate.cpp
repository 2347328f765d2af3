/* fuzz_translate.cpp -- libFuzzer target: the whole translation of one
 * input held in memory (reader, conversion, both record sets, script writer,
 * summary), with run parameters picked from the input's last byte. Besides
 * the sanitizers' checks it verifies what every completed run must hold:
 * the script's statements agree with the counts, point numbers run 1..N
 * once each, every curve refers to written points only, and a second run
 * on the same bytes, reading on a helper thread, gives the same script and
 * summary (no state is left from one run to the next, and the handoff
 * changes nothing). One input in 32 (by its size) is repeated to some
 * 600 KB first, so that lines cross the reader's block boundaries and a
 * line without a line end outgrows a block; it is run with two helpers
 * too. Every input is also read as a whole drawing (--all), whose script
 * is checked the same way, Ellipse and Bezier statements included, and
 * translated with the regions: --all --surfaces --layers and the classic
 * reading's --surfaces=all. Their curve loops must name written curves and
 * their surfaces written loops, in order; every curve of the classic one
 * names written points (its numbers may skip one the regions merged). */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cadscribe.h"

namespace {

const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

/* A '\n' as last byte (most drawings) selects tolerance 0.01, rotation 0. */
const float tolerances[8] = {0.001f, 0, 0.01f, 1e-6f, 0.5f, -1, NOT_A_NUMBER, INFINITE};
const float rotations[4] = {90, 0, 45, NOT_A_NUMBER};
const float translations[4] = {0, 10, -1e38f, 3e38f};

run_parameters parameters_for(const uint8_t *data, size_t size, int helpers) {
    unsigned pick = size == 0 ? 10 : data[size - 1];
    return run_parameters{tolerances[pick % 8], rotations[(pick / 8) % 4],
                          translations[(pick / 32) % 4], translations[(pick / 128) % 2], helpers};
}

[[noreturn]] void broken(const char *what) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

/* Checks the statements of a completed script against the summary. */
void check_script(const char *text, size_t length, const translate_summary &summary) {
    if (length == 0 || text[length - 1] != '\n') broken("script does not end with a line end");
    const char *header = "/* Converted from AutoCad DXF file: fuzz.dxf */\n";
    if (strncmp(text, header, strlen(header)) != 0) broken("first header line");
    std::vector<char> seen(static_cast<size_t>(summary.points) + 1, 0);
    int points = 0, curves = 0, expected_curve = 1;
    const char *line = text;
    const char *end = text + length;
    while (line < end) {
        const char *next = static_cast<const char *>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (next == nullptr) broken("unterminated line");
        int num, a, b, c;
        if (strncmp(line, "Point (", 7) == 0) {
            if (sscanf(line, "Point (%d)", &num) != 1) broken("point statement");
            if (num < 1 || num > summary.points || seen[num]) broken("point number");
            seen[num] = 1;
            points++;
        } else if (strncmp(line, "Line (", 6) == 0) {
            if (sscanf(line, "Line (%d) = {%d, %d} ;", &num, &a, &b) != 3) broken("line statement");
            if (num != expected_curve++) broken("curve order");
            if (a < 1 || a > summary.points || b < 1 || b > summary.points) broken("line end point");
            curves++;
        } else if (strncmp(line, "Circle (", 8) == 0) {
            if (sscanf(line, "Circle (%d) = {%d, %d, %d} ;", &num, &a, &b, &c) != 4) broken("arc statement");
            if (num != expected_curve++) broken("curve order");
            if (a < 1 || a > summary.points || b < 1 || b > summary.points || c < 1 || c > summary.points)
                broken("arc point");
            curves++;
        }
        line = next + 1;
    }
    if (points != summary.points) broken("point statements differ from the count");
    if (curves != summary.curves) broken("curve statements differ from the count");
}

bool same_summary(const translate_summary &a, const translate_summary &b) {
    auto same = [](double x, double y) { return x == y || (x != x && y != y); };
    return same(a.min_x, b.min_x) && same(a.max_x, b.max_x) && same(a.min_y, b.min_y) &&
           same(a.max_y, b.max_y) && same(a.min_z, b.min_z) && same(a.max_z, b.max_z) &&
           same(a.tol, b.tol) && a.points == b.points && a.curves == b.curves &&
           a.degenerates == b.degenerates && a.passed_over == b.passed_over;
}

/* The statements of a completed --all script against its summary: point
 * numbers 1..N once each, curves numbered in order, every curve (Line,
 * Circle, Ellipse, Bezier) naming written points only, of its own size. */
void check_whole_script(const std::string &script, const translate_summary &summary) {
    if (script.empty() || script.back() != '\n') broken("--all: script does not end with a line end");
    std::vector<char> seen(static_cast<size_t>(summary.points) + 1, 0);
    int points = 0, curves = 0;
    size_t at = 0;
    while (at < script.size()) {
        size_t end = script.find('\n', at);
        std::string line = script.substr(at, end - at);
        at = end + 1;
        int num;
        if (line.compare(0, 7, "Point (") == 0) {
            if (sscanf(line.c_str(), "Point (%d)", &num) != 1) broken("--all: point statement");
            if (num < 1 || num > summary.points || seen[num]) broken("--all: point number");
            seen[num] = 1;
            points++;
            continue;
        }
        static const struct {
            const char *kind;
            size_t least, most;
        } kinds[] = {{"Line (", 2, 2}, {"Circle (", 3, 3}, {"Ellipse (", 4, 4}, {"Bezier (", 2, 64}};
        for (const auto &k : kinds) {
            size_t n = strlen(k.kind);
            if (line.compare(0, n, k.kind) != 0) continue;
            if (sscanf(line.c_str() + n, "%d", &num) != 1 || num != ++curves) broken("--all: curve order");
            size_t open = line.find('{'), close = line.find('}');
            if (open == std::string::npos || close == std::string::npos) broken("--all: curve statement");
            size_t refs = 0;
            for (size_t p = open + 1; p < close;) {
                char *after = nullptr;
                long ref = strtol(line.c_str() + p, &after, 10);
                if (ref < 1 || ref > summary.points) broken("--all: curve point");
                refs++;
                p = static_cast<size_t>(after - line.c_str());
                while (p < close && (line[p] == ',' || line[p] == ' ')) p++;
            }
            if (refs < k.least || refs > k.most) broken("--all: points of a curve");
        }
    }
    if (points != summary.points) broken("--all: point statements differ from the count");
    if (curves != summary.curves) broken("--all: curve statements differ from the count");
}

/* The numbers between the braces of a statement line. */
std::vector<long> braced(const std::string &line) {
    std::vector<long> out;
    size_t open = line.find('{'), close = line.find('}');
    if (open == std::string::npos || close == std::string::npos) broken("regions: statement");
    for (size_t p = open + 1; p < close;) {
        char *after = nullptr;
        out.push_back(strtol(line.c_str() + p, &after, 10));
        p = static_cast<size_t>(after - line.c_str());
        while (p < close && (line[p] == ',' || line[p] == ' ')) p++;
    }
    return out;
}

/* The statements of a script with regions: as many points as the summary
 * counts, each once, every curve naming written points, the curve loops
 * and plane surfaces numbered 1, 2, ... in order, every loop naming curves
 * up to the summary's count (either way round), every surface loops
 * written before it. */
void check_regions(const std::string &script, const translate_summary &summary) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < script.size();) {
        size_t end = script.find('\n', at);
        lines.push_back(script.substr(at, end - at));
        at = end + 1;
    }
    std::vector<long> points;
    long num = 0, loops = 0, surfaces = 0;
    for (const std::string &line : lines)
        if (sscanf(line.c_str(), "Point (%ld)", &num) == 1) points.push_back(num);
    std::sort(points.begin(), points.end());
    if (long(points.size()) != summary.points || std::adjacent_find(points.begin(), points.end()) != points.end())
        broken("regions: points differ from the count or come twice");
    for (const std::string &line : lines) {
        bool curve = false;
        for (const char *kind : {"Line (", "Circle (", "Ellipse (", "Bezier ("})
            curve = curve || line.compare(0, strlen(kind), kind) == 0;
        if (curve) {
            for (long ref : braced(line))
                if (!std::binary_search(points.begin(), points.end(), ref)) broken("regions: a curve names no point");
        } else if (sscanf(line.c_str(), "Curve Loop (%ld)", &num) == 1) {
            if (num != ++loops) broken("regions: loop order");
            for (long ref : braced(line))
                if (ref == 0 || std::labs(ref) > summary.curves) broken("regions: a loop names no curve");
        } else if (sscanf(line.c_str(), "Plane Surface (%ld)", &num) == 1) {
            if (num != ++surfaces) broken("regions: surface order");
            for (long ref : braced(line))
                if (ref < 1 || ref > loops) broken("regions: a surface names no loop");
        }
    }
}

/* What a translation of the bytes reads them as: the whole-drawing
 * reading or the classic one, and the regions asked for (surfaces 1:
 * even-odd, 2: every face). */
struct reading {
    bool whole = false;
    int surfaces = 0;
    bool layers = false;
};

/* One translation of the bytes, with helpers threads besides this one, as
 * `as` asks; false if the streams cannot be opened or a run with --all or
 * with regions met its curve limit. */
bool translate_bytes(const uint8_t *data, size_t size, int helpers, std::string *script,
                     translate_summary *summary, reading as = reading{}) {
    /* A private copy, so that a read past the input's end is caught. */
    std::vector<uint8_t> copy(data, data + size);
    static uint8_t no_bytes[1];
    FILE *in = fmemopen(size == 0 ? no_bytes : copy.data(), size, "r");
    if (in == nullptr) return false;
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    if (out == nullptr) {
        fclose(in);
        return false;
    }
    run_parameters params = parameters_for(data, size, helpers);
    params.whole_drawing = as.whole;
    params.surfaces = as.surfaces;
    params.layers = as.layers;
    if (as.whole || as.surfaces) params.max_curves = 200000; /* keeps each input quick; beyond, the run ends */
    translate_status status = translate_drawing(in, out, "fuzz.dxf", params, summary);
    fclose(in);
    fclose(out);
    if ((as.whole || as.surfaces) && status == TRANSLATE_TOO_MANY_CURVES) {
        free(text);
        return false;
    }
    if (status != TRANSLATE_OK) broken("an in-memory translation failed");
    script->assign(text, length);
    free(text);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string script, again;
    translate_summary summary, summary_again;
    if (size % 32 == 7) {
        std::vector<uint8_t> repeated;
        while (repeated.size() < 600000) repeated.insert(repeated.end(), data, data + size);
        if (translate_bytes(repeated.data(), repeated.size(), 0, &script, &summary))
            check_script(script.data(), script.size(), summary);
        if (translate_bytes(repeated.data(), repeated.size(), 2, &again, &summary_again) &&
            (again != script || !same_summary(summary, summary_again)))
            broken("a run with helper threads differs");
        return 0;
    }
    if (!translate_bytes(data, size, 0, &script, &summary)) return 0;
    check_script(script.data(), script.size(), summary);
    /* the second run reads on a thread of its own */
    if (size <= 8192 && translate_bytes(data, size, 1, &again, &summary_again) &&
        (again != script || !same_summary(summary, summary_again)))
        broken("a second run on the same bytes, with a helper thread, differs");

    /* the whole-drawing reading of the same bytes */
    std::string whole;
    translate_summary whole_summary;
    if (translate_bytes(data, size, 0, &whole, &whole_summary, reading{true, 0, false}))
        check_whole_script(whole, whole_summary);

    /* with the regions: the whole drawing even-odd with groups, the classic
     * reading with every face a surface */
    if (translate_bytes(data, size, 0, &whole, &whole_summary, reading{true, 1, true})) {
        check_whole_script(whole, whole_summary);
        check_regions(whole, whole_summary);
    }
    if (translate_bytes(data, size, 0, &whole, &whole_summary, reading{false, 2, false}))
        check_regions(whole, whole_summary);

    static FILE *report = fopen("/dev/null", "w");
    if (report != nullptr) print_summary(report, summary);
    return 0;
}
