// Recognises a text that is an http(s) URL, perhaps broken over lines or
// missing its first letter, and makes the repaired copy in a new text block.
#include "url_text.h"

#include <string.h>

enum { LOOKAHEAD_ROOM = 11 }; // ten units of joined text and the terminator

// 1 when text begins with prefix; a shorter text fails at its terminator.
static int starts_with(const WCHAR *text, const WCHAR *prefix) {
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text != *prefix)
            return 0;
    }
    return 1;
}

// Eight units per step; each unit is read only once the one before it is
// known not to be the terminator, so nothing past the text is touched.
SIZE_T text_length(const WCHAR *text) {
    const WCHAR *end = text;
    while (end[0] != 0 && end[1] != 0 && end[2] != 0 && end[3] != 0 && end[4] != 0 && end[5] != 0 &&
           end[6] != 0 && end[7] != 0)
        end += 8;
    while (*end != 0)
        ++end;
    return (SIZE_T)(end - text);
}

HGLOBAL repair_url_text(const WCHAR *src) {
    const WCHAR *given = src;
    int skipped = skip_space(&src);

    WCHAR lookahead[LOOKAHEAD_ROOM];
    copy_joined(lookahead, LOOKAHEAD_ROOM, src);

    int missing_letter = 0;
    if (!starts_with(lookahead, TEXT("http://")) && !starts_with(lookahead, TEXT("https://"))) {
        if (!starts_with(lookahead, TEXT("ttp://")) && !starts_with(lookahead, TEXT("ttps://")))
            return NULL;
        missing_letter = 1;
    }

    // The first line's indentation: what was skipped after its last line break.
    const WCHAR *indent = src;
    while (indent > given && indent[-1] != 0x000D && indent[-1] != 0x000A)
        --indent;

    // Room for the whole rest, the restored letter and the terminator: the
    // copy never runs out of room.
    SIZE_T length = text_length(src);
    SIZE_T room = length + 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, room * sizeof(WCHAR));
    if (block == NULL)
        return NULL;
    WCHAR *cursor = (WCHAR *)GlobalLock(block);
    if (cursor == NULL) {
        GlobalFree(block);
        return NULL;
    }

    if (missing_letter) {
        *cursor++ = 0x0068;
        --room;
    }
    // The length is known, so the copy may move the text in blocks.
    int rewrite =
        copy_url_rewrite(&cursor, &room, src, src + length, indent, (SIZE_T)(src - indent));

    // The clipboard hands the whole block to every reader: clear what lies
    // behind the terminator so that no earlier memory leaves the process.
    memset(cursor + 1, 0, (room - 1) * sizeof(WCHAR));
    GlobalUnlock(block);

    // A list or a passage is left as the user copied it.
    if (rewrite != REWRITE_NOT_ONE_URL && (missing_letter || rewrite == REWRITE_CHANGED || skipped))
        return block;
    GlobalFree(block);
    return NULL;
}
