/* script_buffer.cpp -- buffered script output: statements gathered in one
 * large buffer and handed to the stream in big blocks; after a short write
 * nothing more is written. */
#include "script_buffer.h"

#include <cstring>

namespace {

/* Hands everything held to the stream; after a short write nothing more is
 * written (the script is lost either way). */
void drain(script_buffer *b) {
    if (b->used > 0 && !b->failed && fwrite(b->data, 1, b->used, b->out) != b->used)
        b->failed = true;
    b->used = 0;
}

/* Room for one formatted number at the end of the buffer. */
inline char *number_room(script_buffer *b) {
    if (SCRIPT_BUFFER_SIZE - b->used < FORMATTED_NUMBER_MAX) drain(b);
    return b->data + b->used;
}

} // namespace

void buffer_start(script_buffer *b, FILE *out) {
    b->out = out;
    b->used = 0;
    b->failed = false;
}

void buffer_text(script_buffer *b, const char *text, size_t length) {
    if (SCRIPT_BUFFER_SIZE - b->used < length) {
        drain(b);
        if (length >= SCRIPT_BUFFER_SIZE) {
            if (!b->failed && fwrite(text, 1, length, b->out) != length) b->failed = true;
            return;
        }
    }
    memcpy(b->data + b->used, text, length);
    b->used += length;
}

void buffer_string(script_buffer *b, const char *text) { buffer_text(b, text, strlen(text)); }

void buffer_g(script_buffer *b, float value) {
    char *at = number_room(b);
    b->used += static_cast<size_t>(format_g(at, value) - at);
}

void buffer_int(script_buffer *b, int value) {
    char *at = number_room(b);
    b->used += static_cast<size_t>(format_int(at, value) - at);
}

char *buffer_room(script_buffer *b, size_t length) {
    if (SCRIPT_BUFFER_SIZE - b->used < length) drain(b);
    return b->data + b->used;
}

void buffer_taken(script_buffer *b, const char *end) {
    b->used = static_cast<size_t>(end - b->data);
}

bool buffer_finish(script_buffer *b) {
    drain(b);
    bool flushed = fflush(b->out) == 0;
    return !b->failed && flushed && !ferror(b->out);
}
