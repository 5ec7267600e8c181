// A window whose program stops answering: SendMessageW waits for it while
// the steps run, SendMessageTimeoutW gives up after its timeout or at once
// with SMTO_ABORTIFHUNG after 5 s, and what waited is handled, in order,
// when the window answers again.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

class HungWindow : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        slow = make_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m >= WM_USER) {
                handled.push_back(wp);
                return 40 + static_cast<LRESULT>(wp);
            }
            return DefWindowProcW(w, m, wp, lp);
        });
        hosted::set_window_hung(slow, true);
    }
    LRESULT send_timeout(WPARAM n, UINT flags, UINT timeout, BOOL *ok) {
        DWORD_PTR result = 0;
        SetLastError(0);
        *ok = static_cast<BOOL>(SendMessageTimeoutW(slow, WM_USER, n, 0, flags, timeout, &result));
        return static_cast<LRESULT>(result);
    }
    HWND slow = NULL;
    std::vector<WPARAM> handled;
};

TEST_F(HungWindow, TimeoutGivesUpAfterItsTimeAndCancelsTheSend) {
    BOOL ok = TRUE;
    send_timeout(1, SMTO_NORMAL, 300, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    EXPECT_EQ(hosted::clock_ms(), 300u) << "the sender did not wait its timeout";
    EXPECT_EQ(hosted::messages_waiting_for(slow), 0u);
    hosted::set_window_hung(slow, false);
    EXPECT_TRUE(handled.empty()) << "a send given up before the window took it arrived";
}

TEST_F(HungWindow, AbortIfHungReturnsAtOnceAfterFiveSecondsAndSendsNothing) {
    hosted::advance_clock(4999);
    BOOL ok = TRUE;
    send_timeout(1, SMTO_ABORTIFHUNG, 100, &ok);
    EXPECT_FALSE(ok) << "not yet judged hung: waits its timeout";
    EXPECT_EQ(hosted::clock_ms(), 5099u);
    send_timeout(2, SMTO_ABORTIFHUNG, 100, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    EXPECT_EQ(hosted::clock_ms(), 5099u) << "a hung window was waited for";
    hosted::set_window_hung(slow, false);
    EXPECT_TRUE(handled.empty());
}

TEST_F(HungWindow, AnAnswerWithinTheTimeoutGivesTheResult) {
    hosted::add_step_at(50, "answers again", [this] { hosted::set_window_hung(slow, false); });
    BOOL ok = FALSE;
    LRESULT result = send_timeout(3, SMTO_ABORTIFHUNG, 1000, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, 43);
    EXPECT_EQ(hosted::clock_ms(), 50u);
}

TEST_F(HungWindow, SendMessageWaitsWhileStepsRunAndPostedMessagesWait) {
    HWND me = make_window(default_proc, u"sender");
    bool sent_to_me = false;
    HWND listener = make_window([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 5)
            sent_to_me = true;
        return DefWindowProcW(w, m, wp, lp);
    });
    hosted::add_step("another program sends to the waiting thread",
                     [&] { SendMessageW(listener, WM_USER + 5, 0, 0); });
    hosted::add_step("the hung program answers again",
                     [this] { hosted::set_window_hung(slow, false); });
    PostMessageW(me, WM_USER + 6, 0, 0);
    EXPECT_EQ(SendMessageW(slow, WM_USER, 7, 0), 47);
    EXPECT_TRUE(sent_to_me);
    EXPECT_EQ(hosted::queued_messages().size(), 1u) << "a posted message was taken meanwhile";
}

TEST_F(HungWindow, ASendThatNothingEndsFailsLoudly) {
    EXPECT_THROW(SendMessageW(slow, WM_USER, 1, 0), hosted::WouldWaitForever);
}

TEST_F(HungWindow, NoticesWaitInOrderAndDieWithTheWindow) {
    BOOL ok;
    SendNotifyMessageW(slow, WM_USER, 1, 0);
    send_timeout(2, SMTO_NORMAL, 10, &ok);
    SendNotifyMessageW(slow, WM_USER, 3, 0);
    EXPECT_EQ(hosted::messages_waiting_for(slow), 2u);
    hosted::set_window_hung(slow, false);
    EXPECT_EQ(handled, (std::vector<WPARAM>{1, 3}));
    hosted::set_window_hung(slow, true);
    SendNotifyMessageW(slow, WM_USER, 4, 0);
    hosted::destroy_window(slow);
    EXPECT_EQ(hosted::messages_waiting_for(slow), 0u);
    EXPECT_FALSE(SendMessageTimeoutW(slow, WM_USER, 5, 0, 0, 10, NULL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(HungWindow, AnsweringWindowsGetTheirSendAtOnceWithTheResult) {
    hosted::set_window_hung(slow, false);
    BOOL ok = FALSE;
    EXPECT_EQ(send_timeout(2, SMTO_ABORTIFHUNG, 1000, &ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(hosted::clock_ms(), 0u);
}

} // namespace
