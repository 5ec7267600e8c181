// What only the hosted global memory can show: live blocks, misuses, stale
// bytes and fault switches. Its handle rules are in tests/platform.
#include <gtest/gtest.h>

#include <cstring>

#include "faults.h"
#include "global_memory.h"
#include "platform.h"

namespace {

class GlobalMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        hosted::reset_faults();
        hosted::reset_global_memory();
    }
    void TearDown() override {
        hosted::reset_faults();
        hosted::reset_global_memory();
    }
};

// Host only: the count of misuses.
TEST_F(GlobalMemory, UnknownHandleIsCaught) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(nullptr, GlobalFree(block));
    EXPECT_EQ(0u, hosted::memory_misuses());
    EXPECT_EQ(block, GlobalFree(block)) << "freeing twice must fail";
    EXPECT_EQ(1u, hosted::memory_misuses());
    EXPECT_EQ(nullptr, GlobalLock(block)) << "a freed block cannot be locked";
    EXPECT_EQ(0u, GlobalSize(block));
    EXPECT_EQ(3u, hosted::memory_misuses());
    EXPECT_EQ(-1, hosted::lock_count(block));
}

// Host only: live-block counts.
TEST_F(GlobalMemory, LiveBlocksAreCounted) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(a, b);
    EXPECT_EQ(2u, hosted::live_blocks());
    GlobalFree(a);
    EXPECT_EQ(1u, hosted::live_blocks());
    GlobalFree(b);
    EXPECT_EQ(0u, hosted::live_blocks());
}

// Host only: the stale fill.
TEST_F(GlobalMemory, NewMemoryHoldsStaleBytesUnlessZeroed) {
    hosted::set_stale_fill(0x5A);
    HGLOBAL stale = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL zeroed = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    const unsigned char *s = static_cast<unsigned char *>(GlobalLock(stale));
    const unsigned char *z = static_cast<unsigned char *>(GlobalLock(zeroed));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(0x5A, s[i]) << "byte " << i;
        EXPECT_EQ(0, z[i]) << "byte " << i;
    }
    GlobalUnlock(stale);
    GlobalUnlock(zeroed);
    GlobalFree(stale);
    GlobalFree(zeroed);
}

// Host only: fault switches.
TEST_F(GlobalMemory, PlannedFailures) {
    hosted::fail_call(hosted::Call::GlobalAlloc);
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_MOVEABLE, 8));
    EXPECT_EQ(0u, hosted::live_blocks()) << "a failed allocation makes no block";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(nullptr, block) << "only the next call fails";
    hosted::fail_call(hosted::Call::GlobalLock, 2);
    EXPECT_NE(nullptr, GlobalLock(block)) << "the first lock from now succeeds";
    EXPECT_EQ(nullptr, GlobalLock(block)) << "the second fails";
    EXPECT_EQ(1, hosted::lock_count(block)) << "a failed lock takes no lock";
    EXPECT_EQ(2, hosted::faults_fired());
    GlobalUnlock(block);
    GlobalFree(block);
}

} // namespace
