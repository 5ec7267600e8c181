// The control road: mouse events on the tray icon, the popup menu, the
// connect switch with its check mark and picture, and "Quit".
#include "scenario.h"

using namespace scenario;

namespace {

using TrayTest = Scenario;

size_t commands_posted() {
    size_t n = 0;
    for (const auto &record : hosted::messages_of(main_window()))
        n += record.message == WM_COMMAND && record.via == hosted::Via::Posted;
    return n;
}

// Icon, check mark and chain agree with the state `on`.
void expect_state(bool on) {
    HWND window = main_window();
    auto icon = hosted::tray_icon(window, 0);
    ASSERT_TRUE(icon.has_value()) << "no icon";
    EXPECT_EQ(icon->icon, hosted::icon_of_resource(on ? IDI_CONNECTED : IDI_DISCONNECTED))
        << "picture of the wrong state, on=" << on;
    EXPECT_EQ(icon->tip, u"vorlent") << shown(icon->tip);
    EXPECT_EQ(icon->callback_message, (UINT)WM_TRAY_CALLBACK);
    EXPECT_EQ(connect_checked(), on);
    auto walk = chain();
    size_t in = 0;
    for (HWND member : walk)
        in += member == window;
    EXPECT_EQ(in, on ? 1u : 0u) << describe(walk);
}

TEST_F(TrayTest, IconRecordAndMenuAfterStartUp) {
    step("look", [] {
        HWND window = main_window();
        expect_state(true);
        const auto &calls = hosted::notify_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].message, (DWORD)NIM_ADD);
        EXPECT_EQ(calls[0].window, window);
        EXPECT_EQ(calls[0].id, 0u);
        EXPECT_EQ(calls[0].flags, (UINT)(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        auto items = hosted::menu_items(tray_menu);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].text, u"&Connect");
        EXPECT_EQ(items[0].id, (UINT_PTR)IDM_CONNECT);
        EXPECT_EQ(items[0].flags, (UINT)MF_CHECKED) << std::hex << items[0].flags;
        EXPECT_EQ(items[1].text, u"&Quit");
        EXPECT_EQ(items[1].id, (UINT_PTR)IDM_QUIT);
        EXPECT_EQ(items[1].flags, (UINT)MF_STRING) << std::hex << items[1].flags;
    });
    step("switch off and on", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("switch on", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    const auto &calls = hosted::notify_calls();
    ASSERT_EQ(calls.size(), 4u) << "add, two modifies, delete";
    const DWORD order[] = {NIM_ADD, NIM_MODIFY, NIM_MODIFY, NIM_DELETE};
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("Shell_NotifyIconW call " + std::to_string(i));
        EXPECT_EQ(calls[i].message, order[i]);
        EXPECT_EQ(calls[i].cb_size, (DWORD)sizeof(NOTIFYICONDATAW));
        EXPECT_EQ(calls[i].cb_size, sizeof(void *) == 8 ? 976u : 956u);
        EXPECT_EQ(calls[i].id, 0u);
        if (calls[i].message != NIM_DELETE) {
            EXPECT_EQ(calls[i].flags, (UINT)(NIF_MESSAGE | NIF_ICON | NIF_TIP));
            EXPECT_EQ(calls[i].tip, u"vorlent");
            EXPECT_EQ(calls[i].callback_message, (UINT)WM_TRAY_CALLBACK);
        } else {
            EXPECT_EQ(calls[i].flags, 0u);
        }
    }
    EXPECT_EQ(calls[1].icon, hosted::icon_of_resource(IDI_DISCONNECTED));
    EXPECT_EQ(calls[2].icon, hosted::icon_of_resource(IDI_CONNECTED));
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon is still there";
}

TEST_F(TrayTest, DoubleClickSwitchesExactlyOnce) {
    join_viewer(hosted::ViewerBehaviour::Forwards);
    size_t posted = 0;
    step("single clicks", [&] {
        posted = commands_posted();
        for (int i = 0; i < 3; ++i)
            hosted::user_clicks_icon(main_window(), 0);
        EXPECT_EQ(commands_posted(), posted) << "a single click posted a command";
    });
    step("look, double click", [&] {
        expect_state(true);
        hosted::user_double_clicks_icon(main_window(), 0);
        EXPECT_EQ(commands_posted(), posted + 1);
        EXPECT_TRUE(connect_checked()) << "switched before the loop delivered the command";
    });
    step("look, double click again", [&] {
        expect_state(false);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("look", [&] {
        expect_state(true);
        EXPECT_EQ(commands_posted(), posted + 2);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::popup_calls().empty()) << "a menu opened";
    EXPECT_TRUE(hosted::message_boxes().empty());
}

TEST_F(TrayTest, OtherMouseMessagesDoNothing) {
    const UINT messages[] = {WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP,
                             WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    step("mouse messages", [&] {
        hosted::clear_message_log();
        for (UINT message : messages) {
            SCOPED_TRACE("mouse message 0x" + std::to_string(message));
            EXPECT_TRUE(hosted::mouse_on_icon(main_window(), 0, message));
            EXPECT_EQ(commands_posted(), 0u);
            EXPECT_TRUE(hosted::queued_messages().empty());
        }
    });
    step("look", [] { expect_state(true); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::popup_calls().empty()) << "a menu opened";
}

struct MenuPlace {
    const char *label;
    bool taskbar;
    bool cursor_fails;
};

std::ostream &operator<<(std::ostream &out, const MenuPlace &p) {
    return out << p.label;
}

class MenuPlaceTest : public Scenario, public ::testing::WithParamInterface<MenuPlace> {};

TEST_P(MenuPlaceTest, RightPressOpensTheMenu) {
    const MenuPlace &place = GetParam();
    const RECT bar = {0, 728, 1024, 768};
    if (place.taskbar)
        hosted::create_taskbar(bar);
    else
        hosted::destroy_window(hosted::taskbar_window()); // a shell without a taskbar window
    hosted::set_cursor_pos({900, 740});
    step("right press and release", [&] {
        if (place.cursor_fails)
            hosted::fail_call(hosted::Call::GetCursorPos);
        hosted::mouse_on_icon(main_window(), 0, WM_RBUTTONDOWN);
        EXPECT_EQ(hosted::popup_calls().size(), 1u);
        hosted::mouse_on_icon(main_window(), 0, WM_RBUTTONUP);
        EXPECT_EQ(hosted::popup_calls().size(), 1u) << "the release opened another menu";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(hosted::popup_calls().size(), 1u);
    const hosted::PopupRecord &popup = hosted::popup_calls()[0];
    EXPECT_EQ(popup.menu, tray_menu);
    EXPECT_EQ(popup.owner, main_window());
    EXPECT_EQ(popup.flags, 0u);
    EXPECT_EQ(popup.foreground, main_window()) << "not foreground before the menu";
    if (place.cursor_fails) {
        EXPECT_EQ(popup.x, 0);
        EXPECT_EQ(popup.y, 0);
    } else {
        EXPECT_EQ(popup.x, 900);
        EXPECT_EQ(popup.y, 740);
    }
    ASSERT_TRUE(popup.has_params);
    EXPECT_EQ(popup.params_size, 20u);
    RECT want = place.taskbar ? bar : RECT{0, 0, 0, 0};
    EXPECT_EQ(popup.exclude.left, want.left);
    EXPECT_EQ(popup.exclude.top, want.top);
    EXPECT_EQ(popup.exclude.right, want.right);
    EXPECT_EQ(popup.exclude.bottom, want.bottom);
    EXPECT_EQ(popup.picked, 0u);
    EXPECT_TRUE(connect_checked()) << "a dismissed menu switched";
}

INSTANTIATE_TEST_SUITE_P(Places, MenuPlaceTest,
                         ::testing::Values(MenuPlace{"with_taskbar", true, false},
                                           MenuPlace{"without_taskbar", false, false},
                                           MenuPlace{"pointer_unknown", true, true}),
                         ByLabel());

TEST_F(TrayTest, MenuChoices) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("choose Connect", [] {
        hosted::answer_next_popup(IDM_CONNECT);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("look, choose Connect again", [] {
        expect_state(false);
        hosted::answer_next_popup(IDM_CONNECT);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("look, dismiss the menu", [] {
        expect_state(true);
        hosted::answer_next_popup(0);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("look, choose Quit", [] {
        expect_state(true);
        hosted::answer_next_popup(IDM_QUIT);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("never reached", [] { ADD_FAILURE() << "the program went on after Quit"; });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::steps_left(), 1u);
    ASSERT_EQ(hosted::popup_calls().size(), 4u);
    EXPECT_EQ(hosted::popup_calls()[3].picked, (UINT)IDM_QUIT);
    EXPECT_TRUE(hosted::tray_icons().empty()) << "Quit left the icon";
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
    EXPECT_TRUE(hosted::is_window(main_window())) << "the window was destroyed";
}

TEST_F(TrayTest, RefusedPictureStillSwitches) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("switch off while the shell refuses", [] {
        hosted::fail_call(hosted::Call::NotifyIconModify);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("look, switch on while it refuses", [&] {
        ASSERT_EQ(hosted::message_boxes().size(), 1u);
        const auto &box = hosted::message_boxes()[0];
        EXPECT_EQ(box.text, u"cannot set task tray icon.");
        EXPECT_EQ(box.caption, u"Error");
        EXPECT_EQ(box.style, (UINT)MB_OK);
        EXPECT_EQ(box.owner, (HWND)NULL);
        EXPECT_FALSE(connect_checked());
        EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
        // The shell keeps the picture it had.
        EXPECT_EQ(hosted::tray_icon(main_window(), 0)->icon,
                  hosted::icon_of_resource(IDI_CONNECTED));
        hosted::fail_call(hosted::Call::NotifyIconModify);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("look", [&] {
        EXPECT_EQ(hosted::message_boxes().size(), 2u);
        EXPECT_TRUE(connect_checked());
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), other})) << describe(chain());
    });
    step("copy a broken URL", [] { hosted::foreign_copy_text(copier(), u"ttp://on-again"); });
    step("look", [] { EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://on-again")); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    size_t adds = 0;
    for (const auto &call : hosted::notify_calls())
        adds += call.message == NIM_ADD;
    EXPECT_EQ(adds, 1u) << "a refused modify was followed by an add";
}

// Messages keep flowing while the menu is open: a change is repaired meanwhile.
TEST_F(TrayTest, ClipboardWorkGoesOnWhileTheMenuIsOpen) {
    bool looked = false;
    step("open the menu", [] {
        hosted::answer_next_popup(0, 2);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("copy while the menu is open",
         [] { hosted::foreign_copy_text(copier(), u"ttp://meanwhile"); });
    step("look while the menu is open", [&] {
        looked = true;
        EXPECT_EQ(hosted::popup_calls().size(), 1u);
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://meanwhile"))
            << shown(hosted::clipboard_text());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(looked);
    EXPECT_EQ(hosted::steps_left(), 0u);
}

} // namespace
