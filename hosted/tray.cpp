// The notification area: Shell_NotifyIconW keeps icons by (window, id), and
// the shell reports mouse events on them through their callback message.
#include <stddef.h>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

// The record's published sizes: the first layout ended with a 64-unit
// tooltip, later ones at the GUID and at the balloon icon.
const DWORD size_v1 = offsetof(NOTIFYICONDATAW, szTip) + 64 * sizeof(WCHAR);
const DWORD size_v2 = offsetof(NOTIFYICONDATAW, guidItem);
const DWORD size_v3 = offsetof(NOTIFYICONDATAW, hBalloonIcon);
const DWORD size_current = sizeof(NOTIFYICONDATAW);

std::vector<TrayIcon> icons;
std::vector<NotifyCall> calls;
bool shell_up = true;
HWND taskbar = NULL;

// The taskbar at the bottom of a 1024x768 screen.
void make_taskbar_window() {
    taskbar = create_foreign_window(u"Shell_TrayWnd", u"", NULL);
    internal::live_window(taskbar)->shell = true;
    set_window_rect(taskbar, RECT{0, 728, 1024, 768});
}

TrayIcon *find_icon(HWND window, UINT id) {
    for (TrayIcon &icon : icons) {
        if (icon.window == window && icon.id == id)
            return &icon;
    }
    return nullptr;
}

void take_fields(TrayIcon *icon, const NotifyCall &call) {
    icon->flags |= call.flags;
    if (call.flags & NIF_MESSAGE)
        icon->callback_message = call.callback_message;
    if (call.flags & NIF_ICON)
        icon->icon = call.icon;
    if (call.flags & NIF_TIP)
        icon->tip = call.tip;
}

BOOL notify(DWORD message, const NotifyCall &call) {
    if (!shell_up)
        return FALSE; // nobody keeps icons
    TrayIcon *icon = find_icon(call.window, call.id);
    switch (message) {
    case NIM_ADD: {
        if (call_fails(Call::NotifyIconAdd) || icon != nullptr)
            return FALSE; // a second add of the same icon is refused
        TrayIcon added{call.window, call.id, 0, 0, NULL, std::u16string()};
        take_fields(&added, call);
        icons.push_back(added);
        return TRUE;
    }
    case NIM_MODIFY:
        if (call_fails(Call::NotifyIconModify) || icon == nullptr)
            return FALSE;
        take_fields(icon, call);
        return TRUE;
    case NIM_DELETE:
        if (icon == nullptr)
            return FALSE;
        icons.erase(icons.begin() + (icon - icons.data()));
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

namespace internal {

void reset_tray() {
    icons.clear();
    calls.clear();
    shell_up = true;
    taskbar = NULL;
}

void start_shell_at_reset() {
    make_taskbar_window();
}

} // namespace internal

std::vector<TrayIcon> tray_icons() {
    return icons;
}

std::optional<TrayIcon> tray_icon(HWND window, UINT id) {
    TrayIcon *icon = find_icon(window, id);
    if (icon == nullptr)
        return std::nullopt;
    return *icon;
}

const std::vector<NotifyCall> &notify_calls() {
    return calls;
}

void shell_exits() {
    UncountedCalls uncounted;
    if (!shell_up)
        return;
    shell_up = false;
    icons.clear();
    if (is_window(taskbar))
        destroy_window(taskbar);
    taskbar = NULL;
}

void shell_starts() {
    UncountedCalls uncounted;
    if (shell_up && is_window(taskbar))
        return;
    shell_up = true;
    if (!is_window(taskbar))
        make_taskbar_window();
    // Explorer announces itself to every top-level window, which is how
    // programs learn to add their icons again.
    UINT announcement = RegisterWindowMessageW(u"TaskbarCreated");
    for (HWND window : windows()) {
        if (window != taskbar)
            internal::send_or_keep(window, announcement, 0, 0);
    }
}

void shell_restarts() {
    shell_exits();
    shell_starts();
}

bool shell_running() {
    return shell_up;
}

HWND taskbar_window() {
    return is_window(taskbar) ? taskbar : NULL;
}

bool mouse_on_icon(HWND window, UINT id, UINT mouse_message) {
    TrayIcon *icon = find_icon(window, id);
    if (icon == nullptr || icon->callback_message == 0 || !is_window(window))
        return false;
    // The default (version 0) convention: wParam the id, lParam the mouse message.
    internal::platform_send(window, icon->callback_message, id, mouse_message);
    return true;
}

bool user_clicks_icon(HWND window, UINT id) {
    return mouse_on_icon(window, id, WM_LBUTTONDOWN) && mouse_on_icon(window, id, WM_LBUTTONUP);
}

bool user_double_clicks_icon(HWND window, UINT id) {
    return user_clicks_icon(window, id) && mouse_on_icon(window, id, WM_LBUTTONDBLCLK) &&
           mouse_on_icon(window, id, WM_LBUTTONUP);
}

bool user_right_clicks_icon(HWND window, UINT id) {
    return mouse_on_icon(window, id, WM_RBUTTONDOWN) && mouse_on_icon(window, id, WM_RBUTTONUP);
}

} // namespace hosted

using namespace hosted;

BOOL WINAPI Shell_NotifyIconW(DWORD dwMessage, NOTIFYICONDATAW *lpData) {
    if (lpData == NULL)
        return FALSE;
    NotifyCall call;
    call.message = dwMessage;
    call.cb_size = lpData->cbSize;
    call.cb_size_known = call.cb_size == size_v1 || call.cb_size == size_v2 ||
                         call.cb_size == size_v3 || call.cb_size == size_current;
    call.window = lpData->hWnd;
    call.id = lpData->uID;
    call.flags = lpData->uFlags;
    call.callback_message = lpData->uCallbackMessage;
    call.icon = lpData->hIcon;
    // A record of a size the shell does not know is read as the first layout.
    size_t tip_room = call.cb_size_known && call.cb_size > size_v1 ? 128 : 64;
    size_t length = 0;
    while (length < tip_room - 1 && lpData->szTip[length] != 0)
        ++length;
    call.tip = (call.flags & NIF_TIP) ? std::u16string(lpData->szTip, length) : std::u16string();
    call.result = notify(dwMessage, call);
    calls.push_back(call);
    return call.result;
}
