// What only the hosted message queue can show: scripted steps while waiting,
// its fault switch, its loud failures and its log. The queue's rules are in
// tests/platform, run on both platforms.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

class Queue : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        window = make_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m >= WM_USER)
                received.push_back(m);
            if (m == WM_PAINT)
                ++paints;
            return DefWindowProcW(w, m, wp, lp);
        });
    }
    // The loop every program runs; the messages it fetched, WM_QUIT last.
    std::vector<UINT> run_loop() {
        std::vector<UINT> fetched;
        MSG msg;
        BOOL got;
        while ((got = GetMessageW(&msg, NULL, 0, 0)) > 0) {
            fetched.push_back(msg.message);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (got == 0)
            fetched.push_back(msg.message);
        return fetched;
    }
    HWND window = NULL;
    std::vector<UINT> received;
    int paints = 0;
};

// Host only: the scripted steps.
TEST_F(Queue, WaitingRunsTheNextStepAndWithNoneLeftFailsLoudly) {
    hosted::add_step("post one", [&] { PostMessageW(window, WM_USER + 5, 0, 0); });
    hosted::add_step("look only", [] {});
    hosted::add_step("quit", [] { PostQuitMessage(0); });
    EXPECT_EQ(run_loop(), (std::vector<UINT>{WM_USER + 5, WM_QUIT}));
    EXPECT_EQ(hosted::steps_run(), (std::vector<std::string>{"post one", "look only", "quit"}));

    MSG msg;
    EXPECT_THROW(GetMessageW(&msg, NULL, 0, 0), hosted::WouldWaitForever);
}

// Host only: the scripted steps.
TEST_F(Queue, StepsRunOnlyWhenTheQueueIsEmpty) {
    PostMessageW(window, WM_USER + 1, 0, 0);
    hosted::add_step("check", [&] {
        EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 1})) << "the posted message came first";
        PostQuitMessage(0);
    });
    run_loop();
    EXPECT_EQ(hosted::steps_left(), 0u);
}

// Host only: the fault switch and the desktop's loud failure.
TEST_F(Queue, GetMessageWFaultGivesMinusOneOnceAndSpinningOnItIsCaught) {
    hosted::fail_call(hosted::Call::GetMessageW);
    PostMessageW(window, WM_USER, 0, 0);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), -1);
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), 1) << "the message is still there";

    hosted::fail_call(hosted::Call::GetMessageW, 1, true);
    EXPECT_THROW(
        {
            while (GetMessageW(&msg, NULL, 0, 0) != 0) {
            }
        },
        hosted::WouldWaitForever)
        << "a loop treating -1 as a message would spin for ever";
}

// Host only: the desktop's loud failure.
TEST_F(Queue, PaintThatIsNeverValidatedIsCaught) {
    HWND lazy = make_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    hosted::invalidate_window(lazy);
    MSG msg;
    EXPECT_THROW(
        {
            for (;;) {
                GetMessageW(&msg, NULL, 0, 0);
                DispatchMessageW(&msg);
            }
        },
        hosted::WouldWaitForever);
}

// Host only: the desktop's loud failure.
TEST_F(Queue, AMessageGoingRoundInCirclesIsCaught) {
    HWND self_forwarding = make_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DRAWCLIPBOARD)
            return SendMessageW(w, m, wp, lp); // its own successor in the chain
        return DefWindowProcW(w, m, wp, lp);
    });
    EXPECT_THROW(SendMessageW(self_forwarding, WM_DRAWCLIPBOARD, 0, 0), hosted::NestedTooDeep);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0) << "the desktop works on afterwards";
}

// Host only: the message log.
TEST_F(Queue, TheLogTellsPostedFromDispatchedAndSentWithDepth) {
    HWND inner = make_window(default_proc, u"inner");
    HWND outer = make_window([inner](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER)
            SendMessageW(inner, WM_USER + 1, 0, 0);
        return DefWindowProcW(w, m, wp, lp);
    });
    hosted::clear_message_log();
    PostMessageW(outer, WM_USER, 0, 0);
    MSG msg;
    GetMessageW(&msg, NULL, 0, 0);
    DispatchMessageW(&msg);
    const std::vector<hosted::MessageRecord> &log = hosted::message_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].via == hosted::Via::Posted && log[0].window == outer);
    EXPECT_TRUE(log[1].via == hosted::Via::Dispatched && log[1].depth == 0);
    EXPECT_TRUE(log[2].via == hosted::Via::Sent && log[2].window == inner && log[2].depth == 1)
        << "depth " << log[2].depth;
}

} // namespace
