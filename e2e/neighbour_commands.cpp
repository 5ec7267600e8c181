// Driver commands that play vorlent's neighbours on a busy desktop: a chain
// member that stops answering, two vorlent.exe started at the same moment,
// a burst of clipboard changes with a reader beside vorlent, and a history
// at the head of the chain that holds the clipboard with a polling reader
// beside it.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>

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

// ---- A clipboard history at the head of the chain that holds the
// clipboard inside its notice, and a reader that polls the clipboard beside
// it. Each runs on a thread of its own, so that it takes (or, holding, does
// not take) its messages whatever the driver's own thread is doing.

struct HeadHistory {
    HWND window = NULL;
    HWND next = NULL;
    DWORD hold_ms = 0;
    std::atomic<long> notices{0};
    std::atomic<long> copies{0}; // notices of content that is not vorlent's
    std::atomic<long> held{0};   // copies it held the clipboard for
    std::atomic<bool> held_last{false};
    // The end of the last copy's hold, and the first notice of vorlent's
    // content after it (0 until then).
    std::atomic<ULONGLONG> released_at{0};
    std::atomic<ULONGLONG> repaired_at{0};
};
static HeadHistory head_history;

// What a reader of the clipboard does with the item: takes its text.
static void read_text(void) {
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (block != NULL && GlobalLock(block) != NULL)
        GlobalUnlock(block);
}

// Opens the clipboard, waiting up to wait_ms while another reader has it.
static bool open_soon(HWND window, DWORD wait_ms) {
    ULONGLONG end = GetTickCount64() + wait_ms;
    while (!OpenClipboard(window)) {
        if (GetTickCount64() >= end)
            return false;
        Sleep(1);
    }
    return true;
}

// On a copy it opens the clipboard before it passes the notice on, so that
// the members behind it hear of the change while it is held, and stores the
// item for hold_ms. vorlent's repairs it notes and passes on without holding.
static void head_history_heard(HeadHistory &history, WPARAM wparam, LPARAM lparam) {
    ++history.notices;
    ULONGLONG heard = GetTickCount64();
    HWND vorlent = find_vorlent();
    if (vorlent != NULL && GetClipboardOwner() == vorlent) {
        ULONGLONG none = 0;
        if (history.released_at != 0)
            history.repaired_at.compare_exchange_strong(none, heard);
        if (history.next != NULL)
            SendMessageW(history.next, WM_DRAWCLIPBOARD, wparam, lparam);
        return;
    }
    history.repaired_at = 0;
    // The polling reader may have it for a moment.
    bool opened = open_soon(history.window, 100);
    if (history.next != NULL)
        SendMessageW(history.next, WM_DRAWCLIPBOARD, wparam, lparam);
    if (opened) {
        read_text();
        ULONGLONG now = GetTickCount64();
        if (now < heard + history.hold_ms)
            Sleep((DWORD)(heard + history.hold_ms - now));
        history.released_at = GetTickCount64();
        ++history.held;
        CloseClipboard();
    }
    history.held_last = opened;
    ++history.copies;
}

static LRESULT CALLBACK head_history_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HeadHistory &history = head_history;
    if (message == WM_DRAWCLIPBOARD) {
        head_history_heard(history, wparam, lparam);
        return 0;
    }
    if (message == WM_CHANGECBCHAIN) {
        if ((HWND)wparam == history.next)
            history.next = (HWND)lparam;
        else if (history.next != NULL)
            SendMessageW(history.next, WM_CHANGECBCHAIN, wparam, lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

static DWORD WINAPI head_history_thread(LPVOID joined) {
    HeadHistory &history = head_history;
    history.window = make_class_window(L"vorlent e2e head history", head_history_proc,
                                       L"vorlent e2e head history", WS_OVERLAPPED, NULL);
    history.next = SetClipboardViewer(history.window);
    SetEvent((HANDLE)joined);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

static std::string head_history_fields(void) {
    const HeadHistory &history = head_history;
    char text[160];
    snprintf(text, sizeof text, "notices=%ld copies=%ld held=%ld held_last=%d",
             history.notices.load(), history.copies.load(), history.held.load(),
             history.held_last ? 1 : 0);
    return text;
}

// head-history HOLD_MS: a clipboard history joins the chain at its head, on
// a thread of its own; on each copy it holds the clipboard HOLD_MS inside
// its notice (see head_history_heard).
void cmd_head_history(const std::vector<std::string> &words) {
    if (head_history.window != NULL) {
        reply(false, "running=1");
        return;
    }
    head_history.hold_ms = number_arg(words, 1, 1000);
    HANDLE joined = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE thread = CreateThread(NULL, 0, head_history_thread, joined, 0, NULL);
    bool ok = thread != NULL && WaitForSingleObject(joined, 10000) == WAIT_OBJECT_0;
    if (thread != NULL)
        CloseHandle(thread);
    CloseHandle(joined);
    reply(ok && head_history.window != NULL, head_history_fields());
}

// head-history-round N MS: waits up to MS until the history has heard of N
// copies and, when it held the last one, of vorlent's repair after it;
// release_to_repair_ms: from the end of that hold to the notice of the repair.
void cmd_head_history_round(const std::vector<std::string> &words) {
    long copies = (long)number_arg(words, 1, 1);
    DWORD timeout = number_arg(words, 2, 5000);
    const HeadHistory &history = head_history;
    bool ok = pump_until(timeout, [&] {
        return history.copies >= copies && (history.repaired_at != 0 || !history.held_last);
    });
    ULONGLONG released = history.released_at, repaired = history.repaired_at;
    char text[80];
    snprintf(text, sizeof text, " release_to_repair_ms=%lld",
             ok && history.held_last && repaired != 0 ? (long long)(repaired - released) : -1LL);
    reply(ok, head_history_fields() + text);
}

// A reader that opens the clipboard every period_ms and reads its text for
// hold_ms, as a clipboard tool that polls does: period_ms after its last
// look ended, or on a beat, at each multiple of period_ms on the tick clock,
// as one that polls from a periodic timer does.
struct Poller {
    DWORD period_ms = 0;
    DWORD hold_ms = 0;
    bool beat = false;
    std::atomic<long> polls{0};
    std::atomic<long> refused{0};
};
static Poller poller;

static DWORD WINAPI poller_thread(LPVOID unused) {
    (void)unused;
    for (;;) {
        Sleep(poller.beat ? poller.period_ms - GetTickCount() % poller.period_ms
                          : poller.period_ms);
        if (!OpenClipboard(NULL)) {
            ++poller.refused;
            continue;
        }
        read_text();
        Sleep(poller.hold_ms);
        CloseClipboard();
        ++poller.polls;
    }
}

static std::string poller_fields(void) {
    char text[80];
    snprintf(text, sizeof text, "polls=%ld refused=%ld", poller.polls.load(),
             poller.refused.load());
    return text;
}

// poll PERIOD_MS HOLD_MS [beat]: starts the polling reader on a thread of its
// own; with beat, it looks on the beat of PERIOD_MS.
void cmd_poll(const std::vector<std::string> &words) {
    if (poller.period_ms != 0) {
        reply(false, "running=1");
        return;
    }
    poller.period_ms = std::max<DWORD>(1, number_arg(words, 1, 100));
    poller.hold_ms = number_arg(words, 2, 5);
    poller.beat = words.size() > 3 && words[3] == "beat";
    HANDLE thread = CreateThread(NULL, 0, poller_thread, NULL, 0, NULL);
    if (thread != NULL)
        CloseHandle(thread);
    reply(thread != NULL, poller_fields());
}

// poll-counts: the reader's polls so far, and those the clipboard refused.
void cmd_poll_counts(const std::vector<std::string> &words) {
    (void)words;
    reply(true, poller_fields());
}
