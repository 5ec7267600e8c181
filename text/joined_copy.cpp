// The joining copy: removes line breaks and the backslashes that continue a
// line, stops at other whitespace, and never writes past the room it is given.
#include "url_reading.h"

#include "contract.h"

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
    // The joining that the reading's lookaheads share, passing no line start.
    return copy_joined_lines(dst, dstmax, src, NULL, NULL, 0);
}
