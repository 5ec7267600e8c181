// Test-side view of the hosted global memory: live blocks and misuse.
#ifndef HOSTED_GLOBAL_MEMORY_H
#define HOSTED_GLOBAL_MEMORY_H

#include <stddef.h>

#include "platform.h"

namespace hosted {

// Blocks allocated and not yet freed.
size_t live_blocks();
// Lock count of a live block, -1 for a handle that is not one.
int lock_count(HGLOBAL block);
// Calls that named a handle that is no live block (freeing twice, say).
size_t memory_misuses();
// New blocks without GMEM_ZEROINIT are filled with this byte, standing for
// whatever the memory held before. Not 0 by default.
void set_stale_fill(unsigned char fill);
// Frees every live block and clears the misuse count.
void reset_global_memory();

} // namespace hosted

#endif
