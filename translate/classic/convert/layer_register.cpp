/* layer_register.cpp -- the classic reading's layer register
 * (layer_register.h). A failed allocation sets layers_out_of_memory and
 * the sets' out_of_memory, so the reading stops as when the sets run out. */
#include "layer_register.h"

#include <new>
#include <string>

#include "translation.h"

namespace {

void layers_failed(translation *run) {
    run->layers_out_of_memory = true;
    // reading_status tests this flag, not layers_out_of_memory, so it is what turns a failure here
    // into TRANSLATE_NO_MEMORY.
    run->sets.out_of_memory = true;
}

} // namespace

bool start_layers(translation *run) {
    if (!run->read_layers) return true;
    try {
        // Layer "0" takes number 0, the value entity_layer starts with, so an entity read before
        // any layer is named counts as on "0".
        run->layer_names.assign(1, "0");
        run->layer_numbers.emplace("0", 0);
    } catch (const std::bad_alloc &) {
        layers_failed(run);
        return false;
    }
    return true;
}

void name_entity_layer(translation *run, const char *begin, const char *end) {
    try {
        std::string name(begin, end);
        auto found = run->layer_numbers.find(name);
        if (found != run->layer_numbers.end()) {
            run->entity_layer = found->second;
            return;
        }
        // The number is the name's index in layer_names, which on_skipped_layer relies on; the
        // first new name after "0" gets 1.
        int32_t number = static_cast<int32_t>(run->layer_names.size());
        run->layer_names.push_back(name);
        run->layer_numbers.emplace(std::move(name), number);
        run->entity_layer = number;
    } catch (const std::bad_alloc &) {
        layers_failed(run);
    }
}

void note_layers(translation *run, int curves, bool lone_point) {
    try {
        // One entry per curve, in queue order: a circle adds its layer four times, a degenerate
        // line not at all.
        run->curve_layers.insert(run->curve_layers.end(), static_cast<size_t>(curves), run->entity_layer);
        if (lone_point) run->lone_point_layers.push_back(run->entity_layer);
    } catch (const std::bad_alloc &) {
        layers_failed(run);
    }
}
