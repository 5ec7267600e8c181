// The hosted message queue: posting and sending, WM_QUIT after every posted
// message, WM_PAINT last, scripted steps while waiting, and loud failures.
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

TEST_F(Queue, QuitComesAfterEveryPostedMessageEvenThosePostedLater) {
    PostMessageW(window, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_USER + 2, 0, 0);
    EXPECT_TRUE(hosted::quit_pending());
    std::vector<UINT> fetched = run_loop();
    EXPECT_EQ(fetched, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
    EXPECT_EQ(hosted::quit_code(), 7);
    EXPECT_FALSE(hosted::quit_pending());
}

TEST_F(Queue, GetMessageWReturnsZeroForQuitWithTheExitCodeInWParam) {
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), 0);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, (WPARAM)3);
    EXPECT_EQ(msg.hwnd, (HWND)NULL);
}

TEST_F(Queue, WaitingRunsTheNextStepAndWithNoneLeftFailsLoudly) {
    hosted::add_step("post one", [&] { PostMessageW(window, WM_USER + 5, 0, 0); });
    hosted::add_step("look only", [] {});
    hosted::add_step("quit", [] { PostQuitMessage(0); });
    EXPECT_EQ(run_loop(), (std::vector<UINT>{WM_USER + 5, WM_QUIT}));
    EXPECT_EQ(hosted::steps_run(), (std::vector<std::string>{"post one", "look only", "quit"}));

    MSG msg;
    EXPECT_THROW(GetMessageW(&msg, NULL, 0, 0), hosted::WouldWaitForever);
}

TEST_F(Queue, StepsRunOnlyWhenTheQueueIsEmpty) {
    PostMessageW(window, WM_USER + 1, 0, 0);
    hosted::add_step("check", [&] {
        EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 1})) << "the posted message came first";
        PostQuitMessage(0);
    });
    run_loop();
    EXPECT_EQ(hosted::steps_left(), 0u);
}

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

TEST_F(Queue, SendMessageRunsTheProcedureAtOnceAndGivesZeroForNoWindow) {
    HWND answering = make_window([](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
        return m == WM_USER ? static_cast<LRESULT>(wp * 2) : 0;
    });
    EXPECT_EQ(SendMessageW(answering, WM_USER, 21, 0), 42);
    hosted::destroy_window(answering);
    EXPECT_EQ(SendMessageW(answering, WM_USER, 21, 0), 0) << "destroyed";
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 21, 0), 0) << "never made";
    EXPECT_FALSE(PostMessageW(answering, WM_USER, 0, 0)) << "no posting to a destroyed window";
}

TEST_F(Queue, MessagesOfADestroyedWindowAreDropped) {
    HWND doomed = make_window(default_proc);
    PostMessageW(doomed, WM_USER + 9, 0, 0);
    PostMessageW(window, WM_USER + 1, 0, 0);
    hosted::destroy_window(doomed);
    ASSERT_EQ(hosted::queued_messages().size(), 1u);
    EXPECT_EQ(hosted::queued_messages()[0].hwnd, window);
}

TEST_F(Queue, AFullQueueRefusesPosts) {
    int accepted = 0;
    while (PostMessageW(window, WM_USER, 0, 0) && accepted < 20000)
        ++accepted;
    EXPECT_EQ(accepted, 10000) << "the platform's limit of posted messages";
}

TEST_F(Queue, PaintComesAfterPostedMessagesAndQuitAndStopsOnceValidated) {
    hosted::invalidate_window(window);
    PostMessageW(window, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
    EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
    PostQuitMessage(0);
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), 0) << "quit before paint";
    ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
    EXPECT_EQ(msg.message, (UINT)WM_PAINT);
    DispatchMessageW(&msg); // DefWindowProcW validates
    EXPECT_FALSE(hosted::window_info(window)->needs_paint);
    EXPECT_THROW(GetMessageW(&msg, NULL, 0, 0), hosted::WouldWaitForever) << "no second paint";
}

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

TEST_F(Queue, AMessageGoingRoundInCirclesIsCaught) {
    HWND self_forwarding = make_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DRAWCLIPBOARD)
            return SendMessageW(w, m, wp, lp); // its own successor in the chain
        return DefWindowProcW(w, m, wp, lp);
    });
    EXPECT_THROW(SendMessageW(self_forwarding, WM_DRAWCLIPBOARD, 0, 0), hosted::NestedTooDeep);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0) << "the desktop works on afterwards";
}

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
