// Reads a recognised text as one URL before anything is copied: where it
// begins and ends, what goes with each line break, or that it is not one URL.
#include "url_reading.h"

enum { LOOKAHEAD_ROOM = 11 }; // ten units of joined text and the terminator

// Angle brackets never stand inside a URL: a reading that would keep one
// has gone wrong somewhere, and the text is left alone.
static int is_angle_bracket(WCHAR unit) {
    return unit == 0x003C || unit == 0x003E || unit == 0x27E8 || unit == 0x27E9;
}

// Past the quiet units at text; a unit that is not quiet, as each one of a
// text beyond ASCII, costs only the one test.
static inline const WCHAR *skip_quiet(const WCHAR *text, const WCHAR *end) {
    return is_quiet(*text) ? past_quiet(text, end) : text;
}

// The closing delimiter that an opening one before a URL asks for: '<' and
// '"' as RFC 3986 (Appendix C) advises around a URL in plain text, U+27E8 as
// groff's URL macro writes; 0 for any other unit.
static WCHAR closer_asked_by(WCHAR unit) {
    switch (unit) {
    case 0x003C:
        return 0x003E;
    case 0x27E8:
        return 0x27E9;
    case 0x0022:
        return 0x0022;
    default:
        return 0;
    }
}

// 1 when the whitespace that ended at `after` stands at the end of its line:
// only a line break's own units (backslashes, or a formatter's hyphen) lie
// between it and the line break.
static int ends_its_line(const WCHAR *after) {
    if (is_formatters_hyphen(*after))
        return is_line_break(after[1]);
    while (*after == 0x005C)
        ++after;
    return is_line_break(*after);
}

// 1 when the line goes on from the whitespace at `cut` with more than
// whitespace before its line break.
static int line_goes_on(const WCHAR *cut) {
    for (const WCHAR *unit = cut; *unit != 0 && !is_line_break(*unit); ++unit) {
        if (!is_space(*unit))
            return 1;
    }
    return 0;
}

// 1 when text begins with "http://" or "https://"; with `lost` 1, with the
// forms that lost their first letter ("ttp://", "ttps://"). Each unit is
// compared only once the one before it has matched, so nothing past a NUL
// is read.
static int starts_with_prefix(const WCHAR *text, int lost) {
    static const WCHAR http[] = {'h', 't', 't', 'p'};
    int at = 0;
    for (int i = lost; i < 4; ++i, ++at) {
        if (text[at] != http[i])
            return 0;
    }
    if (text[at] == 's')
        ++at;
    return text[at] == ':' && text[at + 1] == '/' && text[at + 2] == '/';
}

// A URL begins a new word behind whitespace, or behind a delimiter that no
// URL holds; inside a word ("?u=http://...") it is part of the URL.
static int begins_a_word(WCHAR before) {
    return is_space(before) || is_angle_bracket(before) || before == 0x0022;
}

// 1 when another "http://" or "https://" follows whitespace or a delimiter
// anywhere behind the URL's own prefix, up to end (the text's NUL): a list,
// a row or a passage.
static int holds_another_url(const WCHAR *url, const WCHAR *end) {
    // The backslashes, line breaks and indentation that the lookahead drops
    // ahead of the prefix are not the URL's; its prefix is its own.
    // Whitespace and delimiters are never quiet, so only the units behind
    // those are tried.
    const WCHAR *start = url;
    while (*start == 0x005C || is_space(*start))
        ++start;
    for (const WCHAR *unit = skip_quiet(start + 1, end); unit < end;
         unit = skip_quiet(unit + 1, end)) {
        if (unit[1] == 'h' && begins_a_word(*unit) && starts_with_prefix(unit + 1, 0))
            return 1;
    }
    return 0;
}

enum { NO_PREFIX, FULL_PREFIX, LOST_LETTER };

// Which prefix the lookahead begins with.
static int prefix_of(const WCHAR *lookahead) {
    if (starts_with_prefix(lookahead, 0))
        return FULL_PREFIX;
    return starts_with_prefix(lookahead, 1) ? LOST_LETTER : NO_PREFIX;
}

// Where the URL begins: behind the first line's quote marks and an opening
// delimiter that the URL follows directly, the joined text begins with a
// prefix, or with one that lost its first letter. 0 when it does not; then
// no more than the marks and the lookahead's units have been read.
static int find_url(const WCHAR *given, const WCHAR *text, UrlReading *r) {
    // The first line's indentation: what was skipped after its last line break.
    const WCHAR *indent = text;
    while (indent > given && !is_line_break(indent[-1]))
        --indent;
    r->prefix.indent = indent;
    r->prefix.indent_units = (SIZE_T)(text - indent);
    r->prefix.marks = text;
    r->prefix.marks_units = quote_marks_length(text);
    r->prefix.marks_known = r->prefix.marks_units > 0;

    const WCHAR *url = text + r->prefix.marks_units;
    r->closer = closer_asked_by(*url);
    if (r->closer != 0 && !is_space(url[1]))
        ++url;
    else
        r->closer = 0;

    WCHAR lookahead[LOOKAHEAD_ROOM];
    copy_joined(lookahead, LOOKAHEAD_ROOM, url);
    int prefix = prefix_of(lookahead);
    // A prefix that a formatter broke and indented ("http:/" LF "   /x", as
    // man does) shows with the indentation gone; then only a closing
    // delimiter proves the lines one URL.
    r->needs_closer = prefix == NO_PREFIX;
    if (r->needs_closer) {
        copy_joined_indented(lookahead, LOOKAHEAD_ROOM, url);
        prefix = prefix_of(lookahead);
    }
    if (prefix == NO_PREFIX)
        return 0;
    r->missing_letter = prefix == LOST_LETTER;
    r->url = url;
    return 1;
}

// A URL between delimiters: the opening one proves where the URL begins,
// the closing one where it ends, so every run of whitespace between them
// that holds a line break goes, however wide. Whitespace inside without a
// line break, or no closing delimiter: the text is left alone. With no line
// break inside, the text is clean, delimiters and all.
static void read_delimited(UrlReading *r) {
    const WCHAR *unit = r->url;
    int broken = 0, angle = 0;
    for (;;) {
        unit = skip_quiet(unit, r->text_end);
        WCHAR u = *unit;
        if (u == r->closer) {
            break;
        } else if (u == 0) {
            r->verdict = READ_NOT_ONE_URL;
            return;
        } else if (is_line_break(u)) {
            broken = 1;
            const WCHAR *line = past_line_breaks(unit);
            const WCHAR *content = *line == 0 ? NULL : past_line_prefix(line, &r->prefix);
            if (content == NULL) {
                r->verdict = READ_NOT_ONE_URL;
                return;
            }
            unit = past_cutting_space(content);
        } else if (is_space(u)) {
            unit = past_cutting_space(unit);
            if (!ends_its_line(unit)) {
                r->verdict = READ_NOT_ONE_URL;
                return;
            }
        } else {
            angle |= is_angle_bracket(u);
            ++unit;
        }
    }
    r->end = unit;
    r->drop_punctuation = 0; // the delimiter shows where the URL ends
    r->verdict = !broken ? READ_CLEAN : angle ? READ_NOT_ONE_URL : READ_REPLACE;
}

// How the walk over a URL without an opening delimiter ended.
enum {
    WALK_CUT,    // at whitespace or at the text's end
    WALK_CLOSED, // at a closing delimiter reached across line breaks
    WALK_MARKS_DIFFER,
    WALK_UNPROVEN // behind a line that goes on after more than its prefix, no proof came
};

struct Walk {
    const WCHAR *stop;
    int broken;            // a line break was passed
    int angle;             // an angle bracket was passed
    const WCHAR *unproven; // the first line that goes on after more whitespace than its prefix
    int angle_before_unproven;
};

// Walks the URL from its first unit: line breaks go, with the first line's
// indentation and the quote marks; behind a formatter's hyphen all
// whitespace at the start of the next line goes too. A line that begins
// with more whitespace than that (a hanging indent, or prose) may end the
// URL; the walk goes on over it only while a closing delimiter may still
// prove that the lines are one URL. A closing delimiter proves it when the
// URL reaches it across a line break, in a line's middle, and before any
// other: each piece then ends in a unit no URL holds.
static int walk_undelimited(UrlReading *r, Walk *w) {
    const WCHAR *unit = r->url;
    int closer_may_end = 1;
    w->broken = 0;
    w->angle = 0;
    w->unproven = NULL;
    w->angle_before_unproven = 0;
    for (;;) {
        unit = skip_quiet(unit, r->text_end);
        WCHAR u = *unit;
        w->stop = unit;
        if (u == 0)
            return w->unproven ? WALK_UNPROVEN : WALK_CUT;
        if (is_line_break(u)) {
            int hyphen = unit > r->url && is_formatters_hyphen(unit[-1]);
            w->broken = 1;
            const WCHAR *line = past_line_breaks(unit);
            if (*line == 0) {
                w->stop = line;
                return w->unproven ? WALK_UNPROVEN : WALK_CUT;
            }
            const WCHAR *content = past_line_prefix(line, &r->prefix);
            if (content == NULL)
                return w->unproven ? WALK_UNPROVEN : WALK_MARKS_DIFFER;
            if (!hyphen && w->unproven == NULL && is_cutting_space(*content)) {
                w->unproven = content;
                w->angle_before_unproven = w->angle;
                if (!closer_may_end)
                    return WALK_UNPROVEN;
            }
            if (hyphen || w->unproven != NULL)
                content = past_cutting_space(content);
            if (is_closing_delimiter(*content)) {
                // A delimiter that begins a piece closes no URL.
                closer_may_end = 0;
                if (w->unproven != NULL)
                    return WALK_UNPROVEN;
            }
            unit = content;
            continue;
        }
        if (is_space(u))
            return w->unproven ? WALK_UNPROVEN : WALK_CUT;
        if (is_closing_delimiter(u)) {
            if (closer_may_end && w->broken)
                return WALK_CLOSED;
            closer_may_end = 0;
            if (w->unproven != NULL)
                return WALK_UNPROVEN;
        }
        w->angle |= is_angle_bracket(u);
        ++unit;
    }
}

// A URL without an opening delimiter: it ends where the walk stopped, or,
// when no delimiter proved the lines after an unproven one, at that line,
// whose going on with more than whitespace leaves the text ambiguous.
static void read_undelimited(UrlReading *r, int skipped) {
    int quoted = r->prefix.marks_known;
    Walk w;
    int how = walk_undelimited(r, &w);
    int angle = w.angle;
    r->end = w.stop;
    r->drop_punctuation = 1;
    if (how == WALK_MARKS_DIFFER || (r->needs_closer && how != WALK_CLOSED)) {
        r->verdict = READ_NOT_ONE_URL;
        return;
    }
    if (how == WALK_CLOSED) {
        r->drop_punctuation = 0; // the delimiter shows where the URL ends
    } else if (how == WALK_UNPROVEN) {
        if (line_goes_on(w.unproven)) {
            r->verdict = READ_NOT_ONE_URL;
            return;
        }
        r->end = w.unproven;
        angle = w.angle_before_unproven;
    }
    // A text with no whitespace, no lost letter and no marks is a clean URL.
    int changed = w.broken || *r->end != 0;
    if (!(changed || skipped || quoted || r->missing_letter))
        r->verdict = READ_CLEAN;
    else
        r->verdict = angle ? READ_NOT_ONE_URL : READ_REPLACE;
}

int read_url_text(const WCHAR *given, const WCHAR *text, int skipped, UrlReading *reading) {
    if (!find_url(given, text, reading)) {
        reading->verdict = READ_NO_URL;
        return READ_NO_URL;
    }
    reading->text_end = text + text_length(text);
    if (reading->closer != 0)
        read_delimited(reading);
    else
        read_undelimited(reading, skipped);
    // A list, a row or a passage is left as the user copied it.
    if (reading->verdict == READ_REPLACE && holds_another_url(reading->url, reading->text_end))
        reading->verdict = READ_NOT_ONE_URL;
    return reading->verdict;
}
