/* options.cpp -- the option table and the GNU-style reader of options.h.
 * The reader never looks past the first positional argument, so that the
 * positional arguments are read exactly as they always were. */
#include "options.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "one_line.h"
#include "regions.h"
#include "units.h"

namespace {

/* The program's options. A row whose built is false is known by name, so
 * that its syntax is settled, but refused as unknown until it does
 * something. */
const option_entry program_options[] = {
    {"all", '\0', option_value::none, OPTION_ALL, true},
    {"max-curves", '\0', option_value::required, OPTION_MAX_CURVES, true},
    {"help", '\0', option_value::none, OPTION_HELP, true},
    {"version", '\0', option_value::none, OPTION_VERSION, true},
    {"output", 'o', option_value::required, OPTION_OUTPUT, true},
    {"surfaces", '\0', option_value::optional, OPTION_SURFACES, true},
    {"layers", '\0', option_value::none, OPTION_LAYERS, true},
    {"lc", '\0', option_value::required, OPTION_LC, true},
    {"lc-uniform", '\0', option_value::none, OPTION_LC_UNIFORM, true},
    {"lc-min", '\0', option_value::required, OPTION_LC_MIN, true},
    {"lc-layer", '\0', option_value::required, OPTION_LC_LAYER, true},
    {"units", '\0', option_value::required, OPTION_UNITS, true},
    {"from-units", '\0', option_value::required, OPTION_FROM_UNITS, true},
    {"layer", '\0', option_value::required, OPTION_LAYER, true},
    {"skip-layer", '\0', option_value::required, OPTION_SKIP_LAYER, true},
};
// Taken from the array itself, so a new row needs no count changed by hand.
const int program_option_count = sizeof program_options / sizeof program_options[0];

/* The help's line of each option, in the order the help lists them: its
 * form and what it does. */
struct option_help {
    // Ties the line to its row in program_options, where help_text looks up whether the option is
    // built.
    int id;
    const char *form;
    const char *text;
};
// Forms without a short name begin with four spaces, the width of "-o, ", so that the long names
// line up.
const option_help program_help[] = {
    {OPTION_OUTPUT, "-o, --output=FILE", "write the script to FILE; -: standard output"},
    {OPTION_ALL, "    --all", "convert the whole drawing"},
    {OPTION_MAX_CURVES, "    --max-curves N", "at most N curves (--all, --surfaces)"},
    {OPTION_SURFACES, "    --surfaces[=all]", "write closed regions as surfaces, report open ends"},
    {OPTION_LAYERS, "    --layers", "a named group for each layer"},
    {OPTION_LC, "    --lc=VALUE", "the global mesh size lc"},
    {OPTION_LC_UNIFORM, "    --lc-uniform", "lc at every point (--surfaces sizes by feature)"},
    {OPTION_LC_MIN, "    --lc-min=VALUE", "no point's size below VALUE (default lc/1000)"},
    {OPTION_LC_LAYER, "    --lc-layer=GLOB=VALUE", "size at most VALUE on matching layers"},
    {OPTION_UNITS, "    --units=UNIT", "the script in UNIT (mm, cm, m, in, ft, ...)"},
    {OPTION_FROM_UNITS, "    --from-units=UNIT", "with --units: the drawing's unit, not its header's"},
    {OPTION_LAYER, "    --layer=GLOB", "convert only the layers GLOB matches"},
    {OPTION_SKIP_LAYER, "    --skip-layer=GLOB", "pass over the layers GLOB matches"},
    {OPTION_HELP, "    --help", "print this help and exit"},
    {OPTION_VERSION, "    --version", "print the version and exit"},
};

std::string unknown(const std::string &option) {
    return "cadscribe: unknown option " + shown_on_one_line(option);
}

/* "--name" or "-c", as the messages show the option. */
std::string spelled(const option_entry &entry, bool as_long) {
    if (as_long) return std::string("--") + entry.long_name;
    return std::string("-") + entry.short_name;
}

/* A whole decimal number from 0 to 2^31 - 1 (the largest curve number). */
bool whole_number(const std::string &text, int64_t *out) {
    // At most ten digits keep n below 10^10, so the int64_t sum cannot overflow. Leading zeros
    // count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    int64_t n = 0;
    for (char c : text) {
        // Signs, blanks and decimal points are refused along with letters, so "-1" and "1e3" both
        // fail.
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // Ten digits can still exceed the limit: 2147483648 gets this far and is refused here.
    if (n > INT32_MAX) return false;
    *out = n;
    return true;
}

/* An --lc-layer value, GLOB=VALUE split at its last '=', appended to
 * sizes; false when the glob is empty or VALUE no finite positive number. */
bool read_layer_size(const std::string &text, std::vector<layer_size> *sizes) {
    // Splitting at the last '=' lets the glob hold one itself: "a=b=0.5" is glob "a=b" with size
    // 0.5.
    size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) return false;
    layer_size wanted{text.substr(0, equals), 0};
    // The entry is appended only after its number has been read, so a refused value leaves sizes
    // as it was.
    if (!regions_parse_lc(text.c_str() + equals + 1, &wanted.size)) return false;
    sizes->push_back(wanted);
    return true;
}

/* What next_option answers for "--name" or "--name=VALUE" at argv[*index]. */
int next_long_option(int argc, char *const *argv, int *index, const option_entry *table,
                     int table_size, const option_entry **found, std::string *value,
                     bool *value_given, std::string *error) {
    const char *arg = argv[*index];
    const char *name = arg + 2;
    const char *equals = strchr(name, '=');
    // The name ends at '=' or at the end of the argument: "--lc=2" gives length 2, and the
    // comparison below sees just "lc".
    size_t length = equals != nullptr ? static_cast<size_t>(equals - name) : strlen(name);
    const option_entry *entry = nullptr;
    // The whole name must match, length included, so abbreviations are not read: "--lay" matches
    // neither layer nor layers.
    for (int i = 0; i < table_size; ++i)
        if (strlen(table[i].long_name) == length && memcmp(table[i].long_name, name, length) == 0)
            entry = &table[i];
    // The message shows the argument up to its '=', leaving the value out; 2 + length counts the
    // dashes.
    if (entry == nullptr || !entry->built) {
        *error = unknown(std::string(arg, 2 + length));
        return -1;
    }
    // Stepping past the option first makes *index the place of a separate value, and already the
    // right place to go on from when there is none.
    ++*index;
    // An '=' with nothing after it still counts as a value given, an empty one; whether that will
    // do is left to take_option.
    if (equals != nullptr) {
        if (entry->value == option_value::none) {
            *error = "cadscribe: option " + spelled(*entry, true) + " takes no value";
            return -1;
        }
        *value = equals + 1;
        *value_given = true;
    } else if (entry->value == option_value::required) {
        // The next argument is the value whatever it looks like, so "--output --all" names a file
        // "--all". An optional value is read only after '=': in "--surfaces all" the word "all"
        // ends the options as the first positional.
        if (*index >= argc || argv[*index] == nullptr) {
            *error = "cadscribe: option " + spelled(*entry, true) + " needs a value";
            return -1;
        }
        *value = argv[(*index)++];
        *value_given = true;
    }
    *found = entry;
    return 1;
}

/* What next_option answers for a short option at argv[*index]: "-o FILE"
 * or "-oFILE". */
int next_short_option(int argc, char *const *argv, int *index, const option_entry *table,
                      int table_size, const option_entry **found, std::string *value,
                      bool *value_given, std::string *error) {
    const char *arg = argv[*index];
    const option_entry *entry = nullptr;
    // Rows with '\0' have no short form and are skipped.
    for (int i = 0; i < table_size; ++i)
        if (table[i].short_name != '\0' && table[i].short_name == arg[1]) entry = &table[i];
    if (entry == nullptr || !entry->built) {
        *error = unknown(std::string(arg, 2));
        return -1;
    }
    ++*index;
    // Text directly after the letter is the value as it stands, with no '=' taken off: "-o=x"
    // gives "=x". Otherwise a required value is the next argument.
    if (entry->value == option_value::none) {
        if (arg[2] != '\0') { /* "-xy": clusters are not read */
            *error = unknown(arg);
            return -1;
        }
    } else if (arg[2] != '\0') {
        *value = arg + 2;
        *value_given = true;
    } else if (entry->value == option_value::required) {
        if (*index >= argc || argv[*index] == nullptr) {
            *error = "cadscribe: option " + spelled(*entry, false) + " needs a value";
            return -1;
        }
        *value = argv[(*index)++];
        *value_given = true;
    }
    *found = entry;
    return 1;
}

} // namespace

// Returns 1 with *found set and *index past the option and its value, 0 when the options have
// ended with *index at the first positional, and -1 with *error filled. Call it again with the
// same index until it returns something other than 1.
int next_option(int argc, char *const *argv, int *index, const option_entry *table,
                int table_size, const option_entry **found, std::string *value,
                bool *value_given, std::string *error) {
    if (*index >= argc) return 0;
    const char *arg = argv[*index];
    if (arg == nullptr || arg[0] != '-' || arg[1] == '\0') return 0; /* positional, or "-" */
    // The "--" itself is stepped over, so a file name that starts with '-' can follow it as a
    // positional.
    if (strcmp(arg, "--") == 0) {
        ++*index;
        return 0;
    }
    *value_given = false;
    // Cleared on each call, so that an option without a value does not show the one before it.
    value->clear();
    // The second character chooses the reader; it is not '\0' here, which the short reader relies
    // on when it looks at arg[1].
    return (arg[1] == '-' ? next_long_option : next_short_option)(argc, argv, index, table, table_size,
                                                                   found, value, value_given, error);
}

// The table is static: the pointer stays valid for the whole run and the caller frees nothing.
const option_entry *program_option_table(int *count) {
    *count = program_option_count;
    return program_options;
}

namespace {

/* Files one option of the command line (value as given, given whether it
 * came with one) into *line; the error line when its value will not do,
 * else empty. */
std::string take_option(const option_entry &entry, const std::string &value, bool given,
                        command_line *line) {
    // Messages from here use the long name, even when the option was typed as "-o".
    const std::string option = std::string("cadscribe: option --") + entry.long_name;
    // When an option is repeated, the last value stands, except that globs and layer sizes add up
    // in the order given. A new table row needs a case here, or it would be accepted without
    // effect.
    switch (entry.id) {
    case OPTION_ALL: line->whole_drawing = true; break;
    case OPTION_MAX_CURVES:
        if (!whole_number(value, &line->max_curves))
            return option + " needs a whole number from 0 to 2147483647, not '" + shown_on_one_line(value) + "'";
        break;
    case OPTION_HELP: line->help = true; break;
    case OPTION_VERSION: line->version = true; break;
    case OPTION_OUTPUT:
        line->has_output = true;
        line->output = value;
        break;
    case OPTION_SURFACES:
        // Testing given as well as value tells a bare "--surfaces" from "--surfaces=", whose empty
        // value is refused.
        if (given && value != "all") return option + " takes no value but 'all', not '" + shown_on_one_line(value) + "'";
        // 1 stands for the plain option, 2 for "=all".
        line->surfaces = given ? 2 : 1;
        break;
    case OPTION_LAYERS: line->layers = true; break;
    case OPTION_LC:
        if (!regions_parse_lc(value.c_str(), &line->lc))
            return option + " needs a finite positive number, not '" + shown_on_one_line(value) + "'";
        // Set only once the value has been read; run_parameters_of uses line->lc only when this is
        // true.
        line->has_lc = true;
        break;
    case OPTION_LC_UNIFORM: line->lc_uniform = true; break;
    case OPTION_LC_MIN:
        if (!regions_parse_lc(value.c_str(), &line->lc_min))
            return option + " needs a finite positive number, not '" + shown_on_one_line(value) + "'";
        break;
    case OPTION_LC_LAYER:
        if (!read_layer_size(value, &line->lc_layers))
            return option + " needs GLOB=VALUE, a layer glob and a finite positive number, not '" +
                   shown_on_one_line(value) + "'";
        break;
    case OPTION_LAYER:
    case OPTION_SKIP_LAYER:
        if (value.empty()) return option + " needs a layer glob, not ''";
        (entry.id == OPTION_LAYER ? line->layer_globs : line->skip_layer_globs).push_back(value);
        break;
    case OPTION_UNITS:
    case OPTION_FROM_UNITS:
        // The name is checked here, but the text is stored as typed, so whoever uses it has to
        // look the unit up again.
        if (unit_by_name(value) == nullptr)
            return option + " needs a unit (" + unit_names() + "), not '" + shown_on_one_line(value) + "'";
        (entry.id == OPTION_UNITS ? line->units : line->from_units) = value;
        break;
    }
    // The empty string means success; parse_command_line tests for just that.
    return std::string();
}

} // namespace

parse_outcome parse_command_line(int argc, char *const *argv, command_line *line) {
    parse_outcome outcome;
    // argv[0], the program's name, is skipped.
    int index = 1;
    for (;;) {
        const option_entry *entry = nullptr;
        std::string value, error;
        bool given = false;
        int step = next_option(argc, argv, &index, program_options, program_option_count, &entry,
                               &value, &given, &error);
        if (step == 0) break;
        // entry is set only when step is positive. On -1 error already holds the message, so both
        // kinds of failure meet in the test below.
        if (step > 0) error = take_option(*entry, value, given, line);
        // The first error ends the reading; *line then keeps what earlier options filed, while its
        // positional fields are not set.
        if (!error.empty()) {
            outcome.ok = false;
            outcome.error_text = error;
            return outcome;
        }
    }
    line->first_positional = index;
    // For "cadscribe --all -o a.geo in.dxf 0.01" argc is 6 and index stops at 4, which leaves 2
    // positionals.
    line->positional_count = argc - index;
    return outcome;
}

// positional begins at tol, so the caller passes the arguments after infile.
run_parameters run_parameters_of(const command_line &line, const char *const *positional,
                                 int count) {
    double numbers[4] = {0, 0, 0, 0}; /* tol, rot, xtrans, ytrans */
    // Missing numbers stay 0, text that is no number reads as 0 as well, and arguments past the
    // fourth are ignored.
    for (int k = 0; k < count && k < 4; ++k) numbers[k] = strtod(positional[k], nullptr);
    run_parameters params = {numbers[0], numbers[1], numbers[2], numbers[3], 0};
    params.whole_drawing = line.whole_drawing;
    params.max_curves = line.max_curves;
    params.surfaces = line.surfaces;
    params.layers = line.layers;
    // 0 stands for no --lc given, which no accepted value can be confused with, since those are
    // positive.
    params.lc = line.has_lc ? line.lc : 0;
    params.lc_uniform = line.lc_uniform;
    params.lc_min = line.lc_min;
    params.lc_layers = line.lc_layers;
    params.layer_globs = line.layer_globs;
    params.skip_layer_globs = line.skip_layer_globs;
    params.units = line.units;
    params.from_units = line.from_units;
    return params;
}

std::string help_text(const char *program) {
    std::string text = std::string("Usage: ") + program +
                       " [options] infile[.dxf] tol [rot] [xtrans] [ytrans]\n"
                       "Translates the DXF drawing infile into a geometry script named after it\n"
                       "(.geo): points closer than tol merge; rot turns (degrees), xtrans and\n"
                       "ytrans shift. Options come before infile; \"--\" ends them.\n";
    for (const option_help &line : program_help) {
        bool built = false;
        // Matched by id, since the help has an order of its own; a line whose id has no row would
        // be marked as not in this build.
        for (const option_entry &entry : program_options)
            if (entry.id == line.id) built = entry.built;
        std::string form = std::string("  ") + line.form;
        // Pads the form to 28 columns so that the texts line up: the -o form is 19 wide with its
        // indent and gets 9 spaces. A form of 28 or more gets one space, so it never touches its
        // text.
        form.resize(form.size() < 28 ? 28 : form.size() + 1, ' ');
        text += form + line.text + (built ? "" : " (not in this build)") + "\n";
    }
    return text;
}
