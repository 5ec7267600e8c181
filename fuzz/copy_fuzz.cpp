// Fuzzes the joining copy with small rooms: with room R it stores the first
// R - 1 units of what unlimited room stores, matches the model, reports the
// model's changed flag, and writes nothing beyond the room; the copy that
// drops the whitespace after line breaks matches the model too. The first
// byte chooses R (1 to 48).
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "fuzz_input.h"
#include "joined_model.h"
#include "url_text.h"

static void fail(const char *what) {
    fprintf(stderr, "copy_fuzz: %s\n", what);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    SIZE_T room = 1 + data[0] % 48;
    std::u16string source = units_of(data + 1, size - 1);
    const WCHAR *src = source.c_str();
    std::u16string up_to_nul = model::until_nul(source);

    std::vector<WCHAR> whole(up_to_nul.size() + 1);
    int whole_changed = copy_joined(whole.data(), whole.size(), src);
    std::u16string full(whole.data());
    if (full != model::joined(source))
        fail("the unlimited copy differs from the model");
    if (whole_changed != (model::changed(source) ? 1 : 0))
        fail("the unlimited copy's changed flag differs from the model");
    copy_joined_indented(whole.data(), whole.size(), src);
    if (std::u16string(whole.data()) != model::joined_indented(source))
        fail("the copy that drops indentation differs from the model");

    const WCHAR GUARD = 0xBEEF;
    std::vector<WCHAR> part(room + 4, GUARD);
    int changed = copy_joined(part.data(), room, src);
    std::u16string stored(part.data());
    if (stored != full.substr(0, room - 1))
        fail("the copy with room R is not the first R - 1 units of the unlimited copy");
    if (changed != (model::changed_with_room(source, room) ? 1 : 0))
        fail("the changed flag with room R differs from the model");
    for (size_t i = room; i < part.size(); ++i) {
        if (part[i] != GUARD)
            fail("a unit beyond the room was written");
    }
    return 0;
}
