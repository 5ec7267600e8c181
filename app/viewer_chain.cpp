// Membership in the clipboard viewer chain. Every member must pass each
// notification on to its successor, or the windows behind it go deaf.
#include "vorlent.h"

HWND next_viewer = NULL;

void join_viewer_chain(HWND window) {
    next_viewer = SetClipboardViewer(window);
}

void leave_viewer_chain(HWND window) {
    ChangeClipboardChain(window, next_viewer);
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
