/* group_reader.cpp -- a flat state machine over one line at a time: outside
 * ENTITIES sections only group 0 and the section names matter; inside, a
 * group 0 ends the pending entity (addobj) and names the next, and codes
 * 10-58 fill the registers, the coordinates widening the bounding box;
 * group 8 names the entity's layer only when regions or groups are asked
 * (read_layers): the default run keeps no layer names;
 * with units asked (read_units), a HEADER section's pairs are taken for
 * $INSUNITS and $MEASUREMENT. */
#include "group_reader.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "entity_conversion.h"
#include "entity_names.h"
#include "layer_register.h"
#include "scan.h"
#include "translation.h"

namespace {

bool input_ended(const translation *run) {
    return run->input.at_eof || run->input.read_failed || run->input.out_of_memory ||
           run->sets.out_of_memory;
}

/* A value that does not scan as a finite float leaves the slot as it is. */
void read_value(const translation *run, float *slot) {
    float value;
    if (scan_float(run->linbuf, &value) && std::isfinite(value)) *slot = value;
}

bool has(const translation *run, const char *text) { return strstr(run->linbuf, text) != nullptr; }

/* Whether a section's name line is HEADER, blanks around it aside. */
bool is_header_name(const char *line) { return trimmed_name(line) == "HEADER"; }

/* The code line and value line of group codes 8 and 10-70. */
void read_group_value(translation *run, int code) {
    if (code >= 10 && code <= 18) {
        read_value(run, &run->xcoords[code - 10]);
        widen_box(&run->box, 0, run->xcoords[code - 10]);
    } else if (code >= 20 && code <= 28) {
        read_value(run, &run->ycoords[code - 20]);
        widen_box(&run->box, 1, run->ycoords[code - 20]);
    } else if (code >= 30 && code <= 37) {
        read_value(run, &run->zcoords[code - 30]);
        widen_box(&run->box, 2, run->zcoords[code - 30]);
    } else if (code >= 40 && code <= 48) {
        read_value(run, &run->floats[code - 40]);
    } else if (code >= 50 && code <= 58) {
        read_value(run, &run->angles[code - 50]);
    } else if (code == 70) {
        float flags;
        if (scan_float(run->linbuf, &flags) && flags >= 0 && flags < 65536)
            run->pending_flags = static_cast<int>(flags);
    } else if (code == 8 && run->read_layers) {
        std::string_view layer = trimmed_name(run->linbuf);
        if (!layer.empty()) /* an empty one leaves "0" */
            name_entity_layer(run, layer.data(), layer.data() + layer.size());
    }
}

void set_entity_name(translation *run) {
    size_t length = strnlen(run->linbuf, ENTITY_NAME_SIZE - 1);
    memcpy(run->curobj, run->linbuf, length);
    run->curobj[length] = '\0';
    run->pending_flags = 0;
    run->entity_layer = 0;
}

/* Inside an ENTITIES section: true when reading goes on with scanning for
 * the next section, false when it is over. */
bool read_section_entities(translation *run) {
    while (!input_ended(run)) {
        if (read_pair(run)) return false; /* the pending entity is dropped */
        if (run->groupcode == 0) {
            if (has(run, "EOF")) {
                addobj(run);
                return false;
            }
            addobj(run);
            if (has(run, "ENDSEC")) {
                run->curobj[0] = '\0'; /* converted once, not again in the next section */
                return true;
            }
            set_entity_name(run);
        } else {
            read_group_value(run, run->groupcode);
        }
    }
    return false;
}

} // namespace

int read_pair(translation *run) {
    if (!read_line(&run->input, &run->linbuf)) return 1;
    int code;
    if (scan_code(run->linbuf, &code)) run->groupcode = code;
    if (!read_line(&run->input, &run->linbuf)) return 1;
    return 0;
}

void read_entities(translation *run) {
    while (!input_ended(run)) {
        if (read_pair(run)) return;
        if (run->groupcode != 0) {
            if (run->in_header) take_header_pair(&run->units, run->groupcode, run->linbuf);
            continue;
        }
        run->in_header = false;
        if (has(run, "EOF")) return;
        if (!has(run, "SECTION")) continue;
        if (read_pair(run)) return;
        if (run->groupcode == 2 && has(run, "ENTITIES") && !read_section_entities(run)) return;
        run->in_header = run->read_units && run->groupcode == 2 && is_header_name(run->linbuf);
    }
}
