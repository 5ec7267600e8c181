// Hosted classes and windows: registration, the messages of creation inside
// CreateWindowExW, DefWindowProcW, lookup by class and title, painting.
#include "desktop_fixture.h"

using namespace desktop_test;

namespace {

std::vector<UINT> seen;

LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    seen.push_back(message);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT create_result = 0;
LRESULT CALLBACK refusing_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    seen.push_back(message);
    if (message == WM_CREATE)
        return create_result;
    return DefWindowProcW(window, message, wparam, lparam);
}

class Windows : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        seen.clear();
    }
    ATOM register_class(const char16_t *name, WNDPROC proc) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        wc.hInstance = hosted::program_instance();
        return RegisterClassW(&wc);
    }
    HWND create(const char16_t *class_name, const char16_t *title, DWORD style = 0) {
        return CreateWindowExW(0, class_name, title, style, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                               NULL, NULL, hosted::program_instance(), NULL);
    }
};

TEST_F(Windows, RegisterClassWRefusesASecondClassOfTheSameNameAndHonoursItsFault) {
    EXPECT_NE(register_class(u"one", recording_proc), 0);
    EXPECT_EQ(register_class(u"ONE", recording_proc), 0) << "class names ignore case";
    hosted::fail_call(hosted::Call::RegisterClassW);
    EXPECT_EQ(register_class(u"two", recording_proc), 0);
    EXPECT_FALSE(hosted::class_info(u"two").has_value());
    EXPECT_NE(register_class(u"two", recording_proc), 0);
    EXPECT_EQ(hosted::class_info(u"two")->fields.lpfnWndProc, &recording_proc);
}

TEST_F(Windows, ClassesBelongToTheirModule) {
    HWND foreign = hosted::create_foreign_window(u"main", u"another program's");
    ASSERT_NE(foreign, (HWND)NULL);
    EXPECT_NE(register_class(u"main", recording_proc), 0)
        << "another program's class of the same name is another class";
    HWND own = create(u"main", u"ours");
    ASSERT_NE(own, (HWND)NULL);
    EXPECT_EQ(hosted::window_info(own)->proc, &recording_proc);
    EXPECT_EQ(hosted::class_info(u"main")->fields.hInstance, hosted::program_instance());
}

TEST_F(Windows, CreationSendsItsMessagesInsideTheCall) {
    register_class(u"main", recording_proc);
    HWND window = create(u"main", u"title", WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window, (HWND)NULL);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}))
        << "a hidden window hears of its size and place when first shown";
    std::vector<UINT> defaulted;
    for (const hosted::DefWindowProcCall &call : hosted::def_window_proc_calls_of(window))
        defaulted.push_back(call.message);
    EXPECT_EQ(defaulted, seen) << "a procedure passing all on passes every creation message";
    EXPECT_EQ(hosted::def_window_proc_calls_of(window)[1].result, TRUE) << "WM_NCCREATE";
    EXPECT_FALSE(hosted::window_info(window)->visible) << "no WS_VISIBLE";
    EXPECT_TRUE(hosted::queued_messages().empty()) << "nothing is posted by creation";
}

TEST_F(Windows, CreationFailsForAnUnknownClassAndUnderItsFaultWithoutMessages) {
    EXPECT_EQ(create(u"nobody registered this", u"x"), (HWND)NULL);
    register_class(u"main", recording_proc);
    hosted::fail_call(hosted::Call::CreateWindowExW);
    EXPECT_EQ(create(u"main", u"x"), (HWND)NULL);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(hosted::windows(), std::vector<HWND>{hosted::taskbar_window()});
}

TEST_F(Windows, CreateReturningMinusOneDestroysTheWindow) {
    register_class(u"refusing", refusing_proc);
    create_result = -1;
    EXPECT_EQ(create(u"refusing", u"x"), (HWND)NULL);
    EXPECT_EQ(seen.back(), (UINT)WM_NCDESTROY);
    EXPECT_EQ(seen[seen.size() - 2], (UINT)WM_DESTROY);
    EXPECT_EQ(hosted::windows(), std::vector<HWND>{hosted::taskbar_window()});
    create_result = 0;
}

TEST_F(Windows, DefWindowProcDestroysOnCloseWithDestroyThenNcDestroy) {
    register_class(u"main", recording_proc);
    HWND window = create(u"main", u"x");
    seen.clear();
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(hosted::is_window(window));
    EXPECT_TRUE(hosted::window_info(window)->destroyed);
}

TEST_F(Windows, FindWindowWNeedsEveryGivenNameToMatch) {
    register_class(u"vorlent main window", recording_proc);
    register_class(u"other class", recording_proc);
    HWND both = create(u"vorlent main window", u"vorlent main window");
    HWND class_only = create(u"vorlent main window", u"something else");
    HWND title_only = create(u"other class", u"vorlent main window");
    struct Row {
        const char16_t *class_name;
        const char16_t *title;
        HWND expected;
    } rows[] = {
        {u"vorlent main window", u"vorlent main window", both},
        {u"VORLENT MAIN WINDOW", u"Vorlent Main Window", both}, // no case
        {u"other class", nullptr, title_only},
        {nullptr, u"something else", class_only},
        {u"other class", u"something else", NULL},
        {u"vorlent main windo", u"vorlent main window", NULL},
        {u"no class", nullptr, NULL},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(FindWindowW(row.class_name, row.title), row.expected)
            << "class " << (row.class_name ? "given" : "none") << ", title "
            << (row.title ? "given" : "none");
    }
    hosted::destroy_window(both);
    EXPECT_EQ(FindWindowW(u"vorlent main window", u"vorlent main window"), (HWND)NULL)
        << "a destroyed window is not found";
}

TEST_F(Windows, RectanglesComeFromCreationOrTheTest) {
    RECT taskbar_rect = {0, 728, 1024, 768};
    HWND taskbar = hosted::create_taskbar(taskbar_rect);
    EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", NULL), taskbar);
    RECT got = {};
    ASSERT_TRUE(GetWindowRect(taskbar, &got));
    EXPECT_TRUE(got.left == 0 && got.top == 728 && got.right == 1024 && got.bottom == 768)
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    hosted::destroy_window(taskbar);
    EXPECT_FALSE(GetWindowRect(taskbar, &got));
}

TEST_F(Windows, BeginPaintValidatesTheWindow) {
    register_class(u"main", recording_proc);
    HWND window = create(u"main", u"x", WS_VISIBLE);
    EXPECT_TRUE(hosted::window_info(window)->needs_paint) << "shown windows start invalid";
    PAINTSTRUCT paint;
    EXPECT_NE(BeginPaint(window, &paint), (HDC)NULL);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_FALSE(hosted::window_info(window)->needs_paint);
}

TEST_F(Windows, SetForegroundWindowNeedsALiveWindow) {
    register_class(u"main", recording_proc);
    HWND window = create(u"main", u"x");
    EXPECT_TRUE(SetForegroundWindow(window));
    EXPECT_EQ(hosted::foreground_window(), window);
    hosted::destroy_window(window);
    EXPECT_EQ(hosted::foreground_window(), (HWND)NULL);
    EXPECT_FALSE(SetForegroundWindow(window));
}

} // namespace
