/* script_reader.cpp -- the geometry script read back into tables
 * (script_reader.h). One statement per line, as the translator writes
 * them; comments, blank lines and assignments of variables are read as
 * the mesh generator reads them, and a line of any other form is kept as
 * the first one unread. */
#include "script_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

/* One line being read: the text at [p, end). */
struct cursor {
    // p only moves forward as tokens are taken, and end is the line's newline or the end of the
    // text. Nothing is read at end, so the text needs no terminating null.
    const char *p, *end;
};

// A carriage return counts as a space, so lines ending in "\r\n" read like those ending in "\n".
// The newline itself never gets here, because read_script cuts the lines at it.
void skip_space(cursor *c) {
    while (c->p < c->end && (*c->p == ' ' || *c->p == '\t' || *c->p == '\r')) ++c->p;
}

bool at_end(cursor *c) {
    skip_space(c);
    return c->p == c->end;
}

bool identifier_char(char ch) {
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
}

/* Takes the punctuation ch, after spaces. */
bool take(cursor *c, char ch) {
    skip_space(c);
    // A refusal has moved the cursor past spaces at most, so callers can try one character after
    // another at the same place.
    if (c->p == c->end || *c->p != ch) return false;
    ++c->p;
    return true;
}

/* Takes the whole word (not the start of a longer name), after spaces. */
bool take_word(cursor *c, const char *word) {
    skip_space(c);
    size_t n = strlen(word);
    if (static_cast<size_t>(c->end - c->p) < n || memcmp(c->p, word, n) != 0) return false;
    // "Line" is taken from "Line(1)" but not from "Line2" or "Line_a", which stay whole and can
    // still be read as variable names.
    if (c->p + n < c->end && identifier_char(c->p[n])) return false;
    c->p += n;
    return true;
}

bool take_identifier(cursor *c, std::string *name) {
    skip_space(c);
    const char *start = c->p;
    if (c->p == c->end || !(std::isalpha(static_cast<unsigned char>(*c->p)) || *c->p == '_'))
        return false;
    while (c->p < c->end && identifier_char(*c->p)) ++c->p;
    name->assign(start, c->p);
    return true;
}

/* A whole number, with a sign when signed. */
bool take_integer(cursor *c, bool signed_, int64_t *value) {
    skip_space(c);
    bool negative = false;
    // The sign must touch its digits: "-5" is read, "- 5" is refused.
    if (signed_ && c->p < c->end && (*c->p == '-' || *c->p == '+')) negative = *c->p++ == '-';
    if (c->p == c->end || !std::isdigit(static_cast<unsigned char>(*c->p))) return false;
    int64_t v = 0;
    while (c->p < c->end && std::isdigit(static_cast<unsigned char>(*c->p))) {
        // Checked before the multiplication, so v never overflows: the largest v let through is
        // 922337203685477579, which with a last digit of 9 gives 9223372036854775799, still below
        // INT64_MAX. The few larger values that would fit are refused too.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (*c->p++ - '0');
    }
    *value = negative ? -v : v;
    return true;
}

/* "{a, b, ...}" of whole numbers, appended to *out. */
bool take_integers(cursor *c, bool signed_, std::vector<int64_t> *out) {
    // Numbers are appended as they are read, so a list that fails halfway leaves its first part in
    // *out. Callers note the size beforehand and cut back to it. "{}" is a valid empty list, while
    // "{1, }" is refused because a number must follow each comma.
    if (!take(c, '{')) return false;
    if (take(c, '}')) return true;
    do {
        int64_t v;
        if (!take_integer(c, signed_, &v)) return false;
        out->push_back(v);
    } while (take(c, ','));
    return take(c, '}');
}

/* "(n)" */
bool take_number_in_parentheses(cursor *c, int64_t *n) {
    return take(c, '(') && take_integer(c, false, n) && take(c, ')');
}

/* The end of a statement: ';' and nothing after it. */
bool take_end(cursor *c) { return take(c, ';') && at_end(c); }

/* Expressions of numbers and variables, as the mesh generator evaluates
 * them: unary signs bind first, then * and /, then + and -, each from the
 * left. */
struct evaluator {
    // Borrowed from the reader, so an evaluator sees the assignments made so far and must not
    // outlive it.
    const std::map<std::string, double> *variables;

    bool literal(cursor *c, double *value) const {
        /* the longest text of digits, '.', and an exponent, read by strtod */
        const char *start = c->p;
        // The extent is found by hand because strtod knows nothing of c->end and would also take
        // forms such as "inf" or hexadecimal. Here "0x10" yields 0 and leaves "x10", on which the
        // statement then fails.
        const char *q = c->p;
        while (q < c->end && (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.')) ++q;
        if (q < c->end && (*q == 'e' || *q == 'E')) {
            const char *r = q + 1;
            if (r < c->end && (*r == '+' || *r == '-')) ++r;
            // An exponent counts only if a digit follows: "2e-3" is taken whole, but of "2e" only
            // the "2" is, and the "e" is left for the caller.
            if (r < c->end && std::isdigit(static_cast<unsigned char>(*r))) {
                q = r;
                while (q < c->end && std::isdigit(static_cast<unsigned char>(*q))) ++q;
            }
        }
        // The limit keeps the text and its terminating null within the 404-byte buffer below.
        if (q == start || q - start > 400) return false;
        char text[404];
        memcpy(text, start, static_cast<size_t>(q - start));
        text[q - start] = '\0';
        char *after = nullptr;
        *value = strtod(text, &after);
        // The scan above accepts any run of digits and points, so strtod has the last word: for
        // "1.2.3" it stops after "1.2", and for a lone "." it converts nothing. Both are refused.
        if (after != text + (q - start)) return false;
        c->p = q;
        return true;
    }

    // The innermost level of a recursive descent: sum calls product, product calls factor, and
    // factor calls itself after a sign and sum inside parentheses. On failure the cursor stays
    // where reading stopped, so the whole statement has to be given up.
    bool factor(cursor *c, double *value) const {
        skip_space(c);
        if (c->p == c->end) return false;
        if (*c->p == '-' || *c->p == '+') {
            bool negative = *c->p++ == '-';
            if (!factor(c, value)) return false;
            if (negative) *value = -*value;
            return true;
        }
        if (*c->p == '(') {
            ++c->p;
            return sum(c, value) && take(c, ')');
        }
        std::string name;
        if (take_identifier(c, &name)) {
            auto found = variables->find(name);
            // A name not assigned on an earlier line makes the statement unread instead of
            // counting as zero.
            if (found == variables->end()) return false;
            *value = found->second;
            return true;
        }
        return literal(c, value);
    }

    // Applying each operator as soon as its right side is read gives the order from the left: 12 /
    // 3 * 2 is 4 * 2 = 8, not 12 / 6.
    bool product(cursor *c, double *value) const {
        if (!factor(c, value)) return false;
        for (;;) {
            double rhs;
            if (take(c, '*')) {
                if (!factor(c, &rhs)) return false;
                *value *= rhs;
            } else if (take(c, '/')) {
                if (!factor(c, &rhs)) return false;
                *value /= rhs;
            } else {
                return true;
            }
        }
    }

    // Each operand is a whole product, so in 2 + 3 * 4 the right side is already 12 when it is
    // added, giving 14. Equal operators go from the left: 10 - 4 - 3 is 3.
    bool sum(cursor *c, double *value) const {
        if (!product(c, value)) return false;
        for (;;) {
            double rhs;
            if (take(c, '+')) {
                if (!product(c, &rhs)) return false;
                *value += rhs;
            } else if (take(c, '-')) {
                if (!product(c, &rhs)) return false;
                *value -= rhs;
            } else {
                return true;
            }
        }
    }
};

/* The state of one reading. */
struct reader {
    script_model *m;
    // Lives for one reading and is not copied to the model: variables show there only through the
    // values computed from them.
    std::map<std::string, double> variables;

    evaluator eval() const { return evaluator{&variables}; }

    /* Point (n) = {x, y, z[, size]} ; */
    bool point(cursor *c) {
        int64_t n;
        if (!take_number_in_parentheses(c, &n) || !take(c, '=') || !take(c, '{')) return false;
        // The zeros stand in for a size that is not given: a point with three numbers gets size 0
        // in point_sizes.
        double v[4] = {0, 0, 0, 0};
        int count = 0;
        do {
            // The count is tested before the evaluation, so a fifth number is refused without
            // writing past v.
            if (count == 4 || !eval().sum(c, &v[count])) return false;
            ++count;
        } while (take(c, ','));
        if (count < 3 || !take(c, '}') || !take_end(c)) return false;
        // Nothing is stored until the whole line has been accepted, which keeps the three tables
        // in step: one number, three coordinates and one size per point.
        m->point_numbers.push_back(n);
        m->point_xyz.insert(m->point_xyz.end(), v, v + 3);
        m->point_sizes.push_back(v[3]);
        return true;
    }

    /* Line (n) = {..} ; and the other curves */
    bool curve(cursor *c, script_curve kind) {
        int64_t n;
        // The points go straight into the shared flat list before the rest of the line is known to
        // be good. On failure the list is cut back to this size, or the next curve would inherit
        // the leftovers.
        size_t mark = m->curve_points.size();
        if (!take_number_in_parentheses(c, &n) || !take(c, '=') ||
            !take_integers(c, false, &m->curve_points) || !take_end(c)) {
            m->curve_points.resize(mark);
            return false;
        }
        m->curve_numbers.push_back(n);
        m->curve_kinds.push_back(static_cast<uint8_t>(kind));
        // The offset stored is where this curve's points end and the next curve's begin: from an
        // empty list, curves of 2 and 3 points add 2, then 5.
        m->curve_starts.push_back(static_cast<int64_t>(m->curve_points.size()));
        return true;
    }

    /* (n) = {..} ; of a loop or a surface, into numbers and the flat list */
    bool numbered_list(cursor *c, bool signed_, std::vector<int64_t> *numbers,
                       std::vector<int64_t> *starts, std::vector<int64_t> *members) {
        int64_t n;
        size_t mark = members->size();
        // signed_ decides whether members may carry a sign: statement passes true for loops, whose
        // negative curve numbers are kept as such, and false for surfaces, where a sign makes the
        // line unread.
        if (!take_number_in_parentheses(c, &n) || !take(c, '=') ||
            !take_integers(c, signed_, members) || !take_end(c)) {
            members->resize(mark);
            return false;
        }
        numbers->push_back(n);
        starts->push_back(static_cast<int64_t>(members->size()));
        return true;
    }

    /* {..} In Surface {s} ; after "Curve" (dimension 1) or "Point" (0) */
    bool embedded(cursor *c, uint8_t dim) {
        size_t mark = m->embed_members.size();
        int64_t s;
        // The members come before the surface's number in the statement, so they are already in
        // the list when the rest is checked, hence the same cut back on failure.
        if (!take_integers(c, false, &m->embed_members) || !take_word(c, "In") ||
            !take_word(c, "Surface") || !take(c, '{') || !take_integer(c, false, &s) ||
            !take(c, '}') || !take_end(c)) {
            m->embed_members.resize(mark);
            return false;
        }
        m->embed_dims.push_back(dim);
        m->embed_surfaces.push_back(s);
        m->embed_starts.push_back(static_cast<int64_t>(m->embed_members.size()));
        return true;
    }

    /* ("name") = {..} ; after "Physical Curve" (1) or "Physical Surface" (2) */
    bool group(cursor *c, uint8_t dim) {
        if (!take(c, '(') || !take(c, '"')) return false;
        // The name is taken as it stands up to the next quote, blanks included; a backslash has no
        // special meaning.
        const char *start = c->p;
        while (c->p < c->end && *c->p != '"') ++c->p;
        if (c->p == c->end) return false;
        std::string name(start, c->p);
        ++c->p;
        size_t mark = m->group_members.size();
        if (!take(c, ')') || !take(c, '=') || !take_integers(c, false, &m->group_members) ||
            !take_end(c)) {
            m->group_members.resize(mark);
            return false;
        }
        m->group_dims.push_back(dim);
        m->group_names.push_back(name);
        m->group_starts.push_back(static_cast<int64_t>(m->group_members.size()));
        return true;
    }

    /* name = value ; (a variable) or Name.Option = value ; (an option) */
    bool assignment(cursor *c) {
        std::string name, field;
        if (!take_identifier(c, &name)) return false;
        bool option = take(c, '.');
        if (option && !take_identifier(c, &field)) return false;
        double value;
        // The value is computed before anything is stored, so "a = a + 1;" uses the old a, and a
        // line that fails leaves the variables and options as they were.
        if (!take(c, '=') || !eval().sum(c, &value) || !take_end(c)) return false;
        if (option)
            m->options.emplace_back(name + "." + field, value);
        else
            variables[name] = value;
        return true;
    }

    /* Field[n] = Kind ; or Field[n].Name = value ; (a number, {numbers}
     * or "text") */
    bool field(cursor *c) {
        // Filled in locally and added to the model only when the whole line is good, so a refused
        // line leaves no partial field.
        script_field f{script_field::kind, 0, "", 0, {}, ""};
        if (!take(c, '[') || !take_integer(c, false, &f.field) || !take(c, ']')) return false;
        if (!take(c, '.')) {
            if (!take(c, '=') || !take_identifier(c, &f.name) || !take_end(c)) return false;
            m->fields.push_back(f);
            return true;
        }
        if (!take_identifier(c, &f.name) || !take(c, '=')) return false;
        skip_space(c);
        if (take(c, '{')) {
            f.form = script_field::numbers;
            if (!take(c, '}')) {
                do {
                    double v;
                    if (!eval().sum(c, &v)) return false;
                    f.values.push_back(v);
                } while (take(c, ','));
                if (!take(c, '}')) return false;
            }
        } else if (take(c, '"')) {
            f.form = script_field::words;
            const char *start = c->p;
            while (c->p < c->end && *c->p != '"') ++c->p;
            if (c->p == c->end) return false;
            f.text.assign(start, c->p);
            ++c->p;
        } else {
            f.form = script_field::number;
            if (!eval().sum(c, &f.value)) return false;
        }
        if (!take_end(c)) return false;
        m->fields.push_back(f);
        return true;
    }

    // The first word picks the form, and there is no way back once it matches: "Point = 3;" is
    // refused, not read as a variable, while "Point2 = 3;" reaches assignment because take_word
    // wants whole words.
    bool statement(cursor *c) {
        cursor start = *c;
        if (take_word(c, "Field")) return field(c);
        if (take_word(c, "Background")) {
            return take_word(c, "Field") && take(c, '=') &&
                   take_integer(c, false, &m->background_field) && take_end(c);
        }
        if (take_word(c, "Point")) {
            skip_space(c);
            // "Point" opens two statements: a brace next means points embedded in a surface,
            // anything else is read as a point's definition.
            if (c->p < c->end && *c->p == '{') return embedded(c, 0);
            return point(c);
        }
        if (take_word(c, "Line")) return curve(c, script_curve::line);
        if (take_word(c, "Circle")) return curve(c, script_curve::circle);
        if (take_word(c, "Ellipse")) return curve(c, script_curve::ellipse);
        if (take_word(c, "Bezier")) return curve(c, script_curve::bezier);
        if (take_word(c, "Curve")) {
            // "Loop" has to be tried first, since a bare "Curve" is taken as a list of curves
            // embedded in a surface.
            if (take_word(c, "Loop"))
                return numbered_list(c, true, &m->loop_numbers, &m->loop_starts, &m->loop_curves);
            return embedded(c, 1);
        }
        if (take_word(c, "Plane")) {
            return take_word(c, "Surface") &&
                   numbered_list(c, false, &m->surface_numbers, &m->surface_starts,
                                 &m->surface_loops);
        }
        if (take_word(c, "Physical")) {
            if (take_word(c, "Curve")) return group(c, 1);
            if (take_word(c, "Surface")) return group(c, 2);
            return false;
        }
        *c = start;
        return assignment(c);
    }
};

} // namespace

// Reports no failure: a line it cannot read is noted in the model and reading goes on. tables_of
// calls it with the interpreter's lock released, so nothing here may touch Python objects. With
// size 0 the loop is not entered and text is not read.
void read_script(const char *text, size_t size, script_model *model) {
    *model = script_model{};
    reader r{model, {}};
    const char *end = text + size;
    bool in_comment = false;
    int64_t line_number = 0;
    for (const char *line = text; line < end;) {
        const char *stop = static_cast<const char *>(memchr(line, '\n', size_t(end - line)));
        if (stop == nullptr) stop = end;
        // Counts every line, blank and comment lines too, so unread_line is the 1-based line of
        // the script.
        ++line_number;
        cursor c{line, stop};
        line = stop + 1;
        if (in_comment) {
            const char *close = nullptr;
            // Looks at pairs of characters within this line; after the closing one the rest of the
            // line is handled like a line of its own.
            for (const char *q = c.p; q + 1 < c.end && close == nullptr; ++q)
                if (q[0] == '*' && q[1] == '/') close = q + 2;
            if (close == nullptr) continue;
            in_comment = false;
            c.p = close;
        }
        if (at_end(&c)) continue;
        if (c.end - c.p >= 2 && c.p[0] == '/' && c.p[1] == '/') continue;
        if (c.end - c.p >= 2 && c.p[0] == '/' && c.p[1] == '*') {
            /* a comment, the rest of its line after it read as a line */
            in_comment = true;
            for (const char *q = c.p + 2; q + 1 < c.end; ++q)
                if (q[0] == '*' && q[1] == '/') {
                    in_comment = false;
                    c.p = q + 2;
                    break;
                }
            if (in_comment || at_end(&c)) continue;
        }
        // A copy is consumed, so that c still marks the start of the text to keep if the statement
        // is refused.
        cursor statement = c;
        // The statement must come first in this test: after one line has been kept as unread, the
        // later ones still have to be read into the tables.
        if (!r.statement(&statement) && model->unread.empty()) {
            model->unread.assign(c.p, c.end);
            model->unread_line = line_number;
        }
    }
}
