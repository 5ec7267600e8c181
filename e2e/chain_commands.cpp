// Driver commands for the clipboard viewer chain: our windows join, leave
// and count the notifications that reach them.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>

static int viewer_index(const std::vector<std::string> &words) {
    int index = words.size() > 1 ? atoi(words[1].c_str()) : 0;
    return index >= 0 && index < max_viewers ? index : 0;
}

static std::string viewer_fields(int index) {
    const Viewer &viewer = viewers[index];
    char text[200];
    snprintf(text, sizeof text,
             "viewer=%d draws=%ld changes=%ld next=%p joined=%d eager_checks=%ld refused=%ld "
             "updates=%ld",
             index, viewer.draws, viewer.changes, (void *)viewer.next, viewer.joined ? 1 : 0,
             viewer.eager_checks, viewer.refused, viewer.updates);
    return text;
}

// join I: window I becomes the head of the chain.
void cmd_join(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    Viewer &viewer = viewers[index];
    HWND window = viewer_window(index);
    // The platform may send WM_DRAWCLIPBOARD inside this call; our own
    // forward must then use the successor it returns, so store it first.
    on_chain_thread([&] {
        SetLastError(0);
        viewer.joined = true;
        viewer.next = SetClipboardViewer(window);
    });
    reply(true, viewer_fields(index));
}

// leave I: window I leaves, naming its successor as its follower.
void cmd_leave(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    Viewer &viewer = viewers[index];
    BOOL done = FALSE;
    on_chain_thread([&] {
        done = ChangeClipboardChain(viewer.window, viewer.next);
        viewer.joined = false;
        viewer.next = NULL;
    });
    reply(true, viewer_fields(index) + (done ? " removed=1" : " removed=0"));
}

// counts I: what has reached window I.
void cmd_counts(const std::vector<std::string> &words) {
    pump_once(0);
    reply(true, viewer_fields(viewer_index(words)));
}

// wait-draws I N MS: until window I has seen N change notifications.
void cmd_wait_draws(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    long wanted = words.size() > 2 ? atol(words[2].c_str()) : 1;
    DWORD timeout = words.size() > 3 ? (DWORD)atol(words[3].c_str()) : 2000;
    bool ok = pump_until(timeout, [&] { return viewers[index].draws >= wanted; });
    reply(ok, viewer_fields(index));
}

// eager I MODE [HOLD_MS]: window I examines the clipboard after every change
// the way vorlent does (MODE 1 reads it, 2 also rewrites a text it would
// change, 3 reads every format and holds the clipboard HOLD_MS).
void cmd_eager(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    viewers[index].eager = words.size() > 2 ? atoi(words[2].c_str()) : 1;
    viewers[index].hold_ms = words.size() > 3 ? (DWORD)atol(words[3].c_str()) : 0;
    reply(true, viewer_fields(index));
}

// listen I: window I becomes a clipboard format listener, told of each
// change by WM_CLIPBOARDUPDATE instead of the viewer chain.
void cmd_listen(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    Viewer &viewer = viewers[index];
    HWND window = viewer_window(index);
    on_chain_thread([&] { viewer.listening = AddClipboardFormatListener(window) != 0; });
    reply(viewer.listening, viewer_fields(index));
}

// swallow I: window I passes no change notification on any more.
void cmd_swallow(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    viewers[index].swallows = true;
    reply(true, viewer_fields(index));
}

// head: who the platform names as the first member of the chain, as seen
// from this process: one of its viewers, vorlent, none or another window.
void cmd_head(const std::vector<std::string> &words) {
    (void)words;
    HWND head = GetClipboardViewer();
    std::string who = head == NULL ? "none" : head == find_vorlent() ? "vorlent" : "other";
    for (int i = 0; i < max_viewers; ++i) {
        if (head != NULL && head == viewers[i].window)
            who = "viewer" + std::to_string(i);
    }
    reply(true, "head=" + who + (head != NULL && !IsWindow(head) ? " gone=1" : " gone=0"));
}

// forge-follower I: tells vorlent that window I leaves the chain and that
// vorlent itself follows it, as a faulty or hostile program could.
void cmd_forge_follower(const std::vector<std::string> &words) {
    HWND vorlent = find_vorlent();
    DWORD_PTR result = 1;
    LRESULT sent =
        vorlent != NULL &&
        SendMessageTimeoutW(vorlent, WM_CHANGECBCHAIN, (WPARAM)viewer_window(viewer_index(words)),
                            (LPARAM)vorlent, SMTO_ABORTIFHUNG, 5000, &result);
    reply(sent != 0, sent != 0 ? "sent=1" : "sent=0");
}

// ping MS: sends vorlent WM_NULL; how long it took to answer.
void cmd_ping(const std::vector<std::string> &words) {
    DWORD timeout = words.size() > 1 ? (DWORD)atol(words[1].c_str()) : 1000;
    HWND vorlent = find_vorlent();
    ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    LRESULT sent = vorlent != NULL &&
                   SendMessageTimeoutW(vorlent, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &result);
    char text[64];
    snprintf(text, sizeof text, "answered=%d ms=%llu", sent != 0 ? 1 : 0, GetTickCount64() - start);
    reply(sent != 0, text);
}

// die: this process ends at once, as a crash ends it: its windows go
// without leaving the chain.
void cmd_die(const std::vector<std::string> &words) {
    (void)words;
    reply(true, "dying=1");
    TerminateProcess(GetCurrentProcess(), 3);
}
