/* in_process.h -- test helpers that run translate_drawing in the test's own
 * process: a drawing held in a string in, its script collected in a string. */
#ifndef CADSCRIBE_TESTS_IN_PROCESS_H
#define CADSCRIBE_TESTS_IN_PROCESS_H

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cadscribe.h"

/* The whole file, or "" when it cannot be read. */
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* The paths of the fixture drawings: the .dxf files of tests/fixtures/real,
 * hostile and degenerate. */
inline std::vector<std::string> fixture_drawings() {
    std::vector<std::string> paths;
    for (const char *dir : {"/real/", "/hostile/", "/degenerate/"}) {
        std::string path = std::string(FIXTURES_DIR) + dir;
        DIR *listing = opendir(path.c_str());
        if (listing == nullptr) continue;
        while (dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dxf") == 0)
                paths.push_back(path + name);
        }
        closedir(listing);
    }
    return paths;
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
