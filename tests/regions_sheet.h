/* regions_sheet.h -- test helpers for runs with --surfaces on helper
 * threads: a generated sheet of machined parts with random curves across
 * them, the parameters of a surfaces run, and the check that runs with
 * other helper counts give the run on the calling thread alone. */
#ifndef CADSCRIBE_TESTS_REGIONS_SHEET_H
#define CADSCRIBE_TESTS_REGIONS_SHEET_H

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>

#include "in_process.h"

/* Everything of the summary the standard output and error show (the
 * open ends' report among it). */
inline std::string surfaces_summary_text(const translate_summary &s) {
    char text[320];
    snprintf(text, sizeof text, "%a %a %a %a %a %a %a %d %d %d %lld %lld %lld ", s.min_x, s.max_x,
             s.min_y, s.max_y, s.min_z, s.max_z, s.tol, s.points, s.curves, s.degenerates,
             static_cast<long long>(s.surfaces), static_cast<long long>(s.holes),
             static_cast<long long>(s.open_curves));
    return text + s.passed_over + "|" + s.regions_line + "|" + s.regions_note + "|" + s.mesh_note + "|" +
           s.open_ends;
}

/* A run with surfaces (1 even-odd, 2 every face) and layers, through the
 * whole-drawing reading or the classic one, at tolerance tol. */
inline run_parameters surfaces_parameters(bool whole, int surfaces, double tol, bool layers) {
    run_parameters params{tol, 0, 0, 0, 0};
    params.whole_drawing = whole;
    params.surfaces = surfaces;
    params.layers = layers;
    return params;
}

/* Every run with the helper counts given gives the run without helpers:
 * status, summary and script; that run is answered. */
inline translated_run expect_same_surfaces(const std::string &drawing, run_parameters params,
                                           std::initializer_list<int> helper_counts) {
    params.helpers = 0;
    translated_run alone = translate_in_process(drawing, "drawing.dxf", params);
    for (int helpers : helper_counts) {
        SCOPED_TRACE("helpers " + std::to_string(helpers));
        params.helpers = helpers;
        translated_run helped = translate_in_process(drawing, "drawing.dxf", params);
        EXPECT_EQ(helped.status, alone.status);
        EXPECT_EQ(surfaces_summary_text(helped.summary), surfaces_summary_text(alone.summary));
        EXPECT_TRUE(helped.script == alone.script) << "scripts differ";
    }
    return alone;
}

/* A sheet of `parts` machined parts in cells of 100 x 80 (as bench/
 * gen_parts.py draws them: an outline of lines and fillet arcs, two bolt
 * holes, a slot, every third part a window with an island), with, by the
 * part's number: a line across the part from outside to outside (every
 * 7th), a circle over its right edge (every 11th), its bottom edge drawn
 * twice, once reversed (every 13th), a point inside it (every 5th), a line
 * from the middle of its top edge into it (every 19th), a line from 0.0004
 * off the top end of its right edge outwards (every 23rd), and every 17th
 * part in the plane z = 5.
 * The same seed gives the same text. */
inline std::string sheet_of_parts(int parts, unsigned seed) {
    std::mt19937 random(seed);
    std::string d = "  0\nSECTION\n  2\nENTITIES\n";
    char text[96];
    double z = 0;
    auto pair = [&](int code, double v) {
        snprintf(text, sizeof text, "%3d\n%.10g\n", code, v);
        d += text;
    };
    auto line = [&](const char *layer, double x0, double y0, double x1, double y1) {
        d += std::string("  0\nLINE\n  8\n") + layer + "\n";
        pair(10, x0), pair(20, y0), pair(30, z), pair(11, x1), pair(21, y1), pair(31, z);
    };
    auto arc = [&](const char *layer, double cx, double cy, double r, double start, double end) {
        d += std::string("  0\nARC\n  8\n") + layer + "\n";
        pair(10, cx), pair(20, cy), pair(30, z), pair(40, r), pair(50, start), pair(51, end);
    };
    auto circle = [&](const char *layer, double cx, double cy, double r) {
        d += std::string("  0\nCIRCLE\n  8\n") + layer + "\n";
        pair(10, cx), pair(20, cy), pair(30, z), pair(40, r);
    };
    auto rounded = [&](const char *layer, double x0, double y0, double x1, double y1, double r) {
        line(layer, x0 + r, y0, x1 - r, y0);
        line(layer, x1, y1 - r, x1, y0 + r);
        line(layer, x1 - r, y1, x0 + r, y1);
        line(layer, x0, y0 + r, x0, y1 - r);
        arc(layer, x1 - r, y0 + r, r, 270, 360), arc(layer, x1 - r, y1 - r, r, 0, 90);
        arc(layer, x0 + r, y1 - r, r, 90, 180), arc(layer, x0 + r, y0 + r, r, 180, 270);
    };
    auto half_steps = [&](int most) { return 0.5 * static_cast<double>(random() % unsigned(most + 1)); };
    int side = 1;
    while (side * side < parts) side++;
    for (int k = 0; k < parts; k++) {
        z = k % 17 == 5 ? 5 : 0;
        double x0 = 100.0 * (k % side) + half_steps(10), y0 = 80.0 * (k / side) + half_steps(10);
        double x1 = x0 + 60 + half_steps(60), y1 = y0 + 40 + half_steps(60);
        double h = y1 - y0, w = x1 - x0;
        double r = 2 + half_steps(8);
        rounded("OUTLINE", x0, y0, x1, y1, r);
        circle("HOLES", x0 + 8, y0 + 8, 2 + half_steps(2));
        circle("HOLES", x1 - 8, y1 - 8, 2 + half_steps(2));
        line("SLOTS", x0 + 16, y0 + 6, x1 - 16, y0 + 6), line("SLOTS", x1 - 16, y0 + 10, x0 + 16, y0 + 10);
        arc("SLOTS", x0 + 16, y0 + 8, 2, 90, 270), arc("SLOTS", x1 - 16, y0 + 8, 2, 270, 90);
        if (k % 3 == 0) {
            double wx0 = x0 + 14, wy0 = y0 + 16, wx1 = x1 - 14, wy1 = y1 - 14;
            rounded("WINDOWS", wx0, wy0, wx1, wy1, 2);
            double cx = (wx0 + wx1) / 2, cy = (wy0 + wy1) / 2, q = (wy1 - wy0) / 4;
            if (k % 2 == 0) {
                circle("ISLANDS", cx, cy, q);
            } else {
                line("ISLANDS", cx - q, cy - q, cx + q, cy - q), line("ISLANDS", cx + q, cy - q, cx + q, cy + q);
                line("ISLANDS", cx + q, cy + q, cx - q, cy + q), line("ISLANDS", cx - q, cy + q, cx - q, cy - q);
            }
        }
        if (k % 7 == 3) line("CUTS", x0 - 3, y0 + h * 0.3, x1 + 3, y0 + h * (0.5 + 0.01 * (random() % 40)));
        if (k % 11 == 4) circle("CUTS", x1, y0 + h / 2, 3);
        if (k % 13 == 6) line("OUTLINE", x1 - 8, y0, x0 + 8, y0), line("OUTLINE", x0 + 8, y0, x1 - 8, y0);
        if (k % 5 == 2) {
            d += "  0\nPOINT\n  8\nMARKS\n";
            pair(10, x0 + w / 2), pair(20, y1 - 6), pair(30, z);
        }
        if (k % 19 == 8) line("CUTS", x0 + w / 2, y1, x0 + w / 2, y1 - 5);
        if (k % 23 == 0) line("CUTS", x1 + 0.0004, y1 - r - 0.0003, x1 + 6, y1 + 4);
    }
    d += "  0\nENDSEC\n  0\nEOF\n";
    return d;
}

#endif
