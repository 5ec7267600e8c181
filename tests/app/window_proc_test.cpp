// The window procedure as other programs and the platform reach it: commands
// with stray bits, messages it does not list, painting, and teardown.
#include "scenario.h"

#include <algorithm>

using namespace scenario;

namespace {

using scenario::operator<<;

using WindowProcTest = Scenario;

size_t def_calls_for(UINT message) {
    size_t n = 0;
    for (const auto &call : hosted::def_window_proc_calls_of(main_window()))
        n += call.message == message;
    return n;
}

TEST_F(WindowProcTest, CommandsWithOtherBitsDoNothing) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    std::vector<WPARAM> values = {
        (WPARAM)IDM_QUIT | (1u << 16),
        (WPARAM)IDM_CONNECT | (1u << 16),
        (WPARAM)IDM_CONNECT | 0xFFFF0000u,
        (WPARAM)IDM_QUIT | 0x80000000u,
        0x102,
        0,
    };
    if (sizeof(WPARAM) == 8) {
        values.push_back((WPARAM)IDM_CONNECT | ((WPARAM)1 << 32));
        values.push_back((WPARAM)IDM_QUIT | ((WPARAM)1 << 63));
    }
    step("send the commands", [&] {
        for (WPARAM value : values) {
            SCOPED_TRACE("wParam 0x" + std::to_string(value));
            size_t queued = hosted::queued_messages().size();
            EXPECT_EQ(SendMessageW(main_window(), WM_COMMAND, value, 0), 0);
            EXPECT_EQ(hosted::queued_messages().size(), queued) << "something was posted";
            EXPECT_TRUE(connect_checked()) << "the switch ran";
            EXPECT_EQ(chain(), (std::vector<HWND>{main_window(), other})) << describe(chain());
            EXPECT_TRUE(hosted::tray_icon(main_window(), 0).has_value());
            EXPECT_FALSE(hosted::quit_pending());
        }
        EXPECT_EQ(def_calls_for(WM_COMMAND), 0u) << "a command reached DefWindowProcW";
    });
    step("the plain commands still work", [] {
        EXPECT_EQ(SendMessageW(main_window(), WM_COMMAND, IDM_CONNECT, 0), 0);
        EXPECT_FALSE(connect_checked());
        PostMessageW(main_window(), WM_COMMAND, IDM_QUIT, 0);
    });
    step("never reached", [] { ADD_FAILURE() << "IDM_QUIT did not end the program"; });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::steps_left(), 1u);
    EXPECT_TRUE(hosted::tray_icons().empty());
}

TEST_F(WindowProcTest, UnlistedMessagesGetDefWindowProcResult) {
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    };
    const Case cases[] = {
        {WM_SIZE, 0, (100 << 16) | 100},
        {WM_MOVE, 0, (20 << 16) | 10},
        {WM_NULL, 7, 9},
        {WM_USER + 1, 1, 2},
        {0x1402, 3, 4}, // just past the program's private messages
        {WM_CAPTURECHANGED, 0, 0},
    };
    step("send them", [&] {
        for (const Case &c : cases) {
            SCOPED_TRACE("message 0x" + std::to_string(c.message));
            size_t before = hosted::def_window_proc_calls_of(main_window()).size();
            LRESULT result = SendMessageW(main_window(), c.message, c.wparam, c.lparam);
            auto calls = hosted::def_window_proc_calls_of(main_window());
            ASSERT_EQ(calls.size(), before + 1) << "DefWindowProcW not called once";
            EXPECT_EQ(calls.back().message, c.message);
            EXPECT_EQ(calls.back().wparam, c.wparam);
            EXPECT_EQ(calls.back().lparam, c.lparam);
            EXPECT_EQ(result, calls.back().result) << "not DefWindowProcW's result";
        }
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

TEST_F(WindowProcTest, PaintValidatesAndDrawsNothing) {
    bool painted = false;
    step("invalidate the window", [] {
        hosted::clear_message_log();
        ASSERT_TRUE(hosted::invalidate_window(main_window()));
    });
    step("look", [&] {
        auto info = hosted::window_info(main_window());
        EXPECT_FALSE(info->needs_paint) << "WM_PAINT did not validate";
        for (const auto &record : hosted::messages_of(main_window()))
            painted |= record.message == WM_PAINT;
        EXPECT_TRUE(painted) << "no WM_PAINT came";
        EXPECT_EQ(def_calls_for(WM_PAINT), 0u) << "WM_PAINT reached DefWindowProcW";
        EXPECT_FALSE(info->visible);
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(painted);
}

TEST_F(WindowProcTest, TeardownTwice) {
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    HWND later = NULL;
    step("close, then destroy, then close again", [&] {
        HWND window = main_window();
        EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
        EXPECT_TRUE(hosted::tray_icons().empty()) << "the icon stayed";
        EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
        EXPECT_TRUE(hosted::quit_pending());
        // A member that joins now must keep its place through the second teardown.
        later = join_viewer(hosted::ViewerBehaviour::Forwards);
        size_t notify = hosted::notify_calls().size();
        EXPECT_EQ(SendMessageW(window, WM_DESTROY, 0, 0), 0);
        EXPECT_EQ(chain(), (std::vector<HWND>{later, other})) << describe(chain());
        EXPECT_EQ(hosted::foreign_viewer_next(later), other);
        EXPECT_TRUE(hosted::tray_icons().empty());
        for (size_t i = notify; i < hosted::notify_calls().size(); ++i) {
            EXPECT_EQ(hosted::notify_calls()[i].message, (DWORD)NIM_DELETE)
                << "the second teardown did more than remove";
        }
        EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(chain(), (std::vector<HWND>{later, other})) << describe(chain());
        EXPECT_EQ(def_calls_for(WM_CLOSE) + def_calls_for(WM_DESTROY), 0u);
    });
    step("never reached", [] { ADD_FAILURE() << "the loop went on after WM_CLOSE"; });
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(hosted::steps_left(), 1u);
    EXPECT_EQ(hosted::quit_code(), 0);
}

struct CloseCase {
    const char *label;
    bool sent; // else posted
};

class CloseFromAnotherProgram : public WindowProcTest,
                                public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseFromAnotherProgram, EndsTheLoopAndLeavesTheWindow) {
    const bool sent = GetParam().sent;
    HWND other = join_viewer(hosted::ViewerBehaviour::Forwards);
    step("another program closes vorlent", [&] {
        if (sent)
            SendMessageW(main_window(), WM_CLOSE, 0, 0);
        else
            PostMessageW(main_window(), WM_CLOSE, 0, 0);
    });
    step("never reached", [] { ADD_FAILURE() << "the loop went on after WM_CLOSE"; });
    EXPECT_EQ(run_program(), 0);
    HWND window = main_window();
    ASSERT_NE(window, (HWND)NULL) << "the window is gone";
    EXPECT_FALSE(hosted::window_info(window)->destroyed) << "the window was destroyed";
    EXPECT_TRUE(hosted::tray_icons().empty());
    EXPECT_EQ(chain(), std::vector<HWND>{other}) << describe(chain());
    EXPECT_EQ(hosted::steps_left(), 1u);
}

INSTANTIATE_TEST_SUITE_P(WmClose, CloseFromAnotherProgram,
                         ::testing::Values(CloseCase{"posted", false}, CloseCase{"sent", true}),
                         ByLabel());

// Switched off, vorlent is no member of the chain and looks at nothing,
// whoever knocks: a member in front that missed its leave and still passes
// it the changes, a check that another program posts or sends, a change
// notice that another program sends. Switched on again, it repairs the next
// copy, and no notice goes round between it and that member.
struct Knock {
    const char *label;
    bool missed_leave; // a member in front of vorlent that misses its leave
    void (*knock)();   // after a broken URL is copied while off
};

class SwitchedOff : public WindowProcTest, public ::testing::WithParamInterface<Knock> {};

TEST_P(SwitchedOff, AKnockExaminesNothingAndStartsNothing) {
    const std::u16string broken = u"http://example.com/a\r\nb";
    HWND behind = join_viewer(hosted::ViewerBehaviour::Forwards);
    support::ChainMember front;
    front.misses_leaves = true;
    int opens = 0, front_draws = 0, behind_draws = 0;
    size_t timers = 0;
    if (GetParam().missed_leave)
        step("a member joins in front", [&] { join_member(front, u"front"); });
    step("switch off", [] { hosted::user_double_clicks_icon(main_window(), 0); });
    step("copy a broken URL while off; the knock", [&] {
        EXPECT_FALSE(connect_checked());
        opens = hosted::clipboard_opens_by(main_window());
        timers = hosted::timers_set();
        front_draws = front.draws();
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), broken));
        GetParam().knock();
    });
    step("look, switch on", [&] {
        EXPECT_EQ(hosted::clipboard_text(), broken) << "repaired while off";
        EXPECT_EQ(hosted::clipboard_owner(), copier());
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()), opens) << "examined while off";
        EXPECT_EQ(hosted::timers_set(), timers) << "a timer was set while off";
        if (GetParam().missed_leave) {
            EXPECT_EQ(front.next, main_window()) << "the member heard of the leave";
            EXPECT_EQ(front.draws(), front_draws + 1);
        }
        hosted::user_double_clicks_icon(main_window(), 0);
    });
    step("look; copy a broken URL", [&] {
        // Joining looks at what is on the clipboard.
        EXPECT_EQ(hosted::clipboard_text(), u"http://example.com/ab")
            << shown(hosted::clipboard_text());
        front_draws = front.draws();
        behind_draws = hosted::foreign_viewer_draws(behind);
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://on-again/\r\nx"));
    });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"http://on-again/x")
            << shown(hosted::clipboard_text());
        EXPECT_EQ(front.came_round, 0) << "a notice went round";
        // The copy and its repair.
        EXPECT_EQ(hosted::foreign_viewer_draws(behind), behind_draws + 2);
        auto walk = chain();
        EXPECT_EQ(walk.front(), main_window()) << describe(walk);
        if (GetParam().missed_leave) {
            // It still follows vorlent, and vorlent follows it: what comes
            // back round goes no further, and vorlent passes the change to
            // the member behind, whom nobody else reaches.
            EXPECT_EQ(front.draws(), front_draws + 2);
            EXPECT_EQ(heard_twice(front, 0), "");
        } else {
            EXPECT_EQ(std::count(walk.begin(), walk.end(), main_window()), 1) << describe(walk);
            EXPECT_EQ(walk, (std::vector<HWND>{main_window(), behind})) << describe(walk);
        }
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Knocks, SwitchedOff,
    ::testing::Values(Knock{"a_member_in_front_missed_the_leave", true, [] {}},
                      Knock{"another_program_posts_and_sends_a_check", false,
                            [] {
                                EXPECT_TRUE(PostMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0));
                                EXPECT_EQ(SendMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0), 0);
                            }},
                      Knock{"another_program_sends_a_change_notice", false,
                            [] {
                                EXPECT_EQ(SendMessageW(main_window(), WM_DRAWCLIPBOARD, 0, 0), 0);
                            }}),
    ByLabel());

// A check vorlent posted before the switch-off still runs, once; one that
// another program posts beside it does not.
TEST_F(WindowProcTest, OurQueuedCheckRunsOnceBesideAForgedOne) {
    join_viewer(hosted::ViewerBehaviour::Forwards);
    int opens = 0;
    step("switch off, copy before the switch is handled, another program posts a check", [&] {
        opens = hosted::clipboard_opens_by(main_window());
        hosted::user_double_clicks_icon(main_window(), 0);
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://queued"));
        EXPECT_TRUE(PostMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0));
    });
    step("copy while off, another program posts a check", [&] {
        EXPECT_FALSE(connect_checked());
        EXPECT_EQ(hosted::clipboard_text(), u"http://queued") << shown(hosted::clipboard_text());
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()) - opens, 1) << "checks that ran";
        ASSERT_TRUE(hosted::foreign_copy_text(copier(), u"ttp://off"));
        EXPECT_TRUE(PostMessageW(main_window(), WM_CLIPBOARD_CHECK, 0, 0));
    });
    step("look", [&] {
        EXPECT_EQ(hosted::clipboard_text(), u"ttp://off") << "repaired while off";
        EXPECT_EQ(hosted::clipboard_opens_by(main_window()) - opens, 1) << "checks that ran";
    });
    close_step();
    EXPECT_EQ(run_program(), 0);
}

} // namespace
