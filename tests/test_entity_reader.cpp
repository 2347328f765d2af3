/* test_entity_reader.cpp -- the whole-drawing reader: pairs in, entity
 * records out. Every entity starts from DXF's defaults; numbers convert
 * exactly; POLYLINE, VERTEX and SEQEND in every order a drawing may hold
 * them; paper space; blocks; the bounding box. Then the whole run in
 * process: the same drawing written with CRLF line ends, unpadded or
 * padded codes, four-digit codes, exponent notation and no final line end
 * gives the same script. */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "entity_reader.h"
#include "in_process.h"

namespace {

struct Collected {
    std::vector<entity> entities;
};

// Called by the reader once for each finished entity; context is the Collected that read_pairs
// stored in reader.context. push_back copies the entity, so tests can still look at it once the
// reader has gone on.
void collect(void *context, entity &e) { static_cast<Collected *>(context)->entities.push_back(e); }

/* Reads "code\nvalue\n..." pairs (codes as plain integers). */
struct Read {
    // reader.context is a bare pointer to got, so a Read must not be moved or copied between
    // read_pairs setting it and the last call into the reader.
    entity_reader reader;
    Collected got;
};

void read_pairs(Read *r, const std::string &text) {
    r->reader.context = &r->got;
    r->reader.take_entity = collect;
    std::istringstream in(text);
    // The loop stops at the first missing line, so a code without a value line is dropped.
    // std::stoi skips leading blanks but throws on a code that is not a number.
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) reader_take(&r->reader, std::stoi(code), value.c_str());
    // Called whether or not the text held an EOF pair; SectionWithoutEndsecBeforeIt has none.
    reader_end(&r->reader);
}

// g(8, "A") gives "8\nA\n". A value must not hold a line feed, or every pair after it would be
// read shifted by one line.
std::string g(int code, const std::string &value) { return std::to_string(code) + "\n" + value + "\n"; }

std::string entities(const std::string &body) {
    return g(0, "SECTION") + g(2, "ENTITIES") + body + g(0, "ENDSEC") + g(0, "EOF");
}

TEST(EntityReader, NumbersConvertExactly) {
    struct number_case {
        const char *text;
        bool converts;
        double value;
    };
    // value counts only where converts is true. Leading blanks, one plus sign and text after the
    // number are accepted. "1e400" is beyond the range of double and must fail rather than give
    // infinity, and "+-1" guards against skipping the plus and then reading -1.
    const number_case cases[] = {
        {"0.1", true, 0.1},
        {"  4512345.125\r", true, 4512345.125},
        {"1.224646799147353E-16", true, 1.224646799147353e-16},
        {"0.00000000000000E+0000", true, 0.0},
        {"-2.29122276707017e-015", true, -2.29122276707017e-15},
        {"+5", true, 5.0},
        {"7.", true, 7.0},
        {".5", true, 0.5},
        {"3.5abc", true, 3.5},
        {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
        {"1e400", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"+-1", false, 0},
    };
    for (const number_case &c : cases) {
        // No row holds -999, so finding it afterwards proves that a failed conversion left the
        // caller's variable alone.
        double v = -999;
        EXPECT_EQ(read_double(c.text, &v), c.converts) << c.text;
        if (c.converts) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, -999) << c.text;
    }
    // NaN has no row in the table because it is unequal even to itself, so EXPECT_EQ on the value
    // could never hold.
    double v = 0;
    EXPECT_TRUE(read_double("nan", &v));
    EXPECT_TRUE(std::isnan(v));
    int32_t n = -1;
    EXPECT_TRUE(read_int("  64\r", &n));
    EXPECT_EQ(n, 64);
    // Beyond int32_t's largest value, 2147483647, read_int succeeds with the limit, whereas
    // read_double refuses a number out of range.
    EXPECT_TRUE(read_int("99999999999", &n));
    EXPECT_EQ(n, INT32_MAX);
    EXPECT_FALSE(read_int("x", &n));
}

TEST(EntityReader, EveryEntityStartsFromTheDefaults) {
    Read r;
    // The first ARC sets every field checked below and the second gives only its radius, so any
    // value carried over from the first would show.
    read_pairs(&r, entities(g(0, "ARC") + g(8, "A") + g(10, "1") + g(40, "2") + g(50, "30") + g(51, "60") +
                            g(210, "0") + g(220, "0") + g(230, "-1") + g(0, "ARC") + g(40, "3")));
    ASSERT_EQ(r.got.entities.size(), 2u);
    const entity &second = r.got.entities[1];
    EXPECT_EQ(second.kind, entity_kind::arc);
    EXPECT_EQ(second.layer, "0");
    EXPECT_EQ(second.at.x, 0);
    EXPECT_EQ(second.start_angle, 0);
    EXPECT_EQ(second.end_angle, 0);
    // This default is 1 and not 0: an entity without groups 210 to 230 has the normal (0, 0, 1).
    EXPECT_EQ(second.extrusion.z, 1);
    EXPECT_EQ(second.radius, 3);
    EXPECT_EQ(r.got.entities[0].extrusion.z, -1);
    EXPECT_EQ(r.got.entities[0].layer, "A");
}

TEST(EntityReader, KindsFileTheirGroups) {
    Read r;
    // The same code means different things by kind, which is what this drawing exercises: 40 is a
    // knot in SPLINE but the ratio in ELLIPSE, and 41 is a weight, a start parameter or the x
    // scale. 70 holds flags, except in INSERT, where it is the column count.
    read_pairs(&r, entities(
                       g(0, "LWPOLYLINE") + g(90, "2") + g(70, "1") + g(38, "2.5") + g(10, "1") + g(20, "2") +
                       g(42, "0.5") + g(10, "3") + g(20, "4") + g(0, "SPLINE") + g(70, "8") + g(71, "2") +
                       g(40, "0") + g(40, "0") + g(40, "0") + g(40, "1") + g(40, "1") + g(40, "1") + g(41, "1") +
                       g(41, "2") + g(41, "1") + g(10, "0") + g(20, "0") + g(30, "0") + g(10, "1") + g(20, "1") +
                       g(30, "5") + g(10, "2") + g(20, "0") + g(30, "0") + g(11, "9") + g(21, "8") + g(12, "1") +
                       g(0, "ELLIPSE") + g(10, "1") + g(11, "2") + g(21, "0") + g(40, "0.5") + g(41, "0.25") +
                       g(42, "1.5") + g(0, "INSERT") + g(2, " DOOR \r") + g(10, "5") + g(41, "2") + g(42, "-1") +
                       g(43, "3") + g(50, "45") + g(70, "3") + g(71, "4") + g(44, "10") + g(45, "20") +
                       g(0, "3DFACE") + g(10, "1") + g(11, "2") + g(12, "3") + g(13, "4") + g(33, "7") +
                       g(0, "TEXT") + g(10, "100")));
    ASSERT_EQ(r.got.entities.size(), 6u);
    const entity &lw = r.got.entities[0];
    EXPECT_EQ(lw.kind, entity_kind::lwpolyline);
    ASSERT_EQ(lw.vertices.size(), 2u);
    // A 42 belongs to the vertex that the latest 10 began. It stands between the two 10s here, so
    // vertex 0 gets 0.5 and vertex 1 keeps 0.
    EXPECT_EQ(lw.vertices[0].bulge, 0.5);
    EXPECT_EQ(lw.vertices[1].x, 3);
    EXPECT_EQ(lw.vertices[1].y, 4);
    EXPECT_EQ(lw.vertices[1].bulge, 0);
    EXPECT_EQ(lw.elevation, 2.5);
    EXPECT_EQ(lw.flags, 1);
    const entity &sp = r.got.entities[1];
    EXPECT_EQ(sp.degree, 2);
    EXPECT_EQ(sp.flags, 8);
    EXPECT_EQ(sp.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(sp.weights, (std::vector<double>{1, 2, 1}));
    // Each 10 begins a control point and the following 20 and 30 complete it, so the 30 of value 5
    // lands in control[1].
    ASSERT_EQ(sp.control.size(), 3u);
    EXPECT_EQ(sp.control[1].z, 5);
    ASSERT_EQ(sp.fit.size(), 1u);
    EXPECT_EQ(sp.fit[0].y, 8);
    // Group 12 alone sets this flag; the spline has no 13, so the end tangent stays absent.
    EXPECT_TRUE(sp.has_start_tangent);
    EXPECT_FALSE(sp.has_end_tangent);
    const entity &el = r.got.entities[2];
    EXPECT_EQ(el.to.x, 2);
    EXPECT_EQ(el.ratio, 0.5);
    EXPECT_EQ(el.start_parameter, 0.25);
    EXPECT_EQ(el.end_parameter, 1.5);
    const entity &in = r.got.entities[3];
    // The name was written as " DOOR \r": blanks and the carriage return are cut from both ends.
    EXPECT_EQ(in.block, "DOOR");
    EXPECT_EQ(in.scale.y, -1);
    EXPECT_EQ(in.scale.z, 3);
    EXPECT_EQ(in.rotation, 45);
    EXPECT_EQ(in.columns, 3);
    EXPECT_EQ(in.rows, 4);
    EXPECT_EQ(in.column_spacing, 10);
    EXPECT_EQ(in.row_spacing, 20);
    const entity &face = r.got.entities[4];
    // Codes 10 to 13 give the x of corners 0 to 3, and 33 is the z of the last one.
    EXPECT_EQ(face.corners[3].x, 4);
    EXPECT_EQ(face.corners[3].z, 7);
    // A kind without a case of its own is still delivered, with its DXF name kept in name.
    EXPECT_EQ(r.got.entities[5].kind, entity_kind::other);
    EXPECT_EQ(r.got.entities[5].name, "TEXT");
    EXPECT_EQ(reader_box(r.reader).max[0], 100); /* the box takes every entity's coordinates */
}

std::string vertex(const char *x, const char *bulge = "0") {
    return g(0, "VERTEX") + g(10, x) + g(20, "0") + g(42, bulge);
}

TEST(EntityReader, PolylinesInEveryOrder) {
    Read r;
    read_pairs(&r, entities(vertex("99") +                                       /* outside */
                            g(0, "POLYLINE") + g(70, "1") + g(30, "4") + vertex("1", "0.5") +
                            vertex("2") + g(0, "SEQEND") +                       /* complete */
                            g(0, "SEQEND") +                                     /* alone */
                            g(0, "POLYLINE") + vertex("5") + vertex("6") +       /* no SEQEND */
                            g(0, "LINE") + g(11, "1") + g(0, "POLYLINE") + vertex("7")));
    // The four are the closed polyline, the one without SEQEND, the line and the last polyline.
    // The VERTEX before any POLYLINE and the lone SEQEND yield no entity.
    ASSERT_EQ(r.got.entities.size(), 4u);
    const entity &first = r.got.entities[0];
    EXPECT_EQ(first.kind, entity_kind::polyline);
    EXPECT_EQ(first.flags, 1);
    // The height comes from the POLYLINE's own group 30; its vertices here give no z.
    EXPECT_EQ(first.at.z, 4);
    ASSERT_EQ(first.vertices.size(), 2u);
    EXPECT_EQ(first.vertices[0].bulge, 0.5);
    // The LINE that follows ends this polyline, which must be delivered with both vertices and
    // ahead of that line.
    EXPECT_EQ(r.got.entities[1].vertices.size(), 2u);
    EXPECT_EQ(r.got.entities[1].vertices[1].x, 6);
    EXPECT_EQ(r.got.entities[2].kind, entity_kind::line);
    EXPECT_EQ(r.got.entities[3].vertices.size(), 1u); /* ended by ENDSEC */
    // The count is 1 although the body has both a stray VERTEX and a lone SEQEND, so not every odd
    // record adds to it.
    EXPECT_EQ(reader_degenerates(r.reader), 1);
}

/* A SECTION where ENDSEC is missing ends the section before it. */
TEST(EntityReader, SectionWithoutEndsecBeforeIt) {
    Read r;
    read_pairs(&r, g(0, "SECTION") + g(2, "ENTITIES") + g(0, "LINE") + g(0, "SECTION") + g(2, "BLOCKS") +
                       g(0, "BLOCK") + g(2, "B") + g(0, "LINE") + g(0, "ENDBLK") + g(0, "ENDSEC"));
    // The first LINE is still open when the second SECTION arrives. It must be delivered as a
    // drawing entity, while the LINE inside block B goes to that block and not to the callback.
    ASSERT_EQ(r.got.entities.size(), 1u);
    EXPECT_EQ(r.got.entities[0].kind, entity_kind::line);
    ASSERT_EQ(r.reader.blocks.size(), 1u);
    EXPECT_EQ(r.reader.blocks[0].entities.size(), 1u);
}

TEST(EntityReader, PaperSpaceIsPassedOverWithItsVertices) {
    Read r;
    // The VERTEX carries no 67 of its own and must go with its polyline. The CIRCLE's explicit 67
    // of 0 means model space, the same as leaving the group out.
    read_pairs(&r, entities(g(0, "LINE") + g(67, "1") + g(0, "POLYLINE") + g(67, "1") + vertex("1") +
                            g(0, "SEQEND") + g(0, "CIRCLE") + g(67, "0") + g(40, "1")));
    ASSERT_EQ(r.got.entities.size(), 1u);
    EXPECT_EQ(r.got.entities[0].kind, entity_kind::circle);
    // Vertices and SEQEND passed over with their polyline must not be taken for strays and
    // counted.
    EXPECT_EQ(reader_degenerates(r.reader), 0);
}

TEST(EntityReader, BlocksHoldTheirEntitiesAndLeaveTheBoxAlone) {
    Read r;
    read_pairs(&r, g(0, "SECTION") + g(2, "BLOCKS") + g(0, "LINE") + /* outside any block */
                       g(0, "BLOCK") + g(2, "B1") + g(70, "4") + g(10, "1") + g(20, "2") + g(30, "3") +
                       g(0, "LINE") + g(10, "500") + g(0, "POLYLINE") + vertex("1") + g(0, "ENDBLK") +
                       g(0, "BLOCK") + g(2, "B2") + g(0, "CIRCLE") +        /* no ENDBLK */
                       g(0, "BLOCK") + g(2, "B3") + g(0, "ENDBLK") + g(0, "ENDSEC") +
                       entities(g(0, "POINT") + g(10, "-1") + g(20, "1") + g(30, "1")) +
                       g(0, "LINE")); /* after EOF */
    // The second BLOCK has no ENDBLK and is closed by the third, which must not swallow it or its
    // circle.
    ASSERT_EQ(r.reader.blocks.size(), 3u);
    const block_definition &b1 = r.reader.blocks[0];
    EXPECT_EQ(b1.name, "B1");
    EXPECT_EQ(b1.flags, 4);
    EXPECT_EQ(b1.base.y, 2);
    EXPECT_EQ(b1.base.z, 3);
    ASSERT_EQ(b1.entities.size(), 2u);
    // ENDBLK also finishes a polyline that is still open, so the vertex is not lost.
    EXPECT_EQ(b1.entities[1].vertices.size(), 1u);
    EXPECT_EQ(r.reader.blocks[1].entities.size(), 1u);
    EXPECT_EQ(r.reader.blocks[2].entities.size(), 0u);
    // Only the ENDSEC of the BLOCKS section counts; the one that ends ENTITIES does not.
    EXPECT_EQ(reader_blocks_sections_ended(r.reader), 1);
    // Only the POINT reaches the callback: the LINE before the first BLOCK belongs to no block and
    // is dropped, and the one after EOF is ignored.
    ASSERT_EQ(r.got.entities.size(), 1u);
    EXPECT_TRUE(reader_box(r.reader).seen[0]);
    // Minimum and maximum both equal the POINT's x. The 500 of the line in B1, or B1's base x of
    // 1, would have raised the maximum.
    EXPECT_EQ(reader_box(r.reader).min[0], -1);
    EXPECT_EQ(reader_box(r.reader).max[0], -1);
}

/* The whole run on one drawing written in many ways. */
TEST(EntityReader, LineEndsPaddingAndCodesDoNotChangeTheScript) {
    // 4512345.125 needs more digits than a float holds, and 1E-3 brings in the exponent. 1001 and
    // 1010 are the four-digit codes, which the padding to width 3 leaves as they are.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "LINE"},     {"8", "0"},
        {"10", "0.1"},    {"20", "0.25"},    {"30", "0"},       {"11", "4512345.125"},
        {"21", "1E-3"},   {"31", "0"},       {"1001", "APP"},   {"1010", "77"},
        {"0", "ARC"},     {"10", "0"},       {"20", "0"},       {"40", "2"},
        {"50", "0"},      {"51", "90"},      {"230", "-1"},     {"0", "ENDSEC"},
        {"0", "EOF"},
    };
    // width is a least length: 3 turns "0" into "  0", and 0 pads nothing. Without final_end the
    // text stops right after the "F" of EOF.
    auto written = [&](const char *line_end, int width, bool final_end) {
        std::string text;
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::string code = pairs[i].first;
            while (static_cast<int>(code.size()) < width) code = " " + code;
            text += code + line_end + pairs[i].second;
            if (i + 1 < pairs.size() || final_end) text += line_end;
        }
        return text;
    };
    run_parameters params{0.001, 0, 0, 0, 0};
    params.whole_drawing = true;
    // This writing is the reference for the loop below, so its script is checked by itself first;
    // otherwise eight equally wrong scripts would pass.
    translated_run plain = translate_in_process(written("\n", 0, true), "t.dxf", params);
    ASSERT_EQ(plain.status, TRANSLATE_OK);
    EXPECT_NE(plain.script.find("Point (2) = {4512345.125 *u, 0.001 *u, 0 *u, lc} ;"), std::string::npos)
        << plain.script;
    EXPECT_NE(plain.script.find("Point (1) = {0.1 *u, 0.25 *u, 0 *u, lc} ;"), std::string::npos);
    EXPECT_EQ(plain.summary.curves, 2);
    EXPECT_EQ(plain.summary.max_x, 4512345.125);
    for (const char *end : {"\n", "\r\n"})
        for (int width : {0, 3})
            for (bool final_end : {true, false}) {
                translated_run t = translate_in_process(written(end, width, final_end), "t.dxf", params);
                EXPECT_EQ(t.status, TRANSLATE_OK);
                EXPECT_EQ(t.script, plain.script) << (end[0] == '\r' ? "CRLF " : "LF ") << width << " " << final_end;
            }
}

} // namespace
