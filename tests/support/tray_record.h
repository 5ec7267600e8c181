// The icon record that the notification-area tests hand to Shell_NotifyIconW:
// the current layout, with a callback message, an icon and a tooltip. Only
// the platform's types, so the hosted tests and the platform suite share it.
#ifndef VORLENT_TESTS_TRAY_RECORD_H
#define VORLENT_TESTS_TRAY_RECORD_H

#include <string.h>

#include <string>

#include "platform.h"

namespace support {

// The callback message of the tests' icons.
const UINT tray_callback = WM_USER + 0x1000;

inline NOTIFYICONDATAW tray_record(HWND window, UINT id, HICON icon, const WCHAR *tip) {
    NOTIFYICONDATAW data;
    memset(&data, 0, sizeof data);
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = tray_callback;
    data.hIcon = icon;
    memcpy(data.szTip, tip, (std::char_traits<WCHAR>::length(tip) + 1) * sizeof(WCHAR));
    return data;
}

} // namespace support

#endif
