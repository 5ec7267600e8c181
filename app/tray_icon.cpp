// The one notification-area icon (main window, id 0) and its picture, and
// the icon's return when the shell restarts.
#include "vorlent.h"

#include <string.h>

static const WCHAR tray_tip[] = TEXT("vorlent");

// The message the shell broadcasts when it (re)starts, 0 when unknown.
static UINT taskbar_created_message = 0;

// At logon the taskbar window may exist before its notification area takes
// icons, and the shell refuses or times out the add. The add is tried again
// after each of these waits, doubling from a quarter second: 7.75 s in all,
// in five wake-ups, enough for a shell busy with the start-up programs'
// icons and still early enough for a box to mean something to the user.
static const UINT tray_retry_ms[] = {250, 500, 1000, 2000, 4000};
#define TRAY_RETRIES ((int)(sizeof tray_retry_ms / sizeof tray_retry_ms[0]))
static int tray_retries_left = 0; // tries of the icon's add still to come; nonzero while waiting

void reset_tray_icon(void) {
    taskbar_created_message = 0;
    tray_retries_left = 0;
}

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

static int shell_has_taskbar(void) {
    return FindWindowW(TEXT("Shell_TrayWnd"), NULL) != NULL;
}

static void report_tray_failure(void) {
    MessageBoxW(NULL, TEXT("cannot set task tray icon."), TEXT("Error"), MB_OK);
}

// One shot: each try sets the next wait, so no timer is left once the icon is in.
static int wait_for_tray(HWND window) {
    UINT wait = tray_retry_ms[TRAY_RETRIES - tray_retries_left];
    if (SetTimer(window, TRAY_RETRY_TIMER, wait, NULL) != 0)
        return 0;
    tray_retries_left = 0;
    return -1;
}

int set_tray_icon(HWND window, HICON icon, int modify) {
    if (notify_icon(modify ? NIM_MODIFY : NIM_ADD, window, icon))
        return 0;
    if (!modify) {
        // Started at logon before the shell: nobody refused, there is nobody
        // yet. The icon is added when the shell announces itself.
        if (!shell_has_taskbar())
            return 0;
        tray_retries_left = TRAY_RETRIES;
        if (wait_for_tray(window) == 0)
            return 0;
    }
    report_tray_failure();
    return 1;
}

void stop_retrying_tray_icon(HWND window) {
    if (tray_retries_left == 0)
        return;
    tray_retries_left = 0;
    KillTimer(window, TRAY_RETRY_TIMER);
}

// A refused add that timed out may still have been carried out by the
// shell later: then the icon is there, and a modify finds it.
static int add_icon_again(HWND window, HICON icon) {
    if (!notify_icon(NIM_ADD, window, icon) && !notify_icon(NIM_MODIFY, window, icon))
        return -1;
    stop_retrying_tray_icon(window);
    return 0;
}

int retry_tray_icon(HWND window, HICON icon) {
    if (tray_retries_left == 0)
        return 0; // nothing waits: a stray WM_TIMER of another program
    KillTimer(window, TRAY_RETRY_TIMER);
    --tray_retries_left;
    if (add_icon_again(window, icon) == 0)
        return 0;
    if (!shell_has_taskbar()) {
        // The shell went away meanwhile: it announces itself when it is back.
        tray_retries_left = 0;
        return 0;
    }
    if (tray_retries_left > 0 && wait_for_tray(window) == 0)
        return 0;
    tray_retries_left = 0;
    report_tray_failure();
    return 1;
}

void register_taskbar_created(void) {
    taskbar_created_message = RegisterWindowMessageW(TEXT("TaskbarCreated"));
}

int is_taskbar_created(UINT message) {
    return taskbar_created_message != 0 && message == taskbar_created_message;
}

void hear_taskbar_created(HWND window) {
    // Run as administrator, the window would not hear a shell of normal
    // rights announce itself. The chain's notifications are below WM_USER,
    // which the filter lets through. Windows 7 and later, as the manifest
    // declares; without it nothing else is lost.
    if (taskbar_created_message != 0)
        ChangeWindowMessageFilterEx(window, taskbar_created_message, MSGFLT_ALLOW, NULL);
}

LRESULT on_taskbar_created(HWND window) {
    // Before the set-up succeeded, or after the teardown (a broadcast queued
    // behind WM_CLOSE), an icon added now would outlive the process.
    if (!window_set_up)
        return 0;
    // The shell forgot the icon: it comes back with the picture of the
    // present state. Refused when the shell kept its icons after all
    // (another program can send the broadcast too), or is not ready: it
    // announces itself again when it is, and a box each time would only be
    // noise. A waiting retry goes on.
    add_icon_again(window, present_tray_picture());
    return 0;
}

void remove_tray_icon(HWND window) {
    NOTIFYICONDATAW data;
    init_icon_record(&data, window);
    Shell_NotifyIconW(NIM_DELETE, &data);
}
