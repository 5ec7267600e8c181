// The thread's message queue and delivery: posting, sending, the quit
// request, GetMessageW with the scripted steps, and the modal loops' pump.
#include <stdio.h>

#include <deque>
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
std::vector<std::string> done_steps;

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
    return false;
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
    return deliver(window, message, wparam, lparam, Via::Sent);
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

void run_step_or_fail(const char *waiter) {
    if (steps.empty())
        fail_waiting(std::string(waiter) +
                     " would wait forever: no message and no scripted step left");
    std::pair<std::string, Step> step = std::move(steps.front());
    steps.pop_front();
    done_steps.push_back(step.first);
    paints_in_a_row = 0;
    UncountedCalls uncounted; // other programs' calls are not the program's
    step.second();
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
    done_steps.clear();
}

} // namespace internal

void add_step(const std::string &what, Step step) {
    steps.emplace_back(what, std::move(step));
}

size_t steps_left() {
    return steps.size();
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
    return deliver(hWnd, Msg, wParam, lParam, Via::Sent);
}
