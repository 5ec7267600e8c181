// Walks a URL once from its first unit and writes it as it goes: at each
// run of whitespace one function decides what goes and whether the URL
// ends there; the walk carries that out, and judges the URL at its end.
#include "url_reading.h"

#include <string.h>

// What comes of a run of whitespace in a URL.
enum {
    STEP_GOES,    // the whitespace goes; the URL goes on at `next`
    STEP_ENDS,    // the URL ends at the whitespace
    STEP_CLOSES,  // a closing delimiter begins the next line: the URL ends, proven
    STEP_DIFFERS, // the next line's marks are not the URL's
    STEP_NOT_ONE  // whitespace between delimiters that no line break follows
};

struct Step {
    int how;
    const WCHAR *next;
    SIZE_T taken_back; // units already written before a line break that go with it
};

// The units next to which a letter-spaced URL's whitespace goes: those that
// a URL's parts are joined with.
static int joins_spaced_parts(WCHAR unit) {
    switch (unit) {
    case '/':
    case '.':
    case ':':
    case '-':
    case '_':
    case '#':
    case '?':
    case '=':
    case '&':
    case '~':
    case ';':
    case '%':
    case '+':
    case '@':
        return 1;
    default:
        return 0;
    }
}

// The units before the line break at `at` that go with it: the backslashes
// that continue the line, or else a formatter's hyphen (then *hyphen is 1).
// In a JSON string a backslash there escapes the '/' behind the break, and
// stays for the unescaping.
static SIZE_T units_going_with_break(const UrlReading *r, const WCHAR *at, int *hyphen) {
    *hyphen = 0;
    const WCHAR *run = at;
    while (r->written != WRITTEN_JSON && run > r->url && run[-1] == 0x005C)
        --run;
    if (run == at && at > r->url && is_formatters_hyphen(at[-1])) {
        *hyphen = 1;
        return 1;
    }
    return (SIZE_T)(at - run);
}

// A line break: its own units go, and the next line's start (indentation
// and marks); behind a formatter's hyphen, or between delimiters, all the
// whitespace that begins the next line too. A line that begins with more
// whitespace than that (a hanging indent, or prose) leaves the URL
// unproven from there, and the walk goes on only while a closing delimiter
// may still prove it. A closing delimiter that begins the next line ends
// the URL as one in a line's middle does.
static void step_over_line_break(UrlReading *r, const WCHAR *at, Step *s) {
    int hyphen;
    s->taken_back = units_going_with_break(r, at, &hyphen);
    s->how = STEP_GOES;
    r->broken = 1;
    int delimited = r->closer != 0;
    const WCHAR *content = past_line_start(at, &r->prefix, &r->classes, 0);
    s->next = content;
    if (content == NULL) {
        s->how = STEP_DIFFERS;
        return;
    }
    if (*content == 0)
        return;
    int wider =
        !delimited && !hyphen && r->unproven == NULL && cutting_space_at(&r->classes, content);
    if (wider)
        r->unproven = content;
    if (delimited || hyphen || r->unproven != NULL)
        content = past_cutting_space(&r->classes, content);
    if (wider)
        r->unproven_goes_on = *content != 0 && !is_line_break(*content);
    s->next = content;
    if (delimited || !is_closing_delimiter(*content))
        return;
    if (!r->closer_seen)
        s->how = STEP_CLOSES;
    else if (r->unproven != NULL)
        s->how = STEP_ENDS;
}

// Whitespace in a letter-spaced URL: it goes where it holds a line break
// (the viewer's line ends where the typesetting broke the URL), and next to
// a unit that joins a URL's parts; anywhere else (between two letters or
// digits) the URL ends there.
static void step_over_spacing(UrlReading *r, const WCHAR *at, Step *s) {
    const WCHAR *run = at;
    int broken = 0;
    while (*run != 0 && space_at(&r->classes, run)) {
        broken |= is_line_break(*run);
        ++run;
    }
    r->broken |= broken;
    s->taken_back = 0;
    s->next = run;
    int joins = broken || joins_spaced_parts(at[-1]) || joins_spaced_parts(*run);
    s->how = *run != 0 && joins ? STEP_GOES : STEP_ENDS;
}

// Whitespace that is no line break, between delimiters: it goes when only
// a line break's own units (backslashes, or a formatter's hyphen) stand
// between it and a line break.
static void step_over_delimited_space(UrlReading *r, const WCHAR *at, Step *s) {
    const WCHAR *after = past_cutting_space(&r->classes, at);
    const WCHAR *unit = after;
    if (is_formatters_hyphen(*unit)) {
        ++unit;
    } else if (r->written != WRITTEN_JSON) {
        // In a JSON string a backslash escapes what follows: the space is
        // inside the URL, not at the end of a continued line.
        while (*unit == 0x005C)
            ++unit;
    }
    s->taken_back = 0;
    s->next = after;
    s->how = is_line_break(*unit) ? STEP_GOES : STEP_NOT_ONE;
}

// The one decision at whitespace in a URL (at: a line break, or a unit of
// the platform's space class): what goes, and whether the URL ends there.
static void what_goes_at(UrlReading *r, const WCHAR *at, Step *s) {
    if (r->written == WRITTEN_SPACED)
        step_over_spacing(r, at, s);
    else if (is_line_break(*at))
        step_over_line_break(r, at, s);
    else if (r->closer != 0)
        step_over_delimited_space(r, at, s);
    else
        s->how = STEP_ENDS, s->next = at, s->taken_back = 0;
}

// 1 when the unit at `at` is one that the way the URL is written gives a
// meaning, though no other rule looks at it: the opening bracket and its
// partner, a '(' that ends a letter-spaced URL.
static int has_written_meaning(const UrlReading *r, WCHAR unit) {
    if (r->opener != 0 && (unit == r->opener || unit == r->closer))
        return 1;
    return r->written == WRITTEN_SPACED && unit == 0x0028;
}

// Past the units at text that the walk copies as they stand.
static inline const WCHAR *past_plain(const UrlReading *r, const WCHAR *text) {
    if (!is_quiet(*text)) // a unit that is not quiet costs the one test
        return text;
    if (r->opener == 0 && r->written != WRITTEN_SPACED)
        return past_quiet(text, r->text_end);
    while (text < r->text_end && is_quiet(*text) && !has_written_meaning(r, *text))
        ++text;
    return text;
}

// Another "http://" or "https://" (or a JSON string's prefix) that begins
// a word at `at` + 1: behind whitespace or a delimiter.
static int another_url_behind(UrlReading *r, const WCHAR *at) {
    if (at[1] != 'h' || !(holds_no_url(*at) || space_at(&r->classes, at)))
        return 0;
    return starts_with_prefix(at + 1, 0) || past_json_prefix(at + 1) != NULL;
}

// 1 when another URL begins at `at`, behind a line start that the walk
// passed: once the URL itself has begun, with a unit that is neither a
// backslash nor whitespace (those the lookahead dropped before its prefix).
static int another_url_at(UrlReading *r, const WCHAR *at) {
    if (*at != 'h' || (!starts_with_prefix(at, 0) && past_json_prefix(at) == NULL))
        return 0;
    if (r->written == WRITTEN_SPACED)
        return 1;
    for (const WCHAR *unit = r->url; unit < at; ++unit) {
        if (*unit != 0x005C && !space_at(&r->classes, unit))
            return 1;
    }
    return 0;
}

// Another URL in the rest of the text, from `from` (where the walk stopped)
// to its end: a list, a row or a passage. Whitespace and delimiters are
// never quiet, so only the units behind those are tried.
static int another_url_from(UrlReading *r, const WCHAR *from) {
    for (const WCHAR *unit = from; unit < r->text_end;
         unit = is_quiet(unit[1]) ? past_quiet(unit + 1, r->text_end) : unit + 1) {
        if (another_url_behind(r, unit))
            return 1;
    }
    return 0;
}

// A JSON string's URL with its escapes read, in place: each "\\/" is '/';
// a bare '/' or any other backslash is no JSON string's URL (NULL).
// Returns the new end.
static WCHAR *json_unescaped(WCHAR *start, WCHAR *end) {
    WCHAR *out = start;
    for (const WCHAR *unit = start; unit < end; ++unit) {
        if (*unit == '/' || (*unit == 0x005C && (unit + 1 == end || unit[1] != '/')))
            return NULL;
        if (*unit == 0x005C)
            ++unit;
        *out++ = *unit;
    }
    return out;
}

enum { END_CUT, END_CLOSED, END_DIFFERS, END_NOT_ONE };

// How the walk ended, and where.
struct WalkEnd {
    int how;
    const WCHAR *stop; // the unit that ended the URL
    WCHAR *out;        // the end of what was written
    WCHAR *out_at_unproven;
    WCHAR *forbidden; // the first unit written that no URL holds: an angle bracket, '"'
};

// The walk: copies the URL from its first unit, passing each run of
// whitespace through what_goes_at, until the URL ends.
static void walk(UrlReading *r, WCHAR *out, WalkEnd *e) {
    const WCHAR *unit = r->url;
    long long depth = 0; // inner pairs of the opening bracket
    e->out_at_unproven = NULL;
    e->forbidden = NULL;
    for (;;) {
        const WCHAR *run = past_plain(r, unit);
        if (run != unit) {
            memcpy(out, unit, (SIZE_T)(run - unit) * sizeof(WCHAR));
            out += run - unit;
            unit = run;
        }
        WCHAR u = *unit;
        e->stop = unit;
        e->out = out;
        if (u == 0) {
            e->how = r->closer != 0 ? END_NOT_ONE : END_CUT;
            return;
        }
        if (r->closer != 0 && u == r->closer && depth == 0) {
            e->how = END_CLOSED;
            return;
        }
        if (is_line_break(u) || space_at(&r->classes, unit)) {
            Step s;
            what_goes_at(r, unit, &s);
            out -= s.taken_back;
            e->out = out;
            if (r->unproven != NULL && e->out_at_unproven == NULL)
                e->out_at_unproven = out;
            if (s.how == STEP_GOES) {
                // Once found, no more is looked for: each look may go back
                // over the backslashes and whitespace before the URL.
                if (!r->another_url && another_url_at(r, s.next))
                    r->another_url = 1;
                unit = s.next;
                continue;
            }
            e->how = s.how == STEP_CLOSES    ? END_CLOSED
                     : s.how == STEP_DIFFERS ? END_DIFFERS
                     : s.how == STEP_NOT_ONE ? END_NOT_ONE
                                             : END_CUT;
            e->stop = s.how == STEP_CLOSES ? s.next : unit;
            return;
        }
        if (r->classes.failed) {
            e->how = END_NOT_ONE;
            return;
        }
        if (r->written == WRITTEN_SPACED && u == 0x0028) {
            e->how = END_CUT;
            return;
        }
        if (r->opener != 0) {
            depth += u == r->opener ? 1 : u == r->closer ? -1 : 0;
        } else if (r->closer == 0 && is_closing_delimiter(u)) {
            // Reached across a line break before any other, a closing
            // delimiter proves where the URL ends; in a JSON string '"'
            // ends it, in a letter-spaced URL any.
            if (r->written != WRITTEN_PLAIN || (!r->closer_seen && r->broken)) {
                e->how = END_CLOSED;
                return;
            }
            r->closer_seen = 1;
            if (r->unproven != NULL) {
                e->how = END_CUT;
                return;
            }
        }
        if (holds_no_url(u)) {
            if (e->forbidden == NULL)
                e->forbidden = out;
            if (another_url_behind(r, unit))
                r->another_url = 1;
        }
        *out++ = u;
        ++unit;
    }
}

int read_url(UrlReading *r, int skipped, WCHAR *dst, WCHAR **terminator) {
    int quoted = r->prefix.marks_known;
    WCHAR *out = dst;
    for (const char *restored = r->restored; *restored != 0; ++restored)
        *out++ = (WCHAR)*restored;
    WalkEnd e;
    walk(r, out, &e);
    out = e.out;
    const WCHAR *url_end = e.stop;
    if (e.how == END_NOT_ONE || r->classes.failed || (e.how == END_DIFFERS && r->unproven == NULL))
        return READ_NOT_ONE_URL;
    // Only a closing delimiter proves the URL between delimiters, or one
    // whose prefix shows only with the indentation gone.
    int delimited = r->closer != 0;
    if ((delimited || r->needs_closer) && e.how != END_CLOSED)
        return READ_NOT_ONE_URL;
    if (r->unproven != NULL && e.how != END_CLOSED) {
        // No delimiter proved the lines after the unproven one: the URL
        // ends there, unless that line goes on, which leaves it ambiguous.
        if (r->unproven_goes_on)
            return READ_NOT_ONE_URL;
        out = e.out_at_unproven;
        url_end = r->unproven;
    }
    // As the joining does: backslashes at the end wait for a line break
    // that never comes.
    while (out > dst && out[-1] == 0x005C)
        --out;
    if (r->written == WRITTEN_JSON) {
        out = json_unescaped(dst, out);
        if (out == NULL)
            return READ_NOT_ONE_URL;
        // The units moved: where the first that no URL holds now stands.
        if (e.forbidden != NULL) {
            e.forbidden = dst;
            while (e.forbidden < out && !holds_no_url(*e.forbidden))
                ++e.forbidden;
        }
    }
    if (!delimited && e.how != END_CLOSED)
        out = without_sentence_punctuation(dst, out);
    *out = 0;
    int clean;
    if (delimited) // with no line break inside, delimiters and all
        clean = !r->broken && r->written != WRITTEN_SPACED;
    else // no whitespace, lost letter, marks or escapes
        clean = !(r->broken || *url_end != 0 || skipped || quoted || *r->restored != 0 ||
                  r->written != WRITTEN_PLAIN);
    if (clean)
        return READ_CLEAN;
    // Never a URL holding a unit that no URL holds, nor one that ends in
    // '-': a part cut at a hyphen that a PDF viewer spaced.
    if ((e.forbidden != NULL && e.forbidden < out) || (out > dst && out[-1] == '-'))
        return READ_NOT_ONE_URL;
    // A list, a row or a passage is left as the user copied it.
    if (r->another_url || another_url_from(r, e.stop) || r->classes.failed)
        return READ_NOT_ONE_URL;
    *terminator = out;
    return READ_REPLACE;
}
