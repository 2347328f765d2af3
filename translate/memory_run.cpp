/* memory_run.cpp -- translations from a file or from bytes into memory
 * (memory_run.h): the input as a stream, the script into a script_text
 * behind a stream of its own (fopencookie), the report and notes formatted
 * as the command line prints them. */
#include "memory_run.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "run_helpers.h"

namespace {

const size_t LARGE_PAGE = size_t{1} << 21;

/* A fresh mapping of bytes (a multiple of LARGE_PAGE) that starts on a
 * large page's boundary, large pages asked for over all of it; null when
 * refused. Aligned so that a block moved into it stays in large pages. */
char *map_aligned(size_t bytes) {
    size_t span = bytes + LARGE_PAGE;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t from = reinterpret_cast<uintptr_t>(raw);
    uintptr_t start = (from + LARGE_PAGE - 1) & ~(uintptr_t{LARGE_PAGE} - 1);
    if (start > from) munmap(raw, start - from);
    uintptr_t end = start + bytes;
    if (from + span > end) munmap(reinterpret_cast<void *>(end), from + span - end);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(start), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char *>(start);
}

/* The stream's write: every byte into the script_text behind it; a short
 * count (the stream's error) when it cannot grow. */
ssize_t write_to_text(void *cookie, const char *bytes, size_t length) {
    return append_script_text(static_cast<script_text *>(cookie), bytes, length)
               ? static_cast<ssize_t>(length)
               : 0;
}

/* Everything the functions of cadscribe.h print on a stream, as text. */
template <typename Print>
std::string printed(Print print) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *text = open_memstream(&buffer, &size);
    if (text == nullptr) throw std::bad_alloc();
    print(text);
    bool written = fclose(text) == 0;
    std::string out = written && buffer != nullptr ? std::string(buffer, size) : std::string();
    free(buffer);
    if (!written) throw std::bad_alloc();
    return out;
}

/* The failure line of a run that ended with status, reading inname. */
std::string failure_line(translate_status status, const char *inname,
                         const run_parameters &params) {
    switch (status) {
    case TRANSLATE_OK: return "";
    case TRANSLATE_READ_ERROR: return std::string("Cannot read input file ") + inname;
    case TRANSLATE_TOO_MANY_CURVES:
        return printed([&](FILE *f) { print_too_many_curves(f, params); });
    case TRANSLATE_TOO_MANY_PIECES:
        return printed([&](FILE *f) { print_too_many_pieces(f, params); });
    case TRANSLATE_NO_UNITS: return printed([&](FILE *f) { print_no_units(f); });
    case TRANSLATE_WRITE_ERROR: /* a stream in memory fails only for want of it */
    case TRANSLATE_NO_MEMORY: break;
    }
    return "Out of Memory";
}

/* The run of in into memory, the results in *run; in is left open. A
 * script the stream could not hold is a run out of memory. */
void translate_stream(FILE *in, const char *inname, const run_parameters &params,
                      memory_run *run) {
    cookie_io_functions_t io{nullptr, write_to_text, nullptr, nullptr};
    FILE *out = fopencookie(&run->script, "w", io);
    if (out == nullptr) throw std::bad_alloc();
    run->status = translate_drawing(in, out, inname, params, &run->summary);
    if (fclose(out) != 0 && run->status == TRANSLATE_OK) run->status = TRANSLATE_NO_MEMORY;
    if (run->status == TRANSLATE_WRITE_ERROR) run->status = TRANSLATE_NO_MEMORY;
    if (run->status != TRANSLATE_OK) run->script = script_text{};
    std::string failure = failure_line(run->status, inname, params);
    if (!failure.empty() && failure.back() == '\n') failure.pop_back();
    run->failure = failure;
    if (run->status != TRANSLATE_OK) return;
    run->report = printed([&](FILE *f) { print_summary(f, run->summary); });
    run->notes = printed([&](FILE *f) { print_passed_over(f, run->summary); });
}

} // namespace

script_text::script_text(script_text &&other) noexcept
    : data(other.data), size(other.size), capacity(other.capacity) {
    other.data = nullptr;
    other.size = other.capacity = 0;
}

script_text &script_text::operator=(script_text &&other) noexcept {
    if (this != &other) {
        if (data != nullptr) munmap(data, capacity);
        data = other.data;
        size = other.size;
        capacity = other.capacity;
        other.data = nullptr;
        other.size = other.capacity = 0;
    }
    return *this;
}

script_text::~script_text() {
    if (data != nullptr) munmap(data, capacity);
}

bool append_script_text(script_text *text, const char *bytes, size_t length) {
    if (length == 0) return true; /* bytes may be null; memcpy must not see it */
    if (length > text->capacity - text->size) {
        /* double, at least a large page, rounded up to whole large pages */
        size_t wanted = text->size + length;
        if (wanted < text->size || wanted > SIZE_MAX / 4) return false;
        size_t bytes_wanted = text->capacity * 2 > wanted ? text->capacity * 2 : wanted;
        bytes_wanted = (bytes_wanted + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
        char *block = map_aligned(bytes_wanted);
        if (block == nullptr) return false;
        if (text->data != nullptr) {
            if (mremap(text->data, text->capacity, text->capacity, MREMAP_MAYMOVE | MREMAP_FIXED,
                       block) == MAP_FAILED) {
                memcpy(block, text->data, text->size);
                munmap(text->data, text->capacity);
            }
        }
        text->data = block;
        text->capacity = bytes_wanted;
    }
    memcpy(text->data + text->size, bytes, length);
    text->size += length;
    return true;
}

/* Translates the open stream in and closes it, whether the translation
 * returns or throws. */
static void translate_and_close(FILE *in, const char *inname, const run_parameters &params,
                                memory_run *run) {
    try {
        translate_stream(in, inname, params, run);
    } catch (...) {
        fclose(in);
        throw;
    }
    fclose(in);
}

void translate_file_to_memory(const char *path, const char *inname, run_parameters params,
                              memory_run *run) {
    *run = memory_run{};
    FILE *in = fopen(path, "r");
    if (in == nullptr) {
        run->input_errno = errno;
        run->opened = false;
        run->status = TRANSLATE_READ_ERROR;
        run->failure = std::string("Cannot open input file ") + inname;
        return;
    }
    struct stat input;
    bool known = fstat(fileno(in), &input) == 0;
    params.helpers =
        helpers_for_input(known && S_ISREG(input.st_mode) ? static_cast<int64_t>(input.st_size) : -1);
    params.work_helpers = helpers_for_work();
    translate_and_close(in, inname, params, run);
    /* a directory opens, and its first read fails */
    if (run->status == TRANSLATE_READ_ERROR) run->input_errno = known && S_ISDIR(input.st_mode) ? EISDIR : EIO;
}

void translate_bytes_to_memory(const char *data, size_t size, const char *inname,
                               run_parameters params, memory_run *run) {
    *run = memory_run{};
    char nothing[1] = {'\0'}; /* fmemopen wants a buffer even for no bytes */
    FILE *in = fmemopen(size > 0 ? const_cast<char *>(data) : nothing, size, "r");
    if (in == nullptr) throw std::bad_alloc();
    params.helpers = helpers_for_input(static_cast<int64_t>(size));
    params.work_helpers = helpers_for_work();
    translate_and_close(in, inname, params, run);
    if (run->status == TRANSLATE_READ_ERROR) run->input_errno = EIO;
}
