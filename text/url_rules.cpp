// The rules that every line break passes through, in the reading and in the
// lookahead alike: the whitespace that cuts a URL, and the start of a line
// that continues one (the first line's indentation and the marks).
#include "url_reading.h"

int platform_space_at(UnitClasses *classes, WCHAR unit) {
    int answer = space_class(unit);
    if (answer == SPACE_UNKNOWN) {
        classes->failed = 1;
        answer = 0;
    }
    classes->unit[classes->next] = unit;
    classes->space[classes->next] = answer;
    classes->next ^= 1;
    return answer;
}

int cutting_space_at(UnitClasses *classes, const WCHAR *at) {
    return !is_line_break(*at) && space_at(classes, at);
}

const WCHAR *past_cutting_space(UnitClasses *classes, const WCHAR *text) {
    while (cutting_space_at(classes, text))
        ++text;
    return text;
}

// Past the first line's indentation where exactly that begins the line and
// no more whitespace follows it; else the line itself.
static const WCHAR *past_indentation(const WCHAR *line, const LinePrefix *prefix,
                                     UnitClasses *classes) {
    SIZE_T same = 0;
    while (same < prefix->indent_units && line[same] == prefix->indent[same])
        ++same;
    if (same == prefix->indent_units && !cutting_space_at(classes, line + same))
        return line + same;
    return line;
}

const WCHAR *past_line_start(const WCHAR *at, LinePrefix *prefix, UnitClasses *classes, int wide) {
    const WCHAR *line = past_line_breaks(at);
    if (*line == 0)
        return line;
    const WCHAR *marks = past_indentation(line, prefix, classes);
    SIZE_T units = line_marks_length(marks);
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
    const WCHAR *content = marks + units;
    return wide ? past_cutting_space(classes, content) : content;
}

int copy_joined_lines(WCHAR *dst, SIZE_T dstmax, const WCHAR *src, LinePrefix *prefix,
                      UnitClasses *classes, int wide) {
    int changed = 0;
    SIZE_T pending_backslashes = 0;
    if (dst_terminate(&dst, &dstmax))
        return 0;
    while (*src != 0) {
        if (dst_terminate(&dst, &dstmax))
            break; // out of room: not a change
        WCHAR unit = *src;
        if (is_line_break(unit)) {
            // The line break goes, and with it the backslashes that continued the line.
            changed = 1;
            pending_backslashes = 0;
            if (prefix != NULL) {
                src = past_line_start(src, prefix, classes, wide);
                if (src == NULL)
                    break;
                continue;
            }
        } else if (classes != NULL ? space_at(classes, src) : is_space(unit)) {
            changed = 1;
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
        ++src;
    }
    return changed;
}

// The lookahead of a prefix that a formatter broke and indented: lines
// without marks, every line's leading whitespace gone.
int copy_joined_indented(WCHAR *dst, SIZE_T dstmax, const WCHAR *src) {
    UnitClasses classes = {};
    LinePrefix none = {src, 0, src, 0, 1};
    return copy_joined_lines(dst, dstmax, src, &none, &classes, 1);
}
