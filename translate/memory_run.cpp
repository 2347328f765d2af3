/* memory_run.cpp -- translations from a file or from bytes into memory
 * (memory_run.h): the input as a stream, the script into a growing buffer
 * (open_memstream), the report and notes formatted as the command line
 * prints them. */
#include "memory_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "run_helpers.h"

namespace {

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

/* The run of in into memory, the results in *run; in is left open. */
void translate_stream(FILE *in, const char *inname, const run_parameters &params,
                      memory_run *run) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    if (out == nullptr) throw std::bad_alloc();
    run->status = translate_drawing(in, out, inname, params, &run->summary);
    if (fclose(out) != 0 && run->status == TRANSLATE_OK) run->status = TRANSLATE_WRITE_ERROR;
    if (run->status == TRANSLATE_OK && buffer != nullptr) {
        try {
            run->script.assign(buffer, size);
        } catch (...) {
            free(buffer);
            throw;
        }
    }
    free(buffer);
    std::string failure = failure_line(run->status, inname, params);
    if (!failure.empty() && failure.back() == '\n') failure.pop_back();
    run->failure = failure;
    if (run->status != TRANSLATE_OK) return;
    run->report = printed([&](FILE *f) { print_summary(f, run->summary); });
    run->notes = printed([&](FILE *f) { print_passed_over(f, run->summary); });
}

} // namespace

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
    try {
        translate_stream(in, inname, params, run);
    } catch (...) {
        fclose(in);
        throw;
    }
    fclose(in);
    /* a directory opens, and its first read fails */
    if (run->status == TRANSLATE_READ_ERROR) run->input_errno = known && S_ISDIR(input.st_mode) ? EISDIR : EIO;
}

void translate_bytes_to_memory(const char *data, size_t size, const char *inname,
                               run_parameters params, memory_run *run) {
    *run = memory_run{};
    static char nothing[1] = {'\0'};
    FILE *in = fmemopen(size > 0 ? const_cast<char *>(data) : nothing, size, "r");
    if (in == nullptr) throw std::bad_alloc();
    params.helpers = helpers_for_input(static_cast<int64_t>(size));
    try {
        translate_stream(in, inname, params, run);
    } catch (...) {
        fclose(in);
        throw;
    }
    fclose(in);
    if (run->status == TRANSLATE_READ_ERROR) run->input_errno = EIO;
}
