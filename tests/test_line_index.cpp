/* test_line_index.cpp -- index_line_ends against a byte-by-byte search, on
 * generated blocks of every '\n' density, at unaligned starts and ends, and
 * across the capacity limit (the search resumes where it stopped). */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "line_index.h"

namespace {

std::vector<uint32_t> newlines_by_bytes(const std::vector<char> &data, uint32_t from, uint32_t to) {
    std::vector<uint32_t> found;
    for (uint32_t i = from; i < to; ++i)
        if (data[i] == '\n') found.push_back(i);
    return found;
}

/* Every '\n' of [from, to), by repeated calls that resume where the last stopped. */
std::vector<uint32_t> newlines_by_index(const std::vector<char> &data, uint32_t from, uint32_t to) {
    std::vector<uint32_t> found;
    uint32_t ends[LINE_INDEX_CAPACITY];
    uint32_t at = from;
    while (at < to) {
        uint32_t count = 99999;
        uint32_t stop = index_line_ends(data.data(), at, to, ends, &count);
        EXPECT_LE(count, static_cast<uint32_t>(LINE_INDEX_CAPACITY));
        EXPECT_GT(stop, at) << "no progress";
        EXPECT_LE(stop, to);
        for (uint32_t k = 0; k < count; ++k) {
            EXPECT_GE(ends[k], at);
            EXPECT_LT(ends[k], stop);
            found.push_back(ends[k]);
        }
        if (stop <= at) break;
        at = stop;
    }
    return found;
}

TEST(LineIndex, MatchesByteSearchOnGeneratedBlocks) {
    std::mt19937 rng(7);
    /* chance of a '\n' per byte, from none to every byte */
    const double densities[] = {0.0, 0.001, 0.05, 0.2, 0.5, 0.9, 1.0};
    for (double density : densities) {
        for (int round = 0; round < 40; ++round) {
            uint32_t size = rng() % 20000;
            std::vector<char> data(size + 1);
            std::bernoulli_distribution is_newline(density);
            for (uint32_t i = 0; i < size; ++i)
                data[i] = is_newline(rng) ? '\n' : static_cast<char>(rng() % 256 == '\n' ? 'x' : rng());
            uint32_t from = size == 0 ? 0 : rng() % (size / 2 + 1);
            uint32_t to = from + (size == from ? 0 : rng() % (size - from + 1));
            EXPECT_EQ(newlines_by_index(data, from, to), newlines_by_bytes(data, from, to))
                << "density " << density << " size " << size << " from " << from << " to " << to;
        }
    }
}

TEST(LineIndex, StopsWhenFullAndResumes) {
    /* a block of nothing but line ends: the first call fills up before the end */
    std::vector<char> data(3 * LINE_INDEX_CAPACITY + 5, '\n');
    uint32_t ends[LINE_INDEX_CAPACITY];
    uint32_t count = 0;
    uint32_t stop = index_line_ends(data.data(), 3, static_cast<uint32_t>(data.size()), ends, &count);
    EXPECT_LT(stop, data.size());
    EXPECT_EQ(count, stop - 3); /* every byte before the stop is a stored end */
    EXPECT_EQ(newlines_by_index(data, 3, static_cast<uint32_t>(data.size())),
              newlines_by_bytes(data, 3, static_cast<uint32_t>(data.size())));
}

TEST(LineIndex, EmptyRange) {
    char data[1] = {'\n'};
    uint32_t ends[LINE_INDEX_CAPACITY];
    uint32_t count = 5;
    EXPECT_EQ(index_line_ends(data, 0, 0, ends, &count), 0u);
    EXPECT_EQ(count, 0u);
}

} // namespace
