// A clipboard viewer written out by hand, as a careful program writes one:
// it keeps its successor, passes every notice on and records what it saw.
// It makes only the platform's calls, so the hosted tests and the platform
// suite (on the stand-in and on Windows) share it.
#ifndef VORLENT_TESTS_CHAIN_MEMBER_H
#define VORLENT_TESTS_CHAIN_MEMBER_H

#include <functional>
#include <utility>
#include <vector>

#include "platform.h"

namespace support {

struct ChainMember {
    HWND window = NULL;
    HWND next = NULL; // its successor, as it knows it
    int draws = 0;    // WM_DRAWCLIPBOARD received, the one of its joining included
    bool leave_in_next_forward = false; // leaves the chain, then passes that change on
    bool forwarding = false;            // inside its own WM_DRAWCLIPBOARD
    std::vector<std::pair<WPARAM, LPARAM>> chain_notices; // WM_CHANGECBCHAIN received
    std::vector<bool> notices_while_forwarding;
    // What else it does at a change, once the notice is passed on.
    std::function<void(HWND)> on_change;
};

// The member's window procedure, for a window whose procedure calls it.
inline LRESULT chain_member_proc(ChainMember *member, HWND window, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
    if (message == WM_DRAWCLIPBOARD) {
        ++member->draws;
        member->forwarding = true;
        HWND next = member->next;
        if (member->leave_in_next_forward) {
            member->leave_in_next_forward = false;
            ChangeClipboardChain(window, next);
            member->next = NULL;
        }
        if (next != NULL)
            SendMessageW(next, message, wparam, lparam);
        member->forwarding = false;
        if (member->on_change)
            member->on_change(window);
        return 0;
    }
    if (message == WM_CHANGECBCHAIN) {
        member->chain_notices.emplace_back(wparam, lparam);
        member->notices_while_forwarding.push_back(member->forwarding);
        if (reinterpret_cast<HWND>(wparam) == member->next)
            member->next = reinterpret_cast<HWND>(lparam);
        else if (member->next != NULL)
            SendMessageW(member->next, message, wparam, lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace support

#endif
