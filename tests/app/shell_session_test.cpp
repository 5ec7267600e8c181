// vorlent and the shell and session around it: a shell that restarts and
// forgets the icon, a start before the shell exists, and the end of the
// session, after which the process is ended from outside.
#include "scenario.h"

#include <functional>

using namespace scenario;

namespace {

const std::u16string broken = u"http://example.com/a\r\nb";

class ShellAndSession : public Scenario {};

struct Restart {
    const char *label;
    bool switched_off;
};

std::ostream &operator<<(std::ostream &out, const Restart &restart) {
    return out << restart.label;
}

class ShellRestart : public Scenario, public ::testing::WithParamInterface<Restart> {};

TEST_P(ShellRestart, TheIconComesBackOnceWithThePictureOfTheState) {
    bool off = GetParam().switched_off;
    if (off)
        step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("the shell restarts", [] {
        hosted::shell_restarts();
        auto icon = hosted::tray_icon(main_window(), 0);
        ASSERT_TRUE(icon.has_value()) << "the icon did not come back";
        EXPECT_EQ(icon->icon, GetParam().switched_off ? icon_disconnected : icon_connected);
        EXPECT_EQ(icon->callback_message, (UINT)WM_TRAY_CALLBACK);
        EXPECT_EQ(icon->tip, u"vorlent");
    });
    step("it announces itself again without forgetting",
         [] { PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(u"TaskbarCreated"), 0, 0); });
    step("double click on the icon that came back",
         [] { EXPECT_TRUE(hosted::user_double_clicks_icon(main_window(), 0)); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::message_boxes().empty()) << "a box for the shell's restart";
    EXPECT_EQ(connect_checked(), off) << "the double click did not reach the program";
    size_t adds = 0;
    for (const hosted::NotifyCall &call : hosted::notify_calls())
        adds += call.message == NIM_ADD && call.result;
    EXPECT_EQ(adds, 2u) << "the icon was added once at start and once after the restart";
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlived the program";
}

INSTANTIATE_TEST_SUITE_P(States, ShellRestart,
                         ::testing::Values(Restart{"connected", false},
                                           Restart{"switched_off", true}),
                         ByLabel());

TEST_F(ShellAndSession, AStartBeforeTheShellWatchesAndAddsTheIconWhenTheShellComes) {
    hosted::shell_exits();
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("copy a broken URL before the shell is there",
         [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    step("look", [] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://example.com/ab");
        EXPECT_TRUE(hosted::tray_icons().empty());
    });
    step("the shell starts", [] { hosted::shell_starts(); });
    step("look at the icon", [] {
        auto icon = hosted::tray_icon(main_window(), 0);
        ASSERT_TRUE(icon.has_value()) << "no icon once the shell came";
        EXPECT_EQ(icon->icon, icon_connected);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::message_boxes().empty());
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
}

TEST_F(ShellAndSession, ARefusedAnnouncementShowsNothingAndTheNextOneAddsTheIcon) {
    step("the shell restarts and refuses icons at first", [] {
        hosted::fail_call(hosted::Call::NotifyIconAdd);
        hosted::shell_restarts();
        EXPECT_TRUE(hosted::tray_icons().empty());
    });
    step("it announces itself again", [] {
        SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(u"TaskbarCreated"), 0, 0);
        EXPECT_TRUE(hosted::tray_icon(main_window(), 0).has_value());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::message_boxes().empty());
}

UINT taskbar_created() {
    return RegisterWindowMessageW(u"TaskbarCreated");
}

size_t adds_taken() {
    size_t adds = 0;
    for (const hosted::NotifyCall &call : hosted::notify_calls())
        adds += call.message == NIM_ADD && call.result;
    return adds;
}

// The shell's announcement queued behind WM_CLOSE comes after the teardown:
// an icon added then would outlive the process.
TEST_F(ShellAndSession, AnAnnouncementQueuedBehindTheCloseAddsNoIcon) {
    step("another program closes vorlent, then the shell announces itself", [] {
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
        hosted::shell_exits();
        hosted::shell_starts(); // keeps the announcement for the queue's turn below
        PostMessageW(HWND_BROADCAST, taskbar_created(), 0, 0);
    });
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlived the program";
    bool delivered = false;
    for (const hosted::MessageRecord &record : hosted::messages_of(main_window()))
        delivered = delivered ||
                    (record.message == taskbar_created() && record.via == hosted::Via::Dispatched);
    EXPECT_TRUE(delivered) << "the announcement never reached the window";
}

// The same after a start whose menu could not be built: the announcement
// comes while the program is on its way out.
TEST_F(ShellAndSession, AnAnnouncementAfterAFailedSetUpAddsNoIcon) {
    hosted::fail_call(hosted::Call::AppendMenuW);
    hosted::before_call(hosted::Call::GetMessageW,
                        [] { PostMessageW(HWND_BROADCAST, taskbar_created(), 0, 0); });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::message_boxes().size(), 1u);
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlived the program";
    EXPECT_EQ(adds_taken(), 1u) << "the icon was added again after the failed set-up";
}

// The shell at logon: its taskbar exists, its notification area refuses the
// first add. The watching starts at once; the icon comes with a retry.
TEST_F(ShellAndSession, ARefusedAddAtStartIsTriedAgainWhileTheWatchingGoesOn) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    hosted::fail_call(hosted::Call::NotifyIconAdd);
    hosted::add_step_at(100, "copy a broken URL before the icon is in", [&] {
        EXPECT_TRUE(hosted::tray_icons().empty());
        EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), other})) << describe(chain());
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
    });
    hosted::add_step_at(101, "look at the clipboard",
                        [] { EXPECT_EQ(hosted::clipboard_text(), u"http://example.com/ab"); });
    hosted::add_step_at(251, "look at the icon", [] {
        auto icon = hosted::tray_icon(main_window(), 0);
        ASSERT_TRUE(icon.has_value()) << "no icon after the retry";
        EXPECT_EQ(icon->icon, icon_connected);
        EXPECT_EQ(icon->callback_message, (UINT)WM_TRAY_CALLBACK);
        EXPECT_TRUE(hosted::timers().empty()) << "a timer is left once the icon is in";
        EXPECT_TRUE(hosted::user_double_clicks_icon(main_window(), 0));
    });
    hosted::add_step_at(20000, "look", [] {
        EXPECT_FALSE(connect_checked()) << "the icon that came does not switch";
        EXPECT_EQ(hosted::timers_set(), 1u) << "more than one retry, or a timer after the add";
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::message_boxes().empty());
    EXPECT_EQ(adds_taken(), 1u);
}

struct Recovery {
    const char *label;
    std::function<void()> shell; // at 1 s, while the add is refused
    DWORD icon_by;               // the icon is in by this time
};

std::ostream &operator<<(std::ostream &out, const Recovery &r) {
    return out << r.label;
}

class RefusedAtStart : public Scenario, public ::testing::WithParamInterface<Recovery> {};

TEST_P(RefusedAtStart, TheIconComesAndNoBox) {
    hosted::fail_call(hosted::Call::NotifyIconAdd, 1, true);
    hosted::add_step_at(1000, GetParam().label, [] {
        hosted::reset_faults();
        GetParam().shell();
    });
    hosted::add_step_at(GetParam().icon_by, "look at the icon", [] {
        EXPECT_TRUE(hosted::tray_icon(main_window(), 0).has_value()) << "no icon";
        EXPECT_TRUE(hosted::timers().empty()) << "a timer is left once the icon is in";
    });
    hosted::add_step_at(20000, "close", [] { PostMessageW(main_window(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(hosted::message_boxes().empty()) << "a box for a shell that came";
    EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlived the program";
}

INSTANTIATE_TEST_SUITE_P(
    Shells, RefusedAtStart,
    ::testing::Values(
        // It announces itself once it takes icons.
        Recovery{"announces_itself", [] { hosted::shell_restarts(); }, 1000},
        // Another program's broadcast while it is ready: the icon comes then.
        Recovery{"ready_and_a_broadcast",
                 [] { SendNotifyMessageW(HWND_BROADCAST, taskbar_created(), 0, 0); }, 1000},
        // Ready without a word: the next retry (1.75 s) adds it.
        Recovery{"ready_silently", [] {}, 1751},
        // The add that timed out was carried out after all: the icon is there,
        // and the retry finds it instead of adding a second one.
        Recovery{"late_add_carried_out",
                 [] {
                     NOTIFYICONDATAW data = {};
                     data.cbSize = sizeof data;
                     data.hWnd = main_window();
                     data.uFlags = NIF_ICON;
                     data.hIcon = icon_connected;
                     Shell_NotifyIconW(NIM_ADD, &data);
                 },
                 1751},
        // It crashes: no box, the icon comes when it starts again.
        Recovery{"gone_and_back",
                 [] {
                     hosted::shell_exits();
                     hosted::add_step_at(9000, "the shell starts", [] { hosted::shell_starts(); });
                 },
                 9001}),
    ByLabel());

// A WM_TIMER with the tray retry's id that another program posts while no
// add waits changes nothing.
TEST_F(ShellAndSession, AStrayTrayRetryTimerDoesNothing) {
    step("another program posts the timer",
         [] { PostMessageW(main_window(), WM_TIMER, TRAY_RETRY_TIMER, 0); });
    size_t calls = 0;
    step("look", [&] { calls = hosted::notify_calls().size(); });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(calls, 1u) << "the stray timer reached the shell";
    EXPECT_TRUE(hosted::message_boxes().empty());
}

// The menu fails while the add waits: the set-up fails as ever, no retry is left.
TEST_F(ShellAndSession, AFailedMenuEndsAWaitingRetry) {
    hosted::fail_call(hosted::Call::NotifyIconAdd);
    hosted::fail_call(hosted::Call::AppendMenuW);
    hosted::add_step_at(60000, "never reached", [] { ADD_FAILURE() << "the loop kept running"; });
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(hosted::message_boxes().size(), 1u);
    EXPECT_EQ(hosted::message_boxes()[0].text, u"cannot create task tray menu.");
    EXPECT_TRUE(hosted::timers().empty());
    EXPECT_TRUE(hosted::tray_icons().empty());
}

// Elevated, the window must let a shell of normal rights announce itself.
TEST_F(ShellAndSession, TheWindowLetsTheShellsAnnouncementThrough) {
    bool allowed = false;
    step("look", [&] {
        allowed = hosted::message_allowed_through_filter(main_window(), taskbar_created());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(allowed) << "TaskbarCreated is not let through the window's message filter";
}

TEST_F(ShellAndSession, TheEndOfTheSessionLeavesTheChainBeforeTheProcessIsEnded) {
    HWND behind = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("the session ends, then the system ends the process", [] {
        EXPECT_TRUE(hosted::end_session(ENDSESSION_CLOSEAPP));
        EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon outlives the session";
        hosted::terminate_program();
    });
    EXPECT_THROW(run_program(), hosted::ProgramTerminated);
    EXPECT_EQ(hosted::clipboard_viewer(), behind) << "the chain was not handed on";
    int draws = hosted::foreign_viewer_draws(behind);
    ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
    EXPECT_EQ(hosted::foreign_viewer_draws(behind), draws + 1)
        << "the member behind vorlent hears no change";
}

TEST_F(ShellAndSession, ACancelledEndOfSessionChangesNothing) {
    HWND refusing = desktop_test::make_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_QUERYENDSESSION ? FALSE : DefWindowProcW(w, m, wp, lp);
    });
    ASSERT_NE(refusing, (HWND)NULL);
    step("a program refuses the end of the session", [] { EXPECT_FALSE(hosted::end_session(0)); });
    step("copy a broken URL", [] { ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken)); });
    step("look", [] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://example.com/ab");
        EXPECT_TRUE(hosted::tray_icon(main_window(), 0).has_value());
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    bool agreed = false;
    for (const hosted::DefWindowProcCall &call : hosted::def_window_proc_calls_of(main_window()))
        agreed = agreed || (call.message == WM_QUERYENDSESSION && call.result == TRUE);
    EXPECT_TRUE(agreed) << "the query was not answered by the default procedure";
}

} // namespace
