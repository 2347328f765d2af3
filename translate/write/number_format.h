/* number_format.h -- the script's number formats, written into the
 * caller's room without a format string: numbers as printf "%g" and "%d"
 * format them and floats in their shortest round-trip text (the classic
 * reading), and the shortest text that reads back to a double (the
 * whole-drawing reading). */
#ifndef CADSCRIBE_NUMBER_FORMAT_H
#define CADSCRIBE_NUMBER_FORMAT_H

/* Room one formatted number may take. */
enum { FORMATTED_NUMBER_MAX = 32 };

/* Writes value as printf "%g" writes it (the float widened to double) at to,
 * which has room for FORMATTED_NUMBER_MAX bytes; answers the end (no '\0'). */
char *format_g(char *to, float value);

/* Writes the shortest text that reads back (strtof) to value exactly, -0 as
 * "0" (std::to_chars), at to (room for FORMATTED_NUMBER_MAX bytes); answers
 * the end (no '\0'). Distinct values never print alike. */
char *format_float_shortest(char *to, float value);

/* Writes value as printf "%d" does at to (room for FORMATTED_NUMBER_MAX
 * bytes); answers the end (no '\0'). */
char *format_int(char *to, int value);

/* The shortest text of v that reads back to v (std::to_chars), -0 as "0",
 * at to (room for 32 bytes); answers the end (no '\0'). */
char *format_shortest(char *to, double v);

#endif
