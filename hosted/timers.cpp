// The test clock and window timers: SetTimer and KillTimer, and WM_TIMER made
// when the queue holds nothing more urgent and a timer is due.
#include <algorithm>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

// As on Windows: shorter intervals are raised to the minimum, longer ones cut.
const UINT timer_maximum = 0x7FFFFFFF;

DWORD now = 0;
std::vector<TimerInfo> live;
size_t set_count = 0;

std::vector<TimerInfo>::iterator find_timer(HWND window, UINT_PTR id) {
    return std::find_if(live.begin(), live.end(), [&](const TimerInfo &timer) {
        return timer.window == window && timer.id == id;
    });
}

} // namespace

namespace internal {

bool take_due_timer(HWND window, UINT first, UINT last, MSG *out) {
    bool any_message = first == 0 && last == 0;
    if (!any_message && (WM_TIMER < first || WM_TIMER > last))
        return false;
    for (TimerInfo &timer : live) {
        if (timer.due > now || (window != NULL && timer.window != window))
            continue;
        // Expiries that passed while nobody looked make one message.
        timer.due = now + timer.interval;
        out->hwnd = timer.window;
        out->message = WM_TIMER;
        out->wParam = timer.id;
        out->lParam = 0;
        return true;
    }
    return false;
}

bool next_timer_due(DWORD *due) {
    if (live.empty())
        return false;
    DWORD earliest = live.front().due;
    for (const TimerInfo &timer : live)
        earliest = std::min(earliest, timer.due);
    *due = earliest;
    return true;
}

void set_clock(DWORD ms) {
    now = std::max(now, ms);
}

void drop_timers_of(HWND window) {
    live.erase(std::remove_if(live.begin(), live.end(),
                              [&](const TimerInfo &timer) { return timer.window == window; }),
               live.end());
}

void reset_timers() {
    now = 0;
    live.clear();
    set_count = 0;
}

} // namespace internal

DWORD clock_ms() {
    return now;
}

void advance_clock(DWORD ms) {
    now += ms;
}

std::vector<TimerInfo> timers() {
    return live;
}

size_t timers_set() {
    return set_count;
}

} // namespace hosted

using namespace hosted;

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    (void)lpTimerFunc; // no caller of ours hands one; WM_TIMER carries it in lParam
    if (call_fails(Call::SetTimer))
        return 0;
    if (hWnd == NULL || internal::live_window(hWnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE); // thread timers are not kept here
        return 0;
    }
    UINT interval =
        std::min(std::max(uElapse, static_cast<UINT>(USER_TIMER_MINIMUM)), timer_maximum);
    // Setting a timer that exists starts its interval anew.
    auto it = find_timer(hWnd, nIDEvent);
    if (it != live.end())
        it->interval = interval, it->due = now + interval;
    else
        live.push_back(TimerInfo{hWnd, nIDEvent, interval, now + interval});
    ++set_count;
    return nIDEvent != 0 ? nIDEvent : 1;
}

// The milliseconds since start: the test clock, which moves on only when a
// wait would otherwise last forever or a test advances it.
DWORD WINAPI GetTickCount(void) {
    return now;
}

ULONGLONG WINAPI GetTickCount64(void) {
    return now;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto it = find_timer(hWnd, uIDEvent);
    if (it == live.end())
        return FALSE;
    live.erase(it); // a WM_TIMER not yet taken goes with it
    return TRUE;
}
