/* script_writer.cpp -- the script's frame (script_writer.h): the header,
 * the sections in their order with a blank line after each, and the items
 * of a section appended to the buffer in order, on helpers or here. */
#include "script_writer.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "comment_safe.h"

namespace {

// Matches item_text's take; write_items_in_parallel sets the receiver to the script_buffer. Take
// is called on the caller's thread, so the buffer needs no lock.
void append_text(void *receiver, const char *text, size_t length) {
    buffer_text(static_cast<script_buffer *>(receiver), text, length);
}

/* "/ * Converted from AutoCad DXF file: NAME * /", the tolerance and the
 * counts, then the variables (script_size_header). */
void write_header(script_buffer *script, const script_header &header) {
    buffer_string(script, "/* Converted from AutoCad DXF file: ");
    buffer_string(script, comment_safe(header.name).c_str()); /* outside text: cannot end it */
    buffer_string(script, " */\n/* Tolerance ");
    char number[64];
    snprintf(number, sizeof number, "%g", header.tol);
    buffer_string(script, number);
    buffer_string(script, ": ");
    snprintf(number, sizeof number, "%lld", static_cast<long long>(header.points));
    buffer_string(script, number);
    buffer_string(script, " points / ");
    snprintf(number, sizeof number, "%lld", static_cast<long long>(header.curves));
    buffer_string(script, number);
    buffer_string(script, " curves */\n\n");
    // The value of lc goes into the script as it stands, so text that fails script_number_text is
    // replaced by "1" first.
    std::string variables =
        script_size_header(script_number_text(header.lc) ? header.lc : "1", header.sizes);
    buffer_text(script, variables.data(), variables.size());
}

} // namespace

void write_text(const void *context, script_buffer *script, int) {
    const std::string &text = *static_cast<const std::string *>(context);
    buffer_text(script, text.data(), text.size());
}

bool script_number_text(const std::string &text) {
    if (text.empty() || text.size() > 64) return false;
    // Keeps out forms strtod would accept: "inf", "nan", "0x10" and leading spaces.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    char *end = nullptr;
    double v = strtod(text.c_str(), &end);
    // "1-2" passes the character check but strtod stops after the 1, so end falls short; "1e999"
    // is read to its end but overflows to infinity.
    return end == text.c_str() + text.size() && std::isfinite(v);
}

bool write_script(FILE *out, const script_header &header, const script_section &points,
                  const script_section &curves, const std::vector<script_section> &after,
                  int helpers) {
    // Held by unique_ptr so the buffer is freed when a section throws std::bad_alloc. Its fields
    // are unset until buffer_start.
    std::unique_ptr<script_buffer> script(new script_buffer);
    buffer_start(script.get(), out);
    write_header(script.get(), header);
    points.write(points.context, script.get(), helpers);
    buffer_string(script.get(), "\n");
    curves.write(curves.context, script.get(), helpers);
    buffer_string(script.get(), "\n");
    for (const script_section &section : after) section.write(section.context, script.get(), helpers);
    // Sections report no write errors; a short write sets failed in the buffer, which turns later
    // writes into no-ops and surfaces here.
    return buffer_finish(script.get());
}

// source is a copy, so setting its receiver leaves the caller's item_text unchanged.
bool write_items_in_parallel(script_buffer *script, item_text source, int helpers) {
    source.take = append_text;
    source.receiver = script;
    return format_in_parallel(source, helpers);
}

void write_items(script_buffer *script, const item_text &source, int helpers) {
    // False means nothing was handed out, so starting again at item 0 repeats no text.
    if (write_items_in_parallel(script, source, helpers)) return;
    std::vector<char> room;
    for (size_t i = 0; i < source.count; ++i) {
        size_t bound = source.bound(source.context, i);
        // An item bounded at 65536 bytes or less is formatted straight into the buffer.
        // buffer_taken then counts only the bytes up to the returned end, not the whole bound.
        if (bound <= SCRIPT_BUFFER_SIZE) {
            buffer_taken(script, source.format(source.context, i, buffer_room(script, bound)));
            continue;
        }
        // A bound of 70000, say, exceeds even an empty buffer, so the item is formatted in room,
        // which is reused between items.
        room.resize(bound);
        char *end = source.format(source.context, i, room.data());
        buffer_text(script, room.data(), static_cast<size_t>(end - room.data()));
    }
}
