// The rules of reading a text as one URL that the reading and the copy share:
// the delimiters, the quote marks, and what goes with a line break.
#include "url_reading.h"

WCHAR closer_asked_by(WCHAR unit) {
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

SIZE_T quote_marks_length(const WCHAR *line) {
    const WCHAR *unit = line;
    while (*unit == 0x003E) {
        ++unit;
        if (*unit == 0x0020)
            ++unit;
    }
    return (SIZE_T)(unit - line);
}

const WCHAR *past_indentation(const WCHAR *line, const LinePrefix *prefix) {
    SIZE_T same = 0;
    while (same < prefix->indent_units && line[same] == prefix->indent[same])
        ++same;
    if (same == prefix->indent_units && !is_cutting_space(line[same]))
        return line + same;
    return line;
}

const WCHAR *past_line_prefix(const WCHAR *line, LinePrefix *prefix) {
    const WCHAR *marks = past_indentation(line, prefix);
    SIZE_T units = quote_marks_length(marks);
    if (!prefix->marks_known) {
        prefix->marks = marks;
        prefix->marks_units = units;
        prefix->marks_known = 1;
    } else if (units != prefix->marks_units) {
        return NULL;
    } else {
        for (SIZE_T i = 0; i < units; ++i) {
            if (marks[i] != prefix->marks[i])
                return NULL;
        }
    }
    return marks + units;
}

const WCHAR *past_cutting_space(const WCHAR *text) {
    while (is_cutting_space(*text))
        ++text;
    return text;
}

const WCHAR *past_line_breaks(const WCHAR *text) {
    while (is_line_break(*text))
        ++text;
    return text;
}

SIZE_T units_going_with_break(const WCHAR *start, const WCHAR *at) {
    const WCHAR *run = at;
    while (run > start && run[-1] == 0x005C)
        --run;
    if (run == at && at > start && is_formatters_hyphen(at[-1]))
        return 1;
    return (SIZE_T)(at - run);
}

int ends_its_line(const WCHAR *after) {
    if (is_formatters_hyphen(*after))
        return is_line_break(after[1]);
    while (*after == 0x005C)
        ++after;
    return is_line_break(*after);
}

int line_goes_on(const WCHAR *cut) {
    for (const WCHAR *unit = cut; *unit != 0 && !is_line_break(*unit); ++unit) {
        if (!is_space(*unit))
            return 1;
    }
    return 0;
}

// 1 when text begins with "http://" or "https://". Each unit is compared
// only once the one before it has matched, so nothing past a NUL is read.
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

// A URL begins a new word behind whitespace, or behind a delimiter that no
// URL holds; inside a word ("?u=http://...") it is part of the URL.
static int begins_a_word(WCHAR before) {
    return is_space(before) || is_angle_bracket(before) || before == 0x0022;
}

int holds_another_url(const WCHAR *url) {
    // The backslashes and line breaks that the joining drops ahead of the
    // prefix are not the URL's; its prefix is its own.
    const WCHAR *start = url;
    while (*start == 0x005C || is_line_break(*start))
        ++start;
    for (const WCHAR *unit = start + 1; *unit != 0; ++unit) {
        if (*unit == 'h' && begins_a_word(unit[-1]) && starts_url(unit))
            return 1;
    }
    return 0;
}
