// Membership in the clipboard viewer chain. Every member must pass each
// notification on to its successor, or the windows behind it go deaf.
#include "vorlent.h"

HWND next_viewer = NULL;

// What the membership knows beside its successor; only this file changes it.
struct ChainRecord {
    // Our own passes of a change, nested when a change is made inside one;
    // the innermost one's sequence number is the newest, for numbers only grow.
    int passing_depth;
    DWORD passing_sequence;
    // A member we followed that the chain in front may not reach otherwise:
    // the successor we had when we left a broken chain, or when joining again
    // gave us another. It hears every change from us after next_viewer.
    HWND cut_off;
    // The follower named at our last leave, for the member in front to take.
    HWND handed_to;
    // Checks this window posted to itself and has not handled yet.
    int own_checks_waiting;
};

static ChainRecord chain;

void reset_viewer_chain(void) {
    next_viewer = NULL;
    ChainRecord fresh = {};
    chain = fresh;
}

// A member cut off behind us is no longer one when it is gone, or when it is
// our successor again.
static HWND live_cut_off(void) {
    if (chain.cut_off == next_viewer || !IsWindow(chain.cut_off))
        chain.cut_off = NULL;
    return chain.cut_off;
}

// Back at the head: the former head, which only we can pass notices to now,
// becomes our successor. A live successor of ours that it replaces is kept
// as the member cut off behind us, so that it still hears.
static void take_former_head(HWND window, HWND former_head, HWND kept) {
    if (former_head == window || !IsWindow(former_head)) {
        // Still the head after a leave that did not take, or an empty chain:
        // following ourselves would pass every notice back to us without end.
        next_viewer = kept;
        return;
    }
    if (kept != NULL && kept != former_head && chain.cut_off == NULL)
        chain.cut_off = kept;
    next_viewer = former_head;
}

void join_viewer_chain(HWND window) {
    // A member left behind when we last left a broken chain is ours again.
    HWND remembered = live_cut_off();
    chain.cut_off = NULL;
    chain.handed_to = NULL;
    HWND former_head = SetClipboardViewer(window);
    take_former_head(window, former_head, remembered);
    start_chain_watchdog(window);
}

static void rejoin_viewer_chain(HWND window) {
    HWND successor = IsWindow(next_viewer) ? next_viewer : live_cut_off();
    if (successor == chain.cut_off)
        chain.cut_off = NULL;
    // Our successor heads the chain (it joined again, following nobody that
    // leads to us): it has this change already, from the platform. The
    // notice of our joining, of this same change, goes no further, as if we
    // were passing it on now; the change is checked.
    // The watchdog's turn comes from the loop, never inside a pass.
    if (successor != NULL && successor == GetClipboardViewer()) {
        post_clipboard_check(window, 0, 0);
        chain.passing_depth = 1;
        chain.passing_sequence = GetClipboardSequenceNumber();
    }
    HWND former_head = SetClipboardViewer(window);
    chain.passing_depth = 0;
    take_former_head(window, former_head, successor);
}

void leave_viewer_chain(HWND window) {
    // A successor whose window is gone without leaving cannot take our place,
    // and the platform refuses it as a follower, which would keep us in the
    // chain; a member cut off behind us can.
    // A successor that heads the chain is in front of us: named as our
    // follower, the member in front of us would follow itself or one in
    // front of it, in a circle.
    HWND follower =
        IsWindow(next_viewer) && next_viewer != GetClipboardViewer() ? next_viewer : live_cut_off();
    // With the chain in front of us broken, nobody in front takes the
    // follower over: we keep it, to follow it when we join again.
    if (chain.cut_off == NULL || chain.cut_off == follower)
        chain.cut_off = chain_reaches_us(window) ? NULL : follower;
    ChangeClipboardChain(window, follower);
    chain.handed_to = follower;
    next_viewer = NULL;
    stop_chain_watchdog(window);
}

// A member that stops answering would hold us inside the send, with our
// own posted messages (the checks, Quit) waiting behind it. One that has not
// read its messages for 5 s is skipped at once (SMTO_ABORTIFHUNG); one that
// is only slow gets a second, far more than a member's own work takes. A
// notice it has not taken by then is lost to it and those behind it.
static const UINT forward_timeout_ms = 1000;

// A notice goes on to our successor, then to a member cut off behind us,
// each read when it is used: a notice nested in the first send may change
// either. Not to one that heads the chain (it joined again in front of us):
// it has every notice from the platform, and what we pass it would only
// come round. It stays our successor all the same. lParam goes on as it came.
static void pass_to_followers(UINT message, WPARAM wparam, LPARAM lparam) {
    for (int i = 0; i < 2; ++i) {
        HWND to = i == 0 ? next_viewer : live_cut_off();
        DWORD_PTR result;
        if (to != NULL && to != GetClipboardViewer())
            SendMessageTimeoutW(to, message, wparam, lparam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                forward_timeout_ms, &result);
    }
}

// Passes the notice of the change with this sequence number on.
static void pass_change_on(DWORD sequence, WPARAM wparam, LPARAM lparam) {
    int outer_depth = chain.passing_depth;
    DWORD outer_sequence = chain.passing_sequence;
    chain.passing_depth = outer_depth + 1;
    chain.passing_sequence = sequence;
    pass_to_followers(WM_DRAWCLIPBOARD, wparam, lparam);
    chain.passing_depth = outer_depth;
    chain.passing_sequence = outer_sequence;
}

void post_clipboard_check(HWND window, WPARAM wparam, LPARAM lparam) {
    if (PostMessageW(window, WM_CLIPBOARD_CHECK, wparam, lparam))
        ++chain.own_checks_waiting;
}

LRESULT on_clipboard_check(HWND window) {
    // Switched off, only a check we posted before the switch runs. Anyone
    // can post this message; what it carries proves nothing.
    if (chain.own_checks_waiting > 0)
        --chain.own_checks_waiting;
    else if (!watching())
        return 0;
    return process_clipboard(window);
}

// A notice of the change we pass on now, whoever sends it and whatever its
// lParam holds (a circle's lap, a member that echoes, a forged one): the
// members behind us have it already, and its check is posted. A notice that
// comes once the pass is over is passed on: a member in front may pass the
// notices of two changes late, both when the second is on the clipboard.
static int heard_already(DWORD sequence) {
    return chain.passing_depth > 0 && sequence == chain.passing_sequence;
}

LRESULT on_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam) {
    // Switched off we are no member, whoever still tells us: a member that
    // missed our leave, or a forged notice. A member that missed it kept
    // following us and never took the follower we named over: we keep that
    // one, to follow it when we join again.
    if (!watching()) {
        if (chain.cut_off == NULL && IsWindow(chain.handed_to))
            chain.cut_off = chain.handed_to;
        return 0;
    }
    DWORD sequence = GetClipboardSequenceNumber();
    if (heard_already(sequence))
        return 0;
    // The clipboard is examined later, from the loop, once the notification
    // has gone down the chain.
    note_chain_notice(window);
    post_clipboard_check(window, wparam, lparam);
    pass_change_on(sequence, wparam, lparam);
    return 0;
}

LRESULT on_change_cb_chain(HWND window, WPARAM wparam, LPARAM lparam) {
    // A notice naming us as the leaving window's follower never rightly
    // reaches us: the member in front of the leaving one, and so in front of
    // us, takes it first. Taken, it would make us follow ourselves; passed
    // on, a member behind us would follow us, in a circle.
    if ((HWND)lparam == window)
        return 0;
    if ((HWND)wparam == next_viewer) {
        next_viewer = (HWND)lparam; // our successor leaves: its follower takes its place
        return 0;
    }
    if (chain.cut_off != NULL && (HWND)wparam == chain.cut_off) {
        chain.cut_off = (HWND)lparam;
        return 0;
    }
    pass_to_followers(WM_CHANGECBCHAIN, wparam, lparam);
    return 0;
}

void heal_viewer_chain(HWND window, DWORD sequence) {
    HWND head = GetClipboardViewer();
    if (head == NULL || !IsWindow(head) || head == next_viewer) {
        // The head is gone and nobody hears of changes, or our successor
        // heads the chain and passes nothing to us: joining again at the head
        // brings this change's notice, and its check, at once.
        rejoin_viewer_chain(window);
    } else {
        // A live head that passes nothing on, or a member between it and us
        // that is gone: joining in front of the head would take our place
        // from our successor. This change is checked anyway, and the members
        // behind us, cut off with us, hear of it from us.
        post_clipboard_check(window, 0, 0);
        pass_change_on(sequence, 0, 0);
    }
}
