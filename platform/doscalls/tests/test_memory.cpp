// test_memory.cpp: DosAllocMem and DosFreeMem, also of the blocks the interpreter hands back.
#include "helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace doscalls_test;

namespace {

// Runs blocks from three sources through DosFreeMem: what RexxStart hands back, RexxAllocateMemory
// and DosAllocMem. The first test forces a result too long for its buffer, then frees that block
// and the tokenised image. The second drives DosAllocMem from a table of sizes and flags, and
// checks the contents of each block it gets and that a refused call leaves the pointer alone.
TEST(DoscallsMemory, DosFreeMemReleasesTheInterpretersBlocks) {
    // A result longer than the caller's buffer comes in a block of the interpreter's.
    RXSTRING instore[2];
    const std::string source = "return copies('x', 1000)";
    instore[0].strptr = const_cast<char *>(source.data());
    instore[0].strlength = source.size();
    // A null second entry makes the interpreter read the source in instore[0] and return the image
    // here.
    instore[1].strptr = nullptr;
    instore[1].strlength = 0;
    char buffer[250];
    RXSTRING result;
    result.strptr = buffer;
    // On entry strlength is the capacity: 1000 characters cannot fit in 250 bytes.
    result.strlength = sizeof buffer;
    short rc = 0;
    ASSERT_EQ(static_cast<long>(
                  RexxStart(0, nullptr, "mem", instore, "CMD", RXCOMMAND, nullptr, &rc, &result)),
              0);
    // An ASSERT, because DosFreeMem below must not be given the stack buffer.
    ASSERT_NE(result.strptr, buffer);
    EXPECT_EQ(result.strlength, 1000u);
    EXPECT_EQ(DosFreeMem(result.strptr), NO_ERROR);
    ASSERT_NE(instore[1].strptr, nullptr) << "no tokenised image";
    EXPECT_EQ(DosFreeMem(instore[1].strptr), NO_ERROR);
    void *block = RexxAllocateMemory(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
}

TEST(DoscallsMemory, AllocAndFree) {
    struct Case {
        ULONG cb, flags;
        APIRET rc;
    } cases[] = {
        {1, PAG_COMMIT | PAG_READ | PAG_WRITE, NO_ERROR},
        {100000, PAG_COMMIT | PAG_READ | PAG_WRITE, NO_ERROR},
        {4096, PAG_READ, NO_ERROR},
        {4096, fPERM | PAG_COMMIT | OBJ_TILE, NO_ERROR},
        {0, PAG_COMMIT | PAG_READ | PAG_WRITE, ERROR_INVALID_PARAMETER},
        {16, PAG_COMMIT, ERROR_INVALID_PARAMETER},        // no access at all
        {16, PAG_READ | 0x8000, ERROR_INVALID_PARAMETER}, // unknown flag
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cb) + " " + std::to_string(c.flags));
        // No page-aligned block can have address 1, so an unchanged value proves that nothing was
        // stored.
        void *p = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(DosAllocMem(&p, c.cb, c.flags), c.rc);
        if (c.rc != NO_ERROR) {
            EXPECT_EQ(p, reinterpret_cast<void *>(0x1));
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u) << "not page-aligned";
        const auto *bytes = static_cast<const unsigned char *>(p);
        bool zero = true;
        for (ULONG i = 0; i < c.cb; ++i)
            zero = zero && bytes[i] == 0;
        EXPECT_TRUE(zero) << "not zero-filled";
        // Every block must be writable over its full size, also the one asked for with PAG_READ
        // alone.
        std::memset(p, 0x5A, c.cb);
        EXPECT_EQ(DosFreeMem(p), NO_ERROR);
    }
    EXPECT_EQ(DosAllocMem(nullptr, 16, PAG_READ), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeMem(nullptr), ERROR_INVALID_ADDRESS);
}

} // namespace
