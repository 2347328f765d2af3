/* script_buffer.h -- the script writer's output: text, integers and floats
 * formatted as printf "%d" and "%g" would format them (number_format.h),
 * gathered in one large buffer and handed to the stream in big blocks. */
#ifndef CADSCRIBE_SCRIPT_BUFFER_H
#define CADSCRIBE_SCRIPT_BUFFER_H

#include <cstddef>
#include <cstdio>

#include "number_format.h"

enum { SCRIPT_BUFFER_SIZE = 1 << 16 };

struct script_buffer {
    FILE *out;
    size_t used;  /* bytes held in data, not yet written */
    bool failed;  /* a write to out fell short */
    char data[SCRIPT_BUFFER_SIZE];
};

/* Makes b empty, to be written to out. */
void buffer_start(script_buffer *b, FILE *out);

/* Appends text of any length, as fwrite would. */
void buffer_text(script_buffer *b, const char *text, size_t length);

/* Appends a '\0'-terminated text. */
void buffer_string(script_buffer *b, const char *text);

/* Appends value formatted by format_g. */
void buffer_g(script_buffer *b, float value);

/* Appends value formatted by format_int. */
void buffer_int(script_buffer *b, int value);

/* Room for length bytes (at most SCRIPT_BUFFER_SIZE) at the end of what is
 * held, writing out what is held first when there is less; the bytes
 * written there count once buffer_taken is given their end. */
char *buffer_room(script_buffer *b, size_t length);
void buffer_taken(script_buffer *b, const char *end);

/* Writes what is held and flushes out (which stays open). False when any
 * write since buffer_start fell short, the flush failed, or out carries an
 * error. */
bool buffer_finish(script_buffer *b);

#endif
