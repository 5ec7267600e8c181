// The thread's message queue and delivery: posting, sending, the quit
// request, GetMessageW with the scripted steps, and the modal loops' pump.
#include <stdio.h>

#include <deque>
#include <map>
#include <string>
#include <utility>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

// Windows refuses posts once a queue holds this many messages.
const size_t queue_limit = 10000;
// Loops that would spin for ever are stopped after this many turns.
const int spin_limit = 10000;
// Window procedures nested deeper than this go round in circles.
const int depth_limit = 200;

std::deque<MSG> queue;
bool quit_requested = false;
int exit_code = 0;
DWORD tick = 0;
int depth = 0;
int error_results_in_a_row = 0;
int paints_in_a_row = 0;
std::vector<MessageRecord> log;
std::deque<std::pair<std::string, Step>> steps;
struct TimedStep {
    DWORD at;
    std::string what;
    Step step;
};
std::deque<TimedStep> timed_steps; // in the order of their times
std::vector<std::string> done_steps;
int timer_waits_in_a_row = 0;

// Windows that do not answer: since when, and the sent messages waiting for
// them. A sender that still waits for the answer has a nonzero `waiter`.
struct Kept {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    int waiter;
};
std::map<HWND, DWORD> hung_since;
std::deque<Kept> kept;
int next_waiter = 1;
std::map<int, LRESULT> answers; // for waiters, once their message was handled
// As Windows judges it: a thread that has not read its queue for this long.
const DWORD hung_after_ms = 5000;

MSG make_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = ++tick;
    msg.pt = internal::cursor_position();
    return msg;
}

bool matches(const MSG &msg, HWND window, UINT first, UINT last) {
    if (window != NULL && msg.hwnd != window)
        return false;
    if (first == 0 && last == 0)
        return true;
    return msg.message >= first && msg.message <= last;
}

// Like GetMessageW's filter: the first posted message that matches.
bool take_posted(MSG *out, HWND window, UINT first, UINT last) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (matches(*it, window, first, last)) {
            *out = *it;
            queue.erase(it);
            return true;
        }
    }
    return false;
}

struct DepthGuard {
    DepthGuard() {
        ++depth;
    }
    ~DepthGuard() {
        --depth;
    }
};

[[noreturn]] void fail_waiting(const std::string &why) {
    std::string text = "hosted: " + why;
    if (!done_steps.empty())
        text += " (last step run: \"" + done_steps.back() + "\")";
    fprintf(stderr, "%s\n", text.c_str());
    fflush(stderr);
    throw WouldWaitForever(text);
}

bool next_filtered(MSG *out, HWND window, UINT first, UINT last) {
    if (take_posted(out, window, first, last)) {
        paints_in_a_row = 0;
        return true;
    }
    // WM_QUIT is made only once no posted message is left, before painting.
    if (quit_requested && window == NULL) {
        quit_requested = false;
        *out = make_message(NULL, WM_QUIT, static_cast<WPARAM>(exit_code), 0);
        return true;
    }
    for (HWND candidate : windows()) {
        WindowInfo *info = internal::live_window(candidate);
        if (!info->needs_paint ||
            !matches(make_message(candidate, WM_PAINT, 0, 0), window, first, last))
            continue;
        if (++paints_in_a_row > spin_limit)
            fail_waiting("WM_PAINT is never validated");
        *out = make_message(candidate, WM_PAINT, 0, 0);
        return true;
    }
    // Timers come last, after painting, as on Windows.
    MSG timer;
    if (internal::take_due_timer(window, first, last, &timer)) {
        *out = make_message(timer.hwnd, WM_TIMER, timer.wParam, timer.lParam);
        return true;
    }
    return false;
}

void run_step(const std::string &what, const Step &step) {
    done_steps.push_back(what);
    paints_in_a_row = 0;
    timer_waits_in_a_row = 0;
    UncountedCalls uncounted; // other programs' calls are not the program's
    step();
}

// Runs the earliest timed step if it comes no later than `until`.
bool run_timed_step_until(DWORD until) {
    if (timed_steps.empty() || timed_steps.front().at > until)
        return false;
    TimedStep step = std::move(timed_steps.front());
    timed_steps.pop_front();
    internal::set_clock(step.at);
    run_step(step.what, step.step);
    return true;
}

void deliver_kept(HWND window) {
    // In order; each delivery may keep the window busy no more, or again.
    for (size_t i = 0; i < kept.size();) {
        if (kept[i].window != window) {
            ++i;
            continue;
        }
        if (hung_since.count(window) != 0)
            return;
        Kept message = kept[i];
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
        LRESULT result = internal::deliver(message.window, message.message, message.wparam,
                                           message.lparam, Via::Sent);
        if (message.waiter != 0)
            answers[message.waiter] = result;
        i = 0;
    }
}

int keep_waited(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    int waiter = next_waiter++;
    kept.push_back(Kept{window, message, wparam, lparam, waiter});
    return waiter;
}

bool take_answer(int waiter, LRESULT *result) {
    auto it = answers.find(waiter);
    if (it == answers.end())
        return false;
    *result = it->second;
    answers.erase(it);
    return true;
}

LRESULT send_to_hung(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The sender waits for an answer; only what is sent to it meanwhile runs.
    int waiter = keep_waited(window, message, wparam, lparam);
    LRESULT result = 0;
    while (!take_answer(waiter, &result)) {
        if (internal::live_window(window) == nullptr)
            return 0; // the window went away unanswered
        internal::run_step_or_fail("SendMessageW to a window that does not answer", false);
    }
    return result;
}

template <typename Each> void each_top_level(Each each) {
    for (HWND window : windows())
        each(window);
}

} // namespace

namespace internal {

LRESULT deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam, Via via) {
    WindowInfo *info = live_window(window);
    if (info == nullptr)
        return 0;
    WNDPROC proc = info->proc;
    if (depth >= depth_limit) {
        std::string text = "hosted: window procedures nested " + std::to_string(depth) +
                           " deep (message " + std::to_string(message) +
                           "): a message goes round in circles";
        fprintf(stderr, "%s\n", text.c_str());
        fflush(stderr);
        throw NestedTooDeep(text);
    }
    log.push_back(MessageRecord{window, message, wparam, lparam, via, depth});
    DepthGuard guard;
    CountedCalls counted; // the program's own calls count, whoever led here
    return proc(window, message, wparam, lparam);
}

LRESULT platform_send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return send_or_keep(window, message, wparam, lparam);
}

bool next_message(MSG *message) {
    return next_filtered(message, NULL, 0, 0);
}

bool modal_pump() {
    MSG msg;
    while (next_message(&msg)) {
        if (msg.message == WM_QUIT) {
            // A modal loop ends at WM_QUIT and leaves it for the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

bool run_step_or_fail(const char *waiter, bool pumps) {
    if (!steps.empty()) {
        std::pair<std::string, Step> step = std::move(steps.front());
        steps.pop_front();
        run_step(step.first, step.second);
        return true;
    }
    DWORD timer_due = 0;
    bool timer = pumps && next_timer_due(&timer_due);
    if (!timed_steps.empty() && (!timer || timed_steps.front().at <= timer_due))
        return run_timed_step_until(timed_steps.front().at);
    if (!timer)
        fail_waiting(std::string(waiter) +
                     " would wait forever: no message and no scripted step left");
    if (++timer_waits_in_a_row > spin_limit)
        fail_waiting(std::string(waiter) + " waits for timers only, over and over");
    set_clock(timer_due);
    return false;
}

LRESULT send_or_keep(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hung_since.count(window) != 0) {
        kept.push_back(Kept{window, message, wparam, lparam, 0});
        return 0;
    }
    return deliver(window, message, wparam, lparam, Via::Sent);
}

void forget_hung(HWND window) {
    hung_since.erase(window);
    for (auto it = kept.begin(); it != kept.end();)
        it = it->window == window ? kept.erase(it) : it + 1;
}

void drop_messages_of(HWND window) {
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->hwnd == window)
            it = queue.erase(it);
        else
            ++it;
    }
}

void reset_messages() {
    queue.clear();
    quit_requested = false;
    exit_code = 0;
    error_results_in_a_row = 0;
    paints_in_a_row = 0;
    log.clear();
    steps.clear();
    timed_steps.clear();
    done_steps.clear();
    timer_waits_in_a_row = 0;
    hung_since.clear();
    kept.clear();
    answers.clear();
}

} // namespace internal

void add_step(const std::string &what, Step step) {
    steps.emplace_back(what, std::move(step));
}

void add_step_at(DWORD at_ms, const std::string &what, Step step) {
    auto it = timed_steps.begin();
    while (it != timed_steps.end() && it->at <= at_ms)
        ++it;
    timed_steps.insert(it, TimedStep{at_ms, what, std::move(step)});
}

size_t steps_left() {
    return steps.size() + timed_steps.size();
}

void set_window_hung(HWND window, bool hung) {
    if (internal::live_window(window) == nullptr)
        return;
    if (hung) {
        hung_since.emplace(window, clock_ms());
        return;
    }
    hung_since.erase(window);
    deliver_kept(window);
}

bool window_hung(HWND window) {
    return hung_since.count(window) != 0;
}

size_t messages_waiting_for(HWND window) {
    size_t n = 0;
    for (const Kept &message : kept)
        n += message.window == window;
    return n;
}

bool end_session(LPARAM flags) {
    UncountedCalls uncounted;
    bool ending = true;
    each_top_level([&](HWND window) {
        ending = internal::send_or_keep(window, WM_QUERYENDSESSION, 0, flags) != 0 && ending;
    });
    each_top_level(
        [&](HWND window) { internal::send_or_keep(window, WM_ENDSESSION, ending, flags); });
    return ending;
}

const std::vector<std::string> &steps_run() {
    return done_steps;
}

std::vector<MSG> queued_messages() {
    return std::vector<MSG>(queue.begin(), queue.end());
}

bool quit_pending() {
    return quit_requested;
}

int quit_code() {
    return exit_code;
}

const std::vector<MessageRecord> &message_log() {
    return log;
}

std::vector<MessageRecord> messages_of(HWND window) {
    std::vector<MessageRecord> of;
    for (const MessageRecord &record : log) {
        if (record.window == window)
            of.push_back(record);
    }
    return of;
}

void clear_message_log() {
    log.clear();
}

} // namespace hosted

using namespace hosted;
using namespace hosted::internal;

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        each_top_level([&](HWND window) { PostMessageW(window, Msg, wParam, lParam); });
        return TRUE;
    }
    if (hWnd != NULL && live_window(hWnd) == nullptr)
        return FALSE; // ERROR_INVALID_WINDOW_HANDLE
    if (queue.size() >= queue_limit)
        return FALSE; // ERROR_NOT_ENOUGH_QUOTA
    queue.push_back(make_message(hWnd, Msg, wParam, lParam));
    log.push_back(MessageRecord{hWnd, Msg, wParam, lParam, Via::Posted, depth});
    return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
    quit_requested = true;
    exit_code = nExitCode;
}

BOOL WINAPI GetMessageW(MSG *lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (call_fails(Call::GetMessageW) || lpMsg == NULL) {
        if (++error_results_in_a_row >= spin_limit)
            fail_waiting("GetMessageW returned -1 over and over: the loop spins on the error");
        return -1;
    }
    error_results_in_a_row = 0;
    while (!next_filtered(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax))
        run_step_or_fail("GetMessageW");
    return lpMsg->message == WM_QUIT ? 0 : 1;
}

BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
    (void)lpMsg;
    return FALSE; // no keyboard here, so there is never a character to make
}

LRESULT WINAPI DispatchMessageW(const MSG *lpMsg) {
    if (lpMsg == NULL || lpMsg->hwnd == NULL)
        return 0;
    return deliver(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam, Via::Dispatched);
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        each_top_level([&](HWND window) { SendMessageW(window, Msg, wParam, lParam); });
        return 0;
    }
    if (hung_since.count(hWnd) != 0)
        return send_to_hung(hWnd, Msg, wParam, lParam);
    return deliver(hWnd, Msg, wParam, lParam, Via::Sent);
}

LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, DWORD_PTR *lpdwResult) {
    if (hWnd == HWND_BROADCAST) {
        each_top_level([&](HWND window) {
            SendMessageTimeoutW(window, Msg, wParam, lParam, fuFlags, uTimeout, NULL);
        });
        return TRUE;
    }
    if (live_window(hWnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto hung = hung_since.find(hWnd);
    if (hung == hung_since.end()) {
        LRESULT result = deliver(hWnd, Msg, wParam, lParam, Via::Sent);
        if (lpdwResult != NULL)
            *lpdwResult = static_cast<DWORD_PTR>(result);
        return TRUE;
    }
    if ((fuFlags & SMTO_ABORTIFHUNG) && clock_ms() - hung->second >= hung_after_ms) {
        SetLastError(ERROR_TIMEOUT); // not sent at all
        return 0;
    }
    // Waits, handling what is sent to this thread, until the window answers
    // or the time is up; then the message stays with the window.
    DWORD deadline = clock_ms() + uTimeout;
    int waiter = keep_waited(hWnd, Msg, wParam, lParam);
    LRESULT result = 0;
    bool answered = false;
    while (!(answered = take_answer(waiter, &result)) && live_window(hWnd) != nullptr &&
           run_timed_step_until(deadline)) {
    }
    if (answered) {
        if (lpdwResult != NULL)
            *lpdwResult = static_cast<DWORD_PTR>(result);
        return TRUE;
    }
    // Not taken by the window in time: the send is cancelled, as on Windows,
    // and the window never sees it.
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->waiter == waiter) {
            kept.erase(it);
            break;
        }
    }
    set_clock(deadline);
    SetLastError(ERROR_TIMEOUT);
    return 0;
}

BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        each_top_level([&](HWND window) { send_or_keep(window, Msg, wParam, lParam); });
        return TRUE;
    }
    if (live_window(hWnd) == nullptr)
        return FALSE;
    send_or_keep(hWnd, Msg, wParam, lParam); // the sender does not wait
    return TRUE;
}
