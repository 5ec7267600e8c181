// Timers on the test clock: WM_TIMER after posted messages and painting, one
// message for expiries nobody took, setting anew restarts the interval,
// KillTimer ends it, and a waiting loop moves the clock on to whatever is
// due first, a timer or a timed step.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

struct Fetched {
    UINT message;
    WPARAM wparam;
    DWORD at;
};

class Timers : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        window = make_window(default_proc);
    }
    // Fetches until WM_QUIT; what came, with the clock at each.
    std::vector<Fetched> run_loop() {
        std::vector<Fetched> fetched;
        MSG msg;
        while (GetMessageW(&msg, NULL, 0, 0) > 0) {
            fetched.push_back(Fetched{msg.message, msg.wParam, hosted::clock_ms()});
            DispatchMessageW(&msg);
        }
        return fetched;
    }
    HWND window = NULL;
};

TEST_F(Timers, TimerComesAfterPostedMessagesAndPaintingAtItsTime) {
    ASSERT_EQ(SetTimer(window, 5, 30, NULL), (UINT_PTR)5);
    PostMessageW(window, WM_USER, 0, 0);
    hosted::invalidate_window(window);
    hosted::add_step_at(100, "end", [] { PostQuitMessage(0); });
    std::vector<Fetched> got = run_loop();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].message, (UINT)WM_USER);
    EXPECT_EQ(got[0].at, 0u) << "a posted message waits for no clock";
    EXPECT_EQ(got[1].message, (UINT)WM_PAINT);
    EXPECT_EQ(got[2].message, (UINT)WM_TIMER);
    EXPECT_EQ(got[2].wparam, (WPARAM)5);
    EXPECT_EQ(got[2].at, 30u);
    // Periodic until killed: 30, 60, 90, then the step at 100 ends the loop.
    EXPECT_EQ(got.size(), 5u);
    EXPECT_EQ(got.back().at, 90u);
}

TEST_F(Timers, ExpiriesNobodyTookMakeOneMessage) {
    SetTimer(window, 1, 10, NULL);
    hosted::advance_clock(55); // five expiries pass unseen
    hosted::add_step_at(60, "end", [] { PostQuitMessage(0); });
    std::vector<Fetched> got = run_loop();
    ASSERT_EQ(got.size(), 1u) << "one WM_TIMER for each expiry";
    EXPECT_EQ(got[0].at, 55u);
    EXPECT_EQ(hosted::timers()[0].due, 65u) << "the next one counts from the one taken";
}

TEST_F(Timers, SettingAnewRestartsTheIntervalAndKillEndsIt) {
    SetTimer(window, 1, 50, NULL);
    hosted::advance_clock(40);
    SetTimer(window, 1, 50, NULL); // due at 90 now, not 50
    ASSERT_EQ(hosted::timers().size(), 1u);
    EXPECT_EQ(hosted::timers()[0].due, 90u);
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1)) << "a timer killed twice";
    EXPECT_TRUE(hosted::timers().empty());
}

TEST_F(Timers, ShortIntervalsAreRaisedAndBadWindowsRefused) {
    SetTimer(window, 1, 0, NULL);
    EXPECT_EQ(hosted::timers()[0].interval, (UINT)USER_TIMER_MINIMUM);
    EXPECT_EQ(SetTimer(NULL, 2, 10, NULL), (UINT_PTR)0);
    hosted::destroy_window(window);
    EXPECT_TRUE(hosted::timers().empty()) << "a destroyed window keeps its timer";
    EXPECT_EQ(SetTimer(window, 3, 10, NULL), (UINT_PTR)0);
}

TEST_F(Timers, UntimedStepsComeFirstThenTheEarlierOfTimerAndTimedStep) {
    std::vector<std::string> order;
    hosted::add_step_at(25, "at 25", [&] { order.push_back("step 25"); });
    hosted::add_step("now", [&] { order.push_back("now"); });
    hosted::add_step_at(45, "at 45", [&] {
        order.push_back("step 45");
        KillTimer(window, 1);
        PostQuitMessage(0);
    });
    SetTimer(window, 1, 20, NULL);
    for (const Fetched &f : run_loop())
        order.push_back("timer " + std::to_string(f.at));
    // The timer's messages are listed after the loop; their times tell.
    EXPECT_EQ(order,
              (std::vector<std::string>{"now", "step 25", "step 45", "timer 20", "timer 40"}));
}

TEST_F(Timers, ALoopWithOnlyATimerLeftFailsLoudlyInsteadOfSpinning) {
    SetTimer(window, 1, 10, NULL);
    EXPECT_THROW(run_loop(), hosted::WouldWaitForever);
}

TEST_F(Timers, AMessageBoxPumpsTimersAndCountsOnlyRealSteps) {
    int ticks = 0;
    HWND counter = make_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER && ++ticks == 3)
            KillTimer(w, wp);
        return DefWindowProcW(w, m, wp, lp);
    });
    SetTimer(counter, 1, 10, NULL);
    bool stepped = false;
    hosted::add_step_at(100, "late", [&] { stepped = true; });
    hosted::answer_next_box(IDOK, 1);
    EXPECT_EQ(MessageBoxW(NULL, u"t", u"c", MB_OK), IDOK);
    EXPECT_EQ(ticks, 3) << "the box's loop did not deliver the timer";
    EXPECT_TRUE(stepped) << "a wait for a timer was taken for the step";
}

} // namespace
