// The fixture of every test that uses the hosted desktop: a fresh desktop
// before and after each test, and windows whose procedures are lambdas.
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

// Resets the whole desktop (and with it faults and global memory) around
// each test.
class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hosted::reset_desktop();
        procedures().clear();
    }
    void TearDown() override {
        hosted::reset_desktop();
        procedures().clear();
    }
};

} // namespace desktop_test

#endif
