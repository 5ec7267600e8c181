// URL text repair: the joining copy and the decision whether a text is a
// broken http(s) URL. Code units are handled one at a time; nothing is folded.
#ifndef VORLENT_URL_TEXT_H
#define VORLENT_URL_TEXT_H

#include "platform.h"

// 1 when the unit is whitespace: a fixed set below 0x0100, the platform's
// C1_SPACE class from 0x0100 up (0xFFFF never).
int is_space(WCHAR unit);

// Below 0x0100 the set is fixed, independent of any locale: 0x0085 and
// 0x001C..0x001F are not spaces.
static inline int is_fixed_space(WCHAR unit) {
    return unit == 0x0009 || unit == 0x000A || unit == 0x000B || unit == 0x000C || unit == 0x000D ||
           unit == 0x0020 || unit == 0x00A0;
}

// The same question with its third answer: 1 whitespace, 0 not,
// SPACE_UNKNOWN when the platform could not say.
enum { SPACE_UNKNOWN = -1 };
int space_class(WCHAR unit);

// Moves *psrc past leading whitespace; 1 when it moved at all.
int skip_space(const WCHAR **psrc);

// A destination is a cursor *pdst with room *pdstmax units, the terminator's
// slot included; the unit at the cursor is NUL after either call.
// dst_terminate: 1 when the destination is full (room 1).
int dst_terminate(WCHAR **pdst, SIZE_T *pdstmax);
// dst_put: 0 when the unit was stored, 1 when the destination was full.
int dst_put(WCHAR **pdst, SIZE_T *pdstmax, WCHAR unit);

// Copies src into dst (room dstmax >= 1), dropping every CR and LF with the
// backslashes right before it, and stopping at any other whitespace. Returns
// 1 when a line break was dropped or the copy stopped at whitespace.
int copy_joined(WCHAR *dst, SIZE_T dstmax, const WCHAR *src);

// The same copy, with the whitespace right after each line break dropped as
// well: the lookahead of a prefix that a formatter broke and indented.
int copy_joined_indented(WCHAR *dst, SIZE_T dstmax, const WCHAR *src);

// The number of units before the text's NUL; nothing past the NUL is read.
SIZE_T text_length(const WCHAR *text);

// A new unlocked GMEM_MOVEABLE text block holding the repaired URL, owned by
// the caller; NULL when the text is no URL, needs no repair, is not one URL
// (a list, a passage, a line that may be prose), or no memory was to be had.
HGLOBAL repair_url_text(const WCHAR *src);

#endif
