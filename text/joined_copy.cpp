// The joining copy: removes line breaks and the backslashes that continue a
// line, stops at other whitespace, and never writes past the room it is given.
#include "url_text.h"

#include <string.h>

#include "contract.h"

static int is_line_break(WCHAR unit) {
    return unit == 0x000D || unit == 0x000A;
}

int is_space(WCHAR unit) {
    if (unit < 0x0100) {
        // Fixed set, independent of any locale: 0x0085 and 0x001C..0x001F are not spaces.
        return unit == 0x0009 || unit == 0x000A || unit == 0x000B || unit == 0x000C ||
               unit == 0x000D || unit == 0x0020 || unit == 0x00A0;
    }
    if (unit == 0xFFFF)
        return 0;
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type))
        return 0;
    return (type & C1_SPACE) != 0;
}

int skip_space(const WCHAR **psrc) {
    CONTRACT_CHECK(psrc != NULL && *psrc != NULL);
    int moved = 0;
    while (**psrc != 0 && is_space(**psrc)) {
        moved = 1;
        ++*psrc;
    }
    return moved;
}

int dst_terminate(WCHAR **pdst, SIZE_T *pdstmax) {
    CONTRACT_CHECK(*pdstmax > 0);
    **pdst = 0;
    return *pdstmax == 1;
}

int dst_put(WCHAR **pdst, SIZE_T *pdstmax, WCHAR unit) {
    CONTRACT_CHECK(*pdstmax > 0);
    int full = *pdstmax == 1;
    if (!full) {
        **pdst = unit;
        ++*pdst;
        --*pdstmax;
    }
    **pdst = 0;
    return full;
}

// Units classified per step of the block copy, and the first part of a
// block that is not plain, which is passed over at once when it is plain.
enum { BLOCK_UNITS = 16, PART_UNITS = 8 };

// A unit that the block copy stores as it stands: printable ASCII and DEL.
// Backslashes are among them; those that turn out to continue a line are
// taken back at the line break. Every other unit takes the unit-by-unit
// path, which gives the same result.
static int is_plain(WCHAR unit) {
    return (WCHAR)(unit - 0x0021) < 0x005F;
}

// 1 when all `count` units at src (a multiple of PART_UNITS) are plain. Every
// unit is looked at, with no early exit, and the verdicts (all ones or zero
// per unit) are folded into one part, which is then read as two 64-bit
// words: the compiler makes the loop a few vector compares and needs no
// unit-by-unit reduction of its result.
static int all_plain(const WCHAR *src, int count) {
    WCHAR plain[PART_UNITS];
    for (int k = 0; k < PART_UNITS; ++k)
        plain[k] = 0xFFFF;
    for (int part = 0; part < count; part += PART_UNITS) {
        for (int k = 0; k < PART_UNITS; ++k)
            plain[k] &= is_plain(src[part + k]) ? 0xFFFF : 0;
    }
    unsigned long long words[2];
    static_assert(sizeof words == sizeof plain, "a part is two 64-bit words");
    memcpy(words, plain, sizeof words);
    return (words[0] & words[1]) == ~0ull;
}

// What a URL's rewrite checks where the copy meets a line break or is cut:
// the indentation of the URL's first line, which goes with a line break that
// it follows, and where the URL begins.
struct UrlLines {
    const WCHAR *indent;
    SIZE_T indent_units;
    const WCHAR *url_start;
};

enum { JOIN_CHANGED = 1, JOIN_NOT_ONE_URL = 2 };

// 1 when text begins with "http://" or "https://": one more URL, not the
// letters a wrapped URL continues with.
static int starts_url(const WCHAR *text) {
    static const WCHAR http[] = {'h', 't', 't', 'p', 0};
    for (int i = 0; http[i] != 0; ++i) {
        if (text[i] != http[i])
            return 0;
    }
    if (text[4] == 's')
        ++text;
    return text[4] == ':' && text[5] == '/' && text[6] == '/';
}

static int is_cutting_space(WCHAR unit) {
    return !is_line_break(unit) && is_space(unit);
}

// Takes the first line's indentation with a line break when exactly that
// indentation follows it: moves *pnext, the unit after the break, past it.
static void take_indentation(const WCHAR **pnext, const UrlLines *lines) {
    const WCHAR *next = *pnext;
    SIZE_T same = 0;
    while (same < lines->indent_units && next[same] == lines->indent[same])
        ++same;
    if (same == lines->indent_units && !is_cutting_space(next[same]))
        *pnext = next + same;
}

// At *pnext, the unit after a dropped line break: takes the indentation, then
// tells whether the line begins another URL. Cheap when neither is there, as
// at almost every break of a wrapped URL.
static inline int line_starts_another_url(const WCHAR **pnext, const UrlLines *lines) {
    if (lines->indent_units > 0)
        take_indentation(pnext, lines);
    const WCHAR *next = *pnext;
    return *next == 'h' && next > lines->url_start && starts_url(next);
}

// At the unit that cuts the URL: 1 when the text is no single URL. That is
// so when the cut stands right after a dropped line break and its line goes
// on with more than whitespace (a line indented otherwise, or prose), or when
// another URL follows whitespace anywhere behind the cut. One walk over the
// rest, which the length count has just read.
static int cut_leaves_more_than_one_url(const WCHAR *cut, const WCHAR *src_end,
                                        const UrlLines *lines) {
    const WCHAR *unit = cut + 1;
    if (cut > lines->url_start && is_line_break(cut[-1])) {
        for (; unit < src_end && !is_line_break(*unit); ++unit) {
            if (!is_space(*unit))
                return 1;
        }
    }
    for (; unit < src_end; ++unit) {
        if (*unit == 'h' && is_space(unit[-1]) && starts_url(unit))
            return 1;
    }
    return 0;
}

// The number of backslashes directly before src, looking no further back
// than start.
static SIZE_T backslashes_before(const WCHAR *start, const WCHAR *src) {
    const WCHAR *run = src;
    while (run > start && run[-1] == 0x005C)
        --run;
    return (SIZE_T)(src - run);
}

// The block copy, for a source whose end is known and while no backslash is
// pending: takes plain units a block at a time and drops the line breaks
// between them with the backslashes that continued the line, until a unit
// that is neither comes up, or the source or the room (before the
// terminator's slot) has no whole block left. Moves the cursors and the room
// on, leaving the backslashes it copied last unstored and counted in
// *ppending; returns JOIN_CHANGED when it dropped a line break, with
// JOIN_NOT_ONE_URL when the checks of a URL found a line that does not
// continue it.
static int copy_blocks(WCHAR **pdst, SIZE_T *pdstmax, const WCHAR **psrc, const WCHAR *src_end,
                       SIZE_T *ppending, const UrlLines *lines) {
    WCHAR *dst = *pdst;
    SIZE_T room = *pdstmax;
    const WCHAR *src = *psrc;
    const WCHAR *start = src;
    int changed = 0;
    while ((SIZE_T)(src_end - src) >= BLOCK_UNITS && room - 1 >= BLOCK_UNITS) {
        // The whole block goes out at once; what follows a unit that is not
        // plain is overwritten later or lies behind the terminator.
        memcpy(dst, src, BLOCK_UNITS * sizeof(WCHAR));
        SIZE_T plain = BLOCK_UNITS;
        if (!all_plain(src, BLOCK_UNITS)) {
            // The compiler still holds the first part's verdicts from the
            // test above; from there on, unit by unit to the one that is
            // not plain, which lies within the block.
            const WCHAR *unit = all_plain(src, PART_UNITS) ? src + PART_UNITS : src;
            while (is_plain(*unit))
                ++unit;
            plain = (SIZE_T)(unit - src);
        }
        dst += plain;
        room -= plain;
        src += plain;
        if (plain == BLOCK_UNITS)
            continue;
        if (!is_line_break(*src))
            break; // for the unit-by-unit path
        SIZE_T continuation = backslashes_before(start, src);
        dst -= continuation;
        room += continuation;
        do
            ++src;
        while (is_line_break(*src));
        changed = JOIN_CHANGED;
        if (lines != NULL && line_starts_another_url(&src, lines)) {
            changed |= JOIN_NOT_ONE_URL;
            break;
        }
    }
    // Whether these are stored depends on what follows them.
    SIZE_T pending = backslashes_before(start, src);
    *pdst = dst - pending;
    *pdstmax = room + pending;
    *psrc = src;
    *ppending = pending;
    return changed;
}

// The joining copy; with src_end (the address of the source's NUL) known,
// plain text and line breaks are taken a block at a time, otherwise every
// unit on its own. With lines (src_end known), the checks of a URL run where
// the copy meets a line break and where it is cut. Returns JOIN_ flags.
static int join(WCHAR **pdst, SIZE_T *pdstmax, const WCHAR *src, const WCHAR *src_end,
                const UrlLines *lines) {
    // Local cursor and room, so that they can live in registers.
    WCHAR *dst = *pdst;
    SIZE_T dstmax = *pdstmax;
    int changed = 0;
    SIZE_T pending_backslashes = 0;
    if (dst_terminate(&dst, &dstmax))
        return 0;
    for (;; ++src) {
        if (src_end != NULL && pending_backslashes == 0 &&
            (is_plain(*src) || is_line_break(*src))) {
            changed |= copy_blocks(&dst, &dstmax, &src, src_end, &pending_backslashes, lines);
            if (changed & JOIN_NOT_ONE_URL)
                break;
        }
        WCHAR unit = *src;
        if (unit == 0)
            break;
        if (dst_terminate(&dst, &dstmax))
            break; // out of room: not a change
        if (is_line_break(unit)) {
            // The line break goes, and with it the backslashes that continued the line.
            changed |= JOIN_CHANGED;
            pending_backslashes = 0;
            const WCHAR *next = src + 1;
            if (lines != NULL && line_starts_another_url(&next, lines)) {
                changed |= JOIN_NOT_ONE_URL;
                break;
            }
            src = next - 1; // past an indentation that went with the line break
        } else if (is_space(unit)) {
            changed |= JOIN_CHANGED;
            if (lines != NULL && cut_leaves_more_than_one_url(src, src_end, lines))
                changed |= JOIN_NOT_ONE_URL;
            break;
        } else if (unit == 0x005C) {
            // Held back until we know whether a line break follows.
            ++pending_backslashes;
        } else {
            int full = 0;
            for (; pending_backslashes > 0 && !full; --pending_backslashes)
                full = dst_put(&dst, &dstmax, 0x005C);
            if (full || dst_put(&dst, &dstmax, unit))
                break;
        }
    }
    *dst = 0;
    *pdst = dst;
    *pdstmax = dstmax;
    return changed;
}

int copy_joined(WCHAR *dst, SIZE_T dstmax, const WCHAR *src) {
    return join(&dst, &dstmax, src, NULL, NULL);
}

int copy_joined_counted(WCHAR **pdst, SIZE_T *pdstmax, const WCHAR *src, const WCHAR *src_end) {
    return join(pdst, pdstmax, src, src_end, NULL);
}

int copy_url_rewrite(WCHAR **pdst, SIZE_T *pdstmax, const WCHAR *src, const WCHAR *src_end,
                     const WCHAR *indent, SIZE_T indent_units) {
    UrlLines lines;
    lines.indent = indent;
    lines.indent_units = indent_units;
    // The URL begins behind the backslashes and line breaks that the joining
    // drops ahead of its prefix; a prefix there is its own.
    lines.url_start = src;
    while (*lines.url_start == 0x005C || is_line_break(*lines.url_start))
        ++lines.url_start;
    int result = join(pdst, pdstmax, src, src_end, &lines);
    if (result & JOIN_NOT_ONE_URL)
        return REWRITE_NOT_ONE_URL;
    return result & JOIN_CHANGED ? REWRITE_CHANGED : REWRITE_SAME;
}
