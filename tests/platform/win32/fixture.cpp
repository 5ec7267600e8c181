// The platform suite's fixture on Windows: the other program is a thread of
// its own with a message-only helper window that runs work sent to it; the
// test thread is the program's side. Wine runs it the same way.
#include <map>
#include <set>

#include "platform_fixture.h"

namespace platform_test {

namespace {

const UINT run_now = WM_APP + 0x300;   // lParam: a std::function to run, answered when done
const UINT run_later = WM_APP + 0x301; // lParam: a heap std::function, deleted after it ran
const WCHAR own_class[] = L"platform test own";
const WCHAR helper_class[] = L"platform test helper";

SRWLOCK table_lock = SRWLOCK_INIT;
std::map<HWND, Procedure> procedures;
std::set<Text> other_classes;   // registered for other_window, kept for the process
std::vector<Text> test_classes; // registered by register_class, dropped after the test

HWND helper = NULL;
DWORD other_thread = 0;
HANDLE answer_again = NULL; // set: the other program answers again

LRESULT CALLBACK table_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Procedure proc;
    AcquireSRWLockShared(&table_lock);
    auto it = procedures.find(window);
    if (it != procedures.end())
        proc = it->second; // copied: the table may change while it runs
    ReleaseSRWLockShared(&table_lock);
    LRESULT result = proc ? proc(window, message, wparam, lparam)
                          : DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        AcquireSRWLockExclusive(&table_lock);
        procedures.erase(window);
        ReleaseSRWLockExclusive(&table_lock);
    }
    return result;
}

void register_table_class(const WCHAR *name) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = table_proc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.lpszClassName = name;
    RegisterClassW(&window_class);
}

HWND create_table_window(const WCHAR *class_name, const Text &title, Procedure proc) {
    HWND window = CreateWindowExW(0, class_name, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (window != NULL) {
        AcquireSRWLockExclusive(&table_lock);
        procedures[window] = std::move(proc);
        ReleaseSRWLockExclusive(&table_lock);
    }
    return window;
}

LRESULT CALLBACK helper_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_now) {
        (*reinterpret_cast<const std::function<void()> *>(lparam))();
        return 0;
    }
    if (message == run_later) {
        auto *job = reinterpret_cast<std::function<void()> *>(lparam);
        (*job)();
        delete job;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

DWORD WINAPI other_program(LPVOID ready) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = helper_proc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.lpszClassName = helper_class;
    RegisterClassW(&window_class);
    helper = CreateWindowExW(0, helper_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                             GetModuleHandleW(NULL), NULL);
    SetEvent(static_cast<HANDLE>(ready));
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

void start_other_program() {
    if (helper != NULL)
        return;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE thread = CreateThread(NULL, 0, other_program, ready, 0, &other_thread);
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    CloseHandle(thread);
}

// Delivers the messages sent to the test thread's windows, no posted ones.
void take_sent_messages() {
    MSG message;
    PeekMessageW(&message, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Waits (up to 10 s, handling the other thread's own messages) for a
// visible top-level window of `class_name` that belongs to `thread`.
HWND wait_for_window(const WCHAR *class_name, DWORD thread) {
    for (int tries = 0; tries < 1000; ++tries) {
        HWND found = NULL;
        while ((found = FindWindowExW(NULL, found, class_name, NULL)) != NULL) {
            if (GetWindowThreadProcessId(found, NULL) == thread && IsWindowVisible(found))
                return found;
        }
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    return NULL;
}

void later_as_other(std::function<void()> job) {
    start_other_program();
    PostMessageW(helper, run_later, 0,
                 reinterpret_cast<LPARAM>(new std::function<void()>(std::move(job))));
}

BOOL CALLBACK destroy_one(HWND window, LPARAM) {
    DestroyWindow(window);
    return TRUE;
}

// Every window of the test, the clipboard closed and empty, the queue empty.
void fresh_platform() {
    start_other_program();
    CloseClipboard();
    EnumThreadWindows(GetCurrentThreadId(), destroy_one, 0);
    as_other([] {
        CloseClipboard();
        std::vector<HWND> windows;
        EnumThreadWindows(
            other_thread,
            [](HWND window, LPARAM list) -> BOOL {
                reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows) {
            if (window != helper)
                DestroyWindow(window);
        }
    });
    for (const Text &name : test_classes)
        UnregisterClassW(name.c_str(), GetModuleHandleW(NULL));
    test_classes.clear();
    if (OpenClipboard(NULL)) {
        EmptyClipboard();
        CloseClipboard();
    }
    settle();
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
    }
}

} // namespace

const char *platform_name() {
    return on_wine() ? "Wine" : "Windows";
}

bool on_hosted() {
    return false;
}

// Wine's ntdll exports its version; Windows' does not.
bool on_wine() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != NULL;
    return wine;
}

HINSTANCE program_instance() {
    return GetModuleHandleW(NULL);
}

HWND own_window(Procedure proc, const Text &title) {
    register_table_class(own_class);
    return create_table_window(own_class, title, std::move(proc));
}

HWND other_window(Procedure proc, const Text &title, const Text &class_name) {
    HWND window = NULL;
    as_other([&] {
        if (other_classes.insert(class_name).second)
            register_table_class(class_name.c_str());
        window = create_table_window(class_name.c_str(), title, std::move(proc));
    });
    return window;
}

ATOM register_class(const WCHAR *name, WNDPROC proc) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = proc;
    window_class.lpszClassName = name;
    window_class.hInstance = GetModuleHandleW(NULL);
    ATOM atom = RegisterClassW(&window_class);
    if (atom != 0)
        test_classes.push_back(name);
    return atom;
}

void as_other(const std::function<void()> &work) {
    start_other_program();
    SendMessageW(helper, run_now, 0, reinterpret_cast<LPARAM>(&work));
    take_sent_messages();
}

void destroy(HWND window) {
    if (GetWindowThreadProcessId(window, NULL) == other_thread)
        as_other([window] { DestroyWindow(window); });
    else
        DestroyWindow(window);
}

void settle() {
    for (int round = 0; round < 3; ++round) {
        take_sent_messages();
        as_other([] {
            MSG message;
            while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        });
        Sleep(5);
    }
}

bool take_sent_messages_until(const std::function<bool()> &done, DWORD timeout_ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeout_ms)
            return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_SENDMESSAGE);
        take_sent_messages();
    }
    return true;
}

void show(HWND window) {
    ShowWindow(window, SW_SHOWNA);
}

void invalidate(HWND window) {
    InvalidateRect(window, NULL, TRUE);
}

bool message_waiting() {
    MSG message;
    return PeekMessageW(&message, NULL, 0, 0, PM_NOREMOVE) != FALSE;
}

HWND clipboard_opener() {
    return GetOpenClipboardWindow();
}

HWND foreground_window() {
    return GetForegroundWindow();
}

HWND clipboard_viewer() {
    return GetClipboardViewer();
}

std::vector<UINT> clipboard_formats() {
    std::vector<UINT> formats;
    if (!OpenClipboard(NULL)) {
        ADD_FAILURE() << "the clipboard is held open; its formats cannot be listed";
        return formats;
    }
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
        formats.push_back(format);
    CloseClipboard();
    return formats;
}

int lock_count(HGLOBAL block) {
    UINT flags = GlobalFlags(block);
    if (flags == GMEM_INVALID_HANDLE)
        return -1;
    return static_cast<int>(flags & GMEM_LOCKCOUNT);
}

// The user at the test thread's next modal window of `class_name`: once it
// is open, `while_open` runs as the other program, then `answer` with it.
static void answer_when_open(const WCHAR *class_name, std::function<void()> while_open,
                             std::function<void(HWND)> answer) {
    DWORD program = GetCurrentThreadId();
    later_as_other([=] {
        HWND modal = wait_for_window(class_name, program);
        if (modal == NULL) {
            ADD_FAILURE() << "no window of class " << class_name << " opened";
            return;
        }
        if (while_open)
            while_open();
        answer(modal);
    });
}

void answer_next_box(int button, std::function<void()> while_open) {
    answer_when_open(L"#32770", while_open, [button](HWND box) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    });
}

void user_presses_ok_on_next_box() {
    answer_next_box(IDOK);
}

void answer_next_popup(UINT command, WCHAR key, std::function<void()> while_open) {
    answer_when_open(L"#32768", while_open, [command, key](HWND menu) {
        if (command == 0)
            PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            PostMessageW(menu, WM_CHAR, key - L'A' + L'a', 0); // its access key
    });
}

void other_stops_answering(HWND window, DWORD ms) {
    (void)window; // the whole thread stops, as a hung program's does
    if (answer_again == NULL)
        answer_again = CreateEventW(NULL, TRUE, FALSE, NULL);
    ResetEvent(answer_again);
    later_as_other([] { WaitForSingleObject(answer_again, 60000); });
    Sleep(ms);
}

void other_answers_again(HWND window) {
    (void)window;
    SetEvent(answer_again);
    settle();
}

DWORD now_ms() {
    return GetTickCount();
}

void let_the_program_run() {
    Sleep(300);
}

HICON test_icon(int which) {
    return LoadIconW(NULL, which == 0 ? IDI_APPLICATION : IDI_INFORMATION);
}

void PlatformTest::SetUp() {
    fresh_platform();
}

void PlatformTest::TearDown() {
    fresh_platform();
}

} // namespace platform_test
