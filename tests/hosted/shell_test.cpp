// What only the hosted notification area, menus and resources can show:
// their records, fault switches, the user at the icon and the program's
// icon resources. The platform's rules for them are in tests/platform.
#include <stddef.h>

#include "desktop_fixture.h"
#include "tray_record.h"

using namespace desktop_test;

namespace {

class Shell : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        window = make_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == support::tray_callback)
                callbacks.emplace_back(wp, lp);
            return DefWindowProcW(w, m, wp, lp);
        });
    }
    NOTIFYICONDATAW record(UINT id, HICON icon, const char16_t *tip) {
        return support::tray_record(window, id, icon, tip);
    }
    HWND window = NULL;
    std::vector<std::pair<WPARAM, LPARAM>> callbacks;
    HICON picture = reinterpret_cast<HICON>(0x5100);
    HICON other_picture = reinterpret_cast<HICON>(0x5101);
};

// Host only: the record of icons and calls.
TEST_F(Shell, TheRecordKeepsIconsByWindowAndId) {
    NOTIFYICONDATAW data = record(0, picture, u"vorlent");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    NOTIFYICONDATAW second = record(1, picture, u"second");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &second));
    EXPECT_EQ(hosted::tray_icons().size(), 2u);
    data.hIcon = other_picture;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    std::optional<hosted::TrayIcon> icon = hosted::tray_icon(window, 0);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->icon, other_picture);
    EXPECT_TRUE(icon->tip == u"vorlent" && icon->callback_message == support::tray_callback);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_FALSE(hosted::tray_icon(window, 0).has_value()) << "not added by a modify";
    EXPECT_EQ(hosted::notify_calls().size(), 5u);
}

// Host only: fault switches.
TEST_F(Shell, AddAndModifyHaveTheirOwnFaultSwitches) {
    NOTIFYICONDATAW data = record(0, picture, u"vorlent");
    hosted::fail_call(hosted::Call::NotifyIconModify);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data)) << "an add does not use the modify fault";
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    hosted::fail_call(hosted::Call::NotifyIconAdd);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_EQ(hosted::calls_made(hosted::Call::NotifyIconAdd), 2);
    EXPECT_EQ(hosted::calls_made(hosted::Call::NotifyIconModify), 2);
}

// Host only: the record of calls.
TEST_F(Shell, TheRecordSizeIsCheckedAgainstThePublishedLayouts) {
    struct Row {
        DWORD size;
        bool known;
        size_t tip_units; // of a 100-unit tooltip
    } rows[] = {
        {sizeof(NOTIFYICONDATAW), true, 100},
        {offsetof(NOTIFYICONDATAW, hBalloonIcon), true, 100},
        {offsetof(NOTIFYICONDATAW, guidItem), true, 100},
        {offsetof(NOTIFYICONDATAW, szTip) + 64 * sizeof(WCHAR), true, 63},
        {sizeof(NOTIFYICONDATAW) - 4, false, 63},
    };
    std::u16string long_tip(100, u'x');
    for (const Row &row : rows) {
        hosted::reset_desktop();
        NOTIFYICONDATAW data = record(0, picture, long_tip.c_str());
        data.cbSize = row.size;
        Shell_NotifyIconW(NIM_ADD, &data);
        ASSERT_EQ(hosted::notify_calls().size(), 1u);
        EXPECT_EQ(hosted::notify_calls()[0].cb_size_known, row.known) << "size " << row.size;
        EXPECT_EQ(hosted::notify_calls()[0].tip.size(), row.tip_units) << "size " << row.size;
    }
    EXPECT_EQ(sizeof(NOTIFYICONDATAW), sizeof(void *) == 8 ? 976u : 956u)
        << "the current layout, as Wine reports it";
}

// Host only: the desktop's user at the icon.
TEST_F(Shell, TheUsersClicksArriveAsTheCallbackWithIdAndMouseMessage) {
    NOTIFYICONDATAW data = record(4, picture, u"vorlent");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_TRUE(hosted::user_double_clicks_icon(window, 4));
    EXPECT_TRUE(hosted::user_right_clicks_icon(window, 4));
    std::vector<std::pair<WPARAM, LPARAM>> expected = {{4, WM_LBUTTONDOWN},   {4, WM_LBUTTONUP},
                                                       {4, WM_LBUTTONDBLCLK}, {4, WM_LBUTTONUP},
                                                       {4, WM_RBUTTONDOWN},   {4, WM_RBUTTONUP}};
    EXPECT_EQ(callbacks, expected);
    EXPECT_FALSE(hosted::mouse_on_icon(window, 5, WM_LBUTTONDOWN)) << "no such icon";
}

// Host only: fault switches.
TEST_F(Shell, MenuCallsHonourTheirFaultSwitches) {
    hosted::fail_call(hosted::Call::CreatePopupMenu);
    EXPECT_EQ(CreatePopupMenu(), (HMENU)NULL);
    HMENU menu = CreatePopupMenu();
    hosted::fail_call(hosted::Call::AppendMenuW);
    EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
    EXPECT_TRUE(hosted::menu_items(menu).empty());
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 1, u"x"));
    hosted::fail_call(hosted::Call::CheckMenuItem);
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_CHECKED), (DWORD)-1);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND), (UINT)MF_STRING) << "nothing changed";
    EXPECT_EQ(hosted::menus_created(), 1u);
}

// Host only: the program's icon resources.
TEST_F(Shell, IconsComeFromTheProgramsResourcesOnly) {
    HINSTANCE program = hosted::program_instance();
    HICON connected = LoadIconW(program, MAKEINTRESOURCEW(256));
    EXPECT_NE(connected, (HICON)NULL);
    EXPECT_NE(LoadIconW(program, MAKEINTRESOURCEW(257)), (HICON)NULL);
    EXPECT_NE(LoadIconW(program, MAKEINTRESOURCEW(257)), connected);
    EXPECT_EQ(LoadIconW(program, MAKEINTRESOURCEW(256)), connected) << "shared: same handle";
    EXPECT_EQ(LoadIconW(program, MAKEINTRESOURCEW(258)), (HICON)NULL);
    EXPECT_EQ(LoadIconW(NULL, MAKEINTRESOURCEW(256)), (HICON)NULL) << "not a system icon";
    EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(0x7000), MAKEINTRESOURCEW(256)), (HICON)NULL);
    hosted::remove_icon_resource(257);
    EXPECT_EQ(LoadIconW(program, MAKEINTRESOURCEW(257)), (HICON)NULL);
    hosted::reset_desktop();
    EXPECT_NE(LoadIconW(program, MAKEINTRESOURCEW(257)), (HICON)NULL) << "restored by reset";
}

// Host only: the pointer the test sets and the fault switch.
TEST_F(Shell, CursorsStockObjectsAndThePointer) {
    EXPECT_EQ(LoadCursorW(NULL, IDC_ARROW), hosted::arrow_cursor());
    EXPECT_NE(hosted::arrow_cursor(), (HCURSOR)NULL);
    EXPECT_EQ(LoadCursorW(hosted::program_instance(), IDC_ARROW), (HCURSOR)NULL);
    EXPECT_NE(GetStockObject(GRAY_BRUSH), (HGDIOBJ)NULL);
    EXPECT_EQ(GetStockObject(GRAY_BRUSH), hosted::stock_object(GRAY_BRUSH));
    EXPECT_EQ(GetStockObject(9), (HGDIOBJ)NULL);
    hosted::set_cursor_pos(POINT{300, 700});
    POINT point = {1, 1};
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_TRUE(point.x == 300 && point.y == 700) << point.x << "," << point.y;
    hosted::fail_call(hosted::Call::GetCursorPos);
    point = POINT{1, 1};
    EXPECT_FALSE(GetCursorPos(&point));
    EXPECT_TRUE(point.x == 1 && point.y == 1) << "left untouched on failure";
}

} // namespace
