/* module.cpp -- cadscribe._core, the extension under the Python package
 * cadscribe: one translation (memory_run.h) of a file or of bytes per call,
 * run with the interpreter's lock released, into a Translation that holds
 * the script, the summary and the lines the command line would print, and
 * reads the script back into tables of numbers (script_reader.h) when
 * asked.
 *
 * Options arrive as command-line words ("--all", "--lc=0.5"), which the
 * package makes of its keyword arguments, and are read by the command
 * line's own reader, so that each means here what it means there and a
 * refused one raises ValueError with the command line's own line. A
 * Translation never changes once made; two calls on two threads share
 * nothing. */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "memory_run.h"
#include "options.h"
#include "script_reader.h"

namespace py = pybind11;

namespace {

/* The exception of a run that ends at --max-curves. */
PyObject *limit_error = nullptr;

/* The run parameters of the option words and of the positional numbers
 * (tol, then rot, xtrans, ytrans, as text strtod reads); raises ValueError
 * with the command line's line for a refused option. */
run_parameters parameters_of(const std::vector<std::string> &options,
                             const std::vector<std::string> &positional) {
    std::vector<std::string> words{"cadscribe"};
    for (const std::string &option : options) {
        if (option.find('\0') != std::string::npos)
            throw py::value_error("cadscribe: embedded null character in option " +
                                  option.substr(0, option.find('\0')));
        words.push_back(option);
    }
    words.push_back("--");
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    command_line line;
    parse_outcome parsed = parse_command_line(static_cast<int>(words.size()), argv.data(), &line);
    if (!parsed.ok) throw py::value_error(parsed.error_text);
    if (line.help || line.version || line.has_output)
        throw py::value_error("cadscribe: --help, --version and --output belong to the command line");
    if (positional.empty()) throw py::value_error("cadscribe: no tolerance given");
    std::vector<const char *> numbers;
    for (const std::string &number : positional) numbers.push_back(number.c_str());
    return run_parameters_of(line, numbers.data(), static_cast<int>(numbers.size()));
}

/* Raises the exception of a failed run: OSError (its subclass for the
 * errno) when the input could not be opened or read, LimitError at
 * --max-curves, ValueError when --units finds no unit of the drawing's,
 * MemoryError when memory ran out; each with the command line's line. */
void raise_failure(const memory_run &run) {
    switch (run.status) {
    case TRANSLATE_OK: return;
    case TRANSLATE_READ_ERROR: {
        py::object error = py::module_::import("builtins")
                               .attr("OSError")(run.input_errno != 0 ? run.input_errno : EIO,
                                                run.failure);
        PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
    }
    case TRANSLATE_TOO_MANY_CURVES:
    case TRANSLATE_TOO_MANY_PIECES:
        PyErr_SetString(limit_error, run.failure.c_str());
        throw py::error_already_set();
    case TRANSLATE_NO_UNITS: /* --units on a drawing that does not say its own */
        PyErr_SetString(PyExc_ValueError, run.failure.c_str());
        throw py::error_already_set();
    case TRANSLATE_WRITE_ERROR:
    case TRANSLATE_NO_MEMORY: break;
    }
    PyErr_SetString(PyExc_MemoryError, run.failure.c_str());
    throw py::error_already_set();
}

/* A contiguous view of a bytes-like object, held (so that a bytearray
 * cannot be resized) until released with the interpreter's lock. */
struct held_bytes {
    Py_buffer view{};
    explicit held_bytes(const py::object &source) {
        if (PyObject_GetBuffer(source.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    }
    ~held_bytes() { PyBuffer_Release(&view); }
    held_bytes(const held_bytes &) = delete;
    held_bytes &operator=(const held_bytes &) = delete;
};

/* The result of one call. */
struct translation {
    memory_run run;
};

/* The translation of the file at path (bytes, as the system names it). */
std::unique_ptr<translation> translate_file(const py::bytes &path, const py::bytes &name,
                                            const std::vector<std::string> &options,
                                            const std::vector<std::string> &positional) {
    run_parameters params = parameters_of(options, positional);
    std::string file = path, inname = name;
    if (file.find('\0') != std::string::npos)
        throw py::value_error("cadscribe: embedded null character in path");
    auto t = std::make_unique<translation>();
    {
        py::gil_scoped_release unlocked;
        translate_file_to_memory(file.c_str(), inname.c_str(), params, &t->run);
    }
    raise_failure(t->run);
    return t;
}

/* The translation of the drawing held in a bytes-like object. */
std::unique_ptr<translation> translate_bytes(const py::object &data, const py::bytes &name,
                                             const std::vector<std::string> &options,
                                             const std::vector<std::string> &positional) {
    run_parameters params = parameters_of(options, positional);
    std::string inname = name;
    auto t = std::make_unique<translation>();
    held_bytes held(data);
    {
        py::gil_scoped_release unlocked;
        translate_bytes_to_memory(static_cast<const char *>(held.view.buf),
                                  static_cast<size_t>(held.view.len), inname.c_str(), params,
                                  &t->run);
    }
    raise_failure(t->run);
    return t;
}

/* Text of the script or the report as str: UTF-8, any other byte kept as
 * a lone surrogate (as the system's file names are), so that it writes
 * back unchanged. */
py::str as_str(const char *text, size_t size) {
    PyObject *s = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(size), "surrogateescape");
    if (s == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

py::str as_str(const std::string &text) { return as_str(text.data(), text.size()); }

py::str as_str(const script_text &text) {
    return as_str(text.data != nullptr ? text.data : "", text.size);
}

/* Closes a script whose writing failed and removes what was written: the
 * regular file opened under its own name is emptied and unlinked; what is
 * no regular file (a device) is left as it is. */
void discard_script(FILE *out, const std::string &name) {
    struct stat opened, named;
    bool regular = fstat(fileno(out), &opened) == 0 && S_ISREG(opened.st_mode);
    if (regular && ftruncate(fileno(out), 0) != 0) { /* unlinked below all the same */
    }
    fclose(out);
    if (regular && lstat(name.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        unlink(name.c_str());
}

/* Writes the script to the file at path (bytes); raises OSError with the
 * command line's lines when it cannot be created or written, and then
 * leaves nothing of it there. */
void write_script(const translation &t, const py::bytes &path) {
    std::string file = path;
    if (file.find('\0') != std::string::npos)
        throw py::value_error("cadscribe: embedded null character in path");
    int error = 0;
    std::string failure;
    {
        py::gil_scoped_release unlocked;
        FILE *out = fopen(file.c_str(), "w");
        if (out == nullptr) {
            error = errno;
            failure = "Cannot create output file " + file;
        } else {
            const script_text &script = t.run.script;
            bool written = (script.size == 0 ||
                            fwrite(script.data, 1, script.size, out) == script.size) &&
                           fflush(out) == 0;
            if (written) {
                written = fclose(out) == 0;
                if (!written) error = errno;
            } else {
                error = errno;
                discard_script(out, file);
            }
            if (!written) failure = "Cannot write output file " + file;
        }
    }
    if (failure.empty()) return;
    py::object raised = py::module_::import("builtins")
                            .attr("OSError")(error != 0 ? error : EIO, as_str(failure));
    PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(raised.ptr())), raised.ptr());
    throw py::error_already_set();
}

/* The options of the command line a keyword may stand for: name -> "none",
 * "required" or "optional" (the value it takes). Those this build does not
 * carry out are among them, so that the command line's reader refuses them
 * with its own line. */
py::dict option_table() {
    int count = 0;
    const option_entry *table = program_option_table(&count);
    py::dict options;
    for (int i = 0; i < count; ++i) {
        const char *value = table[i].value == option_value::none       ? "none"
                            : table[i].value == option_value::required ? "required"
                                                                        : "optional";
        options[py::str(table[i].long_name)] = value;
    }
    return options;
}

/* The summary's numbers as a dict. */
py::dict summary_of(const translation &t) {
    const translate_summary &s = t.run.summary;
    py::dict d;
    d["bounding_box"] = py::make_tuple(py::make_tuple(s.min_x, s.max_x),
                                       py::make_tuple(s.min_y, s.max_y),
                                       py::make_tuple(s.min_z, s.max_z));
    d["tol"] = s.tol;
    d["points"] = s.points;
    d["curves"] = s.curves;
    d["degenerates"] = s.degenerates;
    d["passed_over"] = as_str(s.passed_over);
    d["regions_line"] = as_str(s.regions_line);
    d["regions_note"] = as_str(s.regions_note);
    d["surfaces"] = s.surfaces;
    d["holes"] = s.holes;
    d["open_curves"] = s.open_curves;
    py::list passed;
    for (const passed_over_item &item : s.passed.items)
        passed.append(py::make_tuple(as_str(item.what), item.count));
    d["passed_over_items"] = passed;
    d["passed_over_more"] = s.passed.more;
    return d;
}

/* The bytes of a table's entries, for array.array or numpy.frombuffer. */
template <typename T>
py::bytes table_bytes(const std::vector<T> &entries) {
    return py::bytes(reinterpret_cast<const char *>(entries.data()), entries.size() * sizeof(T));
}

/* The script read back into its tables (script_reader.h): name -> the
 * bytes of an int64 ("q"), double ("d") or uint8 ("B") table, the groups'
 * names as str, the options as (name, value) pairs, the size fields'
 * statements, and the first line
 * read as no statement ("unread", "" when none) with its number. */
py::dict tables_of(const translation &t) {
    script_model m;
    {
        py::gil_scoped_release unlocked;
        read_script(t.run.script.data, t.run.script.size, &m);
    }
    py::dict d;
    d["point_numbers"] = table_bytes(m.point_numbers);
    d["point_xyz"] = table_bytes(m.point_xyz);
    d["point_sizes"] = table_bytes(m.point_sizes);
    d["curve_numbers"] = table_bytes(m.curve_numbers);
    d["curve_kinds"] = table_bytes(m.curve_kinds);
    d["curve_starts"] = table_bytes(m.curve_starts);
    d["curve_points"] = table_bytes(m.curve_points);
    d["loop_numbers"] = table_bytes(m.loop_numbers);
    d["loop_starts"] = table_bytes(m.loop_starts);
    d["loop_curves"] = table_bytes(m.loop_curves);
    d["surface_numbers"] = table_bytes(m.surface_numbers);
    d["surface_starts"] = table_bytes(m.surface_starts);
    d["surface_loops"] = table_bytes(m.surface_loops);
    d["embed_dims"] = table_bytes(m.embed_dims);
    d["embed_surfaces"] = table_bytes(m.embed_surfaces);
    d["embed_starts"] = table_bytes(m.embed_starts);
    d["embed_members"] = table_bytes(m.embed_members);
    d["group_dims"] = table_bytes(m.group_dims);
    py::list names;
    for (const std::string &name : m.group_names) names.append(as_str(name));
    d["group_names"] = names;
    d["group_starts"] = table_bytes(m.group_starts);
    d["group_members"] = table_bytes(m.group_members);
    py::list options;
    for (const auto &option : m.options) options.append(py::make_tuple(option.first, option.second));
    d["options"] = options;
    /* the fields as (field, name, value): a kind as ("kind", its name),
     * else the option's name and a float, a list of floats or a str */
    py::list fields;
    for (const script_field &f : m.fields) {
        py::object value;
        switch (f.form) {
        case script_field::kind: value = as_str(f.name); break;
        case script_field::number: value = py::float_(f.value); break;
        case script_field::numbers: value = py::cast(f.values); break;
        case script_field::words: value = as_str(f.text); break;
        }
        fields.append(py::make_tuple(f.field, f.form == script_field::kind ? py::str("") : as_str(f.name), value));
    }
    d["fields"] = fields;
    d["background_field"] = m.background_field;
    d["unread"] = as_str(m.unread);
    d["unread_line"] = m.unread_line;
    return d;
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The translator's extension; use the package cadscribe.";
    limit_error = PyErr_NewExceptionWithDoc(
        "cadscribe.LimitError",
        "The drawing expands to more curves than max_curves allows (--max-curves).",
        PyExc_RuntimeError, nullptr);
    if (limit_error == nullptr) throw py::error_already_set();
    m.attr("LimitError") = py::handle(limit_error);
    m.attr("version") = CADSCRIBE_VERSION;

    py::class_<translation>(m, "Translation", "One translation's script and summary.")
        .def_property_readonly(
            "script", [](const translation &t) { return as_str(t.run.script); },
            "The geometry script.")
        .def_property_readonly(
            "script_size", [](const translation &t) { return t.run.script.size; },
            "The script's length in bytes.")
        .def_property_readonly(
            "report", [](const translation &t) { return as_str(t.run.report); },
            "The lines the command line prints after its banner.")
        .def_property_readonly(
            "notes", [](const translation &t) { return as_str(t.run.notes); },
            "The lines the command line prints on standard error.")
        .def("summary", &summary_of, "The summary's numbers.")
        .def("tables", &tables_of, "The script read back into its tables.")
        .def("write", &write_script, py::arg("path"), "Writes the script to path (bytes).");

    m.def("translate_file", &translate_file, py::arg("path"), py::arg("name"),
          py::arg("options"), py::arg("positional"),
          "Translates the drawing in the file at path (bytes), named name in the script.");
    m.def("translate_bytes", &translate_bytes, py::arg("data"), py::arg("name"),
          py::arg("options"), py::arg("positional"),
          "Translates the drawing held in data (bytes-like), named name in the script.");
    m.def("option_table", &option_table, "The command line's options: name -> value kind.");
}
