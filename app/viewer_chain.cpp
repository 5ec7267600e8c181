// Membership in the clipboard viewer chain. Every member must pass each
// notification on to its successor, or the windows behind it go deaf.
#include "vorlent.h"

HWND next_viewer = NULL;

// The notice we pass on at this moment (1 in `passing`): the change, by the
// clipboard's sequence number, and the mark it carries in lParam. The
// platform's notices carry 0 there, which nobody reads, and members pass it
// on unchanged; we put our window on one that carries no mark yet. Our own
// notice coming back to us bears the mark we passed on, and reads the same
// number; a notice of another change, or from a member in front that
// joined at the head meanwhile, does not, even when it comes while we pass
// ours on, and even when it reads the same number because we read it late.
static int passing = 0;
static DWORD passing_sequence = 0;
static LPARAM passing_mark = 0;
// Checks this window posted to itself and has not handled yet.
static int own_checks_waiting = 0;

void reset_viewer_chain(void) {
    passing = 0;
    passing_sequence = 0;
    passing_mark = 0;
    own_checks_waiting = 0;
}

void join_viewer_chain(HWND window) {
    HWND former_head = SetClipboardViewer(window);
    // Still the head after a leave that did not take: following ourselves
    // would pass every notification back to us without end.
    next_viewer = former_head == window ? NULL : former_head;
    start_chain_watchdog(window);
}

void rejoin_viewer_chain(HWND window) {
    // The members behind us still follow us: we keep our successor. A window
    // that became the head meanwhile joined in front of us, and may follow
    // us itself (another program that heals the chain as we do); following
    // it could close a circle. Only with no successor left do we take it.
    HWND former_head = SetClipboardViewer(window);
    if (IsWindow(next_viewer))
        return;
    next_viewer = former_head != window && IsWindow(former_head) ? former_head : NULL;
}

void leave_viewer_chain(HWND window) {
    // A successor whose window is gone without leaving cannot take our place,
    // and the platform refuses it as a follower, which would keep us in the
    // chain; the members behind it are lost to the chain either way.
    HWND follower = IsWindow(next_viewer) ? next_viewer : NULL;
    ChangeClipboardChain(window, follower);
    next_viewer = NULL;
    stop_chain_watchdog(window);
}

// A member that stops answering would hold us inside the send, with our
// own posted messages (the checks, Quit) waiting behind it. One that has not
// read its messages for 5 s is skipped at once (SMTO_ABORTIFHUNG); one that
// is only slow gets a second, far more than a member's own work takes. A
// notice it has not taken by then is lost to it and those behind it.
static const UINT forward_timeout_ms = 1000;

static void pass_on(UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result;
    SendMessageTimeoutW(next_viewer, message, wparam, lparam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        forward_timeout_ms, &result);
}

void pass_change_on(HWND window, DWORD sequence, WPARAM wparam, LPARAM lparam) {
    if (next_viewer == NULL)
        return;
    // Our successor heads the chain: it joined again in front of us, and
    // everything we pass it would come back round to us.
    if (next_viewer == GetClipboardViewer()) {
        next_viewer = NULL;
        return;
    }
    // A notice of a new change may come while we wait (a member behind us
    // rewrites the clipboard inside its notice); its own pass nests in this.
    int outer_passing = passing;
    DWORD outer_sequence = passing_sequence;
    LPARAM outer_mark = passing_mark;
    passing = 1;
    passing_sequence = sequence;
    passing_mark = lparam != 0 ? lparam : (LPARAM)window;
    pass_on(WM_DRAWCLIPBOARD, wparam, passing_mark);
    passing = outer_passing;
    passing_sequence = outer_sequence;
    passing_mark = outer_mark;
}

void post_clipboard_check(HWND window, WPARAM wparam, LPARAM lparam) {
    if (PostMessageW(window, WM_CLIPBOARD_CHECK, wparam, lparam))
        ++own_checks_waiting;
}

LRESULT on_clipboard_check(HWND window) {
    // Switched off, only a check we posted before the switch runs. Anyone
    // can post this message; what it carries proves nothing.
    if (own_checks_waiting > 0)
        --own_checks_waiting;
    else if (!watching())
        return 0;
    return process_clipboard(window);
}

LRESULT on_draw_clipboard(HWND window, WPARAM wparam, LPARAM lparam) {
    // Switched off we are no member, whoever still tells us: a member that
    // missed our leave, or a forged notice.
    if (!watching())
        return 0;
    DWORD sequence = GetClipboardSequenceNumber();
    if (passing && lparam == passing_mark && sequence == passing_sequence) {
        // The notice we pass on came back to us: our successor leads round
        // to us. It goes no further (its check is posted already), and we
        // follow that successor no more.
        next_viewer = NULL;
        return 0;
    }
    // The clipboard is examined later, from the loop, once the notification
    // has gone down the chain.
    note_chain_notice(window);
    post_clipboard_check(window, wparam, lparam);
    pass_change_on(window, sequence, wparam, lparam);
    return 0;
}

LRESULT on_change_cb_chain(HWND window, WPARAM wparam, LPARAM lparam) {
    // A notice naming us as the leaving window's follower never rightly
    // reaches us: the member in front of the leaving one, and so in front of
    // us, takes it first. Taken, it would make us follow ourselves; passed
    // on, a member behind us would follow us, in a circle.
    if ((HWND)lparam == window)
        return 0;
    if ((HWND)wparam == next_viewer)
        next_viewer = (HWND)lparam; // our successor leaves: its follower takes its place
    else if (next_viewer != NULL)
        pass_on(WM_CHANGECBCHAIN, wparam, lparam);
    return 0;
}
