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

// Formats by which the copying program asks clipboard readers to leave its
// content alone (a password manager, say). Replacing the text would drop
// them and send the text where the program asked it not to go.
static UINT privacy_formats[3];

void register_privacy_formats(void) {
    privacy_formats[0] =
        RegisterClipboardFormatW(TEXT("ExcludeClipboardContentFromMonitorProcessing"));
    privacy_formats[1] = RegisterClipboardFormatW(TEXT("CanIncludeInClipboardHistory"));
    privacy_formats[2] = RegisterClipboardFormatW(TEXT("CanUploadToCloudClipboard"));
}

static int marked_private(void) {
    for (int i = 0; i < 3; ++i) {
        if (privacy_formats[i] != 0 && IsClipboardFormatAvailable(privacy_formats[i]))
            return 1;
    }
    return 0;
}

// 1 when the clipboard could be opened (and has been examined and closed),
// 0 when another window holds it open.
static int examine_clipboard(HWND window) {
    if (!OpenClipboard(window))
        return 0;
    if (GetClipboardOwner() != window && !marked_private()) {
        UINT formats[1] = {CF_UNICODETEXT};
        if (GetPriorityClipboardFormat(formats, 1) == CF_UNICODETEXT)
            rewrite_text();
    }
    CloseClipboard();
    return 1;
}

// A clipboard history reads every change, so right after a change the
// clipboard is often held open for a few milliseconds. A refused check is
// tried again every 20 ms, 10 times: 200 ms in all, longer than such a read
// takes and short enough that the user has not pasted yet.
static const UINT retry_interval_ms = 20;
static const int retry_limit = 10;
int clipboard_retries_left = 0;

static void start_retrying(HWND window, int tries) {
    clipboard_retries_left = tries > 0 ? tries : 0;
    // One-shot: each retry sets the timer anew. A new refusal while it is
    // set only resets it, so checks that pile up become one.
    if (clipboard_retries_left > 0 &&
        SetTimer(window, CLIPBOARD_RETRY_TIMER, retry_interval_ms, NULL) == 0)
        clipboard_retries_left = 0;
}

void stop_retrying_clipboard(HWND window) {
    if (clipboard_retries_left > 0) {
        KillTimer(window, CLIPBOARD_RETRY_TIMER);
        clipboard_retries_left = 0;
    }
}

LRESULT process_clipboard(HWND window) {
    if (examine_clipboard(window))
        stop_retrying_clipboard(window); // it saw what is there now: no older retry is due
    else
        start_retrying(window, retry_limit);
    return 0;
}

LRESULT retry_clipboard(HWND window) {
    KillTimer(window, CLIPBOARD_RETRY_TIMER);
    if (examine_clipboard(window))
        clipboard_retries_left = 0;
    else
        start_retrying(window, clipboard_retries_left - 1); // the last refusal gives up silently
    return 0;
}
