// The rules that the reading and the copy share: the whitespace that cuts a
// URL, and the start of a line that continues one (the first line's
// indentation and the quote marks).
#include "url_reading.h"

int is_cutting_space(WCHAR unit) {
    return !is_line_break(unit) && is_space(unit);
}

const WCHAR *past_cutting_space(const WCHAR *text) {
    while (is_cutting_space(*text))
        ++text;
    return text;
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
