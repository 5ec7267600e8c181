// Driver commands that play the shell and the session for vorlent: a shell
// that restarts and has forgotten every icon, a notification area played
// by the driver (one not ready yet, or one that counts what it is asked),
// and the end of the session.
#include "driver.h"

#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

// tray-delete: removes vorlent's icon (its main window, id 0) from the tray,
// as a shell that restarts has lost it.
void cmd_tray_delete(const std::vector<std::string> &words) {
    (void)words;
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = find_vorlent();
    data.uID = 0;
    BOOL deleted = data.hWnd != NULL && Shell_NotifyIconW(NIM_DELETE, &data);
    reply(deleted != 0, deleted ? "deleted=1" : "deleted=0");
}

// broadcast NAME: posts the registered window message NAME to every
// top-level window, as the shell does with "TaskbarCreated" when it starts.
void cmd_broadcast(const std::vector<std::string> &words) {
    std::wstring name = words.size() > 1 ? unescape(words[1]) : L"";
    UINT message = RegisterWindowMessageW(name.c_str());
    BOOL posted = message != 0 && PostMessageW(HWND_BROADCAST, message, 0, 0);
    char text[64];
    snprintf(text, sizeof text, "message=%04x posted=%d", message, posted ? 1 : 0);
    reply(posted != 0, text);
}

// endsession LPARAM: the end of the session as the system brings it to
// vorlent: WM_QUERYENDSESSION, WM_ENDSESSION with wParam TRUE, then the
// process is ended.
void cmd_endsession(const std::vector<std::string> &words) {
    LPARAM reason = words.size() > 1 ? (LPARAM)strtoul(words[1].c_str(), NULL, 16) : 0;
    HWND window = find_vorlent();
    DWORD pid = process_of(window);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (window == NULL || process == NULL) {
        reply(false, "vorlent=none");
        return;
    }
    DWORD_PTR query = 0, end = 1;
    LRESULT query_sent =
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_ABORTIFHUNG, 5000, &query);
    LRESULT end_sent =
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, reason, SMTO_ABORTIFHUNG, 5000, &end);
    // The system ends the process once WM_ENDSESSION has returned, whatever
    // it was doing; one that has already gone needs no ending.
    bool already_gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    BOOL terminated = !already_gone && TerminateProcess(process, 0);
    bool gone = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    char text[160];
    snprintf(text, sizeof text,
             "query_sent=%d query=%lu end_sent=%d end=%lu already_gone=%d terminated=%d gone=%d",
             query_sent != 0, (unsigned long)query, end_sent != 0, (unsigned long)end,
             already_gone ? 1 : 0, terminated ? 1 : 0, gone ? 1 : 0);
    reply(query_sent != 0 && end_sent != 0 && gone, text);
}

// close-then-broadcast NAME: posts WM_CLOSE to vorlent's main window and,
// right behind it in its queue, the registered message NAME to every
// top-level window: a shell announcing itself while vorlent is closed.
void cmd_close_then_broadcast(const std::vector<std::string> &words) {
    std::wstring name = words.size() > 1 ? unescape(words[1]) : L"";
    HWND window = find_vorlent();
    UINT message = RegisterWindowMessageW(name.c_str());
    BOOL closed = window != NULL && PostMessageW(window, WM_CLOSE, 0, 0);
    BOOL posted = closed && message != 0 && PostMessageW(HWND_BROADCAST, message, 0, 0);
    char text[80];
    snprintf(text, sizeof text, "closed=%d message=%04x posted=%d", closed ? 1 : 0, message,
             posted ? 1 : 0);
    reply(closed && posted, text);
}

// The driver as the shell's notification area: a window of the taskbar's
// class, found before the shell's own, that takes (or refuses) the icon
// requests Shell_NotifyIconW sends it as WM_COPYDATA, and counts them by
// their NIM_ message.
static HWND fake_tray = NULL;
static BOOL fake_tray_answer = FALSE;
static long fake_tray_calls[3] = {0, 0, 0}; // NIM_ADD, NIM_MODIFY, NIM_DELETE

static LRESULT CALLBACK fake_tray_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT *data = (const COPYDATASTRUCT *)lparam;
        if (data != NULL && data->dwData < 3)
            ++fake_tray_calls[data->dwData];
        return fake_tray_answer; // what Shell_NotifyIconW returns
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

static std::string fake_tray_counts(void) {
    char text[96];
    snprintf(text, sizeof text, "adds=%ld modifies=%ld deletes=%ld", fake_tray_calls[0],
             fake_tray_calls[1], fake_tray_calls[2]);
    return text;
}

// fake-tray refuse|accept: makes that window (or changes its answer), the
// counts at 0; first=1 when FindWindowW finds it before the shell's own, so
// that Shell_NotifyIconW talks to it. A refusing one is a shell at logon
// whose tray does not take icons yet.
void cmd_fake_tray(const std::vector<std::string> &words) {
    fake_tray_answer = words.size() > 1 && words[1] == "accept";
    if (fake_tray == NULL)
        fake_tray = make_class_window(L"Shell_TrayWnd", fake_tray_proc, L"", WS_POPUP, NULL);
    fake_tray_calls[0] = fake_tray_calls[1] = fake_tray_calls[2] = 0;
    bool first = fake_tray != NULL && FindWindowW(L"Shell_TrayWnd", NULL) == fake_tray;
    reply(first, first ? "first=1" : "first=0");
}

// fake-tray-calls: the requests it had; fake-tray-gone: the same, and it is
// destroyed, so that the shell's own tray takes the requests again.
void cmd_fake_tray_calls(const std::vector<std::string> &words) {
    (void)words;
    reply(fake_tray != NULL, fake_tray_counts());
}

void cmd_fake_tray_gone(const std::vector<std::string> &words) {
    (void)words;
    bool had = fake_tray != NULL && DestroyWindow(fake_tray);
    fake_tray = NULL;
    reply(had, fake_tray_counts());
}
