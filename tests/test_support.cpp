/* test_support.cpp -- Msg's exact output on standard error and the checked
 * allocation wrappers: size 0, count 0, resizing to 0, releasing null, and
 * (in a child process with a capped address space) an exhausted allocator. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Malloc.h"
#include "capped_memory.h"
#include "message.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct MsgCase {
    const char *name;
    void (*emit)();
    const char *expected;
};

void emit_add() {
    Msg(0, "Impossible to Add in Unallocated Tree");
}
void emit_replace() {
    Msg(0, "Impossible to Replace in Unallocated Tree");
}
void emit_formatted() {
    Msg(0, "%s=%d %5.2f|%-3s|%x", "count", -42, 3.14159, "ab", 255u);
}
void emit_other_class() {
    Msg(7, "class %d changes nothing", 7);
}
void emit_empty() {
    Msg(0, "%s", "");
}
void emit_two() {
    Msg(0, "first");
    Msg(0, "second");
}

const MsgCase kMsgCases[] = {
    {"add", emit_add, "Impossible to Add in Unallocated Tree\n"},
    {"replace", emit_replace, "Impossible to Replace in Unallocated Tree\n"},
    {"formatted", emit_formatted, "count=-42  3.14|ab |ff\n"},
    {"other_class", emit_other_class, "class 7 changes nothing\n"},
    {"empty", emit_empty, "\n"},
    {"two_lines", emit_two, "first\nsecond\n"},
};

} // namespace

TEST(Msg, WritesTheFormattedTextAndOneLineEndOnStandardError) {
    for (const MsgCase &c : kMsgCases) {
        SCOPED_TRACE(c.name);
        fflush(stdout);
        testing::internal::CaptureStdout();
        CaptureStderr();
        c.emit();
        std::string err = GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, c.expected);
        EXPECT_EQ(out, "");
    }
}

TEST(Malloc, SizeZeroIsNullAndSilent) {
    CaptureStderr();
    void *block = Malloc(0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(block, nullptr);
}

TEST(Malloc, GivesAWritableBlockSilently) {
    const uint32_t sizes[] = {1, 7, 40, 4096, 1u << 20};
    for (uint32_t size : sizes) {
        SCOPED_TRACE(size);
        CaptureStderr();
        unsigned char *block = static_cast<unsigned char *>(Malloc(size));
        EXPECT_EQ(GetCapturedStderr(), "");
        ASSERT_NE(block, nullptr);
        memset(block, 0xA5, size);
        EXPECT_EQ(block[size - 1], 0xA5);
        Free(block);
    }
}

TEST(Calloc, ElementSizeZeroIsNullAndSilent) {
    const uint32_t counts[] = {0, 1, 1000, UINT32_MAX};
    for (uint32_t count : counts) {
        SCOPED_TRACE(count);
        CaptureStderr();
        void *block = Calloc(count, 0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(block, nullptr);
    }
}

TEST(Calloc, CountZeroIsPassedToTheSystemAllocator) {
    /* The count is not tested: calloc(0, 8) is called, and the C library
     * here answers it with a unique non-null block. */
    CaptureStderr();
    void *block = Calloc(0, 8);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_NE(block, nullptr);
    Free(block);
}

TEST(Calloc, GivesAZeroFilledBlock) {
    CaptureStderr();
    unsigned char *block = static_cast<unsigned char *>(Calloc(1000, 24));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < 1000 * 24; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
    Free(block);
}

TEST(Realloc, SizeZeroIsNullAndKeepsTheBlock) {
    char *block = static_cast<char *>(Malloc(16));
    ASSERT_NE(block, nullptr);
    strcpy(block, "still here");
    CaptureStderr();
    void *resized = Realloc(block, 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(resized, nullptr);
    /* The block was neither released nor changed; it is still ours to free
     * (AddressSanitizer and valgrind would flag a use after free here). */
    EXPECT_STREQ(block, "still here");
    block[15] = 'x';
    Free(block);
}

TEST(Realloc, NullBlockAndSizeZeroIsNull) {
    CaptureStderr();
    EXPECT_EQ(Realloc(nullptr, 0), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(Realloc, NullBlockAllocatesAndGrowingKeepsTheContents) {
    CaptureStderr();
    char *block = static_cast<char *>(Realloc(nullptr, 8));
    ASSERT_NE(block, nullptr);
    memcpy(block, "abcdefg", 8);
    block = static_cast<char *>(Realloc(block, 1u << 16));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abcdefg");
    block = static_cast<char *>(Realloc(block, 4));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(block, "abcd", 4), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    Free(block);
}

TEST(Free, NullDoesNothing) {
    CaptureStderr();
    Free(nullptr);
    Free(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
}

/* With the address space capped 64 MiB above its current size, a child
 * process asks for far more: each wrapper answers null, reports exactly one
 * line and lets the program go on. */
TEST(ExhaustedAllocator, EachWrapperReportsOneLineAndAnswersNull) {
    if (!capped_memory_usable())
        GTEST_SKIP() << "address-space caps do not apply under ASan/valgrind";

    CappedRun malloc_run = run_with_capped_memory([] {
        void *block = Malloc(1u << 30);
        if (block != nullptr) return 1;
        /* the program goes on: small requests still succeed */
        void *small = Malloc(64);
        if (small == nullptr) return 2;
        Free(small);
        return 0;
    });
    EXPECT_EQ(malloc_run.status, 0);
    EXPECT_EQ(malloc_run.err, "Out of Memory in Malloc\n");

    CappedRun calloc_run = run_with_capped_memory([] {
        void *block = Calloc(1u << 20, 1u << 10);
        return block == nullptr ? 0 : 1;
    });
    EXPECT_EQ(calloc_run.status, 0);
    EXPECT_EQ(calloc_run.err, "Out of Memory in Calloc\n");

    CappedRun realloc_run = run_with_capped_memory([] {
        char *block = static_cast<char *>(Malloc(32));
        if (block == nullptr) return 1;
        strcpy(block, "kept");
        void *resized = Realloc(block, 1u << 30);
        if (resized != nullptr) return 2;
        if (strcmp(block, "kept") != 0) return 3; /* the old block stays valid */
        Free(block);
        return 0;
    });
    EXPECT_EQ(realloc_run.status, 0);
    EXPECT_EQ(realloc_run.err, "Out of Memory in Realloc\n");

    CappedRun largest_run = run_with_capped_memory([] {
        void *block = Malloc(UINT32_MAX);
        void *zeroed = Calloc(UINT32_MAX, UINT32_MAX); /* 2^64 bytes: never */
        return (block == nullptr && zeroed == nullptr) ? 0 : 1;
    });
    EXPECT_EQ(largest_run.status, 0);
    EXPECT_EQ(largest_run.err, "Out of Memory in Malloc\nOut of Memory in Calloc\n");
}
