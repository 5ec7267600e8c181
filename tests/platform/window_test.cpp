// Classes and windows: registration, the messages of creation inside
// CreateWindowExW, DefWindowProcW's close, lookup by class and title,
// rectangles, painting and the foreground.
#include "../support/recording_proc.h"
#include "platform_fixture.h"

using namespace platform_test;

namespace {

using support::recording_proc;
using support::seen;

LRESULT create_result = 0;
LRESULT CALLBACK refusing_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    seen.push_back(message);
    if (message == WM_CREATE)
        return create_result;
    return DefWindowProcW(window, message, wparam, lparam);
}

class Windows : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        seen.clear();
        create_result = 0;
    }
    HWND create(const WCHAR *class_name, const WCHAR *title, DWORD style = 0, int x = 10,
                int y = 20) {
        return CreateWindowExW(0, class_name, title, style, x, y, 100, 50, NULL, NULL,
                               program_instance(), NULL);
    }
};

TEST_F(Windows, RegisterClassWRefusesASecondClassOfTheSameName) {
    EXPECT_NE(register_class(TEXT("one"), recording_proc), 0);
    EXPECT_EQ(register_class(TEXT("ONE"), recording_proc), 0) << "class names ignore case";
    EXPECT_NE(register_class(TEXT("two"), recording_proc), 0);
}

TEST_F(Windows, CreationSendsItsMessagesInsideTheCall) {
    register_class(TEXT("main"), recording_proc);
    HWND window = create(TEXT("main"), TEXT("title"), WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window, (HWND)NULL);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}))
        << "a hidden window hears of its size and place when first shown";
    EXPECT_FALSE(message_waiting()) << "nothing is posted by creation";
}

TEST_F(Windows, CreationFailsForAnUnknownClassWithoutMessages) {
    EXPECT_EQ(create(TEXT("nobody registered this"), TEXT("x")), (HWND)NULL);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Windows, CreateReturningMinusOneDestroysTheWindow) {
    register_class(TEXT("refusing"), refusing_proc);
    create_result = -1;
    EXPECT_EQ(create(TEXT("refusing"), TEXT("refusing window")), (HWND)NULL);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), (UINT)WM_NCDESTROY);
    EXPECT_UNSETTLED_ON_WINDOWS("after a refused WM_CREATE Wine sends WM_NCDESTROY alone, the "
                                "stand-in WM_DESTROY first (the documentation says only that "
                                "the window is destroyed)",
                                seen[seen.size() - 2], (UINT)WM_DESTROY, (UINT)WM_CREATE);
    EXPECT_EQ(FindWindowW(TEXT("refusing"), NULL), (HWND)NULL);
}

TEST_F(Windows, DefWindowProcDestroysOnCloseWithDestroyThenNcDestroy) {
    register_class(TEXT("main"), recording_proc);
    HWND window = create(TEXT("main"), TEXT("x"));
    seen.clear();
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Windows, FindWindowWNeedsEveryGivenNameToMatch) {
    register_class(TEXT("vorlent main window"), recording_proc);
    HWND both = create(TEXT("vorlent main window"), TEXT("vorlent main window"));
    HWND class_only = create(TEXT("vorlent main window"), TEXT("something else"));
    HWND title_only = other_window(default_proc, TEXT("vorlent main window"), TEXT("other class"));
    struct Row {
        const WCHAR *class_name;
        const WCHAR *title;
        HWND expected;
    } rows[] = {
        {TEXT("vorlent main window"), TEXT("vorlent main window"), both},
        {TEXT("VORLENT MAIN WINDOW"), TEXT("Vorlent Main Window"), both}, // no case
        {TEXT("other class"), nullptr, title_only},                       // another thread's window
        {nullptr, TEXT("something else"), class_only},
        {TEXT("other class"), TEXT("something else"), NULL},
        {TEXT("vorlent main windo"), TEXT("vorlent main window"), NULL},
        {TEXT("no class"), nullptr, NULL},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(FindWindowW(row.class_name, row.title), row.expected)
            << "class " << (row.class_name ? "given" : "none") << ", title "
            << (row.title ? "given" : "none");
    }
    destroy(both);
    EXPECT_EQ(FindWindowW(TEXT("vorlent main window"), TEXT("vorlent main window")), (HWND)NULL)
        << "a destroyed window is not found";
}

TEST_F(Windows, GetWindowRectGivesTheScreenRectangleOfALiveWindow) {
    register_class(TEXT("main"), recording_proc);
    HWND window = create(TEXT("main"), TEXT("x"), WS_POPUP, 30, 40); // no frame, no least size
    RECT got = {};
    ASSERT_TRUE(GetWindowRect(window, &got));
    EXPECT_TRUE(got.left == 30 && got.top == 40 && got.right == 130 && got.bottom == 90)
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    destroy(window);
    EXPECT_FALSE(GetWindowRect(window, &got));

    HWND overlapped = create(TEXT("main"), TEXT("y"), WS_OVERLAPPEDWINDOW, 30, 40);
    ASSERT_TRUE(GetWindowRect(overlapped, &got));
    EXPECT_EQ(got.bottom - got.top, 50);
    EXPECT_STAND_IN_LACKS("the stand-in keeps the width given; Windows and Wine widen a "
                          "captioned window to its least tracking width (Wine: 116)",
                          got.right - got.left, 100, 116);
}

TEST_F(Windows, BeginPaintValidatesTheWindow) {
    register_class(TEXT("main"), recording_proc);
    HWND window = create(TEXT("main"), TEXT("x"), WS_OVERLAPPEDWINDOW);
    show(window);
    invalidate(window);
    EXPECT_TRUE(message_waiting()) << "a shown, invalid window waits for WM_PAINT";
    PAINTSTRUCT paint;
    EXPECT_NE(BeginPaint(window, &paint), (HDC)NULL);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_FALSE(message_waiting());
}

TEST_F(Windows, SetForegroundWindowNeedsALiveWindow) {
    register_class(TEXT("main"), recording_proc);
    HWND window = create(TEXT("main"), TEXT("x"), WS_OVERLAPPEDWINDOW);
    show(window);
    EXPECT_TRUE(SetForegroundWindow(window));
    EXPECT_EQ(foreground_window(), window);
    destroy(window);
    EXPECT_NE(foreground_window(), window);
    EXPECT_FALSE(SetForegroundWindow(window));
}

} // namespace
