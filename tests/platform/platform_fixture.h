// The fixture of the platform suite: one test source, run on the hosted
// desktop and on Windows (Wine). The test thread stands for the program;
// another program is a window of its own class on its own thread (on the
// hosted desktop, which has one thread, a foreign window whose sends run at
// once). The functions here give the tests what the program itself has no
// call for: the other program's thread, who holds the clipboard open, the
// formats on offer, a user at a modal loop.
#ifndef VORLENT_TESTS_PLATFORM_FIXTURE_H
#define VORLENT_TESTS_PLATFORM_FIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "platform.h"

namespace platform_test {

using Text = std::basic_string<WCHAR>;
using Procedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// "hosted", "Wine" or "Windows"; the first two as booleans.
const char *platform_name();
bool on_hosted();
bool on_wine();

// The instance of the test program, for RegisterClassW and CreateWindowExW.
HINSTANCE program_instance();

// ---- Windows of the two sides ---------------------------------------------

// A window of the test thread (the program's side) of the fixture's own
// class, whose procedure is `proc` once it is created (the messages of its
// creation go to DefWindowProcW).
HWND own_window(Procedure proc, const Text &title = TEXT("own window"));
// A window of another program, created on that program's thread, of class
// `class_name` (registered by the fixture when needed), likewise.
HWND other_window(Procedure proc, const Text &title = TEXT("other window"),
                  const Text &class_name = TEXT("platform test other"));
// A procedure that passes everything to DefWindowProcW.
LRESULT CALLBACK default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Registers a class of the test program; the fixture unregisters it after the test.
ATOM register_class(const WCHAR *name, WNDPROC proc);

// Runs `work` as the other program, on its thread, and returns when it is
// done; messages sent to the test thread's windows meanwhile are delivered.
void as_other(const std::function<void()> &work);
// DestroyWindow, called by the window's own thread.
void destroy(HWND window);
// Lets the notifications between the two threads arrive: messages sent (or
// sent as notifications) to either side are delivered, and the other program
// handles what was posted to it; what was posted to the test thread stays
// queued. Nothing to do on the hosted desktop, where a send runs at once.
void settle();

// Waits up to `timeout_ms` on the calling thread, handling only the messages
// sent to it, until `done` holds; whether it does. On the hosted desktop,
// where a send runs at once, it only asks.
bool take_sent_messages_until(const std::function<bool()> &done, DWORD timeout_ms);

// Shows a window without activating it, and marks all of it for painting.
void show(HWND window);
void invalidate(HWND window);

// The other program stops answering: its thread is busy, messages sent to
// its windows wait, and `ms` pass (on the hosted desktop's clock there).
void other_stops_answering(HWND window, DWORD ms);
// It answers again: what waited for it is handled before this returns.
void other_answers_again(HWND window);
// Milliseconds of the platform's clock (GetTickCount; the test clock on the
// hosted desktop).
DWORD now_ms();

// ---- What the tests see of the platform -------------------------------------

// Whether GetMessageW would return at once: a posted message, a quit
// request or a window to paint (PeekMessageW, removing nothing).
bool message_waiting();

// The window that holds the clipboard open (GetOpenClipboardWindow); NULL
// when it is closed or was opened without a window.
HWND clipboard_opener();
// The foreground window (GetForegroundWindow), NULL for none.
HWND foreground_window();
// The head of the viewer chain (GetClipboardViewer).
HWND clipboard_viewer();
// The formats on offer, in the platform's order (EnumClipboardFormats); the
// fixture opens the clipboard for it, so it must be closed.
std::vector<UINT> clipboard_formats();
// The lock count of a global block, -1 for a handle that is no live block.
int lock_count(HGLOBAL block);

// ---- A user at the test thread's modal loops ----------------------------------

// The next message box the test thread opens: once it is open, `while_open`
// runs as the other program, then the user presses `button`.
void answer_next_box(int button, std::function<void()> while_open = {});
// The user presses OK on the next message box at once (the hosted desktop's
// boxes do so unless told otherwise).
void user_presses_ok_on_next_box();
// The next popup menu: once it is open, `while_open` runs as the other
// program, then the user dismisses it (`command` 0) or picks the item with
// that command by its access key (`key`, the upper-case letter).
void answer_next_popup(UINT command, WCHAR key = 0, std::function<void()> while_open = {});

// Gives the program's thread time to take what the other program posted
// while that program waits inside a modal loop (nothing to wait for on the
// hosted desktop, where a posted message waits for the step to end).
void let_the_program_run();

// Two distinct icons of the system or the test program, for the tray.
HICON test_icon(int which);

// ---- Named differences, by kind --------------------------------------------------

// Where the stand-in and Wine disagree, the assertion names the difference
// and its kind, as Wine's own tests keep todo_wine and broken() apart.
enum class Difference {
    StandInLacks,       // the stand-in does not yet do what Windows and Wine do
    WineDiffers,        // Wine departs from Windows or its documentation; the stand-in
                        // follows Windows
    UnsettledOnWindows, // what Windows does is not settled; the stand-in and Wine disagree
};

// Records a named difference (counted once per place) for the summary
// printed at the end of the run: its count by kind, and the list in file and
// line order.
void note_difference(Difference kind, const char *why, const char *file, int line);

// `actual` on each platform. On Windows itself only Wine's departure has a
// value to meet, Windows' own; the others print what Windows gives.
#define EXPECT_PLATFORM_DIFFERENCE_(kind, why, actual, hosted_value, wine_value)                   \
    do {                                                                                           \
        ::platform_test::note_difference(kind, why, __FILE__, __LINE__);                           \
        if (::platform_test::on_hosted())                                                          \
            EXPECT_EQ(actual, hosted_value) << "named difference: " << why;                        \
        else if (::platform_test::on_wine())                                                       \
            EXPECT_EQ(actual, wine_value) << "named difference: " << why;                          \
        else if (kind == ::platform_test::Difference::WineDiffers)                                 \
            EXPECT_EQ(actual, hosted_value) << "named difference: " << why;                        \
        else                                                                                       \
            printf("    %s:%d: on Windows: %s\n", __FILE__, __LINE__,                              \
                   ::testing::PrintToString(actual).c_str());                                      \
    } while (0)

// The stand-in cannot yet do what Windows and Wine do: it gives
// `hosted_value`, Wine (as Windows) `wine_value`.
#define EXPECT_STAND_IN_LACKS(why, actual, hosted_value, wine_value)                               \
    EXPECT_PLATFORM_DIFFERENCE_(::platform_test::Difference::StandInLacks, why, actual,            \
                                hosted_value, wine_value)
// Wine departs from Windows or its documentation: the stand-in gives
// Windows' `windows_value`, Wine `wine_value`.
#define EXPECT_WINE_DIFFERS(why, actual, windows_value, wine_value)                                \
    EXPECT_PLATFORM_DIFFERENCE_(::platform_test::Difference::WineDiffers, why, actual,             \
                                windows_value, wine_value)
// Not settled for Windows: the stand-in gives `hosted_value`, Wine `wine_value`.
#define EXPECT_UNSETTLED_ON_WINDOWS(why, actual, hosted_value, wine_value)                         \
    EXPECT_PLATFORM_DIFFERENCE_(::platform_test::Difference::UnsettledOnWindows, why, actual,      \
                                hosted_value, wine_value)

// A fresh platform around each test: every window of the test made by the
// fixture destroyed, its classes unregistered, the clipboard closed, emptied
// and without viewers, the queue empty.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A block of CF_UNICODETEXT holding `text` and its terminator.
HGLOBAL text_block(const Text &text);

} // namespace platform_test

#endif
