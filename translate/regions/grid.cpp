/* grid.cpp -- the sparse uniform grid the noding and the face tracing
 * search with (stages.h).
 *
 * A shape is entered in every cell its boxes (shape_boxes, one about a cell
 * long) meet; the cells are listed in row-then-column order, each with its
 * shapes in increasing order. Shapes are taken in stretches of consecutive
 * shapes on the run's threads, each stretch's cells its own, so that the
 * grid is the same for any number of threads. Where the drawing's box
 * holds few enough cells, they are numbered row by row over it and every
 * stretch's (cell, shape) entries are counted by band of cell numbers,
 * then placed band by band into one array (a shape's cells found twice);
 * each band is then counted and listed on its own, with a count array of
 * one band: nothing is held for the empty cells of the box. */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

#include "work_items.h"
#include "stages.h"

namespace regions_detail {

namespace {

/* floor((v - origin) / cell), kept within +-2^60 so that neighbours and
 * products never overflow. */
int64_t cell_of(double v, double origin, double cell) {
    double c = std::floor((v - origin) / cell);
    const double limit = 1152921504606846976.0; /* 2^60 */
    if (!(c > -limit)) return -(int64_t(1) << 60);
    if (!(c < limit)) return int64_t(1) << 60;
    return int64_t(c);
}

} // namespace

int64_t grid::col(double x) const { return cell_of(x, x0, cell); }

int64_t grid::row(double y) const { return cell_of(y, y0, cell); }

int64_t grid::find(int64_t r, int64_t c) const {
    size_t lo = 0, hi = cells(); /* first cell after (r, c) */
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const int64_t row_mid = row_at(mid);
        if (row_mid < r || (row_mid == r && col_at(mid) <= c)) lo = mid + 1;
        else hi = mid;
    }
    return int64_t(lo) - 1;
}

bool is_long_shape(double size, double cell) { return size / cell > double(long_cells) || !std::isfinite(size); }

namespace {

/* The cells (row, col) of a shape of the grid (its boxes' cells, without
 * repeats, in order), into *cells. */
void cells_of(const grid &gr, const shape &s, const std::vector<xy> &ctrl, double margin,
              std::vector<box> *boxes, std::vector<std::pair<int64_t, int64_t>> *cells) {
    boxes->clear();
    cells->clear();
    shape_boxes(s, ctrl, gr.cell, margin, boxes);
    for (const box &b : *boxes)
        for (int64_t y = std::max(gr.row(b.y0), gr.row_lo); y <= std::min(gr.row(b.y1), gr.row_hi); y++)
            for (int64_t x = gr.col(b.x0); x <= gr.col(b.x1); x++) cells->push_back({y, x});
    if (boxes->size() > 1) { /* neighbouring boxes share cells */
        std::sort(cells->begin(), cells->end());
        cells->erase(std::unique(cells->begin(), cells->end()), cells->end());
    }
}

/* The entries of every stretch of shapes (stretch k's from first_shape[k]
 * on, fewer than 2^shape_bits of them), by band of cell numbers, then by
 * stretch, then in shape order: band b's of stretch k in [at[b * stretches
 * + k], at[b * stretches + k + 1]), each the cell's number within its band
 * above the shape's within its stretch. One array for them all: it goes
 * back to the system as a whole once the cells are listed. */
struct banded_entries {
    std::vector<uint32_t> entries, at, first_shape;
    size_t stretches = 0;
};

const int shape_bits = 18, band_bits = 32 - shape_bits;

/* Stretches of shapes for the entries: a few a thread, each fewer than
 * 2^shape_bits shapes. */
int64_t entry_stretches(size_t n, int helpers) {
    return std::max<int64_t>(items_for(int64_t(n), helpers, 1 << 14), int64_t((n >> shape_bits) + 1));
}

/* The numbered cells of a box: rows r0 on, columns c0 .. c0 + width - 1,
 * in bands of band_cells consecutive numbers. */
struct numbered_box {
    int64_t r0, c0;
    uint64_t width, ncells, band_cells, nbands;

    numbered_box(int64_t row0, int64_t col0, uint64_t w, uint64_t cells)
        : r0(row0), c0(col0), width(w), ncells(cells), band_cells(uint64_t(1) << band_bits),
          nbands((cells + band_cells - 1) / band_cells) {}
};

/* The entries of `stretches` stretches of shapes, banded into *out:
 * cells_of_stretch(k, emit) calls emit(cell number, shape) for stretch k's
 * entries in shape order, and is called twice for each stretch (the
 * entries counted, then placed), on 1 + helpers threads. False when
 * *stop is set once they are counted (a cell outside the box), or they
 * are too many for 32-bit counts. */
template <typename F>
bool band_entries(size_t stretches, const std::vector<uint32_t> &first_shape, const numbered_box &nb, int helpers,
                  const std::atomic<bool> &stop, F &&cells_of_stretch, banded_entries *out) {
    out->stretches = stretches;
    out->first_shape = first_shape;
    std::vector<uint32_t> &at = out->at;
    at.assign(size_t(nb.nbands) * stretches + 1, 0);
    /* Each stretch counts, and later places, with counts of its own (the
     * shared ones of neighbouring stretches share cache lines). */
    for_each_item(int64_t(stretches), helpers, [&](int64_t k) {
        std::vector<uint32_t> mine(size_t(nb.nbands), 0);
        cells_of_stretch(k, [&](uint32_t cell, int32_t) { mine[cell >> band_bits]++; });
        for (size_t b = 0; b < mine.size(); b++) at[b * stretches + size_t(k) + 1] = mine[b];
    });
    if (stop.load()) return false;
    uint64_t total = 0;
    for (uint32_t count : at) total += count;
    if (total >= UINT32_MAX) return false;
    for (size_t i = 1; i < at.size(); i++) at[i] += at[i - 1];
    out->entries.resize(at.back());
    const uint32_t in_band = (uint32_t(1) << band_bits) - 1;
    for_each_item(int64_t(stretches), helpers, [&](int64_t k) {
        const uint32_t first = first_shape[size_t(k)];
        std::vector<uint32_t> next(size_t(nb.nbands));
        for (size_t b = 0; b < next.size(); b++) next[b] = at[b * stretches + size_t(k)];
        cells_of_stretch(k, [&](uint32_t cell, int32_t shape) {
            out->entries[next[cell >> band_bits]++] = (cell & in_band) << shape_bits | (uint32_t(shape) - first);
        });
    });
    return true;
}

/* Calls f(cell within the band, shape) on band b's entries, the stretches
 * in order (then shape order). */
template <typename F>
void each_band_entry(const banded_entries &banded, uint64_t b, F &&f) {
    const uint32_t in_stretch = (uint32_t(1) << shape_bits) - 1;
    for (size_t k = 0; k < banded.stretches; k++) {
        const size_t slot = size_t(b) * banded.stretches + k;
        const uint32_t first = banded.first_shape[k];
        for (uint32_t i = banded.at[slot]; i < banded.at[slot + 1]; i++) {
            const uint32_t e = banded.entries[i];
            f(e >> shape_bits, int32_t(first + (e & in_stretch)));
        }
    }
}

/* The cells of out (row_base, col_base and on) from the banded entries of
 * every stretch, in order: each band of cell numbers is counted (how many
 * of its cells hold at least `least` shapes, and their entries), then,
 * from where the bands before it end, its cells listed and filled; the
 * bands on 1 + helpers threads, each with a count array of one band. */
void fill_from_bands(const banded_entries &parts, const numbered_box &nb, uint32_t least, int helpers,
                     grid *out) {
    const uint64_t band_cells = nb.band_cells, width = nb.width;
    /* Per band: the cells listed and the entries they hold. */
    const int64_t band_items = items_for(int64_t(nb.nbands), helpers, 4);
    std::vector<uint64_t> listed(size_t(nb.nbands) + 1, 0), held(size_t(nb.nbands) + 1, 0);
    for_each_stretch(size_t(nb.nbands), band_items, helpers, [&](int64_t, size_t first, size_t last) {
        std::vector<uint32_t> count(band_cells, 0);
        for (size_t b = first; b < last; b++) {
            each_band_entry(parts, b, [&](uint32_t cell, int32_t) { count[cell]++; });
            uint64_t cells = 0, entries = 0;
            for (uint32_t &m : count) {
                if (m >= least && m > 0) cells++, entries += m;
                m = 0;
            }
            listed[b + 1] = cells, held[b + 1] = entries;
        }
    });
    for (size_t b = 0; b < size_t(nb.nbands); b++) listed[b + 1] += listed[b], held[b + 1] += held[b];
    const size_t ncells_listed = size_t(listed[size_t(nb.nbands)]);
    out->row_base = nb.r0, out->col_base = nb.c0;
    out->rel_rows.resize(ncells_listed);
    out->rel_cols.resize(ncells_listed);
    out->start.resize(ncells_listed + 1);
    out->items.resize(size_t(held[size_t(nb.nbands)]));
    for_each_stretch(size_t(nb.nbands), band_items, helpers, [&](int64_t, size_t first, size_t last) {
        std::vector<uint32_t> count(band_cells, 0);
        const uint32_t skip = UINT32_MAX;
        for (size_t b = first; b < last; b++) {
            const uint32_t lo = uint32_t(b * band_cells);
            each_band_entry(parts, b, [&](uint32_t cell, int32_t) { count[cell]++; });
            size_t j = size_t(listed[b]);
            uint32_t running = uint32_t(held[b]); /* the entries of the cells before */
            for (uint64_t m = 0; m < band_cells; m++) {
                const uint32_t held_here = count[m];
                if (held_here < least || held_here == 0) { /* also the cells past the box */
                    count[m] = skip;
                    continue;
                }
                out->rel_rows[j] = int32_t((lo + m) / width);
                out->rel_cols[j] = int32_t((lo + m) % width);
                out->start[j + 1] = running + held_here;
                count[m] = running;
                running += held_here;
                j++;
            }
            each_band_entry(parts, b, [&](uint32_t cell, int32_t shape) {
                uint32_t &at = count[cell];
                if (at != skip) out->items[at++] = shape;
            });
            std::fill(count.begin(), count.end(), 0);
        }
    });
    out->start[0] = 0;
}

/* The cells and their shapes of out (whose x0, y0 and cell are set) where
 * the box of the drawing `all`, widened by two cells, holds few cells: a
 * shape's cells (within a cell of that box) are then numbered row by row
 * over it, and each stretch sorts its entries by band of cell numbers
 * (fill_from_bands); with replay (a band's grid, of few entries) each
 * stretch's entries are kept from their counting to their placing, not
 * found again. False, with out unchanged, where
 * the box holds too many cells, a shape has a cell outside it or the
 * entries are too many for 32-bit counts; then the general form does the
 * work. */
bool numbered_cells(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                    int helpers, const box &all, const std::vector<uint8_t> &longs, const uint8_t *left_out,
                    uint32_t least, bool replay, grid *out) {
    const grid &gr = *out;
    const size_t n = shapes.size();
    const int64_t r0 = gr.row(all.y0) - 2, r1 = gr.row(all.y1) + 2;
    const int64_t c0 = gr.col(all.x0) - 2, c1 = gr.col(all.x1) + 2;
    const uint64_t room = 16 * uint64_t(n) + 65536;
    if (!(r1 > r0 && c1 > c0) || uint64_t(r1 - r0) >= room || uint64_t(c1 - c0) >= room) return false;
    const uint64_t width = uint64_t(c1 - c0) + 1, ncells = (uint64_t(r1 - r0) + 1) * width;
    if (ncells > room || ncells >= UINT32_MAX || width > uint64_t(INT32_MAX) ||
        uint64_t(r1 - r0) >= uint64_t(INT32_MAX))
        return false;
    const numbered_box nb(r0, c0, width, ncells);
    const int64_t stretches = entry_stretches(n, helpers);
    std::vector<uint32_t> first_shape(static_cast<size_t>(stretches));
    for (int64_t k = 0; k < stretches; k++) first_shape[size_t(k)] = uint32_t(stretch_begin(n, k, stretches));
    std::atomic<bool> outside{false};
    /* With replay, each stretch's entries (cell number, shape) are kept
     * from the counting to the placing instead of found twice. */
    std::vector<std::vector<std::pair<uint32_t, int32_t>>> kept(replay ? size_t(stretches) : 0);
    std::vector<uint8_t> counted(kept.size(), 0);
    auto cells_of_stretch = [&](int64_t k, auto &&emit) {
        if (replay && counted[size_t(k)]) {
            for (const auto &e : kept[size_t(k)]) emit(e.first, e.second);
            std::vector<std::pair<uint32_t, int32_t>>().swap(kept[size_t(k)]);
            return;
        }
        std::vector<box> boxes;
        std::vector<std::pair<int64_t, int64_t>> cells;
        for (size_t i = stretch_begin(n, k, stretches); i < stretch_begin(n, k + 1, stretches); i++) {
            if (longs[i] || (left_out && left_out[i])) continue;
            if (outside.load(std::memory_order_relaxed)) return;
            cells_of(gr, shapes[i], ctrl, margin, &boxes, &cells);
            for (const auto &c : cells) {
                if (c.first < r0 || c.first > r1 || c.second < c0 || c.second > c1) return outside.store(true);
                const uint32_t number = uint32_t(uint64_t(c.first - r0) * width + uint64_t(c.second - c0));
                if (replay) kept[size_t(k)].push_back({number, int32_t(i)});
                emit(number, int32_t(i));
            }
        }
        if (replay) counted[size_t(k)] = 1;
    };
    banded_entries parts;
    if (!band_entries(size_t(stretches), first_shape, nb, helpers, outside, cells_of_stretch, &parts)) return false;
    fill_from_bands(parts, nb, least, helpers, out);
    for (size_t i = 0; i < n; i++)
        if (longs[i] && !(left_out && left_out[i])) out->long_shapes.push_back(int32_t(i));
    return true;
}

/* A (row, col, shape) entry of the general form. */
struct entry {
    int64_t row, col;
    int32_t shape;
};

/* The entries of a stretch of shapes (first_shape on), each shape's cells
 * without repeats, shape after shape; its long shapes; the range of its
 * rows and columns. */
struct stretch_entries {
    uint32_t first_shape = 0;
    std::vector<entry> entries;
    std::vector<int32_t> long_shapes;
    int64_t rmin = INT64_MAX, rmax = INT64_MIN, cmin = INT64_MAX, cmax = INT64_MIN;
};

/* The rows and columns of out's cells from the wide lists: in 32 bits
 * from the least where their spans allow. */
void narrow_cells(std::vector<int64_t> *rows, std::vector<int64_t> *cols, grid *out) {
    if (rows->empty()) return;
    const auto rr = std::minmax_element(rows->begin(), rows->end());
    const auto cc = std::minmax_element(cols->begin(), cols->end());
    if (uint64_t(*rr.second - *rr.first) > uint64_t(INT32_MAX) || uint64_t(*cc.second - *cc.first) > uint64_t(INT32_MAX)) {
        out->wide_rows.swap(*rows);
        out->wide_cols.swap(*cols);
        return;
    }
    out->row_base = *rr.first, out->col_base = *cc.first;
    out->rel_rows.resize(rows->size());
    out->rel_cols.resize(cols->size());
    for (size_t c = 0; c < rows->size(); c++) {
        out->rel_rows[c] = int32_t((*rows)[c] - out->row_base);
        out->rel_cols[c] = int32_t((*cols)[c] - out->col_base);
    }
}

/* The cells of out from the entries of every stretch, in order: a counting
 * sort by cell in bands (fill_from_bands) where the occupied box holds few
 * empty cells (it keeps the shapes of a cell in order), else a comparison
 * sort (parts far apart). The entries are released as they are used. */
void cells_from_entries(std::vector<stretch_entries> *parts, uint32_t least, int helpers, grid *out) {
    int64_t rmin = INT64_MAX, rmax = INT64_MIN, cmin = INT64_MAX, cmax = INT64_MIN;
    uint64_t nentries = 0;
    for (const stretch_entries &part : *parts) {
        out->long_shapes.insert(out->long_shapes.end(), part.long_shapes.begin(), part.long_shapes.end());
        nentries += part.entries.size();
        rmin = std::min(rmin, part.rmin), rmax = std::max(rmax, part.rmax);
        cmin = std::min(cmin, part.cmin), cmax = std::max(cmax, part.cmax);
    }
    if (nentries >= UINT32_MAX) throw std::bad_alloc(); /* items and counts are 32-bit */
    const uint64_t room = 4 * nentries + 4096;
    if (nentries > 0 && uint64_t(rmax - rmin) < room && uint64_t(cmax - cmin) < room &&
        (uint64_t(rmax - rmin) + 1) * (uint64_t(cmax - cmin) + 1) <= std::min<uint64_t>(room, UINT32_MAX - 1) &&
        uint64_t(cmax - cmin) < uint64_t(INT32_MAX) && uint64_t(rmax - rmin) < uint64_t(INT32_MAX)) {
        const uint64_t width = uint64_t(cmax - cmin) + 1, ncells = (uint64_t(rmax - rmin) + 1) * width;
        const numbered_box nb(rmin, cmin, width, ncells);
        std::vector<uint32_t> first_shape(parts->size());
        for (size_t k = 0; k < parts->size(); k++) first_shape[k] = (*parts)[k].first_shape;
        const std::atomic<bool> no_stop{false};
        banded_entries banded;
        band_entries(parts->size(), first_shape, nb, helpers, no_stop, [&](int64_t k, auto &&emit) {
            for (const entry &e : (*parts)[size_t(k)].entries)
                emit(uint32_t(uint64_t(e.row - rmin) * width + uint64_t(e.col - cmin)), e.shape);
        }, &banded);
        for (stretch_entries &part : *parts) part.entries = std::vector<entry>();
        fill_from_bands(banded, nb, least, helpers, out);
        return;
    }
    std::vector<entry> entries;
    entries.reserve(nentries);
    for (stretch_entries &part : *parts) {
        entries.insert(entries.end(), part.entries.begin(), part.entries.end());
        part.entries = std::vector<entry>();
    }
    std::sort(entries.begin(), entries.end(), [&](const entry &a, const entry &b) {
        if (a.row != b.row) return a.row < b.row;
        return a.col != b.col ? a.col < b.col : a.shape < b.shape;
    });
    std::vector<int64_t> rows, cols;
    for (size_t k = 0; k < entries.size();) {
        size_t end = k + 1;
        while (end < entries.size() && entries[end].row == entries[k].row && entries[end].col == entries[k].col) end++;
        if (end - k >= least) {
            rows.push_back(entries[k].row);
            cols.push_back(entries[k].col);
            for (size_t m = k; m < end; m++) out->items.push_back(entries[m].shape);
            out->start.push_back(uint32_t(out->items.size()));
        }
        k = end;
    }
    narrow_cells(&rows, &cols, out);
}

} // namespace

box whole_box(const shape &sh, const std::vector<xy> &ctrl, double margin, std::vector<box> *boxes) {
    box b{std::min(sh.pa.x, sh.pb.x) - margin, std::min(sh.pa.y, sh.pb.y) - margin,
          std::max(sh.pa.x, sh.pb.x) + margin, std::max(sh.pa.y, sh.pb.y) + margin};
    if (sh.kind != curve_kind::line) {
        boxes->clear();
        shape_boxes(sh, ctrl, std::numeric_limits<double>::infinity(), margin, boxes);
        for (const box &q : *boxes) extend_box(&b, q);
    }
    return b;
}

/* The whole box of every shape (widened by margin), its size (the longer
 * side) and the box of them all, on 1 + helpers threads. */
void shape_bounds(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                  int helpers, std::vector<box> *whole, std::vector<double> *sizes, box *all_out) {
    const double inf = std::numeric_limits<double>::infinity();
    const size_t n = shapes.size();
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 14);
    if (whole) whole->resize(n);
    if (sizes) sizes->resize(n);
    std::vector<box> alls(size_t(stretches), box{inf, inf, -inf, -inf});
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<box> boxes;
        box all = alls[size_t(k)]; /* kept here, not in the shared list, as it grows */
        for (size_t i = first; i < last; i++) {
            const box b = whole_box(shapes[i], ctrl, margin, &boxes);
            if (whole) (*whole)[i] = b;
            if (sizes) (*sizes)[i] = std::max(b.x1 - b.x0, b.y1 - b.y0);
            extend_box(&all, b);
        }
        alls[size_t(k)] = all;
    });
    box all{inf, inf, -inf, -inf};
    for (const box &b : alls) extend_box(&all, b);
    *all_out = all;
}

/* The cell's side: the median size, then as much larger as keeps the long
 * shapes few (a shape of size s meets about (s / side + 1)^2 cells at
 * most; a line only about s / side + 1). */
double cell_side(std::vector<double> sizes, const box &all, double margin) {
    std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() / 2), sizes.end());
    double cell = sizes[sizes.size() / 2];
    double largest = std::max(all.x1 - all.x0, all.y1 - all.y0);
    if (!(cell > 4 * margin)) cell = 4 * margin;
    if (!(cell > 0) || !std::isfinite(cell)) cell = largest > 0 && std::isfinite(largest) ? largest : 1;
    const size_t few_long = 64 + sizes.size() / 4096;
    for (;;) {
        size_t n_long = 0;
        for (double size : sizes) n_long += size / cell > double(long_cells);
        if (n_long <= few_long || !(cell < largest)) break;
        cell *= 4;
    }
    return cell;
}

void build_grid(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                int helpers, grid *out, const std::vector<uint8_t> *left_out, const grid_band *band,
                uint32_t least) {
    *out = grid{};
    out->start.assign(1, 0);
    if (shapes.empty()) return;
    const size_t n = shapes.size();
    std::vector<double> sizes;
    box all;
    /* Over all the shapes the boxes are made again once the cells are
     * listed (the search needs them, the listing not): the grid's peak
     * holds one of the two. A band's, of the shapes of some rows, are
     * made once, first, and its entries found once. */
    const bool of_band = band != nullptr;
    shape_bounds(shapes, ctrl, margin, helpers, of_band ? &out->bounds : nullptr, &sizes, &all);
    const double cell = band ? band->cell : cell_side(sizes, all, margin);
    out->x0 = band ? band->x0 : all.x0, out->y0 = band ? band->y0 : all.y0, out->cell = cell;
    if (band) {
        /* The numbered cells span the band's rows only (and two more each
         * side, as over any box). */
        out->row_lo = band->row_lo, out->row_hi = band->row_hi;
        all.y0 = std::max(all.y0, out->y0 + double(band->row_lo) * cell);
        all.y1 = std::min(all.y1, out->y0 + (double(band->row_hi) + 1) * cell);
    }
    const uint8_t *skip = left_out && !left_out->empty() ? left_out->data() : nullptr;
    /* Which shapes are long, the sizes let go (the grid's largest part
     * is yet to come). */
    std::vector<uint8_t> longs(n);
    for (size_t i = 0; i < n; i++) longs[i] = is_long_shape(sizes[i], cell);
    std::vector<double>().swap(sizes);
    auto add_bounds = [&] {
        if (of_band) return;
        box again;
        shape_bounds(shapes, ctrl, margin, helpers, &out->bounds, nullptr, &again);
    };
    if (numbered_cells(shapes, ctrl, margin, helpers, all, longs, skip, least, of_band, out)) {
        add_bounds();
        return;
    }
    /* The general form: each stretch of shapes lists its own entries. */
    const int64_t stretches = entry_stretches(n, helpers);
    std::vector<stretch_entries> parts(static_cast<size_t>(stretches));
    const grid &gr = *out;
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        stretch_entries &part = parts[size_t(k)];
        part.first_shape = uint32_t(first);
        std::vector<box> boxes;
        std::vector<std::pair<int64_t, int64_t>> cells;
        part.entries.reserve(3 * (last - first));
        for (size_t i = first; i < last; i++) {
            if (skip && skip[i]) continue;
            if (longs[i]) {
                part.long_shapes.push_back(int32_t(i));
                continue;
            }
            cells_of(gr, shapes[i], ctrl, margin, &boxes, &cells);
            for (const auto &c : cells) {
                part.entries.push_back({c.first, c.second, int32_t(i)});
                part.rmin = std::min(part.rmin, c.first), part.rmax = std::max(part.rmax, c.first);
                part.cmin = std::min(part.cmin, c.second), part.cmax = std::max(part.cmax, c.second);
            }
        }
    });
    cells_from_entries(&parts, least, helpers, out);
    add_bounds();
}

} // namespace regions_detail
