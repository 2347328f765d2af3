/* blocks.cpp -- block plans and insert placement (blocks.h).
 *
 * The cycles are found with Tarjan's algorithm over the block graph: a
 * depth-first walk numbers the blocks in the order it meets them and keeps
 * for each the lowest number reachable through the blocks still on its
 * stack; a block whose lowest number is its own closes a strongly connected
 * component (the blocks popped down to it), and two blocks lie on a common
 * cycle exactly when they share a component. The walk keeps its own stack
 * of frames, so that a chain of a hundred thousand nested blocks does not
 * exhaust the machine's. The plans are made in the same way, children
 * before parents, over the edges between components, which are acyclic. */
#include "blocks.h"

#include <cmath>

#include "geometry_math.h"

namespace {

/* Values beyond this size in an insert make it degenerate: its maps would
 * overflow or lose every digit of the drawing. */
const double INSERT_VALUE_MAX = 1e100;

/* Counts are kept below this, so that sums of products never overflow. */
const int64_t COUNT_MAX = INT64_C(1) << 60;

int64_t times(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    if (a > COUNT_MAX / b) return COUNT_MAX;
    return a * b;
}

int64_t plus(int64_t a, int64_t b) { return a + b > COUNT_MAX ? COUNT_MAX : a + b; }

std::string upper(const std::string &name) {
    std::string out = name;
    for (char &c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool moderate(double v) { return std::isfinite(v) && std::fabs(v) <= INSERT_VALUE_MAX; }

bool moderate(const vec3 &v) { return moderate(v.x) && moderate(v.y) && moderate(v.z); }

/* An insert that can be placed: every number moderate, no zero scale, at
 * least one column and one row. */
bool insert_sound(const entity &e, const vec3 &base) {
    return moderate(e.scale) && e.scale.x != 0 && e.scale.y != 0 && e.scale.z != 0 &&
           moderate(e.rotation) && moderate(e.column_spacing) && moderate(e.row_spacing) &&
           moderate(e.at) && moderate(base) && e.columns >= 1 && e.rows >= 1;
}

int64_t copies_of(const entity &e) { return static_cast<int64_t>(e.columns) * e.rows; }

/* Blocks drawn only by the DIMENSION or HATCH that owns them. */
bool owned_block(const std::string &name) {
    return name.size() >= 2 && name[0] == '*' &&
           (name[1] == 'D' || name[1] == 'd' || name[1] == 'X' || name[1] == 'x');
}

/* The map of one copy (column, row) of insert e of a block with base
 * point base: translate by -base, scale, shift by the array spacing,
 * rotate about z, translate to the insert point, all in the insert's
 * coordinate system, which then goes to world coordinates. */
affine_map insert_map(const entity &e, const vec3 &base, int64_t column, int64_t row) {
    double c, s;
    cos_sin_degrees(e.rotation, &c, &s);
    const vec3 &k = e.scale;
    affine_map local;
    local.linear[0][0] = c * k.x;
    local.linear[0][1] = -s * k.y;
    local.linear[0][2] = 0;
    local.linear[1][0] = s * k.x;
    local.linear[1][1] = c * k.y;
    local.linear[1][2] = 0;
    local.linear[2][0] = 0;
    local.linear[2][1] = 0;
    local.linear[2][2] = k.z;
    /* S (p - base) + shift, then rotated, then + at */
    double qx = -k.x * base.x + static_cast<double>(column) * e.column_spacing;
    double qy = -k.y * base.y + static_cast<double>(row) * e.row_spacing;
    double qz = -k.z * base.z;
    local.offset = vec3{c * qx - s * qy + e.at.x, s * qx + c * qy + e.at.y, qz + e.at.z};
    return compose(ocs_to_world(e.extrusion), local);
}

std::string quoted(const std::string &name) { return "\"" + name + "\""; }

/* The block an insert places, or -1 when it has none. */
int32_t find_block(const expansion *x, const std::string &name) {
    auto found = x->block_numbers.find(upper(name));
    return found == x->block_numbers.end() ? -1 : found->second;
}

/* Whether an insert inside a block (or in the model space, holder -1) has
 * a block it can place: false for undefined blocks, external references,
 * owned blocks and degenerate inserts. */
bool insert_target(const expansion *x, const entity &e, int32_t *block) {
    *block = find_block(x, e.block);
    if (*block < 0) return false;
    const block_definition &def = (*x->blocks)[*block];
    return (def.flags & 4) == 0 && !owned_block(def.name) && insert_sound(e, def.base);
}

/* Tarjan's components of the block graph (see the head of the file). */
void find_components(expansion *x) {
    size_t n = x->blocks->size();
    std::vector<int32_t> number(n, -1), low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<int32_t> stack;
    struct frame {
        int32_t block;
        size_t next_child;
    };
    std::vector<frame> frames;
    int32_t counter = 0, components = 0;
    x->component.assign(n, -1);
    for (size_t root = 0; root < n; ++root) {
        if (number[root] >= 0) continue;
        frames.push_back(frame{static_cast<int32_t>(root), 0});
        number[root] = low[root] = counter++;
        stack.push_back(static_cast<int32_t>(root));
        on_stack[root] = true;
        while (!frames.empty()) {
            frame &f = frames.back();
            int32_t v = f.block;
            if (f.next_child < x->children[v].size()) {
                int32_t w = x->children[v][f.next_child++];
                if (number[w] < 0) {
                    number[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    frames.push_back(frame{w, 0});
                } else if (on_stack[w] && number[w] < low[v]) {
                    low[v] = number[w];
                }
                continue;
            }
            if (low[v] == number[v]) {
                int32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[w] = false;
                    x->component[w] = components;
                } while (w != v);
                components++;
            }
            frames.pop_back();
            if (!frames.empty()) {
                int32_t parent = frames.back().block;
                if (low[v] < low[parent]) low[parent] = low[v];
            }
        }
    }
}

/* The names, edges and components of the blocks read so far; plans start
 * afresh. */
void make_graph(expansion *x) {
    const std::vector<block_definition> &blocks = *x->blocks;
    x->block_numbers.clear();
    for (size_t i = 0; i < blocks.size(); ++i)
        x->block_numbers.emplace(upper(blocks[i].name), static_cast<int32_t>(i));
    x->children.assign(blocks.size(), {});
    for (size_t i = 0; i < blocks.size(); ++i)
        for (const entity &e : blocks[i].entities) {
            int32_t child;
            if (e.kind == entity_kind::insert && insert_target(x, e, &child))
                x->children[i].push_back(child);
        }
    find_components(x);
    x->plans.assign(blocks.size(), block_plan{});
    x->blocks_planned = blocks.size();
}

struct collector {
    std::vector<primitive> *into;
};

void collect(void *context, const primitive &p) {
    static_cast<collector *>(context)->into->push_back(p);
}

/* Makes the plan of block t from the plans of its children (all made). */
void fill_plan(expansion *x, int32_t t) {
    block_plan &p = x->plans[t];
    const block_definition &def = (*x->blocks)[t];
    for (uint32_t i = 0; i < def.entities.size(); ++i) {
        const entity &e = def.entities[i];
        if (e.kind == entity_kind::insert) {
            int32_t child = find_block(x, e.block);
            if (child < 0) {
                tally_passed_over(&p.passed, "INSERT of undefined block " + quoted(e.block), 1);
                continue;
            }
            const block_definition &placed = (*x->blocks)[child];
            if (placed.flags & 4) {
                tally_passed_over(&p.passed, "external reference " + quoted(placed.name), 1);
                continue;
            }
            if (owned_block(placed.name)) continue;
            if (!insert_sound(e, placed.base)) {
                p.degenerates = plus(p.degenerates, 1);
                continue;
            }
            if (x->component[child] == x->component[t]) {
                tally_passed_over(&p.passed, "INSERT of recursive block " + quoted(placed.name),
                                  1);
                continue;
            }
            const block_plan &c = x->plans[child];
            if (c.height >= BLOCK_DEPTH_MAX - 1) {
                tally_passed_over(&p.passed,
                                  "INSERT nested deeper than " + std::to_string(BLOCK_DEPTH_MAX) +
                                      " levels",
                                  1);
                continue;
            }
            int64_t copies = copies_of(e);
            p.items.push_back(plan_item{true, 0, 0, child, i});
            p.curves += static_cast<double>(copies) * c.curves;
            p.degenerates = plus(p.degenerates, times(copies, c.degenerates));
            tally_all(&p.passed, c.passed, copies);
            if (c.height + 1 > p.height) p.height = c.height + 1;
            continue;
        }
        if (passed_over_entity(e, &p.passed)) continue;
        size_t first = p.primitives.size();
        collector into{&p.primitives};
        int32_t layer = e.layer == "0" ? -1 : layer_number(x, e.layer);
        int dropped = entity_primitives(e, layer, primitive_sink{&into, collect});
        p.degenerates = plus(p.degenerates, dropped);
        size_t count = p.primitives.size() - first;
        if (count == 0) continue;
        p.items.push_back(plan_item{false, static_cast<uint32_t>(first),
                                    static_cast<uint32_t>(count), -1, 0});
        p.curves += static_cast<double>(count);
    }
    p.state = 2;
}

/* Makes the plan of block b and those of the blocks it places, children
 * first, without recursion. */
void make_plan(expansion *x, int32_t b) {
    std::vector<int32_t> stack{b};
    while (!stack.empty()) {
        int32_t t = stack.back();
        block_plan &p = x->plans[t];
        if (p.state == 2) {
            stack.pop_back();
            continue;
        }
        if (p.state == 0) {
            p.state = 1;
            for (int32_t child : x->children[t])
                if (x->component[child] != x->component[t] && x->plans[child].state == 0)
                    stack.push_back(child);
            continue;
        }
        fill_plan(x, t);
        stack.pop_back();
    }
}

void place_primitive(expansion *x, const affine_map &m, const primitive &p, int32_t layer) {
    primitive placed;
    if (!map_primitive(m, p, &placed)) {
        x->degenerates = plus(x->degenerates, 1);
        return;
    }
    placed.layer = p.layer < 0 ? layer : p.layer;
    place_model_primitive(x, placed);
}

void place_block(expansion *x, int32_t t, const affine_map &m, int32_t layer);

/* Every copy of insert e (of block child) under the map parent. */
void place_copies(expansion *x, const entity &e, int32_t child, const affine_map &parent,
                  int32_t layer) {
    const block_plan &c = x->plans[child];
    if (c.curves == 0 || x->too_many_curves) return;
    int64_t copies = copies_of(e);
    if (static_cast<double>(placed_count(x)) + static_cast<double>(copies) * c.curves >
        static_cast<double>(x->max_curves)) {
        x->too_many_curves = true;
        return;
    }
    const vec3 &base = (*x->blocks)[child].base;
    for (int64_t row = 0; row < e.rows; ++row)
        for (int64_t column = 0; column < e.columns; ++column) {
            place_block(x, child, compose(parent, insert_map(e, base, column, row)), layer);
            if (x->too_many_curves) return;
        }
}

void place_block(expansion *x, int32_t t, const affine_map &m, int32_t layer) {
    const block_plan &p = x->plans[t];
    const block_definition &def = (*x->blocks)[t];
    for (const plan_item &item : p.items) {
        if (x->too_many_curves) return;
        if (!item.is_insert) {
            /* the primitives of one entity share its layer */
            if (item.count > 0 && x->filter != nullptr) {
                int32_t own = p.primitives[item.first].layer;
                if (!layer_placed(x, own < 0 ? layer : own)) {
                    x->filter->skipped++;
                    continue;
                }
            }
            for (uint32_t k = item.first; k < item.first + item.count && !x->too_many_curves; ++k)
                place_primitive(x, m, p.primitives[k], layer);
            continue;
        }
        const entity &e = def.entities[item.insert];
        place_copies(x, e, item.child, m, e.layer == "0" ? layer : layer_number(x, e.layer));
    }
}

} // namespace

bool layer_placed(expansion *x, int32_t layer) {
    if (x->filter == nullptr || !layer_filter_active(*x->filter)) return true;
    const std::vector<std::string> &names = x->emitter->out->layers;
    if (layer < 0 || static_cast<size_t>(layer) >= names.size()) return true;
    return layer_kept(x->filter, layer, names[static_cast<size_t>(layer)]);
}

int32_t layer_number(expansion *x, const std::string &name) {
    auto found = x->layer_numbers.find(name);
    if (found != x->layer_numbers.end()) return found->second;
    std::vector<std::string> &layers = x->emitter->out->layers;
    int32_t number = static_cast<int32_t>(layers.size());
    layers.push_back(name);
    x->layer_numbers.emplace(name, number);
    return number;
}

bool passed_over_entity(const entity &e, passed_over_tally *passed) {
    if (e.kind == entity_kind::other) {
        if (passed_over_has_geometry(e.name)) tally_passed_over(passed, e.name, 1);
        return true;
    }
    if (e.kind == entity_kind::polyline && (e.flags & (16 | 64)) != 0) {
        tally_passed_over(passed, "POLYLINE mesh", 1);
        return true;
    }
    return false;
}

bool plans_current(const expansion *x) { return x->blocks_planned == x->blocks->size(); }

bool plans_outdated(const expansion *x) { return x->blocks_planned != SIZE_MAX && !plans_current(x); }

void place_model_primitive(expansion *x, const primitive &p) {
    emit_primitive(x->emitter, p);
    if (placed_count(x) > x->max_curves) x->too_many_curves = true;
}

bool block_defined(expansion *x, const std::string &block) {
    if (x->blocks_planned == SIZE_MAX) make_graph(x);
    return find_block(x, block) >= 0;
}

int64_t placed_count(const expansion *x) {
    const geometry *g = x->emitter->out;
    return static_cast<int64_t>(g->curves.size() + g->lone_points.size());
}

void place_insert(expansion *x, const entity &e) {
    if (x->too_many_curves) return;
    if (x->blocks_planned != x->blocks->size()) make_graph(x);
    int32_t b = find_block(x, e.block);
    if (b < 0) {
        tally_passed_over(&x->passed, "INSERT of undefined block " + quoted(e.block), 1);
        return;
    }
    const block_definition &def = (*x->blocks)[b];
    if (def.flags & 4) {
        tally_passed_over(&x->passed, "external reference " + quoted(def.name), 1);
        return;
    }
    if (owned_block(def.name)) return;
    if (!insert_sound(e, def.base)) {
        x->degenerates = plus(x->degenerates, 1);
        return;
    }
    make_plan(x, b);
    const block_plan &p = x->plans[b];
    int64_t copies = copies_of(e);
    x->degenerates = plus(x->degenerates, times(copies, p.degenerates));
    tally_all(&x->passed, p.passed, copies);
    place_copies(x, e, b, affine_map{}, layer_number(x, e.layer));
}
