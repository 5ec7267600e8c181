// Shared pieces of the scenario tests (see scenario.h).
#include "scenario.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace scenario {

const std::u16string main_name = u"vorlent main window";

namespace {

std::set<HWND> ready_members;
std::map<HWND, const HWND *> custom_members;
HWND copier_handle = NULL;

} // namespace

HWND main_window() {
    for (HWND window : hosted::windows()) {
        auto info = hosted::window_info(window);
        if (info && info->class_name == main_name && info->title == main_name &&
            info->proc == main_wnd_proc)
            return window;
    }
    return NULL;
}

bool connect_checked() {
    for (const hosted::MenuItem &item : hosted::menu_items(tray_menu)) {
        if (item.id == IDM_CONNECT)
            return (item.flags & MF_CHECKED) != 0;
    }
    ADD_FAILURE() << "the menu has no Connect item";
    return false;
}

HWND join_viewer(hosted::ViewerBehaviour behaviour) {
    HWND viewer = hosted::create_foreign_viewer(behaviour);
    ready_members.insert(viewer);
    hosted::foreign_viewer_join(viewer);
    return viewer;
}

void add_custom_member(HWND window, const HWND *next) {
    custom_members[window] = next;
}

void join_member(support::ChainMember &member, const std::u16string &title) {
    support::ChainMember *at = &member;
    member.window = desktop_test::make_window(
        [at](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
            return support::chain_member_proc(at, window, message, wparam, lparam);
        },
        title, u"chain member");
    member.next = SetClipboardViewer(member.window);
    add_custom_member(member.window, &member.next);
}

std::string heard_twice(const support::ChainMember &member, size_t from) {
    std::map<DWORD, int> heard;
    for (size_t i = from; i < member.sequences.size(); ++i)
        ++heard[member.sequences[i]];
    std::string out;
    for (const auto &change : heard) {
        if (change.second > 1)
            out += " " + std::to_string(change.first) + ": " + std::to_string(change.second);
    }
    return out;
}

std::vector<HWND> chain() {
    std::vector<HWND> walk;
    std::set<HWND> seen;
    HWND at = hosted::clipboard_viewer();
    HWND program = main_window();
    while (at != NULL) {
        walk.push_back(at);
        if (!seen.insert(at).second || !hosted::is_window(at))
            break;
        if (at == program && program != NULL)
            at = next_viewer;
        else if (ready_members.count(at))
            at = hosted::foreign_viewer_next(at);
        else if (custom_members.count(at))
            at = *custom_members[at];
        else
            break; // nobody we know: the walk cannot go on
    }
    return walk;
}

std::string describe(const std::vector<HWND> &windows) {
    std::string out = "[";
    HWND program = main_window();
    for (size_t i = 0; i < windows.size(); ++i) {
        char name[64];
        if (windows[i] == program && program != NULL)
            std::snprintf(name, sizeof name, "vorlent");
        else
            std::snprintf(name, sizeof name, "%p%s", (void *)windows[i],
                          hosted::is_window(windows[i]) ? "" : "(gone)");
        out += (i ? " -> " : "") + std::string(name);
    }
    return out + "]";
}

std::vector<UINT> formats_set() {
    std::vector<UINT> set;
    for (UINT format : hosted::clipboard_formats()) {
        if (!hosted::clipboard_format_synthesized(format))
            set.push_back(format);
    }
    return set;
}

size_t clipboard_blocks() {
    size_t count = 0;
    for (UINT format : hosted::clipboard_formats()) {
        if (hosted::clipboard_block(format) != NULL)
            ++count;
    }
    return count;
}

bool clipboard_unlocked() {
    for (UINT format : hosted::clipboard_formats()) {
        HGLOBAL block = hosted::clipboard_block(format);
        if (block != NULL && hosted::lock_count(block) != 0)
            return false;
    }
    return true;
}

std::string shown(const std::u16string &text) {
    std::string out = "\"";
    size_t limit = text.size() > 200 ? 200 : text.size();
    for (size_t i = 0; i < limit; ++i) {
        char16_t unit = text[i];
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\' && unit != u'"') {
            out += (char)unit;
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", (unsigned)unit);
            out += hex;
        }
    }
    if (limit < text.size())
        out += "... (" + std::to_string(text.size()) + " units)";
    return out + "\"";
}

std::string shown(const std::optional<std::u16string> &text) {
    return text ? shown(*text) : std::string("(no text)");
}

HWND copier() {
    if (copier_handle == NULL)
        copier_handle = hosted::create_foreign_window(u"scenario copier", u"copier");
    return copier_handle;
}

void step(const std::string &what, hosted::Step body) {
    hosted::add_step(what, std::move(body));
}

void close_step() {
    step("another program closes vorlent", [] {
        HWND window = main_window();
        ASSERT_NE(window, (HWND)NULL) << "no main window to close";
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
}

std::string Fault::name() const {
    return std::string(hosted::call_name(call)) + " fails at call " + std::to_string(nth) +
           (and_after ? " and after" : "");
}

SweepCount sweep_faults(const std::vector<hosted::Call> &calls, bool and_after,
                        const std::function<void()> &fresh,
                        const std::function<bool(const Fault &)> &run) {
    // More failure points than any scenario has: a sweep that reaches it
    // would never end.
    const int most = 200;
    SweepCount count;
    for (hosted::Call call : calls) {
        int nth = 1;
        for (; nth <= most; ++nth) {
            Fault fault{call, nth, and_after};
            SCOPED_TRACE(fault.name());
            fresh();
            ++count.runs;
            if (!run(fault))
                break;
            ++count.injected;
        }
        EXPECT_LE(nth, most) << hosted::call_name(call) << " fired at every call";
        EXPECT_GT(nth, 1) << hosted::call_name(call) << " was never made";
    }
    return count;
}

void forget() {
    ready_members.clear();
    custom_members.clear();
    copier_handle = NULL;
}

} // namespace scenario
