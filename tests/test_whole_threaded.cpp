/* test_whole_threaded.cpp -- the whole-drawing run (--all) with helper
 * threads (the reading on a thread of its own, the script sorted and
 * formatted on several) gives exactly the status, summary and script of
 * the run on the caller's thread alone: on every fixture drawing, and on a
 * generated drawing whose BLOCKS and ENTITIES sections alternate, each
 * longer than the batches the reading hands over, with inserts placed at
 * once and inserts that wait for blocks defined after them, with curve
 * limits that stop the run at many places, and on more points than the
 * script's sort splits among the threads. Entities too long to be packed
 * keep their place among the packed ones. */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "in_process.h"

namespace {

std::string summary_text(const translate_summary &s) {
    char text[256];
    snprintf(text, sizeof text, "%a %a %a %a %a %a %a %d %d %d ", s.min_x, s.max_x, s.min_y,
             s.max_y, s.min_z, s.max_z, s.tol, s.points, s.curves, s.degenerates);
    return text + s.passed_over + "|" + s.regions_line + "|" + s.regions_note;
}

run_parameters whole_parameters(double tol, bool layers) {
    run_parameters params{tol, 0, 0, 0, 0};
    params.whole_drawing = true;
    params.layers = layers;
    return params;
}

/* Every run with the helper counts given gives the run without helpers;
 * that run is answered. */
translated_run expect_same_with_helpers(const std::string &drawing, run_parameters params,
                                        std::initializer_list<int> helper_counts) {
    params.helpers = 0;
    translated_run alone = translate_in_process(drawing, "drawing.dxf", params);
    for (int helpers : helper_counts) {
        SCOPED_TRACE("helpers " + std::to_string(helpers));
        params.helpers = helpers;
        translated_run helped = translate_in_process(drawing, "drawing.dxf", params);
        EXPECT_EQ(helped.status, alone.status);
        EXPECT_EQ(summary_text(helped.summary), summary_text(alone.summary));
        EXPECT_TRUE(helped.script == alone.script) << "scripts differ";
    }
    return alone;
}

/* Sections in the order ENTITIES, BLOCKS, ENTITIES, BLOCKS, ENTITIES, the
 * ENTITIES ones with `entities` entities each: lines in chains, circles,
 * arcs, points, lightweight and classic polylines, paper-space lines, and
 * entities of kinds passed over (more names than the note holds), and
 * inserts of blocks of the first BLOCKS section (waiting in the first
 * ENTITIES section, placed at once after it), of the second (defined
 * later) and of none. Blocks hold lines, arcs and nested inserts. */
std::string alternating_drawing(int entities, unsigned seed) {
    std::mt19937 random(seed);
    std::string d;
    char text[160];
    auto pair = [&d, &text](int code, double v) {
        snprintf(text, sizeof text, "%3d\n%.6g\n", code, v);
        d += text;
    };
    auto cell = [&random](int cells) { return static_cast<double>(random() % cells) * 0.5; };
    auto block = [&](const std::string &name, int count, const std::string &nested) {
        d += "  0\nBLOCK\n  2\n" + name + "\n 70\n0\n";
        pair(10, 1), pair(20, 2), pair(30, 0);
        for (int k = 0; k < count; ++k) {
            d += "  0\nLINE\n  8\nB\n";
            pair(10, k), pair(20, 0), pair(11, k + 1), pair(21, 1);
            d += "  0\nARC\n  8\n0\n";
            pair(10, k), pair(20, 3), pair(40, 0.5), pair(50, 10 * k), pair(51, 200);
        }
        if (!nested.empty()) {
            d += "  0\nINSERT\n  2\n" + nested + "\n";
            pair(10, 5), pair(20, 5), pair(41, 2), pair(50, 90);
        }
        d += "  0\nENDBLK\n";
    };
    auto entities_section = [&](int section) {
        d += "  0\nSECTION\n  2\nENTITIES\n";
        double x = 0, y = 0;
        for (int i = 0; i < entities; ++i) {
            switch (random() % 12) {
            case 0: case 1: case 2: {
                double nx = cell(400), ny = cell(400);
                d += "  0\nLINE\n  8\nL" + std::to_string(random() % 5) + "\n";
                pair(10, x), pair(20, y), pair(11, nx), pair(21, ny);
                x = nx, y = ny;
                break;
            }
            case 3:
                d += "  0\nCIRCLE\n";
                pair(10, cell(400)), pair(20, cell(400)), pair(40, 0.25 * (1 + random() % 4));
                break;
            case 4:
                d += "  0\nARC\n";
                pair(10, cell(400)), pair(20, cell(400)), pair(40, 1);
                pair(50, random() % 360), pair(51, random() % 360);
                break;
            case 5:
                d += "  0\nPOINT\n";
                pair(10, cell(400)), pair(20, cell(400));
                break;
            case 6:
                d += "  0\nLWPOLYLINE\n 90\n3\n 70\n1\n";
                pair(10, cell(400)), pair(20, cell(400)), pair(42, 0.5);
                pair(10, cell(400)), pair(20, cell(400));
                pair(10, cell(400)), pair(20, cell(400));
                break;
            case 7:
                d += "  0\nPOLYLINE\n 66\n1\n";
                for (int v = 0; v < 3; ++v) {
                    d += "  0\nVERTEX\n";
                    pair(10, cell(400)), pair(20, cell(400));
                }
                d += "  0\nSEQEND\n";
                break;
            case 8:
                if (random() % 2) {
                    d += "  0\nLINE\n 67\n1\n";
                    pair(10, 0), pair(20, 0), pair(11, 1), pair(21, 1);
                } else { /* kinds passed over: more than the note names, text among them */
                    const char *kinds[] = {"TEXT", "MTEXT", "HATCH", "VIEWPORT"};
                    unsigned k = random() % 24;
                    d += "  0\n" + (k < 4 ? std::string(kinds[k]) : "KIND" + std::to_string(k)) + "\n";
                    pair(10, cell(400)), pair(20, cell(400));
                }
                break;
            default: {
                const char *names[] = {"FIRST", "LATER", "NONE"};
                const char *name = names[random() % (section == 0 ? 2 : 3)];
                d += std::string("  0\nINSERT\n  8\nI\n  2\n") + name + "\n";
                pair(10, cell(400)), pair(20, cell(400)), pair(50, random() % 4 * 30);
                break;
            }
            }
        }
        d += "  0\nENDSEC\n";
    };
    entities_section(0);
    d += "  0\nSECTION\n  2\nBLOCKS\n";
    block("INNER", 2, "");
    block("FIRST", 3, "INNER");
    d += "  0\nENDSEC\n";
    entities_section(1);
    d += "  0\nSECTION\n  2\nBLOCKS\n";
    block("LATER", 2, "FIRST");
    d += "  0\nENDSEC\n";
    entities_section(2);
    d += "  0\nEOF\n";
    return d;
}

TEST(WholeThreaded, EveryFixtureGivesTheSameRun) {
    std::vector<std::string> paths = fixture_drawings();
    ASSERT_GE(paths.size(), 15u);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        std::string drawing = read_file(path);
        expect_same_with_helpers(drawing, whole_parameters(0.001, false), {1, 3});
        expect_same_with_helpers(drawing, whole_parameters(1e-6, true), {2});
    }
}

TEST(WholeThreaded, AlternatingSectionsGiveTheSameRun) {
    std::string drawing = alternating_drawing(5000, 1);
    translated_run alone = expect_same_with_helpers(drawing, whole_parameters(0.001, false), {1, 3});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_GT(alone.summary.points, 20000);
    EXPECT_NE(alone.summary.passed_over.find("more"), std::string::npos) << alone.summary.passed_over;
    expect_same_with_helpers(drawing, whole_parameters(0.3, true), {1});
}

TEST(WholeThreaded, CurveLimitsStopAlikeWherever) {
    std::string drawing = alternating_drawing(3000, 2);
    run_parameters params = whole_parameters(0.001, false);
    translated_run all = translate_in_process(drawing, "drawing.dxf", params);
    ASSERT_EQ(all.status, TRANSLATE_OK);
    for (int64_t limit : {int64_t{1}, int64_t{100}, int64_t{5000}, int64_t{all.summary.curves} / 2,
                          int64_t{all.summary.curves} - 1, int64_t{all.summary.curves} + 2000}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        params.max_curves = limit;
        translated_run alone = expect_same_with_helpers(drawing, params, {1, 3});
        /* the limit counts lone points too */
        if (limit < all.summary.curves) {
            EXPECT_EQ(alone.status, TRANSLATE_TOO_MANY_CURVES);
        }
    }
}

/* More points than the script's sort splits among threads: coordinates
 * with both signs and zeros, repeated x and y (ties broken further on),
 * magnitudes from 1e-300 to 1e300; the threads' bucketed sort gives the
 * order of one std::sort on the caller's thread. */
TEST(WholeThreaded, ManyPointsSortAlikeOnThreads) {
    std::mt19937 random(7);
    const double xs[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e-300, -1e-300, 1e300, -1e300, 123.456};
    std::string d = "0\nSECTION\n2\nENTITIES\n";
    char text[160];
    for (int i = 0; i < 90000; ++i) {
        double x = i % 3 == 0 ? xs[random() % 10] : static_cast<double>(random() % 2000) - 1000;
        double y = i % 5 == 0 ? xs[random() % 10] : (static_cast<double>(random() % 100000) - 50000) / 7;
        double z = i % 7 == 0 ? -0.0 : static_cast<double>(random() % 3);
        snprintf(text, sizeof text, "0\nPOINT\n10\n%.17g\n20\n%.17g\n30\n%.17g\n", x, y, z);
        d += text;
    }
    d += "0\nENDSEC\n0\nEOF\n";
    translated_run alone = expect_same_with_helpers(d, whole_parameters(1e-12, false), {1, 3, 7});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_GT(alone.summary.points, 70000);
}

/* The points of a script by number: "Point (N) = {x *u, y *u, ...". */
std::vector<std::pair<double, double>> points_by_number(const std::string &script) {
    std::vector<std::pair<double, double>> points;
    size_t at = 0;
    while ((at = script.find("Point (", at)) != std::string::npos) {
        int number = 0;
        double x = 0, y = 0;
        if (sscanf(script.c_str() + at, "Point (%d) = {%lf *u, %lf *u", &number, &x, &y) == 3 &&
            number > 0) {
            if (points.size() < static_cast<size_t>(number)) points.resize(number);
            points[number - 1] = {x, y};
        }
        ++at;
    }
    return points;
}

/* Entities whose lists are too long to be packed travel whole: among short
 * ones in the same batches they keep their place, so the points are
 * numbered in the order of the drawing. */
TEST(WholeThreaded, LongListsKeepTheirPlace) {
    const int LINES = 100, VERTICES = 2000; /* 2,000 vertices: 80 kB of list */
    std::string d = "0\nSECTION\n2\nENTITIES\n";
    std::vector<std::pair<double, double>> expected;
    auto lines = [&](int first) {
        for (int k = first; k < first + LINES; ++k) {
            d += "0\nLINE\n10\n" + std::to_string(10 * k) + "\n20\n0\n11\n" + std::to_string(10 * k) +
                 "\n21\n1\n";
            expected.push_back({10.0 * k, 0});
            expected.push_back({10.0 * k, 1});
        }
    };
    lines(0);
    d += "0\nLWPOLYLINE\n90\n" + std::to_string(VERTICES) + "\n";
    for (int i = 0; i < VERTICES; ++i) {
        d += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(1000 + i % 2) + "\n";
        expected.push_back({double(i), 1000.0 + i % 2});
    }
    lines(LINES);
    d += "0\nPOLYLINE\n66\n1\n";
    for (int i = 0; i < VERTICES; ++i) {
        d += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n" + std::to_string(3000 + i % 2) + "\n";
        expected.push_back({double(i), 3000.0 + i % 2});
    }
    d += "0\nSEQEND\n";
    lines(2 * LINES);
    d += "0\nENDSEC\n0\nEOF\n";

    translated_run alone = expect_same_with_helpers(d, whole_parameters(0.001, false), {1, 2});
    ASSERT_EQ(alone.status, TRANSLATE_OK);
    EXPECT_EQ(alone.summary.curves, 3 * LINES + 2 * (VERTICES - 1));
    EXPECT_TRUE(points_by_number(alone.script) == expected);
}

} // namespace
