/* test_memory_run.cpp -- translations into memory (memory_run.h) against
 * translate_drawing into a stream: the same script, summary and lines from
 * a file and from bytes, on a drawing whose script grows its block many
 * times over; the input that cannot be opened or read; and the block's
 * growth itself, byte for byte against a string, across large pages. */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "in_process.h"
#include "memory_run.h"

namespace {

/* A drawing of count LINEs in a zigzag, lines sharing their ends. */
std::string many_lines(int count) {
    std::string d = "0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < count; ++k) {
        char entity[160];
        snprintf(entity, sizeof entity, "0\nLINE\n8\n0\n10\n%d.5\n20\n%d\n11\n%d.5\n21\n%d\n", k,
                 k % 7, k + 1, (k + 1) % 7);
        d += entity;
    }
    return d + "0\nENDSEC\n0\nEOF\n";
}

run_parameters plain(double tol) {
    run_parameters p = {tol, 0, 0, 0, 0};
    return p;
}

std::string text_of(const script_text &t) { return std::string(t.data ? t.data : "", t.size); }

TEST(MemoryRun, FileAndBytesAsTheStream) {
    const std::string drawing = many_lines(150000); /* a script of some 8 MB */
    for (bool whole : {false, true}) {
        run_parameters p = plain(0.001);
        p.whole_drawing = whole;
        translated_run expected = translate_in_process(drawing, "d.dxf", p);
        ASSERT_EQ(expected.status, TRANSLATE_OK);
        ASSERT_GT(expected.script.size(), size_t{6} << 20);

        memory_run from_bytes;
        translate_bytes_to_memory(drawing.data(), drawing.size(), "d.dxf", p, &from_bytes);
        EXPECT_EQ(from_bytes.status, TRANSLATE_OK);
        EXPECT_EQ(text_of(from_bytes.script), expected.script);
        EXPECT_EQ(from_bytes.summary.points, expected.summary.points);
        EXPECT_EQ(from_bytes.summary.curves, expected.summary.curves);

        char path[] = "/tmp/cadscribe_memory_run_XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, drawing.data(), drawing.size()), static_cast<ssize_t>(drawing.size()));
        close(fd);
        memory_run from_file;
        translate_file_to_memory(path, "d.dxf", p, &from_file);
        unlink(path);
        EXPECT_EQ(from_file.status, TRANSLATE_OK);
        EXPECT_EQ(text_of(from_file.script), expected.script);
        EXPECT_EQ(from_file.report, from_bytes.report);
        EXPECT_EQ(from_file.notes, from_bytes.notes);
        EXPECT_NE(from_file.report.find("150001 points / 150000 curves"), std::string::npos);
    }
}

TEST(MemoryRun, InputThatCannotBeOpenedOrRead) {
    memory_run missing;
    translate_file_to_memory("/nonexistent/d.dxf", "/nonexistent/d.dxf", plain(0.001), &missing);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.status, TRANSLATE_READ_ERROR);
    EXPECT_EQ(missing.input_errno, ENOENT);
    EXPECT_EQ(missing.failure, "Cannot open input file /nonexistent/d.dxf");

    memory_run directory;
    translate_file_to_memory("/tmp", "/tmp", plain(0.001), &directory);
    EXPECT_TRUE(directory.opened);
    EXPECT_EQ(directory.status, TRANSLATE_READ_ERROR);
    EXPECT_EQ(directory.input_errno, EISDIR);
    EXPECT_EQ(directory.failure, "Cannot read input file /tmp");
    EXPECT_EQ(directory.script.size, 0u);
}

TEST(MemoryRun, TextGrowsAcrossLargePages) {
    /* appends of many sizes, one larger than the doubled block, against
     * the same bytes appended to a string */
    script_text text;
    std::string expected;
    const size_t sizes[] = {0, 1, 4095, 4096, (size_t{2} << 20) - 4097, 3, size_t{9} << 20, 17,
                            size_t{5} << 20};
    unsigned char next = 0;
    for (size_t size : sizes) {
        std::string piece(size, '\0');
        for (char &c : piece) c = static_cast<char>(next++ % 251);
        ASSERT_TRUE(append_script_text(&text, piece.data(), piece.size()));
        expected += piece;
        ASSERT_EQ(text.size, expected.size());
        ASSERT_GE(text.capacity, text.size);
        ASSERT_EQ(text.capacity % (size_t{2} << 20), 0u);
    }
    EXPECT_TRUE(text_of(text) == expected);
    script_text moved(std::move(text));
    EXPECT_EQ(text.data, nullptr);
    EXPECT_TRUE(text_of(moved) == expected);
    text = std::move(moved);
    EXPECT_TRUE(text_of(text) == expected);
}

} // namespace
