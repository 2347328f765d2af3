/* block_reader.cpp -- the input's block: its allocation, and refilling it
 * from the stream, growing it for a line longer than the block. */
#include "block_reader.h"

#include <cstdlib>
#include <cstring>


namespace {

const uint32_t INPUT_BLOCK = 256 * 1024;

} // namespace

bool open_block_reader(block_reader *input, FILE *infile) {
    input->infile = infile;
    input->data = static_cast<char *>(malloc(INPUT_BLOCK + 1));
    input->capacity = INPUT_BLOCK;
    input->start = input->end = 0;
    input->file_done = input->at_eof = false;
    input->read_failed = input->out_of_memory = false;
    input->indexed_to = input->next_end = input->end_count = 0;
    return input->data != nullptr;
}

void close_block_reader(block_reader *input) {
    free(input->data);
    input->data = nullptr;
    input->infile = nullptr;
}

__attribute__((noinline)) bool fill_block(block_reader *input) {
    uint32_t tail = input->end - input->start;
    memmove(input->data, input->data + input->start, tail);
    input->start = 0;
    input->end = tail;
    input->indexed_to = tail; /* the tail holds no line end */
    if (tail == input->capacity) {
        /* a line that outgrows 32-bit sizes is an exhausted allocator too */
        uint32_t grown = input->capacity > UINT32_MAX / 4 ? 0 : input->capacity * 2;
        /* no message here: the reading may run beside the sets' owner,
         * whose allocations report their own; translate_drawing gives the
         * run's one message once both are done */
        char *bigger =
            grown == 0 ? nullptr : static_cast<char *>(realloc(input->data, grown + 1));
        if (bigger == nullptr) {
            input->out_of_memory = true;
            return false;
        }
        input->data = bigger;
        input->capacity = grown;
    }
    size_t got = fread(input->data + input->end, 1, input->capacity - input->end, input->infile);
    if (got == 0) {
        if (ferror(input->infile)) {
            input->read_failed = true;
            return false;
        }
        input->file_done = true;
    }
    input->end += static_cast<uint32_t>(got);
    return true;
}
