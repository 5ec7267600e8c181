// The hosted modal loops: a message box and a popup menu deliver posted
// messages while open, end at WM_QUIT and leave it for the loop outside.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

class Modal : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        owner = make_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER)
                ++posted_seen;
            if (m == WM_COMMAND)
                commands.push_back(wp);
            return DefWindowProcW(w, m, wp, lp);
        });
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | MF_CHECKED, 0x101, u"&Connect");
        AppendMenuW(menu, MF_STRING, 0x100, u"&Quit");
    }
    HWND owner = NULL;
    HMENU menu = NULL;
    int posted_seen = 0;
    std::vector<WPARAM> commands;
    TPMPARAMS params = {sizeof(TPMPARAMS), {0, 0, 0, 0}};
};

TEST_F(Modal, ABoxIsRecordedAndAnsweredOkAtOnceByDefault) {
    EXPECT_EQ(MessageBoxW(NULL, u"cannot register class", u"Error", MB_ICONERROR), IDOK);
    ASSERT_EQ(hosted::message_boxes().size(), 1u);
    const hosted::BoxRecord &box = hosted::message_boxes()[0];
    EXPECT_EQ(box.owner, (HWND)NULL);
    EXPECT_TRUE(box.text == u"cannot register class" && box.caption == u"Error");
    EXPECT_EQ(box.style, (UINT)MB_ICONERROR);
    EXPECT_EQ(box.result, IDOK);
    EXPECT_EQ(hosted::steps_run().size(), 0u) << "no step runs for a box closed at once";
}

TEST_F(Modal, ABoxDeliversPostedMessagesWhileOpenAndRunsItsSteps) {
    PostMessageW(owner, WM_USER, 0, 0);
    hosted::add_step("post another", [&] { PostMessageW(owner, WM_USER, 0, 0); });
    hosted::answer_next_box(2, 1); // IDCANCEL after one step
    EXPECT_EQ(MessageBoxW(NULL, u"t", u"c", MB_OK), 2);
    EXPECT_EQ(posted_seen, 2) << "both posted messages were delivered by the box's loop";
    EXPECT_EQ(hosted::steps_left(), 0u);
}

TEST_F(Modal, ABoxToldToWaitWithNoStepLeftFailsLoudly) {
    hosted::answer_next_box(IDOK, 1);
    EXPECT_THROW(MessageBoxW(NULL, u"t", u"c", MB_OK), hosted::WouldWaitForever);
}

TEST_F(Modal, QuitEndsABoxAndIsPostedAgainForTheOuterLoop) {
    PostMessageW(owner, WM_USER, 0, 0);
    PostQuitMessage(5);
    hosted::answer_next_box(IDOK, 3); // the user would take long; the quit comes first
    EXPECT_EQ(MessageBoxW(NULL, u"t", u"c", MB_OK), 0);
    EXPECT_TRUE(hosted::message_boxes()[0].ended_by_quit);
    EXPECT_EQ(posted_seen, 1) << "posted messages before the quit were delivered";
    EXPECT_TRUE(hosted::quit_pending()) << "re-posted";
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), 0);
    EXPECT_EQ(msg.wParam, (WPARAM)5);
}

TEST_F(Modal, ABoxWithADestroyedOwnerIsNotShown) {
    HWND gone = make_window(default_proc);
    hosted::destroy_window(gone);
    EXPECT_EQ(MessageBoxW(gone, u"t", u"c", MB_OK), 0);
    EXPECT_TRUE(hosted::message_boxes().empty());
}

TEST_F(Modal, APickIsPostedAsWmCommandAfterTheMenuClosed) {
    SetForegroundWindow(owner);
    params.rcExclude = RECT{0, 728, 1024, 768};
    hosted::answer_next_popup(0x100);
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 30, 40, owner, &params));
    EXPECT_TRUE(commands.empty()) << "not sent while the menu is open";
    ASSERT_EQ(hosted::queued_messages().size(), 1u);
    MSG queued = hosted::queued_messages()[0];
    EXPECT_TRUE(queued.hwnd == owner && queued.message == WM_COMMAND && queued.wParam == 0x100 &&
                queued.lParam == 0)
        << "message " << queued.message << " wParam " << queued.wParam;
    ASSERT_EQ(hosted::popup_calls().size(), 1u);
    const hosted::PopupRecord &call = hosted::popup_calls()[0];
    EXPECT_TRUE(call.menu == menu && call.flags == 0 && call.x == 30 && call.y == 40);
    EXPECT_TRUE(call.owner == owner && call.foreground == owner);
    EXPECT_TRUE(call.has_params && call.params_size == 20u);
    EXPECT_EQ(call.exclude.top, 728);
    EXPECT_EQ(call.picked, 0x100u);
}

TEST_F(Modal, ADismissedMenuPostsNothingAndTheOwnerHearsTheMenuLoop) {
    hosted::clear_message_log();
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 0, 0, owner, NULL)) << "dismissed by default";
    EXPECT_TRUE(hosted::queued_messages().empty());
    std::vector<UINT> notices;
    for (const hosted::MessageRecord &record : hosted::messages_of(owner))
        notices.push_back(record.message);
    EXPECT_EQ(notices, (std::vector<UINT>{0x0211, 0x0117, 0x0212}))
        << "WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP";
}

TEST_F(Modal, AnOpenMenuDeliversPostedMessagesAndEndsAtQuit) {
    PostMessageW(owner, WM_USER, 0, 0);
    hosted::add_step("post and quit", [&] {
        PostMessageW(owner, WM_USER, 0, 0);
        PostQuitMessage(0);
    });
    hosted::answer_next_popup(0x101, 2);
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 0, 0, owner, &params));
    EXPECT_EQ(posted_seen, 2);
    EXPECT_TRUE(hosted::popup_calls()[0].ended_by_quit);
    EXPECT_EQ(hosted::popup_calls()[0].picked, 0u) << "no choice once quit ended it";
    EXPECT_TRUE(hosted::quit_pending());
    EXPECT_TRUE(hosted::queued_messages().empty());
}

TEST_F(Modal, MenusRefuseBadPlacementUnknownMenusAndUnknownPicks) {
    TPMPARAMS wrong = {19, {0, 0, 0, 0}};
    EXPECT_FALSE(TrackPopupMenuEx(menu, 0, 0, 0, owner, &wrong));
    EXPECT_FALSE(TrackPopupMenuEx(reinterpret_cast<HMENU>(0x77), 0, 0, 0, owner, &params));
    hosted::answer_next_popup(0x555);
    EXPECT_THROW(TrackPopupMenuEx(menu, 0, 0, 0, owner, &params), std::logic_error);
    EXPECT_EQ(hosted::popup_calls().size(), 3u) << "refused calls are recorded too";
}

TEST_F(Modal, ABoxInsideAMenuStillDeliversAndReturns) {
    hosted::add_step("a box from a posted message", [&] { PostMessageW(owner, WM_USER, 0, 0); });
    HWND boxer = make_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER)
            MessageBoxW(NULL, u"inner", u"Error", MB_OK);
        return DefWindowProcW(w, m, wp, lp);
    });
    PostMessageW(boxer, WM_USER, 0, 0);
    hosted::answer_next_popup(0, 1);
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 0, 0, owner, &params));
    EXPECT_EQ(hosted::message_boxes().size(), 1u);
    EXPECT_EQ(posted_seen, 1);
}

} // namespace
