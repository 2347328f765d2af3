/* test_entity_pack.cpp -- entities packed for the hand-over between the
 * reading and the converting threads come back field for field: every
 * field set apart from its default, values equal to a default in value but
 * not in bits (-0, NaN), several entities in one buffer read back over
 * records that held other entities, and every entity of the fixture
 * drawings as the reader gives it. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entity_pack.h"
#include "entity_reader.h"
#include "block_reader.h"
#include "group_pairs.h"
#include "in_process.h"

namespace {

// Compares the stored bytes, because == would hide what these tests look for: -0.0 == 0.0 is true
// although the sign bit differs, and a NaN is unequal even to an exact copy of itself.
bool same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

bool same_point(const vec3 &a, const vec3 &b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

// The sizes are compared first, so b[i] stays in range in the loop; two empty lists count as the
// same. Elements must match position by position.
bool same_numbers(const std::vector<double> &a, const std::vector<double> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i], b[i])) return false;
    return true;
}

bool same_points(const std::vector<vec3> &a, const std::vector<vec3> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_point(a[i], b[i])) return false;
    return true;
}

// The coordinates and the bulge are compared by bits, so a bulge of -0.0 does not pass for 0.0;
// the integer flags need only ==.
bool same_vertices(const std::vector<polyline_vertex> &a, const std::vector<polyline_vertex> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_bits(a[i].x, b[i].x) || !same_bits(a[i].y, b[i].y) || !same_bits(a[i].z, b[i].z) ||
            !same_bits(a[i].bulge, b[i].bulge) || a[i].flags != b[i].flags)
            return false;
    return true;
}

/* Every field of entity, compared by its bits. */
void expect_same(const entity &a, const entity &b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.paper_space, b.paper_space);
    // The floating-point fields go through the bit helpers under EXPECT_TRUE; EXPECT_EQ would
    // accept -0.0 for 0.0 and reject a NaN that came back intact. As EXPECT does not stop the
    // test, one run reports each field that differs.
    EXPECT_TRUE(same_point(a.at, b.at));
    EXPECT_TRUE(same_point(a.to, b.to));
    EXPECT_TRUE(same_point(a.extrusion, b.extrusion));
    // The index is streamed into the failure message to tell which of the four corners differs.
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(same_point(a.corners[c], b.corners[c])) << c;
    EXPECT_TRUE(same_bits(a.radius, b.radius));
    EXPECT_TRUE(same_bits(a.start_angle, b.start_angle));
    EXPECT_TRUE(same_bits(a.end_angle, b.end_angle));
    EXPECT_TRUE(same_bits(a.ratio, b.ratio));
    EXPECT_TRUE(same_bits(a.start_parameter, b.start_parameter));
    EXPECT_TRUE(same_bits(a.end_parameter, b.end_parameter));
    EXPECT_TRUE(same_bits(a.elevation, b.elevation));
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_TRUE(same_vertices(a.vertices, b.vertices));
    EXPECT_EQ(a.degree, b.degree);
    EXPECT_TRUE(same_numbers(a.knots, b.knots));
    EXPECT_TRUE(same_numbers(a.weights, b.weights));
    EXPECT_TRUE(same_points(a.control, b.control));
    EXPECT_TRUE(same_points(a.fit, b.fit));
    EXPECT_TRUE(same_point(a.start_tangent, b.start_tangent));
    EXPECT_TRUE(same_point(a.end_tangent, b.end_tangent));
    EXPECT_EQ(a.has_start_tangent, b.has_start_tangent);
    EXPECT_EQ(a.has_end_tangent, b.has_end_tangent);
    EXPECT_EQ(a.block, b.block);
    EXPECT_TRUE(same_point(a.scale, b.scale));
    EXPECT_TRUE(same_bits(a.rotation, b.rotation));
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_TRUE(same_bits(a.column_spacing, b.column_spacing));
    EXPECT_TRUE(same_bits(a.row_spacing, b.row_spacing));
}

/* An entity whose every field differs from entity{}, seeded by k. */
entity everything_set(int k) {
    entity e;
    // The half keeps the values derived from s away from zero for a whole k of 0 or more: k = 1
    // gives s = 1.5, radius 6 and corners[2] = {3.5, -0.5, 3}. It also makes records of different
    // k differ, so a value left over from another record shows up.
    double s = k + 0.5;
    e.kind = entity_kind::spline;
    e.name = "SPLINE" + std::to_string(k);
    e.layer = "walls " + std::to_string(k);
    e.paper_space = true;
    e.at = {s, 2 * s, 3 * s};
    e.to = {-s, -2 * s, -3 * s};
    e.extrusion = {0, 0, -1};
    for (int c = 0; c < 4; ++c) e.corners[c] = {s + c, s - c, c + 1.0};
    e.radius = 4 * s;
    e.start_angle = 5 * s;
    e.end_angle = 6 * s;
    e.ratio = 0.25;
    e.start_parameter = 0.5;
    e.end_parameter = 1.5;
    e.elevation = 7 * s;
    e.flags = 8 + k;
    // The lists from here on are non-empty, so a list that is not cleared or replaced when the
    // record is reused is noticed.
    e.vertices = {{1, 2, 3, 0.5, 16}, {4, 5, 6, -0.5, 0}};
    e.degree = 2;
    // Six knots fit the other spline fields: 3 control points + degree 2 + 1 = 6.
    e.knots = {0, 0, 0, 1, 1, 1};
    e.weights = {1, 0.5, 1};
    e.control = {{0, 0, 0}, {s, s, 0}, {2 * s, 0, 0}};
    e.fit = {{9, 9, 9}};
    e.start_tangent = {1, 0, 0};
    e.end_tangent = {0, 1, 0};
    e.has_start_tangent = true;
    e.has_end_tangent = true;
    e.block = "DOOR" + std::to_string(k);
    e.scale = {2, 3, 4};
    e.rotation = 90;
    e.columns = 3;
    e.rows = 4;
    e.column_spacing = 10;
    e.row_spacing = 20;
    return e;
}

// start is taken by value and serves as the record unpacked into. What it held before is part of
// the test, since a field that unpacking leaves untouched keeps its old value and fails the
// comparison.
entity round_trip(const entity &e, entity start) {
    std::string packed;
    pack_entity(e, &packed);
    const char *at = packed.data();
    unpack_entity(&at, &start);
    // Unpacking moves the cursor, which must stop exactly at the end of the buffer: short of it,
    // bytes were left unread; past it, too many were taken.
    EXPECT_EQ(at, packed.data() + packed.size());
    return start;
}

TEST(EntityPack, EveryFieldComesBack) {
    // Unpacking into a default record shows that the values really come from the buffer, as none
    // of them is there beforehand.
    const entity e = everything_set(1);
    expect_same(round_trip(e, entity{}), e);
    /* and the defaults come back over a record that held everything */
    expect_same(round_trip(entity{}, everything_set(2)), entity{});
}

TEST(EntityPack, DefaultsInValueButNotInBitsAreKept) {
    entity e;
    e.kind = entity_kind::arc;
    // Mixed signs within one point: a test with == against 0.0 would treat all three coordinates
    // alike and lose the sign of x and z.
    e.at = {-0.0, 0.0, -0.0};
    e.radius = std::nan("");
    e.start_angle = -0.0;
    e.layer = "";
    expect_same(round_trip(e, everything_set(3)), e);
}

/* Packs all of them into one buffer and reads them back over a record
 * that held something else; answers how many there were. */
size_t expect_round_trip(const std::vector<entity> &sent) {
    std::string packed;
    for (const entity &e : sent) pack_entity(e, &packed);
    const char *at = packed.data();
    // Declared outside the loop on purpose: each entity is unpacked over the one before it, and
    // the first over a fully set record.
    entity back = everything_set(5);
    for (const entity &e : sent) {
        unpack_entity(&at, &back);
        expect_same(back, e);
    }
    // Checked once after the last entity; an entity that takes too few or too many bytes earlier
    // already misplaces the start of the next one.
    EXPECT_EQ(at, packed.data() + packed.size());
    return sent.size();
}

TEST(EntityPack, ABufferOfManyReadsBackInOrder) {
    std::vector<entity> sent;
    for (int k = 0; k < 50; ++k) {
        // The kinds take turns: k = 0 is fully set, 1 a line, 2 all defaults, 3 fully set again.
        // So a full record is followed by a sparse one, and a default one by a full one.
        entity e = k % 3 == 0 ? everything_set(k) : entity{};
        if (k % 3 == 1) {
            e.kind = entity_kind::line;
            e.name = "LINE";
            e.at = {k * 1.0, 0, 0};
            e.to = {0, k * 2.0, 0};
        }
        sent.push_back(e);
    }
    expect_round_trip(sent);
}

TEST(EntityPack, ResetGivesTheDefaults) {
    entity e = everything_set(4);
    reset_entity(&e);
    expect_same(e, entity{});
}

struct Drawing {
    std::vector<entity> entities;
};

// push_back copies e, so the list keeps its own entity whatever the reader later does with the
// record it passed. The context must point to a Drawing.
void collect(void *context, entity &e) { static_cast<Drawing *>(context)->entities.push_back(e); }

/* The entities the reader gives for in, those of its blocks included. */
std::vector<entity> entities_read(FILE *in) {
    block_reader input;
    // A failed open gives an empty list and no failure here; the callers notice it by the number
    // of entities they expect.
    if (!open_block_reader(&input, in)) return {};
    entity_reader reader;
    Drawing got;
    reader.context = &got;
    reader.take_entity = collect;
    int code = 0;
    char *line = nullptr;
    while (!reader.ended && getgroup(&input, &line, &code) == 0) reader_take(&reader, code, line);
    reader_end(&reader);
    close_block_reader(&input);
    // Block entities are appended after those collected through the callback, so they come last
    // even where the drawing defines its blocks first. The stream itself is left for the caller to
    // close.
    for (const block_definition &b : reader.blocks)
        got.entities.insert(got.entities.end(), b.entities.begin(), b.entities.end());
    return got.entities;
}

TEST(EntityPack, EveryEntityOfADrawingComesBack) {
    /* each kind with its lists, blocks, extrusions, -0 and exponents */
    const std::string drawing =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB1\n70\n0\n10\n1\n20\n2\n30\n0\n"
        "0\nARC\n8\nA\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n230\n-1\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLWPOLYLINE\n8\nwalls\n90\n3\n70\n1\n38\n2.5\n10\n0\n20\n0\n42\n0.5\n10\n1E+01\n20\n-0.0\n10\n10\n20\n10\n"
        "0\nPOLYLINE\n66\n1\n70\n8\n0\nVERTEX\n10\n1\n20\n2\n30\n3\n42\n-1\n0\nVERTEX\n70\n16\n10\n4\n20\n5\n0\nSEQEND\n"
        "0\nSPLINE\n71\n2\n70\n8\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n41\n1\n41\n0.5\n41\n1\n"
        "10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n10\n2\n20\n0\n30\n0\n11\n0\n21\n0\n11\n2\n21\n0\n"
        "12\n1\n22\n0\n13\n0\n23\n1\n"
        "0\nINSERT\n2\nB1\n10\n5\n20\n5\n41\n2\n42\n-2\n50\n30\n70\n3\n71\n2\n44\n10\n45\n20\n"
        "0\nELLIPSE\n10\n0\n20\n0\n11\n4\n21\n0\n40\n0.5\n41\n0.1\n42\n3.0\n"
        "0\n3DFACE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n"
        "0\nCIRCLE\n8\n\n10\n-0\n20\n1.25E+01\n40\n3\n210\n0\n220\n0\n230\n-1\n"
        "0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n"
        "0\nENDSEC\n0\nEOF\n";
    // The cast only satisfies fmemopen's parameter type; the stream is opened for reading, so the
    // const string is not written to. The string must outlive the stream.
    FILE *in = fmemopen(const_cast<char *>(drawing.data()), drawing.size(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<entity> read = entities_read(in);
    fclose(in);
    // Eight entities from the ENTITIES section and the ARC inside block B1 make nine. ASSERT stops
    // the test here on a shorter list, before read[0] to read[2] are used.
    ASSERT_EQ(read.size(), 9u);
    EXPECT_EQ(read[0].vertices.size(), 3u);
    EXPECT_EQ(read[1].vertices.size(), 2u);
    // Six groups of code 40 give the knots, and the two 11/21 pairs the fit points.
    EXPECT_EQ(read[2].knots.size(), 6u);
    EXPECT_EQ(read[2].fit.size(), 2u);
    EXPECT_EQ(expect_round_trip(read), 9u);
}

TEST(EntityPack, EveryEntityOfTheFixturesComesBack) {
    int drawings = 0;
    size_t seen = 0;
    for (const std::string &path : fixture_drawings()) {
        FILE *in = fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr) << path;
        seen += expect_round_trip(entities_read(in));
        fclose(in);
        ++drawings;
    }
    // These floors keep the test from passing on nothing: with no drawings found, or none yielding
    // entities, the loop above would have compared nothing and reported no failure.
    EXPECT_GT(drawings, 10);
    EXPECT_GT(seen, 1000u);
}

} // namespace
