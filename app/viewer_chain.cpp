// Membership in the clipboard viewer chain. Every member must pass each
// notification on to its successor, or the windows behind it go deaf.
#include "vorlent.h"

HWND next_viewer = NULL;

void join_viewer_chain(HWND window) {
    HWND former_head = SetClipboardViewer(window);
    // Still the head after a leave that did not take: following ourselves
    // would pass every notification back to us without end.
    next_viewer = former_head == window ? NULL : former_head;
}

void leave_viewer_chain(HWND window) {
    // A successor whose window is gone without leaving cannot take our place,
    // and the platform refuses it as a follower, which would keep us in the
    // chain; the members behind it are lost to the chain either way.
    HWND follower = IsWindow(next_viewer) ? next_viewer : NULL;
    ChangeClipboardChain(window, follower);
    next_viewer = NULL;
}

LRESULT on_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam) {
    // The clipboard is examined later, from the loop, once the notification
    // has gone down the chain.
    PostMessageW(window, WM_CLIPBOARD_CHECK, wparam, lparam);
    if (next_viewer != NULL)
        SendMessageW(next_viewer, WM_DRAWCLIPBOARD, wparam, lparam);
    return 0;
}

LRESULT on_change_cb_chain(HWND window, WPARAM wparam, LPARAM lparam) {
    (void)window;
    if ((HWND)wparam == next_viewer)
        next_viewer = (HWND)lparam; // our successor leaves: its follower takes its place
    else if (next_viewer != NULL)
        SendMessageW(next_viewer, WM_CHANGECBCHAIN, wparam, lparam);
    return 0;
}
