// Driver commands that play the shell and the session for vorlent: a shell
// that restarts and has forgotten every icon, and the end of the session.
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
