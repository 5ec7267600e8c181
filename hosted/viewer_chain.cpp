// The clipboard viewer chain: the platform knows only its head; joining and
// leaving, and ready-made foreign members for tests.
#include <map>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

HWND head = NULL;

struct Member {
    ViewerBehaviour behaviour;
    HWND next;
    int draws;
    int notices;
    bool left;
};

std::map<HWND, Member> members;
int member_count = 0;

// Posted by a member that passes a change on from its own queue.
const UINT forward_later = WM_USER + 0x7A;

LRESULT CALLBACK member_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto it = members.find(window);
    if (it == members.end())
        return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case forward_later:
        if (it->second.next != NULL)
            SendMessageW(it->second.next, WM_DRAWCLIPBOARD, wparam, lparam);
        return 0;
    case WM_DRAWCLIPBOARD: {
        ++it->second.draws;
        if (it->second.behaviour == ViewerBehaviour::Forgets)
            return 0;
        if (it->second.behaviour == ViewerBehaviour::ForwardsLater) {
            PostMessageW(window, forward_later, wparam, lparam);
            return 0;
        }
        if (it->second.behaviour == ViewerBehaviour::LeavesInForward && !it->second.left &&
            it->second.next != NULL) {
            it->second.left = true;
            HWND next = it->second.next;
            ChangeClipboardChain(window, next);
            members[window].next = NULL;
            // This change still goes down to the one it used to pass it to.
            SendMessageW(next, WM_DRAWCLIPBOARD, wparam, lparam);
            return 0;
        }
        // Read again: a notice nested in an earlier send may have changed it.
        if (members[window].next != NULL)
            SendMessageW(members[window].next, WM_DRAWCLIPBOARD, wparam, lparam);
        return 0;
    }
    case WM_CHANGECBCHAIN:
        ++it->second.notices;
        if (reinterpret_cast<HWND>(wparam) == it->second.next)
            it->second.next = reinterpret_cast<HWND>(lparam);
        else if (it->second.next != NULL)
            SendMessageW(it->second.next, WM_CHANGECBCHAIN, wparam, lparam);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

namespace internal {

HWND &viewer_head() {
    return head;
}

void reset_chain() {
    head = NULL;
    members.clear();
    member_count = 0;
}

} // namespace internal

HWND clipboard_viewer() {
    return head;
}

HWND create_foreign_viewer(ViewerBehaviour behaviour) {
    std::u16string title =
        u"viewer " + std::u16string(1, static_cast<char16_t>(u'A' + member_count++ % 26));
    HWND window = create_foreign_window(u"hosted foreign viewer", title, member_proc);
    if (window != NULL)
        members[window] = Member{behaviour, NULL, 0, 0, false};
    return window;
}

void foreign_viewer_join(HWND viewer) {
    HWND next = SetClipboardViewer(viewer);
    members[viewer].next = next;
    members[viewer].left = false;
}

void foreign_viewer_leave(HWND viewer) {
    ChangeClipboardChain(viewer, members[viewer].next);
    members[viewer].next = NULL;
}

HWND foreign_viewer_next(HWND viewer) {
    auto it = members.find(viewer);
    return it == members.end() ? NULL : it->second.next;
}

int foreign_viewer_draws(HWND viewer) {
    auto it = members.find(viewer);
    return it == members.end() ? 0 : it->second.draws;
}

int foreign_viewer_chain_notices(HWND viewer) {
    auto it = members.find(viewer);
    return it == members.end() ? 0 : it->second.notices;
}

} // namespace hosted

using namespace hosted;
using namespace hosted::internal;

HWND WINAPI SetClipboardViewer(HWND hWndNewViewer) {
    if (call_fails(Call::SetClipboardViewer) || !is_window(hWndNewViewer))
        return NULL; // ERROR_INVALID_WINDOW_HANDLE
    HWND previous = head;
    head = hWndNewViewer;
    // The new viewer looks at the present content at once.
    platform_send(hWndNewViewer, WM_DRAWCLIPBOARD, reinterpret_cast<WPARAM>(GetClipboardOwner()),
                  0);
    return previous;
}

HWND WINAPI GetClipboardViewer(void) {
    return head;
}

BOOL WINAPI ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext) {
    if (call_fails(Call::ChangeClipboardChain))
        return FALSE;
    if (!is_window(hWndRemove) || (hWndNewNext != NULL && !is_window(hWndNewNext)))
        return FALSE; // ERROR_INVALID_WINDOW_HANDLE
    if (head == hWndRemove) {
        // The head leaving is handled by the platform alone, as on Wine:
        // its follower becomes the head and no notice is sent.
        head = hWndNewNext;
        return TRUE;
    }
    if (head == NULL)
        return TRUE; // an empty chain: nobody to tell
    return platform_send(head, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(hWndRemove),
                         reinterpret_cast<LPARAM>(hWndNewNext)) == 0;
}
