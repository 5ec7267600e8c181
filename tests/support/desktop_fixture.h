// The fixture of every test that uses the hosted desktop: a fresh desktop
// before and after each test, and windows whose procedures are lambdas (the
// one table of them, which the platform suite's hosted side uses too).
#ifndef VORLENT_TESTS_DESKTOP_FIXTURE_H
#define VORLENT_TESTS_DESKTOP_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "desktop.h"
#include "faults.h"
#include "global_memory.h"

namespace desktop_test {

using Procedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

inline std::map<HWND, Procedure> &procedures() {
    static std::map<HWND, Procedure> table;
    return table;
}

inline LRESULT CALLBACK lambda_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto it = procedures().find(window);
    if (it == procedures().end())
        return DefWindowProcW(window, message, wparam, lparam);
    Procedure proc = it->second; // the table may change while it runs
    return proc(window, message, wparam, lparam);
}

// A window of another program whose procedure is `proc` (messages before
// the window has its handle, during creation, go to DefWindowProcW).
inline HWND make_window(Procedure proc, const std::u16string &title = u"test window",
                        const std::u16string &class_name = u"test window class") {
    HWND window = hosted::create_foreign_window(class_name, title, lambda_proc);
    if (window != NULL)
        procedures()[window] = std::move(proc);
    return window;
}

// A procedure that hands everything to DefWindowProcW.
inline LRESULT default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

// Registers a class of the program's own module.
inline ATOM register_class(const char16_t *name, WNDPROC proc) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = proc;
    window_class.lpszClassName = name;
    window_class.hInstance = hosted::program_instance();
    return RegisterClassW(&window_class);
}

// Resets the whole desktop (and with it faults and global memory) and
// forgets the procedures of its windows.
inline void fresh_desktop() {
    hosted::reset_desktop();
    procedures().clear();
}

// A fresh desktop around each test.
class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_desktop();
    }
    void TearDown() override {
        fresh_desktop();
    }
};

} // namespace desktop_test

#endif
