// The watchdog of the viewer chain. A member in front of us that ends
// without leaving takes the chain with it, and we would hear of no change
// again. The format listener is told of every change by the platform, not by
// the chain, so a change it reports that no chain notice brought shows that.
#include "vorlent.h"

// The two notices of one change come within a few milliseconds of each
// other, in either order; a chain notice that passes members in front waits
// for their own work on it too. A quarter of a second is far longer than
// that, under load included, and the repair is still on the clipboard before
// the user has switched windows to paste. Other programs that heal the chain
// wait from the same notice, many of them 300 ms: a wait of its own, varied
// a little from window to window and change to change, keeps our joining
// out of the moment between their look at the head and their own joining.
static const UINT chain_watchdog_ms = 240;

static int format_listening = 0;   // 1 while added as a format listener
static DWORD chain_sequence = 0;   // the clipboard's sequence number at the last chain notice
static int chain_watchdog_set = 0; // 1 while the watchdog timer waits
static int chain_missed = 0;       // 1 from a change no chain notice brought to the next notice

void reset_chain_watchdog(void) {
    format_listening = 0;
    chain_sequence = 0;
    chain_watchdog_set = 0;
    chain_missed = 0;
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
    chain_missed = 0;
    stop_timer(window);
}

int chain_reaches_us(HWND window) {
    HWND head = GetClipboardViewer();
    return head == window || (IsWindow(head) && !chain_missed && !chain_watchdog_set);
}

// The wait for this change: two programs of ours (on two desktops) that
// heard of it at once differ by their windows.
static UINT watchdog_wait_ms(HWND window, DWORD sequence) {
    return chain_watchdog_ms + (((UINT)(UINT_PTR)window >> 4 ^ sequence * 7) & 31);
}

LRESULT on_clipboard_update(HWND window) {
    // A notice still queued when we stopped listening is not ours to act on,
    // and a wait already running keeps its deadline.
    if (!format_listening || chain_watchdog_set)
        return 0;
    if (GetClipboardSequenceNumber() == chain_sequence)
        return 0; // the chain brought this change already
    UINT wait_ms = watchdog_wait_ms(window, GetClipboardSequenceNumber());
    if (SetTimer(window, CHAIN_WATCHDOG_TIMER, wait_ms, NULL) != 0)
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
    chain_missed = 1;
    heal_viewer_chain(window, sequence);
    return 0;
}
