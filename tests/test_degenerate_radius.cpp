// Circles and arcs of radius 0, and those whose start, centre or end merge
// within the tolerance, are degenerate: counted once, no curves written,
// their point lookups kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
        {"CIRCLE", "0.0005", 1, 0, 1}, // all five points merge: no arc
        {"ARC", "0.0005", 1, 0, 1},    // start, centre and end merge: no arc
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

/* A CIRCLE of radius tol/2, an ARC of radius tol/2, an ARC of radius 2
 * swept 1e-5 degrees (its ends merge), then a normal CIRCLE round (20, 0). */
const char *const SPECKS =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nCIRCLE\n10\n0\n20\n0\n30\n0\n40\n0.0005\n"
    "0\nARC\n10\n5\n20\n0\n30\n0\n40\n0.0005\n50\n0\n51\n90\n"
    "0\nARC\n10\n10\n20\n0\n30\n0\n40\n2\n50\n0\n51\n0.00001\n"
    "0\nCIRCLE\n10\n20\n20\n0\n30\n0\n40\n1\n"
    "0\nENDSEC\n0\nEOF\n";

/* The mesh generator's exit status on the script (meshing its curves), or
 * -1 when it is not installed. */
int mesh_generator_status(const std::string &script) {
    if (access("/usr/bin/gmsh", X_OK) != 0) return -1;
    char path[] = "/tmp/cadscribe-specks-XXXXXX.geo";
    int fd = mkstemps(path, 4);
    if (fd < 0) return -1;
    FILE *f = fdopen(fd, "w");
    fwrite(script.data(), 1, script.size(), f);
    fclose(f);
    std::string mesh = std::string(path) + ".msh";
    std::string command =
        std::string("/usr/bin/gmsh -1 -v 0 ") + path + " -o " + mesh + " >/dev/null 2>&1";
    int status = system(command.c_str());
    unlink(path);
    unlink(mesh.c_str());
    return status;
}

TEST(MergedArcPoints, SpecksAreDegenerateAndNumberingIsKept) {
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "--all" : "default");
        run_parameters params{0.001, 0, 0, 0, 0};
        params.whole_drawing = whole;
        translated_run t = translate_in_process(SPECKS, "specks.dxf", params);
        ASSERT_EQ(t.status, TRANSLATE_OK);
        EXPECT_EQ(t.summary.degenerates, 3);
        EXPECT_EQ(t.summary.curves, 4);
        /* the specks' lookups still number points 1 to 4: the circle's
         * centre is 5, its left, right, bottom and top 6 to 9 */
        EXPECT_EQ(t.summary.points, 9);
        EXPECT_NE(t.script.find("Point (4) = {12 *u, 0 *u, 0 *u, lc} ;"), std::string::npos);
        EXPECT_NE(t.script.find("Point (5) = {20 *u, 0 *u, 0 *u, lc} ;"), std::string::npos);
        EXPECT_NE(t.script.find("Circle (1) = {7, 5, 9} ;\nCircle (2) = {9, 5, 6} ;\n"
                                "Circle (3) = {6, 5, 8} ;\nCircle (4) = {8, 5, 7} ;\n"),
                  std::string::npos);
        EXPECT_EQ(t.script.find("Circle (5)"), std::string::npos);
        int status = mesh_generator_status(t.script);
        if (status >= 0) {
            EXPECT_EQ(status, 0);
        }
    }
}

TEST(MergedArcPoints, LayersStayWithTheirCurvesPastADroppedArc) {
    /* the speck on layer A, the circle after it on layer B: the circle's
     * four arcs are B's physical curves */
    std::string drawing =
        "0\nSECTION\n2\nENTITIES\n"
        "0\nCIRCLE\n8\nA\n10\n0\n20\n0\n30\n0\n40\n0.0005\n"
        "0\nCIRCLE\n8\nB\n10\n20\n20\n0\n30\n0\n40\n1\n"
        "0\nENDSEC\n0\nEOF\n";
    run_parameters params{0.001f, 0, 0, 0, 0};
    params.layers = true;
    translated_run t = translate_in_process(drawing, "layers.dxf", params);
    ASSERT_EQ(t.status, TRANSLATE_OK);
    EXPECT_EQ(t.summary.degenerates, 1);
    EXPECT_NE(t.script.find("\"B\") = {1, 2, 3, 4}"), std::string::npos) << t.script;
}

} // namespace
