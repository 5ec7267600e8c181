// The notification area by (window, id), popup menus and their check marks,
// cursors and stock objects.
#include "../support/tray_record.h"
#include "platform_fixture.h"

using namespace platform_test;

namespace {

class Shell : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        window = own_window(default_proc);
    }
    void TearDown() override {
        for (UINT id : {0u, 1u}) {
            NOTIFYICONDATAW data = record(id, NULL, TEXT(""));
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
        PlatformTest::TearDown();
    }
    NOTIFYICONDATAW record(UINT id, HICON icon, const WCHAR *tip) {
        return support::tray_record(window, id, icon, tip);
    }
    HWND window = NULL;
};

TEST_F(Shell, AddModifyDeleteKeepIconsByWindowAndId) {
    NOTIFYICONDATAW data = record(0, test_icon(0), TEXT("vorlent"));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "a duplicate add is refused";
    NOTIFYICONDATAW second = record(1, test_icon(0), TEXT("second"));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &second)) << "another id is another icon";

    data.hIcon = test_icon(1);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data)) << "nothing left to delete";
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "an unknown icon is not modified";
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data)) << "and not added by a modify";
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &second));
}

TEST_F(Shell, TheTaskbarIsAWindowOfAnotherProgram) {
    HWND taskbar = FindWindowW(TEXT("Shell_TrayWnd"), NULL);
    ASSERT_NE(taskbar, (HWND)NULL);
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(taskbar, &process);
    EXPECT_NE(thread, 0u);
    EXPECT_NE(thread, GetCurrentThreadId()) << "the taskbar is a window of the test's thread";
    EXPECT_NE(process, 0u);
    EXPECT_NE(process, GetCurrentProcessId()) << "the taskbar is a window of the test's process";
    RECT rect = {};
    EXPECT_TRUE(GetWindowRect(taskbar, &rect));
}

// Run as administrator, a window hears a shell of normal rights only for
// the messages its filter lets through; the call exists from Windows 7 on.
TEST_F(Shell, TheWindowMessageFilterLetsTheShellsAnnouncementThrough) {
    UINT announcement = RegisterWindowMessageW(TEXT("TaskbarCreated"));
    ASSERT_NE(announcement, 0u);
    EXPECT_TRUE(ChangeWindowMessageFilterEx(window, announcement, MSGFLT_ALLOW, NULL))
        << "error " << GetLastError();
    CHANGEFILTERSTRUCT status = {};
    status.cbSize = sizeof status;
    EXPECT_TRUE(ChangeWindowMessageFilterEx(window, announcement, MSGFLT_ALLOW, &status))
        << "error " << GetLastError();
    EXPECT_TRUE(ChangeWindowMessageFilterEx(window, announcement, MSGFLT_RESET, NULL));
}

// The desktop's name, which the single-instance mutex carries.
TEST_F(Shell, TheThreadsDesktopHasAName) {
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    ASSERT_NE(desktop, (HDESK)NULL) << "error " << GetLastError();
    WCHAR name[64];
    DWORD needed = 0;
    ASSERT_TRUE(GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, &needed))
        << "error " << GetLastError();
    Text text(name);
    EXPECT_EQ(text, Text(TEXT("Default")));
    EXPECT_EQ(text.find(TEXT('\\')), Text::npos) << "a desktop's name holds no backslash";
    EXPECT_EQ(needed, (text.size() + 1) * sizeof(WCHAR)) << "bytes with the terminator";

    // Too small by one unit: refused, nothing written, the size needed told.
    WCHAR small[64];
    for (WCHAR &unit : small)
        unit = TEXT('#');
    DWORD too_small = (DWORD)(text.size() * sizeof(WCHAR));
    needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserObjectInformationW(desktop, UOI_NAME, small, too_small, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, (text.size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(small[text.size()], TEXT('#')) << "written past the room given";
}

TEST_F(Shell, MenuItemsKeepTheirCheckMarks) {
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, (HMENU)NULL);
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_CHECKED, 0x101, TEXT("&Connect")));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 0x100, TEXT("&Quit")));
    EXPECT_EQ(GetMenuState(menu, 0x101, MF_BYCOMMAND), (UINT)MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 0x101, MF_BYCOMMAND | MF_UNCHECKED), (DWORD)MF_CHECKED)
        << "the previous state comes back";
    EXPECT_EQ(CheckMenuItem(menu, 0x101, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), (UINT)MF_STRING);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), (UINT)MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 0x999, MF_BYCOMMAND | MF_CHECKED), (DWORD)-1);
    EXPECT_EQ(GetMenuState(menu, 0x999, MF_BYCOMMAND), (UINT)-1);
    EXPECT_FALSE(AppendMenuW(reinterpret_cast<HMENU>(0x99), MF_STRING, 1, TEXT("x")));
}

TEST_F(Shell, CursorsStockObjectsAndThePointer) {
    EXPECT_NE(LoadCursorW(NULL, IDC_ARROW), (HCURSOR)NULL);
    EXPECT_EQ(LoadCursorW(NULL, IDC_ARROW), LoadCursorW(NULL, IDC_ARROW)) << "shared";
    EXPECT_EQ(LoadCursorW(program_instance(), IDC_ARROW), (HCURSOR)NULL)
        << "not a resource of the program";
    EXPECT_NE(GetStockObject(GRAY_BRUSH), (HGDIOBJ)NULL);
    EXPECT_EQ(GetStockObject(GRAY_BRUSH), GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(GetStockObject(9), (HGDIOBJ)NULL) << "no stock object 9";
    POINT point = {-1, -1};
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_TRUE(point.x >= 0 && point.y >= 0) << point.x << "," << point.y;
}

} // namespace
