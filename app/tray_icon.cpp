// The one notification-area icon (main window, id 0) and its picture.
#include "vorlent.h"

#include <string.h>

static const WCHAR tray_tip[] = TEXT("vorlent");

UINT taskbar_created_message = 0;

static void init_icon_record(NOTIFYICONDATAW *data, HWND window) {
    memset(data, 0, sizeof *data);
    data->cbSize = sizeof *data;
    data->hWnd = window;
    data->uID = 0;
}

static BOOL notify_icon(DWORD action, HWND window, HICON icon) {
    NOTIFYICONDATAW data;
    init_icon_record(&data, window);
    // Message, picture and tooltip go along every time, so a modify restores
    // all three.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_CALLBACK;
    data.hIcon = icon;
    static_assert(sizeof tray_tip <= sizeof data.szTip, "tooltip too long");
    memcpy(data.szTip, tray_tip, sizeof tray_tip);
    return Shell_NotifyIconW(action, &data);
}

int set_tray_icon(HWND window, HICON icon, int modify) {
    if (notify_icon(modify ? NIM_MODIFY : NIM_ADD, window, icon))
        return 0;
    // Started at logon before the shell: nobody refused, there is nobody
    // yet. The icon is added when the shell announces itself.
    if (!modify && FindWindowW(TEXT("Shell_TrayWnd"), NULL) == NULL)
        return 0;
    MessageBoxW(NULL, TEXT("cannot set task tray icon."), TEXT("Error"), MB_OK);
    return 1;
}

void restore_tray_icon(HWND window, HICON icon) {
    // Refused when the shell kept its icons after all (another program can
    // send the broadcast too), or is not ready: it announces itself again
    // when it is, and a box each time would only be noise.
    notify_icon(NIM_ADD, window, icon);
}

void remove_tray_icon(HWND window) {
    NOTIFYICONDATAW data;
    init_icon_record(&data, window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}
