// Carries a reading out: copies the URL from its first unit to where the
// reading saw it end, dropping what goes with each line break.
#include "url_reading.h"

#include <string.h>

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
static WCHAR *without_sentence_punctuation(WCHAR *start, WCHAR *end) {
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

// The units of the source right before the line break at `at` that go with
// it: the backslashes that continue the line, or else a formatter's hyphen.
// Looks no further back than start.
static SIZE_T units_going_with_break(const WCHAR *start, const WCHAR *at) {
    const WCHAR *run = at;
    while (run > start && run[-1] == 0x005C)
        --run;
    if (run == at && at > start && is_formatters_hyphen(at[-1]))
        return 1;
    return (SIZE_T)(at - run);
}

// Past the line breaks at `at` and what goes at the start of the next line
// (indentation, quote marks, the whitespace that the reading let go), never
// past the URL's end.
static const WCHAR *past_line_start(const WCHAR *at, const UrlReading *r) {
    const WCHAR *line = past_line_breaks(at);
    if (line < r->end) {
        line = past_indentation(line, &r->prefix);
        line = past_cutting_space(line + quote_marks_length(line));
    }
    return line < r->end ? line : r->end;
}

WCHAR *copy_url(WCHAR *dst, const UrlReading *r) {
    WCHAR *out = dst;
    if (r->missing_letter)
        *out++ = 0x0068;
    const WCHAR *unit = r->url;
    for (;;) {
        const WCHAR *run = past_quiet(unit, r->end);
        if (run != unit) {
            memcpy(out, unit, (SIZE_T)(run - unit) * sizeof(WCHAR));
            out += run - unit;
            unit = run;
        }
        if (unit >= r->end)
            break;
        WCHAR u = *unit;
        if (is_line_break(u)) {
            // Copied already, and taken back: a line break's own units before it.
            out -= units_going_with_break(r->url, unit);
            unit = past_line_start(unit, r);
        } else if (r->closer != 0 && is_space(u)) {
            ++unit; // between delimiters, whitespace before a line break goes with it
        } else {
            *out++ = u;
            ++unit;
        }
    }
    // As the joining does: backslashes at the end wait for a line break
    // that never comes.
    while (out > dst && out[-1] == 0x005C)
        --out;
    *out = 0;
    return r->drop_punctuation ? without_sentence_punctuation(dst, out) : out;
}
