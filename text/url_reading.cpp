// Finds a URL at the start of a text: behind the first line's marks and an
// opening delimiter, as its prefix is written (joined, letter-spaced, as a
// JSON string, broken and indented), and what the walk must know of it.
#include "url_reading.h"

enum { LOOKAHEAD_ROOM = 11 }; // ten units of joined text and the terminator
enum { SCHEME_SPACING = 2 };  // whitespace units between two of a spaced scheme's
enum { SCHEME_INDENT = 16 };  // and the indentation after a line break there

// 1 when text begins with "http://" or "https://"; with `lost` 1, with the
// forms that lost their first letter ("ttp://", "ttps://"). Each unit is
// compared only once the one before it has matched, so nothing past a NUL
// is read.
int starts_with_prefix(const WCHAR *text, int lost) {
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

const WCHAR *past_json_prefix(const WCHAR *text) {
    static const char prefix[] = "https:\\/\\/";
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            text = past_line_breaks(text);
        if (*text == (WCHAR)prefix[i])
            ++text;
        else if (i != 4)
            return NULL;
    }
    return text;
}

// Past the gap between two units of a spaced scheme: at most two units of
// whitespace, then perhaps one line break and the next line's indentation
// (at most SCHEME_INDENT units): a text that is no URL is read no further
// than that. *spaced: the gap holds whitespace and no line break.
static const WCHAR *past_scheme_gap(const WCHAR *text, UnitClasses *classes, int *spaced) {
    int run = 0;
    for (; run < SCHEME_SPACING && cutting_space_at(classes, text); ++run)
        ++text;
    *spaced = run > 0 && !is_line_break(*text);
    if (!is_line_break(*text))
        return text;
    text += text[0] == 0x000D && text[1] == 0x000A ? 2 : 1;
    for (int indent = 0; indent < SCHEME_INDENT && cutting_space_at(classes, text); ++indent)
        ++text;
    return text;
}

// Past a scheme written with whitespace inside ("h t t p : / /", "https :
// / /", any mix; a line break may stand in it too, not alone), which no
// sentence writes; NULL when text does not begin so, or no whitespace
// stands by its ':' and '/' (a gap between its letters alone is a slip of
// the keyboard). *secure: "https".
static const WCHAR *past_spaced_scheme(const WCHAR *text, UnitClasses *classes, int *secure) {
    static const char scheme[] = "https://";
    int spaced = 0;
    *secure = 0;
    for (int i = 0; i < 8; ++i) {
        const WCHAR *before = text;
        int gap_spaced = 0;
        if (i > 0)
            text = past_scheme_gap(text, classes, &gap_spaced);
        if (*text == (WCHAR)scheme[i]) {
            spaced |= gap_spaced && i >= 5;
            *secure |= i == 4;
            ++text;
        } else if (i == 4) {
            text = before; // no 's': the whitespace stands before the ':'
        } else {
            return NULL;
        }
    }
    return spaced ? text : NULL;
}

enum { NO_PREFIX, FULL_PREFIX, LOST_LETTER };

// Which prefix the lookahead begins with.
static int prefix_of(const WCHAR *lookahead) {
    if (starts_with_prefix(lookahead, 0))
        return FULL_PREFIX;
    return starts_with_prefix(lookahead, 1) ? LOST_LETTER : NO_PREFIX;
}

// How the URL at `url` writes its prefix; sets what the walk needs to know.
static int recognise_prefix(const WCHAR *url, UrlReading *r) {
    // A JSON string's prefix first: joined, a line break between its first
    // '\\' and '/' would pass for a plain one. Letter-spacing and JSON
    // escapes stand in no URL between other delimiters.
    if ((r->closer == 0 || r->closer == 0x0022) && past_json_prefix(url) != NULL) {
        r->written = WRITTEN_JSON;
        return 1;
    }
    // The joining copy's lookahead, the units' classes kept for the walk.
    WCHAR lookahead[LOOKAHEAD_ROOM];
    copy_joined_lines(lookahead, LOOKAHEAD_ROOM, url, NULL, &r->classes, 0);
    int prefix = prefix_of(lookahead);
    if (prefix == NO_PREFIX) {
        // A prefix broken where each line begins with the URL's marks
        // shows once the reading's own line starts are gone.
        LinePrefix learning = r->prefix;
        copy_joined_lines(lookahead, LOOKAHEAD_ROOM, url, &learning, &r->classes, 0);
        prefix = prefix_of(lookahead);
    }
    if (prefix != NO_PREFIX) {
        r->restored = prefix == LOST_LETTER ? "h" : "";
        return 1;
    }
    int secure = 0;
    const WCHAR *spaced = r->closer == 0 ? past_spaced_scheme(url, &r->classes, &secure) : NULL;
    if (spaced != NULL) {
        r->written = WRITTEN_SPACED;
        r->restored = secure ? "https://" : "http://";
        r->url = spaced;
        return 1;
    }
    // A prefix that a formatter broke and indented ("http:/" LF "   /x", as
    // man does) shows with the indentation gone; then only a closing
    // delimiter proves the lines one URL.
    LinePrefix none = {url, 0, url, 0, 1};
    copy_joined_lines(lookahead, LOOKAHEAD_ROOM, url, &none, &r->classes, 1);
    prefix = prefix_of(lookahead);
    r->needs_closer = 1;
    r->restored = prefix == LOST_LETTER ? "h" : "";
    return prefix != NO_PREFIX;
}

int find_url(const WCHAR *given, const WCHAR *text, UrlReading *r) {
    UrlReading fresh = {};
    *r = fresh;
    r->restored = "";
    // The first line's indentation: what was skipped after its last line break.
    const WCHAR *indent = text;
    while (indent > given && !is_line_break(indent[-1]))
        --indent;
    r->prefix.indent = indent;
    r->prefix.indent_units = (SIZE_T)(text - indent);
    r->prefix.marks = text;
    r->prefix.marks_units = line_marks_length(text);
    r->prefix.marks_known = r->prefix.marks_units > 0;

    // An opening delimiter counts only when the URL follows it directly: a
    // line break or a backslash continuation behind it leaves it a unit of
    // the text.
    const WCHAR *url = text + r->prefix.marks_units;
    WCHAR closer = closer_asked_by(*url);
    if (closer != 0 && url[1] != 0x005C && !space_at(&r->classes, url + 1)) {
        r->closer = closer;
        if (url_may_hold_pair(*url))
            r->opener = *url;
        ++url;
    }
    r->url = url;
    if (!recognise_prefix(url, r))
        return 0;
    r->text_end = text + text_length(text);
    return 1;
}
