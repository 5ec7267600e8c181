// What living beside other programs needs of the platform: timers, sends
// that give up on a hung window, named mutexes, registered messages and
// formats, and broadcasts to every top-level window.
#include "clipboard_helpers.h"

using namespace platform_test;

namespace {

class Neighbours : public PlatformTest {
  protected:
    // A window that records the wParam of every `message` it gets.
    HWND recorder(bool own, UINT message, std::vector<WPARAM> *seen) {
        Procedure proc = [message, seen](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == message) {
                seen->push_back(wp);
                return static_cast<LRESULT>(wp + 40);
            }
            return DefWindowProcW(w, m, wp, lp);
        };
        return own ? own_window(proc) : other_window(proc);
    }
};

TEST_F(Neighbours, ATimerComesAfterPostedMessagesUntilKilled) {
    HWND window = own_window(default_proc);
    ASSERT_EQ(SetTimer(window, 5, 30, NULL), (UINT_PTR)5) << "a window's timer keeps its id";
    PostMessageW(window, WM_USER, 0, 0);
    DWORD start = now_ms();
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
    EXPECT_EQ(msg.message, (UINT)WM_USER) << "posted before the timer";
    ASSERT_EQ(GetMessageW(&msg, NULL, 0, 0), 1);
    EXPECT_TRUE(msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == 5)
        << "message " << msg.message << " wParam " << msg.wParam;
    EXPECT_GE(now_ms() - start, 25u) << "not before its time";
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_FALSE(KillTimer(window, 5)) << "killed already";
    EXPECT_FALSE(message_waiting()) << "no WM_TIMER after the kill";
}

TEST_F(Neighbours, SendMessageTimeoutGivesUpOnAWindowThatDoesNotAnswer) {
    std::vector<WPARAM> handled;
    HWND slow = recorder(false, WM_USER, &handled);
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(slow, WM_USER, 3, 0, SMTO_ABORTIFHUNG, 1000, &result), 0);
    EXPECT_EQ(result, (DWORD_PTR)43) << "an answer gives the result";

    other_stops_answering(slow, 5500);
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(slow, WM_USER, 1, 0, SMTO_NORMAL, 200, &result), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
    DWORD before = now_ms();
    EXPECT_EQ(SendMessageTimeoutW(slow, WM_USER, 2, 0, SMTO_ABORTIFHUNG, 1000, &result), 0);
    EXPECT_LT(now_ms() - before, 500u) << "a window silent for 5 s is not waited for";
    other_answers_again(slow);
    // A send that the window had not taken when its sender gave up is
    // cancelled: the window never sees it.
    EXPECT_EQ(handled, (std::vector<WPARAM>{3}));
}

TEST_F(Neighbours, ANameOpensTheMutexThatExistsAndSaysSo) {
    std::vector<HANDLE> handles;
    auto create = [&](const WCHAR *name) {
        SetLastError(0xdead);
        HANDLE handle = CreateMutexW(NULL, FALSE, name);
        DWORD error = GetLastError();
        if (handle != NULL)
            handles.push_back(handle);
        return std::make_pair(handle, error);
    };
    auto first = create(TEXT("Local\\vorlent suite one"));
    ASSERT_NE(first.first, (HANDLE)NULL);
    EXPECT_EQ(first.second, (DWORD)ERROR_SUCCESS) << "a new mutex";
    auto second = create(TEXT("vorlent suite one"));
    ASSERT_NE(second.first, (HANDLE)NULL) << "Local is the namespace of a bare name";
    EXPECT_NE(second.first, first.first);
    EXPECT_EQ(second.second, (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(create(TEXT("Local\\VORLENT SUITE ONE")).second, (DWORD)ERROR_SUCCESS)
        << "object names are compared with case";
    EXPECT_EQ(create(TEXT("Global\\vorlent suite one")).second, (DWORD)ERROR_SUCCESS)
        << "another namespace";
    EXPECT_EQ(create(TEXT("Local\\vorlent\\suite")).first, (HANDLE)NULL)
        << "no backslash after the namespace";
    for (HANDLE handle : handles)
        EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(Neighbours, AMutexLivesWhileAnyHandleOfAnyProgramIsOpen) {
    const WCHAR *name = TEXT("Local\\vorlent suite life");
    HANDLE first = CreateMutexW(NULL, TRUE, name);
    ASSERT_NE(first, (HANDLE)NULL);
    HANDLE second = NULL;
    DWORD error = 0;
    as_other([&] {
        second = CreateMutexW(NULL, TRUE, name);
        error = GetLastError();
    });
    ASSERT_NE(second, (HANDLE)NULL) << "the existing one is opened";
    EXPECT_EQ(error, (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = CreateMutexW(NULL, FALSE, name);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "the other handle keeps it";
    EXPECT_TRUE(CloseHandle(third));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_FALSE(CloseHandle(second)) << "closed twice";
    HANDLE fresh = CreateMutexW(NULL, FALSE, name);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "gone with its last handle";
    EXPECT_TRUE(CloseHandle(fresh));
}

TEST_F(Neighbours, RegisteredMessagesAndFormatsShareOneTableWithoutCase) {
    UINT message = RegisterWindowMessageW(TEXT("vorlent platform suite name"));
    EXPECT_GE(message, 0xC000u);
    EXPECT_LE(message, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(TEXT("VORLENT Platform Suite Name")), message);
    EXPECT_EQ(RegisterClipboardFormatW(TEXT("vorlent platform suite name")), message)
        << "one table for messages and formats";
    UINT other = 0;
    as_other([&] { other = RegisterWindowMessageW(TEXT("vorlent platform suite name")); });
    EXPECT_EQ(other, message) << "the same number for another program";
    UINT format = RegisterClipboardFormatW(TEXT("vorlent platform suite other"));
    EXPECT_NE(format, message);
    EXPECT_EQ(RegisterClipboardFormatW(TEXT("")), 0u) << "no name";
    ATOM atom = register_class(TEXT("vorlent platform suite class"), default_proc);
    EXPECT_NE(atom, (ATOM)message);
    EXPECT_NE(atom, (ATOM)format);
}

TEST_F(Neighbours, IsClipboardFormatAvailableNeedsNoOpenClipboard) {
    UINT mark = RegisterClipboardFormatW(TEXT("vorlent platform suite mark"));
    UINT unused = RegisterClipboardFormatW(TEXT("vorlent platform suite unused"));
    EXPECT_FALSE(IsClipboardFormatAvailable(mark));
    HWND copier = other_window(default_proc);
    ASSERT_TRUE(other_copies(copier, {{CF_UNICODETEXT, text_block(TEXT("x"))},
                                      {mark, bytes_block(std::string("\0\0\0\0", 4))}}));
    EXPECT_EQ(clipboard_opener(), (HWND)NULL);
    EXPECT_TRUE(IsClipboardFormatAvailable(mark));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "made from the text";
    EXPECT_FALSE(IsClipboardFormatAvailable(unused));
    EXPECT_FALSE(IsClipboardFormatAvailable(0));
}

TEST_F(Neighbours, BroadcastsReachEveryTopLevelWindowOfEveryThread) {
    UINT message = RegisterWindowMessageW(TEXT("vorlent platform suite broadcast"));
    std::vector<WPARAM> own_seen, other_seen;
    recorder(true, message, &own_seen);
    recorder(false, message, &other_seen);

    EXPECT_TRUE(PostMessageW(HWND_BROADCAST, message, 1, 0));
    settle();
    EXPECT_TRUE(own_seen.empty()) << "posted: waits in the queue";
    PostQuitMessage(0);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_EQ(own_seen, (std::vector<WPARAM>{1}));
    EXPECT_EQ(other_seen, (std::vector<WPARAM>{1}));

    SendMessageW(HWND_BROADCAST, message, 2, 0);
    EXPECT_EQ(own_seen, (std::vector<WPARAM>{1, 2})) << "sent: handled before the return";
    EXPECT_EQ(other_seen, (std::vector<WPARAM>{1, 2}));

    EXPECT_TRUE(SendNotifyMessageW(HWND_BROADCAST, message, 3, 0));
    EXPECT_EQ(own_seen, (std::vector<WPARAM>{1, 2, 3})) << "the own thread's at once";
    settle();
    EXPECT_EQ(other_seen, (std::vector<WPARAM>{1, 2, 3}));
}

} // namespace
