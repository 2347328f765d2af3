/* report.cpp -- the lines a run leaves for its caller to print
 * (cadscribe.h): the summary, the notes on what was passed over, the
 * regions, open ends and sizes, and the line of each failure. */
#include <cstdint>
#include <cstdio>

#include "cadscribe.h"
#include "regions.h"

void print_passed_over(FILE *notes, const translate_summary &s) {
    if (!s.passed_over.empty()) fprintf(notes, "cadscribe: %s\n", s.passed_over.c_str());
    if (!s.regions_note.empty()) fprintf(notes, "cadscribe: %s\n", s.regions_note.c_str());
    fputs(s.open_ends.c_str(), notes);
    fputs(s.mesh_note.c_str(), notes);
}

void print_too_many_curves(FILE *report, const run_parameters &params) {
    fprintf(report, "Drawing expands to more than %lld curves (see --max-curves)\n",
            static_cast<long long>(params.max_curves));
}

void print_out_of_memory(FILE *notes, const translate_summary &s) {
    fputs(s.line_out_of_memory ? "Out of Memory in Realloc\n" : "Out of Memory in Malloc\n", notes);
}

void print_no_units(FILE *report) {
    fputs("Drawing gives no units ($INSUNITS); say which with --from-units\n", report);
}

void print_too_many_pieces(FILE *report, const run_parameters &params) {
    regions_options options;
    options.max_curves = static_cast<uint64_t>(params.max_curves);
    fprintf(report, "%s\n", regions_limit_message(options).c_str());
}

void print_summary(FILE *report, const translate_summary &s) {
    fprintf(report, "bounding box [%g,%g] [%g,%g] [%g,%g]\n", s.min_x, s.max_x, s.min_y, s.max_y,
            s.min_z, s.max_z);
    fprintf(report, "tolerance %g: %d points / %d curves / %d degenerate entities removed\n", s.tol,
            s.points, s.curves, s.degenerates);
    if (!s.regions_line.empty()) fprintf(report, "%s\n", s.regions_line.c_str());
    if (!s.units_line.empty()) fprintf(report, "%s\n", s.units_line.c_str());
}
