// Carries a reading out: copies the URL from its first unit to where the
// reading saw it end, dropping what goes with each line break.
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

static SIZE_T count_of(const WCHAR *start, const WCHAR *end, WCHAR unit) {
    SIZE_T count = 0;
    for (const WCHAR *at = start; at < end; ++at)
        count += *at == unit;
    return count;
}

// Drops the sentence's punctuation from the end of the URL at start, and a
// ')' or ']' that has no opening partner inside it (a Wikipedia URL keeps
// the ')' of "Foo_(bar)"). Returns the new end, which holds NUL.
static WCHAR *without_sentence_punctuation(WCHAR *start, WCHAR *end) {
    // Counted once, when a bracket first comes up: the closing ones in
    // excess of their partners.
    SIZE_T unpaired[2] = {0, 0};
    int counted[2] = {0, 0};
    while (end > start) {
        WCHAR last = end[-1];
        if (is_sentence_punctuation(last)) {
            --end;
            continue;
        }
        int kind = last == 0x0029 ? 0 : last == 0x005D ? 1 : -1;
        if (kind < 0)
            break;
        if (!counted[kind]) {
            SIZE_T closing = count_of(start, end, last);
            SIZE_T opening = count_of(start, end, kind == 0 ? 0x0028 : 0x005B);
            unpaired[kind] = closing > opening ? closing - opening : 0;
            counted[kind] = 1;
        }
        if (unpaired[kind] == 0)
            break;
        --unpaired[kind];
        --end;
    }
    *end = 0;
    return end;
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
    while (unit < r->end) {
        WCHAR u = *unit;
        if (is_quiet(u)) {
            *out++ = u;
            ++unit;
        } else if (is_line_break(u)) {
            // Copied already, and taken back: a line break's own units before it.
            out -= units_going_with_break(r->url, unit);
            unit = past_line_start(unit, r);
        } else if (r->closer != 0 && is_cutting_space(u)) {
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
