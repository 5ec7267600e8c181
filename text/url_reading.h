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

// What the reading knows of the units' classes: the platform's answer for
// the last two units from 0x0100 up that it was asked about. The rules look
// at a unit again right after they looked at it (at a line's start, then in
// the walk), and a run of one unit (U+2010 at every line's end) is asked
// about once; a failed answer is kept, since an unknown class proves
// nothing and the text is then left alone.
struct UnitClasses {
    WCHAR unit[2]; // 0: none yet (no unit below 0x0100 is asked about)
    int space[2];
    int next;
    int failed; // a query failed
};

// Asks the platform, and keeps the answer.
int platform_space_at(UnitClasses *classes, WCHAR unit);

// 1 when the unit at `at` is whitespace; 0 when it is not, or unknown.
// Below 0x0100 the set is fixed and nothing is asked.
static inline int space_at(UnitClasses *classes, const WCHAR *at) {
    WCHAR unit = *at;
    if (unit < 0x0100)
        return is_fixed_space(unit);
    if (classes->unit[0] == unit)
        return classes->space[0];
    if (classes->unit[1] == unit)
        return classes->space[1];
    return platform_space_at(classes, unit);
}

// Whitespace that is no line break cuts a URL, unless the reading has
// proof that the line goes on.
int cutting_space_at(UnitClasses *classes, const WCHAR *at);
const WCHAR *past_cutting_space(UnitClasses *classes, const WCHAR *text);

// U+2010 HYPHEN and U+00AD SOFT HYPHEN right before a line break are a
// formatter's mark that the word goes on (groff hyphenates so); no URL holds
// either, and an ASCII "-" is kept, since it may be the URL's own.
static inline int is_formatters_hyphen(WCHAR unit) {
    return unit == 0x2010 || unit == 0x00AD;
}

// The delimiters set around a URL in plain text, one PAIR(opening unit,
// the closing one that it asks for, whether a URL may hold them) a pair.
// '<' '>', U+27E8 U+27E9 (groff's URL macro) and '"' '"' (RFC 3986,
// Appendix C): no URL holds these, and reached across a line break a
// closing one ends the URL. '(' ')' and '[' ']', as a bibliography sets a
// URL apart: a URL may hold these, and the walk counts their pairs. A new
// delimiter is a new PAIR here (and, when it is ASCII, an exception of
// is_quiet, so that the walk stops at it); the tests below are made from
// this list by the compiler.
#define URL_DELIMITERS(PAIR)                                                                       \
    PAIR(0x003C, 0x003E, 0)                                                                        \
    PAIR(0x27E8, 0x27E9, 0)                                                                        \
    PAIR(0x0022, 0x0022, 0)                                                                        \
    PAIR(0x0028, 0x0029, 1)                                                                        \
    PAIR(0x005B, 0x005D, 1)

// The closing delimiter that an opening one asks for; 0 for any other unit.
#define CLOSER_OF(opener, closer, held) unit == (opener) ? (WCHAR)(closer):
static inline WCHAR closer_asked_by(WCHAR unit) {
    return URL_DELIMITERS(CLOSER_OF) 0;
}
#undef CLOSER_OF

// 1 when a URL may hold the pair that the opening unit begins.
#define MAY_HOLD(opener, closer, held) || ((held) && unit == (opener))
static inline int url_may_hold_pair(WCHAR unit) {
    return 0 URL_DELIMITERS(MAY_HOLD);
}
#undef MAY_HOLD

// A unit of a pair that no URL holds.
#define HELD_BY_NO_URL(opener, closer, held) || (!(held) && (unit == (opener) || unit == (closer)))
static inline int holds_no_url(WCHAR unit) {
    return 0 URL_DELIMITERS(HELD_BY_NO_URL);
}
#undef HELD_BY_NO_URL

// The closing unit of a pair that no URL holds: reached across a line
// break, it ends the URL.
#define CLOSES(opener, closer, held) || (!(held) && unit == (closer))
static inline int is_closing_delimiter(WCHAR unit) {
    return 0 URL_DELIMITERS(CLOSES);
}
#undef CLOSES

static inline int is_bar(WCHAR unit) {
    return unit == 0x007C || unit == 0x2502;
}

// The length of the marks that a line begins with, which every line that
// continues a URL repeats: one or more '>', each with one space after it or
// none, as mail programs quote a reply; or spaces and bars ('|' or U+2502)
// up to a bar and the one space after it, as a chat client sets its columns
// apart.
static inline SIZE_T line_marks_length(const WCHAR *line) {
    const WCHAR *unit = line;
    if (*unit == 0x003E) {
        while (*unit == 0x003E) {
            ++unit;
            if (*unit == 0x0020)
                ++unit;
        }
        return (SIZE_T)(unit - line);
    }
    SIZE_T marks = 0;
    for (; *unit == 0x0020 || is_bar(*unit); ++unit) {
        if (is_bar(*unit) && unit[1] == 0x0020)
            marks = (SIZE_T)(unit + 2 - line);
    }
    return marks;
}

static inline const WCHAR *past_line_breaks(const WCHAR *text) {
    while (is_line_break(*text))
        ++text;
    return text;
}

// What goes at the start of each line that continues the URL: the first
// line's indentation, and the marks, which every such line must repeat.
struct LinePrefix {
    const WCHAR *indent;
    SIZE_T indent_units;
    const WCHAR *marks; // the first line's, or the first continuing line's
    SIZE_T marks_units;
    int marks_known; // 0 while the marks are still to be learned
};

// Past the line breaks at `at` and the start of the next line that goes
// with them: the first line's indentation where exactly that begins the
// line and no more whitespace follows it, then the marks; with `wide`, all
// whitespace behind those as well. NULL when the line's marks are not the
// URL's; the first line without marks lets the first continuing line name
// them. The reading, and the lookahead that joins an indented prefix, pass
// every line break through here.
const WCHAR *past_line_start(const WCHAR *at, LinePrefix *prefix, UnitClasses *classes, int wide);

// Copies src into dst (room dstmax >= 1) as copy_joined does; with a
// prefix, each line break is passed as the reading passes it
// (past_line_start, `wide` as there; the join ends at a line whose marks
// are not the prefix's). With classes, the units' classes are kept there
// (and a failed query noted). The reading's lookaheads. Returns
// copy_joined's flag.
int copy_joined_lines(WCHAR *dst, SIZE_T dstmax, const WCHAR *src, LinePrefix *prefix,
                      UnitClasses *classes, int wide);

enum { READ_NO_URL = 0, READ_NOT_ONE_URL = 1, READ_CLEAN = 2, READ_REPLACE = 3 };

// How the text writes its URL.
enum {
    WRITTEN_PLAIN,
    WRITTEN_SPACED, // letter-spaced, as a PDF viewer copies a URL that LaTeX stretched
    WRITTEN_JSON    // a JSON string: every '/' written as "\/"
};

// What the reading finds before it walks the URL, and learns on the way.
struct UrlReading {
    int verdict;
    const WCHAR *url;      // where the walk begins: behind marks, an opener and a spaced scheme
    const WCHAR *text_end; // the text's NUL
    const char *restored;  // written before the URL: a lost letter, or a spaced scheme
    WCHAR closer;          // the closing delimiter that an opening one asks for; 0 without
    WCHAR opener;          // '(' or '[' when inner pairs of it are counted; else 0
    int written;           // WRITTEN_...
    int needs_closer;      // the prefix shows only with the indentation gone
    LinePrefix prefix;
    UnitClasses classes;
    // Learned on the walk.
    int broken;            // a line break was passed
    int closer_seen;       // a closing delimiter in a piece: no later one proves the URL
    const WCHAR *unproven; // the first line that begins with more whitespace than its prefix
    int unproven_goes_on;  // ... and has more than whitespace on it
    int another_url;       // another "http://" or "https://" begins a word
};

// 1 when text begins with "http://" or "https://"; with `lost` 1, with the
// forms that lost their first letter ("ttp://", "ttps://").
int starts_with_prefix(const WCHAR *text, int lost);

// Past "http:\/\/" or "https:\/\/" at text, a JSON string's prefix, where a
// line break may stand between a backslash and its '/'; NULL when text does
// not begin so.
const WCHAR *past_json_prefix(const WCHAR *text);

// Reads the text behind its leading whitespace: given is the whole text,
// text where its leading whitespace ends. 0 when it holds no URL at its
// start; then only its first units have been read. Else the reading is
// ready for the walk, the text counted (text_end).
int find_url(const WCHAR *given, const WCHAR *text, UrlReading *reading);

// Walks the URL once, deciding at each break what goes and where it ends,
// and writes it to dst, which has room for the text and two more units.
// skipped: leading whitespace was skipped. Returns the verdict; with
// READ_REPLACE, *terminator is the address of the URL's terminator.
int read_url(UrlReading *reading, int skipped, WCHAR *dst, WCHAR **terminator);

// Drops the sentence's punctuation from the end of the URL at start, and a
// ')' or ']' that has no opening partner inside it. Returns the new end.
WCHAR *without_sentence_punctuation(WCHAR *start, WCHAR *end);

#endif
