// Reads a text block the way a clipboard reader does: the whole block, by size.
#ifndef VORLENT_TESTS_BLOCK_READER_H
#define VORLENT_TESTS_BLOCK_READER_H

#include <string>

#include "platform.h"

// All GlobalSize / 2 units of an unlocked block, terminator and tail included.
inline std::u16string block_units(HGLOBAL block) {
    SIZE_T bytes = GlobalSize(block);
    const WCHAR *start = static_cast<const WCHAR *>(GlobalLock(block));
    std::u16string all;
    if (start != nullptr)
        all.assign(start, bytes / sizeof(WCHAR));
    GlobalUnlock(block);
    return all;
}

#endif
