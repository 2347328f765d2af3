/* test_options.cpp -- the command-line reader: tables of command lines
 * with what each must give (the choices, where the positional arguments
 * start, or the one line of a refusal), and the generic reader on a table
 * of its own with every form of value (required, optional, short). */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// What one reading gave; the tests look at the line only when the outcome is ok.
struct parsed_line {
    parse_outcome outcome;
    command_line line;
};

// Takes the words by value, because argv points at the characters of these very strings.
parsed_line parse(std::vector<std::string> words) {
    // Inserted before any pointer is taken, since an insertion can move the strings. It also
    // shifts the numbering: the first word of a row is argv[1].
    words.insert(words.begin(), "cadscribe");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    // Ends the array as main's argv ends; argc does not count it.
    argv.push_back(nullptr);
    parsed_line p;
    p.outcome = parse_command_line(static_cast<int>(words.size()), argv.data(), &p.line);
    return p;
}

// first_positional is an index into argv, program name included, so a row without options has 1.
// On refused rows the choices are not compared.
struct line_case {
    std::vector<std::string> words;
    bool all;
    int64_t max_curves;
    int first_positional; /* -1: refused */
    const char *error;    /* the refusal's line */
};

// Options end at the first word that is not one, at a lone "-", or after "--", which is itself
// consumed. In "--all --max-curves 5 plan" the options fill argv[1] to argv[3], so the input name
// is at 4. 100000000 is the limit when --max-curves is absent. "-45" is an argument after the
// input name, but before it is read as the short option -4.
const line_case line_cases[] = {
    {{"plan", "0.01"}, false, 100000000, 1, ""},
    {{"plan", "0.01", "-45", "-1", "-2"}, false, 100000000, 1, ""},
    {{"--all", "plan", "0.01"}, true, 100000000, 2, ""},
    {{"--all", "--max-curves", "5", "plan", "0.01"}, true, 5, 4, ""},
    {{"--max-curves=0", "plan", "0.01"}, false, 0, 2, ""},
    {{"--max-curves=2147483647", "plan"}, false, 2147483647, 2, ""},
    {{"--", "--all", "0.01"}, false, 100000000, 2, ""},
    {{"--all", "--", "-plan", "0.01"}, true, 100000000, 3, ""},
    {{"-", "0.01"}, false, 100000000, 1, ""},
    {{"plan", "--all"}, false, 100000000, 1, ""}, /* after the input name: positional */
    {{}, false, 100000000, 1, ""},
    {{"--foo", "plan", "0.01"}, false, 0, -1, "cadscribe: unknown option --foo"},
    {{"--foo=bar", "plan"}, false, 0, -1, "cadscribe: unknown option --foo"},
    {{"--al", "plan"}, false, 0, -1, "cadscribe: unknown option --al"},
    {{"-x", "plan"}, false, 0, -1, "cadscribe: unknown option -x"},
    {{"-45", "plan"}, false, 0, -1, "cadscribe: unknown option -4"},
    {{"--bad\nname"}, false, 0, -1, "cadscribe: unknown option --bad?name"},
    {{"--all=yes", "plan"}, false, 0, -1, "cadscribe: option --all takes no value"},
    {{"--max-curves"}, false, 0, -1, "cadscribe: option --max-curves needs a value"},
    {{"--max-curves", "many", "plan"}, false, 0, -1,
     "cadscribe: option --max-curves needs a whole number from 0 to 2147483647, not 'many'"},
    {{"--max-curves=-1", "plan"}, false, 0, -1,
     "cadscribe: option --max-curves needs a whole number from 0 to 2147483647, not '-1'"},
    {{"--max-curves=2147483648", "plan"}, false, 0, -1,
     "cadscribe: option --max-curves needs a whole number from 0 to 2147483647, not '2147483648'"},
    {{"--max-curves=", "plan"}, false, 0, -1,
     "cadscribe: option --max-curves needs a whole number from 0 to 2147483647, not ''"},
    {{"--help=yes"}, false, 0, -1, "cadscribe: option --help takes no value"},
    {{"--version=1"}, false, 0, -1, "cadscribe: option --version takes no value"},
    {{"-o"}, false, 0, -1, "cadscribe: option -o needs a value"},
    {{"--output"}, false, 0, -1, "cadscribe: option --output needs a value"},
    {{"-h"}, false, 0, -1, "cadscribe: unknown option -h"},
    {{"--o", "x"}, false, 0, -1, "cadscribe: unknown option --o"}, /* no abbreviations */
};

TEST(Options, CommandLines) {
    for (const line_case &c : line_cases) {
        std::string shown;
        for (const std::string &w : c.words) shown += " " + w;
        SCOPED_TRACE(shown);
        parsed_line p = parse(c.words);
        // A refused row ends here: only the text of the refusal is compared.
        if (c.first_positional < 0) {
            EXPECT_FALSE(p.outcome.ok);
            EXPECT_EQ(p.outcome.error_text, c.error);
            continue;
        }
        ASSERT_TRUE(p.outcome.ok) << p.outcome.error_text;
        EXPECT_EQ(p.line.whole_drawing, c.all);
        EXPECT_EQ(p.line.max_curves, c.max_curves);
        EXPECT_EQ(p.line.first_positional, c.first_positional);
        // argc less the first index: "--all plan 0.01" makes 4 words with the program name, and 4
        // - 2 leaves 2 positional ones.
        EXPECT_EQ(p.line.positional_count,
                  static_cast<int>(c.words.size()) + 1 - c.first_positional);
    }
}

// An lc of 0 can stand for "not given" because the reader refuses 0 as a value.
struct regions_case {
    std::vector<std::string> words;
    int surfaces;
    bool layers;
    double lc;         /* 0: not given */
    const char *error; /* "" when accepted */
};

// surfaces is 0 without the option, 1 for the bare form and 2 for "=all". Its value counts only
// when attached with '=', whereas --lc also takes the next word. A length must be a number from
// its first character to its last: "2mm" and " 2" are both refused.
const regions_case regions_cases[] = {
    {{"--surfaces", "plan", "0.01"}, 1, false, 0, ""},
    {{"--surfaces=all", "plan"}, 2, false, 0, ""},
    {{"--surfaces", "all", "plan"}, 1, false, 0, ""}, /* "all" here is the input name */
    {{"--layers", "--surfaces", "plan"}, 1, true, 0, ""},
    {{"--layers", "plan"}, 0, true, 0, ""},
    {{"--lc=2.5", "plan"}, 0, false, 2.5, ""},
    {{"--lc", "1e-3", "--surfaces", "plan"}, 1, false, 1e-3, ""},
    {{"--surfaces=odd", "plan"}, 0, false, 0,
     "cadscribe: option --surfaces takes no value but 'all', not 'odd'"},
    {{"--surfaces=", "plan"}, 0, false, 0,
     "cadscribe: option --surfaces takes no value but 'all', not ''"},
    {{"--layers=yes", "plan"}, 0, false, 0, "cadscribe: option --layers takes no value"},
    {{"--lc"}, 0, false, 0, "cadscribe: option --lc needs a value"},
    {{"--lc=0", "plan"}, 0, false, 0, "cadscribe: option --lc needs a finite positive number, not '0'"},
    {{"--lc=-1", "plan"}, 0, false, 0, "cadscribe: option --lc needs a finite positive number, not '-1'"},
    {{"--lc=inf", "plan"}, 0, false, 0, "cadscribe: option --lc needs a finite positive number, not 'inf'"},
    {{"--lc=nan", "plan"}, 0, false, 0, "cadscribe: option --lc needs a finite positive number, not 'nan'"},
    {{"--lc=2mm", "plan"}, 0, false, 0, "cadscribe: option --lc needs a finite positive number, not '2mm'"},
    {{"--lc= 2", "plan"}, 0, false, 0, "cadscribe: option --lc needs a finite positive number, not ' 2'"},
};

TEST(Options, RegionsChoices) {
    for (const regions_case &c : regions_cases) {
        std::string shown;
        for (const std::string &w : c.words) shown += " " + w;
        SCOPED_TRACE(shown);
        parsed_line p = parse(c.words);
        // An empty error text marks a row that must be accepted.
        if (*c.error != '\0') {
            EXPECT_FALSE(p.outcome.ok);
            EXPECT_EQ(p.outcome.error_text, c.error);
            continue;
        }
        ASSERT_TRUE(p.outcome.ok) << p.outcome.error_text;
        EXPECT_EQ(p.line.surfaces, c.surfaces);
        EXPECT_EQ(p.line.layers, c.layers);
        EXPECT_EQ(p.line.has_lc, c.lc != 0);
        if (c.lc != 0) {
            // Exact equality holds as long as the text is read to the nearest double, which is
            // also what the literal in the table is.
            EXPECT_EQ(p.line.lc, c.lc);
        }
    }
}

/* -o and its forms, --help and --version: what each sets. */
struct output_case {
    std::vector<std::string> words;
    // Tells "--output=" from no output option at all, as the output text is empty in both cases.
    bool has_output;
    const char *output;
    bool help, version;
    int first_positional;
};

// A required value takes the next word whatever it looks like, so after "-o --help" the help flag
// stays false and the input name is at 3. When no positional word is left the index equals argc:
// "--help" alone gives 2.
const output_case output_cases[] = {
    {{"-o", "x.geo", "plan", "0.01"}, true, "x.geo", false, false, 3},
    {{"-ox.geo", "plan", "0.01"}, true, "x.geo", false, false, 2},
    {{"--output=x.geo", "plan", "0.01"}, true, "x.geo", false, false, 2},
    {{"--output", "x.geo", "plan", "0.01"}, true, "x.geo", false, false, 3},
    {{"-o", "-", "plan", "0.01"}, true, "-", false, false, 3},
    {{"-o-", "plan", "0.01"}, true, "-", false, false, 2},
    {{"-o", "--help", "plan"}, true, "--help", false, false, 3}, /* a value, not an option */
    {{"-o", "a", "-o", "b", "plan"}, true, "b", false, false, 5}, /* the last one counts */
    {{"--output=", "plan"}, true, "", false, false, 2},
    {{"plan", "-o", "x"}, false, "", false, false, 1},
    {{"--help"}, false, "", true, false, 2},
    {{"--version", "plan", "0.01"}, false, "", false, true, 2},
    {{"--help", "--version"}, false, "", true, true, 3},
    {{"--", "--help"}, false, "", false, false, 2},
};

TEST(Options, OutputHelpVersion) {
    for (const output_case &c : output_cases) {
        std::string shown;
        for (const std::string &w : c.words) shown += " " + w;
        SCOPED_TRACE(shown);
        parsed_line p = parse(c.words);
        // Every row here must be accepted; a refusal ends the whole test, not just its row.
        ASSERT_TRUE(p.outcome.ok) << p.outcome.error_text;
        EXPECT_EQ(p.line.has_output, c.has_output);
        EXPECT_EQ(p.line.output, c.output);
        EXPECT_EQ(p.line.help, c.help);
        EXPECT_EQ(p.line.version, c.version);
        EXPECT_EQ(p.line.first_positional, c.first_positional);
    }
}

/* A table of its own, with an option of each form. */
const option_entry test_table[] = {
    {"flag", 'f', option_value::none, 1, true},
    {"out", 'o', option_value::required, 2, true},
    {"mode", '\0', option_value::optional, 3, true},
    {"later", 'l', option_value::none, 4, false},
};

// Expected results as strings, so that the order of the options and the way the reading ends are
// compared in one go.
struct step_case {
    std::vector<std::string> words;
    /* the options found, as "id=value" ("id" without a value), then
     * "@k" with the first positional words[k], or "!error" */
    std::vector<std::string> found;
};

// Rows read against test_table. "--flag -o x a" gives id 1, then id 2 with "x", then "@3" as "a"
// is words[3]. A long option is split at its first '=', so "--out=x=y" has the value "x=y". Short
// flags cannot be joined: "-fl" is refused whole. "later" has false in its last field and is
// reported as unknown under both its names.
const step_case step_cases[] = {
    {{"-f", "a"}, {"1", "@1"}},
    {{"--flag", "-o", "x", "a"}, {"1", "2=x", "@3"}},
    {{"-ox", "a"}, {"2=x", "@1"}},
    {{"--out=x=y", "a"}, {"2=x=y", "@1"}},
    {{"--out", "--flag", "a"}, {"2=--flag", "@2"}},
    {{"--out="}, {"2=", "@1"}},
    {{"--mode", "a"}, {"3", "@1"}},
    {{"--mode=all", "a"}, {"3=all", "@1"}},
    {{"-o"}, {"!cadscribe: option -o needs a value"}},
    {{"--out"}, {"!cadscribe: option --out needs a value"}},
    {{"--flag=1"}, {"!cadscribe: option --flag takes no value"}},
    {{"-fl"}, {"!cadscribe: unknown option -fl"}},
    {{"--later"}, {"!cadscribe: unknown option --later"}},
    {{"-l"}, {"!cadscribe: unknown option -l"}},
    {{"--", "-f"}, {"@1"}},
    {{"-f", "--", "--", "a"}, {"1", "@2"}}, /* the second "--" is an argument */
};

TEST(Options, GenericReader) {
    for (const step_case &c : step_cases) {
        // A copy, because the row is const while argv needs writable characters and a program name
        // in front.
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "prog");
        std::string shown;
        for (const std::string &w : c.words) shown += " " + w;
        SCOPED_TRACE(shown);
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        // Starts past the program name and lives outside the loop: next_option moves it on, and
        // each call continues from there.
        int index = 1;
        std::vector<std::string> got;
        for (;;) {
            // Declared inside the loop so that no value or flag from one option is carried into
            // the next.
            const option_entry *entry = nullptr;
            std::string value, error;
            bool given = false;
            // The 4 is the number of entries in test_table and has to change with it. A negative
            // step is a refusal, 0 means no options are left, and a positive one is an option
            // found.
            int step = next_option(static_cast<int>(words.size()), argv.data(), &index, test_table,
                                   4, &entry, &value, &given, &error);
            // Options found before the refusal stay in the list, ahead of the error.
            if (step < 0) {
                got.push_back("!" + error);
                break;
            }
            if (step == 0) {
                // Less 1 because words[0] of the row is argv[1]. For "--out=" the index ends at 2,
                // giving "@1", one past the row's only word.
                got.push_back("@" + std::to_string(index - 1));
                break;
            }
            // given, not an empty value, decides on the '=': "--out=" becomes "2=" but a bare
            // "--mode" becomes "3".
            got.push_back(std::to_string(entry->id) + (given ? "=" + value : ""));
        }
        EXPECT_EQ(got, c.found);
    }
}

} // namespace
