// Membership in the clipboard viewer chain. Every member must pass each
// notification on to its successor, or the windows behind it go deaf.
#include "vorlent.h"

HWND next_viewer = NULL;

void join_viewer_chain(HWND window) {
    HWND former_head = SetClipboardViewer(window);
    // Still the head after a leave that did not take: following ourselves
    // would pass every notification back to us without end.
    next_viewer = former_head == window ? NULL : former_head;
    start_chain_watchdog(window);
}

void rejoin_viewer_chain(HWND window) {
    // The members behind us still follow us. The former head is no live
    // window, or someone joined the empty chain meanwhile and now follows us.
    HWND former_head = SetClipboardViewer(window);
    if (former_head != window && IsWindow(former_head))
        next_viewer = former_head;
}

void leave_viewer_chain(HWND window) {
    // A successor whose window is gone without leaving cannot take our place,
    // and the platform refuses it as a follower, which would keep us in the
    // chain; the members behind it are lost to the chain either way.
    HWND follower = IsWindow(next_viewer) ? next_viewer : NULL;
    ChangeClipboardChain(window, follower);
    next_viewer = NULL;
    stop_chain_watchdog(window);
}

// A member that stops answering would hold us inside the send, with our
// own posted messages (the checks, Quit) waiting behind it. One that has not
// read its messages for 5 s is skipped at once (SMTO_ABORTIFHUNG); one that
// is only slow gets a second, far more than a member's own work takes. A
// notice it has not taken by then is lost to it and those behind it.
static const UINT forward_timeout_ms = 1000;

static void pass_on(UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result;
    SendMessageTimeoutW(next_viewer, message, wparam, lparam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        forward_timeout_ms, &result);
}

LRESULT on_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam) {
    // The clipboard is examined later, from the loop, once the notification
    // has gone down the chain.
    note_chain_notice(window);
    PostMessageW(window, WM_CLIPBOARD_CHECK, wparam, lparam);
    if (next_viewer != NULL)
        pass_on(WM_DRAWCLIPBOARD, wparam, lparam);
    return 0;
}

LRESULT on_change_cb_chain(HWND window, WPARAM wparam, LPARAM lparam) {
    // A notice naming us as the leaving window's follower never rightly
    // reaches us: the member in front of the leaving one, and so in front of
    // us, takes it first. Taken, it would make us follow ourselves; passed
    // on, a member behind us would follow us, in a circle.
    if ((HWND)lparam == window)
        return 0;
    if ((HWND)wparam == next_viewer)
        next_viewer = (HWND)lparam; // our successor leaves: its follower takes its place
    else if (next_viewer != NULL)
        pass_on(WM_CHANGECBCHAIN, wparam, lparam);
    return 0;
}
