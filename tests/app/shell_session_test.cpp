// vorlent and the shell and session around it: a shell that restarts and
// forgets the icon, a start before the shell exists, and the end of the
// session, after which the process is ended from outside.
#include "scenario.h"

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
                         [](const auto &info) { return std::string(info.param.label); });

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
