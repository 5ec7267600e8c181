// Orders of steps that no other test holds: each of these, changed, would
// be a fault for the user or for the other members of the chain.
#include "scenario.h"

using namespace scenario;

namespace {

using scenario::operator<<;

using PinnedOrderTest = Scenario;

// Where in the message log a record is, npos when it is not there.
size_t index_of(UINT message, HWND window, hosted::Via via, size_t from = 0) {
    const auto &log = hosted::message_log();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].message == message && log[i].window == window && log[i].via == via)
            return i;
    }
    return std::string::npos;
}

// The check of a change is in the queue before the notice goes down the
// chain: whatever the members behind do with it (copy again, end vorlent,
// hang), this change is already booked.
TEST_F(PinnedOrderTest, TheCheckIsPostedBeforeTheNoticeGoesDownTheChain) {
    HWND successor = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("copy a broken URL", [] {
        hosted::clear_message_log();
        hosted::foreign_copy_text(copier(), u"ttp://booked");
    });
    step("look", [=] {
        size_t notice = index_of(WM_DRAWCLIPBOARD, main_window(), hosted::Via::Sent);
        ASSERT_NE(notice, std::string::npos) << "vorlent heard of no change";
        size_t check = index_of(WM_CLIPBOARD_CHECK, main_window(), hosted::Via::Posted, notice);
        size_t forward = index_of(WM_DRAWCLIPBOARD, successor, hosted::Via::Sent, notice);
        ASSERT_NE(check, std::string::npos) << "no check posted";
        ASSERT_NE(forward, std::string::npos) << "the notice did not go on";
        EXPECT_LT(check, forward) << "the notice went on before the check was posted";
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://booked"));
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

// The switch tells the user of a picture it could not set with a box, whose
// loop handles messages: switching off leaves the chain first, so no copy
// made while the box is up is touched; switching on joins last, so the
// clipboard is not watched while the user reads that the switch failed.
struct SwitchRow {
    const char *label;
    bool start_on;
};

class ConnectSwitch : public PinnedOrderTest, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(ConnectSwitch, IsOutOfTheChainWhileItsPictureFails) {
    const SwitchRow &row = GetParam();
    if (!row.start_on)
        step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("switch, the picture refused", [] {
        hosted::fail_call(hosted::Call::NotifyIconModify);
        hosted::answer_next_box(IDOK, 1);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("inside the box: look, copy", [] {
        ASSERT_EQ(hosted::message_boxes().size(), 1u) << "no box about the picture";
        auto walk = chain();
        EXPECT_EQ(std::count(walk.begin(), walk.end(), main_window()), 0)
            << "in the chain while the box is up: " << describe(walk);
        hosted::foreign_copy_text(copier(), u"ttp://while-the-box-is-up");
    });
    step("look", [&] {
        if (row.start_on) {
            EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"ttp://while-the-box-is-up"))
                << "switched off, yet the copy was repaired";
            EXPECT_FALSE(connect_checked());
        } else {
            EXPECT_TRUE(connect_checked());
        }
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConnectSwitch,
    ::testing::Values(SwitchRow{"switching off: leave before the picture", true},
                      SwitchRow{"switching on: the picture before the join", false}),
    ByLabel());

// A window destroyed without WM_CLOSE (by the system) leaves nothing behind:
// no icon, and the chain goes on to our successor instead of ending at us.
TEST_F(PinnedOrderTest, WmDestroyAloneTakesDownTheIconAndHandsOnTheChain) {
    HWND successor = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("the window is destroyed", [] { ASSERT_TRUE(hosted::destroy_window(main_window())); });
    step("look, end the process", [=] {
        EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlived the window";
        EXPECT_EQ(hosted::clipboard_viewer(), successor) << describe(chain());
        hosted::foreign_copy_text(copier(), u"ttp://after");
        EXPECT_EQ(hosted::foreign_viewer_draws(successor), 2) << "the successor went deaf";
        hosted::terminate_program();
    });
    EXPECT_THROW(run_program(), hosted::ProgramTerminated);
}

// "Quit" ends by the road every other program takes, a posted WM_CLOSE: the
// messages already waiting are handled first, and the teardown does not run
// inside the command.
TEST_F(PinnedOrderTest, QuitEndsThroughAPostedWmClose) {
    step("pick Quit", [] {
        hosted::clear_message_log();
        hosted::answer_next_popup(IDM_QUIT);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("never reached", [] { ADD_FAILURE() << "Quit did not end the program"; });
    EXPECT_EQ(run_program(), 0);
    size_t posted = index_of(WM_CLOSE, main_window(), hosted::Via::Posted);
    size_t delivered = index_of(WM_CLOSE, main_window(), hosted::Via::Dispatched);
    EXPECT_NE(posted, std::string::npos) << "WM_CLOSE was not posted";
    ASSERT_NE(delivered, std::string::npos) << "WM_CLOSE did not come from the queue";
    EXPECT_EQ(hosted::message_log()[delivered].depth, 0) << "nested in another message";
    EXPECT_EQ(index_of(WM_CLOSE, main_window(), hosted::Via::Sent), std::string::npos);
    EXPECT_TRUE(hosted::tray_icons().empty());
}

// After the menu returns the program adds nothing to its queue: the pick
// comes from the platform alone, once.
struct PopupRow {
    const char *label;
    UINT pick;
    size_t posted; // to vorlent's window from the right click on
};

class PopupMenu : public PinnedOrderTest, public ::testing::WithParamInterface<PopupRow> {};

TEST_P(PopupMenu, PostsNothingAfterItReturns) {
    const PopupRow &row = GetParam();
    step("open the menu", [&] {
        hosted::clear_message_log();
        hosted::answer_next_popup(row.pick);
        hosted::user_right_clicks_icon(main_window(), 0);
    });
    step("look", [&] {
        size_t posted = 0;
        for (const auto &record : hosted::messages_of(main_window()))
            posted += record.via == hosted::Via::Posted;
        EXPECT_EQ(posted, row.posted);
        EXPECT_EQ(connect_checked(), row.pick == 0);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(Picks, PopupMenu,
                         ::testing::Values(PopupRow{"dismissed", 0, 0},
                                           PopupRow{"Connect picked", IDM_CONNECT, 1}),
                         ByLabel());

// A leave that did not take leaves vorlent at the head; the join that
// follows gets vorlent itself back from the platform, and following itself
// would send every notice round in circles.
TEST_F(PinnedOrderTest, AfterALeaveThatDidNotTakeTheJoinNeverFollowsItself) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("switch off; the platform refuses the leave", [] {
        hosted::fail_call(hosted::Call::ChangeClipboardChain);
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("switch on", [] {
        EXPECT_EQ(hosted::clipboard_viewer(), main_window()) << "the leave took after all";
        hosted::user_double_clicks_icon(main_window(), 0);
        EXPECT_NE(next_viewer, main_window()) << "vorlent follows itself";
    });
    step("copy a broken URL",
         [] { EXPECT_NO_THROW(hosted::foreign_copy_text(copier(), u"ttp://once")); });
    step("look", [] { EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://once")); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::foreign_viewer_draws(other), 1) << "only its own joining reached it";
}

// Only the retry's own timer id is the retry: a WM_TIMER with another id
// (a timer of another part of vorlent, or one another program posts) leaves
// the waiting try as it was, to come at its own time.
TEST_F(PinnedOrderTest, OnlyTheRetryTimersIdRunsTheRetry) {
    HWND holder = hosted::create_foreign_window(u"holder", u"holder");
    hosted::add_step_at(100, "copy, then another program opens the clipboard", [=] {
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://waiting/\r\nx"));
        ASSERT_TRUE(hosted::foreign_open_clipboard(holder));
    });
    hosted::add_step_at(110, "WM_TIMER with another id while the try waits", [] {
        ASSERT_EQ(hosted::timers().size(), 1u) << "no try is waiting";
        DWORD due = hosted::timers()[0].due;
        int opens = hosted::calls_made(hosted::Call::OpenClipboard);
        const UINT_PTR others[] = {CLIPBOARD_RETRY_TIMER + 1, CLIPBOARD_RETRY_TIMER + 2, 0x7A11};
        for (UINT_PTR id : others)
            SendMessageW(main_window(), WM_TIMER, id, 0);
        EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard), opens) << "a try ran";
        ASSERT_EQ(hosted::timers().size(), 1u) << "the waiting try is gone";
        EXPECT_EQ(hosted::timers()[0].due, due) << "the waiting try was moved";
        hosted::foreign_close_clipboard();
    });
    hosted::add_step_at(121, "look after the try", [] {
        EXPECT_EQ(hosted::clipboard_text(), std::u16string(u"http://waiting/x"));
    });
    hosted::add_step_at(200, "another program closes vorlent",
                        [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(run_program(), 0);
}

// The owner test comes before the privacy marks: the check that follows
// vorlent's own replacement, and every later one while the replacement
// stays, costs no look-up of the marks.
TEST_F(PinnedOrderTest, OurOwnContentCostsNoLookUpOfTheMarks) {
    int lookups = 0, reads = 0, opens = 0;
    step("copy a broken URL whose history mark allows it", [&] {
        lookups = hosted::calls_made(hosted::Call::IsClipboardFormatAvailable);
        reads = hosted::calls_made(hosted::Call::GetClipboardData);
        DWORD allowed = 1;
        ASSERT_TRUE(hosted::foreign_copy(
            copier(), {hosted::unicode_text(u"ttp://allowed/\r\nx"),
                       hosted::raw_format(RegisterClipboardFormatW(u"CanIncludeInClipboardHistory"),
                                          std::string((const char *)&allowed, sizeof allowed))}));
    });
    step("look, then check once more", [&] {
        ASSERT_EQ(hosted::clipboard_text(), std::u16string(u"http://allowed/x"));
        // The copy's check looked up the three marks and read the one there
        // and the text; the check of the replacement looked up nothing.
        EXPECT_EQ(hosted::calls_made(hosted::Call::IsClipboardFormatAvailable) - lookups, 3);
        EXPECT_EQ(hosted::calls_made(hosted::Call::GetClipboardData) - reads, 2);
        lookups = hosted::calls_made(hosted::Call::IsClipboardFormatAvailable);
        reads = hosted::calls_made(hosted::Call::GetClipboardData);
        opens = hosted::calls_made(hosted::Call::OpenClipboard);
        SendMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0);
        EXPECT_EQ(hosted::calls_made(hosted::Call::OpenClipboard) - opens, 1);
        EXPECT_EQ(hosted::calls_made(hosted::Call::IsClipboardFormatAvailable), lookups);
        EXPECT_EQ(hosted::calls_made(hosted::Call::GetClipboardData), reads);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

} // namespace
