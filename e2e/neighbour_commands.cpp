// Driver commands that play vorlent's neighbours on a busy desktop: a chain
// member that stops answering, two vorlent.exe started at the same moment,
// and a burst of clipboard changes with a reader beside vorlent.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

static DWORD number_arg(const std::vector<std::string> &words, size_t index, DWORD fallback) {
    return words.size() > index ? (DWORD)atol(words[index].c_str()) : fallback;
}

// hang MS: the driver's threads stop handling messages, as a hung program
// does, until the line "wake" or MS have passed; then it answers.
void cmd_hang(const std::vector<std::string> &words) {
    DWORD timeout = number_arg(words, 1, 10000);
    ResetEvent(wake_event);
    hang_chain_thread(timeout);
    ULONGLONG start = GetTickCount64();
    // WaitForSingleObject takes no messages: sent ones wait, and after 5 s the
    // platform counts the windows of this thread as hung.
    DWORD woken = WaitForSingleObject(wake_event, timeout);
    char text[64];
    snprintf(text, sizeof text, "hung_ms=%llu woken=%d", GetTickCount64() - start,
             woken == WAIT_OBJECT_0 ? 1 : 0);
    reply(true, text);
}

// The instance that outlived "start-two", for "survivor-exit".
static HANDLE survivor = NULL;

static bool start_suspended(const std::wstring &exe, PROCESS_INFORMATION &process) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), &command[0], NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL,
                          &startup, &process) != 0;
}

static HWND box_of(DWORD pid_a, DWORD pid_b) {
    for (HWND box : top_windows(L"#32770", true)) {
        DWORD pid = process_of(box);
        if (pid == pid_a || pid == pid_b)
            return box;
    }
    return NULL;
}

// start-two EXE MS: starts EXE twice at the same moment (both created
// suspended, then resumed one right after the other); waits up to MS for a
// box of either, reports it, presses OK and waits for that process to end.
void cmd_start_two(const std::vector<std::string> &words) {
    std::wstring exe = words.size() > 1 ? unescape(words[1]) : L"";
    DWORD timeout = number_arg(words, 2, 10000);
    PROCESS_INFORMATION process[2] = {};
    if (!start_suspended(exe, process[0]) || !start_suspended(exe, process[1])) {
        reply(false, "cannot-start");
        return;
    }
    ResumeThread(process[0].hThread);
    ResumeThread(process[1].hThread);
    DWORD pid[2] = {process[0].dwProcessId, process[1].dwProcessId};
    HWND box = NULL;
    pump_until(timeout, [&] { return (box = box_of(pid[0], pid[1])) != NULL; });
    char text[200];
    if (box == NULL) {
        // Both run, or neither: tell how many main windows there are, then end both.
        int windows = (int)top_windows(L"vorlent main window", false).size();
        snprintf(text, sizeof text, "box=none main_windows=%d", windows);
        for (PROCESS_INFORMATION &p : process) {
            TerminateProcess(p.hProcess, 1);
            CloseHandle(p.hThread);
            CloseHandle(p.hProcess);
        }
        reply(false, text);
        return;
    }
    int loser = process_of(box) == pid[0] ? 0 : 1;
    wchar_t caption[128] = L"";
    GetWindowTextW(box, caption, 128);
    HWND text_control = GetDlgItem(box, 0xFFFF);
    std::wstring box_text = text_control != NULL ? window_text(text_control) : L"";
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    bool ended = pump_until(
        10000, [&] { return WaitForSingleObject(process[loser].hProcess, 0) == WAIT_OBJECT_0; });
    DWORD code = 259;
    GetExitCodeProcess(process[loser].hProcess, &code);
    // The other one's window, then a moment for a second box or a late end
    // of it to show.
    pump_until(5000, [] { return find_vorlent() != NULL; });
    pump_until(1000, [] { return false; });
    bool other_box = box_of(pid[0], pid[1]) != NULL;
    bool survivor_runs = WaitForSingleObject(process[1 - loser].hProcess, 0) == WAIT_TIMEOUT;
    DWORD window_pid = process_of(find_vorlent());
    int windows = (int)top_windows(L"vorlent main window", false).size();
    snprintf(text, sizeof text,
             " loser_pid=%lu loser_ended=%d loser_exit=%lu survivor_pid=%lu survivor_runs=%d "
             "window_pid=%lu main_windows=%d second_box=%d",
             (unsigned long)pid[loser], ended ? 1 : 0, (unsigned long)code,
             (unsigned long)pid[1 - loser], survivor_runs ? 1 : 0, (unsigned long)window_pid,
             windows, other_box ? 1 : 0);
    for (int i = 0; i < 2; ++i)
        CloseHandle(process[i].hThread);
    CloseHandle(process[loser].hProcess);
    if (survivor != NULL)
        CloseHandle(survivor);
    survivor = process[1 - loser].hProcess;
    reply(true, "caption=" + escape(caption) + " text=" + escape(box_text) + text);
}

// survivor-exit MS: waits for the instance that outlived "start-two" to end.
void cmd_survivor_exit(const std::vector<std::string> &words) {
    DWORD timeout = number_arg(words, 1, 10000);
    bool ended = survivor != NULL && pump_until(timeout, [] {
                     return WaitForSingleObject(survivor, 0) == WAIT_OBJECT_0;
                 });
    DWORD code = 259;
    if (ended)
        GetExitCodeProcess(survivor, &code);
    char text[64];
    snprintf(text, sizeof text, "ended=%d exit=%lu", ended ? 1 : 0, (unsigned long)code);
    reply(ended, text);
}

// burst N WAIT_MS PACE_MS: N broken URLs placed one after another. Each is
// given WAIT_MS to be repaired, then read back; the next is placed PACE_MS
// after the one before at the earliest. slowest_ms: the longest time from a
// placement to the repaired text read back.
void cmd_burst(const std::vector<std::string> &words) {
    int count = (int)number_arg(words, 1, 100);
    DWORD wait_ms = number_arg(words, 2, 100);
    DWORD pace_ms = number_arg(words, 3, 100);
    int repaired = 0, wrong = 0, unplaced = 0;
    ULONGLONG slowest = 0;
    std::string missed;
    for (int i = 0; i < count; ++i) {
        wchar_t broken[80], fixed[80];
        swprintf(broken, 80, L"http://example.com/burst/%d/\r\npath", i);
        swprintf(fixed, 80, L"http://example.com/burst/%d/path", i);
        ULONGLONG placed = GetTickCount64();
        RepairOutcome outcome = place_broken_url(broken, fixed, wait_ms);
        if (outcome == url_repaired || outcome == url_wrong)
            slowest = std::max(slowest, GetTickCount64() - placed);
        unplaced += outcome == url_unplaced;
        wrong += outcome == url_wrong;
        repaired += outcome == url_repaired;
        if (outcome == url_unrepaired)
            missed += (missed.empty() ? "" : ",") + std::to_string(i);
        ULONGLONG next = placed + pace_ms;
        pump_until(10000, [&] { return GetTickCount64() >= next; });
    }
    char text[200];
    snprintf(text, sizeof text,
             "count=%d repaired=%d wrong=%d unplaced=%d slowest_ms=%llu missed=", count, repaired,
             wrong, unplaced, slowest);
    reply(repaired == count, text + (missed.empty() ? std::string("-") : missed));
}
