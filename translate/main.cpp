/* main.cpp -- the driver: options and arguments, file names, opening and
 * closing the files, the exit status. The translation itself is
 * translate_drawing.
 *
 * The report (the banner, the usage and failure lines, the bounding box and
 * the summary) goes to standard output, or to standard error when the
 * script itself goes to standard output ("-o -"). A report that cannot be
 * written makes the status 1, with one line on standard error when the
 * report was standard output; a complete script stays. */
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cadscribe.h"
#include "options.h"
#include "run_helpers.h"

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

/* Emptying a file of many megabytes keeps the kernel busy for a while (some
 * 60 ms for a 100 MB script), and a run that writes over its last script
 * would wait for it before reading a line. So an existing script may be
 * emptied on a thread of its own while the drawing is read; the
 * translator waits for it before its first write (prepare_output). */
struct output_emptying {
    int fd;
    bool started; /* the thread runs or has not been joined yet */
    bool failed;  /* ftruncate failed */
    pthread_t thread;
};

/* Below this size a file is emptied at once, as it is opened. */
const off_t EMPTIED_APART_MIN = 1 << 20;

void *empty_output(void *argument) {
    output_emptying *emptying = static_cast<output_emptying *>(argument);
    emptying->failed = ftruncate(emptying->fd, 0) != 0;
    return nullptr;
}

/* Waits for the emptying; false when the file could not be emptied. */
bool output_emptied(void *context) {
    output_emptying *emptying = static_cast<output_emptying *>(context);
    if (emptying->started) {
        pthread_join(emptying->thread, nullptr);
        emptying->started = false;
    }
    return !emptying->failed;
}

/* The script's file, opened for writing as fopen's "w" does, except that
 * an existing regular file of EMPTIED_APART_MIN bytes or more is emptied
 * by a thread of its own when apart is true (output_emptied waits for it).
 * Null when it cannot be opened (errno set). */
FILE *open_script(const std::string &name, bool apart, output_emptying *emptying) {
    emptying->started = emptying->failed = false;
    if (!apart) return fopen(name.c_str(), "w");
    int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return nullptr;
    struct stat opened;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size > 0) {
        emptying->fd = fd;
        emptying->started = opened.st_size >= EMPTIED_APART_MIN &&
                            pthread_create(&emptying->thread, nullptr, empty_output, emptying) == 0;
        if (!emptying->started) empty_output(emptying);
    }
    FILE *out = fdopen(fd, "w");
    if (out == nullptr) {
        output_emptied(emptying);
        close(fd);
    }
    return out;
}

const char BANNER[] = "cadscribe, an AutoCad DXF to Veltra GEO file translator\n";

/* The status to exit with once everything was said on report: status when
 * all of it reached its destination, else 1, with one line on standard
 * error when report is standard output. */
int finish(FILE *report, int status) {
    bool written = fflush(report) == 0 && !ferror(report);
    if (written) return status;
    if (report == stdout) fputs("Cannot write standard output\n", stderr);
    return 1;
}

/* The files of one run: the input, the script and where the report goes. */
struct run_files {
    std::string inname, outname;
    FILE *in = nullptr;
    FILE *out = nullptr;
    bool script_to_stdout = false; /* "-o -" */
    FILE *report = stdout;         /* standard error when the script is on standard output */
    output_emptying emptying{};
};

/* Opens the input named by the argument (".dxf" added as input_name
 * says); false, with the line said on the report, when it cannot be. */
bool open_input(run_files *f, const char *argument) {
    f->inname = input_name(argument);
    f->in = fopen(f->inname.c_str(), "r");
    if (f->in != nullptr) return true;
    fprintf(f->report, "Cannot open input file %s\n", f->inname.c_str());
    return false;
}

/* Opens the script: to the name derived from the input's, to the file -o
 * names, or to standard output; never onto the input itself. Sets the
 * run's threads from the input's size (a regular file's only: the size of
 * anything else is unknown). False, the input closed and the line said,
 * when the script cannot be opened. */
bool open_output(run_files *f, const command_line &options, run_parameters *params) {
    f->outname = !options.has_output ? output_name(f->inname) : options.output;
    struct stat input_stat, output_stat;
    bool input_known = fstat(fileno(f->in), &input_stat) == 0;
    bool output_known = f->script_to_stdout ? fstat(STDOUT_FILENO, &output_stat) == 0
                                            : stat(f->outname.c_str(), &output_stat) == 0;
    if (input_known && output_known && same_file(input_stat, output_stat)) {
        fprintf(f->report, "Cannot create output file %s: it is the input file\n", f->outname.c_str());
        fclose(f->in);
        return false;
    }
    params->helpers = helpers_for_input(
        input_known && S_ISREG(input_stat.st_mode) ? static_cast<int64_t>(input_stat.st_size) : -1);
    params->work_helpers = helpers_for_work();
    f->out = f->script_to_stdout ? stdout : open_script(f->outname, params->helpers > 0, &f->emptying);
    if (f->out == nullptr) {
        fprintf(f->report, "Cannot create output file %s\n", f->outname.c_str());
        fclose(f->in);
        return false;
    }
    if (!f->script_to_stdout) {
        params->prepare_output = output_emptied;
        params->prepare_output_context = &f->emptying;
    }
    return true;
}

/* The line a failed translation ends with (on the report, or on standard
 * error for memory). */
void print_failure(const run_files &f, translate_status status, const run_parameters &params,
                   const translate_summary &summary) {
    if (status == TRANSLATE_READ_ERROR) fprintf(f.report, "Cannot read input file %s\n", f.inname.c_str());
    if (status == TRANSLATE_WRITE_ERROR) {
        if (f.script_to_stdout)
            fputs("Cannot write standard output\n", f.report);
        else
            fprintf(f.report, "Cannot write output file %s\n", f.outname.c_str());
    }
    if (status == TRANSLATE_TOO_MANY_CURVES) print_too_many_curves(f.report, params);
    if (status == TRANSLATE_TOO_MANY_PIECES) print_too_many_pieces(f.report, params);
    if (status == TRANSLATE_NO_UNITS) print_no_units(f.report);
    if (status == TRANSLATE_NO_MEMORY) print_out_of_memory(stderr, summary);
}

/* Closes a complete script written to a file; false, with the line said
 * and the script removed when it is a regular file under its name, when
 * the last of it could not be written. */
bool close_script(const run_files &f) {
    struct stat opened;
    bool regular = fstat(fileno(f.out), &opened) == 0 && S_ISREG(opened.st_mode);
    if (fclose(f.out) == 0) return true;
    fprintf(f.report, "Cannot write output file %s\n", f.outname.c_str());
    struct stat named;
    if (regular && lstat(f.outname.c_str(), &named) == 0 && same_file(opened, named))
        unlink(f.outname.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    /* Beyond a file-size limit a write fails and the partial script is
     * removed, as when the disk is full, instead of the signal ending the
     * run with the partial script left behind. A reader that has gone away
     * (a closed pipe) makes a write fail with EPIPE in the same way, so the
     * run ends with its message and status 1, never silently by a signal
     * partway through the script. */
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    const char *program = argc > 0 && argv[0] != nullptr ? argv[0] : "cadscribe";
    command_line options;
    parse_outcome parsed = parse_command_line(argc, argv, &options);
    /* --help and --version print only what they were asked for */
    if (parsed.ok && options.help) {
        fputs(help_text(program).c_str(), stdout);
        return finish(stdout, 0);
    }
    if (parsed.ok && options.version) {
        fputs("cadscribe " CADSCRIBE_VERSION "\n", stdout);
        return finish(stdout, 0);
    }
    run_files f;
    f.script_to_stdout = parsed.ok && options.has_output && options.output == "-";
    f.report = f.script_to_stdout ? stderr : stdout;
    fputs(BANNER, f.report);
    if (!parsed.ok) {
        fflush(f.report); /* the banner before the line that names the fault */
        fprintf(stderr, "%s\n", parsed.error_text.c_str());
    }
    if (!parsed.ok || options.positional_count < 2) {
        fprintf(f.report, "Usage: %s infile[.dxf] tol [rot] [xtrans] [ytrans]\n", program);
        return finish(f.report, 1);
    }
    char **positional = argv + options.first_positional;
    run_parameters params =
        run_parameters_of(options, positional + 1, options.positional_count - 1);
    if (!open_input(&f, positional[0]) || !open_output(&f, options, &params)) return finish(f.report, 1);

    translate_summary summary;
    translate_status status = translate_drawing(f.in, f.out, f.inname.c_str(), params, &summary);
    if (!f.script_to_stdout) output_emptied(&f.emptying);
    fclose(f.in);
    if (status != TRANSLATE_OK) {
        print_failure(f, status, params, summary);
        if (!f.script_to_stdout) discard_script(f.out, f.outname);
        return finish(f.report, 1);
    }
    if (!f.script_to_stdout && !close_script(f)) return finish(f.report, 1);
    print_summary(f.report, summary);
    print_passed_over(stderr, summary);
    return finish(f.report, 0);
}
