/* test_blocks.cpp -- insert expansion on block definitions made here: the
 * layer "0" of a block taking the placing insert's layer level by level,
 * degenerate inserts, nesting depth, cycles, blocks that stay out, and the
 * curve limit met before anything is placed (a doubling chain of 40 levels
 * would give 2^40 lines). */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blocks.h"
#include "shapes.h"

namespace {

entity make_line(vec3 a, vec3 b, const std::string &layer = "0") {
    entity e;
    e.kind = entity_kind::line;
    e.name = "LINE";
    e.layer = layer;
    e.at = a;
    e.to = b;
    return e;
}

entity make_insert(const std::string &block, vec3 at, const std::string &layer = "0") {
    entity e;
    e.kind = entity_kind::insert;
    e.name = "INSERT";
    e.block = block;
    e.at = at;
    e.layer = layer;
    return e;
}

block_definition make_block(const std::string &name, std::vector<entity> entities, int flags = 0) {
    block_definition b;
    b.name = name;
    b.flags = flags;
    b.entities = std::move(entities);
    return b;
}

struct Expansion {
    std::vector<block_definition> blocks;
    geometry numbered;
    curve_emitter emitter{};
    expansion x;

    explicit Expansion(std::vector<block_definition> definitions, int64_t max_curves = 100000000)
        : blocks(std::move(definitions)) {
        emitter_start(&emitter, &numbered, 1e-9);
        x.blocks = &blocks;
        x.emitter = &emitter;
        x.max_curves = max_curves;
    }
    ~Expansion() { emitter_release(&emitter); }

    std::string layer_of_curve(size_t k) const {
        return numbered.layers[static_cast<size_t>(numbered.curves[k].layer)];
    }
    geo_point start_of_curve(size_t k) const {
        return numbered.points[static_cast<size_t>(numbered.curve_points[numbered.curves[k].first] - 1)];
    }
    std::string note() const { return passed_over_text(x.passed); }
};

/* L3 holds a line on "0" and one on WALL; L2 places L3 with an insert on
 * "0" and holds a line on "0"; L1 places L2 with an insert on MID; the
 * model places L1 on TOP. Layer "0" takes the layer of the insert that
 * places it at each level: L2's insert on "0" hands MID down, so L3's
 * line on "0" is on MID too; WALL keeps its own. */
TEST(Blocks, LayerZeroTakesThePlacingInsertsLayerLevelByLevel) {
    Expansion e({make_block("L3", {make_line({0, 0, 0}, {1, 0, 0}), make_line({0, 1, 0}, {1, 1, 0}, "WALL")}),
                 make_block("L2", {make_insert("L3", {10, 0, 0}), make_line({0, 0, 0}, {0, 1, 0})}),
                 make_block("L1", {make_insert("L2", {0, 10, 0}, "MID")})});
    place_insert(&e.x, make_insert("L1", {100, 0, 0}, "TOP"));
    ASSERT_EQ(e.numbered.curves.size(), 3u);
    EXPECT_EQ(e.layer_of_curve(0), "MID");
    EXPECT_EQ(e.layer_of_curve(1), "WALL");
    EXPECT_EQ(e.layer_of_curve(2), "MID");
    EXPECT_EQ(e.start_of_curve(0).x, 110);
    EXPECT_EQ(e.start_of_curve(0).y, 10);
    EXPECT_EQ(e.start_of_curve(2).x, 100);
    EXPECT_EQ(e.note(), "");

    /* placed directly on "0" the chain stays on "0" down to L2's insert */
    Expansion zero({make_block("L3", {make_line({0, 0, 0}, {1, 0, 0})}),
                    make_block("L2", {make_insert("L3", {0, 0, 0})})});
    place_insert(&zero.x, make_insert("L2", {0, 0, 0}, "TOP"));
    ASSERT_EQ(zero.numbered.curves.size(), 1u);
    EXPECT_EQ(zero.layer_of_curve(0), "TOP");
}

TEST(Blocks, DegenerateInsertsAreCountedAndDropped) {
    struct change {
        const char *what;
        void (*apply)(entity *e, block_definition *b);
    };
    const change changes[] = {
        {"nan x scale", [](entity *e, block_definition *) { e->scale.x = std::nan(""); }},
        {"inf y scale", [](entity *e, block_definition *) { e->scale.y = HUGE_VAL; }},
        {"1e300 z scale", [](entity *e, block_definition *) { e->scale.z = 1e300; }},
        {"zero x scale", [](entity *e, block_definition *) { e->scale.x = 0; }},
        {"zero z scale", [](entity *e, block_definition *) { e->scale.z = -0.0; }},
        {"nan rotation", [](entity *e, block_definition *) { e->rotation = std::nan(""); }},
        {"1e300 rotation", [](entity *e, block_definition *) { e->rotation = 1e300; }},
        {"inf column spacing", [](entity *e, block_definition *) { e->column_spacing = -HUGE_VAL; }},
        {"1e300 row spacing", [](entity *e, block_definition *) { e->row_spacing = 1e300; }},
        {"nan base", [](entity *, block_definition *b) { b->base.y = std::nan(""); }},
        {"1e300 base", [](entity *, block_definition *b) { b->base.x = -1e300; }},
        {"nan insert point", [](entity *e, block_definition *) { e->at.z = std::nan(""); }},
        {"no columns", [](entity *e, block_definition *) { e->columns = 0; }},
        {"negative rows", [](entity *e, block_definition *) { e->rows = -3; }},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.what);
        block_definition b = make_block("B", {make_line({0, 0, 0}, {1, 0, 0})});
        entity top = make_insert("B", {0, 0, 0});
        c.apply(&top, &b);
        /* the same insert at the top and inside another block */
        Expansion direct({b});
        place_insert(&direct.x, top);
        EXPECT_EQ(direct.x.degenerates, 1);
        EXPECT_EQ(direct.numbered.curves.size(), 0u);
        Expansion nested({b, make_block("OUTER", {top, make_line({0, 5, 0}, {1, 5, 0})})});
        entity outer = make_insert("OUTER", {0, 0, 0});
        outer.columns = 3;
        place_insert(&nested.x, outer);
        EXPECT_EQ(nested.x.degenerates, 3);
        EXPECT_EQ(nested.numbered.curves.size(), 3u);
    }
}

/* A block's degenerate entities count once per copy placed. */
TEST(Blocks, DegenerateEntitiesCountPerCopy) {
    Expansion e({make_block("B", {make_line({1, 1, 0}, {1, 1, 0}), make_line({0, 0, 0}, {1, 0, 0})})});
    entity array = make_insert("B", {0, 0, 0});
    array.columns = 3;
    array.rows = 2;
    array.column_spacing = 5;
    array.row_spacing = 5;
    place_insert(&e.x, array);
    EXPECT_EQ(e.numbered.curves.size(), 6u);
    EXPECT_EQ(e.x.degenerates + e.emitter.degenerates, 6);
}

/* A chain of n blocks, each placing the one before; block 0 holds a line. */
std::vector<block_definition> chain(int n, int copies_each = 1) {
    std::vector<block_definition> blocks;
    blocks.push_back(make_block("B0", {make_line({0, 0, 0}, {1, 0, 0})}));
    for (int k = 1; k < n; ++k) {
        entity inner = make_insert("B" + std::to_string(k - 1), {0, 0, 0});
        inner.columns = copies_each;
        inner.column_spacing = 1;
        blocks.push_back(make_block("B" + std::to_string(k), {inner}));
    }
    return blocks;
}

TEST(Blocks, NestingToTheDepthLimitExpandsBeyondItIsNamed) {
    Expansion deep(chain(BLOCK_DEPTH_MAX));
    place_insert(&deep.x, make_insert("B" + std::to_string(BLOCK_DEPTH_MAX - 1), {0, 0, 0}));
    EXPECT_EQ(deep.numbered.curves.size(), 1u);
    EXPECT_EQ(deep.note(), "");

    Expansion deeper(chain(100000));
    place_insert(&deeper.x, make_insert("B99999", {0, 0, 0}));
    EXPECT_EQ(deeper.numbered.curves.size(), 0u);
    EXPECT_EQ(deeper.note(), "passed over 1 INSERT nested deeper than 64 levels");
}

/* Each level places the one below twice: 2^40 lines at the top. */
TEST(Blocks, DoublingChainEndsAtTheCurveLimitBeforePlacing) {
    Expansion e(chain(41, 2), 1000000);
    place_insert(&e.x, make_insert("B40", {0, 0, 0}));
    EXPECT_TRUE(e.x.too_many_curves);
    EXPECT_EQ(e.numbered.curves.size(), 0u);

    Expansion fits(chain(11, 2), 1024);
    place_insert(&fits.x, make_insert("B10", {0, 0, 0}));
    EXPECT_FALSE(fits.x.too_many_curves);
    EXPECT_EQ(fits.numbered.curves.size(), 1024u);
    Expansion one_over(chain(11, 2), 1023);
    place_insert(&one_over.x, make_insert("B10", {0, 0, 0}));
    EXPECT_TRUE(one_over.x.too_many_curves);
}

/* A cycle of three: every insert on it is named, each placement once. */
TEST(Blocks, EveryInsertOnACycleIsNamed) {
    Expansion e({make_block("A", {make_line({0, 0, 0}, {1, 0, 0}), make_insert("B", {0, 1, 0})}),
                 make_block("B", {make_insert("C", {0, 1, 0}), make_line({0, 0, 0}, {0, 1, 0})}),
                 make_block("C", {make_insert("A", {0, 1, 0})}),
                 make_block("D", {make_insert("A", {0, 0, 0}), make_insert("B", {9, 0, 0})})});
    place_insert(&e.x, make_insert("D", {0, 0, 0}));
    /* D is off the cycle: both its inserts expand, to A's and B's own lines */
    EXPECT_EQ(e.numbered.curves.size(), 2u);
    EXPECT_EQ(e.note(), "passed over 1 INSERT of recursive block \"B\", 1 INSERT of recursive block \"C\"");
}

TEST(Blocks, OwnedBlocksStayOutAnonymousOnesExpandExternalOnesAreNamed) {
    Expansion e({make_block("*D1", {make_line({0, 0, 0}, {1, 0, 0})}),
                 make_block("*x2", {make_line({0, 0, 0}, {1, 0, 0})}),
                 make_block("*U3", {make_line({0, 0, 0}, {1, 0, 0})}),
                 make_block("PLAN", {make_line({0, 0, 0}, {1, 0, 0})}, 4),
                 make_block("NEST", {make_insert("PLAN", {0, 0, 0}), make_insert("GONE", {0, 0, 0})})});
    place_insert(&e.x, make_insert("*D1", {0, 0, 0}));
    place_insert(&e.x, make_insert("*X2", {0, 0, 0}));
    EXPECT_EQ(e.numbered.curves.size(), 0u);
    place_insert(&e.x, make_insert("*u3", {0, 0, 0}));
    EXPECT_EQ(e.numbered.curves.size(), 1u);
    place_insert(&e.x, make_insert("PLAN", {0, 0, 0}));
    entity twice = make_insert("NEST", {0, 0, 0});
    twice.columns = 2;
    place_insert(&e.x, twice);
    EXPECT_EQ(e.numbered.curves.size(), 1u);
    EXPECT_EQ(e.note(), "passed over 3 external reference \"PLAN\", 2 INSERT of undefined block \"GONE\"");
}

/* Blocks read after a placement are planned afresh. */
TEST(Blocks, BlocksAddedLaterArePlanned) {
    Expansion e({make_block("A", {make_line({0, 0, 0}, {1, 0, 0})})});
    place_insert(&e.x, make_insert("A", {0, 0, 0}));
    e.blocks.push_back(make_block("B", {make_insert("A", {5, 0, 0})}));
    EXPECT_FALSE(plans_current(&e.x));
    EXPECT_FALSE(block_defined(&e.x, "b")); /* not planned yet */
    place_insert(&e.x, make_insert("B", {0, 0, 0}));
    EXPECT_TRUE(plans_current(&e.x));
    EXPECT_TRUE(block_defined(&e.x, "b"));
    EXPECT_EQ(e.numbered.curves.size(), 2u);
}

} // namespace
