// Driver commands for the clipboard viewer chain: our windows join, leave
// and count the notifications that reach them.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

// wait-current I MS: until the last change notification that reached window
// I came when the clipboard held what it holds now: I has heard of the
// present content, whether or not of every change before it.
void cmd_wait_current(const std::vector<std::string> &words) {
    int index = viewer_index(words);
    DWORD timeout = words.size() > 2 ? (DWORD)atol(words[2].c_str()) : 2000;
    bool ok = pump_until(
        timeout, [&] { return viewers[index].heard_sequence == GetClipboardSequenceNumber(); });
    char sequences[80];
    snprintf(sequences, sizeof sequences, " heard_sequence=%lu sequence=%lu",
             (unsigned long)viewers[index].heard_sequence,
             (unsigned long)GetClipboardSequenceNumber());
    reply(ok, viewer_fields(index) + sequences);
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

// ---- Members that heal the chain, miss leaves, rewrite inside a notice ----
//
// A chain member of a window class of its own, which records what a member
// can see of a circle: each change by the clipboard's sequence number, and a
// notice of a change that reaches it while it still passes that change on.

namespace {

const int max_members = 4;
const UINT_PTR heal_timer = 1; // the wait for a change's notice
const UINT_PTR join_timer = 2; // the wait, once decided, before joining again

struct Member {
    HWND window = NULL;
    HWND next = NULL;
    bool joined = false;
    long draws = 0;
    long came_round = 0;   // notices of the change it was still passing on
    bool joining = false;  // inside its own SetClipboardViewer
    long own_joinings = 0; // notices of its joining, which the platform sends it then
    int depth = 0;         // its own WM_DRAWCLIPBOARD nested in itself
    int deepest = 0;
    DWORD passing = 0; // the sequence number of the notice it passes on now
    // Per change of the last ones: its number, its notices, and those of them
    // that came while it passed that change on.
    struct Change {
        DWORD sequence;
        long notices;
        long came_round;
    };
    std::vector<Change> heard;
    DWORD last_heard = 0;
    // Joins the chain again at its head when it has not heard of a change
    // heal_ms after the change, as some clipboard programs do (0: never);
    // then_ms later, whatever it heard meanwhile, when that is not 0.
    DWORD heal_ms = 0;
    DWORD then_ms = 0;
    long heals = 0;
    std::vector<HWND> dropped;  // the successors its heals have dropped, in order
    bool misses_leaves = false; // does nothing with WM_CHANGECBCHAIN
    bool rewrites = false;      // rewrites "rewrite me" into a broken URL inside its notice
    // While it passes a change on, sends vorlent a notice of that same change
    // as another program could, lParam vorlent's own window: once a change.
    bool forges = false;
    DWORD forged = 0; // the change it last forged a notice of
    // Sends each notice back to vorlent as well, once passed on, with lParam 0.
    bool echoes = false;
    DWORD slow_ms = 0; // its own work on a notice, before it passes it on
};

Member members[max_members];

void note_heard(Member &member, DWORD sequence, bool came_round) {
    for (auto &change : member.heard) {
        if (change.sequence == sequence) {
            ++change.notices;
            change.came_round += came_round ? 1 : 0;
            return;
        }
    }
    member.heard.push_back(Member::Change{sequence, 1, came_round ? 1 : 0});
    if (member.heard.size() > 256)
        member.heard.erase(member.heard.begin());
}

std::wstring clipboard_text_now(HWND window) {
    std::wstring text;
    SIZE_T bytes = 0;
    if (OpenClipboard(window)) {
        block_text(CF_UNICODETEXT, text, bytes);
        CloseClipboard();
    }
    return text;
}

void rewrite_clipboard(HWND window) {
    if (clipboard_text_now(window) != L"rewrite me" || !OpenClipboard(window))
        return;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, text_block(L"http://x/\r\nrewritten"));
    CloseClipboard();
}

LRESULT CALLBACK member_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Member *member = (Member *)GetWindowLongPtrW(window, GWLP_USERDATA);
    if (member == NULL)
        return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case WM_DRAWCLIPBOARD: {
        ++member->draws;
        DWORD sequence = GetClipboardSequenceNumber();
        bool came_round = member->depth > 0 && member->passing == sequence;
        // The platform's own notice of its joining, not another program's of
        // a change; one of those may come while it passes its own on.
        if (member->joining && member->depth == 0)
            ++member->own_joinings;
        else
            note_heard(*member, sequence, came_round);
        member->last_heard = sequence;
        if (came_round)
            ++member->came_round;
        DWORD outer = member->passing;
        member->passing = sequence;
        member->deepest = std::max(member->deepest, ++member->depth);
        HWND vorlent = member->forges || member->echoes ? find_vorlent() : NULL;
        if (member->forges && vorlent != NULL && member->forged != sequence) {
            member->forged = sequence;
            SendMessageW(vorlent, WM_DRAWCLIPBOARD, 0, (LPARAM)vorlent);
        }
        if (member->slow_ms != 0)
            Sleep(member->slow_ms);
        // Passed on as most members do, even round a circle: it knows of none.
        if (member->next != NULL)
            SendMessageW(member->next, WM_DRAWCLIPBOARD, wparam, lparam);
        if (member->echoes && vorlent != NULL)
            SendMessageW(vorlent, WM_DRAWCLIPBOARD, wparam, 0);
        if (member->rewrites)
            rewrite_clipboard(window);
        --member->depth;
        member->passing = outer;
        return 0;
    }
    case WM_CHANGECBCHAIN:
        if (member->misses_leaves)
            return 0;
        if ((HWND)wparam == member->next)
            member->next = (HWND)lparam;
        else if (member->next != NULL)
            SendMessageW(member->next, WM_CHANGECBCHAIN, wparam, lparam);
        return 0;
    case WM_CLIPBOARDUPDATE:
        if (member->heal_ms != 0 && GetClipboardSequenceNumber() != member->last_heard)
            SetTimer(window, heal_timer, member->heal_ms, NULL);
        return 0;
    case WM_TIMER:
        if (wparam != heal_timer && wparam != join_timer)
            break;
        KillTimer(window, wparam);
        if (!member->joined)
            return 0;
        if (wparam == heal_timer && GetClipboardSequenceNumber() == member->last_heard)
            return 0; // it heard of the change meanwhile
        if (wparam == heal_timer && member->then_ms != 0) {
            SetTimer(window, join_timer, member->then_ms, NULL);
            return 0;
        }
        ++member->heals;
        HWND successor = member->next;
        member->joining = true;
        HWND former_head = SetClipboardViewer(window);
        member->joining = false;
        // Still the head (a change's notice and its wait crossed): the
        // platform names itself, and it keeps the successor it has, as a
        // careful program does.
        if (former_head != window) {
            if (successor != NULL && successor != former_head)
                member->dropped.push_back(successor);
            member->next = former_head;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND member_window(int index) {
    Member &member = members[index];
    if (member.window == NULL) {
        wchar_t title[40];
        swprintf(title, 40, L"vorlent e2e member %d", index);
        member.window =
            make_class_window(L"vorlent e2e member", member_proc, title, WS_OVERLAPPED, NULL);
        SetWindowLongPtrW(member.window, GWLP_USERDATA, (LONG_PTR)&member);
    }
    return member.window;
}

std::string who(HWND window) {
    if (window == NULL)
        return "none";
    if (!IsWindow(window))
        return "gone";
    if (window == find_vorlent())
        return "vorlent";
    for (int i = 0; i < max_members; ++i) {
        if (window == members[i].window)
            return "member" + std::to_string(i);
    }
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return wcscmp(name, L"vorlent main window") == 0 ? "another-vorlent" : "other";
}

std::string member_fields(int index) {
    const Member &member = members[index];
    char text[300];
    snprintf(text, sizeof text,
             "member=%d window=%p joined=%d draws=%ld own_joinings=%ld came_round=%ld deepest=%d "
             "heals=%ld seq=%lu last_heard=%lu next=",
             index, (void *)member.window, member.joined ? 1 : 0, member.draws, member.own_joinings,
             member.came_round, member.deepest, member.heals,
             (unsigned long)GetClipboardSequenceNumber(), (unsigned long)member.last_heard);
    std::string dropped;
    for (HWND window : member.dropped) {
        char handle[24];
        snprintf(handle, sizeof handle, "%p", (void *)window);
        dropped += (dropped.empty() ? "" : ",") + std::string(handle);
    }
    return text + who(member.next) + " head=" + who(GetClipboardViewer()) +
           " dropped=" + (dropped.empty() ? "none" : dropped);
}

} // namespace

// member SUB I [ARG]: member window I of this process.
//   join [HEAL_MS [THEN_MS]]
//                   joins at the head; HEAL_MS after a change it did not
//                   hear of (0: never) it joins again, at once or THEN_MS
//                   later whatever it hears meanwhile
//   leave           leaves, naming its successor as its follower
//   destroy         its window goes without leaving, as when its program crashes
//   misses-leaves   from now on does nothing with WM_CHANGECBCHAIN
//   rewrites        from now on rewrites "rewrite me" inside its notice
//   forges          from now on, inside its notice, sends vorlent a notice of
//                   that change with vorlent's window in lParam, once a change
//   echoes          from now on sends each notice back to vorlent too, lParam 0
//   slow MS         from now on works MS on each notice before passing it on
//   counts          what it saw, whom its heals dropped, and who heads the chain
//   heard SEQ       how many notices of the change SEQ reached it, and how
//                   many of them while it passed that change on
void cmd_member(const std::vector<std::string> &words) {
    std::string sub = words.size() > 1 ? words[1] : "";
    int index = words.size() > 2 ? atoi(words[2].c_str()) : 0;
    if (index < 0 || index >= max_members) {
        reply(false, "member=out-of-range");
        return;
    }
    Member &member = members[index];
    long argument = words.size() > 3 ? atol(words[3].c_str()) : 0;
    if (sub == "join") {
        HWND window = member_window(index);
        member.heal_ms = (DWORD)argument;
        member.then_ms = words.size() > 4 ? (DWORD)atol(words[4].c_str()) : 0;
        if (member.heal_ms != 0)
            AddClipboardFormatListener(window);
        member.joined = true;
        member.last_heard = GetClipboardSequenceNumber();
        member.joining = true;
        member.next = SetClipboardViewer(window);
        member.joining = false;
    } else if (sub == "leave") {
        ChangeClipboardChain(member.window, member.next);
        member.joined = false;
        member.next = NULL;
    } else if (sub == "destroy") {
        if (member.window != NULL)
            DestroyWindow(member.window);
        member = Member();
    } else if (sub == "misses-leaves") {
        member.misses_leaves = true;
    } else if (sub == "rewrites") {
        member.rewrites = true;
    } else if (sub == "forges") {
        member.forges = true;
    } else if (sub == "echoes") {
        member.echoes = true;
    } else if (sub == "slow") {
        member.slow_ms = (DWORD)argument;
    } else if (sub == "heard") {
        Member::Change found = {(DWORD)argument, 0, 0};
        for (const auto &change : member.heard) {
            if (change.sequence == (DWORD)argument)
                found = change;
        }
        reply(true, "heard=" + std::to_string(found.notices) +
                        " came_round=" + std::to_string(found.came_round));
        return;
    } else if (sub == "counts") {
        pump_once(0);
    } else {
        reply(false, "unknown-member-command=" + sub);
        return;
    }
    reply(true, member_fields(index));
}

// knock WHAT: what another program may send vorlent's window at any time:
// check (a posted WM_CLIPBOARD_CHECK), draw (a sent WM_DRAWCLIPBOARD),
// connect (a sent "&Connect" command, as the menu's pick or a double click
// on the icon makes: the switch, done when this returns).
void cmd_knock(const std::vector<std::string> &words) {
    std::string what = words.size() > 1 ? words[1] : "";
    HWND vorlent = find_vorlent();
    DWORD_PTR result = 0;
    BOOL done = FALSE;
    if (vorlent == NULL)
        done = FALSE;
    else if (what == "check")
        done = PostMessageW(vorlent, 0x1401, 0, 0);
    else if (what == "draw")
        done = SendMessageTimeoutW(vorlent, WM_DRAWCLIPBOARD, 0, 0, SMTO_ABORTIFHUNG, 5000,
                                   &result) != 0;
    else if (what == "connect")
        done = SendMessageTimeoutW(vorlent, WM_COMMAND, 0x101, 0, SMTO_ABORTIFHUNG, 5000,
                                   &result) != 0;
    reply(done != FALSE, "knock=" + what);
}

// wait-repairer MS: until a vorlent of any desktop owns the clipboard.
void cmd_wait_repairer(const std::vector<std::string> &words) {
    DWORD timeout = words.size() > 1 ? (DWORD)atol(words[1].c_str()) : 2000;
    ULONGLONG start = GetTickCount64();
    bool ok = pump_until(timeout, [] {
        std::string owner = who(GetClipboardOwner());
        return owner == "vorlent" || owner == "another-vorlent";
    });
    char text[64];
    snprintf(text, sizeof text, "ms=%llu owner=", GetTickCount64() - start);
    reply(ok, text + who(GetClipboardOwner()));
}
