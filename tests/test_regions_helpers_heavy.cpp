/* test_regions_helpers_heavy.cpp -- the sheets of test_regions_helpers.cpp
 * made large enough that every step of the regions stage splits its work
 * (the surfaces' statements and the faces' surfaces too, which take
 * stretches of 8,192 and 16,384), and, at 45,000 parts (1.2 million
 * curves), that 1, 3 and 7 helpers cut it into different stretches: the
 * runs with helpers give the run on the calling thread alone, status,
 * summary and script; and a lattice of long lines over enough circles for
 * the noding to go by bands of rows, its counts worked by hand. Label
 * "heavy": the plain build's run only. */
#include <gtest/gtest.h>

#include "in_process.h"
#include "regions_sheet.h"

namespace {

TEST(RegionsHelpersHeavy, SheetSplitIntoStretchesGivesTheSameSurfaces) {
    std::string drawing = sheet_of_parts(12000, 11);
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "--all" : "classic");
        translated_run alone =
            expect_same_surfaces(drawing, surfaces_parameters(whole, 1, 0.001, true), {1, 3, 7});
        ASSERT_EQ(alone.status, TRANSLATE_OK);
        EXPECT_GT(alone.summary.surfaces, int64_t(2 * 8192)); /* the statements in stretches */
        expect_same_surfaces(drawing, surfaces_parameters(whole, 2, 1e-6, false), {7});
    }
}

TEST(RegionsHelpersHeavy, StretchesOfEveryHelperCountGiveTheSameSurfaces) {
    std::string drawing = sheet_of_parts(45000, 12);
    translated_run alone =
        expect_same_surfaces(drawing, surfaces_parameters(true, 1, 0.001, true), {1, 3, 7});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_GT(alone.summary.curves, 64 * (1 << 14)); /* 7 helpers: 64 stretches of 16,384 */
}

/* A lattice of 8 by 8 lines across a sheet of 160,000 small circles,
 * 100 short lines across its inner rows: the lines are the noding's long
 * shapes (over 4,096 of the circles' sizes) and the circles enough for
 * the plane to be noded in bands of rows, so the lattice's crossings lie
 * in every band. Counted by hand: each lattice line is cut by the 8 across
 * it (9 pieces, the 2 past the outer lines open), each short line and the
 * row it crosses once more; 49 cells, the circles their holes. */
TEST(RegionsHelpersHeavy, LatticeOfLongLinesOverBandsIsNodedOnce) {
    std::string d = "  0\nSECTION\n  2\nENTITIES\n";
    char text[160];
    auto line = [&](double x0, double y0, double x1, double y1) {
        snprintf(text, sizeof text, "  0\nLINE\n  8\n0\n 10\n%g\n 20\n%g\n 30\n0\n 11\n%g\n 21\n%g\n 31\n0\n", x0, y0,
                 x1, y1);
        d += text;
    };
    for (int i = 0; i < 400; i++)
        for (int j = 0; j < 400; j++) {
            snprintf(text, sizeof text, "  0\nCIRCLE\n  8\n0\n 10\n%d\n 20\n%d\n 30\n0\n 40\n1\n", 6 + 12 * i, 6 + 12 * j);
            d += text;
        }
    const int at[8] = {0, 57, 114, 171, 229, 286, 343, 400}; /* in steps of 12, between the circles */
    for (int k = 0; k < 8; k++) {
        line(-10, 12 * at[k], 4810, 12 * at[k]);
        line(12 * at[k], -10, 12 * at[k], 4810);
    }
    for (int s = 0; s < 100; s++) { /* columns 5, 8, ... 302: none a lattice column */
        const double x = 12 * (5 + 3 * s), y = 12 * at[1 + s % 6];
        line(x, y - 2, x, y + 2);
    }
    d += "  0\nENDSEC\n  0\nEOF\n";
    translated_run alone = expect_same_surfaces(d, surfaces_parameters(true, 1, 0.001, false), {3});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_EQ(alone.summary.curves, 4 * 160000 + 16 * 9 + 100 + 2 * 100);
    EXPECT_EQ(alone.summary.surfaces, 49);
    EXPECT_EQ(alone.summary.holes, 160000);
    EXPECT_EQ(alone.summary.open_curves, 2 * 16 + 2 * 100);
}

} // namespace
