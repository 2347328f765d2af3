/* ordered_text.h -- the script's one ordered parallel formatter: a text
 * made of numbered items, formatted on helper threads and handed out in
 * item order: the bytes are those of formatting item 0, 1, 2, ... one
 * after another on one thread, whatever the number of helpers. Items are
 * formatted into slots of a fixed size; an item whose bound does not fit a
 * slot is formatted by the caller itself when its turn comes. */
#ifndef CADSCRIBE_WRITE_ORDERED_TEXT_H
#define CADSCRIBE_WRITE_ORDERED_TEXT_H

#include <cstddef>

struct item_text {
    size_t count;                 /* items 0 .. count - 1 */
    const void *context;          /* read by every thread at once */
    /* At most how many bytes item i takes. */
    size_t (*bound)(const void *context, size_t item);
    /* Formats item i at to (room for bound(i) bytes); answers the end.
     * Called from several threads at once; only reads context. */
    char *(*format)(const void *context, size_t item, char *to);
    /* Receives the text, in item order, on the caller's thread. */
    void (*take)(void *receiver, const char *text, size_t length);
    void *receiver;
    /* The room of a slot (0: ITEM_SLOT_BYTES) and the slots (0: three a
     * helper): few large items cost fewer hand-overs and writes. */
    size_t slot_bytes = 0;
    size_t slots = 0;
};

/* Room of one slot unless the text names its own; an item bounded above
 * it is the caller's to format. */
enum { ITEM_SLOT_BYTES = 1 << 20 };

/* Formats every item of text on up to helpers threads besides the caller's
 * and hands the text to text.take in item order. False, with nothing
 * handed out, when no helper thread or slot could be had: the caller then
 * formats the items itself. When the room of an item too large for a slot
 * cannot be had, or the receiver throws std::bad_alloc, the same is thrown
 * once every helper has stopped. */
bool format_in_parallel(const item_text &text, int helpers);

#endif
