/* block_reader.h -- the input read in large blocks and split into lines in
 * place: a line handed out points inside the block, its '\n' overwritten by
 * the terminating '\0' (a last line without one is terminated in the spare
 * byte after the block's data). Nothing after a line's end is touched, so
 * the next line is already in place. Used by the reading thread alone. */
#ifndef CADSCRIBE_BLOCK_READER_H
#define CADSCRIBE_BLOCK_READER_H

#include <cstdint>
#include <cstdio>

#include "line_index.h"

struct block_reader {
    FILE *infile;
    char *data;          /* capacity + 1 bytes */
    uint32_t capacity;
    uint32_t start;      /* first byte not yet handed out */
    uint32_t end;        /* one past the last byte read */
    bool file_done;      /* the stream has nothing more to give */
    bool at_eof;         /* the end was met while reading a line */
    bool read_failed;    /* the stream reported an error */
    bool out_of_memory;  /* the block could not grow for a long line */
    uint32_t indexed_to; /* line ends before it are in line_ends or handed out */
    uint32_t next_end;   /* the next unused entry of line_ends */
    uint32_t end_count;  /* the entries of line_ends */
    uint32_t line_ends[LINE_INDEX_CAPACITY]; /* offsets of '\n' bytes in the block */
};

/* Makes input an empty reader of infile with a block of its first size.
 * False (nothing printed) when the block cannot be had. */
bool open_block_reader(block_reader *input, FILE *infile);

/* Releases the block. */
void close_block_reader(block_reader *input);

/* Moves the unread tail to the front, grows the block if a single line
 * fills it, and reads more. False on a read error or exhausted memory
 * (read_failed or out_of_memory set, no message). */
bool fill_block(block_reader *input);

/* Makes data[from, to) the line at *line; the byte at to (its '\n', or the
 * spare byte) becomes its terminator, and reading goes on at next. */
inline void hand_out(block_reader *input, char **line, uint32_t from, uint32_t to,
                     uint32_t next) {
    *line = input->data + from;
    input->data[to] = '\0';
    input->start = next;
}

/* Reads one whole line, of any length, to *line (without its '\n'; a '\r'
 * before it stays). A last line without a line end is still a line. False
 * when nothing was left to read, or on a read error or an exhausted
 * allocator. */
inline __attribute__((always_inline)) bool read_line(block_reader *input, char **line) {
    for (;;) {
        if (input->next_end < input->end_count) {
            uint32_t newline = input->line_ends[input->next_end++];
            hand_out(input, line, input->start, newline, newline + 1);
            return true;
        }
        if (input->indexed_to < input->end) {
            input->indexed_to = index_line_ends(input->data, input->indexed_to, input->end,
                                                input->line_ends, &input->end_count);
            input->next_end = 0;
            continue;
        }
        if (input->file_done) {
            input->at_eof = true;
            if (input->start == input->end) return false;
            hand_out(input, line, input->start, input->end, input->end);
            return true;
        }
        if (!fill_block(input)) return false;
    }
}

#endif
