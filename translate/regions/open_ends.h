/* open_ends.h -- where a traced drawing does not close: the open ends of
 * its plane curves, each with the nearest other end, and the tolerance
 * that would close the near misses; and the lines that report them.
 *
 * An open end is a point where the end of exactly one plane curve lies
 * and nothing else ends (noding has split every T-junction, so that is
 * where a loop stops). Its nearest end is the nearest point, within reach,
 * where a plane curve ends, other than itself and the other end of its own
 * curve. */
#ifndef CADSCRIBE_REGIONS_OPEN_ENDS_H
#define CADSCRIBE_REGIONS_OPEN_ENDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

struct open_end {
    geo_point at;
    bool has_nearest = false;
    geo_point nearest{0, 0, 0};
    double distance = 0; /* to nearest */
    double axis_gap = 0; /* to nearest along the axis where they lie furthest apart */
};

struct open_end_report {
    /* nearest gaps first (then by place); those without a nearest end last */
    std::vector<open_end> ends;
    /* the smallest tolerance of two significant digits that closes every
     * gap of at most ten times the run's tol (0 when there is none), and
     * the open ends it closes (their axis_gap below it) */
    double closing_tol = 0;
    int64_t closed = 0;
};

/* The open ends of g's plane curves (planes as the regions stage finds
 * them with tol), each with its nearest end within reach (1% of the
 * drawing's extent: reach = extent / 100), searched on 1 + helpers
 * threads; the report is the same for any number. */
open_end_report find_open_ends(const geometry &g, double tol, double reach, int helpers);

/* The report for standard error: one line per open end, at most ten, as
 * "cadscribe: open end at (x, y): D from the end at (x, y)" or "...: no
 * other end within 1% of the drawing", then, when closing_tol closes some,
 * "cadscribe: N open ends; a tolerance of T would close M of them"; each
 * line ends with '\n'. Empty when every end meets another. */
std::string open_end_lines(const open_end_report &r);

#endif
