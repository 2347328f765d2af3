/* main.cpp -- the driver: options and arguments, file names, opening and closing the
 * files, the exit status. The translation itself is translate_drawing. */
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cadscribe.h"
#include "options.h"

namespace {

/* The input name: ".dxf" is appended when the file's own name (the last
 * path component) has no '.'. */
std::string input_name(const char *argument) {
    std::string name = argument;
    size_t base = name.find_last_of('/');
    base = base == std::string::npos ? 0 : base + 1;
    if (name.find('.', base) == std::string::npos) name += ".dxf";
    return name;
}

/* The output name: the input name with everything from the first '.' of
 * its last path component replaced by ".geo". */
std::string output_name(const std::string &inname) {
    size_t base = inname.find_last_of('/');
    base = base == std::string::npos ? 0 : base + 1;
    return inname.substr(0, inname.find('.', base)) + ".geo";
}

bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/* Closes a script that failed and removes what was written: a regular file
 * under its own name is unlinked, one reached through a link is emptied;
 * devices (a link to /dev/full, say) are left as they are. */
void discard_script(FILE *out, const std::string &outname) {
    struct stat opened, named;
    bool regular = fstat(fileno(out), &opened) == 0 && S_ISREG(opened.st_mode);
    if (regular && ftruncate(fileno(out), 0) != 0) { /* unlinked below all the same */
    }
    fclose(out);
    if (regular && lstat(outname.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        same_file(opened, named))
        unlink(outname.c_str());
}

float argument_value(const char *text) { return static_cast<float>(strtod(text, nullptr)); }

/* Below this many bytes a drawing is translated before a thread would pay
 * for itself. */
const off_t THREADED_INPUT_MIN = 1 << 20;
const int HELPERS_MAX = 3;

/* The threads besides this one worth starting for the input (its fstat,
 * null when that failed): none for a small or unsized input or a single
 * processor, else one fewer than the processors this process may run on,
 * at most HELPERS_MAX. */
int helpers_for(const struct stat *input) {
    if (input == nullptr || !S_ISREG(input->st_mode) || input->st_size < THREADED_INPUT_MIN)
        return 0;
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
    int usable = CPU_COUNT(&cpus) - 1;
    return usable < 0 ? 0 : usable > HELPERS_MAX ? HELPERS_MAX : usable;
}

} // namespace

int main(int argc, char **argv) {
    /* Beyond a file-size limit a write fails and the partial script is
     * removed, as when the disk is full, instead of the signal ending the
     * run with the partial script left behind. */
    signal(SIGXFSZ, SIG_IGN);
    printf("cadscribe, an AutoCad DXF to Veltra GEO file translator\n");
    const char *program = argc > 0 && argv[0] != nullptr ? argv[0] : "cadscribe";
    command_line options;
    parse_outcome parsed = parse_command_line(argc, argv, &options);
    if (!parsed.ok) {
        fflush(stdout); /* the banner before the line that names the fault */
        fprintf(stderr, "%s\n", parsed.error_text.c_str());
    }
    if (!parsed.ok || options.positional_count < 2) {
        printf("Usage: %s infile[.dxf] tol [rot] [xtrans] [ytrans]\n", program);
        return 1;
    }
    char **positional = argv + options.first_positional;
    int count = options.positional_count;
    run_parameters params = {argument_value(positional[1]), 0, 0, 0, 0};
    params.exact_tol = strtod(positional[1], nullptr);
    if (count > 2) params.rot = argument_value(positional[2]);
    if (count > 3) params.xtrans = argument_value(positional[3]);
    if (count > 4) params.ytrans = argument_value(positional[4]);
    if (count > 2) params.exact_rot = strtod(positional[2], nullptr);
    if (count > 3) params.exact_xtrans = strtod(positional[3], nullptr);
    if (count > 4) params.exact_ytrans = strtod(positional[4], nullptr);
    params.whole_drawing = options.whole_drawing;
    params.max_curves = options.max_curves;
    params.surfaces = options.surfaces;
    params.layers = options.layers;
    params.lc = options.has_lc ? options.lc : 0;

    std::string inname = input_name(positional[0]);
    FILE *in = fopen(inname.c_str(), "r");
    if (in == nullptr) {
        printf("Cannot open input file %s\n", inname.c_str());
        return 1;
    }
    std::string outname = output_name(inname);
    struct stat input_stat, output_stat;
    bool input_known = fstat(fileno(in), &input_stat) == 0;
    if (input_known && stat(outname.c_str(), &output_stat) == 0 &&
        same_file(input_stat, output_stat)) {
        printf("Cannot create output file %s: it is the input file\n", outname.c_str());
        fclose(in);
        return 1;
    }
    FILE *out = fopen(outname.c_str(), "w");
    if (out == nullptr) {
        printf("Cannot create output file %s\n", outname.c_str());
        fclose(in);
        return 1;
    }

    params.helpers = helpers_for(input_known ? &input_stat : nullptr);
    translate_summary summary;
    translate_status status = translate_drawing(in, out, inname.c_str(), params, &summary);
    fclose(in);
    if (status == TRANSLATE_READ_ERROR) printf("Cannot read input file %s\n", inname.c_str());
    if (status == TRANSLATE_WRITE_ERROR) printf("Cannot write output file %s\n", outname.c_str());
    if (status == TRANSLATE_TOO_MANY_CURVES) print_too_many_curves(stdout, params);
    if (status == TRANSLATE_TOO_MANY_PIECES) print_too_many_pieces(stdout, params);
    if (status != TRANSLATE_OK) { /* memory: the allocator has said so */
        discard_script(out, outname);
        return 1;
    }
    struct stat opened;
    bool regular = fstat(fileno(out), &opened) == 0 && S_ISREG(opened.st_mode);
    if (fclose(out) != 0) {
        printf("Cannot write output file %s\n", outname.c_str());
        struct stat named;
        if (regular && lstat(outname.c_str(), &named) == 0 && same_file(opened, named))
            unlink(outname.c_str());
        return 1;
    }
    print_summary(stdout, summary);
    print_passed_over(stderr, summary);
    return 0;
}
