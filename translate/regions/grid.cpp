/* grid.cpp -- the sparse uniform grid the noding and the face tracing
 * search with (stages.h).
 *
 * A shape is entered in every cell its boxes (shape_boxes, one about a cell
 * long) meet; the cells are listed in row-then-column order, each with its
 * shapes in increasing order. Shapes are taken in stretches of consecutive
 * shapes on the run's threads, each stretch's cells its own, so that the
 * grid is the same for any number of threads. */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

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
    size_t lo = 0, hi = rows.size(); /* first cell after (r, c) */
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (rows[mid] < r || (rows[mid] == r && cols[mid] <= c)) lo = mid + 1;
        else hi = mid;
    }
    return int64_t(lo) - 1;
}

namespace {

bool is_long_shape(double size, double cell) { return size / cell > double(long_cells) || !std::isfinite(size); }

/* The occupied cells of a box of ncells cells, width a row, whose first
 * cell is (row0, col0), from the shapes counted in each: (*at)[c + 1] holds
 * cell c's count. Lists each occupied cell's row, column and start in
 * out->items, and turns *at into the running sums (at[c]: where cell c's
 * shapes go). Count is an unsigned type that holds the number of entries.
 * Bands of cells on 1 + helpers threads: each band's occupied cells and
 * entries are counted first, so that each then writes its own slots from
 * where the bands before it end. */
template <typename Count>
void list_occupied_cells(std::vector<Count> *at, uint64_t ncells, uint64_t width, int64_t row0,
                         int64_t col0, int helpers, grid *out) {
    std::vector<Count> &counts = *at;
    const int64_t bands = items_for(int64_t(ncells), helpers, 1 << 20);
    std::vector<uint64_t> occupied(size_t(bands) + 1, 0);
    std::vector<Count> entries(size_t(bands) + 1, 0);
    for_each_stretch(size_t(ncells), bands, helpers, [&](int64_t k, size_t first, size_t last) {
        uint64_t n = 0;
        Count sum = 0;
        for (size_t c = first; c < last; c++) n += counts[c + 1] != 0, sum += counts[c + 1];
        occupied[size_t(k) + 1] = n, entries[size_t(k) + 1] = sum;
    });
    for (size_t k = 0; k < size_t(bands); k++) occupied[k + 1] += occupied[k], entries[k + 1] += entries[k];
    const size_t cells0 = out->rows.size(), start0 = out->start.size();
    out->rows.resize(cells0 + occupied[size_t(bands)]);
    out->cols.resize(cells0 + occupied[size_t(bands)]);
    out->start.resize(start0 + occupied[size_t(bands)]);
    for_each_stretch(size_t(ncells), bands, helpers, [&](int64_t k, size_t first, size_t last) {
        size_t j = size_t(occupied[size_t(k)]);
        Count running = entries[size_t(k)]; /* the entries of the cells before */
        for (size_t c = first; c < last; c++) {
            const Count n = counts[c + 1];
            if (n != 0) {
                out->rows[cells0 + j] = row0 + int64_t(c / width);
                out->cols[cells0 + j] = col0 + int64_t(c % width);
                out->start[start0 + j] = running + n;
                j++;
            }
            running += n;
            counts[c + 1] = running;
        }
    });
}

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

/* The cells and their shapes of out (whose x0, y0 and cell are set) where
 * the box of the drawing `all`, widened by two cells, holds few cells: a
 * shape's cells (within a cell of that box) are then numbered row by row
 * over it, 4 bytes each, and counted straight into place. False, with out
 * unchanged, where the box holds too many cells, a shape has a cell
 * outside it or the entries are too many for 32-bit counts; then the
 * general form does the work. */
bool numbered_cells(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                    int helpers, const box &all, const std::vector<double> &sizes, const uint8_t *left_out,
                    grid *out) {
    const grid &gr = *out;
    const size_t n = shapes.size();
    const int64_t r0 = gr.row(all.y0) - 2, r1 = gr.row(all.y1) + 2;
    const int64_t c0 = gr.col(all.x0) - 2, c1 = gr.col(all.x1) + 2;
    const uint64_t room = 16 * uint64_t(n) + 65536;
    if (!(r1 > r0 && c1 > c0) || uint64_t(r1 - r0) >= room || uint64_t(c1 - c0) >= room) return false;
    const uint64_t width = uint64_t(c1 - c0) + 1, ncells = (uint64_t(r1 - r0) + 1) * width;
    if (ncells > room || ncells >= UINT32_MAX) return false;
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 14);
    struct stretch_cells {
        std::vector<uint32_t> cells; /* shape after shape */
        bool outside = false;
    };
    std::vector<stretch_cells> parts(static_cast<size_t>(stretches));
    std::vector<uint32_t> count(n, 0); /* cells of each shape; 0 for a long one */
    std::atomic<bool> outside{false};
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        stretch_cells &part = parts[size_t(k)];
        std::vector<box> boxes;
        std::vector<std::pair<int64_t, int64_t>> cells;
        part.cells.reserve(3 * (last - first));
        for (size_t i = first; i < last && !outside.load(std::memory_order_relaxed); i++) {
            if (is_long_shape(sizes[i], gr.cell) || (left_out && left_out[i])) continue;
            cells_of(gr, shapes[i], ctrl, margin, &boxes, &cells);
            for (const auto &c : cells) {
                if (c.first < r0 || c.first > r1 || c.second < c0 || c.second > c1) {
                    outside.store(true);
                    break;
                }
                part.cells.push_back(uint32_t(uint64_t(c.first - r0) * width + uint64_t(c.second - c0)));
            }
            count[i] = uint32_t(cells.size());
        }
    });
    if (outside.load()) return false;
    uint64_t nentries = 0;
    for (const stretch_cells &part : parts) nentries += part.cells.size();
    /* The counting and the placing in bands of cell numbers, one a thread:
     * each reads every entry and keeps to its own cells, so the shapes of
     * a cell still come in order. */
    const int64_t bands = helpers > 0 && nentries > (1u << 16) ? int64_t(helpers) + 1 : 1;
    auto band_begin = [&](int64_t b) { return uint64_t(ncells) * uint64_t(b) / uint64_t(bands); };
    /* 4-byte counts: a dense array over the drawing's box is the grid's
     * largest part while it is made */
    if (nentries >= UINT32_MAX) return false;
    std::vector<uint32_t> at(ncells + 1, 0);
    for_each_item(bands, helpers, [&](int64_t b) {
        const uint64_t lo = band_begin(b), hi = band_begin(b + 1);
        for (const stretch_cells &part : parts)
            for (uint32_t c : part.cells)
                if (c >= lo && c < hi) at[c + 1]++;
    });
    list_occupied_cells(&at, ncells, width, r0, c0, helpers, out);
    out->items.resize(nentries);
    for (size_t i = 0; i < n; i++)
        if (is_long_shape(sizes[i], gr.cell) && !(left_out && left_out[i])) out->long_shapes.push_back(int32_t(i));
    for_each_item(bands, helpers, [&](int64_t b) {
        const uint64_t lo = band_begin(b), hi = band_begin(b + 1);
        for (int64_t k = 0; k < stretches; k++) {
            const std::vector<uint32_t> &cells = parts[size_t(k)].cells;
            size_t next = 0;
            for (size_t i = stretch_begin(n, k, stretches); i < stretch_begin(n, k + 1, stretches); i++)
                for (uint32_t m = 0; m < count[i]; m++) {
                    uint32_t c = cells[next++];
                    if (c >= lo && c < hi) out->items[at[c]++] = int32_t(i);
                }
        }
    });
    return true;
}

/* A (row, col, shape) entry of the general form. */
struct entry {
    int64_t row, col;
    int32_t shape;
};

/* The entries of a stretch of shapes, each shape's cells without repeats,
 * shape after shape; its long shapes; the range of its rows and columns. */
struct stretch_entries {
    std::vector<entry> entries;
    std::vector<int32_t> long_shapes;
    int64_t rmin = INT64_MAX, rmax = INT64_MIN, cmin = INT64_MAX, cmax = INT64_MIN;
};

/* The cells of out from the entries of every stretch, in order: a counting
 * sort by cell where the occupied box holds few empty cells (it keeps the
 * shapes of a cell in order), else a comparison sort (parts far apart).
 * The entries are released as they are used. */
void cells_from_entries(std::vector<stretch_entries> *parts, grid *out) {
    int64_t rmin = INT64_MAX, rmax = INT64_MIN, cmin = INT64_MAX, cmax = INT64_MIN;
    uint64_t nentries = 0;
    for (const stretch_entries &part : *parts) {
        out->long_shapes.insert(out->long_shapes.end(), part.long_shapes.begin(), part.long_shapes.end());
        nentries += part.entries.size();
        rmin = std::min(rmin, part.rmin), rmax = std::max(rmax, part.rmax);
        cmin = std::min(cmin, part.cmin), cmax = std::max(cmax, part.cmax);
    }
    const uint64_t room = 4 * nentries + 4096;
    if (nentries > 0 && uint64_t(rmax - rmin) < room && uint64_t(cmax - cmin) < room &&
        (uint64_t(rmax - rmin) + 1) * (uint64_t(cmax - cmin) + 1) <= room) {
        uint64_t width = uint64_t(cmax - cmin) + 1, ncells = (uint64_t(rmax - rmin) + 1) * width;
        auto index = [&](const entry &e) { return uint64_t(e.row - rmin) * width + uint64_t(e.col - cmin); };
        std::vector<uint64_t> at(ncells + 1, 0);
        for (const stretch_entries &part : *parts)
            for (const entry &e : part.entries) at[index(e) + 1]++;
        list_occupied_cells(&at, ncells, width, rmin, cmin, 0, out);
        out->items.resize(nentries);
        for (stretch_entries &part : *parts) {
            for (const entry &e : part.entries) out->items[at[index(e)]++] = e.shape;
            part.entries = std::vector<entry>();
        }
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
    out->items.reserve(entries.size());
    for (size_t k = 0; k < entries.size(); k++) {
        if (k == 0 || entries[k].row != entries[k - 1].row || entries[k].col != entries[k - 1].col) {
            if (k) out->start.push_back(uint64_t(k));
            out->rows.push_back(entries[k].row);
            out->cols.push_back(entries[k].col);
        }
        out->items.push_back(entries[k].shape);
    }
    if (!entries.empty()) out->start.push_back(uint64_t(entries.size()));
}

} // namespace

/* The whole box of every shape (widened by margin), its size (the longer
 * side) and the box of them all, on 1 + helpers threads. */
void shape_bounds(const std::vector<shape> &shapes, const std::vector<xy> &ctrl, double margin,
                  int helpers, std::vector<box> *whole, std::vector<double> *sizes, box *all_out) {
    const double inf = std::numeric_limits<double>::infinity();
    const size_t n = shapes.size();
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 14);
    whole->resize(n);
    sizes->resize(n);
    std::vector<box> alls(size_t(stretches), box{inf, inf, -inf, -inf});
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        std::vector<box> boxes;
        box &all = alls[size_t(k)];
        for (size_t i = first; i < last; i++) {
            const shape &sh = shapes[i];
            box b{std::min(sh.pa.x, sh.pb.x) - margin, std::min(sh.pa.y, sh.pb.y) - margin,
                  std::max(sh.pa.x, sh.pb.x) + margin, std::max(sh.pa.y, sh.pb.y) + margin};
            if (sh.kind != curve_kind::line) {
                boxes.clear();
                shape_boxes(sh, ctrl, inf, margin, &boxes);
                for (const box &q : boxes) {
                    b.x0 = std::min(b.x0, q.x0), b.y0 = std::min(b.y0, q.y0);
                    b.x1 = std::max(b.x1, q.x1), b.y1 = std::max(b.y1, q.y1);
                }
            }
            (*whole)[i] = b;
            (*sizes)[i] = std::max(b.x1 - b.x0, b.y1 - b.y0);
            all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
            all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
        }
    });
    box all{inf, inf, -inf, -inf};
    for (const box &b : alls) {
        all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
    }
    *all_out = all;
}

/* The cell's side: the median size, then as much larger as keeps the long
 * shapes few (a shape of size s meets about (s / side + 1)^2 cells at
 * most; a line only about s / side + 1). */
double cell_side(const std::vector<double> &sizes, const box &all, double margin) {
    std::vector<double> sorted = sizes;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    double cell = sorted[sorted.size() / 2];
    sorted = std::vector<double>();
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
                int helpers, grid *out, const std::vector<uint8_t> *left_out, const grid_band *band) {
    *out = grid{};
    out->start.assign(1, 0);
    if (shapes.empty()) return;
    const size_t n = shapes.size();
    std::vector<box> whole;
    std::vector<double> sizes;
    box all;
    shape_bounds(shapes, ctrl, margin, helpers, &whole, &sizes, &all);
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
    if (numbered_cells(shapes, ctrl, margin, helpers, all, sizes, skip, out)) {
        out->bounds = std::move(whole);
        return;
    }
    /* The general form: each stretch of shapes lists its own entries. */
    const int64_t stretches = items_for(int64_t(n), helpers, 1 << 14);
    std::vector<stretch_entries> parts(static_cast<size_t>(stretches));
    const grid &gr = *out;
    for_each_stretch(n, stretches, helpers, [&](int64_t k, size_t first, size_t last) {
        stretch_entries &part = parts[size_t(k)];
        std::vector<box> boxes;
        std::vector<std::pair<int64_t, int64_t>> cells;
        part.entries.reserve(3 * (last - first));
        for (size_t i = first; i < last; i++) {
            if (skip && skip[i]) continue;
            if (is_long_shape(sizes[i], cell)) {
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
    out->bounds = std::move(whole);
    cells_from_entries(&parts, out);
}

} // namespace regions_detail
