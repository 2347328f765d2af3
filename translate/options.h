/* options.h -- the command line: GNU-style options before the positional
 * arguments `infile[.dxf] tol [rot] [xtrans] [ytrans]`, read into one
 * record.
 *
 * Options start with '-' and come first; the first argument that is not an
 * option (a lone "-" is not one) and everything after it are positional, so
 * a negative rotation after the input name stays a number. "--" ends the
 * options. A long option takes its value as "--name=VALUE" or as the next
 * argument when it requires one; a short one as "-oVALUE" or "-o VALUE".
 * Every option of the table is known to the parser; one that this build
 * does not carry out yet is refused as unknown. */
#ifndef CADSCRIBE_OPTIONS_H
#define CADSCRIBE_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "cadscribe.h"

#include "cadscribe.h"

/* What an option does with a value. */
enum class option_value : uint8_t { none, required, optional };

/* One row of an option table. */
struct option_entry {
    const char *long_name; /* without "--"; never null */
    char short_name;       /* '\0' when it has none */
    option_value value;
    int id;                /* handed back with each occurrence */
    bool built;            /* false: refused as unknown */
};

enum option_id {
    OPTION_ALL,        /* --all */
    OPTION_MAX_CURVES, /* --max-curves N */
    OPTION_HELP,       /* --help */
    OPTION_VERSION,    /* --version */
    OPTION_OUTPUT,     /* -o FILE, --output=FILE */
    OPTION_SURFACES,   /* --surfaces[=all] */
    OPTION_LAYERS,     /* --layers */
    OPTION_LC,         /* --lc=VALUE */
    OPTION_LC_UNIFORM, /* --lc-uniform */
    OPTION_LC_MIN,     /* --lc-min=VALUE */
    OPTION_LC_LAYER,   /* --lc-layer=GLOB=VALUE */
    OPTION_UNITS,      /* --units=UNIT */
    OPTION_FROM_UNITS, /* --from-units=UNIT */
    OPTION_LAYER,      /* --layer=GLOB */
    OPTION_SKIP_LAYER, /* --skip-layer=GLOB */
};

/* The choices of one command line. */
struct command_line {
    bool whole_drawing = false;         /* --all */
    int64_t max_curves = 100000000;     /* --max-curves */
    bool help = false, version = false; /* --help, --version */
    bool has_output = false;            /* -o, --output */
    std::string output;
    int surfaces = 0;                   /* 0 none, 1 --surfaces, 2 --surfaces=all */
    bool layers = false;                /* --layers */
    bool has_lc = false;                /* --lc */
    double lc = 0;
    bool lc_uniform = false;            /* --lc-uniform */
    double lc_min = 0;                  /* --lc-min; 0 when not given */
    std::vector<layer_size> lc_layers;  /* --lc-layer, in order */
    std::string units, from_units;      /* --units, --from-units; "" when not given */
    std::vector<std::string> layer_globs, skip_layer_globs; /* --layer, --skip-layer */
    int first_positional = 0;           /* index into argv */
    int positional_count = 0;
};

/* The outcome of reading a command line; error_text names what was wrong
 * (an option, or an option and its value) for the one line the driver
 * prints. */
struct parse_outcome {
    bool ok = true;
    std::string error_text;
};

/* One step of the generic reader: the option found at argv[*index] (its
 * entry and value, value_given false when it has none), *index moved past
 * it. Answers 1 for an option, 0 at the first positional argument (*index
 * left on it, past a "--"), -1 with *error set for an unknown option, a
 * missing value or a value given to an option that takes none. */
int next_option(int argc, char *const *argv, int *index, const option_entry *table,
                int table_size, const option_entry **found, std::string *value,
                bool *value_given, std::string *error);

/* The program's option table, its rows (those refused as unknown among
 * them) counted in *count. */
const option_entry *program_option_table(int *count);

/* Reads the whole command line with the program's option table into *line.
 * On failure answers ok false and the text of the one line to print. */
parse_outcome parse_command_line(int argc, char *const *argv, command_line *line);

/* The run a parsed command line asks for: its options, and the positional
 * tol [rot] [xtrans] [ytrans] (count of them, at least tol) read as strtod
 * reads them, in single precision and, for --all, in double. helpers is
 * 0: the threads are the caller's choice. */
run_parameters run_parameters_of(const command_line &line, const char *const *positional,
                                 int count);

/* The text --help prints: the usage line with program as the name, what
 * the program does, and one line for each option of the table (one that
 * this build does not carry out says so). */
std::string help_text(const char *program);

#endif
