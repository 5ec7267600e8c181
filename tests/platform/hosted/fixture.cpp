// The platform suite's fixture on the hosted desktop: one thread, so the
// other program's windows are foreign windows whose sends run at once, and
// what the tests look at comes from the desktop's own records.
#include "../../support/desktop_fixture.h"
#include "platform_fixture.h"

namespace platform_test {

const char *platform_name() {
    return "hosted";
}

bool on_hosted() {
    return true;
}

bool on_wine() {
    return false;
}

HINSTANCE program_instance() {
    return hosted::program_instance();
}

HWND own_window(Procedure proc, const Text &title) {
    return desktop_test::make_window(std::move(proc), title, TEXT("platform test own"));
}

HWND other_window(Procedure proc, const Text &title, const Text &class_name) {
    return desktop_test::make_window(std::move(proc), title, class_name);
}

ATOM register_class(const WCHAR *name, WNDPROC proc) {
    return desktop_test::register_class(name, proc);
}

void as_other(const std::function<void()> &work) {
    work();
}

void destroy(HWND window) {
    hosted::destroy_window(window);
}

void settle() {}

void show(HWND window) {
    hosted::set_window_visible(window, true);
}

void invalidate(HWND window) {
    hosted::invalidate_window(window);
}

bool message_waiting() {
    if (!hosted::queued_messages().empty() || hosted::quit_pending())
        return true;
    for (HWND window : hosted::windows()) {
        if (hosted::window_info(window)->needs_paint)
            return true;
    }
    return false;
}

HWND clipboard_opener() {
    return hosted::clipboard_opener();
}

HWND foreground_window() {
    return hosted::foreground_window();
}

HWND clipboard_viewer() {
    return hosted::clipboard_viewer();
}

std::vector<UINT> clipboard_formats() {
    return hosted::clipboard_formats();
}

int lock_count(HGLOBAL block) {
    return hosted::lock_count(block);
}

void answer_next_box(int button, std::function<void()> while_open) {
    hosted::add_step(
        "while the box is open", while_open ? while_open : [] {});
    hosted::answer_next_box(button, 1);
}

void user_presses_ok_on_next_box() {}

void answer_next_popup(UINT command, WCHAR key, std::function<void()> while_open) {
    (void)key; // the desktop's user picks by command
    hosted::add_step(
        "while the menu is open", while_open ? while_open : [] {});
    hosted::answer_next_popup(command, 1);
}

void other_stops_answering(HWND window, DWORD ms) {
    hosted::set_window_hung(window, true);
    hosted::advance_clock(ms);
}

void other_answers_again(HWND window) {
    hosted::set_window_hung(window, false);
}

DWORD now_ms() {
    return hosted::clock_ms();
}

void let_the_program_run() {}

bool take_sent_messages_until(const std::function<bool()> &done, DWORD timeout_ms) {
    (void)timeout_ms;
    return done();
}

HICON test_icon(int which) {
    return hosted::icon_of_resource(which == 0 ? 256 : 257);
}

void PlatformTest::SetUp() {
    desktop_test::fresh_desktop();
}

void PlatformTest::TearDown() {
    desktop_test::fresh_desktop();
}

} // namespace platform_test
