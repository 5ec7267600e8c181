// A clipboard viewer written out by hand, as a careful program writes one:
// it keeps its successor, passes every notice on and records what it saw.
// It makes only the platform's calls, so the hosted tests and the platform
// suite (on the stand-in and on Windows) share it.
#ifndef VORLENT_TESTS_CHAIN_MEMBER_H
#define VORLENT_TESTS_CHAIN_MEMBER_H

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform.h"

namespace support {

// What a member puts in lParam when it passes a notice on: what came, as
// most do; its own window; 0; or a new value each time.
enum class PassedLParam { AsReceived, OwnWindow, Zero, Count };

struct ChainMember {
    HWND window = NULL;
    HWND next = NULL;                   // its successor, as it knows it
    bool leave_in_next_forward = false; // leaves the chain, then passes that change on
    // Does nothing with WM_CHANGECBCHAIN: it keeps a successor that left.
    bool misses_leaves = false;
    bool forwarding = false;       // inside its own WM_DRAWCLIPBOARD
    DWORD forwarding_sequence = 0; // the clipboard's sequence number there
    // Notices of a change that reached it while it was still passing that
    // change on: the notice came round a circle through it. It passes such a
    // notice on all the same, as a member that knows nothing of circles does.
    int came_round = 0;
    std::vector<DWORD> sequences; // GetClipboardSequenceNumber at each WM_DRAWCLIPBOARD
    // WM_DRAWCLIPBOARD received, the one of its joining included.
    int draws() const {
        return static_cast<int>(sequences.size());
    }
    std::vector<std::pair<WPARAM, LPARAM>> chain_notices; // WM_CHANGECBCHAIN received
    std::vector<bool> notices_while_forwarding;
    PassedLParam passes = PassedLParam::AsReceived;
    // Sends each notice back to this window as well, once passed on.
    HWND echoes_to = NULL;
    int depth = 0;   // its own WM_DRAWCLIPBOARD nested in itself
    int deepest = 0; // the most of them at once
    LPARAM count = 0;
    // What else it does at a change, once the notice is passed on.
    std::function<void(HWND)> on_change;
};

inline LPARAM passed_lparam(ChainMember *member, HWND window, LPARAM lparam) {
    switch (member->passes) {
    case PassedLParam::OwnWindow:
        return reinterpret_cast<LPARAM>(window);
    case PassedLParam::Zero:
        return 0;
    case PassedLParam::Count:
        return ++member->count;
    default:
        return lparam;
    }
}

// The member's window procedure, for a window whose procedure calls it.
inline LRESULT chain_member_proc(ChainMember *member, HWND window, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
    if (message == WM_DRAWCLIPBOARD) {
        DWORD sequence = GetClipboardSequenceNumber();
        member->sequences.push_back(sequence);
        if (member->forwarding && member->forwarding_sequence == sequence)
            ++member->came_round;
        bool outer_forwarding = member->forwarding;
        DWORD outer_sequence = member->forwarding_sequence;
        member->forwarding = true;
        member->forwarding_sequence = sequence;
        HWND next = member->next;
        if (member->leave_in_next_forward) {
            member->leave_in_next_forward = false;
            ChangeClipboardChain(window, next);
            member->next = NULL;
        }
        member->deepest = std::max(member->deepest, ++member->depth);
        if (next != NULL)
            SendMessageW(next, message, wparam, passed_lparam(member, window, lparam));
        if (member->echoes_to != NULL)
            SendMessageW(member->echoes_to, message, wparam, passed_lparam(member, window, lparam));
        --member->depth;
        member->forwarding = outer_forwarding;
        member->forwarding_sequence = outer_sequence;
        if (member->on_change)
            member->on_change(window);
        return 0;
    }
    if (message == WM_CHANGECBCHAIN) {
        member->chain_notices.emplace_back(wparam, lparam);
        member->notices_while_forwarding.push_back(member->forwarding);
        if (member->misses_leaves)
            return 0;
        if (reinterpret_cast<HWND>(wparam) == member->next)
            member->next = reinterpret_cast<HWND>(lparam);
        else if (member->next != NULL)
            SendMessageW(member->next, message, wparam, lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The member joins again at the head, as some clipboard programs do when they
// stop hearing of changes: it follows the former head from then on, and its
// former successor is lost to it.
inline void join_again_at_the_head(ChainMember *member) {
    member->next = SetClipboardViewer(member->window);
}

// The same, as a careful program of that kind does it: still the head (its
// leave had not taken), it keeps the successor it has.
inline void heal_at_the_head(ChainMember *member) {
    HWND former_head = SetClipboardViewer(member->window);
    if (former_head != member->window)
        member->next = former_head;
}

} // namespace support

#endif
