// How the repair reads a text before it copies anything: where the URL begins
// and ends, what goes with each line break, or that the text is not one URL.
// Each rule is a small function whose comment names the evidence in the text
// that makes acting on it safe.
#ifndef VORLENT_URL_READING_H
#define VORLENT_URL_READING_H

#include "url_text.h"

// The units that no rule looks at: printable ASCII other than the
// delimiters. (Bitwise, so that a block of them is tested without branches.)
static inline int is_quiet(WCHAR unit) {
    return ((WCHAR)(unit - 0x0021) < 0x005F) & (unit != 0x003C) & (unit != 0x003E) &
           (unit != 0x0022);
}

// The first unit from text on that is not quiet, or end. A URL is almost
// all quiet units; the reading and the copy pass them by a block at a time,
// and a unit that is not quiet, as in a text beyond ASCII, costs one test.
const WCHAR *past_quiet(const WCHAR *text, const WCHAR *end);

static inline int is_line_break(WCHAR unit) {
    return unit == 0x000D || unit == 0x000A;
}

// Whitespace that is no line break cuts a URL, unless the reading has
// proof that the line goes on.
int is_cutting_space(WCHAR unit);

// U+2010 HYPHEN and U+00AD SOFT HYPHEN right before a line break are a
// formatter's mark that the word goes on (groff hyphenates so); no URL holds
// either, and an ASCII "-" is kept, since it may be the URL's own.
static inline int is_formatters_hyphen(WCHAR unit) {
    return unit == 0x2010 || unit == 0x00AD;
}

// '>', U+27E9 and '"' are units that no URL holds: reached across a line
// break, one ends the URL.
static inline int is_closing_delimiter(WCHAR unit) {
    return unit == 0x003E || unit == 0x27E9 || unit == 0x0022;
}

// The length of the quote marks that line begins with: one or more '>',
// each with one space after it or none, as mail programs quote a reply.
static inline SIZE_T quote_marks_length(const WCHAR *line) {
    const WCHAR *unit = line;
    while (*unit == 0x003E) {
        ++unit;
        if (*unit == 0x0020)
            ++unit;
    }
    return (SIZE_T)(unit - line);
}

const WCHAR *past_cutting_space(const WCHAR *text);

static inline const WCHAR *past_line_breaks(const WCHAR *text) {
    while (is_line_break(*text))
        ++text;
    return text;
}

// What goes at the start of each line that continues the URL: the first
// line's indentation, and the quote marks, which every such line must repeat.
struct LinePrefix {
    const WCHAR *indent;
    SIZE_T indent_units;
    const WCHAR *marks; // the first line's, or the first continuing line's
    SIZE_T marks_units;
    int marks_known; // 0 while the marks are still to be learned
};

// Past the first line's indentation where exactly that begins the line and
// no more whitespace follows it; else the line itself.
const WCHAR *past_indentation(const WCHAR *line, const LinePrefix *prefix);

// Past the indentation and the quote marks at the start of a line that
// continues the URL; NULL when its marks are not the URL's. The first line
// without marks lets the first continuing line name them.
const WCHAR *past_line_prefix(const WCHAR *line, LinePrefix *prefix);

enum { READ_NO_URL = 0, READ_NOT_ONE_URL = 1, READ_CLEAN = 2, READ_REPLACE = 3 };

// What the reading found.
struct UrlReading {
    int verdict;
    const WCHAR *url;      // the first unit of the URL's copy, behind marks and delimiter
    const WCHAR *end;      // where the copy stops: at the cut, the delimiter or the text's end
    const WCHAR *text_end; // the text's NUL
    WCHAR closer;          // the closing delimiter that an opening one asks for; 0 without
    int missing_letter;
    int needs_closer;     // the prefix shows only with the indentation gone
    int drop_punctuation; // the sentence's punctuation at the URL's end goes
    LinePrefix prefix;
};

// Reads the text behind its leading whitespace: given is the whole text,
// text where its leading whitespace ends, skipped 1 when there was some.
// With READ_NO_URL only the first units of the text have been read; else
// the text has been counted (text_end).
int read_url_text(const WCHAR *given, const WCHAR *text, int skipped, UrlReading *reading);

// Writes the URL as a READ_REPLACE reading names it to dst, which has room
// for the text and two more units; returns the address of its terminator.
WCHAR *copy_url(WCHAR *dst, const UrlReading *reading);

#endif
