// The end of a URL that is replaced anyway: the sentence's punctuation
// that follows it goes.
#include "url_reading.h"

// The sentence's punctuation after a URL that vorlent replaces anyway, as
// GitHub Flavored Markdown's extended autolinks end: a full stop, comma,
// semicolon, colon, exclamation or question mark, or a closing quote.
static int is_sentence_punctuation(WCHAR unit) {
    switch (unit) {
    case 0x002E:
    case 0x002C:
    case 0x003B:
    case 0x003A:
    case 0x0021:
    case 0x003F:
    case 0x0022:
    case 0x0027:
    case 0x2019:
    case 0x201D:
        return 1;
    default:
        return 0;
    }
}

// How many more of `closing` than of `opening` the URL from start to end holds.
static long long excess_of(const WCHAR *start, const WCHAR *end, WCHAR closing, WCHAR opening) {
    long long excess = 0;
    for (const WCHAR *at = start; at < end; ++at)
        excess += (*at == closing) - (*at == opening);
    return excess;
}

// Drops the sentence's punctuation from the end of the URL at start, and a
// ')' or ']' that has no opening partner inside it (a Wikipedia URL keeps
// the ')' of "Foo_(bar)"). Returns the new end, which holds NUL.
WCHAR *without_sentence_punctuation(WCHAR *start, WCHAR *end) {
    // The excess of closing brackets over opening ones, counted when a
    // bracket first comes up and lowered with each one dropped.
    long long round = 0, square = 0;
    int counted = 0;
    while (end > start) {
        WCHAR last = end[-1];
        if (is_sentence_punctuation(last)) {
            --end;
            continue;
        }
        if (last != 0x0029 && last != 0x005D)
            break;
        if (!counted) {
            round = excess_of(start, end, 0x0029, 0x0028);
            square = excess_of(start, end, 0x005D, 0x005B);
            counted = 1;
        }
        if ((last == 0x0029 ? round : square) <= 0)
            break;
        if (last == 0x0029)
            --round;
        else
            --square;
        --end;
    }
    *end = 0;
    return end;
}
