// The deferred clipboard check: reads the clipboard's text and, when it is a
// URL that needs repair, replaces the whole content by the repaired text.
#include "vorlent.h"

#include "url_text.h"

// CF_UNICODETEXT promises a NUL inside the block, but the block comes from
// another program: only a text that ends within its block is read.
static int ends_within(const WCHAR *text, SIZE_T block_bytes) {
    SIZE_T units = block_bytes / sizeof(WCHAR);
    if (units == 0)
        return 0;
    if (text[units - 1] == 0)
        return 1; // the usual block: sized to the text and its terminator
    for (SIZE_T i = 0; i + 1 < units; ++i) {
        if (text[i] == 0)
            return 1;
    }
    return 0;
}

// Called with the clipboard open and holding CF_UNICODETEXT.
static void rewrite_text(void) {
    HGLOBAL source = GetClipboardData(CF_UNICODETEXT);
    if (source == NULL)
        return; // the owner failed to render its text
    const WCHAR *text = (const WCHAR *)GlobalLock(source);
    if (text == NULL)
        return;
    HGLOBAL repaired = NULL;
    if (ends_within(text, GlobalSize(source)))
        repaired = repair_url_text(text);
    GlobalUnlock(source);
    if (repaired == NULL)
        return;

    EmptyClipboard(); // makes us the owner, which stops the check that follows
    if (SetClipboardData(CF_UNICODETEXT, repaired) == NULL)
        GlobalFree(repaired); // refused: the block is still ours
}

LRESULT process_clipboard(HWND window) {
    if (!OpenClipboard(window))
        return 0; // someone else holds it; this change goes unexamined
    if (GetClipboardOwner() != window) {
        UINT formats[1] = {CF_UNICODETEXT};
        if (GetPriorityClipboardFormat(formats, 1) == CF_UNICODETEXT)
            rewrite_text();
    }
    CloseClipboard();
    return 0;
}
