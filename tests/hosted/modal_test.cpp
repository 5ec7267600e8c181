// What only the hosted modal loops can show: their records, the default
// answer, loud failures and a box nested in a menu. The rules of modal
// loops are in tests/platform, run on both platforms.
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
            return DefWindowProcW(w, m, wp, lp);
        });
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | MF_CHECKED, 0x101, u"&Connect");
        AppendMenuW(menu, MF_STRING, 0x100, u"&Quit");
    }
    HWND owner = NULL;
    HMENU menu = NULL;
    int posted_seen = 0;
    TPMPARAMS params = {sizeof(TPMPARAMS), {0, 0, 0, 0}};
};

// Host only: the record of boxes and the default answer.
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

// Host only: the desktop's loud failure.
TEST_F(Modal, ABoxToldToWaitWithNoStepLeftFailsLoudly) {
    hosted::answer_next_box(IDOK, 1);
    EXPECT_THROW(MessageBoxW(NULL, u"t", u"c", MB_OK), hosted::WouldWaitForever);
}

// Host only: the record of the call. (That the pick comes as a posted
// WM_COMMAND once the menu closed is a rule of the platform, in its suite.)
TEST_F(Modal, AMenuCallIsRecordedWithItsPlacementOwnerAndPick) {
    SetForegroundWindow(owner);
    params.rcExclude = RECT{0, 728, 1024, 768};
    hosted::answer_next_popup(0x100);
    EXPECT_TRUE(TrackPopupMenuEx(menu, 0, 30, 40, owner, &params));
    ASSERT_EQ(hosted::popup_calls().size(), 1u);
    const hosted::PopupRecord &call = hosted::popup_calls()[0];
    EXPECT_TRUE(call.menu == menu && call.flags == 0 && call.x == 30 && call.y == 40);
    EXPECT_TRUE(call.owner == owner && call.foreground == owner);
    EXPECT_TRUE(call.has_params && call.params_size == 20u);
    EXPECT_EQ(call.exclude.top, 728);
    EXPECT_EQ(call.picked, 0x100u);
    EXPECT_EQ(call.result, TRUE);
}

// Host only: an unknown pick, and the record of refused calls. (What the
// platform refuses is in its suite.)
TEST_F(Modal, AnUnknownPickFailsLoudlyAndRefusedCallsAreRecorded) {
    TPMPARAMS wrong = {19, {0, 0, 0, 0}};
    TrackPopupMenuEx(menu, 0, 0, 0, owner, &wrong);
    TrackPopupMenuEx(reinterpret_cast<HMENU>(0x77), 0, 0, 0, owner, &params);
    hosted::answer_next_popup(0x555);
    EXPECT_THROW(TrackPopupMenuEx(menu, 0, 0, 0, owner, &params), std::logic_error);
    ASSERT_EQ(hosted::popup_calls().size(), 3u) << "refused calls are recorded too";
    EXPECT_EQ(hosted::popup_calls()[0].params_size, 19u);
    EXPECT_EQ(hosted::popup_calls()[0].result, FALSE);
    EXPECT_EQ(hosted::popup_calls()[1].result, FALSE);
}

// Host only: a box inside a menu needs the scripted user of both.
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
