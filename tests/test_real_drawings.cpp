/* test_real_drawings.cpp -- translates drawings written by real CAD programs
 * (tests/fixtures/real, sources in tests/fixtures/SOURCES.md) and checks the
 * properties that can be stated without knowing its output: every line of the script
 * has one of the writer's forms, points and curves are numbered without
 * gaps, every point a curve uses is written, and the counts, the bounding
 * box and the coordinates of each curve's points agree with a small reading
 * of the drawing made here, group pair by group pair. */
#include "cli_run.h"
#include "script_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

/* ---- a small reading of the drawing ------------------------------------ */

using Triple = std::array<float, 3>;

struct ModelCurve {
    int type;                 /* 1 line, 2 arc */
    std::vector<Triple> ends; /* line: start, end; arc: start, centre, end */
};

/* What the drawing should give: every point lookup in order, the curves in
 * order with the coordinates of their points, the degenerate count, the
 * bounding box and the number of converted entities of each kind. */
struct Model {
    std::vector<Triple> lookups;
    std::vector<ModelCurve> curves;
    int degenerates = 0;
    bool seen[3] = {false, false, false};
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    std::map<std::string, int> kinds;
};

std::string trimmed(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

/* A point on the circle about c of radius r at `degrees` (circle_xy). */
Triple on_circle(const Triple &c, float r, double degrees) {
    std::array<float, 2> xy = circle_xy(c[0], c[1], r, degrees);
    return {xy[0], xy[1], c[2]};
}

struct Registers {
    float x[10] = {}, y[10] = {}, z[10] = {}, f[10] = {}, a[10] = {};
    Triple corner(int i) const { return {x[i], y[i], z[i]}; }
};

bool same(const Triple &p, const Triple &q) {
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

bool any_pair(const Registers &r, int i, int j, int k) {
    return same(r.corner(i), r.corner(j)) || same(r.corner(j), r.corner(k)) ||
           same(r.corner(i), r.corner(k));
}

/* Converts one entity by its trimmed name into the model. */
void convert(const std::string &name, const Registers &r, Model *m) {
    std::string kind = trimmed(name);
    if (kind == "POINT") {
        m->kinds[kind]++;
        m->lookups.push_back(r.corner(0));
    } else if (kind == "LINE" || kind == "3DLINE") {
        m->kinds["LINE"]++;
        if (same(r.corner(0), r.corner(1))) {
            m->degenerates++;
            return;
        }
        m->lookups.push_back(r.corner(0));
        m->lookups.push_back(r.corner(1));
        m->curves.push_back({1, {r.corner(0), r.corner(1)}});
    } else if ((kind == "CIRCLE" || kind == "ARC") && r.f[0] == 0) {
        m->kinds[kind]++;
        m->degenerates++; /* radius 0: no point, no curve */
    } else if (kind == "CIRCLE") {
        m->kinds[kind]++;
        Triple o = r.corner(0);
        float rad = r.f[0];
        Triple left = {o[0] - rad, o[1], o[2]}, right = {o[0] + rad, o[1], o[2]};
        Triple bottom = {o[0], o[1] - rad, o[2]}, top = {o[0], o[1] + rad, o[2]};
        for (const Triple &p : {o, left, right, bottom, top})
            m->lookups.push_back(p);
        m->curves.push_back({2, {right, o, top}});
        m->curves.push_back({2, {top, o, left}});
        m->curves.push_back({2, {left, o, bottom}});
        m->curves.push_back({2, {bottom, o, right}});
    } else if (kind == "ARC") {
        m->kinds[kind]++;
        Triple o = r.corner(0);
        float a0 = r.a[0], a1 = r.a[1];
        Triple s = on_circle(o, r.f[0], a0), e = on_circle(o, r.f[0], a1);
        for (const Triple &p : {o, s, e})
            m->lookups.push_back(p);
        double d = static_cast<double>(a1) - static_cast<double>(a0);
        if ((d > 0 && d < 180) || d < -180) {
            m->curves.push_back({2, {s, o, e}});
            return;
        }
        double mid = (static_cast<double>(a0) + static_cast<double>(a1)) * 0.5 + (d > 0 ? 0 : 180);
        Triple md = on_circle(o, r.f[0], mid);
        m->lookups.push_back(md);
        m->curves.push_back({2, {s, o, md}});
        m->curves.push_back({2, {md, o, e}});
    } else if (kind == "TRACE") {
        m->kinds[kind]++;
        if (any_pair(r, 0, 1, 2) || any_pair(r, 0, 3, 2)) m->degenerates++;
    } else if (kind == "SOLID" || kind == "3DFACE") {
        m->kinds[kind]++;
        if (any_pair(r, 0, 1, 2)) {
            m->degenerates++;
        } else if (!same(r.corner(2), r.corner(3)) && any_pair(r, 0, 3, 2)) {
            m->degenerates++;
        }
    }
}

/* Reads the drawing's group pairs: codes as "%3d", values as "%f" (a value
 * that does not parse, or parses to infinity or not-a-number, leaves its
 * slot), sections scanned for ENTITIES, each entity converted when the next
 * group 0 arrives; an entity still pending when the input runs out is
 * dropped. Lines end at "\n"; the last line need not. */
Model read_drawing(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    Model m;
    Registers r;
    std::string pending;
    int code = 0;
    size_t next = 0;
    auto pair = [&](std::string *value) {
        if (next + 1 >= lines.size()) return false;
        int parsed;
        if (std::sscanf(lines[next].c_str(), "%3d", &parsed) == 1) code = parsed;
        *value = lines[next + 1];
        next += 2;
        return true;
    };
    enum { SCANNING, ENTITIES } state = SCANNING;
    std::string value;
    for (;;) {
        if (!pair(&value)) break;
        if (state == SCANNING) {
            if (code != 0) continue;
            if (value.find("EOF") != std::string::npos) break;
            if (value.find("SECTION") == std::string::npos) continue;
            if (!pair(&value)) break;
            if (code == 2 && value.find("ENTITIES") != std::string::npos) state = ENTITIES;
            continue;
        }
        if (code == 0) {
            if (value.find("EOF") != std::string::npos) {
                convert(pending, r, &m);
                break;
            }
            convert(pending, r, &m);
            if (value.find("ENDSEC") != std::string::npos) {
                pending.clear();
                state = SCANNING;
            } else {
                pending = value;
            }
            continue;
        }
        float *slot = nullptr;
        int axis = -1;
        if (code >= 10 && code <= 18)
            slot = &r.x[code - 10], axis = 0;
        else if (code >= 20 && code <= 28)
            slot = &r.y[code - 20], axis = 1;
        else if (code >= 30 && code <= 37)
            slot = &r.z[code - 30], axis = 2;
        else if (code >= 40 && code <= 48)
            slot = &r.f[code - 40];
        else if (code >= 50 && code <= 58)
            slot = &r.a[code - 50];
        if (!slot) continue;
        float v;
        if (std::sscanf(value.c_str(), "%f", &v) == 1 && std::isfinite(v)) *slot = v;
        if (axis >= 0) {
            if (!m.seen[axis]) {
                m.seen[axis] = true;
                m.lo[axis] = m.hi[axis] = *slot;
            } else {
                if (*slot > m.hi[axis]) m.hi[axis] = *slot;
                if (*slot < m.lo[axis]) m.lo[axis] = *slot;
            }
        }
    }
    return m;
}

std::string bbox_line(const Model &m) {
    std::string text = "bounding box";
    for (int axis = 0; axis < 3; axis++) {
        double lo = m.seen[axis] ? m.lo[axis] : 1e7, hi = m.seen[axis] ? m.hi[axis] : -1e7;
        text += " [" + fmt_g(lo) + "," + fmt_g(hi) + "]";
    }
    return text + "\n";
}

bool within(const Triple &p, const Triple &q, double tol) {
    return std::fabs(static_cast<double>(p[0]) - q[0]) < tol &&
           std::fabs(static_cast<double>(p[1]) - q[1]) < tol &&
           std::fabs(static_cast<double>(p[2]) - q[2]) < tol;
}

/* The number of groups the distinct lookups fall into when every two that
 * lie within tol of one another on all three axes are joined (transitively).
 * No merging can give fewer points; it equals the number of distinct
 * lookups exactly when no two of them are that near. */
size_t near_groups(const std::vector<Triple> &distinct, double tol) {
    std::vector<size_t> parent(distinct.size());
    for (size_t i = 0; i < parent.size(); i++)
        parent[i] = i;
    auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    size_t groups = distinct.size();
    for (size_t i = 0; i < distinct.size(); i++) {
        for (size_t j = i + 1; j < distinct.size(); j++) {
            if (!within(distinct[i], distinct[j], tol)) continue;
            size_t a = root(i), b = root(j);
            if (a != b) {
                parent[a] = b;
                groups--;
            }
        }
    }
    return groups;
}

/* A point as the script writes it with no rotation and no translation
 * (placed_xy): every value as read except -0 in x or y, which comes out as
 * 0; z is written as read. */
std::string triple_text(const Triple &p) {
    std::array<float, 2> xy = placed_xy(p[0], p[1]);
    return fmt_g(xy[0]) + " *u, " + fmt_g(xy[1]) + " *u, " + fmt_g(p[2]) + " *u";
}

/* ---- the script -------------------------------------------------------- */

struct ScriptCurve {
    int num, type;
    std::vector<int> points;
};

struct Script {
    bool well_formed = false;
    std::string problem;
    std::string inname, tol;
    int header_points = -1, header_curves = -1;
    std::vector<int> point_order;              /* point numbers as listed */
    std::map<int, std::string> point_text;     /* number -> "x *u, y *u, z *u" */
    std::vector<std::array<double, 3>> listed; /* coordinates as listed */
    std::vector<ScriptCurve> curves;
};

/* Matches line against pattern: '#' stands for one or more digits, '@'
 * for one or more characters that are neither blank nor the pattern's next
 * character, and every other character for itself. Each run that '#' or
 * '@' matched is appended to *caps. */
bool match(const std::string &line, const std::string &pattern, std::vector<std::string> *caps) {
    caps->clear();
    size_t at = 0;
    for (size_t k = 0; k < pattern.size(); k++) {
        char p = pattern[k];
        if (p == '#' || p == '@') {
            char stop = k + 1 < pattern.size() ? pattern[k + 1] : '\0';
            size_t from = at;
            while (at < line.size() &&
                   (p == '#' ? std::isdigit(static_cast<unsigned char>(line[at])) != 0
                             : line[at] != ' ' && line[at] != stop))
                at++;
            if (at == from) return false;
            caps->push_back(line.substr(from, at - from));
        } else {
            if (at >= line.size() || line[at] != p) return false;
            at++;
        }
    }
    return at == line.size();
}

/* Splits the script into its statements, checking every line against the
 * writer's forms in their fixed order. */
Script parse_script(const std::string &geo) {
    Script s;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < geo.size()) {
        size_t nl = geo.find('\n', at);
        if (nl == std::string::npos) {
            s.problem = "last line has no line end";
            return s;
        }
        lines.push_back(geo.substr(at, nl - at));
        at = nl + 1;
    }
    const std::string converted_head = "/* Converted from AutoCad DXF file: ",
                      converted_tail = " */";
    const char *tolerance = "/* Tolerance @: # points / # curves */";
    const char *point = "Point (#) = {@ *u, @ *u, @ *u, lc} ;";
    const char *line = "Line (#) = {#, #} ;";
    const char *circle = "Circle (#) = {#, #, #} ;";
    std::vector<std::string> m;
    size_t i = 0;
    auto fail = [&](const std::string &why) {
        s.problem =
            why + " at line " + std::to_string(i + 1) + (i < lines.size() ? ": " + lines[i] : "");
        return s;
    };
    if (lines.size() < 8) return fail("too few lines");
    const std::string &first = lines[0];
    if (first.size() < converted_head.size() + converted_tail.size() ||
        first.compare(0, converted_head.size(), converted_head) != 0 ||
        first.compare(first.size() - converted_tail.size(), converted_tail.size(),
                      converted_tail) != 0)
        return fail("bad first line");
    s.inname = first.substr(converted_head.size(),
                            first.size() - converted_head.size() - converted_tail.size());
    i = 1;
    if (!match(lines[1], tolerance, &m)) return fail("bad second line");
    s.tol = m[0];
    s.header_points = std::stoi(m[1]);
    s.header_curves = std::stoi(m[2]);
    const char *fixed[] = {"", "u = 1; ", "lc = 1 ;", ""};
    for (i = 2; i < 6; i++)
        if (lines[i] != fixed[i - 2]) return fail("bad fixed line");
    for (; i < lines.size() && match(lines[i], point, &m); i++) {
        int num = std::stoi(m[0]);
        s.point_order.push_back(num);
        s.point_text[num] = m[1] + " *u, " + m[2] + " *u, " + m[3] + " *u";
        s.listed.push_back({std::strtod(m[1].c_str(), nullptr), std::strtod(m[2].c_str(), nullptr),
                            std::strtod(m[3].c_str(), nullptr)});
    }
    if (i >= lines.size() || lines[i] != "") return fail("no empty line after the points");
    for (i++; i < lines.size(); i++) {
        if (match(lines[i], line, &m)) {
            s.curves.push_back({std::stoi(m[0]), 1, {std::stoi(m[1]), std::stoi(m[2])}});
        } else if (match(lines[i], circle, &m)) {
            s.curves.push_back(
                {std::stoi(m[0]), 2, {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])}});
        } else {
            break;
        }
    }
    if (i + 1 != lines.size() || lines[i] != "")
        return fail("script does not end with one empty line");
    s.well_formed = true;
    return s;
}

/* ---- the drawings ------------------------------------------------------ */

struct RealCase {
    const char *file;
    const char *tol;
    std::map<std::string, int> kinds; /* converted entities, as the source list gives them */
    bool separated;                   /* no two different points lie within tol */
};

const RealCase kDrawings[] = {
    {"acad_ac1003_lines_arcs.dxf", "0.001", {{"LINE", 13}, {"ARC", 9}}, true},
    {"leica_disto_s910.dxf", "0.001", {{"LINE", 10}, {"POINT", 11}}, true},
    {"r12_lines_arcs_circles.dxf", "0.001", {{"LINE", 5}, {"ARC", 2}, {"CIRCLE", 3}}, false},
    {"r12_lines_arcs_circles.dxf", "1e-05", {{"LINE", 5}, {"ARC", 2}, {"CIRCLE", 3}}, true},
    {"qcad_extendeddata_crlf.dxf", "0.001", {{"LINE", 8}}, true},
    {"min_ac1006_eric_roger.dxf", "0.001", {{"LINE", 1}, {"3DFACE", 2}}, true},
    {"recover01_many_entities_sections.dxf", "0.001", {{"LINE", 1441}}, false},
    {"recover01_many_entities_sections.dxf", "1e-05", {{"LINE", 1441}}, true},
};

class RealDrawing : public ::testing::TestWithParam<RealCase> {
  protected:
    void SetUp() override {
        if (cli::binary_path().empty()) GTEST_SKIP() << "cadscribe binary not configured";
    }
};

bool read_fixture(const std::string &name, std::string *text) {
    std::FILE *f = std::fopen((std::string(FIXTURES_DIR) + "/real/" + name).c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    std::fclose(f);
    return true;
}

TEST_P(RealDrawing, ScriptAgreesWithTheDrawing) {
    const RealCase &c = GetParam();
    std::string dxf;
    ASSERT_TRUE(read_fixture(c.file, &dxf)) << c.file;
    Model model = read_drawing(dxf);
    EXPECT_EQ(model.kinds, c.kinds) << "the reading here disagrees with the source list";

    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, c.file, dxf));
    cli::Outcome o = cli::run(box, {c.file, c.tol});
    ASSERT_TRUE(o.started);
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
    std::string geo;
    ASSERT_TRUE(cli::read_file(box, stem + ".geo", &geo));

    Script s = parse_script(geo);
    ASSERT_TRUE(s.well_formed) << s.problem;
    EXPECT_EQ(s.inname, c.file);
    std::string tol_text = fmt_g(static_cast<float>(std::strtod(c.tol, nullptr)));
    EXPECT_EQ(s.tol, tol_text);
    int np = static_cast<int>(s.point_order.size()), nc = static_cast<int>(s.curves.size());
    EXPECT_EQ(s.header_points, np);
    EXPECT_EQ(s.header_curves, nc);

    /* Standard output: banner, the box of every coordinate read in ENTITIES,
     * the counts. */
    std::string summary = "tolerance " + tol_text + ": " + std::to_string(np) + " points / " +
                          std::to_string(nc) + " curves / " + std::to_string(model.degenerates) +
                          " degenerate entities removed\n";
    EXPECT_EQ(o.out, "cadscribe, an AutoCad DXF to Veltra GEO file translator\n" +
                         bbox_line(model) + summary);

    /* Numbering: points 1..n each once; curves 1..m in order. */
    std::vector<int> sorted = s.point_order;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < np; k++)
        ASSERT_EQ(sorted[k], k + 1) << "point numbers have a gap or a repeat";
    for (int k = 0; k < nc; k++)
        ASSERT_EQ(s.curves[k].num, k + 1) << "curve numbers out of order";

    /* Listed by coordinates: x never decreases (printing keeps the order). */
    for (size_t k = 1; k < s.listed.size(); k++)
        EXPECT_LE(s.listed[k - 1][0], s.listed[k][0]) << "at point " << k;

    /* Every point a curve uses is written. */
    for (const ScriptCurve &sc : s.curves)
        for (int p : sc.points)
            EXPECT_TRUE(s.point_text.count(p)) << "curve " << sc.num << " uses point " << p;

    /* Curves: one per line with distinct ends, four per circle, one or two
     * per arc, in the order of the drawing. */
    ASSERT_EQ(nc, static_cast<int>(model.curves.size()));
    for (int k = 0; k < nc; k++)
        EXPECT_EQ(s.curves[k].type, model.curves[k].type) << "curve " << k + 1;

    /* Where no two different points lie within the tolerance, points merge
     * exactly when equal: the written points are the distinct lookups, and
     * each curve's points print as the entity's own coordinates. */
    std::vector<Triple> distinct = model.lookups;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end(), same), distinct.end());
    double tol = static_cast<float>(std::strtod(c.tol, nullptr));
    size_t groups = near_groups(distinct, tol);
    ASSERT_EQ(groups == distinct.size(), c.separated)
        << "the drawing's points are not as this case assumes";
    if (!c.separated) {
        /* Near points may merge (when the search meets them), never more
         * than their groups allow. */
        EXPECT_LE(np, static_cast<int>(distinct.size()));
        EXPECT_GE(np, static_cast<int>(groups));
        return;
    }
    EXPECT_EQ(np, static_cast<int>(distinct.size()));
    std::multiset<std::string> written, expected;
    for (const auto &[num, text] : s.point_text)
        written.insert(text);
    for (const Triple &p : distinct)
        expected.insert(triple_text(p));
    EXPECT_EQ(written, expected);
    for (int k = 0; k < nc; k++) {
        const ModelCurve &mc = model.curves[k];
        ASSERT_EQ(s.curves[k].points.size(), mc.ends.size());
        for (size_t e = 0; e < mc.ends.size(); e++) {
            EXPECT_EQ(s.point_text[s.curves[k].points[e]], triple_text(mc.ends[e]))
                << "curve " << k + 1 << ", point " << e + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealDrawing, ::testing::ValuesIn(kDrawings),
                         [](const ::testing::TestParamInfo<RealCase> &info) {
                             std::string name = info.param.file;
                             std::string tol = info.param.tol;
                             std::replace(tol.begin(), tol.end(), '.', '_');
                             std::replace(tol.begin(), tol.end(), '-', 'm');
                             return name.substr(0, name.find('.')) + "_tol_" + tol;
                         });

/* The example drawing: a 120 x 80 plate whose outline is seven lines and
 * five arcs (four corner fillets, the notch's half circle split at its
 * bottom), and five holes. Worked out by hand: 12 outline corners, 5 arc
 * centres, the notch's mid point and 5 x 5 circle points give 43 points; 7
 * lines, 4 + 2 arcs and 5 x 4 circle arcs give 33 curves. The corners are
 * shared: every end point is used by exactly two curve ends, and no centre
 * is an end. */
TEST(ExampleDrawing, BracketCornersAreShared) {
    if (cli::binary_path().empty()) GTEST_SKIP() << "cadscribe binary not configured";
    std::string dxf;
    std::FILE *f = std::fopen(CADSCRIBE_SOURCE_DIR "/examples/bracket.dxf", "rb");
    ASSERT_TRUE(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        dxf.append(buf, n);
    std::fclose(f);

    cli::Sandbox box;
    ASSERT_TRUE(cli::put_file(box, "examples/bracket.dxf", dxf));
    cli::Outcome o = cli::run(box, {"examples/bracket.dxf", "0.001"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "cadscribe, an AutoCad DXF to Veltra GEO file translator\n"
                     "bounding box [0,120] [0,80] [0,0]\n"
                     "tolerance 0.001: 43 points / 33 curves / 0 degenerate entities removed\n");
    std::string geo;
    ASSERT_TRUE(cli::read_file(box, "examples/bracket.geo", &geo));
    Script s = parse_script(geo);
    ASSERT_TRUE(s.well_formed) << s.problem;
    EXPECT_EQ(s.inname, "examples/bracket.dxf");
    ASSERT_EQ(s.point_order.size(), 43u);
    ASSERT_EQ(s.curves.size(), 33u);
    int lines = 0;
    std::map<int, int> end_uses;
    std::set<int> centres;
    for (const ScriptCurve &c : s.curves) {
        if (c.type == 1) {
            lines++;
            end_uses[c.points[0]]++;
            end_uses[c.points[1]]++;
        } else {
            end_uses[c.points[0]]++;
            end_uses[c.points[2]]++;
            centres.insert(c.points[1]);
        }
    }
    EXPECT_EQ(lines, 7);
    EXPECT_EQ(centres.size(), 5u + 5u);
    EXPECT_EQ(end_uses.size() + centres.size(), 43u);
    for (const auto &[point, uses] : end_uses) {
        EXPECT_EQ(uses, 2) << "point " << point << " (" << s.point_text[point] << ")";
        EXPECT_FALSE(centres.count(point)) << "centre " << point << " is also an end";
    }
    /* The independent reading finds the same 43 distinct points. */
    Model m = read_drawing(dxf);
    std::vector<Triple> distinct = m.lookups;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end(), same), distinct.end());
    EXPECT_EQ(distinct.size(), 43u);
    EXPECT_EQ(near_groups(distinct, 0.001f), 43u);
}

/* The reading here against a hand-made drawing, so that the checks above
 * rest on something known. */
TEST(DrawingReading, SmallDrawingByHand) {
    std::string dxf =
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
        "  0\nLINE\n 10\n1\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
        "  0\nARC\n 10\n0\n 20\n0\n 30\n0\n 40\n1\n 50\n0\n 51\n180\n"
        "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n 40\n2\n  0\nENDSEC\n  0\nEOF\n";
    Model m = read_drawing(dxf);
    EXPECT_EQ(m.degenerates, 1);
    ASSERT_EQ(m.curves.size(), 1u + 2u + 4u);
    EXPECT_EQ(m.kinds, (std::map<std::string, int>{{"LINE", 2}, {"ARC", 1}, {"CIRCLE", 1}}));
    EXPECT_EQ(bbox_line(m), "bounding box [0,1] [0,0] [0,0]\n");
    EXPECT_EQ(m.lookups.size(), 2u + 4u + 5u);
    /* The circle in the second section keeps the arc's centre. */
    EXPECT_EQ(triple_text(m.curves[3].ends[0]), "2 *u, 0 *u, 0 *u");
}

/* The statement check itself: the writer's example passes, and each way of
 * spoiling one line of it is caught. */
TEST(ScriptForms, ExampleAndSpoiledLines) {
    const std::string good = "/* Converted from AutoCad DXF file: a b.dxf */\n"
                             "/* Tolerance 0.01: 2 points / 1 curves */\n\n"
                             "u = 1; \nlc = 1 ;\n\n"
                             "Point (2) = {-1.03634e-13 *u, 0 *u, 0 *u, lc} ;\n"
                             "Point (1) = {1 *u, 0 *u, 0 *u, lc} ;\n\n"
                             "Line (1) = {1, 2} ;\nCircle (2) = {1, 2, 1} ;\n\n";
    Script s = parse_script(good);
    ASSERT_TRUE(s.well_formed) << s.problem;
    EXPECT_EQ(s.inname, "a b.dxf");
    EXPECT_EQ(s.tol, "0.01");
    EXPECT_EQ(s.point_order, (std::vector<int>{2, 1}));
    EXPECT_EQ(s.point_text[2], "-1.03634e-13 *u, 0 *u, 0 *u");
    ASSERT_EQ(s.curves.size(), 2u);
    EXPECT_EQ(s.curves[1].points, (std::vector<int>{1, 2, 1}));
    const std::pair<const char *, const char *> spoils[] = {
        {"u = 1; \n", "u = 1;\n"},
        {"Point (1) = {1 *u", "Point (1) = {1*u"},
        {"0 *u, lc} ;\n\n", "0 *u, lc};\n\n"},
        {"Line (1) = {1, 2} ;", "Line (1) = {1,2} ;"},
        {"Circle (2) = {1, 2, 1} ;", "Circle (2) = {1, 2} ;"},
        {"2 points", "two points"},
        {"Line (1) = {1, 2} ;\n", "Line (x) = {1, 2} ;\n"},
        {"1} ;\n\n", "1} ;\n"},
        {"1} ;\n\n", "1} ;\n\n\n"},
    };
    for (const auto &[from, to] : spoils) {
        std::string bad = good;
        size_t at = bad.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bad.replace(at, std::string(from).size(), to);
        EXPECT_FALSE(parse_script(bad).well_formed) << to;
    }
}

} // namespace
