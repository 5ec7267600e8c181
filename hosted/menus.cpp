// Popup menus: creation, items and check marks, and TrackPopupMenuEx as a
// modal loop whose scripted pick is posted to the owner as WM_COMMAND.
#include <deque>
#include <map>

#include "desktop_internal.h"
#include "faults.h"

namespace hosted {
namespace {

struct Answer {
    UINT command;
    int steps_before;
};

std::map<HMENU, std::vector<MenuItem>> menus;
uintptr_t next_menu = 0x30000; // never reset: a stale handle stays unknown
size_t created = 0;
std::deque<Answer> answers;
std::vector<PopupRecord> popups;
bool tracking = false;

std::vector<MenuItem> *items_of(HMENU menu) {
    auto it = menus.find(menu);
    return it == menus.end() ? nullptr : &it->second;
}

MenuItem *find_item(HMENU menu, UINT which, UINT flags) {
    std::vector<MenuItem> *items = items_of(menu);
    if (items == nullptr)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return which < items->size() ? &(*items)[which] : nullptr;
    for (MenuItem &item : *items) {
        if (item.id == which)
            return &item;
    }
    return nullptr;
}

} // namespace

namespace internal {

void reset_menus() {
    menus.clear();
    created = 0;
    answers.clear();
    popups.clear();
    tracking = false;
}

} // namespace internal

void answer_next_popup(UINT command, int steps_before) {
    answers.push_back(Answer{command, steps_before});
}

const std::vector<PopupRecord> &popup_calls() {
    return popups;
}

std::vector<MenuItem> menu_items(HMENU menu) {
    std::vector<MenuItem> *items = items_of(menu);
    return items == nullptr ? std::vector<MenuItem>() : *items;
}

bool is_menu(HMENU menu) {
    return items_of(menu) != nullptr;
}

size_t menus_created() {
    return created;
}

} // namespace hosted

using namespace hosted;
using namespace hosted::internal;

HMENU WINAPI CreatePopupMenu(void) {
    if (call_fails(Call::CreatePopupMenu))
        return NULL;
    next_menu += 4;
    HMENU menu = reinterpret_cast<HMENU>(next_menu);
    menus[menu];
    ++created;
    return menu;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    if (call_fails(Call::AppendMenuW))
        return FALSE;
    std::vector<MenuItem> *items = items_of(hMenu);
    if (items == nullptr)
        return FALSE; // ERROR_INVALID_MENU_HANDLE
    items->push_back(MenuItem{copy_text(lpNewItem), uIDNewItem,
                              static_cast<UINT>(uFlags & ~static_cast<UINT>(MF_BYPOSITION))});
    return TRUE;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    if (call_fails(Call::CheckMenuItem))
        return static_cast<DWORD>(-1);
    MenuItem *item = find_item(hMenu, uIDCheckItem, uCheck);
    if (item == nullptr)
        return static_cast<DWORD>(-1);
    DWORD previous = item->flags & MF_CHECKED;
    if (uCheck & MF_CHECKED)
        item->flags |= MF_CHECKED;
    else
        item->flags &= ~static_cast<UINT>(MF_CHECKED);
    return previous;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    MenuItem *item = find_item(hMenu, uId, uFlags);
    if (item == nullptr)
        return static_cast<UINT>(-1);
    return item->flags;
}

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, TPMPARAMS *lptpm) {
    PopupRecord record;
    record.menu = hMenu;
    record.flags = uFlags;
    record.x = x;
    record.y = y;
    record.owner = hwnd;
    record.has_params = lptpm != NULL;
    record.params_size = lptpm != NULL ? lptpm->cbSize : 0;
    record.exclude = lptpm != NULL ? lptpm->rcExclude : RECT{0, 0, 0, 0};
    record.foreground = foreground_window();
    record.picked = 0;
    record.ended_by_quit = false;
    record.result = FALSE;
    size_t index = popups.size();
    popups.push_back(record);
    // A menu needs a live owner, a known menu, a placement record of the
    // right size, and no other menu open on the desktop.
    if (!is_menu(hMenu) || !is_window(hwnd) ||
        (lptpm != NULL && lptpm->cbSize != sizeof(TPMPARAMS)) || tracking)
        return FALSE;

    Answer answer{0, 0};
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    struct Tracking { // cleared however the loop ends
        Tracking() {
            tracking = true;
        }
        ~Tracking() {
            tracking = false;
        }
    } open_menu;
    platform_send(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    platform_send(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    bool quit = false;
    for (;;) {
        if (!modal_pump()) {
            quit = true;
            break;
        }
        if (answer.steps_before <= 0)
            break;
        if (run_step_or_fail("TrackPopupMenuEx"))
            --answer.steps_before; // a wait for a timer is no step
    }
    platform_send(hwnd, WM_EXITMENULOOP, TRUE, 0);

    UINT picked = quit ? 0 : answer.command;
    if (picked != 0) {
        MenuItem *item = find_item(hMenu, picked, MF_BYCOMMAND);
        if (item == nullptr || (item->flags & (MF_GRAYED | MF_DISABLED)))
            throw std::logic_error("hosted: the scripted pick " + std::to_string(picked) +
                                   " is no enabled item of the menu");
    }
    popups[index].picked = picked;
    popups[index].ended_by_quit = quit;
    if (uFlags & TPM_RETURNCMD) {
        popups[index].result = static_cast<BOOL>(picked);
        return static_cast<BOOL>(picked);
    }
    // The choice comes after the menu has closed, through the owner's queue.
    if (picked != 0 && is_window(hwnd))
        PostMessageW(hwnd, WM_COMMAND, picked, 0);
    popups[index].result = TRUE;
    return TRUE;
}
