/* exhaustive_floats.cpp -- the stand-ins for the C library checked on
 * every one of the 2^32 floats: format_g against snprintf "%g", and
 * scan_float against sscanf "%f" on each finite float printed "%.9g" (which
 * reads back as the same float) and "%g" (six digits, which mostly does
 * not), and format_float_shortest against std::to_chars. A few minutes
 * each on all cores; run with ctest -L exhaustive. The
 * floats are split into interleaved stripes, one thread per core;
 * CADSCRIBE_EXHAUSTIVE_STRIDE=N checks every N-th float only, for a trial. */
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "float_bits.h"
#include "scan.h"
#include "script_buffer.h"

namespace {

uint64_t stride() {
    const char *text = getenv("CADSCRIBE_EXHAUSTIVE_STRIDE");
    long long n = text == nullptr ? 1 : atoll(text);
    return n < 1 ? 1 : static_cast<uint64_t>(n);
}

/* Runs check(bits) on every stride-th bit pattern, spread over the cores;
 * answers the number of patterns for which check answered false, and the
 * first few of its descriptions in report. */
template <class Check> uint64_t over_every_float(Check check, std::string *report) {
    unsigned threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    const uint64_t step = stride();
    std::atomic<uint64_t> failures{0};
    std::mutex report_lock;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::string description;
            for (uint64_t bits = t * step; bits <= UINT32_MAX; bits += threads * step) {
                description.clear();
                if (check(static_cast<uint32_t>(bits), &description)) continue;
                if (failures.fetch_add(1) < 10) {
                    std::lock_guard<std::mutex> hold(report_lock);
                    *report += description + "\n";
                }
            }
        });
    }
    for (std::thread &w : workers) w.join();
    return failures.load();
}

TEST(Exhaustive, FormatGIsSnprintfOnEveryFloat) {
    std::string report;
    uint64_t failures = over_every_float(
        [](uint32_t bits, std::string *description) {
            float f = float_of(bits);
            char expected[64], got[FORMATTED_NUMBER_MAX + 1];
            snprintf(expected, sizeof expected, "%g", static_cast<double>(f));
            *format_g(got, f) = '\0';
            if (strcmp(expected, got) == 0) return true;
            char line[160];
            snprintf(line, sizeof line, "%08" PRIx32 ": snprintf \"%s\", format_g \"%s\"", bits,
                     expected, got);
            *description = line;
            return false;
        },
        &report);
    EXPECT_EQ(failures, 0u) << report;
}

/* format_float_shortest against the library routine it stands in for,
 * std::to_chars's shortest form (-0 written 0), and the text read back by
 * strtof as the same float (a nan as a nan). */
TEST(Exhaustive, FormatFloatShortestIsToCharsOnEveryFloat) {
    std::string report;
    uint64_t failures = over_every_float(
        [](uint32_t bits, std::string *description) {
            float f = float_of(bits);
            char expected[64], got[FORMATTED_NUMBER_MAX + 1];
            *std::to_chars(expected, expected + sizeof expected, f == 0 ? 0.0f : f).ptr = '\0';
            *format_float_shortest(got, f) = '\0';
            float back = strtof(got, nullptr);
            bool reads_back = std::isnan(f) ? std::isnan(back) : back == f;
            if (strcmp(expected, got) == 0 && reads_back) return true;
            char line[160];
            snprintf(line, sizeof line, "%08" PRIx32 ": to_chars \"%s\", format_float_shortest \"%s\"",
                     bits, expected, got);
            *description = line;
            return false;
        },
        &report);
    EXPECT_EQ(failures, 0u) << report;
}

/* sscanf and scan_float agree on the text: both read or both refuse, and
 * a read float has the same bits. */
bool scans_alike(const char *text, std::string *description) {
    float expected = 0, got = 0;
    bool expected_ok = sscanf(text, "%f", &expected) == 1;
    bool got_ok = scan_float(text, &got);
    if (expected_ok == got_ok && (!expected_ok || bits_of(expected) == bits_of(got))) return true;
    char line[200];
    snprintf(line, sizeof line, "\"%s\": sscanf %d %08" PRIx32 ", scan_float %d %08" PRIx32, text,
             expected_ok, bits_of(expected), got_ok, bits_of(got));
    *description = line;
    return false;
}

TEST(Exhaustive, ScanFloatIsSscanfOnEveryFloatPrinted) {
    std::string report;
    uint64_t failures = over_every_float(
        [](uint32_t bits, std::string *description) {
            float f = float_of(bits);
            if (!std::isfinite(f)) return true;
            char text[64];
            snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
            if (!scans_alike(text, description)) return false;
            snprintf(text, sizeof text, "%g", static_cast<double>(f));
            return scans_alike(text, description);
        },
        &report);
    EXPECT_EQ(failures, 0u) << report;
}

} // namespace
