// Global memory's handle rules: a movable handle is not its memory, locks
// are counted, a freed or discarded handle is refused, a fixed block is its
// own address.
#include "platform_fixture.h"

using namespace platform_test;

namespace {

class GlobalMemory : public PlatformTest {};

TEST_F(GlobalMemory, MoveableHandleIsNotThePointer) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(nullptr, block);
    void *memory = GlobalLock(block);
    ASSERT_NE(nullptr, memory);
    EXPECT_NE(block, memory) << "a movable handle must not be the address";
    EXPECT_EQ(16u, GlobalSize(block));
    GlobalUnlock(block);
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST_F(GlobalMemory, LocksAreCounted) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(0, lock_count(block));
    void *first = GlobalLock(block);
    void *second = GlobalLock(block);
    EXPECT_EQ(first, second) << "the block does not move while locked";
    EXPECT_EQ(2, lock_count(block));
    EXPECT_EQ(TRUE, GlobalUnlock(block)) << "still locked once";
    EXPECT_EQ(FALSE, GlobalUnlock(block)) << "now unlocked";
    EXPECT_EQ(0, lock_count(block));
    EXPECT_EQ(FALSE, GlobalUnlock(block)) << "unlocking an unlocked block fails";
    EXPECT_EQ(0, lock_count(block));
    GlobalFree(block);
}

TEST_F(GlobalMemory, AFreedHandleIsRefused) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(nullptr, GlobalFree(block));
    EXPECT_EQ(-1, lock_count(block));
    EXPECT_EQ(block, GlobalFree(block)) << "freeing twice must fail";
    EXPECT_EQ(nullptr, GlobalLock(block)) << "a freed block cannot be locked";
    EXPECT_EQ(0u, GlobalSize(block));
}

TEST_F(GlobalMemory, TwoBlocksHaveTwoHandles) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(a, b);
    EXPECT_NE(GlobalLock(a), GlobalLock(b));
    GlobalUnlock(a);
    GlobalUnlock(b);
    GlobalFree(a);
    GlobalFree(b);
}

TEST_F(GlobalMemory, SizeZeroMoveableBlockHasNoMemory) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(nullptr, block) << "a discarded block still has a handle";
    EXPECT_EQ(0u, GlobalSize(block));
    EXPECT_EQ(nullptr, GlobalLock(block)) << "nothing to lock";
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST_F(GlobalMemory, ZeroInitClearsTheBlock) {
    HGLOBAL zeroed = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    const unsigned char *z = static_cast<unsigned char *>(GlobalLock(zeroed));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0, z[i]) << "byte " << i;
    GlobalUnlock(zeroed);
    GlobalFree(zeroed);
}

TEST_F(GlobalMemory, FixedBlockHandleIsItsAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_EQ(block, GlobalLock(block));
    EXPECT_EQ(8u, GlobalSize(block));
    EXPECT_EQ(nullptr, GlobalFree(block));
}

} // namespace
