// Global memory with the platform's handle rules: a movable block's handle is
// not its address, locks are counted, and a handle that is no block is caught.
#include "global_memory.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>

#include "faults.h"

namespace hosted {
namespace {

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    SIZE_T size = 0;
    int locks = 0;
    bool moveable = false;
};

std::map<HGLOBAL, Block> blocks;
size_t misuses = 0;
unsigned char stale_fill = 0xA5;
uintptr_t next_handle = 0x10000;

// Movable handles are small numbers that fault when dereferenced, so code
// that mistakes a handle for the memory is found at once.
HGLOBAL new_moveable_handle() {
    next_handle += 0x10;
    return reinterpret_cast<HGLOBAL>(next_handle);
}

Block *find(HGLOBAL handle) {
    auto it = blocks.find(handle);
    if (it == blocks.end()) {
        ++misuses;
        fprintf(stderr, "hosted: %p is no global memory block\n", handle);
        return nullptr;
    }
    return &it->second;
}

} // namespace

size_t live_blocks() {
    return blocks.size();
}

int lock_count(HGLOBAL block) {
    auto it = blocks.find(block);
    return it == blocks.end() ? -1 : it->second.locks;
}

size_t memory_misuses() {
    return misuses;
}

void set_stale_fill(unsigned char fill) {
    stale_fill = fill;
}

void reset_global_memory() {
    blocks.clear();
    misuses = 0;
    stale_fill = 0xA5;
}

} // namespace hosted

using namespace hosted;

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (call_fails(Call::GlobalAlloc))
        return NULL;
    Block block;
    block.size = dwBytes;
    block.moveable = (uFlags & GMEM_MOVEABLE) != 0;
    // Always at least one byte, so a fixed block of size 0 has an address.
    block.bytes.reset(new unsigned char[dwBytes ? dwBytes : 1]);
    memset(block.bytes.get(), (uFlags & GMEM_ZEROINIT) ? 0 : stale_fill, dwBytes ? dwBytes : 1);
    HGLOBAL handle = block.moveable ? new_moveable_handle() : block.bytes.get();
    blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    if (call_fails(Call::GlobalLock))
        return NULL;
    Block *block = find(hMem);
    if (block == nullptr)
        return NULL;
    // A movable block of size 0 is discarded: it has no memory to lock.
    if (block->moveable && block->size == 0)
        return NULL;
    if (block->moveable)
        ++block->locks;
    return block->bytes.get();
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    Block *block = find(hMem);
    if (block == nullptr || block->locks == 0)
        return FALSE;
    --block->locks;
    return block->locks > 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (find(hMem) == nullptr)
        return hMem; // failure: the handle comes back
    blocks.erase(hMem);
    return NULL;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    Block *block = find(hMem);
    return block == nullptr ? 0 : block->size;
}
