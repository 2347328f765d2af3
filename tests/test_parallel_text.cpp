/* test_parallel_text.cpp -- the script written with helper threads is the
 * script written on one thread, byte for byte, however many helpers there
 * are: the in-place parallel point sort against std::sort, and the items
 * formatted on helpers (large ones by the caller) in their order. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "ordered_text.h"
#include "shapes_helpers.h"

namespace {

/* A geometry with ties on every axis (a coarse grid), signed zeros, far
 * and tiny values, and curves of every kind up to the largest Bezier. */
geometry generated_geometry(unsigned seed, size_t points, size_t curves) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> cell(-40, 40), pick(0, 9);
    geometry g;
    for (size_t k = 0; k < points; ++k) {
        double v[3];
        for (double &c : v) {
            int p = pick(random);
            c = p == 0 ? -0.0 : p == 1 ? std::ldexp(cell(random), 900) : p == 2 ? 1e-300 * cell(random)
                                                                          : cell(random) * 0.25;
        }
        g.points.push_back(geo_point{v[0], v[1], v[2]});
    }
    g.layers.push_back("0");
    std::uniform_int_distribution<int32_t> number(1, static_cast<int32_t>(points));
    std::uniform_int_distribution<int> kind(0, 3), control(2, 26);
    for (size_t k = 0; k < curves; ++k) {
        int c = kind(random);
        uint32_t count = c == 0 ? 2 : c == 1 ? 3 : c == 2 ? 4 : static_cast<uint32_t>(control(random));
        g.curves.push_back(geo_curve{static_cast<curve_kind>(c), 0,
                                     static_cast<uint32_t>(g.curve_points.size()), count});
        for (uint32_t j = 0; j < count; ++j) g.curve_points.push_back(number(random));
    }
    return g;
}

TEST(ParallelScript, SameBytesForAnyNumberOfHelpers) {
    /* above the sizes where the sort and the formatting go parallel */
    geometry g = generated_geometry(7, 150000, 120000);
    script_layout layout;
    layout.source_name = "generated.dxf";
    layout.tol = 0.001;
    layout.rotation = 30;
    layout.x_translation = 2.5;
    layout.extra = "Physical Curve (1) = {1} ;\n";
    std::string one_thread = script_text(g, layout);
    ASSERT_GT(one_thread.size(), size_t{ITEM_SLOT_BYTES} * 4);
    for (int helpers : {1, 2, 3, 7, 15}) {
        layout.helpers = helpers;
        EXPECT_TRUE(script_text(g, layout) == one_thread) << helpers << " helpers";
    }
}

TEST(ParallelScript, SmallAndEmptyGeometriesToo) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{4097}, size_t{70000}}) {
        geometry g = generated_geometry(static_cast<unsigned>(n), n, n / 2);
        script_layout layout;
        std::string one_thread = script_text(g, layout);
        layout.helpers = 3;
        EXPECT_TRUE(script_text(g, layout) == one_thread) << n;
    }
}

/* Items of known text, some larger than a slot. */
struct numbered_items {
    std::vector<size_t> sizes;
};

size_t item_bound(const void *context, size_t item) {
    return static_cast<const numbered_items *>(context)->sizes[item];
}

char *format_item(const void *context, size_t item, char *to) {
    size_t size = static_cast<const numbered_items *>(context)->sizes[item];
    for (size_t k = 0; k < size; ++k) *to++ = static_cast<char>('a' + (item + k) % 26);
    return to;
}

void append(void *receiver, const char *text, size_t length) {
    static_cast<std::string *>(receiver)->append(text, length);
}

TEST(ParallelText, ItemsComeInOrderLargeOnesIncluded) {
    numbered_items items;
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> size(0, 5000);
    for (int k = 0; k < 500; ++k)
        items.sizes.push_back(k % 97 == 5 ? size_t{ITEM_SLOT_BYTES} + 1 + k : size(random));
    std::string expected;
    for (size_t k = 0; k < items.sizes.size(); ++k) {
        std::string item(items.sizes[k], ' ');
        format_item(&items, k, &item[0]);
        expected += item;
    }
    for (int helpers : {1, 2, 3, 8, 20}) {
        std::string got;
        item_text text{items.sizes.size(), &items, item_bound, format_item, append, &got};
        ASSERT_TRUE(format_in_parallel(text, helpers));
        EXPECT_TRUE(got == expected) << helpers;
    }
    std::string none;
    item_text text{items.sizes.size(), &items, item_bound, format_item, append, &none};
    EXPECT_FALSE(format_in_parallel(text, 0));
    EXPECT_TRUE(none.empty());
}

TEST(ParallelScript, FailedWriteIsReported) {
    FILE *full = fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    geometry g = generated_geometry(1, 100000, 1000);
    script_layout layout;
    layout.helpers = 3;
    EXPECT_FALSE(write_geometry_script(full, g, layout));
    fclose(full);
}

} // namespace
