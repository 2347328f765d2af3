/* convert.h -- the converter's program-wide state and the routines that
 * work on it: the group reader, the entity conversion, the point and curve
 * sets and the script writer. translate_drawing (cadscribe.h) resets all of
 * it at the start of every run. */
#ifndef CADSCRIBE_CONVERT_H
#define CADSCRIBE_CONVERT_H

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "Tree.h"

struct Point {
    int32_t num; /* point number, from 1 */
    float x, y, z;
};

struct Curve {
    int32_t num;  /* curve number, from 1 */
    int32_t type; /* 1 straight line, 2 circular arc */
    int32_t p1;   /* start point */
    int32_t p2;   /* line: end point; arc: centre */
    int32_t p3;   /* arc: end point; unused for a line */
};

enum { CURVE_LINE = 1, CURVE_ARC = 2 };
enum { REGISTER_SLOTS = 10, ENTITY_NAME_SIZE = 80 };

/* Run parameters. */
extern float THETOL, THEROT, THETRANSX, THETRANSY;

/* Streams of the run, owned by the caller of translate_drawing. */
extern FILE *infile, *outfile;

/* Bounding box of every coordinate read in ENTITIES sections; an axis takes
 * its first value as both bounds (seen_* tells whether it has one). */
extern float min_x, min_y, min_z, max_x, max_y, max_z;
extern bool seen_x, seen_y, seen_z;

/* The last line read (without its '\n') and the code of the last pair. */
extern char *linbuf;
extern int groupcode;

/* The pending entity's name line (truncated to 79 characters) and the
 * entity registers, never cleared between entities. */
extern char curobj[ENTITY_NAME_SIZE];
extern float xcoords[REGISTER_SLOTS], ycoords[REGISTER_SLOTS], zcoords[REGISTER_SLOTS];
extern float floats[REGISTER_SLOTS], angles[REGISTER_SLOTS];

/* The point and curve sets and their counters. */
extern Tree_T *Point_T, *Curve_T;
extern int nump, numc, degenerates;

/* Set when reading met an error on the input, when the input's block could
 * not grow, and when an allocation of the sets failed; each ends the
 * reading. The last is read by the reading thread while the sets' owner
 * may set it. */
extern bool read_failed, input_out_of_memory;
extern std::atomic<bool> out_of_memory;

/* Reads one group pair: 0 when one was read (groupcode and linbuf hold
 * it), 1 when the input is exhausted, failed, or memory ran out. */
int getline();

/* As getline for the whole-drawing reader: the code line's whole integer
 * goes to *code (four-digit codes too; a code line that does not scan
 * leaves *code as it was), linbuf holds the value line. */
int getgroup(int *code);

/* Reads the whole drawing from infile, converting each entity of every
 * ENTITIES section when the group 0 after it arrives. */
void read_entities();

/* Converts the pending entity named by curobj from the registers. */
void addobj();

/* 1 when two of the corners i, j, k of the registers coincide exactly. */
int checkdegen(int i, int j, int k);

/* Point order: 0 within THETOL on every axis, else by x, then y, then z. */
int fcmpPoint(const void *a, const void *b);

/* Curve order by number; never 0, so every curve is kept. */
int fcmpCurve(const void *a, const void *b);

/* Find-or-add: the number of the stored point p merges into, or of p
 * itself, newly numbered and stored. A failed allocation sets
 * out_of_memory; from then on nothing is looked up or stored (answers 0). */
int addpoint(Point *p);

/* Charts the point set's descents for the n points at points ahead of their
 * addchartedpoint calls (Tree_ChartWith), the first AVL_CHART_MAX of them. */
void chartpoints(const Point *points, int n);

/* As addpoint for the point charted k-th by the last chartpoints, the point
 * set changed since only by addpoint and addchartedpoint: the same answer,
 * from a shorter descent. */
int addchartedpoint(Point *p, int k);

/* Numbers the curve and stores a copy; as addpoint, nothing once
 * out_of_memory is set. */
void addcurve(Curve *c);

/* The statement of one point or curve at to (room for STATEMENT_MAX bytes),
 * answering its end; a point is rotated and translated in place first. */
char *point_statement(char *to, void *point);
char *curve_statement(char *to, void *curve);

/* Walk callbacks of the script writer: one statement per record into the
 * script buffer that write_script starts and finishes; a point is rotated
 * and translated in place as it is written. */
void writepoint(void *point, void *same_point);
void writecurve(void *curve, void *same_curve);

/* Writes the whole script for the two sets to outfile; false when a write
 * or the final flush failed. */
bool write_script(const char *inname);

#endif
