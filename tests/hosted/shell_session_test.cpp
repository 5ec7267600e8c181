// The shell as programs see it: a taskbar window from the start, a restart
// that forgets every icon and announces itself to every top-level window, a
// shell that is not there, and the end of the session.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

class ShellSession : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        window = make_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            MSG seen = {};
            seen.message = m;
            seen.wParam = wp;
            seen.lParam = lp;
            received.push_back(seen);
            if (m == WM_QUERYENDSESSION && refuse_end)
                return FALSE;
            return DefWindowProcW(w, m, wp, lp);
        });
    }
    bool add_icon() {
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uFlags = NIF_TIP;
        return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
    size_t count(UINT message) const {
        size_t n = 0;
        for (const MSG &m : received)
            n += m.message == message;
        return n;
    }
    HWND window = NULL;
    bool refuse_end = false;
    std::vector<MSG> received;
};

TEST_F(ShellSession, TheTaskbarIsThereFromTheStart) {
    HWND taskbar = FindWindowW(u"Shell_TrayWnd", NULL);
    ASSERT_NE(taskbar, (HWND)NULL);
    EXPECT_EQ(taskbar, hosted::taskbar_window());
    RECT rect;
    ASSERT_TRUE(GetWindowRect(taskbar, &rect));
    EXPECT_EQ(rect.top, 728);
}

TEST_F(ShellSession, ARestartForgetsEveryIconAndAnnouncesItselfOnce) {
    ASSERT_TRUE(add_icon());
    HWND old_taskbar = hosted::taskbar_window();
    hosted::shell_restarts();
    EXPECT_TRUE(hosted::tray_icons().empty());
    EXPECT_NE(hosted::taskbar_window(), old_taskbar);
    UINT announcement = RegisterWindowMessageW(u"TaskbarCreated");
    EXPECT_EQ(count(announcement), 1u);
    EXPECT_TRUE(add_icon());
}

TEST_F(ShellSession, WithoutAShellIconsAreRefusedAndThereIsNoTaskbar) {
    hosted::shell_exits();
    EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", NULL), (HWND)NULL);
    EXPECT_FALSE(add_icon());
    hosted::shell_starts();
    EXPECT_NE(FindWindowW(u"Shell_TrayWnd", NULL), (HWND)NULL);
    EXPECT_TRUE(add_icon());
}

TEST_F(ShellSession, TheSessionEndsWhenEveryWindowAgrees) {
    EXPECT_TRUE(hosted::end_session(ENDSESSION_CLOSEAPP));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, (UINT)WM_QUERYENDSESSION);
    EXPECT_EQ(received[0].lParam, (LPARAM)ENDSESSION_CLOSEAPP);
    EXPECT_EQ(received[1].message, (UINT)WM_ENDSESSION);
    EXPECT_EQ(received[1].wParam, (WPARAM)TRUE);
    received.clear();
    refuse_end = true;
    EXPECT_FALSE(hosted::end_session(0));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].wParam, (WPARAM)FALSE);
}

} // namespace
