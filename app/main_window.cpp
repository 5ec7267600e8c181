// The hidden main window: routes every message and frames the window's life
// with the set-up on creation and the teardown on close.
#include "vorlent.h"

PAINTSTRUCT paint_info;
int window_set_up = 0;

int on_create(HWND window) {
    hear_taskbar_created(window);
    // A shell not yet ready may take the icon later: the watching starts
    // meanwhile, with its menu (the switch's record) and the chain.
    if (set_tray_icon(window, icon_connected, 0) != 0)
        return -1;
    if (create_tray_menu() != 0) {
        stop_retrying_tray_icon(window);
        remove_tray_icon(window); // the process ends: leave no icon behind
        return -1;
    }
    // Joined last: only a window with its icon and menu watches the clipboard.
    join_viewer_chain(window);
    window_set_up = 1;
    return 0;
}

void on_teardown(HWND window) {
    // First, so that a shell announcing itself from here on adds no icon.
    window_set_up = 0;
    // Every step is harmless when repeated, so close and destroy may both run it.
    stop_retrying_tray_icon(window);
    remove_tray_icon(window);
    leave_viewer_chain(window);
    stop_retrying_clipboard(window);
}

LRESULT CALLBACK main_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Registered at start, so not a constant the switch could name.
    if (is_taskbar_created(message))
        return on_taskbar_created(window);
    switch (message) {
    case WM_CREATE:
        if (on_create(window) != 0)
            PostQuitMessage(0);
        return 0; // the window exists either way; the loop ends at the quit request
    case WM_DESTROY:
        on_teardown(window);
        return 0;
    case WM_PAINT:
        BeginPaint(window, &paint_info);
        EndPaint(window, &paint_info);
        return 0;
    case WM_CLOSE:
        // Not passed on: the window is never destroyed, the loop just ends.
        on_teardown(window);
        PostQuitMessage(0);
        return 0;
    case WM_ENDSESSION:
        // The session ends and ends the process without a WM_CLOSE: leave the
        // chain now, or every member behind us goes deaf.
        if (wparam) {
            on_teardown(window);
            PostQuitMessage(0);
        }
        return 0;
    case WM_TIMER:
        if (wparam == CLIPBOARD_RETRY_TIMER)
            return retry_clipboard(window);
        if (wparam == CHAIN_WATCHDOG_TIMER)
            return on_chain_watchdog(window);
        if (wparam == TRAY_RETRY_TIMER) {
            // The shell still refuses the icon: without it, the user has no
            // way to switch or quit, so the program ends as a failed set-up.
            if (retry_tray_icon(window, present_tray_picture()) != 0) {
                on_teardown(window);
                PostQuitMessage(0);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    case WM_COMMAND:
        // Compared whole: a nonzero notification code in the high half matches nothing.
        if (wparam == IDM_QUIT)
            PostMessageW(window, WM_CLOSE, 0, 0);
        else if (wparam == IDM_CONNECT)
            toggle_connect(window);
        return 0;
    case WM_DRAWCLIPBOARD:
        return hear_draw_clipboard(window, wparam, lparam);
    case WM_CHANGECBCHAIN:
        return on_change_cb_chain(window, wparam, lparam);
    case WM_CLIPBOARDUPDATE:
        return on_clipboard_update(window);
    case WM_TRAY_CALLBACK:
        return on_tray_callback(window, wparam, lparam);
    case WM_CLIPBOARD_CHECK:
        return on_clipboard_check(window);
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}
