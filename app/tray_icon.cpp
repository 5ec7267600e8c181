// The one notification-area icon (main window, id 0) and its picture.
#include "vorlent.h"

#include <string.h>

static const WCHAR tray_tip[] = TEXT("vorlent");

static void init_icon_record(NOTIFYICONDATAW *data, HWND window) {
    memset(data, 0, sizeof *data);
    data->cbSize = sizeof *data;
    data->hWnd = window;
    data->uID = 0;
}

int set_tray_icon(HWND window, HICON icon, int modify) {
    NOTIFYICONDATAW data;
    init_icon_record(&data, window);
    // Message, picture and tooltip go along every time, so a modify restores
    // all three.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_CALLBACK;
    data.hIcon = icon;
    static_assert(sizeof tray_tip <= sizeof data.szTip, "tooltip too long");
    memcpy(data.szTip, tray_tip, sizeof tray_tip);

    if (!Shell_NotifyIconW(modify ? NIM_MODIFY : NIM_ADD, &data)) {
        MessageBoxW(NULL, TEXT("cannot set task tray icon."), TEXT("Error"), MB_OK);
        return 1;
    }
    return 0;
}

void remove_tray_icon(HWND window) {
    NOTIFYICONDATAW data;
    init_icon_record(&data, window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}
