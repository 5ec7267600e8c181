// The tray icon's popup menu and the connect switch. The check mark of
// "&Connect" is the only record of whether the clipboard is watched.
#include "vorlent.h"

#include <string.h>

HMENU tray_menu = NULL;

static int build_menu(void) {
    tray_menu = CreatePopupMenu();
    if (tray_menu == NULL)
        return -1;
    if (!AppendMenuW(tray_menu, MF_STRING | MF_CHECKED, IDM_CONNECT, TEXT("&Connect")))
        return -1;
    if (CheckMenuItem(tray_menu, IDM_CONNECT, MF_BYCOMMAND | MF_CHECKED) == (DWORD)-1)
        return -1;
    if (!AppendMenuW(tray_menu, MF_STRING, IDM_QUIT, TEXT("&Quit")))
        return -1;
    return 0;
}

int create_tray_menu(void) {
    if (build_menu() != 0) {
        MessageBoxW(NULL, TEXT("cannot create task tray menu."), TEXT("Error"), MB_OK);
        return -1;
    }
    return 0;
}

static void open_tray_menu(HWND window) {
    TPMPARAMS placement;
    memset(&placement, 0, sizeof placement);
    placement.cbSize = sizeof placement;
    // Keep the menu off the taskbar when there is one.
    HWND taskbar = FindWindowW(TEXT("Shell_TrayWnd"), NULL);
    if (taskbar != NULL)
        GetWindowRect(taskbar, &placement.rcExclude);

    // Without a pointer position the menu opens at the screen's origin and
    // the platform moves it into view.
    POINT pointer = {0, 0};
    GetCursorPos(&pointer);

    // Without the foreground the menu would not close on a click elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenuEx(tray_menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_HORIZONTAL,
                     pointer.x, pointer.y, window, &placement);
}

LRESULT on_tray_callback(HWND window, WPARAM wparam, LPARAM lparam) {
    (void)wparam; // the icon id: there is only one icon
    if (lparam == WM_LBUTTONDBLCLK)
        PostMessageW(window, WM_COMMAND, IDM_CONNECT, 0);
    else if (lparam == WM_RBUTTONDOWN)
        open_tray_menu(window);
    return 0;
}

int watching(void) {
    // A menu not built (yet) gives -1, every bit set: that is off.
    UINT state = GetMenuState(tray_menu, IDM_CONNECT, MF_BYCOMMAND);
    return state != (UINT)-1 && (state & MF_CHECKED) != 0;
}

void toggle_connect(HWND window) {
    if (watching()) {
        leave_viewer_chain(window);
        stop_retrying_clipboard(window);
        forget_repair(); // off means off: no text of before counts after
        CheckMenuItem(tray_menu, IDM_CONNECT, MF_BYCOMMAND | MF_UNCHECKED);
        set_tray_icon(window, icon_disconnected, 1);
    } else {
        CheckMenuItem(tray_menu, IDM_CONNECT, MF_BYCOMMAND | MF_CHECKED);
        set_tray_icon(window, icon_connected, 1);
        join_viewer_chain(window);
    }
}

HICON present_tray_picture(void) {
    return watching() ? icon_connected : icon_disconnected;
}
