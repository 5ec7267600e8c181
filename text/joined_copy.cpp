// The joining copy: removes line breaks and the backslashes that continue a
// line, stops at other whitespace, and never writes past the room it is given.
#include "url_text.h"

#include "contract.h"

static int is_line_break(WCHAR unit) {
    return unit == 0x000D || unit == 0x000A;
}

int space_class(WCHAR unit) {
    if (unit < 0x0100)
        return is_fixed_space(unit);
    if (unit == 0xFFFF)
        return 0;
    WORD type = 0;
    if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type))
        return SPACE_UNKNOWN;
    return (type & C1_SPACE) != 0;
}

int is_space(WCHAR unit) {
    return space_class(unit) == 1;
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

int copy_joined(WCHAR *dst, SIZE_T dstmax, const WCHAR *src) {
    int changed = 0;
    SIZE_T pending_backslashes = 0;
    if (dst_terminate(&dst, &dstmax))
        return 0;
    for (; *src != 0; ++src) {
        if (dst_terminate(&dst, &dstmax))
            break; // out of room: not a change
        WCHAR unit = *src;
        if (is_line_break(unit)) {
            // The line break goes, and with it the backslashes that continued the line.
            changed = 1;
            pending_backslashes = 0;
        } else if (is_space(unit)) {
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
    }
    return changed;
}
