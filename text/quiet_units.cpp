// Passes over the units that no rule of the reading looks at, a block at a
// time: nearly all of a long URL, read by the reading and by the copy.
#include "url_reading.h"

#include <string.h>

// Units tested per step, and the part of a block that their verdicts are
// folded into.
enum { QUIET_BLOCK = 16, QUIET_PART = 8 };

// 1 when all QUIET_BLOCK units at text are quiet. Every unit is looked at,
// with no early exit, and the verdicts (all ones or zero per unit) are
// folded into one part, which is then read as two 64-bit words: the
// compiler makes the loop a few vector compares and needs no unit-by-unit
// reduction of its result.
static int all_quiet(const WCHAR *text) {
    WCHAR quiet[QUIET_PART];
    for (int k = 0; k < QUIET_PART; ++k)
        quiet[k] = 0xFFFF;
    for (int part = 0; part < QUIET_BLOCK; part += QUIET_PART) {
        for (int k = 0; k < QUIET_PART; ++k)
            quiet[k] &= is_quiet(text[part + k]) ? 0xFFFF : 0;
    }
    unsigned long long words[2];
    static_assert(sizeof words == sizeof quiet, "a part is two 64-bit words");
    memcpy(words, quiet, sizeof words);
    return (words[0] & words[1]) == ~0ull;
}

const WCHAR *past_quiet(const WCHAR *text, const WCHAR *end) {
    if (text < end && !is_quiet(*text))
        return text;
    while (end - text >= QUIET_BLOCK && all_quiet(text))
        text += QUIET_BLOCK;
    while (text < end && is_quiet(*text))
        ++text;
    return text;
}
