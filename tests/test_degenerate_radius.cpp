// Circles and arcs of radius 0 are degenerate: counted, no points, no curves.
#include <gtest/gtest.h>

#include <string>

#include "in_process.h"

namespace {

translated_run translate_text(const std::string &drawing, const char *inname, float tol) {
    return translate_in_process(drawing, inname, run_parameters{tol, 0, 0, 0, 0});
}

TEST(ZeroRadius, CircleAndArcOfRadiusZeroAreDroppedAndCounted) {
    std::string dir = FIXTURES_DIR "/degenerate/";
    translated_run t = translate_text(read_file(dir + "zero_radius.dxf"), "zero_radius.dxf", 0.001f);
    ASSERT_EQ(t.status, TRANSLATE_OK);
    EXPECT_EQ(t.summary.points, 5);
    EXPECT_EQ(t.summary.curves, 4);
    EXPECT_EQ(t.summary.degenerates, 2);
    EXPECT_EQ(t.script, read_file(dir + "zero_radius.geo"));
}

TEST(ZeroRadius, NonZeroRadiiAreConvertedAsWritten) {
    struct radius_case {
        const char *entity;
        const char *radius;
        int points, curves, degenerates;
    };
    const radius_case cases[] = {
        {"CIRCLE", "-1.0", 5, 4, 0},   // negative radius: converted as written
        {"CIRCLE", "0.0005", 1, 4, 0}, // all five points merge, still four arcs
        {"ARC", "0.0005", 1, 1, 0},    // ends merge within the tolerance, still written
        {"ARC", "-0", 0, 0, 1},
        {"CIRCLE", "0e5", 0, 0, 1},
    };
    for (const radius_case &c : cases) {
        std::string drawing = std::string("0\nSECTION\n2\nENTITIES\n0\n") + c.entity +
                              "\n10\n1\n20\n1\n30\n0\n40\n" + c.radius +
                              "\n50\n0\n51\n90\n0\nENDSEC\n0\nEOF\n";
        translated_run t = translate_text(drawing, "r.dxf", 0.001f);
        SCOPED_TRACE(std::string(c.entity) + " r=" + c.radius);
        ASSERT_EQ(t.status, TRANSLATE_OK);
        EXPECT_EQ(t.summary.points, c.points);
        EXPECT_EQ(t.summary.curves, c.curves);
        EXPECT_EQ(t.summary.degenerates, c.degenerates);
    }
}

} // namespace
