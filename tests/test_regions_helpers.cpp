/* test_regions_helpers.cpp -- with --surfaces (even-odd and every face) and
 * --layers, a run with 1, 3 or 7 helper threads gives the status, the
 * summary (its regions line among it) and every byte of the script of the
 * run on the calling thread alone, through the whole-drawing reading and
 * through the classic one: on every fixture drawing, and on a generated
 * sheet of parts with random lines and circles across them (crossings,
 * T-junctions, curves drawn twice, points inside parts, parts in a second
 * plane), large enough that the stages split their work into stretches,
 * on that sheet with lines far off it (the grid then lists its cells by
 * sorting them, and beyond 2^31 cells apart in rows and columns of 64
 * bits), and on a sheet whose first parts are drawn again at its end
 * (curves that repeat others in other stretches) with splines across its
 * parts (Bezier pieces split, their new points), and on rings of circles
 * and arcs about shared centres (the mesh sizes of concentric arcs).
 * The sheet large enough that 1, 3 and 7 helpers also cut the work into
 * different stretches is in test_regions_helpers_heavy.cpp. */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "in_process.h"
#include "regions_sheet.h"

namespace {

TEST(RegionsHelpers, EveryFixtureGivesTheSameSurfaces) {
    std::vector<std::string> paths = fixture_drawings();
    ASSERT_GE(paths.size(), 15u);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        std::string drawing = read_file(path);
        for (bool whole : {true, false}) {
            expect_same_surfaces(drawing, surfaces_parameters(whole, 1, 0.001, true), {1, 3, 7});
            expect_same_surfaces(drawing, surfaces_parameters(whole, 2, 1e-6, false), {3});
        }
    }
}

TEST(RegionsHelpers, SheetOfPartsGivesTheSameSurfaces) {
    const int parts = 2500;
    std::string drawing = sheet_of_parts(parts, 7);
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "--all" : "classic");
        translated_run alone =
            expect_same_surfaces(drawing, surfaces_parameters(whole, 1, 0.001, true), {1, 3, 7});
        ASSERT_EQ(alone.status, TRANSLATE_OK);
        /* the sheet is what it means to be: crossings split, surfaces found */
        EXPECT_GT(alone.summary.curves, 26 * parts);
        EXPECT_GT(alone.summary.surfaces, int64_t(parts));
        EXPECT_GT(alone.summary.holes, int64_t(2 * parts));
        expect_same_surfaces(drawing, surfaces_parameters(whole, 2, 0.001, false), {3});
    }
}

TEST(RegionsHelpers, SheetWithFarLinesGivesTheSameSurfaces) {
    const int parts = 1200;
    const std::string sheet = sheet_of_parts(parts, 5);
    const size_t end = sheet.rfind("  0\nENDSEC");
    ASSERT_NE(end, std::string::npos);
    auto line = [](const char *x0, const char *y0, const char *x1, const char *y1) {
        return std::string("  0\nLINE\n  8\nFAR\n 10\n") + x0 + "\n 20\n" + y0 + "\n 30\n0\n 11\n" + x1 +
               "\n 21\n" + y1 + "\n 31\n0\n";
    };
    const std::string across = line("-5", "-5", "1e5", "3e4"); /* across the sheet and out */
    const std::string far7 = line("1e7", "1e7", "10000001", "1e7");
    const std::string far12 = line("1e12", "1e12", "1000000000002", "1000000000001") +
                              line("-1e12", "5", "-999999999997", "5");
    for (const std::string &stray : {far7 + across, far12 + across + across}) {
        std::string drawing = sheet.substr(0, end) + stray + sheet.substr(end);
        for (bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "--all" : "classic");
            translated_run alone =
                expect_same_surfaces(drawing, surfaces_parameters(whole, 1, 0.001, true), {1, 3, 7});
            ASSERT_EQ(alone.status, TRANSLATE_OK);
            EXPECT_GT(alone.summary.surfaces, int64_t(parts));
            EXPECT_GT(alone.summary.open_curves, 2);
        }
    }
}

TEST(RegionsHelpers, SheetWithCopiesAndSplinesGivesTheSameSurfaces) {
    const int parts = 3000;
    const std::string sheet = sheet_of_parts(parts, 11);
    const size_t begin = sheet.find("  0\nLINE"), end = sheet.rfind("  0\nENDSEC");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string copies = sheet.substr(begin, (end - begin) / 4);
    copies.resize(copies.rfind("  0\n"));
    std::string splines;
    char text[64];
    for (int k = 0; k < 40; k++) { /* a cubic of two spans through a row of parts */
        splines += "  0\nSPLINE\n  8\nSPLINES\n 70\n8\n 71\n3\n 72\n10\n 73\n6\n";
        for (double knot : {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}) snprintf(text, sizeof text, " 40\n%g\n", knot), splines += text;
        const double y = 80.0 * k + 17;
        for (int i = 0; i < 6; i++) {
            snprintf(text, sizeof text, " 10\n%g\n 20\n%g\n 30\n0\n", -20.0 + 250.0 * i, y + (i % 2 ? 45 : -15));
            splines += text;
        }
    }
    const std::string drawing = sheet.substr(0, end) + copies + splines + sheet.substr(end);
    translated_run alone = expect_same_surfaces(drawing, surfaces_parameters(true, 1, 0.001, true), {1, 3, 7});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_GT(alone.summary.surfaces, int64_t(parts));
    expect_same_surfaces(drawing, surfaces_parameters(true, 2, 1e-6, false), {3});
}

TEST(RegionsHelpers, ConcentricRingsGiveTheSameSizes) {
    /* 6,000 centres, each with one to six circles and arcs about it 0.37
     * apart (and a little more): the rings' sizes (mesh_sizes.h), found
     * and sorted in stretches of curves and ranges of centres, and the
     * jittered radii merged or kept apart by the tolerance */
    std::mt19937 random(3);
    std::string drawing = "  0\nSECTION\n  2\nENTITIES\n";
    char text[160];
    for (int cx = 0; cx < 1000; cx += 10)
        for (int cy = 0; cy < 600; cy += 10)
            for (int k = 0, rings = 1 + int(random() % 6); k < rings; k++) {
                const double r = 1 + 0.37 * k + (random() % 100) * 1e-4;
                const double from = random() % 360, to = from + 20 + random() % 280;
                if (random() % 2)
                    snprintf(text, sizeof text, "  0\nCIRCLE\n  8\nR\n 10\n%d\n 20\n%d\n 30\n0\n 40\n%.4f\n",
                             cx, cy, r);
                else
                    snprintf(text, sizeof text,
                             "  0\nARC\n  8\nR\n 10\n%d\n 20\n%d\n 30\n0\n 40\n%.4f\n 50\n%g\n 51\n%g\n",
                             cx, cy, r, from, to);
                drawing += text;
            }
    drawing += "  0\nENDSEC\n  0\nEOF\n";
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "--all" : "classic");
        translated_run alone =
            expect_same_surfaces(drawing, surfaces_parameters(whole, 1, 0.001, false), {1, 3, 7});
        ASSERT_EQ(alone.status, TRANSLATE_OK);
        EXPECT_GT(alone.summary.curves, 40000);
        EXPECT_NE(alone.script.find("lc_"), std::string::npos);
    }
}

} // namespace
