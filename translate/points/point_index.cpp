/* point_index.cpp -- the spatial hash of numbered points (point_index.h).
 *
 * The hash keeps every stored point in a cell of a grid of side 3 tol
 * (merge_cells.h: centred on multiples of 3 tol, so that a query at 0, the
 * z of a flat drawing, looks at one cell only) and looks, per axis, at the
 * cells from that of x - tol to that of x + tol, where every point that
 * can qualify lies; far from the origin, and with tol 0, a coordinate is
 * its own cell.
 *
 * The table is keyed by 32 bits of the cell's hash, not by the cell: cells
 * whose hashes agree in those bits share one slot and one list of points.
 * A query then also meets points of other cells, but every point it takes
 * is tested against the merge rule itself, and every point of the cells it
 * looks at is on the lists it walks, so the answer is the same.
 *
 * The answer for given coordinates never changes once given (later points
 * have higher numbers), so the last answers are kept by their exact
 * coordinates, for the many points asked for again at once (a chain's
 * shared ends). */
#include "point_index.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "large_pages.h"
#include "merge_cells.h"

namespace {

/* One axis of a cell: a grid number, or (far) the coordinate's bits. */
struct axis_key {
    int64_t value;
    bool far;
};

struct cell_key {
    axis_key axis[3];
};

uint64_t axis_word(const axis_key &k) {
    return static_cast<uint64_t>(k.value) + (k.far ? 0x5bd1e995u : 0u);
}

/* The axes' words spread by odd multipliers and rotations, then mixed
 * once: neighbouring cells differ in every bit of the slot and tag. */
uint64_t hash_key(const cell_key &k) {
    uint64_t a = axis_word(k.axis[0]) * 0x9e3779b97f4a7c15ULL;
    uint64_t b = axis_word(k.axis[1]) * 0xc2b2ae3d27d4eb4fULL;
    uint64_t c = axis_word(k.axis[2]) * 0x165667b19e3779f9ULL;
    return mix_cell_hash(a ^ ((b << 21) | (b >> 43)) ^ ((c << 42) | (c >> 22)));
}

/* A slot of the table: the last stored point of the cells of its tag, and
 * the tag, the lower half of the cells' hash, which places the slot in any
 * table of up to 2^32 slots (points are numbered in 31 bits, so the table
 * never grows beyond). */
struct cell_slot {
    int32_t head; /* index into points; -1: the slot is free */
    uint32_t tag;
};

/* A recent answer: exact coordinates (-0 as 0) and the point's number. */
struct recent_answer {
    double x, y, z;
    int32_t number; /* 0: none */
};

enum { RECENT_ANSWERS = 64 };

} // namespace

struct point_index {
    std::vector<geo_point> *points = nullptr; /* numbered from 1 */
    merge_cells cells; /* of side 3 tol */
    std::vector<cell_slot> slots; /* open addressing, a power of 2 of them */
    size_t used = 0;
    std::vector<int32_t> next; /* per stored point: the slot's point stored before it, -1 */
    recent_answer recent[RECENT_ANSWERS] = {};
};

namespace {

axis_key key_of(const point_index &ix, double v) {
    if (coordinate_is_far(ix.cells, v)) return {coordinate_bits(v), true};
    return {cell_number(ix.cells, v), false};
}

/* The slot of tag h's lower half, or the free slot where it goes. */
cell_slot *find_slot(point_index &ix, uint64_t h) {
    size_t mask = ix.slots.size() - 1;
    uint32_t tag = static_cast<uint32_t>(h);
    for (size_t at = tag & mask;; at = (at + 1) & mask) {
        cell_slot &s = ix.slots[at];
        if (s.head < 0 || s.tag == tag) return &s;
    }
}

void grow_slots(point_index &ix) {
    std::vector<cell_slot> old;
    old.swap(ix.slots);
    size_t count = old.empty() ? 1024 : old.size() * 2;
    ix.slots.reserve(count);
    prefer_large_pages(ix.slots);
    ix.slots.assign(count, cell_slot{-1, 0});
    size_t mask = ix.slots.size() - 1;
    for (const cell_slot &s : old) {
        if (s.head < 0) continue;
        size_t at = s.tag & mask;
        while (ix.slots[at].head >= 0) at = (at + 1) & mask;
        ix.slots[at] = s;
    }
}

recent_answer &recent_slot(point_index &ix, double x, double y, double z) {
    uint64_t h = static_cast<uint64_t>(coordinate_bits(x)) * 0x9e3779b97f4a7c15ULL ^
                 static_cast<uint64_t>(coordinate_bits(y)) * 0xc2b2ae3d27d4eb4fULL ^
                 static_cast<uint64_t>(coordinate_bits(z)) * 0x165667b19e3779f9ULL;
    return ix.recent[(h ^ (h >> 29)) >> 58];
}

} // namespace

point_index *point_index_new(std::vector<geo_point> *points, double tol) {
    point_index *ix = new (std::nothrow) point_index;
    if (ix == nullptr) return nullptr;
    ix->points = points;
    ix->cells = merge_cells_for(tol, 3);
    try {
        grow_slots(*ix);
    } catch (const std::bad_alloc &) {
        delete ix;
        return nullptr;
    }
    points->clear();
    return ix;
}

void point_index_free(point_index *ix) { delete ix; }

void point_index_expect(point_index *ix, size_t count) {
    try {
        ix->points->reserve(count);
        ix->next.reserve(count);
        prefer_large_pages(*ix->points);
        prefer_large_pages(ix->next);
    } catch (const std::bad_alloc &) { /* they grow as they go */
    } catch (const std::length_error &) {
    }
}

namespace {

/* The cells an axis of a query looks at: from lo to hi, or the one key. */
struct axis_range {
    axis_key first;
    int64_t count;
};

axis_range range_of(const point_index &ix, double v) {
    const merge_cells &c = ix.cells;
    if (coordinate_is_far(c, v)) return {{coordinate_bits(v), true}, 1};
    int64_t lo = cell_number(c, v - c.tol), hi = cell_number(c, v + c.tol);
    return {{lo, false}, hi - lo + 1};
}

} // namespace

/* Not finite: stored never, for the script must read back. */
int32_t point_index_find_or_add(point_index *index, double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    point_index &ix = *index;
    recent_answer &recent = recent_slot(ix, x, y, z);
    if (recent.number != 0 && recent.x == x && recent.y == y && recent.z == z) return recent.number;
    std::vector<geo_point> &points = *ix.points;
    const double v[3] = {x, y, z};
    axis_range r[3];
    for (int a = 0; a < 3; ++a) r[a] = range_of(ix, v[a]);
    int32_t best = -1;
    auto visit = [&](uint64_t h) {
        const cell_slot *s = find_slot(ix, h);
        for (int32_t p = s->head; p >= 0; p = ix.next[p]) {
            const geo_point &q = points[p];
            if ((best < 0 || p < best) && coordinates_merge(x, q.x, ix.cells.tol) &&
                coordinates_merge(y, q.y, ix.cells.tol) && coordinates_merge(z, q.z, ix.cells.tol))
                best = p;
        }
    };
    /* the cells' slots are fetched from memory together, then looked at */
    enum { PROBES_MAX = 27 };
    uint64_t hashes[PROBES_MAX];
    int probes = 0;
    bool gather = r[0].count * r[1].count * r[2].count <= PROBES_MAX;
    cell_key k;
    for (int64_t i = 0; i < r[0].count; ++i)
        for (int64_t j = 0; j < r[1].count; ++j)
            for (int64_t l = 0; l < r[2].count; ++l) {
                const int64_t step[3] = {i, j, l};
                for (int a = 0; a < 3; ++a)
                    k.axis[a] = {r[a].first.value + (r[a].first.far ? 0 : step[a]), r[a].first.far};
                uint64_t h = hash_key(k);
                if (!gather) {
                    visit(h);
                    continue;
                }
#if defined(__GNUC__)
                __builtin_prefetch(&ix.slots[static_cast<uint32_t>(h) & (ix.slots.size() - 1)]);
#endif
                hashes[probes++] = h;
            }
    for (int n = 0; n < probes; ++n) visit(hashes[n]);
    if (best >= 0) {
        recent = recent_answer{x + 0.0, y + 0.0, z + 0.0, best + 1};
        return best + 1;
    }

    int32_t added = static_cast<int32_t>(points.size());
    points.push_back(geo_point{x, y, z});
    ix.next.push_back(-1);
    for (int a = 0; a < 3; ++a) k.axis[a] = key_of(ix, v[a]);
    /* grown past three quarters full: a slot is 8 bytes, so even the
     * longer runs of linear probing end within a cache line or two, and a
     * smaller table misses the caches less */
    if (4 * (ix.used + 1) > 3 * ix.slots.size()) grow_slots(ix);
    uint64_t h = hash_key(k);
    cell_slot *s = find_slot(ix, h);
    if (s->head < 0) {
        s->tag = static_cast<uint32_t>(h);
        ++ix.used;
    }
    ix.next[added] = s->head;
    s->head = added;
    recent = recent_answer{x + 0.0, y + 0.0, z + 0.0, added + 1};
    return added + 1;
}
