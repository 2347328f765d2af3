/* in_process.h -- test helpers that run translate_drawing in the test's own
 * process: a drawing held in a string in, its script collected in a string. */
#ifndef CADSCRIBE_TESTS_IN_PROCESS_H
#define CADSCRIBE_TESTS_IN_PROCESS_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cadscribe.h"

/* The whole file, or "" when it cannot be read. */
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct translated_run {
    translate_status status;
    translate_summary summary;
    std::string script;
};

/* Translates the drawing, named inname in the script's first line. */
inline translated_run translate_in_process(const std::string &drawing, const char *inname,
                                        const run_parameters &params) {
    FILE *in = fmemopen(const_cast<char *>(drawing.data()), drawing.size(), "r");
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    translated_run t;
    t.status = translate_drawing(in, out, inname, params, &t.summary);
    fclose(in);
    fclose(out);
    t.script.assign(buffer, size);
    free(buffer);
    return t;
}

#endif
