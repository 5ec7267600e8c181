// The message queue: posting and sending, WM_QUIT after every posted
// message, WM_PAINT last, the limit of posted messages.
#include "platform_fixture.h"

using namespace platform_test;

namespace {

class Queue : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        window = own_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m >= WM_USER && m < WM_USER + 0x100)
                received.push_back(m);
            return DefWindowProcW(w, m, wp, lp);
        });
    }
    // The loop every program runs; the messages it fetched, WM_QUIT last.
    std::vector<UINT> run_loop(WPARAM *exit_code = NULL) {
        std::vector<UINT> fetched;
        MSG msg;
        BOOL got;
        while ((got = GetMessageW(&msg, NULL, 0, 0)) > 0) {
            if (msg.message >= WM_USER)
                fetched.push_back(msg.message);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (got == 0)
            fetched.push_back(msg.message);
        if (exit_code != NULL)
            *exit_code = msg.wParam;
        return fetched;
    }
    HWND window = NULL;
    std::vector<UINT> received;
};

TEST_F(Queue, QuitComesAfterEveryPostedMessageEvenThosePostedLater) {
    PostMessageW(window, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_USER + 2, 0, 0);
    WPARAM exit_code = 0;
    EXPECT_EQ(run_loop(&exit_code), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
    EXPECT_EQ(exit_code, (WPARAM)7);
    EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(Queue, GetMessageWReturnsZeroForQuitWithTheExitCodeInWParam) {
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), 0);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, (WPARAM)3);
    EXPECT_EQ(msg.hwnd, (HWND)NULL);
    EXPECT_FALSE(message_waiting()) << "one quit request gives one WM_QUIT";
}

TEST_F(Queue, PostedMessagesOfAnotherThreadArriveInOrder) {
    as_other([&] {
        PostMessageW(window, WM_USER + 1, 0, 0);
        PostMessageW(window, WM_USER + 2, 0, 0);
    });
    PostQuitMessage(0);
    EXPECT_EQ(run_loop(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
}

TEST_F(Queue, SendMessageRunsTheProcedureAndGivesZeroForNoWindow) {
    HWND answering = other_window([](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_USER ? static_cast<LRESULT>(wp * 2) : DefWindowProcW(w, m, wp, lp);
    });
    EXPECT_EQ(SendMessageW(answering, WM_USER, 21, 0), 42) << "another thread's window";
    EXPECT_EQ(SendMessageW(window, WM_USER + 3, 0, 0), 0);
    EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 3})) << "its own window: at once";
    destroy(answering);
    EXPECT_EQ(SendMessageW(answering, WM_USER, 21, 0), 0) << "destroyed";
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 21, 0), 0) << "never made";
    EXPECT_FALSE(PostMessageW(answering, WM_USER, 0, 0)) << "no posting to a destroyed window";
}

TEST_F(Queue, MessagesOfADestroyedWindowAreDropped) {
    HWND doomed = own_window([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m >= WM_USER && m < WM_USER + 0x100)
            received.push_back(m + 0x10);
        return DefWindowProcW(w, m, wp, lp);
    });
    PostMessageW(doomed, WM_USER + 9, 0, 0);
    PostMessageW(window, WM_USER + 1, 0, 0);
    destroy(doomed);
    PostQuitMessage(0);
    run_loop();
    EXPECT_EQ(received, (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(Queue, AFullQueueRefusesPosts) {
    int accepted = 0;
    while (accepted < 20000 && PostMessageW(window, WM_USER, 0, 0))
        ++accepted;
    EXPECT_WINE_DIFFERS("Wine sets no limit to a queue's posted messages (Windows documents "
                        "10,000)",
                        accepted, 10000, 20000);
}

TEST_F(Queue, PaintComesAfterPostedMessagesAndQuitAndStopsOnceValidated) {
    show(window);
    MSG msg;
    while (message_waiting()) { // the paint of showing it
        GetMessageW(&msg, NULL, 0, 0);
        DispatchMessageW(&msg);
    }
    invalidate(window);
    PostMessageW(window, WM_USER + 1, 0, 0);
    ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
    EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
    PostQuitMessage(0);
    EXPECT_EQ(GetMessageW(&msg, NULL, 0, 0), 0) << "quit before paint";
    ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
    EXPECT_EQ(msg.message, (UINT)WM_PAINT);
    DispatchMessageW(&msg); // DefWindowProcW validates
    EXPECT_FALSE(message_waiting()) << "no second paint";
}

} // namespace
