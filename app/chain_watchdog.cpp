// The watchdog of the viewer chain. A member in front of us that ends
// without leaving takes the chain with it, and we would hear of no change
// again. The format listener is told of every change by the platform, not by
// the chain, so a change it reports that no chain notice brought shows that.
#include "vorlent.h"

// The two notices of one change come within a few milliseconds of each
// other, in either order; a chain notice that passes members in front waits
// for their own work on it too. 300 ms is far longer than that, under load
// included, and still short enough that the repair is on the clipboard
// before the user has switched windows to paste.
static const UINT chain_watchdog_ms = 300;

static int format_listening = 0;   // 1 while added as a format listener
static DWORD chain_sequence = 0;   // the clipboard's sequence number at the last chain notice
static int chain_watchdog_set = 0; // 1 while the watchdog timer waits

void reset_chain_watchdog(void) {
    format_listening = 0;
    chain_sequence = 0;
    chain_watchdog_set = 0;
}

static void stop_timer(HWND window) {
    if (chain_watchdog_set) {
        KillTimer(window, CHAIN_WATCHDOG_TIMER);
        chain_watchdog_set = 0;
    }
}

void start_chain_watchdog(HWND window) {
    format_listening = AddClipboardFormatListener(window) ? 1 : 0;
}

void stop_chain_watchdog(HWND window) {
    if (format_listening) {
        RemoveClipboardFormatListener(window);
        format_listening = 0;
    }
    stop_timer(window);
}

void note_chain_notice(HWND window) {
    chain_sequence = GetClipboardSequenceNumber();
    stop_timer(window);
}

LRESULT on_clipboard_update(HWND window) {
    // A notice still queued when we stopped listening is not ours to act on,
    // and a wait already running keeps its deadline.
    if (!format_listening || chain_watchdog_set)
        return 0;
    if (GetClipboardSequenceNumber() == chain_sequence)
        return 0; // the chain brought this change already
    if (SetTimer(window, CHAIN_WATCHDOG_TIMER, chain_watchdog_ms, NULL) != 0)
        chain_watchdog_set = 1;
    return 0;
}

LRESULT on_chain_watchdog(HWND window) {
    if (!chain_watchdog_set)
        return 0; // not our wait: a WM_TIMER another program posted
    stop_timer(window);
    DWORD sequence = GetClipboardSequenceNumber();
    if (sequence == chain_sequence)
        return 0;
    chain_sequence = sequence;
    HWND head = GetClipboardViewer();
    if (head == NULL || !IsWindow(head)) {
        // The head is gone and nobody hears of changes: joining again at the
        // head brings this change's notice, and its check, at once.
        rejoin_viewer_chain(window);
    } else {
        // A live head that passes nothing on, or a member between it and us
        // that is gone: joining in front of the head could close a circle
        // through it back to us. This change is checked anyway, and the
        // members behind us, cut off with us, hear of it from us.
        post_clipboard_check(window, 0, 0);
        pass_change_on(window, sequence, 0, 0);
    }
    return 0;
}
