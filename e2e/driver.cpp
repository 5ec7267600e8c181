// The e2e driver: a console program that plays the other programs of the
// desktop for vorlent.exe under Wine, one command per line on stdin.
#include "driver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

HWND owner_window = NULL;
Viewer viewers[max_viewers];
HANDLE wake_event = NULL;

static DWORD main_thread = 0;
static const UINT WM_DRIVER_COMMAND = WM_APP + 1;

// The chain thread's own window, through which other threads hand it work.
static HWND chain_control = NULL;
static DWORD chain_thread = 0;
static const UINT WM_CHAIN_RUN = WM_APP + 3;  // lparam: const std::function<void()> *
static const UINT WM_CHAIN_HANG = WM_APP + 4; // wparam: the longest hang in ms

// Set on the chain thread when a viewer has counted something: it wakes a
// command that waits on the main thread for a count, which would otherwise
// see it only at its next poll.
static HANDLE viewer_news = NULL;

static void count(volatile long &counter) {
    ++counter;
    SetEvent(viewer_news);
}

static LRESULT CALLBACK viewer_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Viewer *viewer = (Viewer *)GetWindowLongPtrW(window, GWLP_USERDATA);
    // A notice is counted once it has been passed on: a command that waits
    // for the count (on the main thread) goes on only when the members
    // behind have had it too, and nothing of it is still on its way.
    if (viewer != NULL && message == WM_DRAWCLIPBOARD) {
        // The change it tells of: the content that was there when it came.
        DWORD sequence = GetClipboardSequenceNumber();
        // Passed on and counted, as a well-behaved member of the chain does.
        if (viewer->eager)
            PostMessageW(window, WM_EAGER_CHECK, 0, 0);
        if (viewer->next != NULL && !viewer->swallows)
            SendMessageW(viewer->next, WM_DRAWCLIPBOARD, wparam, lparam);
        viewer->heard_sequence = sequence;
        count(viewer->draws);
        return 0;
    }
    if (viewer != NULL && message == WM_CLIPBOARDUPDATE) {
        // Posted by the platform to a format listener: read at once, as
        // listeners do.
        count(viewer->updates);
        if (viewer->eager)
            eager_check(window, *viewer);
        return 0;
    }
    if (viewer != NULL && message == WM_EAGER_CHECK) {
        eager_check(window, *viewer);
        return 0;
    }
    if (viewer != NULL && message == WM_CHANGECBCHAIN) {
        if ((HWND)wparam == viewer->next)
            viewer->next = (HWND)lparam;
        else if (viewer->next != NULL)
            SendMessageW(viewer->next, WM_CHANGECBCHAIN, wparam, lparam);
        count(viewer->changes);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_class_window(const wchar_t *class_name, WNDPROC procedure, const wchar_t *title,
                       DWORD style, HWND parent) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class); // fails harmlessly when it is registered already
    return CreateWindowExW(0, class_name, title, style, 0, 0, 10, 10, parent, NULL,
                           window_class.hInstance, NULL);
}

static HWND make_window(const wchar_t *title) {
    return make_class_window(L"vorlent e2e driver", viewer_proc, title, WS_OVERLAPPED, NULL);
}

HWND viewer_window(int index) {
    Viewer &viewer = viewers[index];
    if (viewer.window == NULL) {
        on_chain_thread([&] {
            wchar_t title[40];
            swprintf(title, 40, L"vorlent e2e viewer %d", index);
            HWND window = make_window(title);
            SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)&viewer);
            viewer.window = window;
        });
    }
    return viewer.window;
}

void on_chain_thread(const std::function<void()> &work) {
    if (GetCurrentThreadId() == chain_thread)
        work();
    else // the caller goes on answering what is sent to its own windows meanwhile
        SendMessageW(chain_control, WM_CHAIN_RUN, 0, (LPARAM)&work);
}

void hang_chain_thread(DWORD timeout_ms) {
    PostMessageW(chain_control, WM_CHAIN_HANG, timeout_ms, 0);
}

static LRESULT CALLBACK chain_control_proc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    if (message == WM_CHAIN_RUN) {
        (*(const std::function<void()> *)lparam)();
        return 0;
    }
    if (message == WM_CHAIN_HANG) {
        WaitForSingleObject(wake_event, (DWORD)wparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

static DWORD WINAPI run_chain_thread(LPVOID started) {
    chain_control =
        make_class_window(L"vorlent e2e chain control", chain_control_proc, L"", 0, HWND_MESSAGE);
    chain_thread = GetCurrentThreadId();
    SetEvent((HANDLE)started);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

void reply(bool ok, const std::string &fields) {
    printf("%s %s\n", ok ? "ok" : "fail", fields.c_str());
    fflush(stdout);
}

void pump_once(DWORD wait_ms) {
    MsgWaitForMultipleObjects(1, &viewer_news, FALSE, wait_ms, QS_ALLINPUT);
    // Everything but the next command lines, which wait for the loop in main.
    MSG message;
    while (PeekMessageW(&message, NULL, 0, WM_DRIVER_COMMAND - 1, PM_REMOVE) ||
           PeekMessageW(&message, NULL, WM_DRIVER_COMMAND + 1, 0xFFFFFFFF, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool pump_until(DWORD timeout_ms, const std::function<bool()> &done) {
    ULONGLONG end = GetTickCount64() + timeout_ms;
    for (;;) {
        if (done())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        pump_once(1); // fine-grained: latencies are measured through this loop
    }
}

static DWORD WINAPI read_commands(LPVOID unused) {
    (void)unused;
    char line[1 << 16];
    while (fgets(line, sizeof line, stdin) != NULL) {
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = 0;
        if (strcmp(line, "wake") == 0) {
            SetEvent(wake_event);
            continue;
        }
        PostThreadMessageW(main_thread, WM_DRIVER_COMMAND, 0, (LPARAM)_strdup(line));
    }
    PostThreadMessageW(main_thread, WM_DRIVER_COMMAND, 0, (LPARAM)_strdup("quit"));
    return 0;
}

static std::vector<std::string> split(const char *line) {
    std::vector<std::string> words;
    std::string word;
    for (const char *p = line;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (*p == 0)
                break;
        } else {
            word += *p;
        }
    }
    return words;
}

int main(int argc, char **argv) {
    (void)argc;
    (void)argv;
    main_thread = GetCurrentThreadId();
    wake_event = CreateEventW(NULL, TRUE, FALSE, NULL);
    viewer_news = CreateEventW(NULL, FALSE, FALSE, NULL);
    owner_window = make_window(L"vorlent e2e owner");
    HANDLE chain_started = CreateEventW(NULL, TRUE, FALSE, NULL);
    CreateThread(NULL, 0, run_chain_thread, chain_started, 0, NULL);
    WaitForSingleObject(chain_started, INFINITE);
    CloseHandle(chain_started);

    // Make sure the thread has a queue before the reader posts to it.
    MSG message;
    PeekMessageW(&message, NULL, 0, 0, PM_NOREMOVE);
    CreateThread(NULL, 0, read_commands, NULL, 0, NULL);
    reply(true, "ready");

    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        if (message.hwnd == NULL && message.message == WM_DRIVER_COMMAND) {
            char *line = (char *)message.lParam;
            std::vector<std::string> words = split(line);
            free(line);
            if (words.empty())
                continue;
            if (words[0] == "quit") {
                on_chain_thread([] {
                    for (Viewer &viewer : viewers) {
                        if (viewer.joined)
                            ChangeClipboardChain(viewer.window, viewer.next);
                        if (viewer.listening)
                            RemoveClipboardFormatListener(viewer.window);
                    }
                });
                reply(true, "bye");
                return 0;
            }
            run_command(words);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
