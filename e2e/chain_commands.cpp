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
    SetLastError(0);
    viewer.joined = true;
    viewer.next = SetClipboardViewer(window);
    reply(true, viewer_fields(index));
}

// leave I: window I leaves, naming its successor as its follower.
void cmd_leave(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    Viewer &viewer = viewers[index];
    BOOL done = ChangeClipboardChain(viewer.window, viewer.next);
    viewer.joined = false;
    viewer.next = NULL;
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
    viewer.listening = AddClipboardFormatListener(viewer_window(index)) != 0;
    reply(viewer.listening, viewer_fields(index));
}
