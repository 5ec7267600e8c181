// Recognises a text that is an http(s) URL, perhaps broken over lines or
// missing its first letter, and makes the repaired copy in a new text block.
#include "url_reading.h"

#include <string.h>

SIZE_T text_length(const WCHAR *text) {
    const WCHAR *end = text;
    while (*end != 0)
        ++end;
    return (SIZE_T)(end - text);
}

HGLOBAL repair_url_text(const WCHAR *src) {
    const WCHAR *given = src;
    int skipped = skip_space(&src);

    // A text that is no URL costs its first units only.
    UrlReading reading;
    if (!find_url(given, src, &reading))
        return NULL;

    // Room for the whole rest, the restored letter and the terminator: the
    // walk, which writes the URL as it reads it, never runs out of room.
    SIZE_T room = (SIZE_T)(reading.text_end - src) + 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, room * sizeof(WCHAR));
    if (block == NULL)
        return NULL;
    WCHAR *start = (WCHAR *)GlobalLock(block);
    if (start == NULL) {
        GlobalFree(block);
        return NULL;
    }
    WCHAR *terminator = NULL;
    int verdict = read_url(&reading, skipped, start, &terminator);
    if (verdict == READ_REPLACE) {
        // The clipboard hands the whole block to every reader: clear what
        // lies behind the terminator so that no earlier memory leaves the
        // process.
        memset(terminator + 1, 0, (SIZE_T)(start + room - terminator - 1) * sizeof(WCHAR));
    }
    GlobalUnlock(block);

    // A clean URL, a list, a passage or an ambiguous text is left as copied.
    if (verdict == READ_REPLACE)
        return block;
    GlobalFree(block);
    return NULL;
}
