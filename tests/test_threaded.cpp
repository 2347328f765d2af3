/* test_threaded.cpp -- a run with helper threads (the reading on a thread of
 * its own, the statements of large sets formatted on several) gives exactly
 * the script, status and summary of the run on the caller's thread alone:
 * on every fixture drawing, and on generated drawings big enough to wrap
 * the reader's handoff many times and to be written in parallel. Two runs
 * at once on two threads of the process give what each gives alone. */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "in_process.h"

namespace {

translated_run translate_text(const std::string &drawing, const run_parameters &params) {
    return translate_in_process(drawing, "drawing.dxf", params);
}

/* The summary's fields, bit for bit where they are floats. */
std::string summary_text(const translate_summary &s) {
    char text[256];
    snprintf(text, sizeof text, "%a %a %a %a %a %a %a %d %d %d", s.min_x, s.max_x, s.min_y,
             s.max_y, s.min_z, s.max_z, s.tol, s.points, s.curves, s.degenerates);
    return text;
}

/* Translates with 0 helpers and then with each count given; every run must
 * give the first run's status, summary and script, which is answered. */
translated_run expect_same_with_helpers(const std::string &drawing, run_parameters params,
                              std::initializer_list<int> helper_counts) {
    params.helpers = 0;
    translated_run alone = translate_text(drawing, params);
    for (int helpers : helper_counts) {
        SCOPED_TRACE("helpers " + std::to_string(helpers));
        params.helpers = helpers;
        translated_run helped = translate_text(drawing, params);
        EXPECT_EQ(helped.status, alone.status);
        EXPECT_EQ(summary_text(helped.summary), summary_text(alone.summary));
        EXPECT_TRUE(helped.script == alone.script) << "scripts differ";
    }
    return alone;
}

/* A drawing of about entities entities of every converted kind: chains of
 * lines whose ends meet exactly or within 0.0004, circles, arcs below and
 * above 180 degrees, points, degenerate lines and faces, in two ENTITIES
 * sections, with values in plain and exponent notation. */
std::string generated_drawing(int entities, unsigned seed) {
    std::mt19937 random(seed);
    auto cell = [&random](int cells) { return static_cast<double>(random() % cells) * 0.25; };
    auto jitter = [&random]() { return random() % 4 == 0 ? (random() % 5) * 0.0001 : 0.0; };
    std::string d = "0\nSECTION\n2\nENTITIES\n";
    char value[64];
    auto pair = [&d, &value](int code, double v, bool exponent) {
        snprintf(value, sizeof value, exponent ? "%3d\n%.12E\n" : "%3d\n%.4f\n", code, v);
        d += value;
    };
    double x = 0, y = 0;
    for (int i = 0; i < entities; ++i) {
        if (i == entities / 2) d += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        bool exponent = random() % 10 == 0;
        switch (random() % 10) {
        case 0: case 1: case 2: case 3: { /* a line on from the last end */
            double nx = cell(800), ny = cell(800);
            if (random() % 3 == 0) nx = x, ny = y; /* now and then degenerate */
            d += "  0\nLINE\n  8\n0\n";
            pair(10, x + jitter(), exponent);
            pair(20, y + jitter(), exponent);
            pair(30, 0, false);
            pair(11, nx, exponent);
            pair(21, ny, exponent);
            pair(31, 0, false);
            x = nx, y = ny;
            break;
        }
        case 4: case 5:
            d += "  0\nCIRCLE\n";
            pair(10, cell(800), exponent);
            pair(20, cell(800), exponent);
            pair(40, 0.25 * (1 + random() % 4), exponent);
            break;
        case 6: case 7:
            d += "  0\nARC\n";
            pair(10, cell(800), exponent);
            pair(20, cell(800), exponent);
            pair(40, 0.25 * (1 + random() % 4), exponent);
            pair(50, static_cast<double>(random() % 360), false);
            pair(51, static_cast<double>(random() % 360), false);
            break;
        case 8:
            d += "  0\nPOINT\n";
            pair(10, cell(800) + jitter(), exponent);
            pair(20, cell(800) + jitter(), exponent);
            pair(30, static_cast<double>(random() % 2), false);
            break;
        default:
            d += "  0\n3DFACE\n";
            for (int c = 0; c < 4; ++c) {
                pair(10 + c, c == 3 ? x : cell(8), false);
                pair(20 + c, c == 3 ? y : cell(8), false);
                pair(30 + c, 0, false);
            }
            break;
        }
    }
    d += "  0\nENDSEC\n  0\nEOF\n";
    return d;
}

TEST(Threaded, EveryFixtureGivesTheSameRun) {
    std::vector<std::string> paths = fixture_drawings();
    ASSERT_GE(paths.size(), 15u);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        expect_same_with_helpers(read_file(path), run_parameters{0.01f, 0, 0, 0, 0}, {1, 3});
    }
}

TEST(Threaded, LargeDrawingsGiveTheSameRun) {
    /* over 100,000 points and 80,000 curves: both sets are written in
     * parallel, the handoff's ring wraps some 30 times; with rotation and
     * translation, which the statements apply to copies */
    std::string drawing = generated_drawing(60000, 1);
    translated_run alone =
        expect_same_with_helpers(drawing, run_parameters{0.001f, 0, 0, 0, 0}, {1, 2, 8});
    EXPECT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_GT(alone.summary.points, 100000);
    EXPECT_GT(alone.summary.curves, 80000);
    EXPECT_GT(alone.summary.degenerates, 1000);
    expect_same_with_helpers(drawing, run_parameters{0.001f, 30, 1.5f, -2, 0}, {3});
    /* a tolerance that merges much more */
    expect_same_with_helpers(drawing, run_parameters{0.3f, 0, 0, 0, 0}, {1});
}

TEST(Threaded, SetsJustAboveAndBelowTheParallelSizeGiveTheSameRun) {
    for (int entities : {100, 2000, 16000, 17000, 40000})
        expect_same_with_helpers(generated_drawing(entities, static_cast<unsigned>(entities)),
                                 run_parameters{0.001f, 0, 0, 0, 0}, {1, 3});
}

/* Two translations that differ in every parameter, started together on
 * two threads, several times over: each gives exactly the status, summary
 * and script it gives when the two run one after another. One of them is
 * large enough for its own helper threads and the parallel writer. */
TEST(Threaded, TwoTranslationsAtOnceGiveWhatEachGivesAlone) {
    struct job {
        std::string drawing;
        run_parameters params;
        translated_run alone;
    };
    job jobs[2] = {
        {generated_drawing(40000, 7), run_parameters{0.001f, 30, 1.5f, -2, 2}, {}},
        {read_file(std::string(FIXTURES_DIR) + "/real/recover01_many_entities_sections.dxf"),
         run_parameters{0.3f, -45, 10, 0.25f, 0}, {}},
    };
    for (job &j : jobs) j.alone = translate_text(j.drawing, j.params);
    ASSERT_GT(jobs[0].alone.summary.points, 40000);
    ASSERT_GT(jobs[1].alone.summary.curves, 1000);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        translated_run together[2];
        std::thread other([&] { together[1] = translate_text(jobs[1].drawing, jobs[1].params); });
        together[0] = translate_text(jobs[0].drawing, jobs[0].params);
        other.join();
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("translation " + std::to_string(k));
            EXPECT_EQ(together[k].status, jobs[k].alone.status);
            EXPECT_EQ(summary_text(together[k].summary), summary_text(jobs[k].alone.summary));
            EXPECT_TRUE(together[k].script == jobs[k].alone.script) << "scripts differ";
        }
    }
}

} // namespace
