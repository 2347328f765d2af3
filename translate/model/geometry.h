/* geometry.h -- the numbered points and curves of one whole-drawing run
 * (--all), as the script lists them, and the layers they lie on.
 *
 * Point number k is points[k - 1] (numbered in order of first appearance;
 * the script lists them in coordinate order, x then y then z). Curve number
 * k is curves[k - 1], in order of creation; its points are point numbers
 * curve_points[first .. first + count): a line has 2 (start, end), a
 * circular arc 3 (start, centre, end; counter-clockwise about its plane's
 * normal, strictly below 180 degrees), an elliptic arc 4 (start, centre, a
 * point on the major axis, end; within one quadrant), a Bezier piece its
 * control points (2 or more). Layer i is layers[i]; every curve and lone
 * point names one. */
#ifndef CADSCRIBE_MODEL_GEOMETRY_H
#define CADSCRIBE_MODEL_GEOMETRY_H

#include <cstdint>
#include <string>
#include <vector>

enum class curve_kind : uint8_t { line, circle_arc, ellipse_arc, bezier };

struct geo_point {
    double x, y, z;
};

struct geo_curve {
    curve_kind kind;
    int32_t layer;
    uint32_t first; /* into curve_points */
    uint32_t count;
};

struct geometry {
    std::vector<geo_point> points;
    std::vector<geo_curve> curves;
    std::vector<int32_t> curve_points;
    std::vector<std::string> layers;   /* names as read; "0" when none given */
    std::vector<int32_t> lone_points;  /* point numbers of POINT entities */
    std::vector<int32_t> lone_point_layers;
};

#endif
