/* script_geometry.h -- the numbers a script holds, worked out independently
 * of the translator for the tests that predict whole scripts: "%g" by
 * snprintf, points on a circle and the output placement, each step in the
 * precision the script's rules give it. */
#ifndef CADSCRIBE_TESTS_SCRIPT_GEOMETRY_H
#define CADSCRIBE_TESTS_SCRIPT_GEOMETRY_H

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

/* The shortened pi the scripts have always used. */
const double kPi = 3.14159265359;

/* value as printf "%g" writes it. */
inline std::string fmt_g(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

/* The point at `degrees` on the circle of radius r about (cx, cy):
 * radians = degrees * pi / 180 in double; x = cx + r*cos(radians) and
 * y = cy + r*sin(radians), each product and sum in double, the sum then
 * rounded to float. */
inline std::array<float, 2> circle_xy(float cx, float cy, float r, double degrees) {
    double radians = degrees * kPi / 180.0;
    return {static_cast<float>(static_cast<double>(cx) + static_cast<double>(r) * std::cos(radians)),
            static_cast<float>(static_cast<double>(cy) + static_cast<double>(r) * std::sin(radians))};
}

/* (x, y) as the script writes it: A = -rot * pi / 180 in double;
 * x1 = cos(A)*x + sin(A)*y and y1 = -sin(A)*x + cos(A)*y in double, each
 * rounded to float; then x1 + xtrans and y1 + ytrans in float. */
inline std::array<float, 2> placed_xy(float x, float y, float rot = 0, float xtrans = 0,
                                      float ytrans = 0) {
    double a = -static_cast<double>(rot) * kPi / 180.0;
    double dx = x, dy = y;
    float x1 = static_cast<float>(std::cos(a) * dx + std::sin(a) * dy);
    float y1 = static_cast<float>(-std::sin(a) * dx + std::cos(a) * dy);
    return {x1 + xtrans, y1 + ytrans};
}

#endif
