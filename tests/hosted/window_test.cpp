// What only hosted classes and windows can show: fault switches, the records
// of classes and of DefWindowProcW, classes of other modules and the
// desktop's taskbar. The rules of classes and windows are in tests/platform,
// run on both platforms.
#include "desktop_fixture.h"
#include "recording_proc.h"

using namespace desktop_test;

namespace {

using support::recording_proc;
using support::seen;

class Windows : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        seen.clear();
    }
    HWND create(const char16_t *class_name, const char16_t *title, DWORD style = 0) {
        return CreateWindowExW(0, class_name, title, style, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                               NULL, NULL, hosted::program_instance(), NULL);
    }
};

// Host only: the fault switch and the record of classes.
TEST_F(Windows, RegisterClassWHonoursItsFaultAndKeepsTheClass) {
    hosted::fail_call(hosted::Call::RegisterClassW);
    EXPECT_EQ(register_class(u"two", recording_proc), 0);
    EXPECT_FALSE(hosted::class_info(u"two").has_value());
    EXPECT_NE(register_class(u"two", recording_proc), 0);
    EXPECT_EQ(hosted::class_info(u"two")->fields.lpfnWndProc, &recording_proc);
}

// Host only: another program's class stands for another process's.
TEST_F(Windows, ClassesBelongToTheirModule) {
    HWND foreign = hosted::create_foreign_window(u"main", u"another program's");
    ASSERT_NE(foreign, (HWND)NULL);
    EXPECT_NE(register_class(u"main", recording_proc), 0)
        << "another program's class of the same name is another class";
    HWND own = create(u"main", u"ours");
    ASSERT_NE(own, (HWND)NULL);
    EXPECT_EQ(hosted::window_info(own)->proc, &recording_proc);
    EXPECT_EQ(hosted::class_info(u"main")->fields.hInstance, hosted::program_instance());
}

// Host only: the record of DefWindowProcW and of visibility.
TEST_F(Windows, APassingProcedurePassesEveryCreationMessage) {
    register_class(u"main", recording_proc);
    HWND window = create(u"main", u"title", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window, (HWND)NULL);
    std::vector<UINT> defaulted;
    for (const hosted::DefWindowProcCall &call : hosted::def_window_proc_calls_of(window))
        defaulted.push_back(call.message);
    EXPECT_EQ(defaulted, seen);
    EXPECT_EQ(hosted::def_window_proc_calls_of(window)[1].result, TRUE) << "WM_NCCREATE";
    EXPECT_FALSE(hosted::window_info(window)->visible) << "no WS_VISIBLE";
}

// Host only: the fault switch.
TEST_F(Windows, CreationUnderItsFaultFailsWithoutMessages) {
    register_class(u"main", recording_proc);
    size_t before = hosted::windows().size(); // the shell's taskbar
    hosted::fail_call(hosted::Call::CreateWindowExW);
    EXPECT_EQ(create(u"main", u"x"), (HWND)NULL);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(hosted::windows().size(), before);
}

// Host only: the desktop's taskbar, whose rectangle the test sets.
TEST_F(Windows, TheTaskbarIsFoundWithTheRectangleGiven) {
    RECT taskbar_rect = {0, 728, 1024, 768};
    HWND taskbar = hosted::create_taskbar(taskbar_rect);
    EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", NULL), taskbar);
    RECT got = {};
    ASSERT_TRUE(GetWindowRect(taskbar, &got));
    EXPECT_TRUE(got.left == 0 && got.top == 728 && got.right == 1024 && got.bottom == 768)
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
}

} // namespace
