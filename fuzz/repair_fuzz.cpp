// Fuzzes the URL repair against the simple string model and the promises a
// caller relies on: a returned text begins with "http://" or "https://",
// holds no whitespace, no angle bracket and no '"', and does not end in
// '-'; its block has n + 2 units and only NUL after the text; nothing is
// left behind when the result is none.
#include <stdio.h>
#include <stdlib.h>

#include "faults.h"
#include "fuzz_input.h"
#include "global_memory.h"
#include "joined_model.h"
#include "url_text.h"

static void fail(const char *what) {
    fprintf(stderr, "repair_fuzz: %s\n", what);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::u16string given = units_of(data, size);
    model::Repair expected = model::repair(given);
    hosted::reset_faults();
    size_t before = hosted::live_blocks();

    HGLOBAL block = repair_url_text(given.c_str());
    if (hosted::calls_made(hosted::Call::GlobalAlloc) != (expected.allocates ? 1 : 0))
        fail("a block was allocated for a text that is not recognised, or none for one that is");
    if ((block != NULL) != expected.returned)
        fail("returned a block where the model returns none, or the other way round");
    if (block == NULL) {
        if (hosted::live_blocks() != before)
            fail("a block was left behind");
        return 0;
    }
    if (hosted::live_blocks() != before + 1 || hosted::lock_count(block) != 0)
        fail("the returned block is not one new unlocked block");
    SIZE_T units = GlobalSize(block) / sizeof(WCHAR);
    const WCHAR *start = static_cast<const WCHAR *>(GlobalLock(block));
    std::u16string all(start, units);
    GlobalUnlock(block);
    GlobalFree(block);

    std::u16string text(all.c_str());
    if (units != expected.block_units)
        fail("the block is not n + 2 units");
    if (text != expected.text)
        fail("the repaired text differs from the model's");
    if (text.compare(0, 7, u"http://") != 0 && text.compare(0, 8, u"https://") != 0)
        fail("the repaired text does not begin with http:// or https://");
    for (char16_t unit : text) {
        if (model::is_space(unit))
            fail("the repaired text holds whitespace");
        if (model::is_angle_bracket(unit) || unit == u'"')
            fail("the repaired text holds an angle bracket or a quote");
    }
    if (text.back() == u'-')
        fail("the repaired text ends in '-'");
    for (size_t i = text.size(); i < all.size(); ++i) {
        if (all[i] != 0)
            fail("a unit after the terminator is not NUL");
    }
    if (hosted::live_blocks() != before || hosted::memory_misuses() != 0)
        fail("the block did not free cleanly");
    return 0;
}
